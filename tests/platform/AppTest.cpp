// tqApp and tqCursor against the window system of the target: the real one
// on Windows (Wine in CI), the stand-in on the host. Message boxes are taken
// by tqtest::MessageBoxes, so none waits.
#include "platform/App.h"

#include "platform/MsgMgr.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The handlers below get no pointer to the running test, so they share state through these
// globals. SetUp empties the log and the timeout flag for each test; gWindow keeps its last value
// until a test or RunGuarded assigns it.
std::vector<std::string> gLog;

// The first `n` entries of the log, or all of it when it is shorter.
std::vector<std::string> LogStart(std::size_t n) {
    // Clamping to the size keeps the end iterator inside the log, so a log that is too short shows
    // up as a failed comparison. Comparing only the start leaves room for what the teardown after
    // the loop appends.
    return {gLog.begin(), gLog.begin() + static_cast<std::ptrdiff_t>(std::min(n, gLog.size()))};
}
HWND gWindow = nullptr;
DWORD gDeadline = 0;
bool gTimedOut = false;

// Ends a Run that would otherwise never return.
void Watchdog() {
    // The signed difference stays right when the tick count wraps: with a deadline of 0x10 and a
    // count of 0xFFFFFFF0 it is -32, so the deadline is still ahead. The flag lets the close be
    // posted only once, and TearDown turns it into a failure.
    if (static_cast<LONG>(GetTickCount() - gDeadline) > 0 && !gTimedOut) {
        gTimedOut = true;
        PostMessageA(gWindow, WM_CLOSE, 0, 0);
    }
}

std::string ClassOf(const char* name) {
    // GetClassInfoExA needs cbSize filled in beforehand. The result is a word, not a bool, so a
    // failed comparison prints something readable.
    WNDCLASSEXA found{};
    found.cbSize = sizeof found;
    return GetClassInfoExA(GetModuleHandleA(nullptr), name, &found) != FALSE ? "registered"
                                                                             : "none";
}

std::string TextOf(HWND window) {
    // The zeroed buffer makes an untitled window, or a failed call, read as an empty string; a
    // title of 256 characters or more is cut to 255.
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
}
DWORD ExStyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Turns a rectangle into text such as "0,0,800,600", so that one EXPECT_EQ compares all four edges
// and prints them on failure.
std::string Show(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The message manager and the input state are global and outlive a test; a handler left
        // from an earlier one would log into this one or close its window.
        g_tqMsgMgr.Clear();
        std::memset(&tqInputState, 0, sizeof tqInputState);
        gLog.clear();
        gTimedOut = false;
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so a window that app_ still holds goes
        // away with none of the test's handlers registered.
        g_tqMsgMgr.Clear();
        EXPECT_FALSE(gTimedOut) << "Run() did not end by itself";
    }

    // Runs the loop for at most `ms` milliseconds of idle time.
    void RunGuarded(DWORD ms = 5000) {
        // The window must be open by now, since the watchdog posts to this copy of the handle.
        gWindow = app_.window;
        gDeadline = GetTickCount() + ms;
        // As an idle handler the watchdog gets its turn only when the loop is idle, and it is
        // added after the handlers the test has registered itself.
        g_tqMsgMgr.onIdle.Add(Watchdog);
        app_.Run();
    }

    bool OpenWindowed(const char* title = "tq app test", int w = 320, int h = 200) {
        return app_.Open(title, w, h, 32, false, 0, 0);
    }

    tqtest::MessageBoxes boxes_; // outlives app_, whose destruction may show boxes
    tqApp app_;
};

// [SECTION] construction and opening

TEST_F(AppTest, ConstructionSetsTheInitialValuesAndShowsNothing) {
    EXPECT_EQ(tqApp::current, &app_);
    EXPECT_EQ(app_.cursorFlags, 0u);
    EXPECT_EQ(app_.previousCursor, nullptr);
    EXPECT_EQ(app_.cursor, nullptr);
    EXPECT_EQ(app_.window, nullptr);
    EXPECT_EQ(app_.deviceContext, nullptr);
    // A predefined system cursor is shared: each load returns the same handle, so handles can be
    // compared directly.
    EXPECT_EQ(app_.classCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(app_.classCursor, nullptr);
    EXPECT_EQ(app_.instance, nullptr);
    EXPECT_EQ(app_.width, 800);
    EXPECT_EQ(app_.height, 600);
    EXPECT_EQ(app_.bitsPerPixel, 32);
    EXPECT_EQ(app_.extraValue1, 0u);
    EXPECT_EQ(app_.extraValue2, 0u);
    EXPECT_EQ(app_.title, nullptr);
    EXPECT_EQ(app_.className, nullptr);
    EXPECT_EQ(app_.customStyle, 0u);
    EXPECT_EQ(app_.customExStyle, 0u);
    EXPECT_EQ(app_.appFlags, 0);
    {
        // A new app takes over as the current one, and its destruction at the end of the scope
        // hands the role back to app_.
        tqApp inner;
        EXPECT_EQ(tqApp::current, &inner);
    }
    EXPECT_EQ(tqApp::current, &app_);
    {
        // Destroyed out of the order of construction: the one left is the
        // current again, never the one already gone.
        auto* first = new tqApp();
        auto* second = new tqApp();
        // The order of construction is app_, first, second. Deleting first must leave second
        // current, and deleting second must then skip first and go back to app_. An app that
        // merely remembered its predecessor would restore a pointer to the deleted first.
        delete first;
        EXPECT_EQ(tqApp::current, second);
        delete second;
        EXPECT_EQ(tqApp::current, &app_);
    }
    app_.Shutdown(); // with nothing to release
    EXPECT_TRUE(boxes_.Take().empty());
}

TEST_F(AppTest, OpenRegistersTheClassCreatesACentredWindowAndShutdownUndoesIt) {
    ASSERT_TRUE(app_.Open("tq app test", 320, 200, 24, false, 7, 9));
    EXPECT_EQ(app_.extraValue1, 7u);
    EXPECT_EQ(app_.extraValue2, 9u);
    EXPECT_EQ(app_.bitsPerPixel, 24);
    EXPECT_STREQ(app_.className, "tq app test");
    EXPECT_EQ(app_.instance, GetModuleHandleA(nullptr));
    EXPECT_EQ(tqApp::classRegistrations, 1u);
    EXPECT_EQ(ClassOf("tq app test"), "registered");
    ASSERT_NE(app_.window, nullptr);
    EXPECT_TRUE(IsWindow(app_.window));
    EXPECT_TRUE(IsWindowVisible(app_.window));
    EXPECT_EQ(TextOf(app_.window), "tq app test");
    // The mask also holds bits that must be absent: equality requires the windowed bits to be set
    // and the popup and sizing-frame bits to be clear.
    EXPECT_EQ(StyleOf(app_.window) & (tqApp::kWindowedStyle | WS_POPUP | WS_THICKFRAME),
              tqApp::kWindowedStyle);
    // The first attempt passes extended style 0: no WS_EX_APPWINDOW yet.
    EXPECT_EQ(ExStyleOf(app_.window) & WS_EX_APPWINDOW, 0u);

    RECT placed{};
    GetWindowRect(app_.window, &placed);
    // CentredRect works from the width and height that Open stored, so it gives the outer
    // rectangle for the same 320 by 200 client area.
    const RECT expected = app_.CentredRect(tqApp::kWindowedStyle, tqApp::kWindowedExStyle);
    EXPECT_TRUE(SameRect(placed, expected)) << Show(placed) << " vs " << Show(expected);
    EXPECT_EQ(expected.right - expected.left > 320, true) << "the frame is added";

    // The handle is copied first because Shutdown sets app_.window to null.
    HWND window = app_.window;
    app_.Shutdown();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(app_.window, nullptr);
    EXPECT_EQ(app_.instance, nullptr);
    // The counter goes back to zero together with the class, so the same name can be registered
    // afresh by a later test.
    EXPECT_EQ(tqApp::classRegistrations, 0u);
    EXPECT_EQ(ClassOf("tq app test"), "none");
    EXPECT_TRUE(boxes_.Take().empty());
}

TEST_F(AppTest, NullTitleNamesTheClassTQ_2AndLeavesTheWindowUntitled) {
    ASSERT_TRUE(app_.Open(nullptr, 200, 100, 32, false, 0, 0));
    EXPECT_STREQ(app_.className, "TQ_2");
    EXPECT_EQ(app_.title, nullptr);
    EXPECT_EQ(ClassOf("TQ_2"), "registered");
    EXPECT_EQ(TextOf(app_.window), "");
}

TEST_F(AppTest, ASecondWindowOfTheSameNameUsesTheRegisteredClass) {
    ASSERT_TRUE(OpenWindowed("tq twice"));
    HWND first = app_.window;
    // This replaces app_.window without closing the old window. The class is found already
    // registered, which is why the count stays at 1.
    ASSERT_TRUE(app_.CreateAppWindow());
    EXPECT_NE(app_.window, first);
    EXPECT_EQ(tqApp::classRegistrations, 1u);
    // The first window is ours to close; the shutdown knows only the second.
    DestroyWindow(first);
    // Windows refuses to unregister a class while a window of it exists, so the first window has
    // to be gone before this call.
    app_.Shutdown();
    EXPECT_EQ(ClassOf("tq twice"), "none");
    EXPECT_TRUE(boxes_.Take().empty());
}

TEST_F(AppTest, CentredRectHalvesTowardZeroForAWindowLargerThanTheScreen) {
    // An excess of 101 pixels gives -101 / 2 = -50 and one of 3 gives -3 / 2 = -1, as C++ integer
    // division drops the fraction. Rounding down, as an arithmetic shift does, would give -51 and
    // -2.
    app_.width = GetSystemMetrics(SM_CXSCREEN) + 101;
    app_.height = GetSystemMetrics(SM_CYSCREEN) + 3;
    const RECT popup = app_.CentredRect(WS_POPUP, 0); // no frame to add
    EXPECT_EQ(popup.left, -50);
    EXPECT_EQ(popup.top, -1);
    EXPECT_EQ(popup.right, -50 + app_.width);
    EXPECT_EQ(popup.bottom, -1 + app_.height);
    // With room to spare the same division gives 11 / 2 = 5.
    app_.width = GetSystemMetrics(SM_CXSCREEN) - 11;
    EXPECT_EQ(app_.CentredRect(WS_POPUP, 0).left, 5);
}

TEST_F(AppTest, FullscreenOpensAPopupAndEnterWindowedReturnsToTheFrame) {
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_TRUE(app_.Open("tq fullscreen", w, h,
                          static_cast<unsigned char>(app_.GetDesktopBitsPerPixel()), true, 0, 0));
    EXPECT_TRUE(boxes_.Take().empty()) << "the desktop's own mode is accepted";
    EXPECT_NE(app_.appFlags & tqApp::kFullscreen, 0);
    const DWORD style = StyleOf(app_.window);
    EXPECT_NE(style & WS_POPUP, 0u);
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so this also rules out a plain
    // border.
    EXPECT_EQ(style & (WS_CAPTION | WS_CLIPCHILDREN), 0u) << "WS_POPUP alone when opened";
    RECT placed{};
    GetWindowRect(app_.window, &placed);
    EXPECT_EQ(Show(placed), Show(RECT{0, 0, w, h}));

    // EnterWindowed takes the size from these fields, so they are changed before the call;
    // otherwise the framed window would keep the size of the screen.
    app_.width = 300;
    app_.height = 150;
    EXPECT_TRUE(app_.EnterWindowed());
    EXPECT_EQ(app_.appFlags & tqApp::kFullscreen, 0);
    EXPECT_EQ(StyleOf(app_.window) & (tqApp::kWindowedStyle | WS_POPUP), tqApp::kWindowedStyle);
    // The switch applies the extended style too, unlike a first successful creation attempt, which
    // leaves WS_EX_APPWINDOW out.
    EXPECT_NE(ExStyleOf(app_.window) & WS_EX_APPWINDOW, 0u);
    EXPECT_EQ(app_.customStyle, tqApp::kWindowedStyle);
    EXPECT_EQ(app_.customExStyle, tqApp::kWindowedExStyle);
    GetWindowRect(app_.window, &placed);
    EXPECT_EQ(Show(placed), Show(app_.CentredRect(tqApp::kWindowedStyle, tqApp::kWindowedExStyle)));
}

TEST_F(AppTest, EnterFullscreenAndFillDesktopUseTheClippingPopup) {
    ASSERT_TRUE(OpenWindowed());
    // EnterFullscreen takes the display mode from these three fields. The desktop's own values are
    // used because the display already runs in that mode.
    app_.width = GetSystemMetrics(SM_CXSCREEN);
    app_.height = GetSystemMetrics(SM_CYSCREEN);
    app_.bitsPerPixel = static_cast<std::uint8_t>(app_.GetDesktopBitsPerPixel());
    EXPECT_TRUE(app_.EnterFullscreen());
    EXPECT_NE(app_.appFlags & tqApp::kFullscreen, 0);
    EXPECT_EQ(StyleOf(app_.window) & (tqApp::kPopupStyle | WS_CAPTION), tqApp::kPopupStyle);
    EXPECT_NE(ExStyleOf(app_.window) & WS_EX_APPWINDOW, 0u);

    EXPECT_TRUE(app_.EnterWindowed());
    // A wrong width on purpose: FillDesktop has to replace it with the screen's and not build on
    // the stored value.
    app_.width = 10;
    app_.FillDesktop();
    EXPECT_EQ(app_.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(app_.height, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(app_.appFlags & tqApp::kFullscreen, 0) << "FillDesktop keeps the display mode";
    EXPECT_EQ(StyleOf(app_.window) & (tqApp::kPopupStyle | WS_CAPTION), tqApp::kPopupStyle);
    RECT placed{};
    GetWindowRect(app_.window, &placed);
    EXPECT_EQ(Show(placed), Show(RECT{0, 0, app_.width, app_.height}));
    EXPECT_TRUE(boxes_.Take().empty());
}

// Open stores its arguments and FillDesktop reads the desktop itself: a
// framework user's override of SetParameters or UseDesktopSize is not
// called behind its back.
class OverridingApp : public tqApp {
public:
    int setParameters = 0;
    int useDesktopSize = 0;
    // The overrides count and store nothing. If Open went through SetParameters, the title and the
    // size checked below would be missing as well as the count being wrong.
    void SetParameters(const char*, int, int, unsigned char, bool) override { ++setParameters; }
    void UseDesktopSize() override { ++useDesktopSize; }
};

TEST_F(AppTest, OpenAndFillDesktopCallNoOverriddenHelpers) {
    // A second app beside the fixture's, which stays unopened here; this one is shut down
    // explicitly so that the check for boxes covers its teardown.
    OverridingApp app;
    ASSERT_TRUE(app.Open("tq override test", 320, 200, 24, false, 0, 0));
    EXPECT_EQ(app.setParameters, 0);
    EXPECT_STREQ(app.title, "tq override test");
    EXPECT_EQ(app.width, 320);
    EXPECT_EQ(app.height, 200);
    EXPECT_EQ(app.bitsPerPixel, 24);
    app.FillDesktop();
    EXPECT_EQ(app.useDesktopSize, 0);
    EXPECT_EQ(app.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(app.height, GetSystemMetrics(SM_CYSCREEN));
    app.Shutdown();
    EXPECT_TRUE(boxes_.Take().empty());
}

TEST_F(AppTest, CustomStyleIsUsedUntilSetBackToZero) {
    ASSERT_TRUE(OpenWindowed());
    // The extended style is set first because SetCustomStyle applies both styles to the window in
    // one go.
    app_.customExStyle = WS_EX_TOOLWINDOW;
    app_.SetCustomStyle(WS_OVERLAPPEDWINDOW);
    EXPECT_NE(app_.appFlags & tqApp::kCustomStyle, 0);
    EXPECT_EQ(StyleOf(app_.window) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_NE(ExStyleOf(app_.window) & WS_EX_TOOLWINDOW, 0u);

    // Zero means "no custom style": the flag is cleared and both style fields get the windowed
    // defaults back, including the extended one that was set by hand.
    app_.SetCustomStyle(0);
    EXPECT_EQ(app_.appFlags & tqApp::kCustomStyle, 0);
    EXPECT_EQ(app_.customStyle, tqApp::kWindowedStyle);
    EXPECT_EQ(app_.customExStyle, tqApp::kWindowedExStyle);
    // Masking with the whole of WS_OVERLAPPEDWINDOW shows that the bits only the custom style had
    // are gone again.
    EXPECT_EQ(StyleOf(app_.window) & WS_OVERLAPPEDWINDOW, tqApp::kWindowedStyle);

    app_.AcceptFiles(true);
    EXPECT_NE(ExStyleOf(app_.window) & WS_EX_ACCEPTFILES, 0u);
    app_.AcceptFiles(false);
    EXPECT_EQ(ExStyleOf(app_.window) & WS_EX_ACCEPTFILES, 0u);
}

TEST_F(AppTest, DesktopQueriesAndVisibility) {
    // The expected depth is read straight from the screen's device context, independently of the
    // app. A context from GetDC has to be given back with ReleaseDC.
    HDC dc = GetDC(nullptr);
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(app_.GetDesktopBitsPerPixel(), bits);
    EXPECT_GT(bits, 0);
    // This works before Open, as it only fills in the fields and needs no window.
    app_.UseDesktopSize();
    EXPECT_EQ(app_.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(app_.height, GetSystemMetrics(SM_CYSCREEN));

    ASSERT_TRUE(OpenWindowed());
    app_.Hide();
    EXPECT_FALSE(IsWindowVisible(app_.window));
    app_.Show();
    EXPECT_TRUE(IsWindowVisible(app_.window));
}

// [SECTION] the message loop

TEST_F(AppTest, PostedCloseEndsRunAndTheWindowIsThenDestroyed) {
    ASSERT_TRUE(OpenWindowed());
    HWND window = app_.window;
    // The message waits in the thread's queue until Run fetches it, so it can be posted before the
    // loop starts.
    PostMessageA(window, WM_CLOSE, 0, 0);
    RunGuarded();
    EXPECT_NE(app_.appFlags & tqApp::kQuit, 0);
    // Run does the shutdown itself when the loop ends, so by now the window and its class are both
    // gone without a call from the test.
    EXPECT_EQ(app_.window, nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(ClassOf("tq app test"), "none");
}

int gIdles = 0;
void CloseOnSecondIdle() {
    gLog.push_back("idle");
    // The exact comparison posts the command once, however many idle calls follow. The test resets
    // the counter, because SetUp does not.
    if (++gIdles == 2) {
        PostMessageA(gWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}
void LogDestroyAndClose(HWND, unsigned int message, unsigned int, long) {
    if (message == WM_DESTROY) {
        gLog.push_back("destroy");
    } else if (message == WM_CLOSE) {
        gLog.push_back("close");
    }
}

TEST_F(AppTest, DestroyAloneDoesNotEndRunButTheSystemCloseCommandDoes) {
    ASSERT_TRUE(OpenWindowed());
    gWindow = app_.window;
    gIdles = 0;
    g_tqMsgMgr.onIdle.Add(CloseOnSecondIdle);
    g_tqMsgMgr.onMessage.Add(LogDestroyAndClose);
    // A posted WM_DESTROY is only a message; the window itself stays. The idle entries that follow
    // it in the log show that the loop goes on.
    PostMessageA(app_.window, WM_DESTROY, 0, 0);
    RunGuarded();
    // The second idle call posts SC_CLOSE, which the system's default handling turns into
    // WM_CLOSE, hence "close" as the fourth entry.
    EXPECT_EQ(LogStart(4), (std::vector<std::string>{"destroy", "idle", "idle", "close"}));
    // Shutdown destroys the window for real after the loop.
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.back(), "destroy");
}

TEST_F(AppTest, QuitMessageEndsRun) {
    ASSERT_TRUE(OpenWindowed());
    // This sets the quit state of the thread and not of a window, so Run ends without any WM_CLOSE
    // and still has to do the shutdown.
    PostQuitMessage(0);
    RunGuarded();
    EXPECT_EQ(app_.window, nullptr);
}

void LogSizeMove(HWND, unsigned int message, unsigned int, long) {
    if (message == WM_ENTERSIZEMOVE) {
        gLog.push_back("enter");
    } else if (message == WM_EXITSIZEMOVE) {
        gLog.push_back("exit");
    }
}
void IdleCloses() {
    // If idle handlers were not held back during the move, this entry would come before the
    // timer's and the close would end the loop too early.
    gLog.push_back("idle");
    PostMessageA(gWindow, WM_CLOSE, 0, 0);
}
void TimerEndsTheMove(long id, TIMERPROC*) {
    gLog.push_back("timer " + std::to_string(id));
    // A timer set with StartTimer repeats until it is killed; without this, further "timer 7"
    // entries could follow.
    KillTimer(gWindow, static_cast<UINT_PTR>(id));
    PostMessageA(gWindow, WM_EXITSIZEMOVE, 0, 0);
}

TEST_F(AppTest, IdleHandlersWaitWhileTheWindowIsMovedAndTimersArriveAsWmTimer) {
    ASSERT_TRUE(OpenWindowed());
    gWindow = app_.window;
    g_tqMsgMgr.onMessage.Add(LogSizeMove);
    g_tqMsgMgr.onTimer.Add(TimerEndsTheMove);
    g_tqMsgMgr.onIdle.Add(IdleCloses);
    // Posted messages are fetched ahead of WM_TIMER, so "enter" is first in the log whatever the
    // timer does. From there only the timer, 30 ms later, can end the move and let the idle
    // handler close the window.
    PostMessageA(app_.window, WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_NE(app_.StartTimer(7, 30, nullptr), 0u);
    RunGuarded();
    EXPECT_EQ(LogStart(4), (std::vector<std::string>{"enter", "timer 7", "exit", "idle"}));
}

UINT_PTR gProcTimer = 0;
void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD) {
    gProcTimer = id;
    if (message == WM_TIMER) {
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
}
void LogTimer(long id, TIMERPROC*) {
    gLog.push_back("timer " + std::to_string(id));
}

TEST_F(AppTest, ATimerWithAProcCallsItAndStopTimerEndsIt) {
    ASSERT_TRUE(OpenWindowed());
    gProcTimer = 0;
    g_tqMsgMgr.onTimer.Add(LogTimer);
    EXPECT_NE(app_.StartTimer(3, 10, TimerProc), 0u);
    // At 100 seconds this timer cannot fire within the guard's 5; it is there only to be stopped.
    EXPECT_NE(app_.StartTimer(4, 100000, nullptr), 0u);
    EXPECT_TRUE(app_.StopTimer(4));
    // No timer has the number 5, and the failure of the stop is passed on to the caller.
    EXPECT_FALSE(app_.StopTimer(5));
    RunGuarded();
    EXPECT_EQ(gProcTimer, 3u);
}

TEST_F(AppTest, ScreenSaverAndMonitorPowerAreSwallowedOtherCommandsReachTheSystem) {
    ASSERT_TRUE(OpenWindowed());
    g_tqMsgMgr.onMessage.Add(LogDestroyAndClose);
    // SendMessageA returns only after the window procedure has handled the message, so these
    // checks need no running loop.
    EXPECT_EQ(SendMessageA(app_.window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(SendMessageA(app_.window, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
    EXPECT_TRUE(gLog.empty());
    // This command is passed on to the system, which answers with WM_CLOSE; that sets the quit
    // flag and leaves the destruction to Shutdown.
    SendMessageA(app_.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(gLog, (Lines{"close"}));
    EXPECT_NE(app_.appFlags & tqApp::kQuit, 0);
    EXPECT_TRUE(IsWindow(app_.window)) << "WM_CLOSE does not destroy the window";
}

TEST_F(AppTest, DeactivatedWindowMakesItselfActiveAgain) {
    ASSERT_TRUE(OpenWindowed());
    SetActiveWindow(app_.window);
    SendMessageA(app_.window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(GetActiveWindow(), app_.window);
    // Zero matters for WM_CREATE: a window procedure that answers -1 makes the creation of the
    // window fail.
    EXPECT_EQ(SendMessageA(app_.window, WM_CREATE, 0, 0), 0);
    EXPECT_EQ(SendMessageA(app_.window, WM_MOVE, 0, 0), 0);
}

TEST_F(AppTest, PostedInputUpdatesTheInputState) {
    ASSERT_TRUE(OpenWindowed());
    gWindow = app_.window;
    // The lambda captures nothing and so finds the window through gWindow. The key release is
    // posted last, so the close it triggers comes after all the input.
    g_tqMsgMgr.onMessage.Add([](HWND, unsigned int message, unsigned int, long) {
        if (message == WM_KEYUP) {
            PostMessageA(gWindow, WM_CLOSE, 0, 0);
        }
    });
    HWND w = app_.window;
    PostMessageA(w, WM_MOUSEMOVE, 0, static_cast<LPARAM>(0x0007FFFDu)); // x = -3, y = 7
    // The second press of a double click arrives as this message in place of WM_RBUTTONDOWN, so it
    // has to count as a press. The position 0x00050004 is x = 4, y = 5.
    PostMessageA(w, WM_RBUTTONDBLCLK, MK_RBUTTON, 0x00050004);
    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, 0x00050004);
    PostMessageA(w, WM_MOUSEWHEEL, static_cast<WPARAM>(0xFF880000u), 0x00050004); // -120
    PostMessageA(w, WM_KEYDOWN, 'A', 1);
    PostMessageA(w, WM_KEYDOWN, VK_SPACE, 1);
    // Bits 30 and 31 of the last argument say that the key was down before and is now going up, as
    // in a real release.
    PostMessageA(w, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u));
    RunGuarded();
    // The low word 0xFFFD is kept as an unsigned number, 65533 and not -3. The button and wheel
    // messages came later with x = 4, so only the mouse move sets the position.
    EXPECT_EQ(tqInputState.mouseX, 65533);
    EXPECT_EQ(tqInputState.mouseY, 7);
    EXPECT_EQ(tqInputState.mouseMoved, 1);
    EXPECT_EQ(tqInputState.buttonDown[0], 1);
    EXPECT_EQ(tqInputState.buttonDown[1], 1);
    // Two buttons were pressed and the value is still 1: it is a flag, not a count.
    EXPECT_EQ(tqInputState.buttonPressed, 1);
    // The wheel's high word is taken as signed: 0xFF88 is 65416, and 65416 - 65536 = -120.
    EXPECT_EQ(tqInputState.wheelDelta, -120);
    EXPECT_EQ(tqInputState.keyDown['A'], 1);
    EXPECT_EQ(tqInputState.keyDown[VK_SPACE], 0);
    EXPECT_EQ(tqInputState.keyPressed, 1);
    EXPECT_EQ(tqInputState.keyReleased, 1);
}

// [SECTION] cursors

TEST_F(AppTest, SystemCursorIsNeverDestroyedAFileCursorIs) {
    HCURSOR before = GetCursor();
    // Loading also sets the cursor and returns the one it replaced, as SetCursor does.
    EXPECT_EQ(app_.LoadSystemCursor(IDC_CROSS), before);
    EXPECT_EQ(app_.cursor, LoadCursorA(nullptr, IDC_CROSS));
    EXPECT_EQ(GetCursor(), app_.cursor);
    // The mark tells Release to drop the handle without destroying it, since a system cursor is
    // shared by the whole system.
    EXPECT_EQ(app_.cursorFlags, tqCursor::kSystemCursor);
    app_.Release();
    EXPECT_EQ(app_.cursor, nullptr);
    EXPECT_EQ(app_.previousCursor, nullptr);
    EXPECT_EQ(app_.cursorFlags, 0u);
    // The shared cursor still works.
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(cross);
    EXPECT_EQ(GetCursor(), cross);

    tqtest::ScratchDir dir;
    const std::string path = dir.File("hand.cur");
    tqtest::WriteBytes(path, tqtest::CursorFileBytes());
    // A marked system cursor is loaded again so that the file load has a mark to clear. If it
    // stayed, Release would take the file's cursor for a shared one and not destroy it.
    app_.LoadSystemCursor(IDC_ARROW);
    HCURSOR arrow = app_.cursor;
    EXPECT_EQ(app_.LoadFromFile(path.c_str()), arrow);
    ASSERT_NE(app_.cursor, nullptr);
    EXPECT_EQ(app_.cursorFlags, 0u) << "loading releases the system cursor's mark";
    // The loaded cursor is already the one in use, so setting it again returns the same handle as
    // the previous one.
    EXPECT_EQ(app_.Apply(), app_.cursor);
    // Release sets app_.cursor to null, so the handle is kept here to test it afterwards.
    HCURSOR fromFile = app_.cursor;
    app_.Release();
    EXPECT_EQ(app_.cursor, nullptr);
    EXPECT_FALSE(DestroyCursor(fromFile)) << "Release has destroyed it already";

    const std::string notACursor = dir.File("not.cur");
    tqtest::WriteBytes(notACursor, "plain text, not a cursor");
    app_.LoadFromFile(notACursor.c_str());
    EXPECT_EQ(app_.cursor, nullptr);
}

TEST_F(AppTest, ManagedCursorIsAppliedOnEveryMouseMove) {
    // This comes before Open because the class takes its cursor when it is registered. With a
    // class cursor, the system would put that one back on mouse moves.
    app_.ManageCursor();
    EXPECT_EQ(app_.classCursor, nullptr);
    EXPECT_NE(app_.appFlags & tqApp::kCursorManaged, 0);
    ASSERT_TRUE(OpenWindowed());
    app_.LoadSystemCursor(IDC_CROSS);
    // Another cursor is set behind the app's back, so the cross can only return through the
    // handling of WM_MOUSEMOVE.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    SendMessageA(app_.window, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
}

HCURSOR ClassCursorOf(const char* name) {
    WNDCLASSEXA found{};
    found.cbSize = sizeof found;
    GetClassInfoExA(GetModuleHandleA(nullptr), name, &found);
    return found.hCursor;
}

TEST_F(AppTest, TheClassGetsTheArrowUnlessTheCursorIsManaged) {
    ASSERT_TRUE(OpenWindowed("tq arrow class"));
    EXPECT_EQ(ClassCursorOf("tq arrow class"), LoadCursorA(nullptr, IDC_ARROW));
    // The app can be opened again after a shutdown. The class cursor is fixed at registration, so
    // the managed case needs a new class.
    app_.Shutdown();
    app_.ManageCursor();
    ASSERT_TRUE(OpenWindowed("tq managed class"));
    EXPECT_EQ(ClassCursorOf("tq managed class"), nullptr);
}

TEST_F(AppTest, CursorVisibilityCountsAndClipping) {
    // Windows keeps a display counter and returns its new value: starting from 0, hiding gives -1
    // and showing gives 0 again. The pair leaves the counter as it was.
    const int shown = app_.SetCursorVisible(false);
    EXPECT_EQ(app_.SetCursorVisible(true), shown + 1);
    RECT box{10, 20, 110, 220};
    EXPECT_TRUE(app_.Clip(&box));
    RECT clip{};
    GetClipCursor(&clip);
    EXPECT_EQ(Show(clip), Show(box));
    // Null lifts the restriction, after which the clip rectangle is the whole screen.
    EXPECT_TRUE(app_.Clip(nullptr));
    GetClipCursor(&clip);
    EXPECT_EQ(Show(clip),
              Show(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
}

TEST_F(AppTest, LoadFromModuleUsesTheApplicationsModule) {
    ASSERT_TRUE(OpenWindowed());
    // The test program has no cursor resources: the load finds nothing.
    app_.LoadSystemCursor(IDC_CROSS);
    EXPECT_EQ(app_.LoadFromModule(MAKEINTRESOURCEA(1)), LoadCursorA(nullptr, IDC_CROSS));
    // The return value is the cursor that was replaced, not a sign of success; a failed load shows
    // only in the null handle.
    EXPECT_EQ(app_.cursor, nullptr);
    EXPECT_EQ(app_.cursorFlags, 0u);
}

// [SECTION] failures the real window system produces

LRESULT CALLBACK RefusesCreation(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Refusing WM_NCCREATE makes CreateWindowExA return null, so each attempt with this class
    // fails.
    if (message == WM_NCCREATE) {
        return FALSE;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(AppTest, BothCreationAttemptsFailingShowTheCreationError) {
    // The class takes its name from the title, so Open finds this one already registered and
    // creates its window with the refusing procedure.
    ASSERT_NE(tqtest::RegisterWindowClass("tq refusing", RefusesCreation), 0);
    EXPECT_FALSE(OpenWindowed("tq refusing"));
    EXPECT_EQ(app_.window, nullptr);
    EXPECT_EQ(tqApp::classRegistrations, 0u) << "a class found is not counted";
    const auto seen = boxes_.Take();
    // Two attempts fail, yet one box is shown: the first failure is silent and only leads to the
    // second attempt.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "ERROR");
    EXPECT_EQ(seen[0].text, "Window Creation Error.");
    EXPECT_FALSE(seen[0].hasIcon);
    EXPECT_EQ(ClassOf("tq refusing"), "registered") << "not ours to unregister";
    UnregisterClassA("tq refusing", GetModuleHandleA(nullptr));
}

TEST_F(AppTest, AnImpossibleDisplayModeShowsFullscreenModeFailed) {
    ASSERT_TRUE(OpenWindowed());
    app_.width = 12345;
    app_.height = 7;
    app_.bitsPerPixel = 3;
    EXPECT_FALSE(app_.EnterFullscreen());
    EXPECT_NE(app_.appFlags & tqApp::kFullscreen, 0) << "set whatever the result";
    EXPECT_TRUE(IsWindow(app_.window));
    EXPECT_EQ(boxes_.TakeLines(), (Lines{"Error: Fullscreen Mode Failed!"}));
}

TEST_F(AppTest, ShutdownReportsEachFailedStepInOrderAndCarriesOn) {
    ASSERT_TRUE(OpenWindowed("tq shutdown"));
    HINSTANCE module = GetModuleHandleA(nullptr);
    // Another window of the class keeps it from being unregistered.
    HWND other = CreateWindowExA(0, "tq shutdown", "other", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, module, nullptr);
    ASSERT_NE(other, nullptr);
    // app_.window still holds the old handle, so the shutdown's own attempt to destroy the window
    // fails.
    DestroyWindow(app_.window);                         // gone before the shutdown
    app_.deviceContext = reinterpret_cast<HDC>(0x4321); // no such device context
    app_.Shutdown();
    const auto seen = boxes_.Take();
    // One box for each step, in the order device context, window, class: a failed step does not
    // keep the later ones from being tried.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].caption + ": " + seen[0].text,
              "SHUTDOWN ERROR: Release Device Context Failed.");
    EXPECT_EQ(seen[1].caption + ": " + seen[1].text, "SHUTDOWN ERROR: Could Not Release hWnd.");
    EXPECT_EQ(seen[2].caption + ": " + seen[2].text, "SHUTDOWN ERROR: Could Not Unregister Class.");
    for (const auto& box : seen) {
        EXPECT_TRUE(box.hasIcon) << box.text;
    }
    // The fields are cleared although the steps failed, so the destruction of app_ later finds
    // nothing to release and shows no further boxes.
    EXPECT_EQ(app_.deviceContext, nullptr);
    EXPECT_EQ(app_.window, nullptr);
    EXPECT_EQ(app_.instance, nullptr);
    EXPECT_EQ(tqApp::classRegistrations, 0u);
    DestroyWindow(other);
    // The unregistering succeeds now that the other window is gone, which proves that the class
    // had outlived the shutdown even though the counter reads 0.
    EXPECT_TRUE(UnregisterClassA("tq shutdown", module));
}

void LogAnyMessage(HWND, unsigned int message, unsigned int, long) {
    gLog.push_back(std::to_string(message));
}

// At exit the interface singleton closes a window still open after the
// global message manager is destroyed: the messages of the window's
// destruction must not reach the manager then.
TEST_F(AppTest, AWindowDestroyedAfterTheMessageManagerReachesNoHandler) {
    ASSERT_TRUE(OpenWindowed());
    g_tqMsgMgr.onMessage.Add(LogAnyMessage);
    struct AsAtExit {
        AsAtExit() { tqMsgMgr::destroyed = true; }
        // The destructor takes the flag back even if the scope is left early; left set, it would
        // cut later tests off from their handlers.
        ~AsAtExit() { tqMsgMgr::destroyed = false; }
    };
    {
        const AsAtExit exit;
        app_.Shutdown();
    }
    EXPECT_EQ(app_.window, nullptr);
    // Messages are logged as numbers without a filter, so a failure here prints exactly those that
    // got through.
    EXPECT_EQ(gLog, Lines{}) << "messages by number";

    // While the manager exists, the same teardown reaches its handlers.
    ASSERT_TRUE(OpenWindowed());
    // The handler is still registered, as nothing has cleared the manager since, so the empty log
    // above was the flag's doing.
    app_.Shutdown();
    EXPECT_FALSE(gLog.empty());
}

TEST_F(AppTest, AnInvalidClassNameFailsRegistration) {
    // A window class name may have at most 256 characters, and the title of 300 is used as the
    // class name.
    const std::string tooLong(300, 'c');
    EXPECT_FALSE(OpenWindowed(tooLong.c_str()));
    EXPECT_EQ(app_.window, nullptr);
    EXPECT_EQ(tqApp::classRegistrations, 0u);
    // The single box shows that Open gives up at the registration and does not go on to try
    // creating a window.
    EXPECT_EQ(boxes_.TakeLines(), (Lines{"ERROR: Failed To Register The Window Class."}));
}

} // namespace

namespace {

// The Itanium C++ ABI (GCC on both targets) stores a pointer to a virtual
// member function as 1 + its byte offset in the virtual table.
template <class F> std::ptrdiff_t SlotOf(F member) {
    // Mirrors the two words of a member-function pointer; the size check below stops the build
    // where the layout has another size.
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } r;
    static_assert(sizeof member == sizeof r, "Itanium member-function pointers");
    std::memcpy(&r, &member, sizeof r);
    // With 8-byte pointers, slot 2 lies at offset 16 and is stored as 17, so (17 - 1) / 8 = 2;
    // with 4-byte pointers it is (9 - 1) / 4 = 2.
    return static_cast<std::ptrdiff_t>((r.pointer - 1) / sizeof(void*));
}

TEST(AppLayoutTest, VirtualOperationsKeepTheirOrder) {
    // Slots 0 and 1 are the destructor's two entries.
    const std::vector<std::ptrdiff_t> cursor = {
        SlotOf(&tqCursor::Release),          SlotOf(&tqCursor::Apply),
        SlotOf(&tqCursor::SetCursorVisible), SlotOf(&tqCursor::Clip),
        SlotOf(&tqCursor::LoadSystemCursor), SlotOf(&tqCursor::LoadFromFile),
        SlotOf(&tqCursor::LoadFromModule)};
    for (std::size_t i = 0; i < cursor.size(); ++i) {
        // The seven operations of tqCursor take the slots 2 to 8 in the order listed.
        EXPECT_EQ(cursor[i], static_cast<std::ptrdiff_t>(2 + i)) << "tqCursor operation " << i + 2;
    }
    // tqApp's own operations follow those it inherits from tqCursor, in slots 9 to 26. A virtual
    // function added to tqCursor would therefore move every one of them.
    const std::vector<std::ptrdiff_t> app = {SlotOf(&tqApp::Open),
                                             SlotOf(&tqApp::CreateAppWindow),
                                             SlotOf(&tqApp::Shutdown),
                                             SlotOf(&tqApp::GetDesktopBitsPerPixel),
                                             SlotOf(&tqApp::SetParameters),
                                             SlotOf(&tqApp::EnterFullscreen),
                                             SlotOf(&tqApp::EnterWindowed),
                                             SlotOf(&tqApp::FillDesktop),
                                             SlotOf(&tqApp::ChangeDisplayMode),
                                             SlotOf(&tqApp::UseDesktopSize),
                                             SlotOf(&tqApp::SetCustomStyle),
                                             SlotOf(&tqApp::AcceptFiles),
                                             SlotOf(&tqApp::Run),
                                             SlotOf(&tqApp::Hide),
                                             SlotOf(&tqApp::Show),
                                             SlotOf(&tqApp::ManageCursor),
                                             SlotOf(&tqApp::StartTimer),
                                             SlotOf(&tqApp::StopTimer)};
    for (std::size_t i = 0; i < app.size(); ++i) {
        EXPECT_EQ(app[i], static_cast<std::ptrdiff_t>(9 + i)) << "tqApp operation " << i + 9;
    }
}

} // namespace
