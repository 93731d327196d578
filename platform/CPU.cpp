#include "platform/CPU.h"

#include "core/Startup.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

tqCPU g_tqCPU TQ_STARTUP(tq::startup::kCPU);

// [SECTION] Processor instructions

namespace {

#if defined(__i386__) || defined(__x86_64__)

#if defined(__x86_64__)
// Every x86-64 processor has CPUID.
bool HasCpuid() {
    return true;
}
#else
// CPUID exists when bit 21 (ID) of EFLAGS can be toggled. The flags are
// restored before returning.
bool HasCpuid() {
    std::uint32_t original = 0;
    std::uint32_t readBack = 0;
    __asm__ volatile("pushfl\n\t"
                     "popl %0\n\t"
                     "movl %0, %1\n\t"
                     "xorl $0x200000, %1\n\t"
                     "pushl %1\n\t"
                     "popfl\n\t"
                     "pushfl\n\t"
                     "popl %1\n\t"
                     "pushl %0\n\t"
                     "popfl"
                     : "=&r"(original), "=&r"(readBack)
                     :
                     : "cc");
    return ((original ^ readBack) & 0x200000u) != 0;
}
#endif

tqCPU::defCpuid Cpuid(std::uint32_t leaf) {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    __cpuid(leaf, a, b, c, d);
    return {a, b, c, d};
}

std::uint64_t ReadTimeStamp(void*) {
    return __rdtsc();
}

#else

// No CPUID: the leaves stay zero, and with them the time-stamp-counter bit,
// so the counter below is never read.
bool HasCpuid() {
    return false;
}
tqCPU::defCpuid Cpuid(std::uint32_t) {
    return {0, 0, 0, 0};
}
std::uint64_t ReadTimeStamp(void*) {
    return 0;
}

#endif

std::uint32_t ReadMilliseconds(void*) {
    return static_cast<std::uint32_t>(timeGetTime());
}

} // namespace

// [SECTION] Identification

tqCPU::defLeaves tqCPU::ReadCpuid() {
    defLeaves leaves{};
    leaves.available = HasCpuid();
    if (!leaves.available) {
        return leaves;
    }
    leaves.basic0 = Cpuid(0);
    leaves.basic1 = Cpuid(1);
    leaves.extMax = Cpuid(0x80000000u);
    if (leaves.extMax.eax > 0x80000000u) {
        leaves.ext1 = Cpuid(0x80000001u);
    }
    return leaves;
}

std::uint8_t tqCPU::AssembleFlags(const defLeaves& leaves) {
    if (!leaves.available) {
        return 0;
    }
    const std::uint32_t edx = leaves.basic1.edx;
    std::uint32_t bits = kCPUID;
    if ((edx & 0x10u) != 0) {
        bits |= kTSC;
    }
    if ((edx & 0x2000000u) != 0) {
        bits |= kSSE;
    }
    if ((edx & 0x4000000u) != 0) {
        bits |= kSSE2;
    }
    if ((edx & 0x800000u) != 0) {
        bits |= kMMX;
    }
    // Set when bit 31 is CLEAR: that is the flag's definition, not a slip.
    if (leaves.extMax.eax > 0x80000000u && (leaves.ext1.eax & 0x80000000u) == 0) {
        bits |= kExtended;
    }
    return static_cast<std::uint8_t>(bits);
}

std::uint8_t tqCPU::SimdLevelOf(std::uint8_t featureBits) {
    if ((featureBits & kExtended) != 0) {
        return 2;
    }
    return (featureBits & kSSE) != 0 ? 1 : 0;
}

void tqCPU::CopyVendor(const defLeaves& leaves, char (&out)[16]) {
    // Register bytes in memory order (little-endian), EBX then EDX then ECX;
    // all zero without CPUID.
    const defCpuid& r = leaves.basic0;
    const std::uint32_t words[3] = {leaves.available ? r.ebx : 0, leaves.available ? r.edx : 0,
                                    leaves.available ? r.ecx : 0};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t octet = i < 12 ? words[i / 4] >> (8 * (i % 4)) & 0xFFu : 0;
        out[i] = static_cast<char>(static_cast<unsigned char>(octet));
    }
}

tqCPU::tqCPU() : sysInfo{}, vendor{}, featureBits(0), simdLevel(0), featureWord(0) {
    GetSystemInfo(&sysInfo);
    const defLeaves leaves = ReadCpuid();
    CopyVendor(leaves, vendor);
    featureWord = leaves.available ? leaves.basic1.edx : 0;
    featureBits = AssembleFlags(leaves);
    simdLevel = SimdLevelOf(featureBits);
    // Last, because MeasureSpeed reads the TSC bit of g_tqCPU, which is this
    // object while it is being built.
    speedMHz = MeasureSpeed();
}

tqCPU::~tqCPU() = default;

// [SECTION] Clock measurement

std::int32_t tqCPU::MeasureSpeed() {
    const defClock real = {&ReadMilliseconds, &ReadTimeStamp, nullptr};
    return MeasureSpeed((g_tqCPU.featureBits & kTSC) != 0, real);
}

std::int32_t tqCPU::MeasureSpeed(bool hasTsc, const defClock& clock) {
    constexpr std::uint32_t kIntervalMs = 100;
    if (!hasTsc) {
        return -1;
    }
    const std::uint32_t a = clock.milliseconds(clock.context);
    std::uint32_t b = a;
    while (b == a) {
        b = clock.milliseconds(clock.context);
    }
    const std::uint64_t c1 = clock.cycles(clock.context);
    // Unsigned difference, so a clock wrapping past zero still ends the wait.
    while (clock.milliseconds(clock.context) - b < kIntervalMs) {
    }
    const std::uint64_t c2 = clock.cycles(clock.context);
    // Cycles over at least 100 ms, divided by 100000: MHz.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(c2 - c1) / 100000);
}
