// The stand-in's cursors where Windows cannot show them or Wine cannot
// check them: shared cursors surviving DestroyCursor, bad handles and
// files, and the clip. Shared handles, the previous cursor, the display
// count and a good file are the contract suite's (Win32ContractTest).
#include "winapi/Win32.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StandInCursor : public ::testing::Test {
protected:
    // With no current cursor at the start, the first SetCursor of a test has null as its previous
    // cursor.
    void SetUp() override { SetCursor(nullptr); }
    void TearDown() override {
        ClipCursor(nullptr);
        SetCursor(nullptr);
    }
    std::string Write(const char* name, const std::string& bytes) {
        const std::string path = dir.File(name);
        tqtest::WriteBytes(path, bytes);
        return path;
    }

    tqtest::ScratchDir dir;
};

TEST_F(StandInCursor, SystemCursorsSurviveDestroy) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_EQ(SetCursor(arrow), nullptr) << "still a cursor after the destroy";
    EXPECT_EQ(GetCursor(), arrow);

    SetLastError(0);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST_F(StandInCursor, ABadHandleChangesNothing) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_EQ(SetCursor(arrow), nullptr);
    SetLastError(0);
    // The arrow is current, so null here cannot be the previous cursor: it reports the failure,
    // and the arrow stays.
    EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(0x1234)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(StandInCursor, CursorFileIsDestroyedOnceAndTakesTheCurrentCursorWithIt) {
    HCURSOR cursor = LoadCursorFromFileA(Write("good.cur", tqtest::CursorFileBytes()).c_str());
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(SetCursor(cursor), nullptr);
    EXPECT_TRUE(DestroyCursor(cursor));
    // Destroying the current cursor leaves none set, not a dangling handle.
    EXPECT_EQ(GetCursor(), nullptr);
    SetLastError(0);
    EXPECT_FALSE(DestroyCursor(cursor));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
}

TEST_F(StandInCursor, AnythingButACursorFileFails) {
    const struct {
        const char* name;
        // A std::string rather than a C string, because the rows hold zero bytes; those written
        // out below pass their length for the same reason.
        std::string bytes;
        const char* why;
    } cases[] = {
        {"icon.ico", tqtest::CursorFileBytes(1), "an icon file (type 1)"},
        {"empty.cur", "", "empty"},
        {"short.cur", std::string("\0\0\2\0", 4), "shorter than the header"},
        {"nodir.cur", std::string("\0\0\2\0\1\0\x20\x20", 8), "directory cut off"},
        {"outside.cur", tqtest::CursorFileBytes(2, 22, 1), "image runs past the end"},
        {"overlap.cur", tqtest::CursorFileBytes(2, 10), "image inside the directory"},
        {"text.cur", "hello world\n", "text"},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadCursorFromFileA(Write(c.name, c.bytes).c_str()), nullptr) << c.why;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.why;
    }
    SetLastError(0);
    EXPECT_EQ(LoadCursorFromFileA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(StandInCursor, ClipIsKeptOnTheScreenAndReleasedByNull) {
    RECT clip{};
    ASSERT_TRUE(GetClipCursor(&clip));
    EXPECT_EQ(clip.right, GetSystemMetrics(SM_CXSCREEN)) << "unclipped: the whole screen";
    const RECT wanted{-20, 10, 5000, 300};
    // Each edge is limited by itself: on the 1024-wide screen {-20, 10, 5000, 300} becomes {0, 10,
    // 1024, 300}. The edges already on the screen stay as asked.
    ASSERT_TRUE(ClipCursor(&wanted));
    ASSERT_TRUE(GetClipCursor(&clip));
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 10);
    EXPECT_EQ(clip.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(clip.bottom, 300);
    ASSERT_TRUE(ClipCursor(nullptr));
    ASSERT_TRUE(GetClipCursor(&clip));
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.bottom, GetSystemMetrics(SM_CYSCREEN));
}

} // namespace
