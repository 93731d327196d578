// [SECTION] Lookup table, trie, the chain decoder, blocks and the stream end.
//
// The fast path looks up 12 to 15 bits at a time in `symbols_` and emits up
// to three whole codes per lookup; longer codes continue in the trie. Up to
// four lookups share one 64-bit load. The joins between chains and the last
// bits of the stream are decoded code by code in the trie, with every bit
// checked against the end.
#include "app/HuffDecoder.h"

#include "app/TableText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <thread>

// Entries are stored whole, four bytes at once: the symbols must come first.
static_assert(std::endian::native == std::endian::little, "the decoder is built for x86 targets");

namespace {

// The index width: wider tables give more codes per lookup but leave the
// first-level cache; see Build.
constexpr std::uint32_t kMinIndexBits = 12;
constexpr std::uint32_t kMaxIndexBits = 15;
// An index of the lookup table names the next indexBits_ bits. An entry
// holds up to three whole codes' symbols in its low three bytes, first code
// lowest; bits 24-25 how many codes that is, bits 26-31 the bits they take.
// With no whole code the entry is the trie node reached after the index
// bits, below 2^24, and 0 when the bits match no code (the root is never
// that node).

// A round loads 8 bytes at its start and, for a long code, 8 more at most
// 56 bits further on: the fast path keeps this many bits from the end.
constexpr std::uint64_t kEndMargin = 128;
constexpr std::uint64_t kMaxSymbols = std::numeric_limits<std::int32_t>::max();
// Decoded bytes of a thread's stretch from which it is copied into place on
// a thread of its own.
constexpr std::size_t kOwnCopyBytes = std::size_t{1} << 16;

std::uint64_t LoadBE64(const unsigned char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return __builtin_bswap64(w);
}

unsigned BitAt(const unsigned char* data, std::uint64_t pos) {
    return (static_cast<unsigned>(data[pos >> 3]) >> (7 - (pos & 7))) & 1u;
}

} // namespace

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

    // Two codes of the mean length per lookup where the table allows, up to
    // 15 bits (128 KiB, in the second-level cache).
    double weight = 0;
    double sum = 0;
    for (int s = 0; s < tqtable::kSymbols; ++s) {
        if (codes[s].length > 0) {
            const double share = std::ldexp(1.0, -codes[s].length);
            weight += share;
            sum += share * codes[s].length;
        }
    }
    const auto wanted = static_cast<std::uint32_t>(std::ceil(2 * sum / weight));
    const std::uint32_t indexBits = std::clamp(wanted, kMinIndexBits, kMaxIndexBits);
    indexBits_ = indexBits;
    symbols_.assign(std::size_t{1} << indexBits, 0);
    for (std::uint32_t index = 0; index < symbols_.size(); ++index) {
        std::uint32_t symbols = 0;
        std::uint32_t used = 0;
        std::uint32_t count = 0;
        while (count < 3 && used < indexBits) {
            std::size_t node = 0;
            std::uint32_t depth = 0;
            std::int32_t child = 0;
            do {
                const std::uint32_t bit = (index >> (indexBits - 1 - (used + depth))) & 1u;
                child = trie_[2 * node + bit];
                ++depth;
                node = child > 0 ? static_cast<std::size_t>(child) : node;
            } while (child > 0 && used + depth < indexBits);
            if (child < 0) {
                symbols |= static_cast<std::uint32_t>(-child - 1) << (8 * count);
                ++count;
                used += depth;
                continue;
            }
            if (count == 0) {
                symbols = child == 0 ? 0 : static_cast<std::uint32_t>(node);
            }
            break;
        }
        symbols_[index] = symbols | count << 24 | used << 26;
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

// Where a chain stands; kept in registers while it runs.
struct Cursor {
    std::uint64_t pos;
    std::uint64_t end;
    unsigned char* out;
    bool failed;
};

struct Tables {
    const std::uint32_t* symbols;
    const std::int32_t* trie;
};

// One round: one load, then lookups of kBits bits each while they fit the
// 57 bits the load surely holds. Leaves the chain at the start of a code; a
// code longer than the index ends the round early, and bits that match no
// code stop the chain there.
template <std::uint32_t kBits> inline void Round(Tables t, const unsigned char* data, Cursor& c) {
    constexpr int kLookups = 57 / kBits;
    std::uint64_t w = LoadBE64(data + (c.pos >> 3)) << (c.pos & 7);
    std::uint64_t used = 0;
    for (int k = 0; k < kLookups; ++k) {
        const std::uint32_t e = t.symbols[static_cast<std::size_t>(w >> (64 - kBits))];
        if (e < (1u << 24)) {
            c.pos += used;
            std::size_t node = e;
            if (node == 0) {
                c.failed = true;
                c.end = c.pos;
                return;
            }
            const std::uint64_t at = c.pos + kBits;
            std::uint64_t rest = LoadBE64(data + (at >> 3)) << (at & 7);
            for (std::uint64_t depth = kBits + 1;; ++depth, rest <<= 1) {
                const std::int32_t child = t.trie[2 * node + (rest >> 63)];
                if (child == 0) {
                    c.failed = true;
                    c.end = c.pos;
                    return;
                }
                if (child < 0) {
                    *c.out++ = static_cast<unsigned char>(-child - 1);
                    c.pos += depth;
                    return;
                }
                node = static_cast<std::size_t>(child);
            }
        }
        // Four bytes stored, the codes' symbols and the entry's top byte,
        // which the next store or the end drops: no branch on the count.
        std::memcpy(c.out, &e, sizeof e);
        c.out += (e >> 24) & 3u;
        const std::uint32_t bits = e >> 26;
        w <<= bits;
        used += bits;
    }
    c.pos += used;
}

// Cursor and tables are copied in: a store through the output could alias
// them, and they must stay in registers.
template <std::uint32_t kBits> void RunCursor(Tables t, const unsigned char* data, Cursor& cursor) {
    Cursor c = cursor;
    while (c.pos < c.end) {
        Round<kBits>(t, data, c);
    }
    cursor = c;
}

// Four independent dependency chains in one loop: each lookup waits on the
// one before it, so the processor works on four at once.
template <std::uint32_t kBits> void RunFour(Tables t, const unsigned char* data, Cursor* cursors) {
    Cursor a = cursors[0];
    Cursor b = cursors[1];
    Cursor c = cursors[2];
    Cursor d = cursors[3];
    while (a.pos < a.end && b.pos < b.end && c.pos < c.end && d.pos < d.end) {
        Round<kBits>(t, data, a);
        Round<kBits>(t, data, b);
        Round<kBits>(t, data, c);
        Round<kBits>(t, data, d);
    }
    RunCursor<kBits>(t, data, a);
    RunCursor<kBits>(t, data, b);
    RunCursor<kBits>(t, data, c);
    RunCursor<kBits>(t, data, d);
    cursors[0] = a;
    cursors[1] = b;
    cursors[2] = c;
    cursors[3] = d;
}

// The loops for every index width.
template <std::uint32_t kBits>
void Run(const Tables& t, const unsigned char* data, Cursor* cursors, std::uint32_t n) {
    if (n == 4) {
        RunFour<kBits>(t, data, cursors);
    } else {
        for (std::uint32_t k = 0; k < n; ++k) {
            RunCursor<kBits>(t, data, cursors[k]);
        }
    }
}

using Runner = void (*)(const Tables&, const unsigned char*, Cursor*, std::uint32_t);
constexpr Runner kRunners[] = {Run<12>, Run<13>, Run<14>, Run<15>};
static_assert(std::size(kRunners) == kMaxIndexBits - kMinIndexBits + 1);

} // namespace

void tqHuffDecoder::RunChain(const unsigned char* data, Chain& chain) const {
    RunChains(data, &chain, 1);
}

void tqHuffDecoder::RunChains(const unsigned char* data, Chain* chains, std::uint32_t n) const {
    const Tables tables{symbols_.data(), trie_.data()};
    Cursor cursors[4];
    for (std::uint32_t k = 0; k < n; ++k) {
        cursors[k] = {chains[k].pos, chains[k].end, chains[k].out, false};
    }
    kRunners[indexBits_ - kMinIndexBits](tables, data, cursors, n);
    for (std::uint32_t k = 0; k < n; ++k) {
        Settle(chains[k], cursors[k].pos, cursors[k].out, cursors[k].failed);
    }
}

void tqHuffDecoder::Settle(Chain& chain, std::uint64_t pos, unsigned char* out, bool failed) {
    chain.pos = pos;
    chain.out = out;
    if (failed) {
        chain.failed = true;
        chain.faultAt = pos;
        chain.end = pos;
    }
}

bool tqHuffDecoder::DecodeBlock(const unsigned char* data, std::uint64_t totalBits,
                                std::uint64_t begin, std::uint64_t end, Scratch& work,
                                std::vector<unsigned char>& out, std::uint64_t* pos,
                                std::uint64_t* faultAt) const {
    std::uint32_t n = options_.chains >= 4 ? 4 : 1;
    // Stretches too short to repay the join are not split.
    if (end - begin < std::uint64_t{n} * 16 * options_.syncSymbols) {
        n = 1;
    }
    const std::uint64_t stretch = (end - begin) / n;
    std::uint64_t starts[5];
    for (std::uint32_t k = 0; k < n; ++k) {
        starts[k] = begin + k * stretch;
    }
    starts[n] = end;

    Chain chains[4];
    const auto minLength = static_cast<std::uint64_t>(minLength_);
    for (std::uint32_t k = 0; k < n; ++k) {
        // A round may run 88 bits past the stretch; four bytes are stored at once.
        work.out[k].resize(
            static_cast<std::size_t>((starts[k + 1] - starts[k] + 128) / minLength + 16));
        Chain& c = chains[k];
        c.pos = starts[k];
        c.end = starts[k + 1];
        c.base = c.out = work.out[k].data();
        if (k > 0) {
            Guess(data, totalBits, c, work.records[k]);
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
        std::size_t j = 0;
        if (!Meet(data, totalBits, work.records[k], &p, out, &j, faultAt)) {
            return false;
        }
        if (j == kNoMeeting) {
            // The guess never fell into step: this stretch again, from the truth.
            c = Chain{};
            c.pos = p;
            c.end = std::max(p, starts[k + 1]);
            c.base = c.out = work.out[k].data();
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

void tqHuffDecoder::Guess(const unsigned char* data, std::uint64_t totalBits, Chain& c,
                          std::vector<std::uint64_t>& record) const {
    // A guessed start: the first codes are taken one by one, so that the true
    // decode can find the boundary where the two meet.
    record.clear();
    while (record.size() < options_.syncSymbols && c.pos < c.end) {
        record.push_back(c.pos);
        Status fault = Status::kOk;
        std::uint64_t next = 0;
        if (!DecodeOne(data, totalBits, c.pos, c.out, &next, &fault)) {
            c.failed = true;
            c.faultAt = c.pos;
            c.end = c.pos;
            return;
        }
        ++c.out;
        c.pos = next;
    }
}

bool tqHuffDecoder::Meet(const unsigned char* data, std::uint64_t totalBits,
                         const std::vector<std::uint64_t>& record, std::uint64_t* pos,
                         std::vector<unsigned char>& out, std::size_t* meeting,
                         std::uint64_t* faultAt) const {
    std::uint64_t p = *pos;
    std::size_t j = 0;
    for (;;) {
        while (j < record.size() && record[j] < p) {
            ++j;
        }
        if (j == record.size()) {
            *meeting = kNoMeeting;
            break;
        }
        if (record[j] == p) {
            *meeting = j;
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
    *pos = p;
    return true;
}

bool tqHuffDecoder::DecodeRange(const unsigned char* data, std::uint64_t totalBits,
                                std::uint64_t begin, std::uint64_t end, std::uint64_t limit,
                                Scratch& work, std::vector<unsigned char>& out, std::uint64_t* pos,
                                std::uint64_t* faultAt) const {
    std::uint64_t p = begin;
    while (p < end && out.size() < limit) {
        if (!DecodeBlock(data, totalBits, p, std::min(end, p + options_.blockBits), work, out, &p,
                         faultAt)) {
            return false;
        }
    }
    *pos = p;
    return true;
}

std::uint32_t tqHuffDecoder::ThreadsFor(std::size_t size) {
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t stretches = std::max<std::size_t>(1, size / kMinStretchBytes);
    return static_cast<std::uint32_t>(
        std::min<std::size_t>({processors, stretches, std::size_t{kMaxThreads}}));
}

bool tqHuffDecoder::DecodeBulk(const unsigned char* data, std::uint64_t totalBits,
                               std::uint64_t end, std::uint64_t limit,
                               std::vector<unsigned char>& out, std::uint64_t* pos,
                               std::uint64_t* faultAt) {
    std::uint32_t threads = options_.threads == 0
                                ? ThreadsFor(static_cast<std::size_t>(totalBits / 8))
                                : std::clamp<std::uint32_t>(options_.threads, 1, kMaxThreads);
    // A thread must have enough to repay its start and its join.
    if (end < std::uint64_t{threads} * 64 * options_.syncSymbols || limit < 4096) {
        threads = 1;
    }
    scratch_.resize(threads);
    if (threads == 1) {
        return DecodeRange(data, totalBits, 0, end, limit, scratch_[0], out, pos, faultAt);
    }
    // One stretch per thread, each from a guessed start like a chain's, into
    // a buffer of its own; the stretches are joined in order afterwards.
    struct Part {
        Chain guess;
        std::uint64_t pos = 0;
        std::uint64_t faultAt = 0;
        bool ok = true;
    };
    std::vector<Part> parts(threads);
    std::vector<std::uint64_t> starts(threads + 1);
    for (std::uint32_t t = 0; t < threads; ++t) {
        starts[t] = end / threads * t;
    }
    starts[threads] = end;
    const auto decodePart = [&](std::uint32_t t) {
        Scratch& work = scratch_[t];
        Part& part = parts[t];
        std::vector<unsigned char>& bytes = work.part;
        bytes.assign(options_.syncSymbols + 16, 0);
        part.guess.pos = starts[t];
        part.guess.end = starts[t + 1];
        part.guess.base = part.guess.out = bytes.data();
        Guess(data, totalBits, part.guess, work.partRecord);
        bytes.resize(static_cast<std::size_t>(part.guess.out - part.guess.base));
        if (part.guess.failed) {
            part.ok = false;
            part.faultAt = part.guess.faultAt;
            part.pos = part.guess.pos;
            return;
        }
        part.ok = DecodeRange(data, totalBits, part.guess.pos, starts[t + 1], limit, work, bytes,
                              &part.pos, &part.faultAt);
    };
    std::vector<std::thread> helpers;
    for (std::uint32_t t = 1; t < threads; ++t) {
        helpers.emplace_back(decodePart, t);
    }
    std::uint64_t p = 0;
    const bool first =
        DecodeRange(data, totalBits, 0, starts[1], limit, scratch_[0], out, &p, faultAt);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (!first) {
        return false;
    }
    // The joins one after another, each only a few codes; then every
    // stretch is copied into place on a thread of its own, since one thread
    // copying them all would take about as long as decoding them did.
    struct Piece {
        std::vector<unsigned char>* lead; // the codes decoded up to the meeting
        const unsigned char* from;
        std::size_t size;
        std::size_t at; // in out
    };
    std::vector<Piece> pieces;
    std::size_t total = out.size();
    bool failed = false;
    for (std::uint32_t t = 1; t < threads && total < limit; ++t) {
        Part& part = parts[t];
        Scratch& work = scratch_[t];
        work.lead.clear();
        std::size_t j = 0;
        if (!Meet(data, totalBits, work.partRecord, &p, work.lead, &j, faultAt)) {
            pieces.push_back({&work.lead, nullptr, 0, total});
            total += work.lead.size();
            failed = true;
            break;
        }
        if (j == kNoMeeting) {
            // The guess never fell into step: this stretch again, from the truth.
            const std::size_t before = total + work.lead.size();
            work.part.clear();
            const bool ok = DecodeRange(data, totalBits, p, std::max(p, starts[t + 1]),
                                        limit - std::min<std::uint64_t>(limit, before), scratch_[0],
                                        work.part, &p, faultAt);
            pieces.push_back({&work.lead, work.part.data(), work.part.size(), total});
            total = before + work.part.size();
            if (!ok) {
                failed = true;
                break;
            }
            continue;
        }
        pieces.push_back({&work.lead, work.part.data() + j, work.part.size() - j, total});
        total += work.lead.size() + work.part.size() - j;
        if (!part.ok) {
            *faultAt = part.faultAt;
            failed = true;
            break;
        }
        p = part.pos;
    }
    out.resize(total);
    const auto place = [&](std::size_t k) {
        const Piece& piece = pieces[k];
        unsigned char* to = out.data() + piece.at;
        if (!piece.lead->empty()) {
            std::memcpy(to, piece.lead->data(), piece.lead->size());
        }
        if (piece.size > 0) {
            std::memcpy(to + piece.lead->size(), piece.from, piece.size);
        }
    };
    helpers.clear();
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        // A short stretch is not worth a thread's start.
        if (pieces[k].size >= kOwnCopyBytes) {
            helpers.emplace_back(place, k);
        } else {
            place(k);
        }
    }
    if (!pieces.empty()) {
        place(0);
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failed) {
        return false;
    }
    *pos = p;
    return true;
}

tqHuffDecoder::Result tqHuffDecoder::Decode(const unsigned char* data, std::size_t size,
                                            std::int64_t count, std::vector<unsigned char>& out) {
    Result result;
    out.clear();
    const std::uint64_t totalBits = 8 * static_cast<std::uint64_t>(size);
    const bool counted = count >= 0;
    const auto wanted = static_cast<std::uint64_t>(counted ? count : 0);
    out.reserve(counted ? static_cast<std::size_t>(wanted) : 2 * size);

    // [SECTION] The bulk of the stream, block by block.
    const std::uint64_t fastEnd = totalBits > kEndMargin ? totalBits - kEndMargin : 0;
    std::uint64_t pos = 0;
    std::uint64_t faultAt = 0;
    const std::uint64_t limit = counted ? wanted : kMaxSymbols + 1;
    if (!DecodeBulk(data, totalBits, fastEnd, limit, out, &pos, &faultAt)) {
        result.status = Status::kNoCode;
        result.bitOffset = faultAt;
        if (counted && out.size() >= wanted) {
            result.status = Status::kLonger;
            out.resize(static_cast<std::size_t>(wanted));
        }
        result.decoded = out.size();
        return result;
    }
    if (out.size() > kMaxSymbols) {
        result.status = Status::kTooLarge;
        result.decoded = out.size();
        return result;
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
