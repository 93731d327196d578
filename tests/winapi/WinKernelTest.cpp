// The stand-in's own contract against the host it stands on; these tests
// exist only where the stand-in is built.
#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// Gives the tests a reading of the clock that does not pass through the functions they check.
// Seconds are widened to 64 bits before the multiplication, which a 32-bit value would overflow
// after about four seconds.
std::uint64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// The calling thread's processors as a mask, read past the stand-in.
DWORD_PTR HostAffinity() {
    cpu_set_t set;
    // Process number 0 below stands for the calling thread. The set is cleared first because
    // cpu_set_t starts out with undefined contents.
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    DWORD_PTR mask = 0;
    // Goes only as far as the mask has bits, 64 with an 8-byte DWORD_PTR, so processors beyond
    // that do not show. The shifted 1 must have the mask's type, since an int would run out of
    // bits.
    for (unsigned i = 0; i < 8 * sizeof mask; ++i) {
        if (CPU_ISSET(i, &set)) {
            mask |= DWORD_PTR{1} << i;
        }
    }
    return mask;
}

// Restores the thread's processors however a test ends.
class StandInAffinity : public ::testing::Test {
protected:
    // The tests of this program share a thread, so a mask left narrowed would hold for those that
    // follow. TearDown also runs after a failed assertion.
    void SetUp() override {
        CPU_ZERO(&saved);
        ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    }
    void TearDown() override { sched_setaffinity(0, sizeof saved, &saved); }

    cpu_set_t saved;
};

TEST(StandInKernel, SystemInfoDescribesThisHost) {
    SYSTEM_INFO info;
    // Filled with a pattern first, so a field the call leaves alone keeps 0xAB bytes and is
    // noticed. Without this, wReserved could be 0 by chance.
    std::memset(&info, 0xAB, sizeof info);
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_NE(info.dwActiveProcessorMask & 1u, 0u);
    EXPECT_LT(info.lpMinimumApplicationAddress, info.lpMaximumApplicationAddress);
    EXPECT_EQ(info.wReserved, 0u) << "the whole record is written";
#if defined(__x86_64__)
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(info.dwProcessorType, PROCESSOR_AMD_X8664);
    EXPECT_GT(info.wProcessorLevel, 0u) << "the processor family";
#endif
}

TEST(StandInKernel, MillisecondClocksFollowTheMonotonicClock) {
    // The two readings enclose both clocks. Cut to 32 bits they wrap after about 49.7 days, but
    // the differences hold: from 0xFFFFFFFE to 1 is 3. A tick earlier than before would give a
    // huge difference and fail.
    const auto before = static_cast<std::uint32_t>(MonotonicNs() / 1000000u);
    const DWORD tick = GetTickCount();
    const DWORD mm = timeGetTime();
    const auto after = static_cast<std::uint32_t>(MonotonicNs() / 1000000u);
    // Unsigned differences: correct across a wrap of the 32-bit value too.
    EXPECT_LE(tick - before, after - before);
    EXPECT_LE(mm - tick, after - before);
}

TEST(StandInKernel, PerformanceCounterCountsNanoseconds) {
    LARGE_INTEGER frequency{};
    EXPECT_EQ(QueryPerformanceFrequency(&frequency), TRUE);
    // At this frequency one count is one nanosecond, so the counter can be compared with
    // MonotonicNs without conversion.
    EXPECT_EQ(frequency.QuadPart, 1000000000);

    LARGE_INTEGER count{};
    const std::uint64_t before = MonotonicNs();
    EXPECT_EQ(QueryPerformanceCounter(&count), TRUE);
    const std::uint64_t after = MonotonicNs();
    EXPECT_GE(static_cast<std::uint64_t>(count.QuadPart), before);
    EXPECT_LE(static_cast<std::uint64_t>(count.QuadPart), after);
}

TEST_F(StandInAffinity, SetAnswersThePreviousMaskAndApplies) {
    const DWORD_PTR original = HostAffinity();
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 1), original);
    // Read from the host, so this shows that the mask took effect and was not just remembered.
    EXPECT_EQ(HostAffinity(), DWORD_PTR{1});
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), original), DWORD_PTR{1});
    EXPECT_EQ(HostAffinity(), original);
}

TEST_F(StandInAffinity, FailureAnswersZeroAndChangesNothing) {
    const DWORD_PTR original = HostAffinity();
    // The top bit of the mask, processor 63 where DWORD_PTR has 8 bytes.
    const DWORD_PTR highest = DWORD_PTR{1} << (8 * sizeof(DWORD_PTR) - 1);
    struct Case {
        HANDLE thread;
        DWORD_PTR mask;
        const char* why;
    };
    const Case cases[] = {
        {GetCurrentThread(), 0, "an empty mask, as a failed pin hands back"},
        {nullptr, 1, "not the calling thread's pseudo-handle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A previous mask is never empty, so 0 can only mean failure. Passing that 0 back in as a
        // mask to restore has to fail as well.
        EXPECT_EQ(SetThreadAffinityMask(c.thread, c.mask), 0u);
        EXPECT_EQ(HostAffinity(), original);
    }
    // Runs only where the highest processor is neither allowed to this thread nor configured on
    // the host. On a larger machine the call could rightly succeed.
    if ((original & highest) == 0 &&
        sysconf(_SC_NPROCESSORS_CONF) < static_cast<long>(8 * sizeof highest)) {
        SCOPED_TRACE("only a processor this host does not have");
        EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), highest), 0u);
        EXPECT_EQ(HostAffinity(), original);
    }
}

// Host programs have no ".exe"; the stand-in takes the name either way.
// Other names and the letter case are the contract suite's.
TEST(StandInModule, ThisProgramByItsHostName) {
    HMODULE self = GetModuleHandleA(nullptr);
    EXPECT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleA("platform_tests"), self);
    EXPECT_EQ(GetModuleHandleA("platform_tests.exe"), self);
}

} // namespace
