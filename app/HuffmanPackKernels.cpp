// [SECTION] The word packer and the exact bit packer.
//
// Tables of ordinary codes (each value fits its length, no code beyond 32
// bits) are packed a 64-bit word at a time: several codes are gathered per
// store. Any other table takes PackBitwise, the packer that defines the
// format, bit for bit.
#include "app/HuffmanPackKernels.h"

#include <algorithm>
#include <cmath>

namespace tqpack {

namespace {

// Bytes packed between two checks of the buffer; at 32 bits a byte a chunk
// writes at most 64 KiB.
constexpr std::size_t kChunk = std::size_t{1} << 14;
// A group is stored with the bits pending before it while they come to at
// most kStoreBits; a group over that is packed again code by code. Groups
// are planned for kGroupBits, which stays within it with up to 7 bits
// pending.
constexpr std::uint32_t kStoreBits = 62;
constexpr std::uint32_t kGroupBits = kStoreBits - 7;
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
constexpr std::uint8_t kNoPair = kStoreBits + 1;
constexpr std::size_t kPairMinInput = std::size_t{1} << 18;
constexpr double kMaxSpoiledShare = 32;

// Store in one shift fewer. With no bit pending it writes the stale bits
// instead of zeros; the next store starts at the same byte and writes them
// again, and every packing pass ends in a Store (a thread's block but the
// last, in the copy of its tail, which covers them too).
inline void StoreSpare(unsigned char* out, BitSink& s) {
    std::uint64_t word = s.acc << ((64 - s.n) & 63);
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
// that does not fit beside the pending bits is packed again code by code;
// returns the bytes that were. The loop walks a pointer to a precomputed
// end, two groups a turn: with an index tested against the count it spilled
// the count and ran about 5 % slower on real files.
template <std::uint32_t kStep, std::uint32_t kGroup>
std::size_t PackChunk(const void* table, const WordCode* singles, const unsigned char* in,
                      std::size_t count, unsigned char* out, BitSink& sink) {
    constexpr std::size_t kBytes = kStep * kGroup;
    BitSink s = sink;
    std::size_t over = 0;
    const auto group = [&](const unsigned char* at) {
        // The group is joined apart from the accumulator, so consecutive
        // groups overlap in the pipeline. Past 64 bits it loses bits, but
        // then it is not used.
        std::uint64_t codes = 0;
        std::uint32_t bits = 0;
        for (std::uint32_t k = 0; k < kGroup; ++k) {
            const WordCode c = LookUp<kStep>(table, at + kStep * k);
            codes = (codes << c.length) | c.code;
            bits += c.length;
        }
        if (s.n + bits > kStoreBits) [[unlikely]] {
            over += kBytes;
            for (std::size_t j = 0; j < kBytes; ++j) {
                PutCode(out, s, singles[at[j]]);
            }
            return;
        }
        s.acc = (s.acc << bits) | codes;
        s.n += bits;
        StoreSpare(out, s);
    };
    const unsigned char* at = in;
    const unsigned char* const twosEnd = in + count / (2 * kBytes) * (2 * kBytes);
    for (; at != twosEnd; at += 2 * kBytes) {
        group(at);
        group(at + kBytes);
    }
    if (count - static_cast<std::size_t>(at - in) >= kBytes) {
        group(at);
        at += kBytes;
    }
    for (const unsigned char* const end = in + count; at != end; ++at) {
        PutCode(out, s, singles[*at]);
    }
    sink = s;
    return over;
}

constexpr ChunkPacker kSinglePackers[kMaxGroup + 1] = {
    nullptr,         PackChunk<1, 1>, PackChunk<1, 2>, PackChunk<1, 3>, PackChunk<1, 4>,
    PackChunk<1, 5>, PackChunk<1, 6>, PackChunk<1, 7>, PackChunk<1, 8>,
};

constexpr ChunkPacker kPairPackers[kMaxPairGroup + 1] = {
    nullptr, PackChunk<2, 1>, PackChunk<2, 2>, PackChunk<2, 3>, PackChunk<2, 4>,
};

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

} // namespace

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

} // namespace tqpack
