#include "platform/Timer.h"

#include "core/Startup.h"
#include "winapi/Win32.h"

#include <cstdlib>

std::int64_t g_tqTimerFrequency = 0;
std::int64_t g_tqTimerStart = 0;
double g_tqTimerTimes[2] = {0.0, 0.0};
std::int32_t g_tqTimerCounts[2] = {0, 0};

namespace {

// init_priority orders objects of class type only, so the start-up step is
// an empty object whose construction does the work.
struct TimerStartup {
    TimerStartup() { tqTimerInit(); }
};

TimerStartup timerStartup TQ_STARTUP(tq::startup::kTimer);

} // namespace

void tqTimerInit() {
    std::srand(static_cast<unsigned>(GetTickCount()));

    // Counters of different processors need not agree; the start value is
    // read on processor 0. A failed pin answers 0, and restoring 0 is a
    // harmless failure, so both reads happen either way.
    HANDLE thread = GetCurrentThread();
    const DWORD_PTR previous = SetThreadAffinityMask(thread, 1);
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    g_tqTimerFrequency = value.QuadPart;
    QueryPerformanceCounter(&value);
    g_tqTimerStart = value.QuadPart;
    SetThreadAffinityMask(thread, previous);

    g_tqTimerTimes[0] = 0.0;
    g_tqTimerTimes[1] = 0.0;
    g_tqTimerCounts[0] = 0;
    g_tqTimerCounts[1] = 0;
}
