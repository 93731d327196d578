// The stand-in's screen: display modes, metrics, window frames and device
// contexts, with the numbers Windows (Wine's null driver) gives.
#include "winapi/StandInTest.h"
#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<UINT> gMessages;
// Holds two entries for each WM_DISPLAYCHANGE, first wParam with the colour depth and then lParam
// with the packed size, so a size of 4 means two messages.
std::vector<LPARAM> gDisplayChanges;

// Notes what arrives and leaves the handling to the default procedure. The notes are globals
// because a window procedure is called with no test object to store them in.
LRESULT CALLBACK ScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gMessages.push_back(message);
    if (message == WM_DISPLAYCHANGE) {
        gDisplayChanges.push_back(static_cast<LPARAM>(wParam));
        gDisplayChanges.push_back(lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Starts and ends each test with a reset window system, so a changed mode, a window or a
// registered class does not reach the next test.
class StandInDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        tq::standin::ResetWindowSystem();
        // Cleared after the reset, so that a message delivered to ScreenProc during it would not
        // be counted in the test.
        gMessages.clear();
        gDisplayChanges.clear();
    }
    void TearDown() override { tq::standin::ResetWindowSystem(); }

    // Builds a request in which dmFields names exactly the three values set here. A test can
    // narrow dmFields afterwards to have a value ignored.
    static DEVMODEA Mode(DWORD width, DWORD height, DWORD bits) {
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        mode.dmPelsWidth = width;
        mode.dmPelsHeight = height;
        mode.dmBitsPerPel = bits;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        return mode;
    }
    // Reads the depth through a device context of the desktop and gives the context back to the
    // same window, since a release through another window is refused.
    static int DesktopBits() {
        HDC dc = GetDC(GetDesktopWindow());
        const int bits = GetDeviceCaps(dc, BITSPIXEL);
        EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 1);
        return bits;
    }
    // Registers the class "Screen" on each call and expects that to succeed, so a test that needs
    // a second window must first destroy the old one and unregister the class.
    static HWND Window(UINT classStyle) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = classStyle;
        wc.lpfnWndProc = ScreenProc;
        wc.lpszClassName = "Screen";
        EXPECT_NE(RegisterClassExA(&wc), 0);
        return CreateWindowExA(0, "Screen", "s", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    }
};

TEST_F(StandInDisplay, StartsAt1024x768x32WithTheDesktopAsTheScreen) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    RECT desktop{};
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop.left, 0);
    EXPECT_EQ(desktop.top, 0);
    EXPECT_EQ(desktop.right, 1024);
    EXPECT_EQ(desktop.bottom, 768);
    EXPECT_EQ(DesktopBits(), 32);
}

TEST_F(StandInDisplay, ListsWinesNullDriverModes) {
    const DWORD expected[][3] = {{640, 480, 32}, {800, 600, 32}, {1024, 768, 32},
                                 {640, 480, 16}, {800, 600, 16}, {1024, 768, 16}};
    DEVMODEA mode{};
    // Declared outside the loop because its final value is the number of modes listed, which is
    // checked after the loop.
    DWORD i = 0;
    for (; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        // Ends the test before expected is read past its end, should more than six modes be
        // listed.
        ASSERT_LT(i, std::size(expected));
        EXPECT_EQ(mode.dmPelsWidth, expected[i][0]);
        EXPECT_EQ(mode.dmPelsHeight, expected[i][1]);
        EXPECT_EQ(mode.dmBitsPerPel, expected[i][2]);
        EXPECT_EQ(mode.dmDisplayFrequency, 60u);
        EXPECT_EQ(mode.dmSize, sizeof(DEVMODEA));
    }
    EXPECT_EQ(i, std::size(expected));
}

TEST_F(StandInDisplay, ChangeReportsTheNewModeAndNullRestores) {
    // The window has to exist before the mode changes, as it is the one that receives and records
    // WM_DISPLAYCHANGE.
    HWND window = Window(0);
    ASSERT_NE(window, nullptr);
    DEVMODEA mode = Mode(800, 600, 16);
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    EXPECT_EQ(DesktopBits(), 16);
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(desktop.right, 800);
    // Two entries are one message: a single change must be announced to the window exactly once.
    ASSERT_EQ(gDisplayChanges.size(), 2u);
    EXPECT_EQ(gDisplayChanges[0], 16);
    // The width is in the low word and the height in the high word: 800 is 0x320 and 600 is 0x258,
    // giving 0x02580320.
    EXPECT_EQ(gDisplayChanges[1], MAKELPARAM(800, 600));

    DEVMODEA current{};
    // The current and the registered mode are kept apart. The registered one is still 1024 wide,
    // and that is the mode a null request goes back to.
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
    EXPECT_EQ(current.dmPelsWidth, 800u);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &current));
    EXPECT_EQ(current.dmPelsWidth, 1024u) << "a fullscreen change is not registered";

    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(DesktopBits(), 32);
    ASSERT_EQ(gDisplayChanges.size(), 4u);
    EXPECT_EQ(gDisplayChanges[2], 32);
    EXPECT_EQ(gDisplayChanges[3], MAKELPARAM(1024, 768));
    // The registered mode is already active, so this succeeds without sending a third message.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(gDisplayChanges.size(), 4u) << "no change, no message";
}

TEST_F(StandInDisplay, ModesOutsideTheListAreRefused) {
    const struct {
        DWORD width, height, bits;
    } bad[] = {{1234, 567, 32}, {800, 600, 7}, {1920, 1080, 32}, {0, 0, 32}};
    // The rows cover an unlisted size, a listed size with an unlisted depth, a large common size
    // that is not in the list, and zero sizes. None of them may be rounded to a nearby mode.
    for (const auto& b : bad) {
        DEVMODEA mode = Mode(b.width, b.height, b.bits);
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE)
            << b.width << "x" << b.height << "x" << b.bits;
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    // 640x480x32 is in the list, so the test request succeeds while the width stays at 1024.
    DEVMODEA test = Mode(640, 480, 32);
    EXPECT_EQ(ChangeDisplaySettingsA(&test, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024) << "CDS_TEST changes nothing";
    // Fields not named in dmFields keep the current mode's values.
    DEVMODEA sizeOnly = Mode(640, 480, 99);
    // Leaving out DM_BITSPERPEL makes the 99 irrelevant. If it were read, the mode would be
    // refused; the success and the depth of 32 show that the current depth was used.
    sizeOnly.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    EXPECT_EQ(ChangeDisplaySettingsA(&sizeOnly, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(DesktopBits(), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}

// Frames of the application window's styles, as Wine computes them (and
// Windows with its classic metrics).
TEST_F(StandInDisplay, AdjustWindowRectExAddsWin32Frames) {
    // Each expected rectangle is the 100,100 to 900,700 client area grown by its frame. The
    // windowed style adds 3 on each side and a 19-high caption, so the top is 100 - 3 - 19 = 78; a
    // menu bar takes off 19 more and gives 59. The sizing frame adds 4, a client edge 2 on top of
    // the frame, and the tool window's caption is only 16 high, so its top is 81.
    const struct {
        DWORD style;
        DWORD exStyle;
        BOOL menu;
        RECT expected;
        const char* why;
    } cases[] = {
        {0xCA0000, 0x40100, FALSE, {97, 78, 903, 703}, "windowed: fixed frame, caption"},
        {0xCE0000, 0x40100, FALSE, {96, 77, 904, 704}, "resizable: sizing frame"},
        {0x80000000, 0x40000, FALSE, {100, 100, 900, 700}, "fullscreen popup: none"},
        {0x86000000, 0x40000, FALSE, {100, 100, 900, 700}, "clipping popup: none"},
        {WS_OVERLAPPEDWINDOW, 0, FALSE, {96, 77, 904, 704}, "overlapped window"},
        {0xCA0000, 0x40100, TRUE, {97, 59, 903, 703}, "with a menu bar"},
        {WS_BORDER, 0, FALSE, {99, 99, 901, 701}, "thin border"},
        {0xCA0000, WS_EX_CLIENTEDGE, FALSE, {95, 76, 905, 705}, "client edge"},
        {0xCA0000, WS_EX_TOOLWINDOW, FALSE, {97, 81, 903, 703}, "tool window caption"},
        {0, WS_EX_DLGMODALFRAME, FALSE, {97, 97, 903, 703}, "modal frame"},
        {0, WS_EX_STATICEDGE, FALSE, {99, 99, 901, 701}, "static edge"},
        {WS_CHILD, 0, FALSE, {100, 100, 900, 700}, "child"},
    };
    for (const auto& c : cases) {
        // The call changes the rectangle in place, so each case starts from a fresh one.
        RECT r{100, 100, 900, 700};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle));
        EXPECT_EQ(r.left, c.expected.left) << c.why;
        EXPECT_EQ(r.top, c.expected.top) << c.why;
        EXPECT_EQ(r.right, c.expected.right) << c.why;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.why;
    }
    SetLastError(0);
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, 0, FALSE, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(StandInDisplay, MetricsBehindTheFrames) {
    // These values are the parts the frame rectangles are added up from. The padded border has to
    // be 0, or a sizing frame would be wider than 4. The last row checks that an unknown index
    // answers 0.
    const struct {
        int index;
        int value;
    } cases[] = {{SM_CYCAPTION, 19},         {SM_CXBORDER, 1},  {SM_CXFIXEDFRAME, 3},
                 {SM_CXSIZEFRAME, 4},        {SM_CXEDGE, 2},    {SM_CYMENU, 19},
                 {SM_CXPADDEDBORDER, 0},     {SM_CMONITORS, 1}, {SM_CXCURSOR, 32},
                 {SM_CXVIRTUALSCREEN, 1024}, {9999, 0}};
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
    // A release through the wrong window must leave the context held, which the successful release
    // on the next line depends on.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0) << "not the screen's";
    EXPECT_EQ(ReleaseDC(plain, dc), 1);
    EXPECT_EQ(ReleaseDC(plain, dc), 0) << "already released";
    // Once released, the handle is dead for queries too: the answer is 0 with an error, not the
    // depth it gave before.
    SetLastError(0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The order matters: a class cannot be unregistered while it has windows, and Window below
    // registers the same name again, this time with another style.
    DestroyWindow(plain);
    UnregisterClassA("Screen", nullptr);

    HWND own = Window(CS_OWNDC);
    HDC first = GetDC(own);
    // Two GetDC calls give one context and no count is kept, so both releases that follow succeed
    // and neither ends it. Only destroying the window does.
    EXPECT_EQ(GetDC(own), first) << "a CS_OWNDC window keeps one context";
    EXPECT_EQ(ReleaseDC(own, first), 1);
    EXPECT_EQ(ReleaseDC(own, first), 1) << "releasing it is a no-op that succeeds";
    DestroyWindow(own);
    EXPECT_EQ(ReleaseDC(own, first), 0) << "it went with its window";

    SetLastError(0);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x1234)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(StandInCom, CountsPerThreadAsWin32Does) {
    // This thread may already have been initialised, so the checks are relative to the count found
    // here. S_OK is only due when that count is 0.
    const int before = tq::standin::ComInitCount();
    EXPECT_EQ(CoInitialize(nullptr), before == 0 ? S_OK : S_FALSE);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(tq::standin::ComInitCount(), before + 2);
    // S_FALSE also counts as a successful initialisation, so both calls above need their own
    // release.
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(tq::standin::ComInitCount(), before);
    // The argument is reserved and must be null. The refused call is not followed by a release.
    int dummy = 0;
    EXPECT_EQ(CoInitialize(&dummy), E_INVALIDARG);

    // A fresh thread starts at zero, and extra releases are ignored.
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
        // One release more than there were initialisations. The count must stop at 0 and not reach
        // -1, which the S_OK of the next CoInitialize confirms.
        CoUninitialize();
        EXPECT_EQ(tq::standin::ComInitCount(), 0);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    }).join();
}

} // namespace
