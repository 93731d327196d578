// tqApp on the host stand-in, where every call is recorded and any call can
// be made to fail: the exact calls of each operation and every row of the
// failure table. Host only; suites are named StandIn*.
#include "platform/App.h"

#include "platform/MsgMgr.h"
#include "tests/support/StandInFixture.h"
#include "winapi/StandInTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Must spell an address just as the recorded calls do, or the replacement in Calls finds nothing
// and the raw address stays in the line.
std::string Hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
    return text;
}

void ReplaceAll(std::string* s, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so the loop below would never end.
    if (from.empty()) {
        return;
    }
    for (std::size_t at = s->find(from); at != std::string::npos;
         at = s->find(from, at + to.size())) {
        // The search goes on behind the inserted text, so a replacement that contains the searched
        // text is not replaced again.
        s->replace(at, from.size(), to);
    }
}

class StandInAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        tqtest::ResetStandIn();
        g_tqMsgMgr.Clear();
        module_ = GetModuleHandleA(nullptr);
    }
    // The window stays: the application object's teardown destroys it.
    void TearDown() override {
        // Recording and armed failures end here, before app_ is destroyed, so that its remaining
        // teardown runs unrecorded and no leftover failure hits it.
        tq::standin::StopRecording();
        tq::standin::ResetFailures();
        g_tqMsgMgr.Clear();
    }

    // Calls ends the recording, so each further look at the calls needs its own Record.
    void Record() { tq::standin::StartRecording(); }

    // The recorded calls, without the default window procedure's and the
    // loop's polling unless asked, with the handles named: W the window, I
    // the module, A the application object.
    Lines Calls(const std::set<std::string>& only = {}) {
        Lines lines;
        for (const tq::standin::CallRecord& call : tq::standin::StopRecording()) {
            // Without a set, everything but DefWindowProcA is kept; with one, only the named
            // functions are. A test interested in DefWindowProcA therefore has to name it.
            if (only.empty() ? call.function == "DefWindowProcA" : only.count(call.function) == 0) {
                continue;
            }
            std::string text = call.Text() + (call.failed ? " -> failed" : "");
            // Names are put in when the lines are collected, not when the calls are made. A test
            // can therefore set window_ after Open has returned and still see W in the calls Open
            // made.
            ReplaceAll(&text, Hex(window_), "W");
            ReplaceAll(&text, Hex(module_), "I");
            ReplaceAll(&text, Hex(&app_), "A");
            lines.push_back(text);
        }
        return lines;
    }

    // Keeps the message boxes in call order; rfind with position 0 tests only the start of the
    // line.
    static Lines Boxes(const Lines& calls) {
        Lines boxes;
        for (const std::string& line : calls) {
            if (line.rfind("MessageBoxA(", 0) == 0) {
                boxes.push_back(line);
            }
        }
        return boxes;
    }

    HINSTANCE module_ = nullptr;
    HWND window_ = nullptr; // named W in the calls once known
    tqApp app_;
};

// [SECTION] construction and opening

TEST_F(StandInAppTest, ConstructionAndDestructionInitialiseCOMOnceAndShowNothing) {
    // The fixture's app_ has already initialised COM, so the test compares with the count it finds
    // rather than with 0.
    const int before = tq::standin::ComInitCount();
    Record();
    {
        // The inner scope makes the destructor run while the calls are still being recorded.
        tqApp app;
        EXPECT_EQ(tq::standin::ComInitCount(), before + 1);
    }
    EXPECT_EQ(tq::standin::ComInitCount(), before);
    EXPECT_EQ(Calls(),
              (Lines{"CoInitialize(null)", "LoadCursorA(null, #32512)", "CoUninitialize()"}));
}

TEST_F(StandInAppTest, AFailedCoInitializeIsNotExamined) {
    // The number says how many of the coming calls fail, so it has to be armed before the object
    // is constructed. A 1 lets a second attempt succeed; a 2 makes both attempts fail.
    ASSERT_TRUE(tq::standin::FailCall("CoInitialize", 1));
    tqApp app;
    EXPECT_EQ(app.classCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_TRUE(app.Open("tq com", 100, 100, 32, false, 0, 0));
}

TEST_F(StandInAppTest, OpenWindowedMakesTheseCallsInThisOrder) {
    Record();
    // The metrics and the frame rectangle are asked for twice: once to create the window and once
    // to place it after it is shown. In a windowed opening both give the same 806 x 625 rectangle
    // at 109, 62.
    ASSERT_TRUE(app_.Open("t", 800, 600, 32, false, 0, 0));
    window_ = app_.window;
    // 1024x768 screen: (1024 - 800) / 2 = 112, (768 - 600) / 2 = 84; the frame
    // of 0xCA0000 / 0x40100 adds 3 at the sides and the bottom and 22 above.
    EXPECT_EQ(Calls(),
              (Lines{
                  "GetModuleHandleA(null)",
                  "GetClassInfoExA(I, \"t\")",
                  "LoadIconA(I, #101)",
                  "RegisterClassExA(\"t\", 0x6b, I)",
                  "GetSystemMetrics(0)",
                  "GetSystemMetrics(1)",
                  "AdjustWindowRectEx({112, 84, 912, 684}, 0xca0000, 0, 0x40100)",
                  "GetDesktopWindow()",
                  "CreateWindowExA(0, \"t\", \"t\", 0xca0000, 109, 62, 806, 625, desktop, I, null)",
                  "ShowWindow(W, 5)",
                  "UpdateWindow(W)",
                  "GetSystemMetrics(0)",
                  "GetSystemMetrics(1)",
                  "AdjustWindowRectEx({112, 84, 912, 684}, 0xca0000, 0, 0x40100)",
                  "SetWindowPos(W, HWND_NOTOPMOST, 109, 62, 806, 625, 0x40)",
                  "SetForegroundWindow(W)",
                  "SetFocus(W)",
              }));
    EXPECT_EQ(tqApp::classRegistrations, 1u);
}

TEST_F(StandInAppTest, TopmostAndResizableFlagsChangeZOrderAndStyle) {
    // The flags must be set before Open, which chooses the window style and the z-order from them.
    app_.appFlags |= tqApp::kTopmost | tqApp::kResizable;
    Record();
    ASSERT_TRUE(app_.Open("t", 800, 600, 32, false, 0, 0));
    window_ = app_.window;
    // One more on each side moves the corner from 109, 62 to 108, 61 and enlarges 806 x 625 to 808
    // x 627.
    const Lines calls = Calls({"CreateWindowExA", "SetWindowPos"});
    ASSERT_EQ(calls.size(), 2u);
    // The sizing frame is 1 wider than the fixed one on each side.
    EXPECT_EQ(calls[0],
              "CreateWindowExA(0, \"t\", \"t\", 0xce0000, 108, 61, 808, 627, desktop, I, null)");
    EXPECT_EQ(calls[1], "SetWindowPos(W, HWND_TOPMOST, 108, 61, 808, 627, 0x40)");
}

TEST_F(StandInAppTest, OpenFullscreenChangesTheModeAfterShowingAndPlacesForTheNewMode) {
    Record();
    // The window is created for the old screen, at (1024 - 640) / 2 = 192 and (768 - 480) / 2 =
    // 144. After the mode change the screen is 640 x 480, and the same centring gives 0, 0, which
    // is why the second placement has to follow the change.
    ASSERT_TRUE(app_.Open("t", 640, 480, 16, true, 0, 0));
    window_ = app_.window;
    EXPECT_EQ(
        Calls({"CreateWindowExA", "ShowWindow", "UpdateWindow", "ChangeDisplaySettingsA",
               "SetWindowPos", "MessageBoxA"}),
        (Lines{
            "CreateWindowExA(0, \"t\", \"t\", 0x80000000, 192, 144, 640, 480, desktop, I, null)",
            "ShowWindow(W, 5)",
            "UpdateWindow(W)",
            "ChangeDisplaySettingsA({640x480x16, fields 0x1c0000}, 0x4)",
            "SetWindowPos(W, HWND_NOTOPMOST, 0, 0, 640, 480, 0x40)",
        }));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(app_.GetDesktopBitsPerPixel(), 16);
    Record();
    // The desktop mode comes back first, then the window goes, then its class: a class cannot be
    // unregistered while one of its windows exists.
    app_.Shutdown();
    EXPECT_EQ(Calls({"ChangeDisplaySettingsA", "DestroyWindow", "UnregisterClassA"}),
              (Lines{"ChangeDisplaySettingsA(null, 0)", "DestroyWindow(W)",
                     "UnregisterClassA(\"t\", I)"}));
    EXPECT_NE(app_.appFlags & tqApp::kFullscreen, 0) << "the flag stays set";
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

TEST_F(StandInAppTest, ModeSwitchesMakeTheseCalls) {
    ASSERT_TRUE(app_.Open("t", 800, 600, 32, false, 0, 0));
    window_ = app_.window;
    // The metric and frame calculations are left out, so the lists show only what changes the
    // window or the display, plus the desktop query of FillDesktop.
    const std::set<std::string> calls = {"SetWindowLongA", "SetWindowPos", "ChangeDisplaySettingsA",
                                         "GetWindowRect", "MessageBoxA"};
    // Each row pairs an operation with the exact calls expected from it. EnterFullscreen changes
    // the display last, while EnterWindowed restores it first and so centres the window on the
    // desktop's size, back at the 109, 62 of the opening.
    const struct {
        const char* why;
        std::function<void()> run;
        Lines calls;
    } steps[] = {
        {"EnterFullscreen",
         [this] { EXPECT_TRUE(app_.EnterFullscreen()); },
         {
             "SetWindowLongA(W, -20, 0x40000)",
             "SetWindowLongA(W, -16, 0x86000000)",
             "SetWindowPos(W, HWND_NOTOPMOST, 0, 0, 0, 0, 0x40)",
             "SetWindowPos(W, HWND_NOTOPMOST, 0, 0, 800, 600, 0x40)",
             "ChangeDisplaySettingsA({800x600x32, fields 0x1c0000}, 0x4)",
         }},
        {"EnterWindowed",
         [this] { EXPECT_TRUE(app_.EnterWindowed()); },
         {
             "ChangeDisplaySettingsA(null, 0)",
             "SetWindowLongA(W, -20, 0x40100)",
             "SetWindowLongA(W, -16, 0xca0000)",
             "SetWindowPos(W, HWND_NOTOPMOST, 109, 62, 806, 625, 0x40)",
         }},
        {"FillDesktop",
         [this] { app_.FillDesktop(); },
         {
             "SetWindowLongA(W, -20, 0x40000)",
             "SetWindowLongA(W, -16, 0x86000000)",
             "GetWindowRect(desktop)",
             "SetWindowPos(W, HWND_NOTOPMOST, 0, 0, 0, 0, 0x40)",
             "SetWindowPos(W, HWND_NOTOPMOST, 0, 0, 1024, 768, 0x40)",
         }},
    };
    // In this order: each step starts from where the one before left.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        Record();
        step.run();
        EXPECT_EQ(Calls(calls), step.calls);
    }
    // SetCustomStyle is passed only the style; the extended style comes from this field, so it has
    // to be set first.
    app_.customExStyle = WS_EX_TOOLWINDOW;
    Record();
    app_.SetCustomStyle(WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    app_.AcceptFiles(true);
    // FillDesktop left a client size of 1024, so the centred left edge is (1024 - 1024) / 2 = 0,
    // and the sizing frame of 4 moves it to -4. The placement made by SetCustomStyle must match
    // this rectangle.
    const RECT r = app_.CentredRect(WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW);
    EXPECT_EQ(r.left, -4) << "a sizing frame around the desktop-sized client";
    char placed[96];
    std::snprintf(placed, sizeof placed, "SetWindowPos(W, HWND_NOTOPMOST, %d, %d, %d, %d, 0x40)",
                  static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
    // AcceptFiles adds 0x10 to the extended style and keeps the 0x80 set before: 0x90.
    EXPECT_EQ(Calls(calls), (Lines{
                                "SetWindowLongA(W, -20, 0x80)",
                                "SetWindowLongA(W, -16, 0x10cf0000)",
                                placed,
                                "SetWindowLongA(W, -20, 0x90)",
                            }));
}

TEST_F(StandInAppTest, SecondCreationAttemptPassesTheExtendedStyleNoParentAndTheApp) {
    ASSERT_TRUE(tq::standin::FailCall("CreateWindowExA", 1));
    Record();
    ASSERT_TRUE(app_.Open("t", 800, 600, 32, false, 0, 0));
    window_ = app_.window;
    // The first attempt uses extended style 0 and the desktop as parent. MessageBoxA is in the
    // filter to show that a failure made good by the second attempt is not reported.
    EXPECT_EQ(
        Calls({"CreateWindowExA", "MessageBoxA"}),
        (Lines{"CreateWindowExA(0, \"t\", \"t\", 0xca0000, 109, 62, 806, 625, desktop, I, null) -> "
               "failed",
               "CreateWindowExA(0x40100, \"t\", \"t\", 0xca0000, 109, 62, 806, 625, null, I, A)"}));
}

// [SECTION] the failure table

TEST_F(StandInAppTest, RegistrationFailureShutsDownThenReports) {
    ASSERT_TRUE(tq::standin::FailCall("RegisterClassExA", 1));
    Record();
    EXPECT_FALSE(app_.Open("t", 800, 600, 32, false, 0, 0));
    // No UnregisterClassA appears, since no class was registered, and no window creation is tried.
    EXPECT_EQ(Calls({"RegisterClassExA", "CreateWindowExA", "UnregisterClassA", "MessageBoxA"}),
              (Lines{"RegisterClassExA(\"t\", 0x6b, I) -> failed",
                     "MessageBoxA(null, \"Failed To Register The Window Class.\", \"ERROR\", 0)"}));
    EXPECT_EQ(app_.window, nullptr);
    EXPECT_EQ(tqApp::classRegistrations, 0u);
}

TEST_F(StandInAppTest, BothCreationAttemptsFailingUnregisterOurClassThenReport) {
    ASSERT_TRUE(tq::standin::FailCall("CreateWindowExA", 2));
    Record();
    EXPECT_FALSE(app_.Open("t", 800, 600, 32, false, 0, 0));
    const Lines calls =
        Calls({"CreateWindowExA", "DestroyWindow", "UnregisterClassA", "MessageBoxA"});
    // Two failed creations, the unregistration and the box: a DestroyWindow would make five, but
    // there is no window to destroy. The box comes last, after the shutdown.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2], "UnregisterClassA(\"t\", I)");
    EXPECT_EQ(calls[3], "MessageBoxA(null, \"Window Creation Error.\", \"ERROR\", 0)");
    EXPECT_EQ(app_.window, nullptr);
    EXPECT_EQ(app_.instance, nullptr);
    EXPECT_EQ(tqApp::classRegistrations, 0u);
    WNDCLASSEXA found{};
    found.cbSize = sizeof found;
    EXPECT_FALSE(GetClassInfoExA(module_, "t", &found));
}

TEST_F(StandInAppTest, DisplayChangeFailureReportsAndTheWindowStays) {
    ASSERT_TRUE(tq::standin::FailCall("ChangeDisplaySettingsA", 1));
    Record();
    EXPECT_TRUE(app_.Open("t", 640, 480, 32, true, 0, 0)) << "creation goes on";
    EXPECT_EQ(Boxes(Calls()),
              (Lines{"MessageBoxA(null, \"Fullscreen Mode Failed!\", \"Error\", 0)"}));
    EXPECT_TRUE(IsWindow(app_.window));
    // Goes back to windowed, so that the second attempt starts from there. The failure armed above
    // was used up by Open and has to be armed again.
    app_.EnterWindowed();
    ASSERT_TRUE(tq::standin::FailCall("ChangeDisplaySettingsA", 1));
    Record();
    // The same failure has two results: Open still returns true, while EnterFullscreen returns
    // false. The fullscreen flag is set in spite of the failure.
    EXPECT_FALSE(app_.EnterFullscreen());
    EXPECT_NE(app_.appFlags & tqApp::kFullscreen, 0);
    EXPECT_EQ(Boxes(Calls()),
              (Lines{"MessageBoxA(null, \"Fullscreen Mode Failed!\", \"Error\", 0)"}));
}

// One row of the shutdown table: the calls that are made to fail and the boxes expected from them.
// The boxes follow the order of the shutdown steps, not the order of the failing list, which the
// last row gives in reverse.
struct ShutdownRow {
    const char* why;
    std::vector<const char*> failing;
    Lines boxes;
};

TEST_F(StandInAppTest, ShutdownFailuresAreReportedInStepOrderAndEveryStepRuns) {
    const std::string dc =
        "MessageBoxA(null, \"Release Device Context Failed.\", \"SHUTDOWN ERROR\", 0x40)";
    const std::string hwnd =
        "MessageBoxA(null, \"Could Not Release hWnd.\", \"SHUTDOWN ERROR\", 0x40)";
    const std::string cls =
        "MessageBoxA(null, \"Could Not Unregister Class.\", \"SHUTDOWN ERROR\", 0x40)";
    const std::vector<ShutdownRow> rows = {
        {"nothing fails", {}, {}},
        {"ReleaseDC", {"ReleaseDC"}, {dc}},
        // A window that stays keeps its class registered, as on Windows.
        {"DestroyWindow", {"DestroyWindow"}, {hwnd, cls}},
        {"UnregisterClassA", {"UnregisterClassA"}, {cls}},
        {"ReleaseDC and UnregisterClassA", {"ReleaseDC", "UnregisterClassA"}, {dc, cls}},
        {"all three", {"UnregisterClassA", "DestroyWindow", "ReleaseDC"}, {dc, hwnd, cls}},
    };
    for (const ShutdownRow& row : rows) {
        SCOPED_TRACE(row.why);
        tq::standin::ResetWindowSystem();
        ASSERT_TRUE(app_.Open("t", 320, 200, 32, false, 0, 0));
        window_ = app_.window;
        // Gives Shutdown a device context to release, so that the first step has a call to record
        // or to fail.
        app_.deviceContext = GetDC(app_.window);
        for (const char* function : row.failing) {
            ASSERT_TRUE(tq::standin::FailCall(function, 1));
        }
        Record();
        app_.Shutdown();
        const Lines calls =
            Calls({"ReleaseDC", "DestroyWindow", "UnregisterClassA", "MessageBoxA"});
        EXPECT_EQ(Boxes(calls), row.boxes);
        ASSERT_GE(calls.size(), 3u);
        // The context has to be released while its window still exists. Only the start of the line
        // is compared, because the context's handle is not among the named ones.
        EXPECT_EQ(calls.front().rfind("ReleaseDC(W, ", 0), 0u) << calls.front();
        bool destroyFails = false;
        for (const char* function : row.failing) {
            destroyFails = destroyFails || std::string(function) == "DestroyWindow";
        }
        // A failed call carries the " -> failed" suffix, so the line to search for depends on the
        // row. The unregistration below is compared by its start and is found with or without the
        // suffix.
        const std::string destroy =
            destroyFails ? "DestroyWindow(W) -> failed" : "DestroyWindow(W)";
        EXPECT_NE(std::find(calls.begin(), calls.end(), destroy), calls.end());
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& line) {
            return line.rfind("UnregisterClassA(\"t\", I)", 0) == 0;
        })) << "every step runs";
        // The members are cleared and the registration count is back at 0 even when a step failed;
        // the next row opens the same object again.
        EXPECT_EQ(app_.deviceContext, nullptr);
        EXPECT_EQ(app_.window, nullptr);
        EXPECT_EQ(app_.instance, nullptr);
        EXPECT_EQ(tqApp::classRegistrations, 0u);
        tq::standin::ResetFailures();
    }
}

TEST_F(StandInAppTest, ShutdownWithNothingOpenCallsNothing) {
    Record();
    // The first call meets an object that was never opened, the second one that was already shut
    // down; neither may reach the system.
    app_.Shutdown();
    app_.Shutdown();
    EXPECT_TRUE(Calls().empty());
}

// [SECTION] window procedure, loop and cursor

TEST_F(StandInAppTest, WindowProcHandsOnlyTheRestToTheDefaultProcedure) {
    ASSERT_TRUE(app_.Open("t", 320, 200, 32, false, 0, 0));
    window_ = app_.window;
    struct Case {
        UINT message;
        WPARAM wparam;
        bool toDefault;
    };
    // WM_SYSCOMMAND appears three times because its parameter decides: the screen saver and
    // monitor power requests are swallowed, minimizing is passed on. WM_CLOSE must not be passed
    // on, as the default procedure would destroy the window at once instead of leaving that to
    // Shutdown.
    const Case cases[] = {
        {WM_CREATE, 0, false},
        {WM_MOVE, 0, false},
        {WM_ACTIVATE, WA_ACTIVE, false},
        {WM_CLOSE, 0, false},
        {WM_SYSCOMMAND, SC_SCREENSAVE, false},
        {WM_SYSCOMMAND, SC_MONITORPOWER, false},
        {WM_SYSCOMMAND, SC_MINIMIZE, true},
        {WM_MOUSEMOVE, 0, false},
        {WM_ENTERSIZEMOVE, 0, false},
        {WM_EXITSIZEMOVE, 0, false},
        {WM_SIZE, 0, true},
        {WM_DESTROY, 0, true},
        {WM_KEYDOWN, 65, true},
        {WM_USER, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Record();
        // Called directly rather than through a posted message, so that the message loop adds no
        // calls of its own.
        WindowProc(app_.window, c.message, c.wparam, 0);
        const Lines calls = Calls({"DefWindowProcA"});
        EXPECT_EQ(!calls.empty(), c.toDefault);
    }
    Record();
    // On losing activation the procedure makes the window active again instead of passing the
    // message on.
    WindowProc(app_.window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(Calls({"SetActiveWindow", "DefWindowProcA"}), (Lines{"SetActiveWindow(W)"}));
}

TEST_F(StandInAppTest, RunPollsWithoutBlockingAndShutsDownAtTheEnd) {
    ASSERT_TRUE(app_.Open("t", 320, 200, 32, false, 0, 0));
    window_ = app_.window;
    // Must be queued before Run, since the close message is what ends the loop.
    PostMessageA(app_.window, WM_CLOSE, 0, 0);
    Record();
    app_.Run();
    const Lines calls = Calls({"PeekMessageA", "GetMessageA", "TranslateMessage",
                               "DispatchMessageA", "DestroyWindow", "UnregisterClassA"});
    // GetMessageA is in the filter but not in the list: the loop only polls. One poll fetches the
    // close message, it is dispatched, and the loop ends without another poll, after which Run
    // itself destroys the window and unregisters the class.
    EXPECT_EQ(calls, (Lines{"PeekMessageA(null, 0, 0, 0x1)", "TranslateMessage(0x10)",
                            "DispatchMessageA(W, 0x10, 0, 0)", "DestroyWindow(W)",
                            "UnregisterClassA(\"t\", I)"}));
}

TEST_F(StandInAppTest, OnlyCursorsNotFromTheSystemAreDestroyed) {
    Record();
    app_.LoadSystemCursor(IDC_CROSS);
    app_.Release();
    app_.LoadFromModule(MAKEINTRESOURCEA(5));
    // DestroyCursor is in the filter but not in the list: Release gives up the system's cursor
    // without destroying it.
    EXPECT_EQ(Calls({"DestroyCursor", "LoadCursorA"}),
              (Lines{"LoadCursorA(null, #32515)", "LoadCursorA(null, #5)"}))
        << "no window yet: the module is null";
    // Calls has already ended the recording, so this call checks only the result; the next one is
    // recorded to show that a null rectangle is passed through.
    EXPECT_TRUE(app_.Clip(nullptr));
    Record();
    app_.Clip(nullptr);
    EXPECT_EQ(Calls({"ClipCursor"}), (Lines{"ClipCursor(null)"}));
}

} // namespace
