#include "winapi/WinUser.h"

HWND WINAPI FindWindowA(LPCSTR, LPCSTR) { return nullptr; }

// Win32 answers 0 for a message sent to a window that does not exist.
LRESULT WINAPI SendMessageA(HWND, UINT, WPARAM, LPARAM) { return 0; }
