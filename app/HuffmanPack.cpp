// [SECTION] Encode: buffer sizing, the word packer and the exact bit packer.
//
// Tables of ordinary codes (each value fits its length, no code beyond 32
// bits) are packed a 64-bit word at a time: several codes are gathered per
// store and every store writes eight bytes big-endian, so the buffer keeps
// kSlack spare bytes past the output. Any other table takes PackBitwise, the
// packer that defines the format, bit for bit.
#include "app/Huffman.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using Entry = tqHuffman::defTable;

// Stands in for a table that was never loaded: every byte has no code.
const Entry kNoCodes[256] = {};

constexpr std::uint64_t kMaxOutput = std::numeric_limits<std::int32_t>::max();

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
std::int32_t PackBitwise(const Entry* table, const unsigned char* data, int len,
                         unsigned char* out) {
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

// A store at the last output byte reaches seven bytes past it.
constexpr std::uint64_t kSlack = 8;
// Bytes packed between two checks of the buffer; at 32 bits a byte a chunk
// writes at most 64 KiB.
constexpr std::size_t kChunk = std::size_t{1} << 14;
// Bits gathered per store: with up to 7 bits pending, 56 more keep the
// accumulator within 63 bits.
constexpr std::uint32_t kGroupBits = 56;
constexpr std::uint32_t kMaxGroup = 8;
constexpr std::uint32_t kMaxPairGroup = 4;
// A table of byte pairs halves the lookups; it needs pair codes within 32
// bits, an input long enough to repay its 64 Ki entries, and a skewed
// table: uniform 8-bit codes touch all 512 KiB of it, past the L2 cache.
constexpr std::uint32_t kPairMaxLength = 16;
constexpr std::size_t kPairMinInput = std::size_t{1} << 18;
constexpr double kPairMaxMeanLength = 7.5;
// The share of a chunk's bytes (1 in 16) that may go over the budget before
// the packer falls back to the group size that never does.
constexpr std::size_t kOverBudgetShare = 16;

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the stores and the pair index need a plain byte order");

struct WordCode {
    std::uint32_t code;   // right-aligned, below 2^length
    std::uint32_t length; // 0 to 32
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

// The table index of the kStep bytes at `in`; pair tables are laid out in
// the order a native 16-bit load sees the two bytes.
template <std::uint32_t kStep> inline std::uint32_t IndexAt(const unsigned char* in) {
    if constexpr (kStep == 1) {
        return in[0];
    } else {
        std::uint16_t both = 0;
        std::memcpy(&both, in, sizeof both);
        return both;
    }
}

// Packs `count` bytes, kGroup entries of kStep bytes per store. A group
// whose codes exceed kGroupBits is packed again code by code; returns the
// bytes that were.
template <std::uint32_t kStep, std::uint32_t kGroup>
std::size_t PackChunk(const WordCode* table, const WordCode* singles, const unsigned char* in,
                      std::size_t count, unsigned char* out, BitSink& sink) {
    constexpr std::size_t kBytes = kStep * kGroup;
    BitSink s = sink;
    std::size_t over = 0;
    std::size_t i = 0;
    for (; i + kBytes <= count; i += kBytes) {
        // The group is joined apart from the accumulator, so consecutive
        // groups overlap in the pipeline. Past 64 bits it loses bits, but
        // then it is not used.
        std::uint64_t group = 0;
        std::uint32_t bits = 0;
        for (std::uint32_t k = 0; k < kGroup; ++k) {
            const WordCode c = table[IndexAt<kStep>(in + i + kStep * k)];
            group = (group << c.length) | c.code;
            bits += c.length;
        }
        if (bits > kGroupBits) {
            over += kBytes;
            for (std::size_t j = i; j < i + kBytes; ++j) {
                PutCode(out, s, singles[in[j]]);
            }
            continue;
        }
        s.acc = (s.acc << bits) | group;
        s.n += bits;
        Store(out, s);
    }
    for (; i < count; ++i) {
        PutCode(out, s, singles[in[i]]);
    }
    sink = s;
    return over;
}

using ChunkPacker = std::size_t (*)(const WordCode*, const WordCode*, const unsigned char*,
                                    std::size_t, unsigned char*, BitSink&);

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

void BuildPairs(const WordCode* singles, WordCode* pairs) {
    for (std::uint32_t first = 0; first < 256; ++first) {
        for (std::uint32_t second = 0; second < 256; ++second) {
            const WordCode a = singles[first];
            const WordCode b = singles[second];
            const std::uint32_t index = std::endian::native == std::endian::little
                                            ? second << 8 | first
                                            : first << 8 | second;
            const std::uint64_t code = std::uint64_t{a.code} << b.length | b.code;
            pairs[index] = {static_cast<std::uint32_t>(code), a.length + b.length};
        }
    }
}

// How the packer gathers codes. A table made for its data gives a byte
// with an l-bit code a share of about 2^-l; groups are sized so that their
// codes stay within kGroupBits up to three standard deviations of that
// distribution, and never below the size that the longest code allows.
struct Plan {
    bool pairs = false;
    ChunkPacker pack = nullptr;
    ChunkPacker safe = nullptr; // the group size that never exceeds the budget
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

Plan PlanFor(const WordCode* words, std::uint32_t longest, std::size_t len) {
    double weight = 0;
    double sum = 0;
    double squares = 0;
    for (int b = 0; b < 256; ++b) {
        if (words[b].length > 0) {
            const auto length = static_cast<double>(words[b].length);
            const double share = std::ldexp(1.0, -static_cast<int>(words[b].length));
            weight += share;
            sum += share * length;
            squares += share * length * length;
        }
    }
    const double mean = weight > 0 ? sum / weight : 0;
    const double variance = weight > 0 ? std::max(0.0, squares / weight - mean * mean) : 0;

    Plan plan;
    plan.pairs = longest > 0 && longest <= kPairMaxLength && len >= kPairMinInput &&
                 mean <= kPairMaxMeanLength;
    const std::uint32_t step = plan.pairs ? 2 : 1;
    const std::uint32_t most = plan.pairs ? kMaxPairGroup : kMaxGroup;
    const ChunkPacker* packers = plan.pairs ? kPairPackers : kSinglePackers;
    const std::uint32_t fit = longest == 0 ? most : kGroupBits / (step * longest);
    const std::uint32_t safe = fit < most ? fit : most;
    plan.safe = packers[safe];
    plan.pack = packers[GroupFor(mean, variance, step, safe, most)];
    return plan;
}

// Returns L, 0 when the output would not fit in 32 bits, or -1 when the
// slack does not fit beside an output just below that limit (the exact
// packer then does the whole input).
std::int64_t PackWords(tq::List<char>& output, const WordCode* codes, std::uint32_t longest,
                       const Entry* table, const unsigned char* data, std::size_t len) {
    // 2 * len bytes hold the output while codes average under 16 bits; an
    // empty input still encodes to its one byte 0x00. The exact length is
    // counted only when a chunk might not fit, or before the first one where
    // the doubled size is beyond 32-bit buffers.
    const std::uint64_t room = len > 0 ? 2 * static_cast<std::uint64_t>(len) : 1;
    const bool doubled = room + kSlack <= kMaxOutput;
    bool exact = false;
    // The old bytes are of no use: dropping the count keeps Reserve from
    // copying them. Every byte up to L is stored below, so no zeroing.
    output.count = 0;
    if (doubled) {
        output.Resize(static_cast<std::int32_t>(room + kSlack));
    }

    Plan plan = PlanFor(codes, longest, len);
    std::unique_ptr<WordCode[]> pairs;
    if (plan.pairs) {
        pairs.reset(new WordCode[std::size_t{1} << 16]);
        BuildPairs(codes, pairs.get());
    }
    const WordCode* lookUp = plan.pairs ? pairs.get() : codes;

    BitSink sink;
    for (std::size_t at = 0; at < len; at += kChunk) {
        const std::size_t count = len - at < kChunk ? len - at : kChunk;
        // After the first chunk, 12 bits a byte or more suggest the doubled
        // buffer will not do: growing it now copies little.
        const bool outgrowing = at == kChunk && 8 * std::uint64_t{sink.p} >= 12 * std::uint64_t{at};
        if (!exact &&
            (!doubled || outgrowing || sink.p + (7 + count * std::uint64_t{longest}) / 8 >= room)) {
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
        auto* out = reinterpret_cast<unsigned char*>(output.data);
        const std::size_t repacked = plan.pack(lookUp, codes, data + at, count, out, sink);
        // Data unlike the table's own: keep to groups that always fit.
        if (repacked * kOverBudgetShare > count) {
            plan.pack = plan.safe;
        }
    }
    // The last store writes the incomplete byte, or the 0x00 that a whole
    // number of bytes gets.
    Store(reinterpret_cast<unsigned char*>(output.data), sink);
    output.count = static_cast<std::int32_t>(sink.p + 1);
    return output.count;
}

} // namespace

int tqHuffman::Encode(const unsigned char* data, int len) {
    if (len < 0 || data == nullptr) {
        len = 0;
    }
    const Entry* table = codes.count >= 256 ? codes.data : kNoCodes;

    WordCode words[256];
    std::uint32_t longestWord = 0;
    if (ToWordCodes(table, words, &longestWord)) {
        const std::int64_t packed =
            PackWords(output, words, longestWord, table, data, static_cast<std::size_t>(len));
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
    output.count = PackBitwise(table, data, len, out);
    return output.count;
}
