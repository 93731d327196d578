/*
 * Runs tqFile and the tqFileOpen functions mostly against real files in a scratch directory. An
 * opened file is one block of memory: begin and data point at its start, a zero byte follows the
 * contents, and Seek, Read and the typed getters move a position through it. Loading and reopening
 * are tried with small files and with files of 1 MiB and more. The opener cases also look at the
 * notices that a failed open sends, which the fixture records.
 */
#include "engine/File.h"

#include "core/Debug.h"
#include "tests/support/Notices.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {}
    // The fallback is a global. Left set, it would answer for missing files in later cases, which
    // expect null and a notice.
    void TearDown() override { tqFileOpenFallback = nullptr; }

    // The view carries its own length, so zero bytes are written like others. A name may be used
    // again: the load table rewrites load.bin on each row.
    std::string Make(const std::string& name, std::string_view bytes) {
        const std::string path = dir_.File(name);
        tqtest::WriteBytes(path, bytes);
        return path;
    }

    tqtest::ScratchDir dir_;
    tqtest::NoticeRecorder recorder_;
    // A reference into the recorder, so a case sees notices as they arrive. They add up within a
    // case, which is why the second failed open there expects two.
    const std::vector<tqtest::Notice>& notices_ = recorder_.notices;
};

// What a new or closed file holds: nothing to read, nothing to release.
void ExpectEmpty(tqFile& f) {
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_EQ(f.data, nullptr);
    EXPECT_EQ(f.begin, nullptr);
    EXPECT_EQ(f.cur, nullptr);
    EXPECT_EQ(f.name.str, nullptr);
    EXPECT_EQ(f.path[0], '\0');
}

// Files of 1 MiB and more the host may map rather than read: the tables below
// run each case on both sides of that size.
constexpr std::size_t kLarge = std::size_t{1} << 20;

// Makes contents in which a page loaded from the wrong offset shows up. The product alone repeats
// every 256 bytes and so would look the same on every 4096-byte page; the quotient adds one more
// every 4099 bytes. Byte 0 is 0, for example, while byte 8192 is 1.
std::string Pattern(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    }
    return bytes;
}

// Goes from the highest byte down, so 01 02 03 04 gives 0x04030201. The cast keeps bytes from 0x80
// up from being sign-extended over the higher ones. Four bytes must exist from the given offset
// on.
std::uint32_t LittleEndianAt(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // The comparison uses the value before the decrement, so the body sees 3, 2, 1 and 0 and the
    // unsigned index does not wrap inside the loop.
    for (std::size_t i = 4; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Two different texts let the caller see whether the flags arrived; the new file belongs to
// whoever receives it.
tqFile* FallbackFile(const char*, int flags) {
    return tqtest::NewMemoryFile(flags == 7 ? "fallback seven" : "fallback");
}

} // namespace

TEST_F(FileTest, FilesLoadWholeAndTerminated) {
    const struct {
        std::string bytes;
        const char* why;
    } cases[] = {
        {"", "a zero-byte file opens as one terminator"},
        {"a\0b\0\xff"s, "zero bytes inside are contents"},
        {Pattern(kLarge), "ending on a page boundary, the terminator is a page of its own"},
        {Pattern(kLarge + 1), "one byte into the next page"},
        {Pattern((std::size_t{3} << 20) - 17), "a large file off the page size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::size_t n = c.bytes.size();
        const std::string path = Make("load.bin", c.bytes);
        tqFile f;
        ASSERT_TRUE(f.Open(path.c_str()));
        ASSERT_EQ(f.GetSize(), static_cast<int>(n));
        ASSERT_NE(f.begin, nullptr);
        // Compared by length, because a string comparison would stop at a zero byte inside the
        // contents.
        EXPECT_EQ(std::memcmp(f.begin, c.bytes.data(), n), 0);
        EXPECT_EQ(f.begin[n], '\0');
        EXPECT_EQ(f.begin, f.data);
        EXPECT_EQ(f.cur, f.data);
        EXPECT_STREQ(f.name.str, path.c_str());
        // Reads the last four bytes through the position as well, which ties Seek from the end to
        // the true size. The empty row has nothing to read here.
        if (n >= 4) {
            f.Seek(4, 2);
            EXPECT_EQ(f.GetUInt(), LittleEndianAt(c.bytes, n - 4));
        }
    }
}

TEST_F(FileTest, SeekOriginsAndTell) {
    tqFile f;
    ASSERT_TRUE(f.Open(Make("ten.bin", "0123456789").c_str()));
    // The steps share one file and run in order, so the relative ones build on those before: 3
    // plus 2 is 5, then minus 5 is 0. Seek returns 0 even for the unknown origin.
    const struct {
        int offset, origin, tell;
        const char* why;
    } steps[] = {
        {4, 2, 6, "origin 2 counts back from the end"},
        {3, 1, 3, "origin 1 is from the start"},
        {2, 0, 5, "origin 0 is relative to the current position"},
        {-5, 0, 0, "and may go back"},
        {4, 9, 0, "an unknown origin changes nothing"},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(f.Seek(s.offset, s.origin), 0);
        EXPECT_EQ(f.Tell(), s.tell) << s.why;
    }
}

TEST_F(FileTest, ReadStopsAtTheEnd) {
    tqFile f;
    ASSERT_TRUE(f.Open(Make("ten.bin", "0123456789").c_str()));
    char buffer[100] = {};
    EXPECT_EQ(f.Read(buffer, 100), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(f.Read(buffer, 100), 0);
    EXPECT_EQ(f.Tell(), 10);

    f.Seek(50, 1); // beyond the end: nothing to copy, never a negative count
    EXPECT_EQ(f.Read(buffer, 4), 0);
    f.Seek(7, 1);
    // A negative count copies nothing and leaves the position at 7, as the next read shows by
    // returning "78".
    EXPECT_EQ(f.Read(buffer, -3), 0);
    EXPECT_EQ(f.Read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "78");
}

TEST_F(FileTest, TypedReadsAreLittleEndian) {
    tqFile f;
    // 1.5f is 0x3FC00000; -2.0 is 0xC000000000000000.
    const std::string bytes = "\xff\x80\x01\x02\x03\x04\x05\x06\x07\x08\xfe\xff\xff\xff"
                              "\x00\x00\xc0\x3f\x00\x00\x00\x00\x00\x00\x00\xc0"s;
    ASSERT_TRUE(f.Open(Make("typed.bin", bytes).c_str()));
    EXPECT_EQ(f.GetChar(), static_cast<char>(0xFF));
    EXPECT_EQ(f.GetUChar(), 0x80);
    EXPECT_EQ(f.GetShort(), 0x0201);
    EXPECT_EQ(f.GetUShort(), 0x0403);
    EXPECT_EQ(f.GetInt(), 0x08070605);
    // Takes four bytes even on hosts where long has eight: fe ff ff ff is sign-extended to -2.
    // Reading eight would swallow the float that follows.
    EXPECT_EQ(f.GetLong(), -2L);
    EXPECT_EQ(f.GetFloat(), 1.5f);
    EXPECT_EQ(f.GetDouble(), -2.0);
    EXPECT_EQ(f.Tell(), static_cast<int>(bytes.size()));
    // Reads some of the same bytes again at other widths and offsets. Bytes ff 80 01 02 make
    // 0x020180FF, and offset 11 lies inside the earlier -2, at an odd address relative to the
    // start.
    f.Seek(0, 1);
    EXPECT_EQ(f.GetUInt(), 0x0201'80FFu);
    f.Seek(2, 1);
    EXPECT_EQ(f.GetShort(), static_cast<short>(0x0201));
    f.Seek(11, 1);
    EXPECT_EQ(f.GetUShort(), 0xFFFF);
}

TEST_F(FileTest, FailedOpenKeepsWhatWasLoaded) {
    tqFile f;
    const std::string path = Make("keep.bin", "kept");
    ASSERT_TRUE(f.Open(path.c_str()));
    EXPECT_FALSE(f.Open(dir_.File("missing.bin").c_str()));
    EXPECT_FALSE(f.Open(dir_.path().c_str())) << "a directory cannot be opened";
    // Both failures leave contents and name in place, so an open may give up the old block only
    // once the new one has loaded.
    EXPECT_EQ(std::string(f.begin, 4), "kept");
    EXPECT_STREQ(f.name.str, path.c_str());
}

TEST_F(FileTest, ReopeningUnderItsOwnNameIsSafe) {
    // The name passed is the one Open releases before it stores the new one.
    const struct {
        std::string first, second;
    } cases[] = {
        {"v1", "v2!"},
        {Pattern(kLarge), Pattern(kLarge + 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second.size());
        tqFile f;
        const std::string path = Make("again.bin", c.first);
        ASSERT_TRUE(f.Open(path.c_str()));
        tqtest::WriteBytes(path, c.second);
        ASSERT_TRUE(f.Open(f.name.str));
        ASSERT_EQ(f.GetSize(), static_cast<int>(c.second.size()));
        // The extra byte takes in the terminator, which the data of a std::string ends with too.
        EXPECT_EQ(std::memcmp(f.begin, c.second.data(), c.second.size() + 1), 0);
        EXPECT_STREQ(f.name.str, path.c_str());
        f.Close();
        ExpectEmpty(f);
    }
}

TEST_F(FileTest, ReadBeforeTheStartCopiesNothing) {
    tqFile f;
    ASSERT_TRUE(f.Open(Make("ten.bin", "0123456789").c_str()));
    // Read has to check the start as well as the end: from position -3 it would otherwise copy
    // bytes that lie in front of the block.
    f.Seek(-3, 1);
    char buffer[16] = {};
    EXPECT_EQ(f.Read(buffer, 16), 0);
}

TEST_F(FileTest, OpenReplacesEarlierContentsAndCloseEmpties) {
    tqFile f;
    ExpectEmpty(f);
    ASSERT_TRUE(f.Open(Make("one.bin", "first").c_str()));
    // Shorter than the first text, 3 bytes after 5, so anything left over from it would show in
    // the size or in the string comparison.
    const std::string second = Make("two.bin", "2nd");
    ASSERT_TRUE(f.Open(second.c_str()));
    EXPECT_EQ(f.GetSize(), 3);
    EXPECT_STREQ(f.begin, "2nd");
    EXPECT_STREQ(f.name.str, second.c_str());
    f.Close();
    ExpectEmpty(f);
}

TEST_F(FileTest, OpenerLoadsAFoundFile) {
    const std::string path = Make("found.txt", "hello");
    std::unique_ptr<tqFile> f(tqFileOpen(path.c_str()));
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->begin, "hello");
    EXPECT_STREQ(f->path, path.c_str());
    EXPECT_TRUE(notices_.empty());
}

TEST_F(FileTest, NullNameGivesNullWithoutNotice) {
    // Null means no name was given and stays silent, unlike the empty string, which counts as a
    // name that was not found.
    EXPECT_EQ(tqFileOpen(nullptr), nullptr);
    EXPECT_EQ(tqFileOpenEx(nullptr, 3), nullptr);
    EXPECT_TRUE(notices_.empty());
}

TEST_F(FileTest, MissingNameSendsExactlyOneNotice) {
    EXPECT_EQ(tqFileOpen("abc.txt"), nullptr);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].code, 255);
    EXPECT_EQ(notices_[0].text, "File not Found:abc.txt");

    EXPECT_EQ(tqFileOpen(""), nullptr);
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_EQ(notices_[1].text, "File not Found:");
}

TEST_F(FileTest, UnusableInputsAreFilesThatCannotBeOpened) {
    // A directory, a name longer than common file systems allow for one component, and a path
    // where nothing exists. The two inputs added below depend on what the host offers.
    std::vector<std::string> names = {dir_.path(), std::string(300, 'n'), dir_.File("gone")};
    const std::string fifo = dir_.File("fifo");
    if (tqtest::MakeFifo(fifo)) {
        names.push_back(fifo); // must not block waiting for a writer
    }
    const char* pseudo = "/proc/self/status";
    if (tqtest::Exists(pseudo)) {
        names.push_back(pseudo); // a regular file of "0 bytes" that has text
    }
    for (const auto& name : names) {
        EXPECT_EQ(tqFileOpen(name.c_str()), nullptr) << name;
    }
    // One notice for each name, whatever the reason it could not be opened.
    EXPECT_EQ(notices_.size(), names.size());
}

TEST_F(FileTest, FallbackOpenerGetsTheNameAndFlags) {
    tqFileOpenFallback = FallbackFile;
    std::unique_ptr<tqFile> f(tqFileOpenEx("nowhere.txt", 7));
    ASSERT_NE(f, nullptr);
    // This text comes back only if the flags reached the fallback as 7.
    EXPECT_STREQ(f->begin, "fallback seven");
    EXPECT_TRUE(notices_.empty()) << "the fallback answers instead of the notice";
}

// [SECTION] Large files, which the host may map rather than read.

TEST_F(FileTest, WritingThroughALargeFileLeavesTheFileAsItWas) {
    const std::string bytes = Pattern(std::size_t{2} << 20);
    const std::string path = Make("written.bin", bytes);
    {
        tqFile f;
        ASSERT_TRUE(f.Open(path.c_str()));
        // The loaded bytes may be overwritten by their user, so a mapped file has to be mapped
        // privately: the writes change this copy and not the file.
        std::memset(f.begin, 'x', bytes.size());
        EXPECT_EQ(f.begin[bytes.size() - 1], 'x');
    }
    // Opened after the first file's scope has closed, so changes that were written back at release
    // would be seen as well.
    tqFile again;
    ASSERT_TRUE(again.Open(path.c_str()));
    EXPECT_EQ(std::memcmp(again.begin, bytes.data(), bytes.size()), 0);
}

TEST_F(FileTest, ALargeFileStaysTerminatedWhenTheFileGrowsAfterwards) {
    // Not ending on a page boundary: the terminator shares a page with the
    // file's last bytes, the page an append writes into.
    const std::string bytes = Pattern(kLarge + 100);
    const std::string path = Make("growing.bin", bytes);
    tqFile f;
    ASSERT_TRUE(f.Open(path.c_str()));
    // Appends while f is still open. The three bytes land at the file offset that matches the
    // terminator's place in memory.
    std::FILE* more = std::fopen(path.c_str(), "ab");
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(std::fwrite("XYZ", 1, 3, more), 3u);
    std::fclose(more);
    // If the append showed through the loaded block, this byte would read X.
    EXPECT_EQ(f.begin[bytes.size()], '\0');
    EXPECT_EQ(f.begin[bytes.size() - 1], bytes.back());
}
