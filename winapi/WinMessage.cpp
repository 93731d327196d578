// [SECTION] Sending
// [SECTION] Posting and the message queue
// [SECTION] Timers
#include "winapi/WinMessage.h"

#include "winapi/WinInternal.h"
#include "winapi/WinIpc.h"
#include "winapi/WinKernel.h"
#include "winapi/WinSdl.h"
#include "winapi/WinTrace.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace {

using winapi::trace::Call;
using winapi::trace::Handle;
using winapi::trace::Message;
using winapi::window::IsLocalLocked;
using winapi::window::IsRemoteLocked;
using winapi::window::Lock;
using winapi::window::Quit;
using winapi::window::S;
using winapi::window::Send;
using winapi::window::Timer;
using winapi::window::Valid;

// Sent messages wait this long for a window of another process.
constexpr unsigned kRemoteSendBoundMs = 1000;
// GetMessageA looks at the other threads' posts at least this often.
constexpr int kWaitSliceMs = 20;
// With a real display, the waits for it and for other processes take
// turns in slices this long, as neither sees the other's wake-ups.
constexpr int kDisplaySliceMs = 10;

// Messages whose lParam points into the sender's memory cannot be posted.
bool CarriesPointer(UINT message) {
    // WM_CREATE, WM_NCCREATE and the rest listed here carry an address in lParam that is only good
    // while the sender waits. PostMessageA refuses them and DeliverPosted drops them, so a message
    // added here is barred on both paths at once.
    return message == WM_CREATE || message == WM_NCCREATE || message == WM_GETMINMAXINFO ||
           message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED ||
           message == WM_COPYDATA;
}

// Handed to winapi::ipc::ServeOne as a callback with the receiving window as context. The window
// procedure runs inside this call, and its return value becomes the answer to the copy.
LRESULT DeliverCopyData(void* context, WPARAM wParam, COPYDATASTRUCT* data) {
    auto* window = static_cast<HWND>(context);
    // Serving an earlier message may have destroyed the window, so it is checked again before its
    // procedure runs.
    if (!winapi::window::IsLiveWindow(window)) {
        return 0;
    }
    return Send(window, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(data));
}

// The counterpart for posted messages: nothing is run here, the message only joins the queue, and
// the owner thread finds it on its next Take.
void DeliverPosted(void* context, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* window = static_cast<HWND>(context);
    // Our senders refuse these; a frame that carries one anyway would hand
    // the window procedure a pointer into nobody's memory.
    if (CarriesPointer(message)) {
        return;
    }
    // The lock spans both the check and the push, so the window cannot go away before its owner is
    // read.
    Lock lock(S().mutex);
    if (window == nullptr || !IsLocalLocked(window)) {
        return;
    }
    // The message is stamped with this process's tick count on arrival, not with a time from the
    // sender.
    S().queue.push_back(
        {{window, message, wParam, lParam, winapi::TickCount(), {0, 0}}, window->owner});
}

// Handles messages sent or posted from other processes to this thread's
// windows; waits up to timeoutMs (-1: without end) for the first one.
// False when none arrived.
bool ServeSent(int timeoutMs) {
    std::vector<pollfd> fds;
    std::vector<HWND> owners;
    {
        // Only sockets of windows made by the calling thread are gathered, so a window's procedure
        // runs on the thread that owns it. The lock ends with this block: poll may block, and
        // DeliverPosted takes the same mutex.
        Lock lock(S().mutex);
        for (const auto& w : S().windows) {
            if (w->published.listenFd >= 0 && w->owner == std::this_thread::get_id()) {
                fds.push_back({w->published.listenFd, POLLIN, 0});
                owners.push_back(w.get());
            }
        }
    }
    if (fds.empty()) {
        // Without a socket there is nothing to watch, but the time must still pass, or GetMessageA
        // would spin through its loop. A timeout of 0 or -1 returns at once here.
        if (timeoutMs > 0) {
            ::poll(nullptr, 0, timeoutMs);
        }
        return false;
    }
    // Zero is a timeout and a negative value a failure, such as an interruption by a signal. Both
    // count as nothing served; callers that wait do so in a loop and come back.
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) {
        return false;
    }
    bool served = false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // The pointers were collected before the lock was released, and a message served earlier
        // in this loop may have destroyed one of the windows.
        if ((fds[i].revents & POLLIN) != 0 && winapi::window::IsLiveWindow(owners[i])) {
            // ServeOne stands left of || on purpose: the other way round, the first success would
            // short-circuit and leave the remaining sockets unserved.
            served = winapi::ipc::ServeOne(fds[i].fd, DeliverCopyData, DeliverPosted, owners[i]) ||
                     served;
        }
    }
    return served;
}

// [SECTION] Sending

// SendMessageTimeoutA without a trace of its own.
LRESULT SendTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs,
                    DWORD_PTR* result) {
    // Shared by SendMessageA and SendMessageTimeoutA. The return value tells whether the message
    // was delivered, *result what the window answered: a procedure that answers 0 gives a return
    // of 1 with *result 0.
    LRESULT answer = 0;
    bool delivered = false;
    bool remote = false;
    {
        // Only the kind of window is settled under the lock. Send runs a window procedure, which
        // may well call back into these functions, so it is called after the block has ended.
        Lock lock(S().mutex);
        delivered = window != nullptr && IsLocalLocked(window);
        remote = window != nullptr && IsRemoteLocked(window);
    }
    if (delivered) {
        // Local delivery makes no use of timeoutMs; the bound applies to the socket path below.
        answer = Send(window, message, wParam, lParam);
    } else if (remote && message == WM_COPYDATA && lParam != 0) {
        // Any other message to a remote window, or a WM_COPYDATA without data, skips this branch
        // and stays undelivered.
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        delivered =
            winapi::ipc::SendCopyData(window->remoteSocket, wParam, *data, timeoutMs, &answer);
    }
    if (result != nullptr) {
        *result = delivered ? static_cast<DWORD_PTR>(answer) : 0;
    }
    return delivered ? 1 : 0;
}

} // namespace

LRESULT WINAPI SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT flags, UINT timeoutMs, DWORD_PTR* result) {
    // A true return from Call makes the function take its failure path before any work is done.
    // The functions below with an error code in Call follow the same pattern.
    if (Call("SendMessageTimeoutA", ERROR_TIMEOUT, "%s, %s, %#llx, %#llx, %#x, %u",
             Handle(window).c_str(), Message(message).c_str(),
             static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam),
             flags, timeoutMs)) {
        if (result != nullptr) {
            *result = 0;
        }
        return 0;
    }
    return SendTimeout(window, message, wParam, lParam, timeoutMs, result);
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Call("SendMessageA", 0, "%s, %s, %#llx, %#llx", Handle(window).c_str(),
         Message(message).c_str(), static_cast<unsigned long long>(wParam),
         static_cast<unsigned long long>(lParam));
    // An undelivered message leaves 0 here, which a caller cannot tell from a window that answered
    // 0.
    DWORD_PTR result = 0;
    SendTimeout(window, message, wParam, lParam, kRemoteSendBoundMs, &result);
    return static_cast<LRESULT>(result);
}

// [SECTION] Posting and the message queue

namespace {

// Messages made here carry a fixed position of (0, 0) in pt, so code reading msg.pt learns nothing
// about the pointer.
POINT CursorPoint() {
    return {0, 0};
}

// Both bounds are inclusive, and 0 with 0 means no filter: WM_KEYFIRST to WM_KEYLAST lets 0x0100
// through 0x0109 pass.
bool InRange(UINT message, UINT low, UINT high) {
    return (low == 0 && high == 0) || (message >= low && message <= high);
}

// A null filter accepts every target, -1 only thread messages that have no window, and a real
// handle only that exact window.
bool ForWindow(HWND target, HWND filter) {
    if (filter == nullptr) {
        return true;
    }
    if (filter == reinterpret_cast<HWND>(-1)) {
        return target == nullptr;
    }
    return target == filter;
}

// The signed difference keeps the comparison right when the tick count wraps: with now 5 and due
// 0xFFFFFFFB, now - due is 10, so the timer is due. It holds as long as the two lie less than 2^31
// ms apart, which the clamp in SetTimer ensures for a new timer.
bool Due(DWORD now, DWORD due) {
    return static_cast<std::int32_t>(now - due) >= 0;
}

// PeekMessageA without a trace; the order of Win32: posted, quit, timers.
// *handled (when given) tells whether a message sent from another process
// or an event of the display was handled on the way.
bool Take(LPMSG msg, HWND window, UINT low, UINT high, UINT remove, bool* handled = nullptr) {
    bool served = false;
    // Runs until no socket has anything ready, and before the lock is taken, because window
    // procedures run inside. Posts from other processes thus reach the queue before it is
    // searched.
    while (ServeSent(0)) {
        served = true;
    }
    // TakeDisplayEvents comes first in the expression so that it is called even when something was
    // already served.
    served = winapi::window::TakeDisplayEvents() || served;
    if (handled != nullptr) {
        *handled = served;
    }
    Lock lock(S().mutex);
    const auto self = std::this_thread::get_id();
    const DWORD now = winapi::TickCount();
    // One queue holds the messages of all threads, so each entry is matched by thread too. The
    // search starts at the front, which keeps posting order and lets TranslateMessage put a
    // character ahead.
    for (auto it = S().queue.begin(); it != S().queue.end(); ++it) {
        if (it->thread == self && ForWindow(it->msg.hwnd, window) &&
            InRange(it->msg.message, low, high)) {
            *msg = it->msg;
            if ((remove & PM_REMOVE) != 0) {
                // Erasing invalidates the iterator; the message has been copied already and the
                // loop is left at once.
                S().queue.erase(it);
            }
            return true;
        }
    }
    for (auto it = S().quits.begin(); it != S().quits.end(); ++it) {
        // The window filter is not applied to WM_QUIT, so a loop that retrieves for one window
        // still ends. The quit is reached only when no posted message matches.
        if (it->thread == self && InRange(WM_QUIT, low, high)) {
            *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(it->code), 0, now, CursorPoint()};
            if ((remove & PM_REMOVE) != 0) {
                S().quits.erase(it);
            }
            return true;
        }
    }
    // As in Win32, WM_PAINT stays due until the window is painted.
    for (const auto& w : S().windows) {
        // PM_REMOVE has no effect on this message: only clearing the window's invalid state stops
        // it from coming back. Until then it also keeps this thread's timers waiting, unless the
        // filter excludes it.
        if (w->invalid && w->owner == self && !w->destroying && (w->style & WS_VISIBLE) != 0 &&
            ForWindow(w.get(), window) && InRange(WM_PAINT, low, high)) {
            *msg = {w.get(), WM_PAINT, 0, 0, now, CursorPoint()};
            return true;
        }
    }
    Timer* next = nullptr;
    for (Timer& t : S().timers) {
        // Picks the timer that has been due longest; on a tie the later entry wins. With now 100
        // and due times 90, 70 and 70, the third is chosen.
        if (t.thread == self && ForWindow(t.window, window) && InRange(WM_TIMER, low, high) &&
            Due(now, t.due) && (next == nullptr || Due(next->due, t.due))) {
            next = &t;
        }
    }
    if (next != nullptr) {
        *msg = {next->window, WM_TIMER,     next->id, reinterpret_cast<LPARAM>(next->proc),
                now,          CursorPoint()};
        if ((remove & PM_REMOVE) != 0) {
            // The next interval counts from now, not from the missed due time, so missed ticks are
            // not made up: a 10 ms timer due at 100 and taken at 155 is next due at 165. Without
            // PM_REMOVE it stays due.
            next->due = now + next->elapse;
        }
        return true;
    }
    return false;
}

// Looks through the timers of all threads and windows, not just the one named in the message. The
// lock is released on return, so the procedure can then be called without it.
bool IsTimerProcedure(TIMERPROC proc) {
    Lock lock(S().mutex);
    return std::any_of(S().timers.begin(), S().timers.end(),
                       [proc](const Timer& t) { return t.proc == proc; });
}

// How long GetMessageA may wait before a timer of this thread is due.
int WaitMs() {
    Lock lock(S().mutex);
    const DWORD now = winapi::TickCount();
    int wait = kWaitSliceMs;
    for (const Timer& t : S().timers) {
        if (t.thread == std::this_thread::get_id()) {
            // Signed, so an overdue timer gives a negative rest, which becomes 0. A timer due in 7
            // ms gives a wait of 7, one due in 300 ms the 20 ms slice.
            const auto left = static_cast<std::int32_t>(t.due - now);
            wait = std::min(wait, std::max(left, 0));
        }
    }
    return wait;
}

// Waits up to ms (at most a slice) for something from another process or
// the display.
void AwaitInput(int ms) {
    // Without a display the whole wait can be spent on the sockets. With one, the sockets are only
    // glanced at and the display gets the wait, cut to 10 ms so that the sockets get their next
    // turn soon.
    if (!winapi::sdl::Started()) {
        ServeSent(ms);
        return;
    }
    if (!ServeSent(0)) {
        winapi::sdl::Wait(std::min(ms, kDisplaySliceMs));
    }
}

} // namespace

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Call("PostMessageA", ERROR_NOT_ENOUGH_QUOTA, "%s, %s, %#llx, %#llx", Handle(window).c_str(),
             Message(message).c_str(), static_cast<unsigned long long>(wParam),
             static_cast<unsigned long long>(lParam))) {
        return FALSE;
    }
    if (CarriesPointer(message)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    std::string socket;
    {
        Lock lock(S().mutex);
        const DWORD now = winapi::TickCount();
        // A null window means a thread message for the caller's own queue, which is also the only
        // thread such a post can reach.
        if (window == nullptr) {
            S().queue.push_back({{nullptr, message, wParam, lParam, now, CursorPoint()},
                                 std::this_thread::get_id()});
            return TRUE;
        }
        if (IsLocalLocked(window)) {
            // Queued under the owner's thread id, so any thread may post to the window but only
            // its owner retrieves the message.
            S().queue.push_back(
                {{window, message, wParam, lParam, now, CursorPoint()}, window->owner});
            return TRUE;
        }
        if (!IsRemoteLocked(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The name is copied under the lock and used after it is released: the post to the other
        // process may take up to kRemoteSendBoundMs, and other threads must not be held up that
        // long.
        socket = window->remoteSocket;
    }
    if (!winapi::ipc::PostToWindow(socket, message, wParam, lParam, kRemoteSendBoundMs)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    Call("PostQuitMessage", 0, "%d", exitCode);
    Lock lock(S().mutex);
    // There is at most one pending quit per thread. Calling with 1 and then 2 before retrieval
    // yields a single WM_QUIT with wParam 2.
    for (Quit& q : S().quits) {
        if (q.thread == std::this_thread::get_id()) {
            q.code = exitCode;
            return;
        }
    }
    S().quits.push_back({std::this_thread::get_id(), exitCode});
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (Call("PeekMessageA", ERROR_SUCCESS, "%s, %#x, %#x, %#x", Handle(window).c_str(), filterMin,
             filterMax, removeMsg)) {
        return FALSE;
    }
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Take(msg, window, filterMin, filterMax, removeMsg) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (Call("GetMessageA", ERROR_INVALID_PARAMETER, "%s, %#x, %#x", Handle(window).c_str(),
             filterMin, filterMax)) {
        // The result has three values: a loop that tests only for nonzero takes -1 for a message
        // and goes on with a msg that was not filled in.
        return -1;
    }
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Take and the wait alternate because a post by another thread only touches the queue and
    // wakes nobody; the short slices let it be noticed.
    while (!Take(msg, window, filterMin, filterMax, PM_REMOVE)) {
        AwaitInput(WaitMs());
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

namespace {

// True once a message waits or a sent one was handled (a close sets a
// flag the caller looks at); false when `bound` ms passed first (INFINITE:
// never).
bool AwaitMessage(DWORD bound) {
    // Bound 0 makes this a plain check: Take runs once, then spent 0 >= 0 ends it.
    const DWORD start = winapi::TickCount();
    MSG msg;
    for (;;) {
        bool handled = false;
        // PM_NOREMOVE leaves the message for the caller's own retrieval; msg is only scratch space
        // here.
        if (Take(&msg, nullptr, 0, 0, PM_NOREMOVE, &handled) || handled) {
            return true;
        }
        int wait = WaitMs();
        if (bound != INFINITE) {
            // Unsigned subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is
            // 32 ms.
            const DWORD spent = winapi::TickCount() - start;
            if (spent >= bound) {
                return false;
            }
            // Capped before the cast, since a large rest would otherwise turn negative, win the
            // min and reach poll as a wait without end.
            wait = std::min(wait, static_cast<int>(std::min<DWORD>(bound - spent, 0x7FFFFFFF)));
        }
        AwaitInput(wait);
    }
}

} // namespace

BOOL WINAPI WaitMessage() {
    if (Call("WaitMessage", ERROR_INVALID_PARAMETER, "%s", "")) {
        return FALSE;
    }
    return AwaitMessage(INFINITE) ? TRUE : FALSE;
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD milliseconds, DWORD wakeMask) {
    if (Call("MsgWaitForMultipleObjects", ERROR_INVALID_PARAMETER, "%u, %s, %d, %u, %#x", count,
             handles != nullptr ? "handles" : "null", waitAll, milliseconds, wakeMask)) {
        return WAIT_FAILED;
    }
    if (count != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return AwaitMessage(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (Call("TranslateMessage", ERROR_SUCCESS, "%s",
             msg != nullptr ? Message(msg->message).c_str() : "null")) {
        return FALSE;
    }
    // The range 0x0100 to 0x0105 also spans WM_CHAR and WM_DEADCHAR, so they are excluded by name.
    // What remains is the down and up messages of plain and system keys.
    if (msg == nullptr || msg->message < WM_KEYDOWN || msg->message > WM_SYSKEYUP ||
        msg->message == WM_CHAR || msg->message == WM_DEADCHAR || msg->message == WM_SYSCHAR) {
        return FALSE;
    }
    {
        // The display types the characters of a real window's keys itself
        // (with Shift and the layout), right behind the key.
        Lock lock(S().mutex);
        if (msg->hwnd != nullptr && IsLocalLocked(msg->hwnd) && msg->hwnd->real) {
            return TRUE;
        }
    }
    // Key releases post no character but still return TRUE.
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        const auto key = static_cast<int>(msg->wParam);
        // Stays -1 for keys that type nothing, such as VK_F1 or VK_LEFT.
        int ch = -1;
        if (key >= 'A' && key <= 'Z') {
            // Letter key codes equal the capitals, so 0x41 becomes 'a', 0x61. Digits, space and
            // the control keys below already equal their character codes.
            ch = key - 'A' + 'a';
        } else if ((key >= '0' && key <= '9') || key == VK_SPACE) {
            ch = key;
        } else if (key == VK_RETURN || key == VK_BACK || key == VK_TAB || key == VK_ESCAPE) {
            ch = key;
        } else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) {
            // VK_NUMPAD0 + 7 gives '7'.
            ch = '0' + key - VK_NUMPAD0;
        }
        if (ch >= 0) {
            const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
            Lock lock(S().mutex);
            // Retrieved next, before anything posted earlier.
            S().queue.push_front(
                {{msg->hwnd, charMessage, static_cast<WPARAM>(ch), msg->lParam, msg->time, msg->pt},
                 std::this_thread::get_id()});
        }
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    Call("DispatchMessageA", 0, "%s, %s, %#llx, %#llx",
         msg != nullptr ? Handle(msg->hwnd).c_str() : "null",
         msg != nullptr ? Message(msg->message).c_str() : "null",
         msg != nullptr ? static_cast<unsigned long long>(msg->wParam) : 0ull,
         msg != nullptr ? static_cast<unsigned long long>(msg->lParam) : 0ull);
    if (msg == nullptr) {
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Anyone can post WM_TIMER with any lParam: as Windows does, only a
        // procedure some timer was set with is called, and nothing else is.
        auto* proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // If the timer was killed between retrieval and dispatch and no other timer uses the
        // procedure, the message is dropped.
        if (IsTimerProcedure(proc)) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, winapi::TickCount());
        }
        return 0;
    }
    // The window may have been destroyed since the message was retrieved.
    if (!winapi::window::IsLiveWindow(msg->hwnd)) {
        return 0;
    }
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// [SECTION] Timers

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    if (Call("SetTimer", ERROR_NO_SYSTEM_RESOURCES, "%s, %llu, %u, %s", Handle(window).c_str(),
             static_cast<unsigned long long>(id), elapseMs,
             Handle(reinterpret_cast<const void*>(proc)).c_str())) {
        return 0;
    }
    if (window != nullptr && !Valid(window)) {
        return 0;
    }
    // An interval of 0 becomes 10 ms. The upper limit of 0x7FFFFFFF is the longest distance the
    // signed comparison in Due can tell from a time already past.
    const UINT elapse = std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    Lock lock(S().mutex);
    const auto self = std::this_thread::get_id();
    const DWORD due = winapi::TickCount() + elapse;
    for (Timer& t : S().timers) {
        // A window's timer is found from whichever thread calls, a timer without a window only by
        // the thread that set it.
        if (t.window == window && t.id == id && (window != nullptr || t.thread == self)) {
            // Interval, procedure and due time start afresh, while the thread that receives the
            // ticks stays the same.
            t = {window, id, elapse, proc, due, t.thread};
            return window != nullptr ? (id != 0 ? id : 1) : id;
        }
    }
    if (window == nullptr) {
        // The caller's id matched no timer of this thread and is dropped for one from a counter
        // that runs downwards; the returned value is the one KillTimer needs.
        id = S().nextThreadTimer--;
    }
    // Ticks go to the window's owner even when another thread sets the timer.
    S().timers.push_back({window, id, elapse, proc, due, window != nullptr ? window->owner : self});
    return id != 0 ? id : 1;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    if (Call("KillTimer", ERROR_INVALID_PARAMETER, "%s, %llu", Handle(window).c_str(),
             static_cast<unsigned long long>(id))) {
        return FALSE;
    }
    if (window != nullptr && !Valid(window)) {
        return FALSE;
    }
    Lock lock(S().mutex);
    const auto self = std::this_thread::get_id();
    for (auto it = S().timers.begin(); it != S().timers.end(); ++it) {
        if (it->window == window && it->id == id && (window != nullptr || it->thread == self)) {
            // Take builds WM_TIMER from this list on demand, so no tick is left behind in the
            // queue to be cleared.
            S().timers.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
