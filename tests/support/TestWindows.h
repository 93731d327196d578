// Window-system helpers for tests on both targets: a class of this
// program's module and windows of it, the display-mode record, and the
// bytes of a .cur file. Nothing here cleans up: the caller destroys the
// windows and unregisters the class (or resets the stand-in).
#pragma once

#include "winapi/Win32.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tqtest {

// Where a test window goes, in screen coordinates.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 10;
    int height = 10;
};

// Registers `name` for this program's module; the atom, or 0 with the
// last error RegisterClassExA set.
ATOM RegisterWindowClass(const char* name, WNDPROC proc, UINT style = 0);
// A window of a class of this program's module; null as CreateWindowExA.
HWND CreateTestWindow(const char* className, DWORD style = WS_POPUP, const char* title = "t",
                      WindowPlace place = {}, DWORD exStyle = 0, HWND parent = nullptr);
// Both at once, for tests that need one window of a class of their own.
HWND OpenTestWindow(const char* className, WNDPROC proc, DWORD style = WS_POPUP,
                    const char* title = "t");

// What windows of RecordingProc receive, in order, and how they answer.
// Window procedures carry no context, so there is one per process; a
// test clears it in its set-up.
struct MessageRecorder {
    struct Received {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Received> received;
    LRESULT createAnswer = 0;      // for WM_CREATE
    LRESULT ncCreateAnswer = TRUE; // for WM_NCCREATE
    // Re-activates a window on its deactivation, as an application window does.
    bool reactivate = false;
    // The window destroys itself on this message; WM_NULL: never.
    UINT destroyOn = WM_NULL;

    void Clear() { *this = MessageRecorder(); }
    // The messages `window` received, in order.
    std::vector<UINT> Messages(HWND window) const;
    static bool Has(const std::vector<UINT>& messages, UINT message);
};
MessageRecorder& Recorder();
// Records into Recorder() and answers as it says; DefWindowProcA otherwise.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A full-screen mode request: size and colour depth, with dmFields naming
// exactly those three.
DEVMODEA DisplayMode(DWORD width, DWORD height, DWORD bits);

// A 32x32 monochrome cursor file, hot spot (3, 4), that Windows loads: ICONDIR, one entry, then a
// monochrome image (BITMAPINFOHEADER, palette, XOR and AND masks). `type`
// 1 makes it an icon file, `offset` moves the image's recorded start, and
// `dropped` cuts that many bytes off the end.
std::string CursorFileBytes(unsigned type = 2, unsigned offset = 22, std::size_t dropped = 0);

} // namespace tqtest
