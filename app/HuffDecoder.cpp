// [SECTION] Lookup table, trie, the chain loop, blocks, threads and the stream end.
//
// The fast path looks up 14 bits at a time in `symbols_` and emits up to
// four whole codes per lookup, with no branch per lookup: an entry without a
// whole code moves nothing. Four stretches of a block run side by side in
// one loop, each lookup waiting on the one before it, three lookups to a
// 64-bit window loaded before the last of the round before; a round whose
// first lookup moves nothing takes its code in the trie. The joins and the
// last bits of the stream are decoded code by code in the trie, with every
// bit checked against the end.
#include "app/HuffDecoder.h"

#include "app/TableText.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Entries are stored whole, eight bytes at once: the symbols must come first.
static_assert(std::endian::native == std::endian::little, "the decoder is built for x86 targets");

namespace {

// The index width. Wider tables give more codes per lookup but leave the
// first-level cache: 14 bits (128 KiB) sit in the second-level cache beside
// a block's symbols, and four lookups fill the 56 bits a round holds. On
// the real text and ELF files of the benchmark, 14 bits decode fastest
// (with this entry layout 13 bits 11 to 15 % slower, 12 bits 6 to 14 %,
// 11 bits 25 %; with the older one 16 bits 8 %).
constexpr std::uint32_t kIndexBits = 14;
// An index of the lookup table names the next kIndexBits bits. An entry's
// low four bytes are the symbols of its whole codes (up to four, first code
// lowest), byte kCountByte how many codes that is; the entry is stored
// whole, with no shift or copy between the load and the store. The bits the
// codes take are a byte of their own, in a 16 KiB array after the entries
// in the same allocation (the same base register, a fixed displacement):
// the shift that leads to the next lookup waits on that load, which stays
// in the first-level cache, not on the 128 KiB of entries. With no whole
// code the low four bytes are the trie node reached after the index bits,
// and 0 when the bits match no code (the root is never that node).
constexpr std::uint32_t kCodesPerEntry = 4;
constexpr std::uint32_t kCountByte = 4;
constexpr std::size_t kEntries = std::size_t{1} << kIndexBits;

// A round loads 8 bytes and takes at most 56 bits; a long code then reads 8
// bytes from 12 to 14 bits further on: the fast path keeps this many bits
// from the end.
constexpr std::uint64_t kEndMargin = 128;
constexpr std::uint64_t kRoundBits = 56;
// The chains' loop takes three lookups a round, after a long code or not.
constexpr std::uint64_t kChainLookups = 3;
constexpr std::uint64_t kChainRoundBits =
    kChainLookups * kIndexBits + static_cast<std::uint64_t>(tqtable::kMaxPlainLength);
constexpr std::uint64_t kMaxSymbols = std::numeric_limits<std::int32_t>::max();

std::uint64_t LoadBE64(const unsigned char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return __builtin_bswap64(w);
}

// The decoded bytes go to memory past the caches with streaming stores:
// they are not read again soon, and the stores need not fetch the lines
// they overwrite first.
void Store(unsigned char* to, const unsigned char* from, std::size_t size) {
#if defined(__SSE2__)
    const std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(to) & 15)) & 15;
    if (size < head + 4096) {
        std::memcpy(to, from, size);
        return;
    }
    std::memcpy(to, from, head);
    std::size_t i = head;
    for (; i + 64 <= size; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
    }
    std::memcpy(to + i, from + i, size - i);
#else
    std::memcpy(to, from, size);
#endif
}

// Streaming stores are ordered with the thread's other stores.
void Settle() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

unsigned BitAt(const unsigned char* data, std::uint64_t pos) {
    return (static_cast<unsigned>(data[pos >> 3]) >> (7 - (pos & 7))) & 1u;
}

} // namespace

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

    const std::uint32_t indexBits = kIndexBits;
    // The entries, then a byte for each: the bits its codes take.
    symbols_.assign(kEntries + kEntries / sizeof(std::uint64_t), 0);
    auto* used = reinterpret_cast<unsigned char*>(symbols_.data() + kEntries);
    for (std::uint32_t index = 0; index < kEntries; ++index) {
        std::uint64_t symbols = 0;
        std::uint32_t bits = 0;
        std::uint32_t count = 0;
        while (count < kCodesPerEntry && bits < indexBits) {
            std::size_t node = 0;
            std::uint32_t depth = 0;
            std::int32_t child = 0;
            do {
                const std::uint32_t bit = (index >> (indexBits - 1 - (bits + depth))) & 1u;
                child = trie_[2 * node + bit];
                ++depth;
                node = child > 0 ? static_cast<std::size_t>(child) : node;
            } while (child > 0 && bits + depth < indexBits);
            if (child < 0) {
                symbols |= static_cast<std::uint64_t>(-child - 1) << (8 * count);
                ++count;
                bits += depth;
                continue;
            }
            if (count == 0) {
                symbols = child == 0 ? 0 : node;
            }
            break;
        }
        symbols_[index] = symbols | std::uint64_t{count} << kCountByte * 8;
        used[index] = static_cast<unsigned char>(bits);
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

constexpr std::uint32_t kMaxChains = 4;

// Where a chain stands. It stops at the first round that starts at or past
// `end`, or where its bits match no code (`failed`, `pos` the code's start).
struct Cursor {
    std::uint64_t pos;
    std::uint64_t end;
    unsigned char* out;
    bool failed;
};

// Where a chain's first rounds started and how many symbols came before
// each: the places the true decode can meet it.
struct Record {
    std::uint64_t* starts;
    std::uint32_t* counts;
    std::uint32_t size;
    std::uint32_t room;
};

struct Tables {
    const std::uint64_t* symbols;
    const std::int32_t* trie;
};

struct Place {
    std::uint64_t pos;
    unsigned char* out;
};

// One round: one load, then kLookups lookups of kBits bits each, within the
// 57 bits or more the load holds past the bits before `pos`. The bits taken
// are summed beside the shifts, off the path from one lookup to the next.
template <std::uint32_t kBits>
inline std::uint64_t Round(const std::uint64_t* symbols, const unsigned char* data,
                           std::uint64_t pos, unsigned char*& out) {
    constexpr int kLookups = static_cast<int>(kRoundBits / kBits);
    std::uint64_t w = LoadBE64(data + (pos >> 3)) << (pos & 7);
    const auto* used = reinterpret_cast<const unsigned char*>(symbols + (std::size_t{1} << kBits));
    unsigned char* o = out;
    std::uint64_t taken = pos;
    for (int k = 0; k < kLookups; ++k) {
        const auto i = static_cast<std::size_t>(w >> (64 - kBits));
        const std::uint64_t e = symbols[i];
        // Eight bytes stored, whatever the count: the next store or the end
        // drops the rest.
        std::memcpy(o, &e, sizeof e);
        o += reinterpret_cast<const unsigned char*>(symbols + i)[kCountByte];
        const unsigned bits = used[i];
        w <<= bits;
        taken += bits;
    }
    out = o;
    return taken;
}

// A round that took nothing stands at a code longer than the index, or at
// bits that match no code: one code from the trie, or `pos` unchanged.
template <std::uint32_t kBits>
[[gnu::noinline]] Place LongCode(Tables t, const unsigned char* data, Place p) {
    std::uint64_t w = LoadBE64(data + (p.pos >> 3)) << (p.pos & 7);
    std::size_t node =
        static_cast<std::uint32_t>(t.symbols[static_cast<std::size_t>(w >> (64 - kBits))]);
    if (node != 0) {
        const std::uint64_t at = p.pos + kBits;
        std::uint64_t rest = LoadBE64(data + (at >> 3)) << (at & 7);
        for (std::uint64_t depth = kBits + 1;; ++depth, rest <<= 1) {
            const std::int32_t child = t.trie[2 * node + (rest >> 63)];
            if (child < 0) {
                *p.out++ = static_cast<unsigned char>(-child - 1);
                p.pos += depth;
                return p;
            }
            if (child == 0) {
                break;
            }
            node = static_cast<std::size_t>(child);
        }
    }
    return p;
}

// One round, or the long code it stopped at; a chain that cannot move
// keeps its place.
template <std::uint32_t kBits>
inline void Step(Tables t, const unsigned char* data, std::uint64_t& pos, unsigned char*& out) {
    const std::uint64_t next = Round<kBits>(t.symbols, data, pos, out);
    if (next == pos) [[unlikely]] {
        const Place p = LongCode<kBits>(t, data, {pos, out});
        pos = p.pos;
        out = p.out;
    } else {
        pos = next;
    }
}

inline std::uint64_t Window(const unsigned char* data, std::uint64_t pos) {
    return LoadBE64(data + (pos >> 3)) << (pos & 7);
}

// A round of the chains' loop: `w` holds the bits from `pos` on, at least
// 43 of them, enough for three lookups. The next window is loaded once the
// second lookup is done, so that the load and its shift wait on no lookup
// but the third (the loop is bound by the lookups' latency, and a load at the
// round's start would add its own to every round). A long code at the
// round's start is taken in the trie first; bits that match no code leave
// the chain in place.
template <std::uint32_t kBits>
inline void ChainRound(Tables t, const unsigned char* data, std::uint64_t& pos, unsigned char*& out,
                       std::uint64_t& w) {
    static_assert(kChainLookups * kBits <= 64 - 7 - kBits, "the window holds three lookups");
    const auto* used =
        reinterpret_cast<const unsigned char*>(t.symbols + (std::size_t{1} << kBits));
    auto i = static_cast<std::size_t>(w >> (64 - kBits));
    unsigned bits = used[i];
    if (bits == 0) [[unlikely]] {
        const Place p = LongCode<kBits>(t, data, {pos, out});
        pos = p.pos;
        out = p.out;
        w = Window(data, pos);
        i = static_cast<std::size_t>(w >> (64 - kBits));
        bits = used[i];
    }
    std::uint64_t e = t.symbols[i];
    std::memcpy(out, &e, sizeof e);
    out += reinterpret_cast<const unsigned char*>(t.symbols + i)[kCountByte];
    w <<= bits;
    pos += bits;

    i = static_cast<std::size_t>(w >> (64 - kBits));
    e = t.symbols[i];
    std::memcpy(out, &e, sizeof e);
    out += reinterpret_cast<const unsigned char*>(t.symbols + i)[kCountByte];
    bits = used[i];
    w <<= bits;
    pos += bits;

    const std::uint64_t next = LoadBE64(data + (pos >> 3));
    const auto skip = static_cast<unsigned>(pos & 7);
    i = static_cast<std::size_t>(w >> (64 - kBits));
    e = t.symbols[i];
    std::memcpy(out, &e, sizeof e);
    out += reinterpret_cast<const unsigned char*>(t.symbols + i)[kCountByte];
    bits = used[i];
    pos += bits;
    w = next << (skip + bits);
}

inline void Note(Record& r, std::uint64_t pos, const unsigned char* out,
                 const unsigned char* base) {
    r.starts[r.size] = pos;
    r.counts[r.size] = static_cast<std::uint32_t>(out - base);
    ++r.size;
}

// A chain on its own, up to its end.
template <std::uint32_t kBits>
void RunOne(Tables t, const unsigned char* data, Cursor& c, Record& r, const unsigned char* base) {
    std::uint64_t pos = c.pos;
    unsigned char* out = c.out;
    while (pos < c.end) {
        if (r.size < r.room) {
            Note(r, pos, out, base);
        }
        const std::uint64_t before = pos;
        Step<kBits>(t, data, pos, out);
        if (pos == before) {
            c.failed = true;
            break;
        }
    }
    c.pos = pos;
    c.out = out;
}

// kN independent dependency chains in one loop, so the processor works on
// kN lookups at once. A round takes at most kChainRoundBits, so batches of
// as many rounds as the nearest end allows need no test of the ends; a
// chain that cannot move stays in place until the batch is over. Returns
// once a chain is within a round of its end or at a fault (`stuck`).
template <std::uint32_t kBits, std::uint32_t kN>
void RunMany(Tables t, const unsigned char* data, Cursor* const* cursors, Record* const* records,
             unsigned char* const* bases, bool* const* stuck) {
    // Locals, never addressed, so that they stay in registers although the
    // symbols are stored through byte pointers.
    std::uint64_t pos[kN];
    unsigned char* out[kN];
    std::uint64_t ends[kN];
#pragma GCC unroll 8
    for (std::uint32_t k = 0; k < kN; ++k) {
        pos[k] = cursors[k]->pos;
        out[k] = cursors[k]->out;
        ends[k] = cursors[k]->end;
    }
    // The chains have noted as many rounds as each other.
    Record& first = *records[0];
    bool noting = first.size < first.room;
    std::uint64_t before[kN];
    for (std::uint32_t k = 0; k < kN; ++k) {
        before[k] = ~std::uint64_t{0};
    }
    for (;;) {
        std::uint64_t n = std::numeric_limits<std::uint64_t>::max();
#pragma GCC unroll 8
        for (std::uint32_t k = 0; k < kN; ++k) {
            // A chain that did not move in a whole batch is at a fault: it
            // ends here, and RunOne marks it.
            if (pos[k] == before[k]) {
                ends[k] = pos[k];
                *stuck[k] = true;
            }
            before[k] = pos[k];
            const std::uint64_t left = ends[k] > pos[k] ? ends[k] - pos[k] : 0;
            n = std::min(n, left / kChainRoundBits);
        }
        if (n == 0) {
            break;
        }
        std::uint64_t w[kN];
#pragma GCC unroll 8
        for (std::uint32_t k = 0; k < kN; ++k) {
            w[k] = Window(data, pos[k]);
        }
        if (noting) {
            // The first rounds, noted for the joins.
            n = std::min<std::uint64_t>(n, first.room - first.size);
            for (std::uint64_t r = 0; r < n; ++r) {
#pragma GCC unroll 8
                for (std::uint32_t k = 0; k < kN; ++k) {
                    Note(*records[k], pos[k], out[k], bases[k]);
                }
#pragma GCC unroll 8
                for (std::uint32_t k = 0; k < kN; ++k) {
                    ChainRound<kBits>(t, data, pos[k], out[k], w[k]);
                }
            }
            noting = first.size < first.room;
            continue;
        }
        for (; n > 0; --n) {
#pragma GCC unroll 8
            for (std::uint32_t k = 0; k < kN; ++k) {
                ChainRound<kBits>(t, data, pos[k], out[k], w[k]);
            }
        }
    }
#pragma GCC unroll 8
    for (std::uint32_t k = 0; k < kN; ++k) {
        cursors[k]->pos = pos[k];
        cursors[k]->out = out[k];
    }
}

// The chains side by side while two or more have a round left (the rest
// run on, interleaved, as chains end: one chain alone is several times
// slower a round), then each on its own up to its end.
template <std::uint32_t kBits>
void Run(Tables t, const unsigned char* data, Cursor* cursors, Record* records,
         unsigned char* const* bases, std::uint32_t n) {
    bool stuck[kMaxChains] = {};
    for (;;) {
        Cursor* c[kMaxChains];
        Record* r[kMaxChains];
        unsigned char* b[kMaxChains];
        bool* s[kMaxChains];
        std::uint32_t m = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            if (!stuck[k] && cursors[k].end > cursors[k].pos &&
                cursors[k].end - cursors[k].pos >= kChainRoundBits) {
                c[m] = &cursors[k];
                r[m] = &records[k];
                b[m] = bases[k];
                s[m] = &stuck[k];
                ++m;
            }
        }
        if (m == 4) {
            RunMany<kBits, 4>(t, data, c, r, b, s);
        } else if (m == 3) {
            RunMany<kBits, 3>(t, data, c, r, b, s);
        } else if (m == 2) {
            RunMany<kBits, 2>(t, data, c, r, b, s);
        } else {
            break;
        }
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        RunOne<kBits>(t, data, cursors[k], records[k], bases[k]);
    }
}

} // namespace

// A block's chains as decoded, then as joined to the true decode.
struct tqHuffDecoder::Block {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint32_t n = 1;
    std::uint64_t starts[kMaxChains + 1] = {};
    Cursor chains[kMaxChains] = {};
    std::uint32_t records[kMaxChains] = {};
    // After the join: chain k gives lead[k], then its symbols from from[k].
    std::size_t from[kMaxChains] = {};
    std::uint32_t pieces = 0;
    std::size_t total = 0; // symbols
    std::uint64_t pos = 0; // the true boundary at the block's end, or the fault
    bool fault = false;
};

// Where the bulk stopped: at `pos` after `done` symbols, at the end, at a
// fault (`pos` its code's start), or before a block that did not fit.
struct tqHuffDecoder::Bulk {
    std::uint64_t pos = 0;
    std::size_t done = 0;
    bool fault = false;
    bool full = false;
};

void tqHuffDecoder::DecodeBlock(const unsigned char* data, Block& b, Scratch& work) const {
    b.n = options_.chains >= 4 ? 4 : 1;
    // Stretches too short to repay their join are not split.
    if (b.end - b.begin < std::uint64_t{b.n} * 2 * kRoundBits) {
        b.n = 1;
    }
    const std::uint64_t stretch = (b.end - b.begin) / b.n;
    for (std::uint32_t k = 0; k < b.n; ++k) {
        b.starts[k] = b.begin + k * stretch;
    }
    b.starts[b.n] = b.end;
    const std::uint32_t room = std::max<std::uint32_t>(1, options_.syncSymbols);
    Record records[kMaxChains];
    unsigned char* bases[kMaxChains];
    const auto minLength = static_cast<std::uint64_t>(minLength_);
    for (std::uint32_t k = 0; k < b.n; ++k) {
        // A chain runs up to a round and a long code past its end, and the
        // last round stores eight bytes.
        work.out[k].resize(static_cast<std::size_t>(
            (b.starts[k + 1] - b.starts[k] + kRoundBits + 64) / minLength + 16));
        work.starts[k].resize(room);
        work.counts[k].resize(room);
        bases[k] = work.out[k].data();
        b.chains[k] = {b.starts[k], b.starts[k + 1], bases[k], false};
        records[k] = {work.starts[k].data(), work.counts[k].data(), 0, room};
    }
    const Tables tables{symbols_.data(), trie_.data()};
    Run<kIndexBits>(tables, data, b.chains, records, bases, b.n);
    for (std::uint32_t k = 0; k < b.n; ++k) {
        b.records[k] = records[k].size;
    }
}

bool tqHuffDecoder::JoinBlock(const unsigned char* data, std::uint64_t totalBits, Block& b,
                              Scratch& work, std::uint64_t truth) const {
    std::uint64_t p = truth;
    b.total = 0;
    b.pieces = 0;
    b.fault = false;
    for (std::uint32_t k = 0; k < b.n; ++k) {
        Cursor& c = b.chains[k];
        const unsigned char* base = work.out[k].data();
        std::vector<unsigned char>& lead = work.lead[k];
        lead.clear();
        b.pieces = k + 1;
        b.from[k] = 0;
        // The true decode, code by code, up to a round start of the guess.
        const std::uint64_t* starts = work.starts[k].data();
        std::uint32_t j = 0;
        bool met = false;
        for (;;) {
            while (j < b.records[k] && starts[j] < p) {
                ++j;
            }
            if (j == b.records[k]) {
                break;
            }
            if (starts[j] == p) {
                met = true;
                break;
            }
            Status fault = Status::kOk;
            std::uint64_t next = 0;
            unsigned char symbol = 0;
            if (!DecodeOne(data, totalBits, p, &symbol, &next, &fault)) {
                // No piece of the chain's own: it starts past the fault.
                c.out = work.out[k].data();
                b.total += lead.size();
                b.pos = p;
                b.fault = true;
                return false;
            }
            lead.push_back(symbol);
            p = next;
        }
        if (met) {
            b.from[k] = work.counts[k][j];
        } else {
            // The guess never fell into step: this stretch again, from the truth.
            unsigned char* out = work.out[k].data();
            c = {p, std::max(p, b.starts[k + 1]), out, false};
            Record none{nullptr, nullptr, 0, 0};
            const Tables tables{symbols_.data(), trie_.data()};
            Run<kIndexBits>(tables, data, &c, &none, &out, 1);
        }
        b.total += lead.size() + static_cast<std::size_t>(c.out - base) - b.from[k];
        p = c.pos;
        if (c.failed) {
            b.pos = p;
            b.fault = true;
            return false;
        }
    }
    b.pos = p;
    return true;
}

std::uint32_t tqHuffDecoder::ThreadsFor(std::size_t size) {
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t stretches = std::max<std::size_t>(1, size / kMinStretchBytes);
    return static_cast<std::uint32_t>(
        std::min<std::size_t>({processors, stretches, std::size_t{kMaxThreads}}));
}

void tqHuffDecoder::RunBulk(const unsigned char* data, std::uint64_t totalBits, std::uint64_t begin,
                            std::uint64_t end, unsigned char* out, std::size_t done,
                            std::size_t capacity, Bulk& bulk) {
    bulk = Bulk{};
    bulk.pos = begin;
    bulk.done = done;
    if (end <= begin) {
        return;
    }
    const std::uint64_t blockBits = std::max<std::uint64_t>(options_.blockBits, 2 * kRoundBits);
    const std::uint64_t blocks = (end - begin + blockBits - 1) / blockBits;
    std::uint32_t threads = options_.threads == 0
                                ? ThreadsFor(static_cast<std::size_t>(totalBits / 8))
                                : std::clamp<std::uint32_t>(options_.threads, 1, kMaxThreads);
    threads = static_cast<std::uint32_t>(std::min<std::uint64_t>(threads, blocks));
    // Blocks are taken in turn and decoded from a guess into a free slot of
    // the pool. Whichever thread finds the next block in order decoded joins
    // it to the true decode (a few codes), publishes where it truly ends, and
    // copies its symbols into place while another thread joins the next: no
    // thread waits for a particular other one, so one the system stops holds
    // up the joins only while the others have free slots to decode into.
    const auto slots =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, std::uint64_t{2} * threads));
    scratch_.resize(slots);
    std::vector<Block> held(slots);
    std::vector<std::uint32_t> free(slots);
    for (std::uint32_t s = 0; s < slots; ++s) {
        free[s] = slots - 1 - s;
    }
    constexpr std::uint32_t kNone = ~std::uint32_t{0};
    std::vector<std::uint32_t> slotOf(static_cast<std::size_t>(blocks), kNone);
    std::mutex lock;
    std::condition_variable freed;
    // Under `lock`: the next block to decode, the next to join, where the
    // true decode stands before it.
    std::uint64_t next = 0;
    std::uint64_t joinNext = 0;
    bool joining = false;
    bool stopped = false;
    std::uint64_t truth = begin;
    std::size_t at = done;
    const auto work = [&] {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            if (!joining && !stopped && joinNext < blocks &&
                slotOf[static_cast<std::size_t>(joinNext)] != kNone) {
                joining = true;
                const std::uint64_t k = joinNext;
                const std::uint32_t s = slotOf[static_cast<std::size_t>(k)];
                const std::uint64_t from = truth;
                const std::size_t to = at;
                hold.unlock();
                Block& b = held[s];
                Scratch& scratch = scratch_[s];
                const bool joined = JoinBlock(data, totalBits, b, scratch, from);
                const bool fits = b.total <= capacity - to;
                hold.lock();
                joining = false;
                joinNext = k + 1;
                if (!fits) {
                    bulk.pos = from;
                    bulk.done = to;
                    bulk.full = true;
                    stopped = true;
                } else {
                    truth = b.pos;
                    at = to + b.total;
                    if (!joined || k + 1 == blocks) {
                        bulk.pos = b.pos;
                        bulk.done = at;
                        bulk.fault = !joined;
                        stopped = !joined;
                    }
                }
                hold.unlock();
                freed.notify_all();
                if (fits) {
                    unsigned char* place = out + to;
                    for (std::uint32_t c = 0; c < b.pieces; ++c) {
                        const std::vector<unsigned char>& lead = scratch.lead[c];
                        if (!lead.empty()) {
                            std::memcpy(place, lead.data(), lead.size());
                            place += lead.size();
                        }
                        const unsigned char* piece = scratch.out[c].data() + b.from[c];
                        const auto size = static_cast<std::size_t>(b.chains[c].out - piece);
                        if (size > 0) {
                            Store(place, piece, size);
                            place += size;
                        }
                    }
                    Settle();
                }
                hold.lock();
                free.push_back(s);
                freed.notify_all();
                continue;
            }
            if (stopped || next >= blocks) {
                // Nothing left to decode; the thread that decodes the block
                // the joins wait for joins the rest.
                return;
            }
            if (free.empty()) {
                freed.wait(hold);
                continue;
            }
            const std::uint32_t s = free.back();
            free.pop_back();
            const std::uint64_t k = next++;
            hold.unlock();
            Block& b = held[s];
            b.begin = begin + k * blockBits;
            b.end = std::min(end, b.begin + blockBits);
            DecodeBlock(data, b, scratch_[s]);
            hold.lock();
            slotOf[static_cast<std::size_t>(k)] = s;
        }
    };
    std::vector<std::thread> helpers;
    for (std::uint32_t t = 1; t < threads; ++t) {
        // A thread the system refuses is left out; the others take its blocks.
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

tqHuffDecoder::Result tqHuffDecoder::Finish(const unsigned char* data, std::size_t size,
                                            std::int64_t count, const Bulk& bulk,
                                            unsigned char* out,
                                            std::vector<unsigned char>* grow) const {
    Result result;
    const std::uint64_t totalBits = 8 * static_cast<std::uint64_t>(size);
    const bool counted = count >= 0;
    const auto wanted = static_cast<std::uint64_t>(counted ? count : 0);
    std::uint64_t pos = bulk.pos;
    std::size_t done = bulk.done;
    if (counted && (bulk.full || (bulk.fault && done >= wanted))) {
        // More codes than asked for: the asked ones, and where they end.
        while (done < wanted) {
            Status fault = Status::kOk;
            DecodeOne(data, totalBits, pos, out + done, &pos, &fault);
            ++done;
        }
        result.status = Status::kLonger;
        result.bitOffset = pos;
        result.decoded = done;
        return result;
    }
    result.decoded = done;
    if (bulk.fault) {
        result.status = Status::kNoCode;
        result.bitOffset = pos;
        return result;
    }
    if (bulk.full || done > kMaxSymbols) {
        result.status = Status::kTooLarge;
        return result;
    }

    // [SECTION] The last bits, code by code, with every boundary kept.
    std::vector<unsigned char> more;
    std::vector<std::uint64_t> bounds{pos};
    Status stop = Status::kShort;
    std::uint64_t stopAt = totalBits;
    while (!counted || done + more.size() < wanted) {
        if (pos == totalBits) {
            break;
        }
        unsigned char symbol = 0;
        std::uint64_t next = 0;
        if (!DecodeOne(data, totalBits, pos, &symbol, &next, &stop)) {
            stopAt = pos;
            break;
        }
        more.push_back(symbol);
        pos = next;
        bounds.push_back(pos);
    }
    if (counted) {
        if (!more.empty()) {
            std::memcpy(out + done, more.data(), more.size());
        }
    } else {
        grow->insert(grow->end(), more.begin(), more.end());
    }
    const std::uint64_t total = done + more.size();
    result.decoded = total;
    if (total > kMaxSymbols) {
        result.status = Status::kTooLarge;
        return result;
    }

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
        if (total < wanted) {
            result.status = stop;
            result.bitOffset = stopAt;
            return result;
        }
        const std::uint64_t padding = totalBits - pos;
        if (padding > 8) {
            result.status = Status::kLonger;
            result.bitOffset = pos;
            return result;
        }
        if (afterLastOne > pos) {
            result.status = Status::kBadPadding;
            result.bitOffset = afterLastOne - 1;
        }
        result.fewest = result.most = total;
        result.zeroBits = padding;
        return result;
    }

    // The encoder ends on 1 to 8 zero bits: the input ended at a boundary in
    // the last byte with only zero bits after it.
    bool found = false;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const std::uint64_t b = bounds[i];
        if (b + 8 >= totalBits && b < totalBits && b >= afterLastOne) {
            if (!found) {
                result.fewest = done + i;
                result.zeroBits = totalBits - b;
                found = true;
            }
            result.most = done + i;
        }
    }
    if (!found) {
        result.status = stop == Status::kShort ? Status::kNoPadding : stop;
        result.bitOffset = stopAt;
        return result;
    }
    // A code ending on the very last bit cannot be the input's: at least one
    // padding bit follows every input.
    grow->resize(static_cast<std::size_t>(result.most));
    result.decoded = result.most;
    return result;
}

tqHuffDecoder::Result tqHuffDecoder::DecodeCounted(const unsigned char* data, std::size_t size,
                                                   std::int64_t count, unsigned char* out) {
    const std::uint64_t totalBits = 8 * static_cast<std::uint64_t>(size);
    const std::uint64_t fastEnd = totalBits > kEndMargin ? totalBits - kEndMargin : 0;
    Bulk bulk;
    RunBulk(data, totalBits, 0, fastEnd, out, 0, static_cast<std::size_t>(count), bulk);
    return Finish(data, size, count, bulk, out, nullptr);
}

tqHuffDecoder::Result tqHuffDecoder::Decode(const unsigned char* data, std::size_t size,
                                            std::int64_t count, std::vector<unsigned char>& out) {
    if (count >= 0) {
        out.resize(static_cast<std::size_t>(count));
        const Result r = DecodeCounted(data, size, count, out.data());
        out.resize(static_cast<std::size_t>(r.decoded));
        return r;
    }
    // Without a count the room is a guess, doubled while blocks do not fit.
    const std::uint64_t totalBits = 8 * static_cast<std::uint64_t>(size);
    const std::uint64_t fastEnd = totalBits > kEndMargin ? totalBits - kEndMargin : 0;
    const std::size_t most = static_cast<std::size_t>(kMaxSymbols) + 1;
    out.resize(std::min(most, 2 * std::min(size, most / 2) + 4096));
    Bulk bulk;
    RunBulk(data, totalBits, 0, fastEnd, out.data(), 0, out.size(), bulk);
    while (bulk.full && out.size() < most) {
        out.resize(std::min(most, 2 * out.size()));
        RunBulk(data, totalBits, bulk.pos, fastEnd, out.data(), bulk.done, out.size(), bulk);
    }
    out.resize(bulk.done);
    const Result r = Finish(data, size, count, bulk, out.data(), &out);
    out.resize(static_cast<std::size_t>(r.decoded));
    return r;
}
