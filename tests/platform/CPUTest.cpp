/*
 * Checks how processor features, vendor name and clock speed are worked out, first with made-up
 * data and then on the real machine. The static steps of tqCPU take their input as arguments:
 * CPUID results go through AssembleFlags, whose byte then gives the SIMD level, and MeasureSpeed
 * reads time through a pair of callbacks. Hand-built leaves and a fake clock can therefore cover
 * cases no single machine shows. The tests of g_tqCPU compare the global, filled before main, with
 * a fresh reading of the same processor.
 */
#include "platform/CPU.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// Bits 4, 23, 25 and 26 of the EDX register that CPUID leaf 1 returns.
constexpr std::uint32_t kTscBit = 0x10;
constexpr std::uint32_t kMmxBit = 0x800000;
constexpr std::uint32_t kSseBit = 0x2000000;
constexpr std::uint32_t kSse2Bit = 0x4000000;

// Fills the three registers that the flags are made from and leaves the others zero, with CPUID
// marked as available.
tqCPU::defLeaves Leaves(std::uint32_t edx1, std::uint32_t extMax, std::uint32_t ext1Eax) {
    tqCPU::defLeaves leaves{};
    leaves.available = true;
    leaves.basic1.edx = edx1;
    leaves.extMax.eax = extMax;
    leaves.ext1.eax = ext1Eax;
    return leaves;
}

TEST(CPUFlags, AssembledFromTheLeaves) {
    constexpr std::uint8_t C = tqCPU::kCPUID;
    struct Case {
        tqCPU::defLeaves leaves;
        std::uint8_t bits;
        std::uint8_t simd;
        const char* why;
    };
    // Nearly all inputs are set, so a result of 0 can come from nothing but the missing CPUID.
    tqCPU::defLeaves noCpuid = Leaves(0xFFFFFFFFu, 0x80000008u, 0);
    noCpuid.available = false;
    const Case cases[] = {
        {noCpuid, 0, 0, "without CPUID no leaf counts, whatever it holds"},
        {Leaves(0, 0x80000000u, 0), C, 0, "no extended leaf ABOVE 0x80000000: flag clear"},
        {Leaves(0, 0x7FFFFFFFu, 0), C, 0, "a highest extended leaf below the range"},
        {Leaves(kTscBit, 0, 0), C | tqCPU::kTSC, 0, "time-stamp counter"},
        {Leaves(kSseBit, 0, 0), C | tqCPU::kSSE, 1, "SSE alone: level 1"},
        {Leaves(kSse2Bit, 0, 0), C | tqCPU::kSSE2, 0, "SSE2 alone does not raise the level"},
        {Leaves(kMmxBit, 0, 0), C | tqCPU::kMMX, 0, "MMX alone leaves the level 0"},
        {Leaves(kSseBit, 0x80000008u, 0), C | tqCPU::kSSE | tqCPU::kExtended, 2,
         "extended flag and SSE: level 2"},
        {Leaves(0, 0x80000001u, 0), C | tqCPU::kExtended, 2, "the extended flag alone is level 2"},
        {Leaves(kSseBit, 0x80000008u, 0x80000000u), C | tqCPU::kSSE, 1,
         "leaf 0x80000001 EAX bit 31 SET clears the flag"},
        {Leaves(0xFFFFFFFFu, 0x80000008u, 0x7FFFFFFFu), 0x3F, 2, "bits 6 and 7 are never set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::uint8_t bits = tqCPU::AssembleFlags(c.leaves);
        EXPECT_EQ(bits, c.bits);
        // The level is worked out from the assembled byte and not from the leaves. The extended
        // flag gives 2 with or without SSE, SSE without it gives 1, and anything else gives 0.
        EXPECT_EQ(tqCPU::SimdLevelOf(bits), c.simd);
    }
}

TEST(CPUVendor, RegistersInEbxEdxEcxOrderThenZeros) {
    tqCPU::defLeaves leaves{};
    leaves.available = true;
    // The values stand in the order EAX, EBX, ECX, EDX, while the name reads EBX, EDX, ECX. Each
    // register holds its letters from the low byte up: 0x756E6547 is 47 65 6E 75, "Genu".
    leaves.basic0 = {0x16u, 0x756E6547u, 0x6C65746Eu, 0x49656E69u}; // Genu ntel ineI
    char vendor[16];
    // Filling the buffer with 'x' shows that CopyVendor writes all 16 bytes, including the four
    // zeros behind the twelve letters.
    std::memset(vendor, 'x', sizeof vendor);
    tqCPU::CopyVendor(leaves, vendor);
    EXPECT_EQ(std::memcmp(vendor, "GenuineIntel\0\0\0\0", 16), 0);

    leaves.available = false;
    std::memset(vendor, 'x', sizeof vendor);
    tqCPU::CopyVendor(leaves, vendor);
    const char zeros[16] = {};
    EXPECT_EQ(std::memcmp(vendor, zeros, 16), 0) << "no CPUID: all zero";
}

TEST(CPUGlobal, VendorIsWhatCpuidSays) {
    char expected[16] = {};
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0;
    unsigned regs[3] = {};
    // The macro takes its outputs as EAX, EBX, ECX, EDX. Passing regs[2] before regs[1] puts EDX
    // in the middle, so one copy of 12 bytes gives the name in reading order.
    __cpuid(0, a, regs[0], regs[2], regs[1]); // regs = EBX, EDX, ECX
    std::memcpy(expected, regs, 12);
#endif
    EXPECT_EQ(std::memcmp(g_tqCPU.vendor, expected, 16), 0)
        << std::string(g_tqCPU.vendor, 12) << " vs " << std::string(expected, 12);
}

TEST(CPUGlobal, BuiltBeforeMainFromThisProcessor) {
    const tqCPU::defLeaves leaves = tqCPU::ReadCpuid();
    EXPECT_EQ(g_tqCPU.featureBits, tqCPU::AssembleFlags(leaves));
    EXPECT_EQ(g_tqCPU.simdLevel, tqCPU::SimdLevelOf(g_tqCPU.featureBits));
    // The raw EDX of leaf 1 is kept next to the assembled flags, and it is 0 where there is no
    // CPUID.
    EXPECT_EQ(g_tqCPU.featureWord, leaves.available ? leaves.basic1.edx : 0u);
    EXPECT_GT(g_tqCPU.sysInfo.dwPageSize, 0u);
    EXPECT_GE(g_tqCPU.sysInfo.dwNumberOfProcessors, 1u);
    // Zero only if the start-up step never ran.
    if ((g_tqCPU.featureBits & tqCPU::kTSC) != 0) {
        EXPECT_GE(g_tqCPU.speedMHz, 100);
    } else {
        EXPECT_EQ(g_tqCPU.speedMHz, -1);
    }
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_NE(g_tqCPU.featureBits & tqCPU::kCPUID, 0) << "every processor we build for has CPUID";
#endif
}

// A millisecond clock that shows each value for `readsPerTick` reads and
// then moves on by `step`, and a cycle counter running at `cyclesPerMs`.
struct FakeClock {
    std::uint32_t start;
    std::uint32_t step;
    int readsPerTick;
    std::uint64_t cyclesPerMs;

    int msReads = 0;
    int cycleReads = 0;
    std::uint64_t elapsedMs = 0;   // of the last value read, in 64 bits
    bool lastReadWasFresh = false; // the last value read was its first showing
    std::uint64_t elapsedAtCycleRead[2] = {};
    bool freshAtFirstCycleRead = false;

    static std::uint32_t Milliseconds(void* context) {
        auto* self = static_cast<FakeClock*>(context);
        // With 5 reads per tick, reads 0 to 4 show tick 0 and read 5 is the first to show tick 1.
        const int tick = self->msReads / self->readsPerTick;
        self->lastReadWasFresh = self->msReads % self->readsPerTick == 0;
        ++self->msReads;
        self->elapsedMs = static_cast<std::uint64_t>(tick) * self->step;
        // The sum wraps at 32 bits like a real millisecond counter: from 0xFFFFFFC0, 64 elapsed
        // milliseconds show 0. elapsedMs does not wrap, so the test can still measure the true
        // interval.
        return self->start + static_cast<std::uint32_t>(self->elapsedMs);
    }

    static std::uint64_t Cycles(void* context) {
        auto* self = static_cast<FakeClock*>(context);
        if (self->cycleReads == 0) {
            // The very first reading is new to the caller but may lie anywhere within its
            // millisecond. Only a change seen after an earlier reading marks an edge, hence the
            // demand for more than one read.
            self->freshAtFirstCycleRead = self->lastReadWasFresh && self->msReads > 1;
        }
        // A third reading would still be counted, and so fail the test, without writing past the
        // array.
        if (self->cycleReads < 2) {
            self->elapsedAtCycleRead[self->cycleReads] = self->elapsedMs;
        }
        ++self->cycleReads;
        // The fixed offset must cancel out when the two counts are subtracted.
        return 1000000007u + self->elapsedMs * self->cyclesPerMs;
    }

    tqCPU::defClock Clock() { return {&Milliseconds, &Cycles, this}; }
};

TEST(CPUSpeed, CountsCyclesOverAHundredMillisecondsFromATickEdge) {
    struct Case {
        FakeClock clock;
        std::int32_t mhz;
        std::uint64_t intervalMs;
        const char* why;
    };
    // Speed is the cycles counted divided by 100000: 2400000 per ms over 100 ms gives 2400. In
    // steps of 7, 98 ms is too short and the wait ends at 105, giving 1050, as the divisor does
    // not follow the real interval. 199999900 cycles give 1999.
    Case cases[] = {
        {{0, 1, 1, 2400000}, 2400, 100, "a new millisecond on every read"},
        {{1000, 1, 5, 3000000}, 3000, 100, "several reads per tick: waits for the edge"},
        {{0xFFFFFFC0u, 1, 3, 2000000}, 2000, 100, "the clock wraps past zero during the wait"},
        {{0xFFFFFFFFu, 1, 2, 2000000}, 2000, 100, "the edge itself is the wrap to zero"},
        {{0xFFFFFFF0u, 50, 1, 1000000}, 1000, 100, "coarse ticks across the wrap"},
        {{0, 7, 1, 1000000}, 1050, 105, "the wait ends at the first reading 100 ms on"},
        {{0, 1, 1, 1999999}, 1999, 100, "the division truncates"},
    };
    // Taken by reference because the clock hands out a pointer to itself, and its counters are
    // read back after the measurement.
    for (Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(tqCPU::MeasureSpeed(true, c.clock.Clock()), c.mhz);
        EXPECT_EQ(c.clock.cycleReads, 2);
        EXPECT_TRUE(c.clock.freshAtFirstCycleRead) << "the first count is taken on a fresh tick";
        EXPECT_EQ(c.clock.elapsedAtCycleRead[1] - c.clock.elapsedAtCycleRead[0], c.intervalMs);
    }
}

TEST(CPUSpeed, NoTimeStampCounterAnswersAtOnceWithoutReading) {
    FakeClock fake{0, 1, 1, 1000000};
    EXPECT_EQ(tqCPU::MeasureSpeed(false, fake.Clock()), -1);
    // A zero count for both callbacks proves that the answer came without any waiting.
    EXPECT_EQ(fake.msReads, 0);
    EXPECT_EQ(fake.cycleReads, 0);
}

TEST(CPUSpeed, RealMeasurementIsPlausibleAndTakesAHundredMilliseconds) {
    // The steady clock is not moved by changes of the system time, so the measured duration can be
    // relied on.
    const auto before = std::chrono::steady_clock::now();
    const std::int32_t mhz = tqCPU::MeasureSpeed();
    const auto took = std::chrono::steady_clock::now() - before;
    if ((g_tqCPU.featureBits & tqCPU::kTSC) == 0) {
        EXPECT_EQ(mhz, -1);
        EXPECT_LT(took, std::chrono::milliseconds(100)) << "no counter, no waiting";
        return;
    }
    // Wide limits that catch a wrong unit or a wrapped difference without depending on the
    // machine.
    EXPECT_GE(mhz, 100);
    EXPECT_LE(mhz, 20000);
    EXPECT_GE(took, std::chrono::milliseconds(100));
}

} // namespace
