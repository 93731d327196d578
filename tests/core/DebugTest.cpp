#include "core/Debug.h"

#include "tests/support/Notices.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A hook written against the record's layout compares the code directly.
static_assert(std::is_same_v<decltype(tqDebugRecord::code), std::int32_t>);
static_assert(offsetof(tqDebugRecord, code) == 0);

// Records the notices of one test: the bytes as a viewer receives them, and
// the field as a hook reads it.
class DebugHookTest : public ::testing::Test {
protected:
    using Bytes = std::array<unsigned char, 4>;
    tqtest::NoticeRecorder recorder_;
    const std::vector<tqtest::Notice>& notices_ = recorder_.notices;
};

} // namespace

TEST(FormatTest, FormatsIntoTheSharedBuffer) {
    const char* first = tqFormat("%3.3f %d", 1.5, 7);
    EXPECT_STREQ(first, "1.500 7");
    const char* second = tqFormat("%s", "next");
    EXPECT_EQ(first, second) << "one buffer for every call";
    EXPECT_STREQ(first, "next");
}

TEST(FormatTest, LongTextIsCutAt4095Characters) {
    const std::string big(5000, 'x');
    const char* text = tqFormat("%s", big.c_str());
    EXPECT_EQ(std::strlen(text), 4095u);
}

TEST_F(DebugHookTest, NoticeCarriesLittleEndianCodeAndText) {
    tqDebugPrint(255, "File not Found:%s", "abc.txt");
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(recorder_.codeBytes[0], (Bytes{0xFF, 0x00, 0x00, 0x00}));
    EXPECT_EQ(notices_[0].code, 255);
    EXPECT_EQ(notices_[0].text, "File not Found:abc.txt");

    tqDebugPrint(39735, "Write Mesh Data (%d)", 12);
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_EQ(recorder_.codeBytes[1], (Bytes{0x37, 0x9B, 0x00, 0x00}));
    EXPECT_EQ(notices_[1].text, "Write Mesh Data (12)");

    tqDebugPrint(-2, "%s", "negative");
    EXPECT_EQ(recorder_.codeBytes[2], (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(DebugHookTest, LongNoticeIsCutTo4090Characters) {
    const std::string big(5000, 'y');
    tqDebugPrint(255, "%s", big.c_str());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].text, std::string(4090, 'y'));
}

TEST_F(DebugHookTest, NullOrEmptyFormatSendsNothing) {
    // Through a pointer: the compiler would reject these formats outright.
    void (*print)(int, const char*, ...) = tqDebugPrint;
    print(255, nullptr);
    print(255, "");
    EXPECT_TRUE(notices_.empty());
    tqDebugPrint(255, "%s", ""); // an empty text from a real format is still a notice
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].text, "");
}

TEST(DebugTest, WithoutHookOrViewerNothingIsFormatted) {
    // An empty private window directory: no viewer of anyone else's here.
    tqtest::ScratchDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    tqtest::SetEnvironment("TQ_WIN32_DIR", dir.path().c_str());
    ASSERT_EQ(tqDebugHook, nullptr);
    // Formatting this argument would read address 1 and crash.
    tqDebugPrint(255, "File not Found:%s", reinterpret_cast<const char*>(1));
    tqtest::SetEnvironment("TQ_WIN32_DIR", nullptr);
}
