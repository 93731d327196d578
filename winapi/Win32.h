// The one header through which framework code reaches the Win32 API.
// On Windows it is <windows.h>; elsewhere it is our stand-in for the subset
// the framework calls, with the public names, types and constant values.
// Include this, never <windows.h> or a stand-in header directly.
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// timeGetTime; needs winmm at link time.
#include <mmsystem.h>
// CoInitialize and CoUninitialize; need ole32 at link time.
#include <objbase.h>
#else
#include "winapi/WinCom.h"
#include "winapi/WinCursor.h"
#include "winapi/WinDisplay.h"
#include "winapi/WinKernel.h"
#include "winapi/WinMM.h"
#include "winapi/WinMessage.h"
#include "winapi/WinTypes.h"
#include "winapi/WinWindow.h"
#endif

namespace tq::win32 {
// Whether top-level windows appear on a display a person sees: always on
// Windows; on the host once the first one was made on a real display
// (until then, and without one, windows are the stand-in's alone).
#if defined(_WIN32)
inline bool HasRealDisplay() {
    return true;
}
#else
bool HasRealDisplay();
#endif
} // namespace tq::win32
