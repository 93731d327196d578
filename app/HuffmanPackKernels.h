// The packing kernels: the word packer, which gathers several codes per
// 64-bit store and writes eight bytes big-endian a store, so its buffer
// keeps kSlack spare bytes past the output; and PackBitwise, the packer that
// defines the format, bit for bit. Internal to the packer's files; Packer
// is built once per Encode and read by every packing thread.
#pragma once

#include "app/HuffmanPackSize.h"
#include "core/List.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tqpack {

// A store writes eight bytes from the byte being filled.
constexpr std::uint64_t kStoreBytes = 8;
// Spare bytes past the output: a store at the last output byte reaches
// seven bytes past it, and four more leave PackRange room for one more code
// of up to 32 bits there.
constexpr std::uint64_t kSlack = kStoreBytes + 4;
// The share of a chunk's bytes (1 in 32) that may go over the budget before
// the group shrinks: past it the repacking costs more than the larger group
// saves. Below 1 in 64 for kQuietChunks chunks in a row the group tries one
// entry more; a try that shrinks again at once doubles the wait, up to
// kMostQuietChunks, since data that did not take a larger group rarely does
// a little later.
constexpr std::size_t kOverBudgetShare = 32;
constexpr std::size_t kQuietShare = 64;
constexpr std::uint32_t kQuietChunks = 16;
constexpr std::uint32_t kMostQuietChunks = 1024;

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the stores and the pair index need a plain byte order");

struct WordCode {
    std::uint32_t code;   // right-aligned, below 2^length
    std::uint32_t length; // 0 to 32
};

struct PairTable {
    std::uint32_t codes[std::size_t{1} << 16];
    std::uint8_t lengths[std::size_t{1} << 16]; // kNoPair where the pair is not kept
};

struct BitSink {
    std::uint64_t acc = 0; // pending bits in the low n places; the places above are stale
    std::uint32_t n = 0;   // pending bits, 0 to 7 between stores
    std::size_t p = 0;     // bytes complete
};

// Writes the n pending bits (n <= 63) from byte p on, most significant
// first, followed by zero bits up to the end of the eight bytes, and keeps
// the incomplete byte's bits pending.
inline void Store(unsigned char* out, BitSink& s) {
    // Two shifts: a single shift by 64 - n would be undefined for n = 0.
    std::uint64_t word = (s.acc << (63 - s.n)) << 1;
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(out + s.p, &word, sizeof word);
    s.p += s.n >> 3;
    s.n &= 7;
}

using ChunkPacker = std::size_t (*)(const void*, const WordCode*, const unsigned char*, std::size_t,
                                    unsigned char*, BitSink&);

// How the packer gathers codes. A table made for its data gives a byte
// with an l-bit code a share of about 2^-l; groups start at the size whose
// codes stay within kGroupBits up to three standard deviations of that
// distribution, never below the size that the longest code allows. Real
// files change their kind as they go (code, then tables, then text in an
// ELF file): where too many groups go over the budget the group shrinks one
// entry, and after some chunks with hardly any it tries one entry more.
struct Plan {
    const ChunkPacker* packers = nullptr; // by group size
    std::uint32_t group = 0;
    std::uint32_t safe = 0; // the group size that never exceeds the budget
    std::uint32_t most = 0;
    std::uint32_t quiet = 0;           // chunks in a row with hardly any group over budget
    std::uint32_t wait = kQuietChunks; // the quiet chunks that a larger group waits for
    bool trying = false;               // the group grew one chunk ago
};

// Everything a packing pass reads; built once per Encode, shared read-only
// by the packing threads.
struct Packer {
    WordCode singles[256];
    std::uint32_t longest = 0;
    std::unique_ptr<PairTable> pairs;
    Plan plan;
    double meanBits = 0; // a byte's code bits that the table's lengths suggest

    const void* LookUpTable() const {
        return pairs ? static_cast<const void*>(pairs.get()) : static_cast<const void*>(singles);
    }
};

// One code bit at a time, exactly as the format defines it: each step ORs
// the code shifted right by the bits still to come (the count taken modulo
// 32), low 8 bits only, into the doubled byte. For a code whose value fits
// its length that appends the next bit; other codes also carry their higher
// bits into the byte, and that is what stored files hold.
//
// `room` bytes of `out` are there; returns -1, having stored nothing past
// them, when the bits need more (the input changed since it was counted).
std::int32_t PackBitwise(const Entry* table, const unsigned char* data, int len, unsigned char* out,
                         std::size_t room);

// The table in the word packer's form, or false when a code is one that
// only the bit-at-a-time steps reproduce: a value wider than its length, or
// a length beyond 32 (negative lengths are left to that packer as well).
bool ToWordCodes(const Entry* table, WordCode* words, std::uint32_t* longest);

// Sets the plan's group sizes (and the pair table, where it pays) for
// packing `len` bytes.
void PlanFor(Packer& packer, std::size_t len);

// Packs up to `len` bytes through `sink` into `out`, storing nothing at
// out[end] or past it, and returns the bytes packed; `plan` adapts to the
// data as it goes. Where `end` was counted from these bytes, they all fit.
// The bound trusts no count: a mapped input that another process rewrites
// between the count and the packing makes this stop short, not overrun.
std::size_t PackRange(const Packer& packer, Plan& plan, const unsigned char* data, std::size_t len,
                      unsigned char* out, std::size_t end, BitSink& sink);

// Returns L, 0 when the output would not fit in 32 bits, or -1 when the
// slack does not fit beside an output just below that limit or the input
// outgrew its count (the exact packer then does the whole input).
std::int64_t PackWords(tq::List<char>& output, const Packer& packer, const Entry* table,
                       const unsigned char* data, std::size_t len);

} // namespace tqpack
