#include "app/OutputFile.h"

#include "tests/support/TestFiles.h"
#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class OutputFileTest : public ::testing::Test {
protected:
    // Sets error_ to -1 first, so a code left by an earlier call can't satisfy a later check. The
    // length is passed separately, which lets the bytes contain zeros.
    bool Write(const std::string& path, const std::string& bytes) {
        error_ = -1;
        return tqWriteOutputFile(path.c_str(), bytes.data(), bytes.size(), &error_);
    }

    // Only the target may be left in the directory: no temporary files.
    void ExpectOnlyEntries(std::size_t n) {
        std::size_t count = 0;
        // Counts the top level only: a subdirectory is one entry, whatever it holds.
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            (void)entry;
            ++count;
        }
        EXPECT_EQ(count, n);
    }

    tqtest::ScratchDir dir_;
    int error_ = 0;
};

} // namespace

TEST_F(OutputFileTest, CreatesANewFile) {
    const std::string out = dir_.File("new.huf");
    // The explicit length 2 keeps the zero byte; built from the bare literal, the string would end
    // after 0x58.
    ASSERT_TRUE(Write(out, std::string("\x58\x00", 2)));
    EXPECT_EQ(tqtest::ReadBytes(out), std::string("\x58\x00", 2));
    ExpectOnlyEntries(1);
}

TEST_F(OutputFileTest, ReplacesAnExistingFileKeepingItsPermissions) {
    const std::string out = dir_.File("old.huf");
    // At 25 characters the old content outlasts the 3 new ones, so a write that failed to truncate
    // would leave a visible tail.
    tqtest::WriteBytes(out, "a much longer old content");
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::perms before = fs::status(out).permissions(); // what the platform kept of them
    ASSERT_TRUE(Write(out, "new"));
    EXPECT_EQ(tqtest::ReadBytes(out), "new");
    EXPECT_EQ(fs::status(out).permissions(), before);
    ExpectOnlyEntries(1);
}

TEST_F(OutputFileTest, WritesThroughASymbolicLink) {
    const std::string real = dir_.File("real.huf");
    const std::string link = dir_.File("link.huf");
    tqtest::WriteBytes(real, "old");
    std::error_code ec;
    // A relative target is resolved from the link's own directory, so the bare name reaches
    // real.huf whatever the working directory is.
    fs::create_symlink("real.huf", link, ec);
    if (ec) {
        GTEST_SKIP() << "no symbolic links here";
    }
    ASSERT_TRUE(Write(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link)) << "the link itself stays";
    EXPECT_EQ(tqtest::ReadBytes(real), "new");
    // The link and the file it points to.
    ExpectOnlyEntries(2);
}

TEST_F(OutputFileTest, MissingDirectoryFailsAndCreatesNothing) {
    EXPECT_FALSE(Write(dir_.File("no/such/dir.huf"), "x"));
    EXPECT_EQ(error_, ENOENT);
    ExpectOnlyEntries(0);
}

TEST_F(OutputFileTest, DirectoryTargetFails) {
    fs::create_directory(dir_.File("d"));
    EXPECT_FALSE(Write(dir_.File("d"), "x"));
    EXPECT_EQ(error_, EISDIR);
    EXPECT_TRUE(fs::is_directory(dir_.File("d")));
}

TEST_F(OutputFileTest, ReadOnlyFileIsNotReplaced) {
    const std::string out = dir_.File("ro.huf");
    tqtest::WriteBytes(out, "keep me");
    fs::permissions(out, fs::perms::owner_read);
    // Append mode creates no new content and truncates nothing, so a probe that succeeds or fails
    // leaves "keep me" as it was.
    if (std::FILE* probe = std::fopen(out.c_str(), "ab")) {
        std::fclose(probe);
        GTEST_SKIP() << "this user may write read-only files (root)";
    }
    EXPECT_FALSE(Write(out, "new"));
    EXPECT_EQ(tqtest::ReadBytes(out), "keep me");
    ExpectOnlyEntries(1);
}

TEST_F(OutputFileTest, LongNamesLeaveRoomForTheTemporaryFile) {
    // Near the 255-byte name limit; Windows limits the whole path instead,
    // so there the name fills what its 260 characters leave.
    const std::size_t length = fs::path::preferred_separator == '/'
                                   ? 250
                                   : 259 - dir_.path().size() - 1 - sizeof(".12345678.tmp");
    const std::string out = dir_.File(std::string(length, 'n'));
    ASSERT_TRUE(Write(out, "long")) << error_;
    EXPECT_EQ(tqtest::ReadBytes(out), "long");
    ASSERT_TRUE(Write(out, "again"));
    EXPECT_EQ(tqtest::ReadBytes(out), "again");
    ExpectOnlyEntries(1);
}

TEST_F(OutputFileTest, WritableFileInAClosedDirectoryIsWrittenInPlace) {
    const std::string sub = dir_.File("closed");
    fs::create_directory(sub);
    const std::string out = sub + "/out.huf";
    tqtest::WriteBytes(out, "old bytes");
    // Without write permission the directory can be listed and entered but takes no new entry,
    // which rules out a temporary file beside the target. The file's own permissions still allow
    // writing.
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string probe = sub + "/probe";
    if (std::FILE* f = std::fopen(probe.c_str(), "wb")) {
        std::fclose(f);
        std::remove(probe.c_str());
        // Reopened before the skip returns, since a closed directory would hinder removal of its
        // contents.
        fs::permissions(sub, fs::perms::owner_all);
        GTEST_SKIP() << "this user may create files in any directory (root)";
    }
    // The result is held until the permissions are restored: a failing ASSERT_TRUE returns from
    // the test at once and would leave the directory closed.
    const bool wrote = Write(out, "new");
    fs::permissions(sub, fs::perms::owner_all);
    ASSERT_TRUE(wrote) << error_;
    EXPECT_EQ(tqtest::ReadBytes(out), "new");
}

TEST_F(OutputFileTest, EmptyOutputIsAnEmptyFile) {
    const std::string out = dir_.File("empty.huf");
    ASSERT_TRUE(Write(out, ""));
    EXPECT_EQ(tqtest::ReadBytes(out), "");
}

TEST(StandInOutputFileTest, DevicesAreWrittenDirectly) {
    int error = 0;
    EXPECT_TRUE(tqWriteOutputFile("/dev/null", "abc", 3, &error));
    EXPECT_TRUE(fs::is_character_file("/dev/null")) << "never replaced by a regular file";
    // Linux's /dev/full refuses each write with ENOSPC, but not every system has it.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(tqWriteOutputFile("/dev/full", "abc", 3, &error));
        EXPECT_EQ(error, ENOSPC);
    }
}

namespace {

// The same rules whichever temporary file the writer takes: unnamed (Linux's
// O_TMPFILE, where the file system has it) or named from the start.
class OutputFileTempKindTest : public OutputFileTest, public ::testing::WithParamInterface<bool> {
protected:
    // The environment belongs to the whole process, so TearDown passes null again to keep "1" from
    // reaching later tests.
    void SetUp() override { tqtest::SetEnvironment("TQ_NO_O_TMPFILE", GetParam() ? "1" : nullptr); }
    void TearDown() override { tqtest::SetEnvironment("TQ_NO_O_TMPFILE", nullptr); }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(, OutputFileTempKindTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& kind) {
                             return kind.param ? "Named" : "UnnamedWhereAvailable";
                         });

TEST_P(OutputFileTempKindTest, ReplacementKeepsTheRwxBitsOnly) {
    const std::string out = dir_.File("old.huf");
    tqtest::WriteBytes(out, "old");
    std::error_code ec;
    // The error_code overload doesn't throw if the platform refuses the set-id bits. Where they
    // are all kept, the mode is 06644 and the expected result after the write is 0644; where they
    // are dropped, the mask below changes nothing.
    fs::permissions(out,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read | fs::perms::set_uid | fs::perms::set_gid,
                    ec);
    const fs::perms before = fs::status(out).permissions(); // what the platform kept of them
    ASSERT_TRUE(Write(out, "new")) << error_;
    EXPECT_EQ(tqtest::ReadBytes(out), "new");
    EXPECT_EQ(fs::status(out).permissions(), before & ~(fs::perms::set_uid | fs::perms::set_gid))
        << "set-id bits must not pass to a file of another owner";
    ExpectOnlyEntries(1);
}

TEST_P(OutputFileTempKindTest, NewFileGetsTheModeOfAnyNewFile) {
    const std::string plain = dir_.File("plain.huf");
    tqtest::WriteBytes(plain, "x"); // fopen's mode under this process's umask
    const std::string out = dir_.File("new.huf");
    ASSERT_TRUE(Write(out, "new")) << error_;
    // Under a umask of 022, for instance, both files should have mode 0644; a temporary file's
    // private mode must not survive into the result.
    EXPECT_EQ(fs::status(out).permissions(), fs::status(plain).permissions());
    ExpectOnlyEntries(2);
}

TEST_P(OutputFileTempKindTest, FailedWriteLeavesTheOldFileAndNothingElse) {
    const std::string out = dir_.File("limited.huf");
    tqtest::WriteBytes(out, "keep me");
    const tqtest::FileSizeLimit limit(1024);
    if (!limit.active()) {
        GTEST_SKIP() << "no file-size limit here";
    }
    // Unhandled, the limit's signal ends the process with the temporary
    // file still beside the target.
    EXPECT_FALSE(Write(out, std::string(4096, 'x')));
    EXPECT_EQ(error_, EFBIG);
    EXPECT_EQ(tqtest::ReadBytes(out), "keep me");
    ExpectOnlyEntries(1);
}

TEST_P(OutputFileTempKindTest, ReplacesTheSameFileAgainAndAgain) {
    const std::string out = dir_.File("again.huf");
    // The lengths go 3, 11, 1, so the last round would expose bytes left from the longer one.
    for (const char* bytes : {"one", "two, longer", "3"}) {
        ASSERT_TRUE(Write(out, bytes)) << error_;
        EXPECT_EQ(tqtest::ReadBytes(out), bytes);
    }
    ExpectOnlyEntries(1);
}

// A run killed between naming its complete temporary file and renaming it
// leaves .NAME.PID-XXXXXXXX.tmp; the next replace of NAME removes it once
// the system reports that process gone, and nothing else: not a running
// writer's file, not a name of another form or of another target.
TEST_P(OutputFileTempKindTest, AReplaceSweepsOnlyTheFilesOfWritersThatAreGone) {
    const std::string out = dir_.File("swept.huf");
    // No process has this id: above every Linux pid_max, and odd, which no
    // Windows process id is.
    const std::string gone = ".swept.huf.2147483647-0123abcd.tmp";
    const std::string running =
        ".swept.huf." + std::to_string(GetCurrentProcessId()) + "-89abcdef.tmp";
    const std::vector<std::string> kept = {
        running,
        ".swept.huf.0123abcd.tmp",              // the form without a writer
        ".swept.huf.2147483647-0123abc.tmp",    // seven digits
        ".swept.huf.2147483647-0123abcg.tmp",   // not hex digits
        ".swept.huf.2147483647-0123abcd.tmp.x", // more after it
        ".swept.huf.-0123abcd.tmp",             // no writer
        ".swept.huf.99999999999-0123abcd.tmp",  // beyond 32 bits
        ".swept.huf.0214748365-0123abcd.tmp",   // a leading zero, which no id is written with
        ".other.huf.2147483647-0123abcd.tmp",   // another target's
        ".swept.huf2147483647-0123abcd.tmp",
    };
    tqtest::WriteBytes(dir_.File(gone), "complete new output of a killed run");
    for (const std::string& name : kept) {
        tqtest::WriteBytes(dir_.File(name), "keep");
    }
    // Named as a gone writer's file but no file a writer makes: a directory
    // and a link (to a file of the user's) are left as they are.
    const std::string directory = dir_.File(".swept.huf.2147483645-0123abcd.tmp");
    fs::create_directory(directory);
    const std::string link = dir_.File(".swept.huf.2147483643-0123abcd.tmp");
    std::error_code ec;
    fs::create_symlink("precious", link, ec);
    tqtest::WriteBytes(dir_.File("precious"), "the user's");
    ASSERT_TRUE(Write(out, "new")) << error_;
    EXPECT_EQ(tqtest::ReadBytes(out), "new");
    EXPECT_FALSE(tqtest::Exists(dir_.File(gone)));
    for (const std::string& name : kept) {
        EXPECT_EQ(tqtest::ReadBytes(dir_.File(name)), "keep") << name;
    }
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_EQ(fs::is_symlink(link), !ec) << "a link is no file of ours";
    ExpectOnlyEntries(4 + kept.size() - (ec ? 1 : 0));
}

TEST_F(OutputFileTest, ASweepKeepsTheFilesATruncatedNameSharesWithAnotherTarget) {
    // The temporary name keeps the first 200 bytes of the target's: past
    // them two targets share one form, and a file of it may be the other's.
    const std::string stem(200, 'l');
    const std::string leftover = dir_.File("." + stem + ".2147483647-0123abcd.tmp");
    std::FILE* probe = std::fopen(leftover.c_str(), "wb");
    if (probe == nullptr) {
        GTEST_SKIP() << "no room here for names this long";
    }
    std::fputs("the other target's", probe);
    std::fclose(probe);
    const bool written = Write(dir_.File(stem + ".one"), "new");
    if (!written && fs::path::preferred_separator == '\\') {
        GTEST_SKIP() << "the target's whole path is past Windows' 260 characters here";
    }
    ASSERT_TRUE(written) << error_;
    EXPECT_EQ(tqtest::ReadBytes(leftover), "the other target's");
}

TEST_F(OutputFileTest, AFailedWriteSweepsNothing) {
    // The sweep comes only with a replace that succeeded.
    const std::string gone = dir_.File(".missing.huf.2147483647-0123abcd.tmp");
    tqtest::WriteBytes(gone, "left");
    fs::create_directory(dir_.File("missing.huf"));
    EXPECT_FALSE(Write(dir_.File("missing.huf"), "x")) << "a directory is no output";
    EXPECT_EQ(tqtest::ReadBytes(gone), "left");
}
