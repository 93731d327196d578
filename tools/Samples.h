// The deterministic inputs tq_make_sample writes, which the encoder's tests
// and benchmarks draw as well. Every generator uses integer maths and its
// own PRNG only, so the same arguments give the same bytes on every platform
// and compiler. Each one replaces `out` and allocates what it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tqsample {

using Bytes = std::vector<std::uint8_t>;

// Writes `size` bytes as the whole file `path`; on failure prints one line
// naming `tool` and the file on stderr and returns false.
bool WriteWholeFile(const char* tool, const char* path, const void* bytes, std::size_t size);

// The largest side a BMP may have: it keeps the file size and every
// intermediate product in 32 bits.
constexpr std::uint32_t kMaxBmpSide = 16384;

class XorShift32 {
public:
    // The raw seed is hashed first, so that neighbouring seeds differ in many
    // bits and seed 0 does not produce the all-zero state xorshift never leaves.
    explicit XorShift32(std::uint32_t seed);

    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    // A value in 0..bound-1 (bound > 0); the slight modulo bias is harmless
    // for sample data.
    std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

private:
    std::uint32_t state_;
};

// A 24-bit uncompressed BMP of a landscape: sky gradient, sun disc, ground
// gradient and pixel noise. Sides are 1..kMaxBmpSide.
void MakeBmp(std::uint32_t width, std::uint32_t height, std::uint32_t seed, Bytes& out);

// English-like prose: common words in skewed proportions, sentences with
// capitals and punctuation, CR LF lines of at most 72 columns, paragraphs.
void MakeText(std::uint32_t size, std::uint32_t seed, Bytes& out);

// Bytes shaped like x86-64 machine code: functions with prologues and
// epilogues, register moves, stack loads and stores, calls and branches with
// near displacements, padding between functions.
void MakeCode(std::uint32_t size, std::uint32_t seed, Bytes& out);

// Uniformly distributed bytes.
void MakeRandom(std::uint32_t size, std::uint32_t seed, Bytes& out);

} // namespace tqsample
