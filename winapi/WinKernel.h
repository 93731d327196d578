// Stand-in kernel services: critical sections over a real recursive mutex
// (Win32 critical sections may be re-entered by their owning thread).
// Reached only through winapi/Win32.h.
#pragma once

#include "winapi/WinTypes.h"

// Opaque storage for the mutex; InitializeCriticalSection constructs it in
// place and DeleteCriticalSection destroys it. Copying a live one is an error.
struct CRITICAL_SECTION {
    alignas(16) unsigned char opaque[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);
