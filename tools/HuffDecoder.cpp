// [SECTION] Lookup table, trie, the chain decoder, blocks and the stream end.
//
// The fast path looks up 12 bits at a time in `table_` and emits up to three
// whole codes per lookup; codes longer than 12 bits continue in the trie.
// Four lookups share one 64-bit load. The bits near the end of the stream,
// the joins between chains and the stream's end are decoded code by code in
// the trie, with every bit checked against the end.
#include "tools/HuffDecoder.h"

#include "tools/HuffTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

// Entries are stored whole, four bytes at once: the symbols must come first.
static_assert(std::endian::native == std::endian::little, "the decoder is built for x86 targets");

namespace {

constexpr std::uint32_t kIndexBits = 12;
constexpr std::uint32_t kSymbolsShift = 24; // codes in the entry, 0 to 3
constexpr std::uint32_t kBitsShift = 26;    // bits they take, 0 to 12
constexpr std::uint32_t kCountMask = 3u << kSymbolsShift;
constexpr std::uint32_t kLong = 1u << 30;   // low 24 bits: the trie node after 12 bits
constexpr std::uint32_t kNoCode = 1u << 31; // the first bits match no code
constexpr std::uint32_t kNodeMask = (1u << 24) - 1;
// A round reads 8 bytes from its position and a long code up to 32 bits
// past it; the fast path stays this far from the end.
constexpr std::uint64_t kEndMargin = 128;
constexpr std::uint64_t kMaxSymbols = std::numeric_limits<std::int32_t>::max();

std::uint64_t LoadBE64(const unsigned char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return __builtin_bswap64(w);
}

unsigned BitAt(const unsigned char* data, std::uint64_t pos) {
    return (data[pos >> 3] >> (7 - (pos & 7))) & 1u;
}

} // namespace

// Kept from block to block, so that every block reuses warm buffers.
struct tqHuffDecoder::Scratch {
    std::vector<unsigned char> out[4];
    std::vector<std::uint64_t> records[4];
};

struct tqHuffDecoder::Chain {
    std::uint64_t pos = 0; // next code's first bit
    std::uint64_t end = 0; // the chain stops at the first code starting at or past it
    unsigned char* out = nullptr;
    unsigned char* base = nullptr;
    bool failed = false;
    std::uint64_t faultAt = 0;
};

bool tqHuffDecoder::Build(const tqHuffman::defTable* codes, std::string* why) {
    bool any = false;
    for (int s = 0; s < tqtable::kSymbols; ++s) {
        const tqHuffman::defTable& e = codes[s];
        if (e.length == 0) {
            continue;
        }
        any = true;
        if (!tqtable::IsPlainCode(e)) {
            *why = "the code of byte " + std::to_string(s) +
                   (e.length > tqtable::kMaxPlainLength
                        ? " is longer than 32 bits"
                        : " is not a string of 0 and 1 the encoder packs as written");
            return false;
        }
    }
    if (!any) {
        *why = "no byte value has a code";
        return false;
    }
    const std::vector<tqtable::PrefixConflict> conflicts = tqtable::FindPrefixConflicts(codes);
    if (!conflicts.empty()) {
        const tqtable::PrefixConflict& c = conflicts.front();
        const std::string a = tqtable::BitString(codes[c.shorter]);
        const std::string b = tqtable::BitString(codes[c.longer]);
        *why = c.same
                   ? "bytes " + std::to_string(c.shorter) + " and " + std::to_string(c.longer) +
                         " have the same code " + a
                   : "the code " + a + " of byte " + std::to_string(c.shorter) +
                         " is a prefix of the code " + b + " of byte " + std::to_string(c.longer);
        return false;
    }

    trie_.assign(2, 0);
    minLength_ = tqtable::kMaxPlainLength;
    zeroSymbol_ = -1;
    zeroCode_.clear();
    for (int s = 0; s < tqtable::kSymbols; ++s) {
        const tqHuffman::defTable& e = codes[s];
        if (e.length == 0) {
            continue;
        }
        minLength_ = std::min(minLength_, e.length);
        if (e.code == 0) {
            zeroSymbol_ = s;
            zeroCode_ = tqtable::BitString(e);
        }
        std::size_t node = 0;
        for (std::int32_t bit = e.length - 1; bit > 0; --bit) {
            const std::size_t slot = 2 * node + ((e.code >> bit) & 1u);
            if (trie_[slot] == 0) {
                trie_[slot] = static_cast<std::int32_t>(trie_.size() / 2);
                trie_.resize(trie_.size() + 2, 0);
            }
            node = static_cast<std::size_t>(trie_[slot]);
        }
        trie_[2 * node + (e.code & 1u)] = -(s + 1);
    }

    table_.assign(std::size_t{1} << kIndexBits, 0);
    for (std::uint32_t index = 0; index < table_.size(); ++index) {
        std::uint32_t entry = 0;
        std::uint32_t used = 0;
        std::uint32_t count = 0;
        while (count < 3 && used < kIndexBits) {
            std::size_t node = 0;
            std::uint32_t depth = 0;
            std::int32_t child = 0;
            do {
                const std::uint32_t bit = (index >> (kIndexBits - 1 - (used + depth))) & 1u;
                child = trie_[2 * node + bit];
                ++depth;
                node = child > 0 ? static_cast<std::size_t>(child) : node;
            } while (child > 0 && used + depth < kIndexBits);
            if (child < 0) {
                entry |= static_cast<std::uint32_t>(-child - 1) << (8 * count);
                ++count;
                used += depth;
                continue;
            }
            if (count == 0) {
                entry = child == 0 ? kNoCode : kLong | static_cast<std::uint32_t>(node);
            }
            break;
        }
        if (count > 0) {
            entry |= count << kSymbolsShift | used << kBitsShift;
        }
        table_[index] = entry;
    }
    return true;
}

bool tqHuffDecoder::DecodeOne(const unsigned char* data, std::uint64_t totalBits, std::uint64_t pos,
                              unsigned char* symbol, std::uint64_t* next, Status* fault) const {
    std::size_t node = 0;
    for (std::uint64_t p = pos;; ++p) {
        if (p >= totalBits) {
            *fault = Status::kInsideCode;
            return false;
        }
        const std::int32_t child = trie_[2 * node + BitAt(data, p)];
        if (child == 0) {
            *fault = Status::kNoCode;
            return false;
        }
        if (child < 0) {
            *symbol = static_cast<unsigned char>(-child - 1);
            *next = p + 1;
            return true;
        }
        node = static_cast<std::size_t>(child);
    }
}

namespace {

// One round: one load, up to four lookups. Leaves the chain at the start of
// a code; a code longer than the index or bits that match no code end the
// round early.
inline void Round(const std::uint32_t* table, const std::int32_t* trie, const unsigned char* data,
                  std::uint64_t& pos, std::uint64_t& end, unsigned char*& out, bool& failed,
                  std::uint64_t& faultAt) {
    std::uint64_t w = LoadBE64(data + (pos >> 3)) << (pos & 7);
    std::uint32_t used = 0;
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t e = table[w >> (64 - kIndexBits)];
        if ((e & kCountMask) == 0) {
            pos += used;
            if ((e & kNoCode) != 0) {
                failed = true;
                faultAt = pos;
                end = pos;
                return;
            }
            std::uint64_t rest = LoadBE64(data + ((pos + kIndexBits) >> 3))
                                 << ((pos + kIndexBits) & 7);
            std::size_t node = e & kNodeMask;
            for (std::uint64_t depth = kIndexBits + 1;; ++depth, rest <<= 1) {
                const std::int32_t child = trie[2 * node + (rest >> 63)];
                if (child == 0) {
                    failed = true;
                    faultAt = pos;
                    end = pos;
                    return;
                }
                if (child < 0) {
                    *out++ = static_cast<unsigned char>(-child - 1);
                    pos += depth;
                    return;
                }
                node = static_cast<std::size_t>(child);
            }
        }
        std::memcpy(out, &e, sizeof e);
        out += (e >> kSymbolsShift) & 3u;
        const std::uint32_t n = (e >> kBitsShift) & 15u;
        w <<= n;
        used += n;
    }
    pos += used;
}

} // namespace

void tqHuffDecoder::RunChain(const unsigned char* data, Chain& c) const {
    const std::uint32_t* table = table_.data();
    const std::int32_t* trie = trie_.data();
    while (c.pos < c.end) {
        Round(table, trie, data, c.pos, c.end, c.out, c.failed, c.faultAt);
    }
}

void tqHuffDecoder::RunChains(const unsigned char* data, Chain* chains, std::uint32_t n) const {
    if (n == 4) {
        // Four independent dependency chains in one loop: each lookup waits
        // on the one before it, so the processor works on four at once.
        const std::uint32_t* table = table_.data();
        const std::int32_t* trie = trie_.data();
        Chain a = chains[0];
        Chain b = chains[1];
        Chain c = chains[2];
        Chain d = chains[3];
        while (a.pos < a.end && b.pos < b.end && c.pos < c.end && d.pos < d.end) {
            Round(table, trie, data, a.pos, a.end, a.out, a.failed, a.faultAt);
            Round(table, trie, data, b.pos, b.end, b.out, b.failed, b.faultAt);
            Round(table, trie, data, c.pos, c.end, c.out, c.failed, c.faultAt);
            Round(table, trie, data, d.pos, d.end, d.out, d.failed, d.faultAt);
        }
        chains[0] = a;
        chains[1] = b;
        chains[2] = c;
        chains[3] = d;
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        RunChain(data, chains[k]);
    }
}

bool tqHuffDecoder::DecodeBlock(const unsigned char* data, std::uint64_t totalBits,
                                std::uint64_t begin, std::uint64_t end, Scratch& work,
                                std::vector<unsigned char>& out, std::uint64_t* pos,
                                std::uint64_t* faultAt) const {
    std::uint32_t n = std::clamp<std::uint32_t>(options_.chains, 1, 4);
    // Stretches too short to repay the join are not split.
    if (end - begin < std::uint64_t{n} * 16 * options_.syncSymbols) {
        n = 1;
    }
    // Only 1 and 4 chains have a loop of their own.
    n = n == 4 ? 4 : 1;
    const std::uint64_t stretch = (end - begin) / n;
    std::uint64_t starts[5];
    for (std::uint32_t k = 0; k < n; ++k) {
        starts[k] = begin + k * stretch;
    }
    starts[n] = end;

    Chain chains[4];
    std::vector<unsigned char>* scratch = work.out;
    std::vector<std::uint64_t>* records = work.records;
    const auto minLength = static_cast<std::uint64_t>(minLength_);
    for (std::uint32_t k = 0; k < n; ++k) {
        // A round may run 48 bits past the stretch; four bytes are stored at once.
        scratch[k].resize((starts[k + 1] - starts[k] + 64) / minLength + 16);
        Chain& c = chains[k];
        c.pos = starts[k];
        c.end = starts[k + 1];
        c.base = c.out = scratch[k].data();
        if (k == 0) {
            continue;
        }
        // A guessed start: the first codes are taken one by one, so that the
        // true decode can find the boundary where the two meet.
        std::vector<std::uint64_t>& record = records[k];
        record.clear();
        while (record.size() < options_.syncSymbols && c.pos < c.end) {
            record.push_back(c.pos);
            Status fault = Status::kOk;
            std::uint64_t next = 0;
            if (!DecodeOne(data, totalBits, c.pos, c.out, &next, &fault)) {
                c.failed = true;
                c.faultAt = c.pos;
                c.end = c.pos;
                break;
            }
            ++c.out;
            c.pos = next;
        }
    }
    RunChains(data, chains, n);

    out.insert(out.end(), chains[0].base, chains[0].out);
    if (chains[0].failed) {
        *faultAt = chains[0].faultAt;
        return false;
    }
    std::uint64_t p = chains[0].pos;
    for (std::uint32_t k = 1; k < n; ++k) {
        Chain& c = chains[k];
        const std::vector<std::uint64_t>& record = records[k];
        std::size_t j = 0;
        bool met = false;
        for (;;) {
            while (j < record.size() && record[j] < p) {
                ++j;
            }
            if (j == record.size()) {
                break;
            }
            if (record[j] == p) {
                met = true;
                break;
            }
            unsigned char symbol = 0;
            Status fault = Status::kOk;
            std::uint64_t next = 0;
            if (!DecodeOne(data, totalBits, p, &symbol, &next, &fault)) {
                *faultAt = p;
                return false;
            }
            out.push_back(symbol);
            p = next;
        }
        if (!met) {
            // The guess never fell into step: this stretch again, from the truth.
            c = Chain{};
            c.pos = p;
            c.end = std::max(p, starts[k + 1]);
            c.base = c.out = scratch[k].data();
            RunChain(data, c);
            j = 0;
        }
        out.insert(out.end(), c.base + j, c.out);
        if (c.failed) {
            *faultAt = c.faultAt;
            return false;
        }
        p = c.pos;
    }
    *pos = p;
    return true;
}

tqHuffDecoder::Result tqHuffDecoder::Decode(const unsigned char* data, std::size_t size,
                                            std::int64_t count,
                                            std::vector<unsigned char>& out) const {
    Result result;
    out.clear();
    const std::uint64_t totalBits = 8 * static_cast<std::uint64_t>(size);
    const bool counted = count >= 0;
    const auto wanted = static_cast<std::uint64_t>(counted ? count : 0);
    out.reserve(counted ? static_cast<std::size_t>(wanted) : 2 * size);

    // [SECTION] The bulk of the stream, block by block.
    const std::uint64_t fastEnd = totalBits > kEndMargin ? totalBits - kEndMargin : 0;
    Scratch work;
    std::uint64_t pos = 0;
    while (pos < fastEnd && (!counted || out.size() < wanted)) {
        if (out.size() > kMaxSymbols) {
            result.status = Status::kTooLarge;
            result.decoded = out.size();
            return result;
        }
        const std::uint64_t blockEnd = std::min(fastEnd, pos + options_.blockBits);
        std::uint64_t faultAt = 0;
        if (!DecodeBlock(data, totalBits, pos, blockEnd, work, out, &pos, &faultAt)) {
            result.status = Status::kNoCode;
            result.bitOffset = faultAt;
            if (counted && out.size() >= wanted) {
                result.status = Status::kLonger;
                out.resize(static_cast<std::size_t>(wanted));
            }
            result.decoded = out.size();
            return result;
        }
    }
    if (counted && out.size() > wanted) {
        out.resize(static_cast<std::size_t>(wanted));
        result.status = Status::kLonger;
        result.decoded = out.size();
        return result;
    }

    // [SECTION] The last bits, code by code, with every boundary kept.
    std::vector<std::uint64_t> bounds{pos};
    Status stop = Status::kShort;
    std::uint64_t stopAt = totalBits;
    while (!counted || out.size() < wanted) {
        if (pos == totalBits) {
            break;
        }
        unsigned char symbol = 0;
        std::uint64_t next = 0;
        if (!DecodeOne(data, totalBits, pos, &symbol, &next, &stop)) {
            stopAt = pos;
            break;
        }
        out.push_back(symbol);
        pos = next;
        bounds.push_back(pos);
        if (out.size() > kMaxSymbols) {
            result.status = Status::kTooLarge;
            result.decoded = out.size();
            return result;
        }
    }
    result.decoded = out.size();

    // Where the last 1 bit is: padding and the ambiguous zero codes follow it.
    std::uint64_t afterLastOne = 0;
    for (std::size_t i = size; i > 0; --i) {
        if (data[i - 1] != 0) {
            afterLastOne =
                8 * (i - 1) + 8 -
                static_cast<std::uint64_t>(std::countr_zero(static_cast<unsigned>(data[i - 1])));
            break;
        }
    }

    if (counted) {
        if (out.size() < wanted) {
            result.status = stop;
            result.bitOffset = stopAt;
            return result;
        }
        const std::uint64_t padding = totalBits - pos;
        if (padding > 8) {
            result.status = Status::kLonger;
            result.bitOffset = pos;
        } else if (afterLastOne > pos) {
            result.status = Status::kBadPadding;
            result.bitOffset = afterLastOne - 1;
        }
        result.fewest = result.most = out.size();
        result.zeroBits = padding;
        return result;
    }

    // The encoder ends on 1 to 8 zero bits: the input ended at a boundary in
    // the last byte with only zero bits after it.
    const std::uint64_t first = out.size() + 1 - bounds.size();
    bool found = false;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const std::uint64_t b = bounds[i];
        if (b + 8 >= totalBits && b < totalBits && b >= afterLastOne) {
            if (!found) {
                result.fewest = first + i;
                result.zeroBits = totalBits - b;
                found = true;
            }
            result.most = first + i;
        }
    }
    if (!found) {
        result.status = stop == Status::kShort ? Status::kNoPadding : stop;
        result.bitOffset = stopAt;
        return result;
    }
    // A code ending on the very last bit cannot be the input's: at least one
    // padding bit follows every input.
    out.resize(static_cast<std::size_t>(result.most));
    result.decoded = result.most;
    return result;
}
