// The timer state: the high-resolution counter's frequency and its value at
// start-up, plus two time values and two counters that nothing reads yet.
// tqTimerInit sets them at start-up step kTimer; nothing allocates. Before
// that step every value is zero, so globals built earlier must not read them.
#pragma once

#include <cstdint>

extern std::int64_t g_tqTimerFrequency; // counts per second, as QueryPerformanceFrequency says
extern std::int64_t g_tqTimerStart;     // QueryPerformanceCounter at start-up
extern double g_tqTimerTimes[2];        // 0.0 after start-up
extern std::int32_t g_tqTimerCounts[2]; // 0 after start-up

// Reseeds rand() with the tick count, reads the frequency and the start
// count with the thread pinned to processor 0, restores the thread's
// previous affinity and zeroes the times and counts. Runs once at start-up;
// a later call starts the state afresh.
void tqTimerInit();
