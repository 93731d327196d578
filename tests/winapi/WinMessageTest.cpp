// The stand-in's message queue where Windows cannot show it or Wine cannot
// check it: the order of retrieval with timers, translation, other
// threads, timer procedures and waiting. The values Windows shows are the
// contract suite's (Win32ContractTest), which runs here and under Wine.
#include "winapi/Win32.h"

#include "tests/support/StandInFixture.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using tqtest::Recorder;

using StandInQueue = tqtest::RecordingWindowsFixture;

TEST_F(StandInQueue, PostedMessagesComeInOrderThenQuitThenTimers) {
    ASSERT_NE(Register("Queue"), 0);
    HWND window = Create("Queue");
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

TEST_F(StandInQueue, TranslateQueuesTheCharacterNext) {
    ASSERT_NE(Register("Keys"), 0);
    HWND window = Create("Keys");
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

TEST_F(StandInQueue, PostFromAnotherThreadWakesGetMessage) {
    ASSERT_NE(Register("Threads"), 0);
    HWND window = Create("Threads");
    std::thread poster([window] {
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

TEST_F(StandInQueue, WaitsEndOnceAMessageWaitsOrTheirTimeIsUp) {
    ASSERT_NE(Register("Waits"), 0);
    HWND window = Create("Waits");
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_ALLINPUT), WAIT_TIMEOUT);
    ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_TRUE(WaitMessage()) << "a message left in the queue ends the wait at once";
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    std::thread poster([window] {
        usleep(30 * 1000);
        EXPECT_TRUE(PostMessageA(window, WM_USER + 1, 0, 0));
    });
    EXPECT_TRUE(WaitMessage());
    poster.join();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);

    HANDLE handle = nullptr;
    SetLastError(0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &handle, FALSE, 0, QS_ALLINPUT), WAIT_FAILED)
        << "the stand-in waits on messages alone";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// [SECTION] Timers

int gTimerProcCalls = 0;
UINT_PTR gTimerProcId = 0;
void CALLBACK CountingTimerProc(HWND, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
    gTimerProcId = id;
    ++gTimerProcCalls;
}

TEST_F(StandInQueue, TimerProcedureIsCalledByDispatchNotTheWindow) {
    ASSERT_NE(Register("Timed"), 0);
    HWND window = Create("Timed");
    ASSERT_EQ(SetTimer(window, 8, 10, CountingTimerProc), 8u);
    gTimerProcCalls = 0;
    Recorder().received.clear();
    MSG msg{};
    for (int i = 0; i < 200 && gTimerProcCalls == 0; ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        usleep(1000);
    }
    EXPECT_EQ(gTimerProcCalls, 1);
    EXPECT_EQ(gTimerProcId, 8u);
    EXPECT_FALSE(Has(Recorder().Messages(window), WM_TIMER));
    EXPECT_TRUE(KillTimer(window, 8));
    SetLastError(0);
    EXPECT_FALSE(KillTimer(window, 8));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(StandInQueue, PostedTimerMessagesCallOnlyProceduresOfLiveTimers) {
    // Anyone may post WM_TIMER with any lParam; dispatching follows it only
    // when a timer was set with that procedure.
    ASSERT_NE(Register("PostedTimer"), 0);
    HWND window = Create("PostedTimer");
    gTimerProcCalls = 0;
    Recorder().received.clear();
    const auto proc = reinterpret_cast<LPARAM>(CountingTimerProc);
    MSG msg{};
    ASSERT_TRUE(PostMessageA(window, WM_TIMER, 5, proc));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_EQ(gTimerProcCalls, 0) << "no timer has this procedure";
    EXPECT_FALSE(Has(Recorder().Messages(window), WM_TIMER));

    ASSERT_EQ(SetTimer(window, 6, 100000, CountingTimerProc), 6u);
    ASSERT_TRUE(PostMessageA(window, WM_TIMER, 5, proc));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_EQ(gTimerProcCalls, 1);
    EXPECT_EQ(gTimerProcId, 5u);
    EXPECT_TRUE(KillTimer(window, 6));
}

TEST_F(StandInQueue, GetMessageWaitsForTheNextTimer) {
    ASSERT_NE(Register("Waiting"), 0);
    HWND window = Create("Waiting");
    ASSERT_NE(SetTimer(window, 1, 30, nullptr), 0u);
    const DWORD start = GetTickCount();
    MSG msg{};
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_GE(GetTickCount() - start, 25u);
    PostQuitMessage(0);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
}

// Wine answers ERROR_INVALID_HANDLE here; Windows and the stand-in the
// window handle's own code. The ids are the contract suite's.
TEST_F(StandInQueue, TimerOfAWindowThatIsNoneFails) {
    SetLastError(0);
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x1234), 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

} // namespace
