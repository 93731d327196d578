// Stand-in multimedia timer: timeGetTime, milliseconds since an arbitrary
// start, unsigned 32-bit and wrapping. Differences between two readings are
// only meaningful in unsigned 32-bit arithmetic.
// Reached only through winapi/Win32.h.
#pragma once

#include "winapi/WinTypes.h"

DWORD WINAPI timeGetTime();
