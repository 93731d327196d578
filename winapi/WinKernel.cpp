#include "winapi/WinKernel.h"

#include "winapi/WinInternal.h"
#include "winapi/WinTrace.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

// [SECTION] Critical sections

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque),
              "CRITICAL_SECTION storage too small for the host mutex");
static_assert(alignof(std::recursive_mutex) <= 16, "CRITICAL_SECTION storage misaligned");

// The mutex was built by placement new inside a raw buffer, and launder makes the cast pointer
// valid for reaching it. Usable only between InitializeCriticalSection and DeleteCriticalSection.
static std::recursive_mutex* MutexOf(LPCRITICAL_SECTION section) {
    return std::launder(reinterpret_cast<std::recursive_mutex*>(section->opaque));
}

using winapi::trace::Call;

// [SECTION] Last error

namespace {
// Kept per thread, so an error set on one thread cannot overwrite what another is about to read.
thread_local DWORD tLastError = 0;
} // namespace

void WINAPI SetLastError(DWORD errorCode) {
    tLastError = errorCode;
}

DWORD WINAPI GetLastError() {
    return tLastError;
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
    Call("InitializeCriticalSection", 0, "%p", static_cast<const void*>(section));
    // Builds the mutex in the caller's storage without allocating. The structure must then stay at
    // its address, because a mutex cannot be moved or copied.
    new (section->opaque) std::recursive_mutex();
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
    Call("EnterCriticalSection", 0, "%p", static_cast<const void*>(section));
    // The mutex is recursive: a thread that already owns the section enters again without
    // blocking, and must leave as many times as it entered.
    MutexOf(section)->lock();
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
    Call("LeaveCriticalSection", 0, "%p", static_cast<const void*>(section));
    MutexOf(section)->unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
    Call("DeleteCriticalSection", 0, "%p", static_cast<const void*>(section));
    // Ends the mutex's lifetime but frees no memory. No thread may still hold the section, as
    // destroying a locked mutex is undefined.
    MutexOf(section)->~recursive_mutex();
}

// [SECTION] System information

namespace {

#if defined(__x86_64__)
// Chosen at compile time, so GetSystemInfo reports the architecture this code was built for.
constexpr WORD kArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
constexpr DWORD kProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__i386__)
constexpr WORD kArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
constexpr DWORD kProcessorType = PROCESSOR_INTEL_PENTIUM;
#elif defined(__aarch64__)
constexpr WORD kArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
constexpr DWORD kProcessorType = 0;
#elif defined(__arm__)
constexpr WORD kArchitecture = PROCESSOR_ARCHITECTURE_ARM;
constexpr DWORD kProcessorType = 0;
#else
constexpr WORD kArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
constexpr DWORD kProcessorType = 0;
#endif

// Linux's default lowest mappable address (vm.mmap_min_addr), which is also
// Win32's; the highest is the top of the default user address space.
constexpr std::uintptr_t kLowestUserAddress = 0x10000;
constexpr std::uintptr_t kHighestUserAddress =
    sizeof(void*) == 8 ? static_cast<std::uintptr_t>(0x00007FFFFFFFEFFFull) : 0xBFFFFFFFu;

constexpr unsigned kMaskBits = 8 * sizeof(DWORD_PTR);

// Sets one bit per processor: 8 gives 0xFF. The guard is needed because shifting by the full width
// of the type is undefined; at that count or above, every bit is set.
DWORD_PTR LowMask(DWORD processors) {
    return processors >= kMaskBits ? ~DWORD_PTR{0} : (DWORD_PTR{1} << processors) - 1;
}

// The first processor block's "key : value" lines that GetSystemInfo needs.
struct CpuInfoFields {
    long family = 0;
    long model = 0;
    long stepping = 0;
};

// Fields whose keys do not appear, or all of them when the file cannot be opened, stay 0.
CpuInfoFields ReadCpuInfo() {
    CpuInfoFields fields;
    std::FILE* file = std::fopen("/proc/cpuinfo", "r");
    if (file == nullptr) {
        return fields;
    }
    char line[512];
    bool atLineStart = true;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        // A line longer than the buffer (the flags) arrives in pieces; only
        // a piece that starts a line can hold a key.
        const bool startsLine = atLineStart;
        atLineStart = std::strchr(line, '\n') != nullptr;
        if (!startsLine) {
            continue;
        }
        if (line[0] == '\n') {
            break; // the first processor's block ends at a blank line
        }
        char* colon = std::strchr(line, ':');
        if (colon == nullptr) {
            continue;
        }
        // Cuts the blanks before the colon, so a key padded with tabs compares as plain "model".
        // The comparisons below are exact, which keeps "model name" from being taken for "model".
        char* keyEnd = colon;
        while (keyEnd > line && std::isspace(static_cast<unsigned char>(keyEnd[-1])) != 0) {
            --keyEnd;
        }
        *keyEnd = '\0';
        const long value = std::strtol(colon + 1, nullptr, 10);
        if (std::strcmp(line, "cpu family") == 0) {
            fields.family = value;
        } else if (std::strcmp(line, "model") == 0) {
            fields.model = value;
        } else if (std::strcmp(line, "stepping") == 0) {
            fields.stepping = value;
        }
    }
    std::fclose(file);
    return fields;
}

} // namespace

void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
    Call("GetSystemInfo", 0, "%p", static_cast<const void*>(info));
    *info = SYSTEM_INFO{};
    info->wProcessorArchitecture = kArchitecture;

    const long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    // The host maps at page granularity, not at Win32's 64 KiB.
    info->dwAllocationGranularity = info->dwPageSize;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(kLowestUserAddress);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(kHighestUserAddress);

    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = online > 0 ? static_cast<DWORD>(online) : 1;
    info->dwActiveProcessorMask = LowMask(info->dwNumberOfProcessors);
    info->dwProcessorType = kProcessorType;

    const CpuInfoFields cpu = ReadCpuInfo();
    info->wProcessorLevel = static_cast<WORD>(cpu.family);
    // Model in the high byte, stepping in the low byte: model 158 and stepping 10 give 0x9E0A.
    info->wProcessorRevision = static_cast<WORD>((cpu.model & 0xFF) << 8 | (cpu.stepping & 0xFF));
}

// [SECTION] Clocks

namespace {

// The monotonic clock does not jump when the wall clock is set. Seconds are widened to 64 bits
// before the multiplication, which would overflow 32 bits after about four seconds.
std::uint64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace

namespace winapi {
// Unsigned subtraction of two results stays right across one wrap: from 0xFFFFFFF0 to 0x10 is
// 0x20, or 32 ms.
DWORD TickCount() {
    // Truncation to 32 bits is the Win32 wrap-around every 49.7 days.
    return static_cast<DWORD>(MonotonicNanoseconds() / 1000000u);
}
} // namespace winapi

DWORD WINAPI GetTickCount() {
    Call("GetTickCount", 0, "%s", "");
    return winapi::TickCount();
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (Call("QueryPerformanceFrequency", ERROR_INVALID_PARAMETER, "%p",
             static_cast<const void*>(frequency))) {
        return FALSE;
    }
    // Must match the unit of QueryPerformanceCounter, which returns nanoseconds: a difference of
    // 2500000 counts is 2.5 ms.
    frequency->QuadPart = 1000000000;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (Call("QueryPerformanceCounter", ERROR_INVALID_PARAMETER, "%p",
             static_cast<const void*>(count))) {
        return FALSE;
    }
    count->QuadPart = static_cast<LONGLONG>(MonotonicNanoseconds());
    return TRUE;
}

// [SECTION] Threads

void WINAPI Sleep(DWORD milliseconds) {
    Call("Sleep", 0, "%u", milliseconds);
    // INFINITE never returns. The loop is needed because pause comes back after each handled
    // signal.
    if (milliseconds == INFINITE) {
        for (;;) {
            ::pause();
        }
    }
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts it, nanosleep stores the unslept time in left, so the next round
    // sleeps only the remainder. 1500 ms starts as 1 s and 500000000 ns.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

namespace {
// A fixed marker that stands for whichever thread uses it, with the same value as Win32's; it
// refers to no object and needs no closing.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
} // namespace

HANDLE WINAPI GetCurrentThread() {
    Call("GetCurrentThread", 0, "%s", "");
    return kCurrentThread;
}

DWORD_PTR WINAPI SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
    if (Call("SetThreadAffinityMask", ERROR_INVALID_PARAMETER, "%p, %#llx", thread,
             static_cast<unsigned long long>(mask))) {
        return 0;
    }
    // Only the calling thread's marker is accepted. An empty mask is refused, since a thread needs
    // some processor to run on.
    if (thread != kCurrentThread || mask == 0) {
        return 0;
    }
    cpu_set_t previous;
    CPU_ZERO(&previous);
    // Process id 0 means the calling thread here, not the whole process.
    if (sched_getaffinity(0, sizeof previous, &previous) != 0) {
        return 0;
    }
    DWORD_PTR previousMask = 0;
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (unsigned i = 0; i < kMaskBits; ++i) {
        if (CPU_ISSET(i, &previous)) {
            previousMask |= DWORD_PTR{1} << i;
        }
        // Bit i stands for processor i: mask 5 selects processors 0 and 2.
        if ((mask >> i & 1u) != 0) {
            CPU_SET(i, &wanted);
        }
    }
    // A previous set that the mask cannot express (none of its processors,
    // or some beyond its width) could not be restored from our answer, so
    // refuse rather than lose it.
    bool beyond = false;
    for (unsigned i = kMaskBits; i < CPU_SETSIZE; ++i) {
        beyond = beyond || CPU_ISSET(i, &previous);
    }
    // The tests run left to right, so a refusal happens before the affinity is touched. 0 is the
    // failure answer, which is another reason why an empty previous mask cannot be returned.
    if (previousMask == 0 || beyond || sched_setaffinity(0, sizeof wanted, &wanted) != 0) {
        return 0;
    }
    return previousMask;
}

// [SECTION] Console

BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    if (Call("SetConsoleCtrlHandler", ERROR_INVALID_PARAMETER, "%p, %d",
             reinterpret_cast<const void*>(handler), add)) {
        return FALSE;
    }
    return TRUE;
}

// [SECTION] Files

BOOL WINAPI MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) {
    if (Call("MoveFileExA", ERROR_ACCESS_DENIED, "%s, %s, %#x",
             winapi::trace::Text(existingName).c_str(), winapi::trace::Text(newName).c_str(),
             flags)) {
        errno = EACCES;
        return FALSE;
    }
    // Both names must be present before access and rename use them. Failures in this function are
    // told through errno, which rename also sets itself.
    if (existingName == nullptr || newName == nullptr) {
        errno = EINVAL;
        return FALSE;
    }
    // rename replaces an existing target without asking, so a call without the replace flag has to
    // look for one first.
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0 && ::access(newName, F_OK) == 0) {
        errno = EEXIST;
        return FALSE;
    }
    return std::rename(existingName, newName) == 0 ? TRUE : FALSE;
}

// [SECTION] Modules

namespace winapi {

HINSTANCE Self() {
    static char self;
    return reinterpret_cast<HINSTANCE>(&self);
}

} // namespace winapi

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (winapi::trace::Call("GetModuleHandleA", ERROR_MOD_NOT_FOUND, "%s",
                            winapi::trace::Text(moduleName).c_str())) {
        return nullptr;
    }
    if (moduleName == nullptr) {
        return winapi::Self();
    }
    // This program by its own file name, with or without ".exe".
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        const char* base = std::strrchr(path, '/');
        const std::string own = base != nullptr ? base + 1 : path;
        if (winapi::SameName(moduleName, own) || winapi::SameName(moduleName, own + ".exe")) {
            return winapi::Self();
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}
