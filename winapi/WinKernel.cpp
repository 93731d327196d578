#include "winapi/WinKernel.h"

#include <mutex>
#include <new>

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque),
              "CRITICAL_SECTION storage too small for the host mutex");
static_assert(alignof(std::recursive_mutex) <= 16, "CRITICAL_SECTION storage misaligned");

static std::recursive_mutex* MutexOf(LPCRITICAL_SECTION section) {
    return std::launder(reinterpret_cast<std::recursive_mutex*>(section->opaque));
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
    new (section->opaque) std::recursive_mutex();
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) { MutexOf(section)->lock(); }

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) { MutexOf(section)->unlock(); }

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
    MutexOf(section)->~recursive_mutex();
}
