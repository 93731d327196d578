// Stand-in kernel services: this program's module, critical sections over a
// real recursive mutex (Win32 critical sections may be re-entered by their
// owning thread), system information, the millisecond and high-resolution
// clocks, thread affinity, the last-error code, sleeping, moving files and
// console control handlers (which the host never calls: its interruptions
// are signals). Reached only through winapi/Win32.h.
#pragma once

#include "winapi/WinTypes.h"

#include <cstddef>

// The calling thread's last-error code, as in Win32. Stand-in calls set it
// only where they fail (Win32 leaves it alone on most successes, too).
void WINAPI SetLastError(DWORD errorCode);
DWORD WINAPI GetLastError();

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_MESSAGE_SYNC_ONLY = 1159;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_INVALID_CURSOR_HANDLE = 1402;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_INVALID_INDEX = 1413;
inline constexpr DWORD ERROR_DC_NOT_FOUND = 1425;
inline constexpr DWORD ERROR_NO_SYSTEM_RESOURCES = 1450;
inline constexpr DWORD ERROR_TIMEOUT = 1460;
inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;

// Null names this program. The stand-in has no other modules: any name
// fails with ERROR_MOD_NOT_FOUND.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);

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

// Field for field the Win32 record, so code that fills or reads it is the
// same on both targets.
// The obsolete dwOemId alias of the first two words is left out.
struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
static_assert(offsetof(SYSTEM_INFO, dwPageSize) == 4, "Win32 SYSTEM_INFO layout");
static_assert(offsetof(SYSTEM_INFO, lpMinimumApplicationAddress) == sizeof(void*),
              "Win32 SYSTEM_INFO layout");
static_assert(offsetof(SYSTEM_INFO, dwNumberOfProcessors) == 4 * sizeof(void*),
              "Win32 SYSTEM_INFO layout");
static_assert(offsetof(SYSTEM_INFO, wProcessorLevel) == 4 * sizeof(void*) + 12,
              "Win32 SYSTEM_INFO layout");
static_assert(sizeof(SYSTEM_INFO) == 4 * sizeof(void*) + 16, "Win32 SYSTEM_INFO layout");

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
inline constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;
inline constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
inline constexpr DWORD PROCESSOR_AMD_X8664 = 8664;

// Page size and processor count from sysconf; level and revision from the
// first processor in /proc/cpuinfo (family; model << 8 | stepping), 0 where
// the host does not say.
void WINAPI GetSystemInfo(LPSYSTEM_INFO info);

// Milliseconds of the host's monotonic clock, wrapping at 2^32 like Win32's.
DWORD WINAPI GetTickCount();

// The high-resolution counter is the monotonic clock in nanoseconds, so the
// frequency is always 1e9. Both always succeed.
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);

// A pseudo-handle meaning "the calling thread", as in Win32; never closed.
HANDLE WINAPI GetCurrentThread();

// Restricts the calling thread to the processors in `mask` (bit i =
// processor i) and returns its previous mask; 0 on failure, which leaves the
// affinity unchanged (another thread's handle, an empty mask, no allowed
// processor in it). Processors beyond the mask's width are not represented.
DWORD_PTR WINAPI SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);

// Moves a file; with MOVEFILE_REPLACE_EXISTING an existing target is
// replaced in one step (rename). FALSE on failure, with errno set.
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
BOOL WINAPI MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags);

// Suspends the calling thread for `milliseconds`, or for ever with INFINITE;
// a signal handled meanwhile does not cut the wait short.
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
void WINAPI Sleep(DWORD milliseconds);

// Console control events and their handlers. The host has no console events
// (Ctrl+C, a closed terminal and a stop arrive as signals), so a handler is
// accepted and never called.
inline constexpr DWORD CTRL_C_EVENT = 0;
inline constexpr DWORD CTRL_BREAK_EVENT = 1;
inline constexpr DWORD CTRL_CLOSE_EVENT = 2;
using PHANDLER_ROUTINE = BOOL(WINAPI*)(DWORD ctrlType);
BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
