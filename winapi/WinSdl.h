// The real display behind the stand-in's top-level windows: SDL2, loaded
// with dlopen when the first top-level window is made and a display is
// there (DISPLAY or WAYLAND_DISPLAY set, TQ_WIN32_DISPLAY not "null"), so a
// program that makes no window never loads it. Only the thread that loaded
// it gets real windows; SDL's types stay inside WinSdl.cpp. Internal to
// winapi/: the window system calls this, nothing else does.
#pragma once

#include "winapi/WinTypes.h"

#include <cstdint>
#include <vector>

namespace winapi::sdl {

// True when the real display is in use on the calling thread. The first
// call decides for the process (display there, library found, video
// started); later calls only read that, and other threads always get false.
bool Start();
// Without loading anything: whether Start has succeeded and this is the
// thread it ran on.
bool Started();

// What the display reports, in Win32's terms, for the window system to
// queue or send. Input arrives as the message itself (kPost).
struct Event {
    enum Kind {
        kPost,
        kClose,
        kMoved,
        kResized,
        kExposed,
        kFocus,
        kUnfocus,
        kMinimized,
        kRestored
    };
    Kind kind;
    HWND window;
    UINT message; // kPost
    WPARAM wParam;
    LPARAM lParam;
    int x, y; // kMoved: client origin on the screen; kResized: client size
};
// Takes what the display has for this thread's windows; does not block.
std::vector<Event> Pump();
// Blocks until the display has something or `ms` have passed.
void Wait(int ms);

// A window whose client area lies at `client` (screen coordinates).
// `classDoubleClicks` turns a second click into WM_*BUTTONDBLCLK.
bool Open(HWND window, const char* title, RECT client, bool bordered, bool resizable,
          bool classDoubleClicks);
void Close(HWND window);
bool IsReal(HWND window);
void SetTitle(HWND window, const char* title);
void Place(HWND window, RECT client);
void Show(HWND window, bool show);
// Raises the window and asks for the keyboard focus (SetForegroundWindow).
void Raise(HWND window);
void SetFrame(HWND window, bool bordered, bool resizable);
// Fullscreen at the current display mode, or back to a framed window.
void SetFullscreen(HWND window, bool fullscreen);

// Shows `width` x `height` pixels of 0x00RRGGBB, rows top to bottom, at the
// client origin; only the rectangle `dirty` is copied.
void Present(HWND window, const std::uint32_t* pixels, int width, int height, RECT dirty);

// The desktop's own mode, and whether the display offers a mode; false on
// other threads than Start's.
bool DesktopMode(int* width, int* height, int* bits);
bool HasMode(int width, int height, int bits);
// Switches the display (through the fullscreen windows) to the mode, or
// back to the desktop's for 0 x 0.
bool SetMode(int width, int height);

// The pointer: shown or hidden, the system cursor by its IDC_ number (0 for
// none: hidden; otherwise shown when `shown`), confined to a screen
// rectangle or freed (null).
void ShowPointer(bool show);
void SetPointer(int systemCursor, bool shown);
void ClipPointer(const RECT* rect);
// Where the pointer is on the screen; false without a display.
bool PointerPosition(POINT* point);

} // namespace winapi::sdl
