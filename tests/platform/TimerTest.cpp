#include "platform/Timer.h"

#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

std::int64_t CounterNow() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

TEST(Timer, SetUpBeforeMain) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(g_tqTimerFrequency, frequency.QuadPart);
    EXPECT_GT(g_tqTimerFrequency, 0);
    EXPECT_GT(g_tqTimerStart, 0) << "zero only if the start-up step never ran";
    EXPECT_LE(g_tqTimerStart, CounterNow());
}

TEST(Timer, InitStartsTheStateAfresh) {
    g_tqTimerFrequency = 0;
    g_tqTimerTimes[0] = 1.5;
    g_tqTimerTimes[1] = -2.0;
    g_tqTimerCounts[0] = 3;
    g_tqTimerCounts[1] = -4;

    const std::int64_t before = CounterNow();
    tqTimerInit();
    const std::int64_t after = CounterNow();

    EXPECT_GT(g_tqTimerFrequency, 0);
    EXPECT_GE(g_tqTimerStart, before);
    EXPECT_LE(g_tqTimerStart, after);
    EXPECT_EQ(g_tqTimerTimes[0], 0.0);
    EXPECT_EQ(g_tqTimerTimes[1], 0.0);
    EXPECT_EQ(g_tqTimerCounts[0], 0);
    EXPECT_EQ(g_tqTimerCounts[1], 0);
}

// SetThreadAffinityMask answers the mask that was in force, so setting a
// mask twice reads back what the thread was granted, and setting it after
// tqTimerInit reads back what tqTimerInit left.
TEST(Timer, InitPutsBackWhateverAffinityTheThreadHad) {
    HANDLE self = GetCurrentThread();
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const DWORD_PTR original = SetThreadAffinityMask(self, info.dwActiveProcessorMask);
    if (original == 0) {
        // Wine under taskset, or a container's CPU set: the processors it
        // reports are not all ours to run on.
        GTEST_SKIP() << "this process may not run on every processor the system reports";
    }
    const DWORD_PTR every = SetThreadAffinityMask(self, info.dwActiveProcessorMask);
    if ((every & (every - 1)) == 0) {
        SetThreadAffinityMask(self, original);
        GTEST_SKIP() << "one processor: pinned and restored look the same";
    }

    struct Case {
        DWORD_PTR mask;
        const char* why;
    };
    const Case cases[] = {
        {every, "every processor; without processor 0 here the pin fails and nothing changes"},
        {every & ~DWORD_PTR{1}, "a set without processor 0, which the pin must not leave behind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_NE(SetThreadAffinityMask(self, c.mask), 0u);
        tqTimerInit();
        EXPECT_EQ(SetThreadAffinityMask(self, c.mask), c.mask);
    }
    SetThreadAffinityMask(self, original);
}

} // namespace
