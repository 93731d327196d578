// Stand-in cursors and icons: shared system cursors, cursors read from
// .cur files, the current cursor, its display count and its clip.
// Reached only through winapi/Win32.h.
#pragma once

#include "winapi/WinTypes.h"

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDI_ERROR IDI_HAND
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK

// LoadCursorA(null, IDC_*) answers shared system cursors, the same handle
// every time; DestroyCursor leaves them alone. This program's module holds
// no resources, so a module's cursor or icon fails with
// ERROR_RESOURCE_DATA_NOT_FOUND.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
// Reads the file's .cur header (reserved 0, type 2, a directory whose
// images lie inside the file) and fails on anything else.
HCURSOR WINAPI LoadCursorFromFileA(LPCSTR fileName);
BOOL WINAPI DestroyCursor(HCURSOR cursor);
// Returns the previous cursor (null at first).
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor();
// Returns the new display count, which starts at 0 (a mouse is present).
int WINAPI ShowCursor(BOOL show);
// Null releases the clip; a rectangle is clipped to the screen.
BOOL WINAPI ClipCursor(const RECT* rect);
BOOL WINAPI GetClipCursor(LPRECT rect);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
