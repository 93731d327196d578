// What the stand-in's parts tell each other: the clock, this program's
// module, names, the screen, the window table and the cursors. Internal to
// winapi/.
#pragma once

#include "winapi/WinIpc.h"
#include "winapi/WinMessage.h"
#include "winapi/WinTypes.h"
#include "winapi/WinWindow.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A window of this process, or a stand-in for one of another process.
struct HWND__ {
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    UINT classStyle = 0;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr; // a parent window; null for top-level windows
    RECT rect{};           // the window rectangle, screen coordinates
    LONG id = 0;
    LONG userData = 0;
    std::thread::id owner;
    bool painted = false;
    bool invalid = false; // exposed or invalidated: WM_PAINT is due
    bool placed = false;  // WM_MOVE and WM_SIZE went out once
    bool real = false;    // shown on the real display (winapi/WinSdl.h)
    bool destroying = false;
    std::string remoteSocket; // set for windows of other processes
    winapi::ipc::Published published;
};

namespace winapi {

// GetTickCount without a trace of its own.
DWORD TickCount();

// This program's module handle.
HINSTANCE Self();

// Class names and titles compare as Win32 compares them: ASCII letters
// without regard to case.
bool SameName(const char* a, const std::string& b);

namespace display {
// The current display mode.
void Screen(int* width, int* height, int* bits);
// GetSystemMetrics without a trace of its own.
int Metric(int index);
// The frame AdjustWindowRectEx puts around a client rectangle.
void AddFrame(RECT* rect, DWORD style, bool menu, DWORD exStyle);
// Frees the window's device contexts and its pixels.
void ForgetWindow(HWND window);
// Shows the window's pixels again on the real display (after exposure).
void Repaint(HWND window);
void Reset();
} // namespace display

// The window table: classes and windows (winapi/WinWindow.cpp) with the
// queues and timers of their threads (winapi/WinMessage.cpp), under one
// mutex so that a window and everything queued for it go together.
namespace window {

struct WindowClass {
    std::string name;
    ATOM atom;
    WNDCLASSEXA info;
};

struct Posted {
    MSG msg;
    std::thread::id thread;
};

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    DWORD due;
    std::thread::id thread;
};

struct Quit {
    std::thread::id thread;
    int code;
};

// Reached from before main to the last exit action (the application
// object's teardown destroys its window), so it is never destroyed.
// Tables are guarded by `mutex`; no window procedure runs while it is held.
struct State {
    std::mutex mutex;
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<std::unique_ptr<HWND__>> windows;
    // Records of destroyed windows, kept a while so that no new window gets
    // the address (the handle) of one destroyed shortly before: a stale
    // handle then fails, as Windows' reuse counter makes it fail there.
    std::deque<std::unique_ptr<HWND__>> retired;
    std::vector<std::unique_ptr<HWND__>> remotes;
    std::deque<Posted> queue;
    std::vector<Timer> timers;
    std::vector<Quit> quits;
    HWND active = nullptr;
    HWND focus = nullptr;
    int activating = 0;
    UINT_PTR nextThreadTimer = 0x7FFF;
    ATOM nextAtom = 0xC000;
    HWND__ desktop;
};

State& S();

using Lock = std::unique_lock<std::mutex>;

bool IsLocalLocked(HWND window);
bool IsRemoteLocked(HWND window);
// A live window of this process; sets ERROR_INVALID_WINDOW_HANDLE if not.
bool Valid(HWND window);
// Calls the window's procedure with no lock held.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A window of this process that is not (yet) destroyed.
bool IsLiveWindow(HWND window);
HWND Desktop();
UINT ClassStyle(HWND window);
// Sends WM_DISPLAYCHANGE to the calling thread's top-level windows.
void SendDisplayChange(int bits, int width, int height);
// The client rectangle in screen coordinates; the lock is held.
RECT ClientOnScreenLocked(HWND window);
// Takes what the real display reports for this thread's windows: input is
// queued, moves, sizes, closes, exposure and focus are acted on. False when
// there was nothing.
bool TakeDisplayEvents();
// The fullscreen state of this thread's real popup windows follows a
// display-mode change (true) or its end (false).
void FollowDisplayMode(bool changed);

} // namespace window

namespace cursor {
void Reset();
} // namespace cursor

} // namespace winapi
