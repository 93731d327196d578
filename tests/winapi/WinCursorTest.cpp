// The stand-in's cursors and icons: shared system cursors, cursors read
// from .cur files, the current cursor, its display count and its clip.
#include "tests/support/Bytes.h"
#include "winapi/StandInTest.h"
#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A one-image cursor file: ICONDIR, one entry, then the image bytes.
std::vector<unsigned char> CursorFile(unsigned type = 2, unsigned imageSize = 40,
                                      unsigned offset = 22, unsigned imageBytes = 40) {
    std::vector<unsigned char> b;
    auto put16 = [&b](unsigned v) { tqtest::PutU16(b, v); };
    put16(0);
    put16(type);
    put16(1);
    b.push_back(32); // width
    b.push_back(32); // height
    b.push_back(0);  // colours
    b.push_back(0);
    put16(5); // hotspot
    put16(6);
    put16(imageSize);
    put16(0);
    put16(offset);
    put16(0);
    for (unsigned i = 0; i < imageBytes; ++i) {
        b.push_back(0x11);
    }
    return b;
}

class StandInCursor : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/tq-cursor-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        SetCursor(nullptr);
    }
    void TearDown() override {
        for (const std::string& f : files) {
            std::remove(f.c_str());
        }
        rmdir(dir.c_str());
        ClipCursor(nullptr);
        SetCursor(nullptr);
    }
    std::string Write(const char* name, const std::vector<unsigned char>& bytes) {
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (!bytes.empty()) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        }
        std::fclose(f);
        files.push_back(path);
        return path;
    }

    std::string dir;
    std::vector<std::string> files;
};

TEST_F(StandInCursor, SystemCursorsAreSharedAndSurviveDestroy) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), arrow);
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_EQ(SetCursor(arrow), nullptr) << "still a cursor after the destroy";
    EXPECT_EQ(GetCursor(), arrow);

    SetLastError(0);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(5)), nullptr)
        << "this program's module has no resources";
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST_F(StandInCursor, SetCursorAnswersThePreviousOne) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_EQ(SetCursor(cross), arrow);
    EXPECT_EQ(SetCursor(nullptr), cross);
    SetLastError(0);
    EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(0x1234)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
    EXPECT_EQ(GetCursor(), nullptr) << "a bad handle changes nothing";
}

TEST_F(StandInCursor, CursorFileIsLoadedAndDestroyedOnce) {
    HCURSOR cursor = LoadCursorFromFileA(Write("good.cur", CursorFile()).c_str());
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(SetCursor(cursor), nullptr);
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(GetCursor(), nullptr);
    SetLastError(0);
    EXPECT_FALSE(DestroyCursor(cursor));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
}

TEST_F(StandInCursor, AnythingButACursorFileFails) {
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* why;
    } cases[] = {
        {"icon.ico", CursorFile(1), "an icon file (type 1)"},
        {"empty.cur", {}, "empty"},
        {"short.cur", {0, 0, 2, 0}, "shorter than the header"},
        {"nodir.cur", {0, 0, 2, 0, 1, 0, 32, 32}, "directory cut off"},
        {"outside.cur", CursorFile(2, 40, 22, 39), "image runs past the end"},
        {"overlap.cur", CursorFile(2, 40, 10, 40), "image inside the directory"},
        {"text.cur", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, "text"},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadCursorFromFileA(Write(c.name, c.bytes).c_str()), nullptr) << c.why;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.why;
    }
    SetLastError(0);
    EXPECT_EQ(LoadCursorFromFileA((dir + "/missing.cur").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(LoadCursorFromFileA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(StandInCursor, ShowCursorKeepsTheDisplayCount) {
    const int start = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), start);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(FALSE), start - 2);
    EXPECT_EQ(ShowCursor(TRUE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);
}

TEST_F(StandInCursor, ClipIsKeptOnTheScreenAndReleasedByNull) {
    RECT clip{};
    ASSERT_TRUE(GetClipCursor(&clip));
    EXPECT_EQ(clip.right, GetSystemMetrics(SM_CXSCREEN)) << "unclipped: the whole screen";
    const RECT wanted{-20, 10, 5000, 300};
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

TEST_F(StandInCursor, IconsAsCursorsAre) {
    HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), icon);
    SetLastError(0);
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST(StandInModule, NullIsThisProgramAndOtherNamesAreMissing) {
    HMODULE self = GetModuleHandleA(nullptr);
    EXPECT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), self);
    EXPECT_EQ(GetModuleHandleA("platform_tests"), self);
    EXPECT_EQ(GetModuleHandleA("PLATFORM_TESTS.EXE"), self);
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("nosuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

} // namespace
