// What the stand-in's parts tell each other: the clock, the screen, the
// windows and device contexts. Internal to winapi/.
#pragma once

#include "winapi/WinTypes.h"

namespace winapi {

// GetTickCount without a trace of its own.
DWORD TickCount();

namespace display {
// The current display mode.
void Screen(int* width, int* height, int* bits);
// GetSystemMetrics without a trace of its own.
int Metric(int index);
// The frame AdjustWindowRectEx puts around a client rectangle.
void AddFrame(RECT* rect, DWORD style, bool menu, DWORD exStyle);
// Frees the window's device contexts.
void ForgetWindow(HWND window);
void Reset();
} // namespace display

namespace user {
// A window of this process that is not (yet) destroyed.
bool IsLiveWindow(HWND window);
HWND Desktop();
UINT ClassStyle(HWND window);
// Sends WM_DISPLAYCHANGE to the calling thread's top-level windows.
void SendDisplayChange(int bits, int width, int height);
} // namespace user

namespace cursor {
void Reset();
} // namespace cursor

} // namespace winapi
