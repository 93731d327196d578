// The stand-in's screen where Windows cannot show it or Wine cannot check
// it: WM_DISPLAYCHANGE, the metrics behind the frames and device contexts.
// Modes, frames and the desktop are the contract suite's
// (Win32ContractTest), which runs here and under Wine.
#include "winapi/Win32.h"

#include "tests/support/StandInFixture.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks what mode changes send to windows, the metric values and the lifetime of device contexts.
// ScreenProc records display changes in this global list, two entries a message, and the tests
// read it straight after ChangeDisplaySettingsA returns, without pumping a queue, so the message
// has to be sent and not posted. The list outlives a test, which is why SetUp clears it.
std::vector<LPARAM> gDisplayChanges;

LRESULT CALLBACK ScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DISPLAYCHANGE) {
        // The colour depth goes in first, then the packed width and height, so message n occupies
        // entries 2n and 2n + 1.
        gDisplayChanges.push_back(static_cast<LPARAM>(wParam));
        gDisplayChanges.push_back(lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class StandInDisplay : public tqtest::StandInFixture {
protected:
    void SetUp() override {
        tqtest::StandInFixture::SetUp();
        gDisplayChanges.clear();
    }

    // Registers "Screen" on every call and expects that to succeed, so a test that wants a second
    // window must destroy the first and unregister the class before calling again.
    static HWND Window(UINT classStyle) {
        EXPECT_NE(tqtest::RegisterWindowClass("Screen", ScreenProc, classStyle), 0);
        return tqtest::CreateTestWindow("Screen", WS_POPUP, "s");
    }
};

TEST_F(StandInDisplay, ChangesAreSentToTheWindowsAndNullRestores) {
    HWND window = Window(0);
    ASSERT_NE(window, nullptr);
    DEVMODEA mode = tqtest::DisplayMode(800, 600, 16);
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    // Two entries are one message: depth 16, then 800 x 600. The restore below adds the second
    // pair, with 32 and 1024 x 768.
    ASSERT_EQ(gDisplayChanges.size(), 2u);
    EXPECT_EQ(gDisplayChanges[0], 16);
    EXPECT_EQ(gDisplayChanges[1], MAKELPARAM(800, 600));

    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    ASSERT_EQ(gDisplayChanges.size(), 4u);
    EXPECT_EQ(gDisplayChanges[2], 32);
    EXPECT_EQ(gDisplayChanges[3], MAKELPARAM(1024, 768));
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(gDisplayChanges.size(), 4u) << "no change, no message";
    mode = tqtest::DisplayMode(1234, 567, 32);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    mode = tqtest::DisplayMode(640, 480, 32);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(gDisplayChanges.size(), 4u) << "a refused or tested mode sends nothing";
}

// Where Wine differs: its device contexts stay at 32 bits, it takes a 0x0
// request as the current size, and it answers a shorter record.
TEST_F(StandInDisplay, WhereTheTestStageDiffers) {
    DEVMODEA mode = tqtest::DisplayMode(800, 600, 16);
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    HDC dc = GetDC(GetDesktopWindow());
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 1);
    mode = tqtest::DisplayMode(0, 0, 32);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    // The refused 0 x 0 request leaves the earlier 800 x 600 mode in force.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    DEVMODEA listed{};
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &listed));
    // The record went in with a size of zero, so the value comes from the call, which fills in the
    // full structure size.
    EXPECT_EQ(listed.dmSize, sizeof(DEVMODEA));
}

TEST_F(StandInDisplay, AdjustWindowRectExWithoutARectangleFails) {
    SetLastError(0);
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, 0, FALSE, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(StandInDisplay, MetricsBehindTheFrames) {
    const struct {
        int index;
        int value;
    } cases[] = {{SM_CYCAPTION, 19},         {SM_CXBORDER, 1},  {SM_CXFIXEDFRAME, 3},
                 {SM_CXSIZEFRAME, 4},        {SM_CXEDGE, 2},    {SM_CYMENU, 19},
                 {SM_CXPADDEDBORDER, 0},     {SM_CMONITORS, 1}, {SM_CXCURSOR, 32},
                 {SM_CXVIRTUALSCREEN, 1024}, {9999, 0}};
    // An unknown index such as 9999 answers 0, the same as a metric whose value really is 0, like
    // SM_CXPADDEDBORDER here; the result alone cannot tell them apart.
    for (const auto& c : cases) {
        EXPECT_EQ(GetSystemMetrics(c.index), c.value) << "index " << c.index;
    }
}

TEST_F(StandInDisplay, CommonContextsAreReleasedOnceOwnOnesStay) {
    HWND plain = Window(0);
    HDC dc = GetDC(plain);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    // Releasing with the wrong window must not use the context up: the next call, naming its own
    // window, still succeeds.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0) << "not the screen's";
    EXPECT_EQ(ReleaseDC(plain, dc), 1);
    EXPECT_EQ(ReleaseDC(plain, dc), 0) << "already released";
    SetLastError(0);
    // A released handle is dead for queries too: 0 together with ERROR_INVALID_HANDLE.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    DestroyWindow(plain);
    // Frees the class name, so that Window can register it again with CS_OWNDC.
    UnregisterClassA("Screen", nullptr);

    HWND own = Window(CS_OWNDC);
    HDC first = GetDC(own);
    EXPECT_EQ(GetDC(own), first) << "a CS_OWNDC window keeps one context";
    EXPECT_EQ(ReleaseDC(own, first), 1);
    EXPECT_EQ(ReleaseDC(own, first), 1) << "releasing it is a no-op that succeeds";
    DestroyWindow(own);
    // The same call succeeded twice while the window lived; destroying the window is what ends its
    // own context.
    EXPECT_EQ(ReleaseDC(own, first), 0) << "it went with its window";

    SetLastError(0);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x1234)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

} // namespace
