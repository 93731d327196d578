/*
 * Checks how tqPath turns a name into the path of an existing file: the name alone is tried first,
 * then each prefix joined to it in list order, and the hit stays in the object's own fixed buffer.
 * Each case starts with a new path object and a scratch directory that holds top.txt and
 * sub/data.txt.
 */
#include "engine/Path.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.File("sub"));
        tqtest::WriteBytes(dir_.File("sub/data.txt"), "x");
        tqtest::WriteBytes(dir_.File("top.txt"), "y");
    }

    // Each prefix is its own heap object, because the list stores the pointer and Clear deletes
    // it.
    void AddPrefix(const std::string& text) {
        auto* prefix = new TQSTR();
        prefix->Set(text.c_str());
        path_.prefixes.Add(prefix);
    }

    // An existing file whose path has exactly `length` characters.
    std::string MakeFileWithPathLength(std::size_t length) {
        const std::string base = dir_.path() + "/";
        // The length must exceed the base by more than the slash, or this unsigned subtraction
        // wraps. With a base of 41 characters and a length of 259, rest is 217: 108 d's, the slash
        // and 109 f's give 41 + 108 + 1 + 109 = 259. Splitting the rest keeps each component short
        // enough for the file system.
        const std::size_t rest = length - base.size() - 1; // one more for the slash
        const std::string sub = base + std::string(rest / 2, 'd');
        std::filesystem::create_directories(sub);
        const std::string file = sub + "/" + std::string(rest - rest / 2, 'f');
        tqtest::WriteBytes(file, "z");
        return file;
    }

    static bool AllZero(const char* bytes, std::size_t n = tqPath::kPathSize) {
        for (std::size_t i = 0; i < n; ++i) {
            if (bytes[i] != '\0') {
                return false;
            }
        }
        return true;
    }

    tqtest::ScratchDir dir_;
    tqPath path_;
};

} // namespace

TEST_F(PathTest, NameItselfComesFirst) {
    const std::string top = dir_.File("top.txt");
    AddPrefix(dir_.File("sub") + "/");
    EXPECT_STREQ(path_.Resolve(top.c_str()), top.c_str());
}

TEST_F(PathTest, PrefixesAreTriedInOrderWithoutASeparator) {
    AddPrefix(dir_.File("nothing") + "/");
    AddPrefix(dir_.File("sub")); // no trailing slash: "sub" + "data.txt" is not the file
    AddPrefix(dir_.File("sub") + "/");
    const std::string expected = dir_.File("sub") + "/data.txt";
    EXPECT_STREQ(path_.Resolve("data.txt"), expected.c_str());
    EXPECT_STREQ(path_.resolved, expected.c_str());
}

TEST_F(PathTest, MissIsNullAndZeroFills) {
    AddPrefix(dir_.File("sub") + "/");
    char out[tqPath::kPathSize];
    // Filled with a non-zero byte, so zeros found later must have been written by ResolveInto.
    std::memset(out, 'q', sizeof out);
    EXPECT_EQ(path_.ResolveInto("absent.txt", out), nullptr);
    EXPECT_TRUE(AllZero(out));
    EXPECT_TRUE(AllZero(path_.resolved));
    EXPECT_EQ(path_.Resolve(""), nullptr);
    EXPECT_EQ(path_.Resolve(nullptr), nullptr);
}

TEST_F(PathTest, ResolveIntoCopiesTheWholeBuffer) {
    const std::string top = dir_.File("top.txt");
    char out[tqPath::kPathSize];
    std::memset(out, 'q', sizeof out);
    // The result points to the object's own buffer, not to the caller's array. A later resolve
    // changes that text, while the copy in the array stays.
    EXPECT_EQ(path_.ResolveInto(top.c_str(), out), path_.resolved);
    EXPECT_STREQ(out, top.c_str());
    EXPECT_TRUE(AllZero(out + top.size(), sizeof out - top.size()))
        << "the tail is zero, not left over";
}

TEST_F(PathTest, PathsThatDoNotFitAreNotFound) {
    // 259 characters and the terminator fill the 260-byte buffer exactly.
    const std::string fits = MakeFileWithPathLength(259);
    const std::string tooLong = MakeFileWithPathLength(260);
    ASSERT_EQ(fits.size(), 259u);
    ASSERT_EQ(tooLong.size(), 260u);
    EXPECT_STREQ(path_.Resolve(fits.c_str()), fits.c_str());
    // This file does exist, so null comes from the length limit and not from a missing file.
    EXPECT_EQ(path_.Resolve(tooLong.c_str()), nullptr);
    EXPECT_EQ(path_.Resolve(std::string(5000, 'b').c_str()), nullptr);

    AddPrefix(std::string(250, 'p'));  // prefix + name too long: skipped
    AddPrefix(dir_.File("sub") + "/"); // a later prefix still works
    const std::string expected = dir_.File("sub") + "/data.txt";
    EXPECT_STREQ(path_.Resolve("data.txt"), expected.c_str());
}

TEST_F(PathTest, ClearDeletesThePrefixes) {
    AddPrefix("a/");
    AddPrefix("b/");
    path_.Clear(); // the sanitizer build's leak check watches the strings
    EXPECT_EQ(path_.prefixes.count, 0);
    EXPECT_EQ(path_.prefixes.data, nullptr);
}
