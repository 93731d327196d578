// Stand-in window services for the debug channel: finding a window by class
// or title and sending it a message. This host has no windows yet, so
// FindWindowA finds nothing and SendMessageA delivers nothing.
// Reached only through winapi/Win32.h.
#pragma once

#include "winapi/WinTypes.h"

inline constexpr UINT WM_COPYDATA = 0x004A;

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
