// tqCPU: what the processor is (system information, CPUID vendor and feature
// bits) and its clock in MHz. One global instance, g_tqCPU, built at start-up
// step kCPU; its construction busy-waits at least 100 ms when the processor
// has a time-stamp counter, so never construct another. Nothing allocates.
#pragma once

#include "winapi/Win32.h"

#include <cstdint>

class tqCPU {
public:
    // featureBits; bits 6 and 7 are always clear.
    static constexpr std::uint8_t kMMX = 1u << 0;
    static constexpr std::uint8_t kExtended = 1u << 1; // leaf 0x80000001 EAX bit 31 clear
    static constexpr std::uint8_t kSSE = 1u << 2;
    static constexpr std::uint8_t kSSE2 = 1u << 3;
    static constexpr std::uint8_t kCPUID = 1u << 4;
    static constexpr std::uint8_t kTSC = 1u << 5;

    struct defCpuid {
        std::uint32_t eax, ebx, ecx, edx;
    };

    // The four leaves the construction asks for. Nothing is asked, and all
    // stays zero, when `available` is false; ext1 is asked only when
    // extMax.eax is above 0x80000000.
    struct defLeaves {
        bool available;
        defCpuid basic0; // leaf 0: vendor in EBX, EDX, ECX
        defCpuid basic1; // leaf 1: feature EDX
        defCpuid extMax; // leaf 0x80000000: highest extended leaf in EAX
        defCpuid ext1;   // leaf 0x80000001
    };

    // What MeasureSpeed reads: a wrapping millisecond clock and a cycle counter.
    struct defClock {
        std::uint32_t (*milliseconds)(void* context);
        std::uint64_t (*cycles)(void* context);
        void* context;
    };

    SYSTEM_INFO sysInfo;
    char vendor[16];           // 12 CPUID characters, then at least 4 zero bytes
    std::uint8_t featureBits;  // the k* flags above
    std::uint8_t simdLevel;    // 2 extended, else 1 SSE, else 0; MMX does not count
    std::uint32_t featureWord; // leaf 1 EDX as read; 0 without CPUID
    std::int32_t speedMHz;     // MeasureSpeed() at construction; -1 without a time-stamp counter

    tqCPU();
    tqCPU(const tqCPU&) = delete;
    tqCPU& operator=(const tqCPU&) = delete;
    virtual ~tqCPU();

    // The processor's leaves, by the CPUID instruction where there is one.
    static defLeaves ReadCpuid();
    // Pure functions of the leaves; the construction stores their results.
    static std::uint8_t AssembleFlags(const defLeaves& leaves);
    static std::uint8_t SimdLevelOf(std::uint8_t featureBits);
    static void CopyVendor(const defLeaves& leaves, char (&out)[16]);

    // Measures with timeGetTime and RDTSC; -1 when g_tqCPU lacks the TSC
    // bit, and RDTSC is then never executed.
    static std::int32_t MeasureSpeed();
    // -1 at once, reading nothing, when !hasTsc. Otherwise waits for a fresh
    // millisecond, counts cycles over at least 100 ms of `clock` and returns
    // cycles / 100000.
    static std::int32_t MeasureSpeed(bool hasTsc, const defClock& clock);
};

extern tqCPU g_tqCPU;
