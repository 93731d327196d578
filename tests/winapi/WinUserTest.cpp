// The stand-in's window system against what Win32 (and Wine, the Windows
// test stage) does: classes, windows, the queue, timers, activation, the
// default window procedure and message boxes.
#include "winapi/StandInTest.h"
#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Every message a test window receives, in order.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// One log shared by every window whose class uses RecordingProc, so a test must filter by handle
// or clear it before the step it wants to observe. Entries outlive their window: the handle is
// kept only as a key, which lets a test read what a destroyed window received.
std::vector<Received> gReceived;
// What the test window answers for WM_CREATE and WM_NCCREATE.
LRESULT gCreateAnswer = 0;
// TRUE and 0 are the answers that let creation go on. A FALSE here or a -1 in gCreateAnswer makes
// CreateWindowExA return null.
LRESULT gNcCreateAnswer = TRUE;
// A WM_ACTIVATE handler that re-activates its deactivated window, as an
// application window does.
bool gReactivate = false;
// A message on which the test window destroys itself; WM_NULL: never.
UINT gDestroyOn = WM_NULL;

// Records first and decides afterwards, so even a message that ends the window is in the log. The
// order of the tests matters: gDestroyOn comes before the creation answers, so with gDestroyOn at
// WM_CREATE the window is destroyed and gCreateAnswer is not consulted.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gReceived.push_back({window, message, wParam, lParam});
    // The comparison with WM_NULL keeps the idle setting from matching a real WM_NULL message.
    // DestroyWindow sends its own messages back into this procedure before it returns, so their
    // entries follow the triggering one while the outer call is still running.
    if (gDestroyOn != WM_NULL && message == gDestroyOn) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_NCCREATE) {
        return gNcCreateAnswer;
    }
    if (message == WM_CREATE) {
        return gCreateAnswer;
    }
    // Only the losing side is intercepted. A WM_ACTIVATE that turns the window on still goes to
    // the default procedure below, which is what gives the window the focus.
    if (message == WM_ACTIVATE && gReactivate && LOWORD(wParam) == WA_INACTIVE) {
        SetActiveWindow(window);
        return 0;
    }
    // Many tests rest on this fallthrough: the default procedure turns WM_WINDOWPOSCHANGED into
    // WM_MOVE and WM_SIZE, WM_CLOSE into destruction and activation into focus. Answering such a
    // message here instead would remove the messages that follow from it.
    return DefWindowProcA(window, message, wParam, lParam);
}

class StandInWindows : public ::testing::Test {
protected:
    // The answers and switches are globals, and a failed ASSERT leaves a test early, so each is
    // put back here rather than at the end of the test that changed it. Register and Create need
    // the instance that is fetched last.
    void SetUp() override {
        tq::standin::ResetWindowSystem();
        tq::standin::ResetFailures();
        gReceived.clear();
        gCreateAnswer = 0;
        gNcCreateAnswer = TRUE;
        gReactivate = false;
        gDestroyOn = WM_NULL;
        instance = GetModuleHandleA(nullptr);
    }
    void TearDown() override {
        tq::standin::StopRecording();
        tq::standin::ResetFailures();
        tq::standin::ResetWindowSystem();
    }

    // Returns 0 on failure and leaves the last-error code untouched for the caller to check. Every
    // class shares RecordingProc, so classes differ just in name and style.
    ATOM Register(const char* name, UINT style = 0) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = style;
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = instance;
        wc.lpszClassName = name;
        return RegisterClassExA(&wc);
    }
    // The fixed placement gives the numbers used later: left 10, top 20, right 10 + 300 = 310,
    // bottom 20 + 200 = 220. The default style lacks WS_VISIBLE, so the window starts hidden and
    // unactivated until a test shows it.
    HWND Create(const char* cls, DWORD style = 0xCA0000, DWORD exStyle = 0) {
        return CreateWindowExA(exStyle, cls, "title", style, 10, 20, 300, 200, nullptr, nullptr,
                               instance, nullptr);
    }
    std::vector<UINT> Messages(HWND window) const {
        std::vector<UINT> out;
        for (const Received& r : gReceived) {
            if (r.window == window) {
                out.push_back(r.message);
            }
        }
        return out;
    }
    static bool Has(const std::vector<UINT>& list, UINT message) {
        for (UINT m : list) {
            if (m == message) {
                return true;
            }
        }
        return false;
    }

    HINSTANCE instance = nullptr;
};

// [SECTION] Classes

TEST_F(StandInWindows, ClassRegistersOnceAndIsFoundByAnyCase) {
    const ATOM atom = Register("TestClass", 0x6B);
    ASSERT_NE(atom, 0);
    EXPECT_GE(atom, 0xC000);
    // Clearing the code first proves that the failing call set it; a stale value from an earlier
    // call could otherwise satisfy the check. The same pattern recurs before the other last-error
    // checks.
    SetLastError(0);
    EXPECT_EQ(Register("TESTCLASS"), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    WNDCLASSEXA found{};
    // Success is reported as the class atom, not merely as TRUE. The record goes in zeroed, so the
    // size checked next must have been filled in by the call.
    EXPECT_EQ(GetClassInfoExA(instance, "testclass", &found), static_cast<BOOL>(atom));
    EXPECT_EQ(found.cbSize, sizeof(WNDCLASSEXA));
    EXPECT_EQ(found.style, 0x6Bu);
    EXPECT_EQ(found.lpfnWndProc, &RecordingProc);
    EXPECT_EQ(found.hInstance, instance);
}

TEST_F(StandInWindows, FindWindowTakesTheClassByNameOrByAtom) {
    const ATOM atom = Register("Findable");
    ASSERT_NE(atom, 0);
    HWND window = Create("Findable");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FindWindowA("FINDABLE", nullptr), window);
    EXPECT_EQ(FindWindowA(MAKEINTATOM(atom), nullptr), window);
    EXPECT_EQ(FindWindowA(MAKEINTATOM(atom), "title"), window);
    // An atom travels as a small integer in the pointer argument. One that names no class has to
    // give null, and must not be read as the address of a string.
    EXPECT_EQ(FindWindowA(MAKEINTATOM(atom + 1), nullptr), nullptr);
}

TEST_F(StandInWindows, ClassLookupFailuresCarryWin32Codes) {
    WNDCLASSEXA found{};
    SetLastError(0);
    EXPECT_FALSE(GetClassInfoExA(instance, "Missing", &found));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    ASSERT_NE(Register("Mine"), 0);
    // A null module asks for the system's classes.
    EXPECT_FALSE(GetClassInfoExA(nullptr, "Mine", &found));

    WNDCLASSEXA wrongSize{};
    wrongSize.cbSize = 40;
    wrongSize.lpfnWndProc = RecordingProc;
    wrongSize.lpszClassName = "Other";
    SetLastError(0);
    // The refused call must leave no class behind, because the same name is registered
    // successfully just below once the size is changed.
    EXPECT_EQ(RegisterClassExA(&wrongSize), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    wrongSize.cbSize = 48; // the 32-bit record, as code for that target writes it
    EXPECT_NE(RegisterClassExA(&wrongSize), 0);
}

TEST_F(StandInWindows, UnregisterRefusesWhileWindowsExist) {
    ASSERT_NE(Register("Busy"), 0);
    HWND window = Create("Busy");
    ASSERT_NE(window, nullptr);
    SetLastError(0);
    // The refusal must also leave the class intact. It is removed only after its window is gone,
    // under a differently cased name, and a second removal then finds nothing.
    EXPECT_FALSE(UnregisterClassA("Busy", instance));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA("busy", instance));
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA("Busy", instance));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

// [SECTION] Windows

TEST_F(StandInWindows, CreationSendsNcCreateThenCreateAndFixesStyles) {
    ASSERT_NE(Register("Styled"), 0);
    HWND window = CreateWindowExA(0, "Styled", "t", 0xCA0000, 10, 20, 300, 200, GetDesktopWindow(),
                                  nullptr, instance, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Messages(window), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    // The desktop as parent makes a top-level window; Win32 adds the
    // sibling clipping and the window edge a dialog frame implies.
    EXPECT_EQ(GetParent(window), nullptr);
    // The requested 0x00CA0000 gains WS_CLIPSIBLINGS, 0x04000000, which gives 0x04CA0000.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x04CA0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)), WS_EX_WINDOWEDGE);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(StandInWindows, CreationFailsWithoutClassOrWhenTheProcedureRefuses) {
    SetLastError(0);
    EXPECT_EQ(Create("NoSuchClass"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

    ASSERT_NE(Register("Refusing"), 0);
    gCreateAnswer = -1;
    EXPECT_EQ(Create("Refusing"), nullptr);
    // Create returned null, so the handle of the failed window can be had only from the log. Its
    // last entry belongs to that window, and WM_NCDESTROY among its messages shows that the
    // half-made window was torn down.
    EXPECT_TRUE(Has(Messages(gReceived.back().window), WM_NCDESTROY));
    // Put back to 0 so that the next failure can come only from the WM_NCCREATE answer.
    gCreateAnswer = 0;
    gNcCreateAnswer = FALSE;
    EXPECT_EQ(Create("Refusing"), nullptr);
    // Nothing is left behind: the class can go.
    EXPECT_TRUE(UnregisterClassA("Refusing", instance));
}

TEST_F(StandInWindows, DestroyHidesDeactivatesThenDestroysChildrenAndDropsTheQueue) {
    ASSERT_NE(Register("Parent"), 0);
    HWND parent = Create("Parent");
    HWND child = CreateWindowExA(0, "Parent", "c", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                 instance, nullptr);
    ASSERT_NE(child, nullptr);
    // The parent has to be visible and active, or destruction would have nothing to hide or
    // deactivate and the messages checked below would not appear. The posted message and the timer
    // are likewise there to be discarded with it.
    ShowWindow(parent, SW_SHOW);
    ASSERT_EQ(GetActiveWindow(), parent);
    ASSERT_TRUE(PostMessageA(parent, WM_USER, 1, 2));
    ASSERT_NE(SetTimer(parent, 5, 10, nullptr), 0u);
    // Drops the messages of creation and showing, so that front() below is the first message of
    // the destruction itself.
    gReceived.clear();

    ASSERT_TRUE(DestroyWindow(parent));
    const std::vector<UINT> got = Messages(parent);
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got.front(), static_cast<UINT>(WM_WINDOWPOSCHANGED));
    EXPECT_EQ(got[got.size() - 2], static_cast<UINT>(WM_DESTROY));
    EXPECT_EQ(got.back(), static_cast<UINT>(WM_NCDESTROY));
    EXPECT_TRUE(Has(got, WM_ACTIVATE));
    // The child was never shown or activated, so it gets just the two destruction messages. The
    // parent's own log still ends in the same pair.
    EXPECT_EQ(Messages(child), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "its messages and timers went";

    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(StandInWindows, WindowsDestroyingThemselvesInAHandlerAreNotTouchedAgain) {
    ASSERT_NE(Register("Selfish"), 0);
    gDestroyOn = WM_CREATE;
    // The handler answers 0, which would normally accept the window, but the handle is already
    // dead by then. Creation has to notice that, return null and skip the showing that WS_VISIBLE
    // asks for.
    EXPECT_EQ(Create("Selfish", 0xCA0000 | WS_VISIBLE), nullptr);
    // Each of these messages reaches the window at a different stage of ShowWindow, so the loop
    // checks that the window's existence is tested again after each one. The trigger is off during
    // Create and set just before the show, so the window survives until the stage under test.
    for (UINT message : {WM_SHOWWINDOW, WM_WINDOWPOSCHANGED, WM_ACTIVATE, WM_SETFOCUS}) {
        gDestroyOn = WM_NULL;
        HWND window = Create("Selfish");
        ASSERT_NE(window, nullptr);
        gDestroyOn = message;
        ShowWindow(window, SW_SHOW);
        EXPECT_FALSE(IsWindow(window)) << "message " << message;
        EXPECT_EQ(GetActiveWindow(), nullptr) << "message " << message;
    }
    gDestroyOn = WM_WINDOWPOSCHANGED;
    HWND moved = Create("Selfish");
    // The call still answers TRUE although the window vanished while handling its own placement
    // message.
    EXPECT_TRUE(SetWindowPos(moved, HWND_TOP, 1, 2, 3, 4, SWP_SHOWWINDOW));
    EXPECT_FALSE(IsWindow(moved));
}

TEST_F(StandInWindows, DefWindowProcCloseDestroysTheWindow) {
    ASSERT_NE(Register("Closing"), 0);
    HWND window = Create("Closing");
    // Calling the default procedure directly bypasses RecordingProc, so WM_CLOSE itself is not
    // logged; the messages that destruction sends are.
    EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(Has(Messages(window), WM_DESTROY));
}

TEST_F(StandInWindows, SystemCommandsOfTheDefaultProcedure) {
    ASSERT_NE(Register("Sys"), 0);
    HWND window = Create("Sys");
    gReceived.clear();
    // Win32 keeps the low four bits of the command for its own use, so they must be masked before
    // comparing: 0xF012 & 0xFFF0 is 0xF010, SC_MOVE. Without the mask the 2 would make the command
    // unknown.
    DefWindowProcA(window, WM_SYSCOMMAND, SC_MOVE | 2, 0);
    EXPECT_EQ(Messages(window), (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    gReceived.clear();
    DefWindowProcA(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    EXPECT_TRUE(Messages(window).empty());
    DefWindowProcA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(Messages(window).front(), static_cast<UINT>(WM_CLOSE));
    EXPECT_FALSE(IsWindow(window)) << "WM_CLOSE reached the default procedure, which destroys";
}

TEST_F(StandInWindows, AltF4BecomesTheCloseCommand) {
    ASSERT_NE(Register("AltF4"), 0);
    HWND window = Create("AltF4");
    gReceived.clear();
    DefWindowProcA(window, WM_SYSKEYDOWN, VK_F4, 0x203E0001); // bit 29: Alt is down
    // The key message was passed in directly and is not logged, so the chain starts at index 0:
    // the default procedure sends WM_SYSCOMMAND, RecordingProc hands that back to it, and WM_CLOSE
    // follows the same way and destroys the window.
    const std::vector<UINT> got = Messages(window);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(got[1], static_cast<UINT>(WM_CLOSE));
    EXPECT_FALSE(IsWindow(window));

    HWND other = Create("AltF4");
    DefWindowProcA(other, WM_SYSKEYDOWN, VK_F4, 0x003E0001); // F10-like, no Alt
    EXPECT_TRUE(IsWindow(other));
}

TEST_F(StandInWindows, ActivationThroughTheDefaultProcedureGivesTheFocus) {
    ASSERT_NE(Register("Focus"), 0);
    HWND a = Create("Focus");
    HWND b = Create("Focus");
    EXPECT_TRUE(SetForegroundWindow(a));
    EXPECT_EQ(GetForegroundWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    gReceived.clear();
    // Focusing b activates it first, and that activation already focuses it
    // (so the answer is b, as in Wine).
    SetFocus(b);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_TRUE(Has(Messages(a), WM_KILLFOCUS));
    EXPECT_TRUE(Has(Messages(a), WM_ACTIVATE));
    EXPECT_TRUE(Has(Messages(b), WM_SETFOCUS));
    // Null takes the focus away from every window and answers the one that had it.
    EXPECT_EQ(SetFocus(nullptr), b);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(SetForegroundWindow(nullptr));
}

// [SECTION] Showing, positions, activation

TEST_F(StandInWindows, ShowingActivatesFocusesAndReportsPlacementOnce) {
    ASSERT_NE(Register("Shown"), 0);
    HWND window = Create("Shown");
    gReceived.clear();
    // The result is the former visibility, not success, so the first show answers FALSE and the
    // repeated one below answers TRUE.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW)) << "it was hidden before";
    const std::vector<UINT> got = Messages(window);
    for (UINT m :
         {WM_SHOWWINDOW, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE, WM_ACTIVATE, WM_SETFOCUS}) {
        EXPECT_TRUE(Has(got, m)) << "message " << m;
    }
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), window);
    for (const Received& r : gReceived) {
        if (r.message == WM_SIZE) {
            // 300x200 less the 3-pixel frame and the 19-pixel caption.
            EXPECT_EQ(LOWORD(r.lParam), 294);
            // The low half of lParam is the client width, 300 - 3 - 3 = 294, and the high half the
            // height, 200 - 3 - 3 - 19 = 175.
            EXPECT_EQ(HIWORD(r.lParam), 175);
        }
    }
    EXPECT_TRUE(ShowWindow(window, SW_SHOW));
    gReceived.clear();
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_TRUE(Has(Messages(window), WM_KILLFOCUS));
}

TEST_F(StandInWindows, SetWindowPosMovesSizesAndReportsTheClientArea) {
    ASSERT_NE(Register("Placed"), 0);
    HWND window = Create("Placed", WS_POPUP);
    ShowWindow(window, SW_SHOW);
    gReceived.clear();
    // The edges follow from position plus size: -50 + 2000 = 1950 and -60 + 1500 = 1440.
    // HWND_TOPMOST also sets the extended style bit, which HWND_NOTOPMOST clears again below.
    ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, -50, -60, 2000, 1500, SWP_SHOWWINDOW));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.left, -50);
    EXPECT_EQ(r.top, -60);
    EXPECT_EQ(r.right, 1950);
    EXPECT_EQ(r.bottom, 1440);
    EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST), 0);
    // Without this flag the loop would pass silently if no WM_MOVE had arrived.
    bool moved = false;
    for (const Received& rec : gReceived) {
        if (rec.message == WM_MOVE) {
            // Negative 16-bit coordinates arrive as their unsigned halves.
            EXPECT_EQ(LOWORD(rec.lParam), static_cast<WORD>(-50));
            EXPECT_EQ(static_cast<short>(HIWORD(rec.lParam)), -60);
            moved = true;
        }
    }
    EXPECT_TRUE(moved);
    // Neither SWP_NOMOVE nor SWP_NOSIZE is given, so the zeros are real values and the window
    // shrinks to nothing.
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW));
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST), 0);

    SetLastError(0);
    EXPECT_FALSE(SetWindowPos(reinterpret_cast<HWND>(0x1234), nullptr, 0, 0, 1, 1, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(StandInWindows, SetWindowLongReturnsThePreviousValueAndKeepsTheWindowEdge) {
    ASSERT_NE(Register("Longs"), 0);
    HWND window = Create("Longs");
    // The new value omits WS_EX_WINDOWEDGE, yet it reads back set, because the window's frame
    // style still implies it. The plain style changed afterwards is stored exactly as given.
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(window, GWL_EXSTYLE, WS_EX_APPWINDOW)),
              WS_EX_WINDOWEDGE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)),
              WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(0x86000000u))),
              0x04CA0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x86000000u);
    SetLastError(0);
    // 0 can also be a genuine previous value, so only the last-error code, cleared beforehand,
    // tells failure apart.
    EXPECT_EQ(SetWindowLongA(window, 12345, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

TEST_F(StandInWindows, ReactivatingOnDeactivationDoesNotRecurse) {
    ASSERT_NE(Register("Sticky"), 0);
    HWND first = Create("Sticky");
    HWND second = Create("Sticky");
    gReactivate = true;
    ShowWindow(first, SW_SHOW);
    // Activating the second window sends WM_ACTIVATE to the first, whose handler calls
    // SetActiveWindow on itself in the middle of the switch. That nested request must be refused,
    // or the two windows would take the activation from each other without end.
    ShowWindow(second, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), second);
    std::size_t activations = 0;
    for (const Received& r : gReceived) {
        activations += r.message == WM_ACTIVATE ? 1 : 0;
    }
    EXPECT_EQ(activations, 3u) << "first on, first off, second on; the re-activation is refused";
    // With no switch in progress the first window may be activated. Now the second one's handler
    // tries to win it back and is refused in turn.
    EXPECT_EQ(SetActiveWindow(first), second);
    EXPECT_EQ(GetActiveWindow(), first);
}

// [SECTION] The queue

TEST_F(StandInWindows, PostedMessagesComeInOrderThenQuitThenTimers) {
    ASSERT_NE(Register("Queue"), 0);
    HWND window = Create("Queue");
    // An interval of 0 is raised to USER_TIMER_MINIMUM, 10 ms, so the 15 ms sleep below makes the
    // timer due before the queue is read. The timer and the quit request are set up first on
    // purpose: they must still come after the posted messages.
    ASSERT_EQ(SetTimer(window, 7, 0, nullptr), 7u);
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageA(window, WM_KEYDOWN, 'A', 1));
    ASSERT_TRUE(PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(-1, 5)));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 9, 0));
    usleep(15 * 1000); // past USER_TIMER_MINIMUM

    MSG msg{};
    std::vector<UINT> order;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN)) << "PM_NOREMOVE leaves it";
    // WM_QUIT does not end this loop, since PeekMessageA returns TRUE for it. The loop stops at
    // the timer, which would otherwise fall due again and could add a second WM_TIMER on a slow
    // run.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        if (msg.message == WM_MOUSEMOVE) {
            EXPECT_EQ(LOWORD(msg.lParam), 0xFFFF);
        }
        if (msg.message == WM_TIMER) {
            EXPECT_EQ(msg.hwnd, window);
            EXPECT_EQ(msg.wParam, 7u);
            EXPECT_EQ(msg.lParam, 0);
            break;
        }
        if (msg.message == WM_QUIT) {
            EXPECT_EQ(msg.wParam, 3u);
        }
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_MOUSEMOVE, WM_USER, WM_QUIT, WM_TIMER}));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "the timer is due again later";
}

TEST_F(StandInWindows, FiltersSelectByWindowAndRange) {
    ASSERT_NE(Register("Filter"), 0);
    HWND a = Create("Filter");
    HWND b = Create("Filter");
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(b, WM_USER + 2, 0, 0);
    PostMessageA(nullptr, WM_USER + 3, 0, 0);
    MSG msg{};
    // Messages are taken out of posting order: b's first, then the thread's, which leaves only a's
    // WM_USER + 1. The range starting at WM_USER + 2 therefore finds nothing, while the last one
    // matches because its upper bound is inclusive.
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3) << "-1 selects messages for the thread";
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
}

TEST_F(StandInWindows, PointerMessagesCannotBePosted) {
    ASSERT_NE(Register("Ptr"), 0);
    HWND window = Create("Ptr");
    // A posted message returns before it is handled, so one whose lParam points into the sender's
    // memory could outlive that memory. Such messages must be sent, and posting them fails.
    for (UINT message : {WM_COPYDATA, WM_WINDOWPOSCHANGED, WM_CREATE}) {
        SetLastError(0);
        EXPECT_FALSE(PostMessageA(window, message, 0, 0));
        EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    }
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(StandInWindows, TranslateQueuesTheCharacterNext) {
    ASSERT_NE(Register("Keys"), 0);
    HWND window = Create("Keys");
    // Posted before the key is translated, yet read after it: the character goes ahead of what is
    // already waiting.
    PostMessageA(window, WM_USER, 0, 0);
    const MSG key{window, WM_KEYDOWN, 'Q', 1, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&key));
    const MSG mouse{window, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&mouse));
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('q')) << "no Shift is ever down";
    const MSG shiftKey{window, WM_KEYDOWN, VK_SHIFT, 1, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&shiftKey)) << "key messages answer TRUE even without a character";
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
}

TEST_F(StandInWindows, PostFromAnotherThreadWakesGetMessage) {
    ASSERT_NE(Register("Threads"), 0);
    HWND window = Create("Threads");
    std::thread poster([window] {
        // The delay gives the main thread time to block in GetMessageA, so the post has to wake it
        // rather than merely be found waiting.
        usleep(30 * 1000);
        EXPECT_TRUE(PostMessageA(window, WM_USER + 7, 1, 2));
    });
    MSG msg{};
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    poster.join();
    EXPECT_EQ(msg.message, WM_USER + 7);
    EXPECT_EQ(msg.hwnd, window);

    // The other thread's own queue is its own.
    std::thread other([] {
        PostMessageA(nullptr, WM_USER + 8, 0, 0);
        MSG mine{};
        EXPECT_TRUE(PeekMessageA(&mine, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(mine.message, WM_USER + 8);
    });
    other.join();
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    SetLastError(0);
    std::thread([window] {
        EXPECT_FALSE(DestroyWindow(window)) << "only the owning thread destroys";
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }).join();
    EXPECT_TRUE(IsWindow(window));
}

// [SECTION] Timers

int gTimerProcCalls = 0;
// Holds the id carried by the dispatched message, which need not be that of the timer. The fixture
// resets neither this nor the call counter, so a test zeroes the counter before use.
UINT_PTR gTimerProcId = 0;
void CALLBACK CountingTimerProc(HWND, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
    gTimerProcId = id;
    ++gTimerProcCalls;
}

TEST_F(StandInWindows, TimerProcedureIsCalledByDispatchNotTheWindow) {
    ASSERT_NE(Register("Timed"), 0);
    HWND window = Create("Timed");
    ASSERT_EQ(SetTimer(window, 8, 10, CountingTimerProc), 8u);
    gTimerProcCalls = 0;
    gReceived.clear();
    MSG msg{};
    // Polls for at most 200 rounds of about 1 ms, ample for a 10 ms timer, and stops after the
    // first call so that the count below stays at one.
    for (int i = 0; i < 200 && gTimerProcCalls == 0; ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        usleep(1000);
    }
    EXPECT_EQ(gTimerProcCalls, 1);
    EXPECT_EQ(gTimerProcId, 8u);
    EXPECT_FALSE(Has(Messages(window), WM_TIMER));
    EXPECT_TRUE(KillTimer(window, 8));
    SetLastError(0);
    EXPECT_FALSE(KillTimer(window, 8));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(StandInWindows, PostedTimerMessagesCallOnlyProceduresOfLiveTimers) {
    // Anyone may post WM_TIMER with any lParam; dispatching follows it only
    // when a timer was set with that procedure.
    ASSERT_NE(Register("PostedTimer"), 0);
    HWND window = Create("PostedTimer");
    gTimerProcCalls = 0;
    gReceived.clear();
    // WM_TIMER carries the timer procedure's address in lParam, so this value makes a posted
    // message look like one from a real timer.
    const auto proc = reinterpret_cast<LPARAM>(CountingTimerProc);
    MSG msg{};
    ASSERT_TRUE(PostMessageA(window, WM_TIMER, 5, proc));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_EQ(gTimerProcCalls, 0) << "no timer has this procedure";
    EXPECT_FALSE(Has(Messages(window), WM_TIMER));

    // The 100-second interval keeps the timer itself from firing during the test, so a call can
    // come only from the posted message.
    ASSERT_EQ(SetTimer(window, 6, 100000, CountingTimerProc), 6u);
    ASSERT_TRUE(PostMessageA(window, WM_TIMER, 5, proc));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_EQ(gTimerProcCalls, 1);
    // The id is 5, from the message's wParam, although the live timer is 6: the timer is matched
    // by its procedure, not by its id.
    EXPECT_EQ(gTimerProcId, 5u);
    EXPECT_TRUE(KillTimer(window, 6));
}

TEST_F(StandInWindows, TimerIdsAsWin32GivesThem) {
    ASSERT_NE(Register("Ids"), 0);
    HWND window = Create("Ids");
    EXPECT_EQ(SetTimer(window, 0, 10, nullptr), 1u);
    EXPECT_EQ(SetTimer(window, 42, 10, nullptr), 42u);
    EXPECT_EQ(SetTimer(window, 42, 50, nullptr), 42u) << "replaced, not added";
    // Without a window the requested 42 names no existing timer, so a fresh id is handed out. The
    // caller must keep it, as it is what KillTimer needs.
    const UINT_PTR threadTimer = SetTimer(nullptr, 42, 10, nullptr);
    EXPECT_NE(threadTimer, 0u);
    EXPECT_NE(threadTimer, 42u);
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
    SetLastError(0);
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x1234), 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(StandInWindows, GetMessageWaitsForTheNextTimer) {
    ASSERT_NE(Register("Waiting"), 0);
    HWND window = Create("Waiting");
    ASSERT_NE(SetTimer(window, 1, 30, nullptr), 0u);
    const DWORD start = GetTickCount();
    MSG msg{};
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    // The bound is 25 rather than 30 because the clock is read after the timer was set and
    // GetTickCount may advance in coarse steps.
    EXPECT_GE(GetTickCount() - start, 25u);
    // The timer is still running, but the quit request is delivered ahead of it and makes
    // GetMessageA answer FALSE.
    PostQuitMessage(0);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
}

// [SECTION] Message boxes

TEST(StandInMessageBox, WritesOneLineAndAnswersTheDefaultButton) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        // No button is pressed: the answer follows from the type alone. MB_YESNOCANCEL with
        // MB_DEFBUTTON3 picks the third button, hence IDCANCEL, and without a default flag the
        // first button is taken, so MB_YESNO gives IDYES.
        EXPECT_EQ(MessageBoxA(nullptr, "Window Creation Error.", "ERROR", c.type), c.answer);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Window Creation Error.\n");
    }
    ::testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "text", nullptr, MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: text\n");
    ::testing::internal::CaptureStderr();
    // Each carriage return and line feed becomes one space, so "\r\n" leaves two between the words
    // and the final "\n" leaves one before the line's own end.
    MessageBoxA(nullptr, "two\r\nlines\n", "A\ncaption", MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "A caption: two  lines \n")
        << "still one line";
}

} // namespace
