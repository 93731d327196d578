// [SECTION] Encode: buffer sizing, the word packer, packing on several
// threads and the exact bit packer.
//
// Tables of ordinary codes (each value fits its length, no code beyond 32
// bits) are packed a 64-bit word at a time: several codes are gathered per
// store and every store writes eight bytes big-endian, so the buffer keeps
// kSlack spare bytes past the output. Large inputs are cut into blocks that
// threads take in turn, joined before Encode returns. Any other table takes
// PackBitwise, the packer that defines the format, bit for bit.
#include "app/HuffmanPack.h"

#include "app/Huffman.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Entry = tqHuffman::defTable;

// Stands in for a table that was never loaded: every byte has no code.
const Entry kNoCodes[256] = {};

constexpr std::uint64_t kMaxOutput = std::numeric_limits<std::int32_t>::max();
// The largest output buffer taken at twice the input before its size is
// known. Beyond the bytes written it is only address space, but a 32-bit
// process has little of that beside a large input: there larger inputs are
// counted first and get their exact size.
constexpr std::uint64_t kMostDoubled = sizeof(void*) >= 8 ? kMaxOutput : std::uint64_t{256} << 20;

std::uint64_t TotalCodeBits(const Entry* table, const unsigned char* data, std::size_t len) {
    // Four histograms, so that runs of one byte value do not wait on the
    // same counter.
    std::uint64_t histogram[4][256] = {};
    std::size_t i = 0;
    for (; i + 4 <= len; i += 4) {
        ++histogram[0][data[i]];
        ++histogram[1][data[i + 1]];
        ++histogram[2][data[i + 2]];
        ++histogram[3][data[i + 3]];
    }
    for (; i < len; ++i) {
        ++histogram[0][data[i]];
    }
    std::uint64_t bits = 0;
    for (int b = 0; b < 256; ++b) {
        const std::uint64_t count =
            histogram[0][b] + histogram[1][b] + histogram[2][b] + histogram[3][b];
        bits += count * static_cast<std::uint32_t>(table[b].length);
    }
    return bits;
}

// One code bit at a time, exactly as the format defines it: each step ORs
// the code shifted right by the bits still to come (the count taken modulo
// 32), low 8 bits only, into the doubled byte. For a code whose value fits
// its length that appends the next bit; other codes also carry their higher
// bits into the byte, and that is what stored files hold.
//
// `room` bytes of `out` are there; returns -1, having stored nothing past
// them, when the bits need more (the input changed since it was counted).
std::int32_t PackBitwise(const Entry* table, const unsigned char* data, int len, unsigned char* out,
                         std::size_t room) {
    std::size_t p = 0;
    unsigned n = 0;
    std::uint32_t byte = 0;
    for (int i = 0; i < len; ++i) {
        const Entry& e = table[data[i]];
        for (std::int32_t j = 0; j < e.length; ++j) {
            const std::uint32_t shift = static_cast<std::uint32_t>(e.length - 1 - j) & 31u;
            const std::uint32_t v = (e.code >> shift) & 0xFFu;
            byte = ((byte << 1) & 0xFFu) | v;
            if (++n == 8) {
                if (p + 1 >= room) {
                    return -1;
                }
                out[p++] = static_cast<unsigned char>(byte);
                byte = 0;
                n = 0;
            }
        }
    }
    if (n > 0) {
        out[p] = static_cast<unsigned char>((byte << (8 - n)) & 0xFFu);
    }
    return static_cast<std::int32_t>(p + 1);
}

// [SECTION] The word packer.

// A store writes eight bytes from the byte being filled.
constexpr std::uint64_t kStoreBytes = 8;
// Spare bytes past the output: a store at the last output byte reaches
// seven bytes past it, and four more leave PackRange room for one more code
// of up to 32 bits there.
constexpr std::uint64_t kSlack = kStoreBytes + 4;
// Bytes packed between two checks of the buffer; at 32 bits a byte a chunk
// writes at most 64 KiB.
constexpr std::size_t kChunk = std::size_t{1} << 14;
// Bits gathered per store: with up to 7 bits pending, 56 more keep the
// accumulator within 63 bits.
constexpr std::uint32_t kGroupBits = 56;
constexpr std::uint32_t kMaxGroup = 8;
constexpr std::uint32_t kMaxPairGroup = 4;
// A table of byte pairs halves the lookups. It keeps only the pairs whose
// two codes fit kPairMaxLength bits; any other pair gets the length
// kNoPair, which puts its group over the budget, and that group is packed
// code by code. Real tables have a long tail of rare long codes, and the
// pairs they spoil are as rare as they are; a table with more than one
// pair in kMaxSpoiledShare spoiled packs singles. Codes and lengths lie in
// arrays of their own, 320 KiB that stay in the L2 cache, so that a length
// loads straight into the shift count. The table pays for itself from
// kPairMinInput bytes on.
constexpr std::uint32_t kPairMaxLength = 28;
constexpr std::uint8_t kNoPair = kGroupBits + 1;
constexpr std::size_t kPairMinInput = std::size_t{1} << 18;
constexpr double kMaxSpoiledShare = 32;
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

inline void PutCode(unsigned char* out, BitSink& s, WordCode c) {
    s.acc = (s.acc << c.length) | c.code;
    s.n += c.length;
    Store(out, s);
}

// The code of the kStep bytes at `in`. Pair tables are laid out in the order
// a native 16-bit load sees the two bytes.
template <std::uint32_t kStep> inline WordCode LookUp(const void* table, const unsigned char* in) {
    if constexpr (kStep == 1) {
        return static_cast<const WordCode*>(table)[in[0]];
    } else {
        std::uint16_t both = 0;
        std::memcpy(&both, in, sizeof both);
        const auto* pairs = static_cast<const PairTable*>(table);
        return {pairs->codes[both], pairs->lengths[both]};
    }
}

// Packs `count` bytes, kGroup entries of kStep bytes per store. A group
// whose codes exceed kGroupBits is packed again code by code; returns the
// bytes that were. The loop walks a pointer to a precomputed end: with an
// index tested against the count it spilled the count and ran about 5 %
// slower on real files.
template <std::uint32_t kStep, std::uint32_t kGroup>
std::size_t PackChunk(const void* table, const WordCode* singles, const unsigned char* in,
                      std::size_t count, unsigned char* out, BitSink& sink) {
    constexpr std::size_t kBytes = kStep * kGroup;
    BitSink s = sink;
    std::size_t over = 0;
    const unsigned char* at = in;
    const unsigned char* const groupsEnd = in + count / kBytes * kBytes;
    for (; at != groupsEnd; at += kBytes) {
        // The group is joined apart from the accumulator, so consecutive
        // groups overlap in the pipeline. Past 64 bits it loses bits, but
        // then it is not used.
        std::uint64_t group = 0;
        std::uint32_t bits = 0;
        for (std::uint32_t k = 0; k < kGroup; ++k) {
            const WordCode c = LookUp<kStep>(table, at + kStep * k);
            group = (group << c.length) | c.code;
            bits += c.length;
        }
        if (bits > kGroupBits) {
            over += kBytes;
            for (std::size_t j = 0; j < kBytes; ++j) {
                PutCode(out, s, singles[at[j]]);
            }
            continue;
        }
        s.acc = (s.acc << bits) | group;
        s.n += bits;
        Store(out, s);
    }
    for (const unsigned char* const end = in + count; at != end; ++at) {
        PutCode(out, s, singles[*at]);
    }
    sink = s;
    return over;
}

using ChunkPacker = std::size_t (*)(const void*, const WordCode*, const unsigned char*, std::size_t,
                                    unsigned char*, BitSink&);

constexpr ChunkPacker kSinglePackers[kMaxGroup + 1] = {
    nullptr,         PackChunk<1, 1>, PackChunk<1, 2>, PackChunk<1, 3>, PackChunk<1, 4>,
    PackChunk<1, 5>, PackChunk<1, 6>, PackChunk<1, 7>, PackChunk<1, 8>,
};

constexpr ChunkPacker kPairPackers[kMaxPairGroup + 1] = {
    nullptr, PackChunk<2, 1>, PackChunk<2, 2>, PackChunk<2, 3>, PackChunk<2, 4>,
};

// The table in the word packer's form, or false when a code is one that
// only the bit-at-a-time steps reproduce: a value wider than its length, or
// a length beyond 32 (negative lengths are left to that packer as well).
bool ToWordCodes(const Entry* table, WordCode* words, std::uint32_t* longest) {
    *longest = 0;
    for (int b = 0; b < 256; ++b) {
        const Entry& e = table[b];
        if (e.length < 0 || e.length > 32) {
            return false;
        }
        const auto length = static_cast<std::uint32_t>(e.length);
        if (length == 0) {
            words[b] = {0, 0};
            continue;
        }
        if (length < 32 && (e.code >> length) != 0) {
            return false;
        }
        words[b] = {e.code, length};
        *longest = length > *longest ? length : *longest;
    }
    return true;
}

// Returns the longest pair kept.
std::uint32_t BuildPairs(const WordCode* singles, PairTable* pairs) {
    std::uint32_t longest = 0;
    for (std::uint32_t first = 0; first < 256; ++first) {
        for (std::uint32_t second = 0; second < 256; ++second) {
            const WordCode a = singles[first];
            const WordCode b = singles[second];
            const std::uint32_t index = std::endian::native == std::endian::little
                                            ? second << 8 | first
                                            : first << 8 | second;
            const std::uint32_t length = a.length + b.length;
            if (length > kPairMaxLength) {
                pairs->codes[index] = 0;
                pairs->lengths[index] = kNoPair;
                continue;
            }
            const std::uint64_t code = std::uint64_t{a.code} << b.length | b.code;
            pairs->codes[index] = static_cast<std::uint32_t>(code);
            pairs->lengths[index] = static_cast<std::uint8_t>(length);
            longest = length > longest ? length : longest;
        }
    }
    return longest;
}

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

std::uint32_t GroupFor(double mean, double variance, std::uint32_t step, std::uint32_t safe,
                       std::uint32_t most) {
    std::uint32_t group = safe;
    for (std::uint32_t k = safe + 1; k <= most; ++k) {
        const double codes = static_cast<double>(step * k);
        if (codes * mean + 3.0 * std::sqrt(codes * variance) <= kGroupBits) {
            group = k;
        }
    }
    return group;
}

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

void PlanFor(Packer& packer, std::size_t len) {
    double weight = 0;
    double sum = 0;
    double squares = 0;
    for (const WordCode& w : packer.singles) {
        if (w.length > 0) {
            const auto length = static_cast<double>(w.length);
            const double share = std::ldexp(1.0, -static_cast<int>(w.length));
            weight += share;
            sum += share * length;
            squares += share * length * length;
        }
    }
    const double mean = weight > 0 ? sum / weight : 0;
    packer.meanBits = mean;
    const double variance = weight > 0 ? std::max(0.0, squares / weight - mean * mean) : 0;

    // The pairs pay only where most of them fit: by the same shares, the
    // share of pairs left to the code-by-code path.
    double spoiled = 0;
    for (const WordCode& a : packer.singles) {
        for (const WordCode& b : packer.singles) {
            if (a.length > 0 && b.length > 0 && a.length + b.length > kPairMaxLength) {
                spoiled += std::ldexp(1.0, -static_cast<int>(a.length + b.length));
            }
        }
    }
    std::uint32_t longestPair = 0;
    if (packer.longest > 0 && len >= kPairMinInput &&
        spoiled <= weight * weight / kMaxSpoiledShare) {
        packer.pairs.reset(new PairTable);
        longestPair = BuildPairs(packer.singles, packer.pairs.get());
    }
    const bool pairs = packer.pairs != nullptr;
    const std::uint32_t step = pairs ? 2 : 1;
    // A group larger than the shortest codes could fill is always over budget.
    std::uint32_t shortest = 0;
    for (const WordCode& w : packer.singles) {
        shortest = w.length > 0 && (shortest == 0 || w.length < shortest) ? w.length : shortest;
    }
    const std::uint32_t most =
        std::max(1u, std::min(pairs ? kMaxPairGroup : kMaxGroup,
                              shortest == 0 ? kMaxGroup : kGroupBits / (step * shortest)));
    const ChunkPacker* packers = pairs ? kPairPackers : kSinglePackers;
    const std::uint32_t unit = pairs ? longestPair : packer.longest;
    const std::uint32_t fit = unit == 0 ? most : kGroupBits / unit;
    const std::uint32_t safe = fit < most ? fit : most;
    packer.plan.packers = packers;
    packer.plan.safe = safe;
    packer.plan.group = GroupFor(mean, variance, step, safe, most);
    packer.plan.most = most;
}

// Below this many bytes a chunk that the longest code bounds is not worth
// its call: near `end` (a block's last bytes, the packed tail, the end of
// the buffer) bytes without a code or with short ones would otherwise go a
// few at a time.
constexpr std::size_t kCodeByCode = 64;

// Packs code by code while each store stays before out[end]; returns the
// bytes packed. Each code is checked as it is read, so rewritten input
// stops it short too.
std::size_t PackCodeByCode(const WordCode* singles, const unsigned char* data, std::size_t len,
                           unsigned char* out, std::size_t end, BitSink& sink) {
    BitSink s = sink;
    std::size_t i = 0;
    for (; i < len; ++i) {
        const WordCode c = singles[data[i]];
        if (c.length == 0) {
            continue;
        }
        if (s.p + (s.n + c.length) / 8 + kStoreBytes > end) {
            break;
        }
        PutCode(out, s, c);
    }
    sink = s;
    return i;
}

// Packs up to `len` bytes through `sink` into `out`, storing nothing at
// out[end] or past it, and returns the bytes packed; `plan` adapts to the
// data as it goes. Where `end` was counted from these bytes, they all fit.
// The bound trusts no count: a mapped input that another process rewrites
// between the count and the packing makes this stop short, not overrun.
std::size_t PackRange(const Packer& packer, Plan& plan, const unsigned char* data, std::size_t len,
                      unsigned char* out, std::size_t end, BitSink& sink) {
    const void* lookUp = packer.LookUpTable();
    const std::uint64_t longest = packer.longest;
    std::size_t at = 0;
    while (at < len) {
        std::size_t count = len - at < kChunk ? len - at : kChunk;
        // A chunk moves the byte being filled on by at most
        // (7 + count * longest) / 8, and every store writes kStoreBytes there.
        const std::uint64_t room = end >= sink.p + kStoreBytes ? end - sink.p - kStoreBytes : 0;
        if (count * longest > 8 * room) {
            count = static_cast<std::size_t>(8 * room / longest);
            if (count < kCodeByCode) {
                return at + PackCodeByCode(packer.singles, data + at, len - at, out, end, sink);
            }
        }
        const std::size_t repacked =
            plan.packers[plan.group](lookUp, packer.singles, data + at, count, out, sink);
        if (repacked * kOverBudgetShare > count) {
            plan.group = plan.group > plan.safe ? plan.group - 1 : plan.group;
            plan.wait = plan.trying ? std::min(2 * plan.wait, kMostQuietChunks) : kQuietChunks;
            plan.quiet = 0;
            plan.trying = false;
        } else {
            plan.trying = false;
            if (repacked * kQuietShare <= count && ++plan.quiet >= plan.wait) {
                plan.trying = plan.group < plan.most;
                plan.group = plan.trying ? plan.group + 1 : plan.group;
                plan.quiet = 0;
            }
        }
        at += count;
    }
    return at;
}

// Returns L, 0 when the output would not fit in 32 bits, or -1 when the
// slack does not fit beside an output just below that limit or the input
// outgrew its count (the exact packer then does the whole input).
std::int64_t PackWords(tq::List<char>& output, const Packer& packer, const Entry* table,
                       const unsigned char* data, std::size_t len) {
    // 2 * len bytes hold the output while codes average under 16 bits; an
    // empty input still encodes to its one byte 0x00. The exact length is
    // counted only when a chunk might not fit, or before the first one where
    // the doubled size is beyond 32-bit buffers.
    const std::uint64_t room = len > 0 ? 2 * static_cast<std::uint64_t>(len) : 1;
    const bool doubled = room + kSlack <= kMostDoubled;
    bool exact = false;
    // The old bytes are of no use: dropping the count keeps Reserve from
    // copying them. Every byte up to L is stored below, so no zeroing.
    output.count = 0;
    if (doubled) {
        output.Resize(static_cast<std::int32_t>(room + kSlack));
    }

    Plan plan = packer.plan;
    BitSink sink;
    for (std::size_t at = 0; at < len; at += kChunk) {
        const std::size_t count = len - at < kChunk ? len - at : kChunk;
        // After the first chunk, 12 bits a byte or more suggest the doubled
        // buffer will not do: growing it now copies little.
        const bool outgrowing = at == kChunk && 8 * std::uint64_t{sink.p} >= 12 * std::uint64_t{at};
        if (!exact && (!doubled || outgrowing ||
                       sink.p + (7 + count * std::uint64_t{packer.longest}) / 8 >= room)) {
            const std::uint64_t bits =
                8 * std::uint64_t{sink.p} + sink.n + TotalCodeBits(table, data + at, len - at);
            const std::uint64_t need = 1 + bits / 8;
            exact = true;
            if (need + kSlack > kMaxOutput) {
                if (need > kMaxOutput) {
                    output.Resize(0);
                    return 0;
                }
                return -1;
            }
            if (need + kSlack > static_cast<std::uint64_t>(output.capacity)) {
                output.count = static_cast<std::int32_t>(sink.p);
                output.Reserve(static_cast<std::int32_t>(need + kSlack));
            }
        }
        if (PackRange(packer, plan, data + at, count, reinterpret_cast<unsigned char*>(output.data),
                      static_cast<std::size_t>(output.capacity), sink) < count) {
            return -1;
        }
    }
    // The last store writes the incomplete byte, or the 0x00 that a whole
    // number of bytes gets.
    Store(reinterpret_cast<unsigned char*>(output.data), sink);
    output.count = static_cast<std::int32_t>(sink.p + 1);
    return output.count;
}

// [SECTION] Packing on several threads.
//
// The input is cut into blocks of up to kBlock bytes, which the threads
// take in order. A thread counts its block's bits, adds up the bits of the
// blocks before it as their threads publish them, and packs the block while
// the count has left it in its cache, straight into the output at its
// first bit: the input is read from memory once. The output is the doubled
// buffer that PackWords starts with; where the bits so far say it will not
// hold them all, the rest is counted first, as a whole, and then packed.
//
// Blocks meet inside a byte. A block's thread starts with the bits of that
// byte which come before it, taken from the codes of the bytes before the
// block, and writes the bytes from that byte up to, not including, the byte
// the next block starts on: each output byte is written, whole, by one
// thread. The last kTailBits or more of a block's bits go through a small
// buffer, since a store writes eight bytes and would reach the next block's.

constexpr std::uint64_t kTailBits = 128;
// The packed tail: kTailBits, one code more, the pending bits and a store.
constexpr std::size_t kTailBytes = (kTailBits + 32 + 7) / 8 + 1 + kSlack;
// The largest block: one on every thread stays within the shared cache.
constexpr std::size_t kBlock = std::size_t{1} << 18;
// A count not yet published, and the looks a waiting thread takes before it
// lets others run.
constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kSpins = 1024;

// The code bits of `len` bytes, two at a time from a table of pair lengths
// (64 KiB): cheaper than a histogram, which would cost the threads about
// as much as the packing itself.
std::uint64_t PairBits(const std::uint8_t* pairLengths, const WordCode* singles,
                       const unsigned char* data, std::size_t len) {
    std::uint64_t sums[4] = {};
    std::size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint16_t both = 0;
            std::memcpy(&both, data + i + 2 * k, sizeof both);
            sums[k] += pairLengths[both];
        }
    }
    std::uint64_t bits = sums[0] + sums[1] + sums[2] + sums[3];
    for (; i + 2 <= len; i += 2) {
        std::uint16_t both = 0;
        std::memcpy(&both, data + i, sizeof both);
        bits += pairLengths[both];
    }
    if (i < len) {
        bits += singles[data[i]].length;
    }
    return bits;
}

// Runs job(i) for i in [0, count): count - 1 threads and the calling one.
// A thread the system refuses runs its job on the calling thread instead.
template <typename Job> void RunParts(std::size_t count, const Job& job) {
    std::vector<std::thread> threads;
    threads.reserve(count);
    std::vector<std::size_t> refused;
    for (std::size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(job, i);
        } catch (const std::system_error&) {
            refused.push_back(i);
        }
    }
    job(std::size_t{0});
    for (const std::size_t i : refused) {
        job(i);
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

// A table whose every code is 8 bits long (as random or compressed data
// gets) swaps each byte for another, with no bits to align: each thread
// maps its part directly. L is len + 1, the last byte 0x00.
bool EveryCodeIsAByte(const WordCode* singles) {
    for (int b = 0; b < 256; ++b) {
        if (singles[b].length != 8) {
            return false;
        }
    }
    return true;
}

int ByteForByte(tq::List<char>& output, const WordCode* singles, const unsigned char* data,
                std::size_t len, std::size_t threads) {
    unsigned char bytes[256];
    for (int b = 0; b < 256; ++b) {
        bytes[b] = static_cast<unsigned char>(singles[b].code);
    }
    output.count = 0;
    output.Resize(static_cast<std::int32_t>(len + 1));
    auto* out = reinterpret_cast<unsigned char*>(output.data);
    const std::size_t parts = threads > 1 ? threads : 1;
    const unsigned char* map = bytes;
    RunParts(parts, [map, out, data, len, parts](std::size_t i) {
        // By value: stores through a char pointer could alias any captured
        // reference, which would then be reloaded for every byte.
        const std::size_t to = i + 1 == parts ? len : len / parts * (i + 1);
        std::size_t at = len / parts * i;
        // Eight bytes are read before any is stored: the input and the
        // output usually lie at the same offset within their pages, and a
        // load right behind a store to that offset waits for it.
        for (; at + 8 <= to; at += 8) {
            unsigned char bytes8[8];
            for (std::size_t k = 0; k < 8; ++k) {
                bytes8[k] = map[data[at + k]];
            }
            std::memcpy(out + at, bytes8, sizeof bytes8);
        }
        for (; at < to; ++at) {
            out[at] = map[data[at]];
        }
    });
    out[len] = 0;
    return output.count;
}

// The input's blocks and where their bits go.
struct Blocks {
    const Packer* packer = nullptr;
    const std::uint8_t* pairLengths = nullptr;
    const unsigned char* data = nullptr;
    std::size_t len = 0;
    std::size_t blockSize = 0;        // bytes of a block but the last
    std::size_t count = 0;            // blocks
    std::vector<std::uint64_t> bits;  // of each block
    std::vector<std::uint64_t> first; // bit where each block starts; count + 1 entries
    std::atomic<bool> failed{false};  // a block did not end where it was counted to

    std::size_t Begin(std::size_t k) const { return k * blockSize; }
    std::size_t Size(std::size_t k) const { return k + 1 == count ? len - Begin(k) : blockSize; }

    void Count(std::size_t k) {
        bits[k] = PairBits(pairLengths, packer->singles, data + Begin(k), Size(k));
    }

    // The last `n` (below 8) bits that the bytes before `at` encode to.
    std::uint64_t BitsBefore(std::size_t at, std::uint32_t n) const {
        std::uint64_t before = 0;
        std::uint32_t have = 0;
        while (have < n && at > 0) {
            const WordCode c = packer->singles[data[--at]];
            before |= std::uint64_t{c.code} << have;
            have += c.length;
        }
        return before;
    }

    // Packs block k, counted to bits [from, to), into `out` (`capacity`
    // bytes); on the last block also the final store.
    void Pack(std::size_t k, std::uint64_t from, std::uint64_t to, unsigned char* out,
              std::size_t capacity) {
        const bool last = k + 1 == count;
        // A block that ends in the byte it starts in writes nothing: the
        // next block writes that byte. Skipping it also keeps a run of bytes
        // without a code from being walked back over by every block in it.
        if (!last && from / 8 == to / 8) {
            return;
        }
        const unsigned char* in = data + Begin(k);
        const std::size_t size = Size(k);
        BitSink sink;
        sink.p = static_cast<std::size_t>(from / 8);
        sink.n = static_cast<std::uint32_t>(from % 8);
        sink.acc = BitsBefore(Begin(k), sink.n);
        std::size_t tail = 0;
        for (std::uint64_t tailBits = 0; !last && tail < size && tailBits < kTailBits;) {
            tailBits += packer->singles[in[size - ++tail]].length;
        }
        const std::size_t shared = last ? capacity : static_cast<std::size_t>(to / 8);
        Plan plan = packer->plan;
        if (PackRange(*packer, plan, in, size - tail, out, shared, sink) != size - tail) {
            failed = true;
            return;
        }
        if (last) {
            Store(out, sink);
            if (sink.p != to / 8) {
                failed = true;
            }
            return;
        }
        unsigned char packed[kTailBytes] = {};
        BitSink local = sink;
        local.p = 0;
        if (PackRange(*packer, plan, in + size - tail, tail, packed, kTailBytes, local) != tail) {
            failed = true;
            return;
        }
        Store(packed, local);
        if (sink.p + local.p != shared) {
            failed = true;
            return;
        }
        std::memcpy(out + sink.p, packed, local.p);
    }
};

// Sets first[] from block `from` on; returns the bytes the output needs.
std::uint64_t FirstBits(Blocks& blocks, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
        blocks.first[k + 1] = blocks.first[k] + blocks.bits[k];
    }
    return 1 + blocks.first[to] / 8;
}

// Counts the blocks from `from` on, sizes the output for all of them and
// packs those blocks, the bytes before block `from` being complete. Returns
// L, 0 or -1 as PackWords does.
std::int64_t PackCounted(tq::List<char>& output, Blocks& blocks, std::size_t from,
                         std::size_t threads) {
    RunParts(threads, [&](std::size_t t) {
        for (std::size_t k = from + t; k < blocks.count; k += threads) {
            blocks.Count(k);
        }
    });
    const std::uint64_t need = FirstBits(blocks, from, blocks.count);
    if (need + kSlack > kMaxOutput) {
        if (need > kMaxOutput) {
            output.Resize(0);
            return 0;
        }
        return -1;
    }
    output.count = static_cast<std::int32_t>(blocks.first[from] / 8);
    if (need + kSlack > static_cast<std::uint64_t>(output.capacity)) {
        output.Reserve(static_cast<std::int32_t>(need + kSlack));
    }
    auto* out = reinterpret_cast<unsigned char*>(output.data);
    const auto capacity = static_cast<std::size_t>(output.capacity);
    RunParts(threads, [&](std::size_t t) {
        for (std::size_t k = from + t; k < blocks.count; k += threads) {
            blocks.Pack(k, blocks.first[k], blocks.first[k + 1], out, capacity);
        }
    });
    if (blocks.failed) {
        return -1;
    }
    output.count = static_cast<std::int32_t>(need);
    return output.count;
}

// Blocks are taken in order by whichever thread is free, so a thread the
// system slows down takes fewer. A block's first bit is the sum of the bits
// before it: the thread publishes its block's count, looks back over the
// blocks before its own, waiting only for those still being counted, and
// publishes the sum up to its block's end for the threads behind it.
class Turns {
public:
    explicit Turns(std::size_t blocks)
        : blocks_(blocks), counts_(new std::atomic<std::uint64_t>[blocks]),
          ends_(new std::atomic<std::uint64_t>[blocks]) {
        for (std::size_t k = 0; k < blocks; ++k) {
            counts_[k].store(kUnknown, std::memory_order_relaxed);
            ends_[k].store(kUnknown, std::memory_order_relaxed);
        }
    }

    // The next block, or the block count when none is left or the blocks
    // from a stop on are left to the caller.
    std::size_t Take() {
        const std::size_t k = next_.fetch_add(1, std::memory_order_relaxed);
        return k < stop_.load(std::memory_order_relaxed) ? k : blocks_;
    }

    // Publishes block k's bits and sets *before to the bits before it;
    // false when block k is at or past a stop, where a block before it may
    // never be counted.
    bool Publish(std::size_t k, std::uint64_t bits, std::uint64_t* before) {
        counts_[k].store(bits, std::memory_order_release);
        std::uint64_t sum = 0;
        for (std::size_t j = k; j-- > 0;) {
            std::uint64_t end = ends_[j].load(std::memory_order_acquire);
            std::uint64_t count = kUnknown;
            for (std::uint32_t spins = 0; end == kUnknown; ++spins) {
                count = counts_[j].load(std::memory_order_acquire);
                if (count != kUnknown) {
                    break;
                }
                if (k >= stop_.load(std::memory_order_relaxed)) {
                    return false;
                }
                if (spins >= kSpins) {
                    std::this_thread::yield();
                }
                end = ends_[j].load(std::memory_order_acquire);
            }
            if (end != kUnknown) {
                sum += end;
                break;
            }
            sum += count;
        }
        ends_[k].store(sum + bits, std::memory_order_release);
        *before = sum;
        return true;
    }

    // Leaves the blocks from k on unpacked, for the caller to finish.
    void StopAt(std::size_t k) {
        std::size_t seen = stop_.load(std::memory_order_relaxed);
        while (k < seen && !stop_.compare_exchange_weak(seen, k)) {
        }
    }

    // After the threads are joined: the first block left unpacked (the
    // block count when none is), and where a packed block's bits end.
    std::size_t Stopped() const { return stop_.load(); }
    std::uint64_t End(std::size_t k) const { return ends_[k].load(); }

private:
    std::size_t blocks_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> stop_{blocks_};
    std::unique_ptr<std::atomic<std::uint64_t>[]> counts_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> ends_;
};

// As PackWords, on `threads` threads; returns L, 0 or -1 as it does. A block
// whose bits do not end where they were counted to (the input changed)
// gives -1, and the exact packer does the whole input again.
std::int64_t PackParallel(tq::List<char>& output, const Packer& packer, const unsigned char* data,
                          std::size_t len, std::size_t threads) {
    std::unique_ptr<std::uint8_t[]> pairLengths(new std::uint8_t[std::size_t{1} << 16]);
    for (std::uint32_t first = 0; first < 256; ++first) {
        for (std::uint32_t second = 0; second < 256; ++second) {
            const std::uint32_t index = std::endian::native == std::endian::little
                                            ? second << 8 | first
                                            : first << 8 | second;
            pairLengths[index] = static_cast<std::uint8_t>(packer.singles[first].length +
                                                           packer.singles[second].length);
        }
    }
    Blocks blocks;
    blocks.packer = &packer;
    blocks.pairLengths = pairLengths.get();
    blocks.data = data;
    blocks.len = len;
    // Inputs of less than a round of whole blocks get one block a thread.
    blocks.blockSize = std::min(kBlock, (len + threads - 1) / threads);
    blocks.count = (len + blocks.blockSize - 1) / blocks.blockSize;
    blocks.bits.assign(blocks.count, 0);
    blocks.first.assign(blocks.count + 1, 0);

    const std::uint64_t room = 2 * static_cast<std::uint64_t>(len);
    // Codes averaging 16 bits or more would soon stop the packing.
    if (room + kSlack > kMostDoubled || packer.meanBits >= 16) {
        return PackCounted(output, blocks, 0, threads);
    }
    output.count = 0;
    output.Resize(static_cast<std::int32_t>(room + kSlack));
    auto* out = reinterpret_cast<unsigned char*>(output.data);
    const auto capacity = static_cast<std::size_t>(output.capacity);

    Turns turns(blocks.count);
    auto work = [&](std::size_t) {
        for (;;) {
            const std::size_t k = turns.Take();
            if (k >= blocks.count) {
                return;
            }
            blocks.Count(k);
            std::uint64_t before = 0;
            if (!turns.Publish(k, blocks.bits[k], &before)) {
                return;
            }
            const std::uint64_t end = before + blocks.bits[k];
            blocks.first[k] = before;
            // Stop where the bits so far say that all of them will not fit
            // the buffer: need / done > room / len. Both products stay below
            // 2^63.
            const std::uint64_t need = 1 + end / 8;
            const std::uint64_t done = blocks.Begin(k) + blocks.Size(k);
            if (need > room || need * len > room * done) {
                turns.StopAt(k);
                return;
            }
            blocks.Pack(k, before, end, out, capacity);
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(0);
    for (std::thread& w : workers) {
        w.join();
    }
    const std::size_t from = turns.Stopped();
    if (from < blocks.count) {
        return PackCounted(output, blocks, from, workers.size() + 1);
    }
    if (blocks.failed) {
        return -1;
    }
    output.count = static_cast<std::int32_t>(1 + turns.End(blocks.count - 1) / 8);
    return output.count;
}

} // namespace

// [SECTION] Encode.

std::size_t tqHuffmanPackThreads(int len) {
    // Below this a thread costs more than it saves.
    constexpr std::size_t kMinParallelInput = std::size_t{4} << 20;
    constexpr std::size_t kMinPerThread = std::size_t{1} << 20;
    if (len < 0 || static_cast<std::size_t>(len) < kMinParallelInput) {
        return 1;
    }
    const std::size_t cores = std::thread::hardware_concurrency();
    const std::size_t most = static_cast<std::size_t>(len) / kMinPerThread;
    return std::max<std::size_t>(1, std::min(cores, most));
}

int tqHuffmanEncodeOn(tqHuffman& h, const unsigned char* data, int len, std::size_t threads) {
    if (len < 0 || data == nullptr) {
        len = 0;
    }
    tq::List<char>& output = h.output;
    const Entry* table = h.codes.count >= 256 ? h.codes.data : kNoCodes;

    Packer packer;
    if (ToWordCodes(table, packer.singles, &packer.longest)) {
        const auto bytes = static_cast<std::size_t>(len);
        if (EveryCodeIsAByte(packer.singles) && bytes + 1 <= kMaxOutput) {
            return ByteForByte(output, packer.singles, data, bytes, threads);
        }
        std::int64_t packed = -1;
        if (threads > 1 && packer.longest > 0 && bytes >= threads * kTailBytes) {
            PlanFor(packer, bytes / threads);
            packed = PackParallel(output, packer, data, bytes, threads);
        } else {
            PlanFor(packer, bytes);
            packed = PackWords(output, packer, table, data, bytes);
        }
        if (packed >= 0) {
            return static_cast<int>(packed);
        }
    }
    // 2 * len bytes hold the output while codes average under 16 bits; past
    // that, or past 32-bit sizes, the exact length decides.
    std::int32_t longest = 0;
    for (int b = 0; b < 256; ++b) {
        longest = table[b].length > longest ? table[b].length : longest;
    }
    std::uint64_t room = 2 * static_cast<std::uint64_t>(len);
    if (longest >= 16 || room > kMaxOutput) {
        const std::uint64_t need =
            1 + TotalCodeBits(table, data, static_cast<std::size_t>(len)) / 8;
        if (room < need || room > kMaxOutput) {
            room = need;
        }
        if (room > kMaxOutput) {
            output.Resize(0);
            return 0;
        }
    }
    // An empty input still encodes to its one byte 0x00.
    if (room == 0) {
        room = 1;
    }
    const auto bytes = static_cast<std::int32_t>(room);
    output.Resize(bytes);
    std::memset(output.data, 0, static_cast<std::size_t>(bytes));

    auto* out = reinterpret_cast<unsigned char*>(output.data);
    const std::int32_t packed = PackBitwise(table, data, len, out, static_cast<std::size_t>(bytes));
    if (packed < 0) {
        // Only an input rewritten while it was packed gets here.
        output.Resize(0);
        return 0;
    }
    output.count = packed;
    return output.count;
}

int tqHuffman::Encode(const unsigned char* data, int len) {
    return tqHuffmanEncodeOn(*this, data, len, tqHuffmanPackThreads(len));
}
