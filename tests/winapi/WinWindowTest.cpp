// The stand-in's windows and classes where Windows cannot show them or
// Wine cannot check them: the messages and their order, windows that
// destroy themselves in a handler, activation, the default window
// procedure and message boxes. The values Windows shows are the contract
// suite's (Win32ContractTest), which runs here and under Wine.
#include "winapi/Win32.h"

#include "tests/support/StandInFixture.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using tqtest::Recorder;

using StandInWindows = tqtest::RecordingWindowsFixture;

// [SECTION] Classes

TEST_F(StandInWindows, ClassInfoComesBackWholeAndTheThirtyTwoBitRecordRegisters) {
    const ATOM atom = Register("TestClass", 0x6B);
    ASSERT_NE(atom, 0);
    // The record starts zeroed, cbSize included, so the size checked below can only have been
    // written by the call.
    WNDCLASSEXA found{};
    // The answer is compared with the atom itself, so a plain TRUE would fail here.
    EXPECT_EQ(GetClassInfoExA(GetModuleHandleA(nullptr), "TestClass", &found),
              static_cast<BOOL>(atom));
    EXPECT_EQ(found.cbSize, sizeof(WNDCLASSEXA)) << "filled in";

    WNDCLASSEXA narrow{};
    // Twelve fields of four bytes make 48. With eight-byte pointers the structure takes 80, so on
    // such a target registration has to accept a size smaller than its own sizeof.
    narrow.cbSize = 48; // the 32-bit record, as code for that target writes it
    narrow.lpfnWndProc = tqtest::RecordingProc;
    narrow.lpszClassName = "Other";
    EXPECT_NE(RegisterClassExA(&narrow), 0);
}

// [SECTION] Windows

TEST_F(StandInWindows, CreationSendsNcCreateThenCreate) {
    ASSERT_NE(Register("Styled"), 0);
    HWND window = tqtest::CreateTestWindow("Styled", 0xCA0000, "t", {10, 20, 300, 200}, 0,
                                           GetDesktopWindow());
    ASSERT_NE(window, nullptr);
    // The whole list is compared, so a size, move or show message sent during creation would fail
    // the test as surely as a wrong order.
    EXPECT_EQ(Recorder().Messages(window), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
}

TEST_F(StandInWindows, CreationFailsWithoutClassOrWhenTheProcedureRefuses) {
    // Cleared first, so that the code read after the failed creation cannot be left over from an
    // earlier call.
    SetLastError(0);
    EXPECT_EQ(Create("NoSuchClass"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

    ASSERT_NE(Register("Refusing"), 0);
    // An answer of -1 to WM_CREATE refuses the window after WM_NCCREATE has already accepted it,
    // so the half-made window still has to be torn down.
    Recorder().createAnswer = -1;
    EXPECT_EQ(Create("Refusing"), nullptr);
    // Create returned no handle, so the window is identified by the last message recorded.
    EXPECT_TRUE(Has(Recorder().Messages(Recorder().received.back().window), WM_NCDESTROY));
    // The first refusal is lifted so that only the earlier stage, WM_NCCREATE answered with FALSE,
    // can stop the second attempt.
    Recorder().createAnswer = 0;
    Recorder().ncCreateAnswer = FALSE;
    EXPECT_EQ(Create("Refusing"), nullptr);
    // Nothing is left behind: the class can go.
    EXPECT_TRUE(UnregisterClassA("Refusing", GetModuleHandleA(nullptr)));
}

TEST_F(StandInWindows, DestroyHidesDeactivatesThenDestroysChildrenAndDropsTheQueue) {
    ASSERT_NE(Register("Parent"), 0);
    HWND parent = Create("Parent");
    // The child uses the parent's class, so the same procedure records its messages too.
    HWND child = tqtest::CreateTestWindow("Parent", WS_CHILD, "c", {0, 0, 10, 10}, 0, parent);
    ASSERT_NE(child, nullptr);
    ShowWindow(parent, SW_SHOW);
    ASSERT_EQ(GetActiveWindow(), parent);
    // The posted message and the timer give the queue something to lose; without them the empty
    // queue checked at the end would prove nothing.
    ASSERT_TRUE(PostMessageA(parent, WM_USER, 1, 2));
    ASSERT_NE(SetTimer(parent, 5, 10, nullptr), 0u);
    // Creation and showing have sent messages of their own. Dropping them makes front() below the
    // first message of the destruction.
    Recorder().received.clear();

    ASSERT_TRUE(DestroyWindow(parent));
    const std::vector<UINT> got = Recorder().Messages(parent);
    // Hiding, deactivation, WM_DESTROY and WM_NCDESTROY make at least four. The bound also keeps
    // the size() - 2 index below from wrapping on a short list.
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got.front(), static_cast<UINT>(WM_WINDOWPOSCHANGED));
    EXPECT_EQ(got[got.size() - 2], static_cast<UINT>(WM_DESTROY));
    EXPECT_EQ(got.back(), static_cast<UINT>(WM_NCDESTROY));
    EXPECT_TRUE(Has(got, WM_ACTIVATE));
    // The exact list shows that the child is destroyed without being hidden or deactivated on its
    // own.
    EXPECT_EQ(Recorder().Messages(child), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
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

// destroyOn picks the message during which the window is destroyed. Whoever sent that message must
// find the window gone when the handler returns and stop there, leaving no activation on the dead
// handle.
TEST_F(StandInWindows, WindowsDestroyingThemselvesInAHandlerAreNotTouchedAgain) {
    ASSERT_NE(Register("Selfish"), 0);
    Recorder().destroyOn = WM_CREATE;
    // WS_VISIBLE would have creation go on to show the window, but it died in WM_CREATE, so the
    // answer has to be null.
    EXPECT_EQ(Create("Selfish", 0xCA0000 | WS_VISIBLE), nullptr);
    for (UINT message : {WM_SHOWWINDOW, WM_WINDOWPOSCHANGED, WM_ACTIVATE, WM_SETFOCUS}) {
        // Disarmed before each creation: in the first round destroyOn still holds WM_CREATE, and
        // the new window would not survive to be shown.
        Recorder().destroyOn = WM_NULL;
        HWND window = Create("Selfish");
        ASSERT_NE(window, nullptr);
        Recorder().destroyOn = message;
        ShowWindow(window, SW_SHOW);
        EXPECT_FALSE(IsWindow(window)) << "message " << message;
        EXPECT_EQ(GetActiveWindow(), nullptr) << "message " << message;
    }
    Recorder().destroyOn = WM_WINDOWPOSCHANGED;
    // Creation without WS_VISIBLE does not send the armed message, so this window lives until
    // SetWindowPos. That call still reports success although the window dies inside it.
    HWND moved = Create("Selfish");
    EXPECT_TRUE(SetWindowPos(moved, HWND_TOP, 1, 2, 3, 4, SWP_SHOWWINDOW));
    EXPECT_FALSE(IsWindow(moved));
}

TEST_F(StandInWindows, DefWindowProcCloseDestroysTheWindow) {
    ASSERT_NE(Register("Closing"), 0);
    HWND window = Create("Closing");
    EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    // Records are looked up by handle value, which still works once the window itself is gone.
    EXPECT_TRUE(Has(Recorder().Messages(window), WM_DESTROY));
}

TEST_F(StandInWindows, SystemCommandsOfTheDefaultProcedure) {
    ASSERT_NE(Register("Sys"), 0);
    HWND window = Create("Sys");
    Recorder().received.clear();
    // The low four bits of a system command are reserved for the system, so the default procedure
    // must mask them off before comparing. SC_MOVE | 2 has to act as SC_MOVE.
    DefWindowProcA(window, WM_SYSCOMMAND, SC_MOVE | 2, 0);
    EXPECT_EQ(Recorder().Messages(window), (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    Recorder().received.clear();
    DefWindowProcA(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    // The screen saver command is swallowed: nothing is sent on to the window.
    EXPECT_TRUE(Recorder().Messages(window).empty());
    DefWindowProcA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The command does not destroy the window directly. It sends WM_CLOSE through the window's own
    // procedure, which gives a program the chance to refuse.
    EXPECT_EQ(Recorder().Messages(window).front(), static_cast<UINT>(WM_CLOSE));
    EXPECT_FALSE(IsWindow(window)) << "WM_CLOSE reached the default procedure, which destroys";
}

TEST_F(StandInWindows, AltF4BecomesTheCloseCommand) {
    ASSERT_NE(Register("AltF4"), 0);
    HWND window = Create("AltF4");
    Recorder().received.clear();
    DefWindowProcA(window, WM_SYSKEYDOWN, VK_F4, 0x203E0001); // bit 29: Alt is down
    const std::vector<UINT> got = Recorder().Messages(window);
    ASSERT_GE(got.size(), 2u);
    // Each step goes back through the window's procedure: the key becomes WM_SYSCOMMAND, that
    // becomes WM_CLOSE, and the default answer to WM_CLOSE destroys the window.
    EXPECT_EQ(got[0], static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(got[1], static_cast<UINT>(WM_CLOSE));
    EXPECT_FALSE(IsWindow(window));

    HWND other = Create("AltF4");
    // The lParam differs from the one above in bit 29 alone, so that bit decides whether F4 closes
    // the window.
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
    Recorder().received.clear();
    // Focusing b activates it first, and that activation already focuses it
    // (so the answer is b, as in Wine).
    SetFocus(b);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_TRUE(Has(Recorder().Messages(a), WM_KILLFOCUS));
    EXPECT_TRUE(Has(Recorder().Messages(a), WM_ACTIVATE));
    EXPECT_TRUE(Has(Recorder().Messages(b), WM_SETFOCUS));
    // SetFocus answers with the previous holder of the focus, here b, and null takes the focus
    // from every window.
    EXPECT_EQ(SetFocus(nullptr), b);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(SetForegroundWindow(nullptr));
}

// [SECTION] Showing, positions, activation

TEST_F(StandInWindows, ShowingActivatesFocusesAndReportsPlacementOnce) {
    ASSERT_NE(Register("Shown"), 0);
    HWND window = Create("Shown");
    Recorder().received.clear();
    EXPECT_FALSE(ShowWindow(window, SW_SHOW)) << "it was hidden before";
    const std::vector<UINT> got = Recorder().Messages(window);
    for (UINT m :
         {WM_SHOWWINDOW, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE, WM_ACTIVATE, WM_SETFOCUS}) {
        EXPECT_TRUE(Has(got, m)) << "message " << m;
    }
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), window);
    for (const auto& r : Recorder().received) {
        if (r.message == WM_SIZE) {
            // 300x200 less the 3-pixel frame and the 19-pixel caption.
            EXPECT_EQ(LOWORD(r.lParam), 294);
            // The frame counts on both sides: 200 - 2 * 3 - 19 = 175, and for the width 300 - 2 *
            // 3 = 294.
            EXPECT_EQ(HIWORD(r.lParam), 175);
        }
    }
    // ShowWindow answers whether the window was visible before the call, not whether it succeeded,
    // so this repeated showing and the hiding below both give TRUE.
    EXPECT_TRUE(ShowWindow(window, SW_SHOW));
    Recorder().received.clear();
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_TRUE(Has(Recorder().Messages(window), WM_KILLFOCUS));
}

TEST_F(StandInWindows, SetWindowPosReportsTheMoveInClientCoordinates) {
    ASSERT_NE(Register("Placed"), 0);
    HWND window = Create("Placed", WS_POPUP);
    ShowWindow(window, SW_SHOW);
    Recorder().received.clear();
    // A popup without a frame has its client area at the window's own corner, so WM_MOVE should
    // carry exactly -50 and -60.
    ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, -50, -60, 2000, 1500, SWP_SHOWWINDOW));
    bool moved = false;
    for (const auto& rec : Recorder().received) {
        if (rec.message == WM_MOVE) {
            // Negative 16-bit coordinates arrive as their unsigned halves.
            EXPECT_EQ(LOWORD(rec.lParam), static_cast<WORD>(-50));
            EXPECT_EQ(static_cast<short>(HIWORD(rec.lParam)), -60);
            // Without this flag the test would pass when no WM_MOVE arrived, since the checks in
            // the loop would not run.
            moved = true;
        }
    }
    EXPECT_TRUE(moved);
}

TEST_F(StandInWindows, RectanglesReachingPastTheLargestLongEndAtIt) {
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    ASSERT_NE(Register("Far"), 0);
    // The right edge would be kMax - 10 + 1000, which overflows a LONG. It must stop at kMax while
    // the left edge stays where it was asked to be.
    HWND window =
        tqtest::CreateTestWindow("Far", WS_POPUP, "t", {kMax - 10, 5, 1000, 20}, 0, nullptr);
    ASSERT_NE(window, nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.left, kMax - 10);
    EXPECT_EQ(r.right, kMax);

    // The same limit has to hold when an existing window is moved: 100 + kMax also ends at kMax.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 100, 5, kMax, 20, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, kMax);
}

TEST_F(StandInWindows, ReactivatingOnDeactivationDoesNotRecurse) {
    ASSERT_NE(Register("Sticky"), 0);
    HWND first = Create("Sticky");
    HWND second = Create("Sticky");
    // With this set, a window that loses the activation asks for it back from inside the handler.
    // Granting that in the middle of a switch would make the two windows deactivate each other
    // without end.
    Recorder().reactivate = true;
    ShowWindow(first, SW_SHOW);
    ShowWindow(second, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), second);
    std::size_t activations = 0;
    for (const auto& r : Recorder().received) {
        activations += r.message == WM_ACTIVATE ? 1 : 0;
    }
    EXPECT_EQ(activations, 3u) << "first on, first off, second on; the re-activation is refused";
    // The refusal lasts only as long as the switch. A later request from outside succeeds and
    // answers with the window that was active before.
    EXPECT_EQ(SetActiveWindow(first), second);
    EXPECT_EQ(GetActiveWindow(), first);
}

// [SECTION] Message boxes

TEST(StandInMessageBox, WritesOneLineAndAnswersTheDefaultButton) {
    // The button set and the default-button flag choose the answer together: the third button of
    // Yes, No, Cancel is Cancel, and without a flag the first button counts. An icon flag alone
    // leaves the plain OK box.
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
        EXPECT_EQ(MessageBoxA(nullptr, "Window Creation Error.", "ERROR", c.type), c.answer);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Window Creation Error.\n");
    }
    ::testing::internal::CaptureStderr();
    // A null caption is replaced by "Error", the title Windows itself uses.
    MessageBoxA(nullptr, "text", nullptr, MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: text\n");
    ::testing::internal::CaptureStderr();
    // Each line-break character becomes one space, in the caption as in the text. "\r\n" therefore
    // leaves two spaces and the final "\n" a trailing one.
    MessageBoxA(nullptr, "two\r\nlines\n", "A\ncaption", MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "A caption: two  lines \n")
        << "still one line";
}

} // namespace
