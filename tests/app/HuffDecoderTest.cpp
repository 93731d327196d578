#include "app/HuffDecoder.h"

#include "app/Huffman.h"
#include "app/HuffmanCodeLengths.h"
#include "tests/app/ReferenceDecoder.h"
#include "tools/Samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Status = tqHuffDecoder::Status;

struct Table {
    std::array<tqHuffman::defTable, 256> entries{};

    void Set(int symbol, const std::string& bits) {
        std::uint32_t code = 0;
        for (const char c : bits) {
            code = code << 1 | static_cast<std::uint32_t>(c - '0');
        }
        entries[static_cast<std::size_t>(symbol)] = {symbol, code,
                                                     static_cast<std::int32_t>(bits.size()), 0};
    }
};

Table MakeTable(std::initializer_list<std::pair<int, const char*>> codes) {
    Table t;
    for (const auto& [symbol, bits] : codes) {
        t.Set(symbol, bits);
    }
    return t;
}

Bytes Encode(const Table& table, const Bytes& input) {
    tqHuffman h;
    h.codes.Resize(256);
    std::memcpy(h.codes.data, table.entries.data(), sizeof table.entries);
    const int packed = h.Encode(input.data(), static_cast<int>(input.size()));
    const auto* begin = reinterpret_cast<const unsigned char*>(h.output.data);
    return Bytes(begin, begin + packed);
}

// Canonical Huffman codes for `weights` (symbol i + first), optionally with
// every code's bits flipped by one mask, which keeps them prefix-free but
// moves the all-zero code away.
Table Huffman(const std::vector<std::uint64_t>& weights, int first, std::uint32_t mask) {
    const std::vector<std::uint32_t> lengths = tqtable::HuffmanCodeLengths(weights);
    const std::vector<std::string> codes = tqtable::CanonicalCodes(lengths);
    Table t;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::string bits = codes[i];
        for (std::size_t k = 0; k < bits.size(); ++k) {
            if (((mask >> (31 - k)) & 1u) != 0) {
                bits[k] = bits[k] == '0' ? '1' : '0';
            }
        }
        t.Set(first + static_cast<int>(i), bits);
    }
    return t;
}

// Bytes drawn from the coded symbols, a symbol with an l-bit code about
// 2^-l of the time, so the mix resembles the data the table was made for.
Bytes Draw(const Table& t, std::size_t size, std::uint32_t seed) {
    std::vector<int> pool;
    for (int s = 0; s < 256; ++s) {
        const std::int32_t length = t.entries[static_cast<std::size_t>(s)].length;
        if (length > 0) {
            const int copies = length < 12 ? 1 << (12 - length) : 1;
            pool.insert(pool.end(), static_cast<std::size_t>(copies), s);
        }
    }
    tqsample::XorShift32 rng(seed);
    Bytes out(size);
    for (unsigned char& b : out) {
        b = static_cast<unsigned char>(pool[rng.Below(static_cast<std::uint32_t>(pool.size()))]);
    }
    return out;
}

tqHuffDecoder Built(const Table& t, const tqHuffDecoder::Options& options = {}) {
    tqHuffDecoder d(options);
    std::string why;
    EXPECT_TRUE(d.Build(t.entries.data(), &why)) << why;
    return d;
}

// Decoding with the count gives the input back; without it, the input's
// size lies in the range the padding allows and the extra bytes are the
// all-zero code's.
void ExpectRoundTrip(const Table& t, const Bytes& input, const tqHuffDecoder::Options& options,
                     const std::string& what) {
    const Bytes encoded = Encode(t, input);
    tqHuffDecoder d = Built(t, options);
    Bytes out;
    tqHuffDecoder::Result r =
        d.Decode(encoded.data(), encoded.size(), static_cast<std::int64_t>(input.size()), out);
    ASSERT_EQ(r.status, Status::kOk) << what << " at " << r.bitOffset;
    ASSERT_EQ(out.size(), input.size()) << what;
    EXPECT_TRUE(out == input) << what;

    r = d.Decode(encoded.data(), encoded.size(), -1, out);
    ASSERT_EQ(r.status, Status::kOk) << what;
    EXPECT_LE(r.fewest, input.size()) << what;
    EXPECT_GE(r.most, input.size()) << what;
    ASSERT_EQ(out.size(), r.most) << what;
    EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin())) << what;
    for (std::size_t i = input.size(); i < out.size(); ++i) {
        EXPECT_EQ(out[i], d.zeroSymbol()) << what;
    }
    if (d.zeroSymbol() < 0) {
        EXPECT_EQ(r.fewest, r.most) << what << ": no all-zero code, no ambiguity";
    }
}

std::string Describe(const char* what, std::uint32_t number, const tqHuffDecoder::Options& o) {
    std::ostringstream text;
    text << what << " " << number << ", chains " << o.chains << ", threads " << o.threads
         << ", sync " << o.syncSymbols << ", block bits " << o.blockBits;
    return text.str();
}

// Small blocks and few recorded codes, so that a short input crosses many
// chain joins and some joins fall back to decoding a stretch again.
const tqHuffDecoder::Options kOptions[] = {
    {},
    {.blockBits = std::uint64_t{1} << 15, .chains = 4, .threads = 1, .syncSymbols = 64},
    {.blockBits = std::uint64_t{1} << 14, .chains = 4, .threads = 1, .syncSymbols = 1},
    {.blockBits = std::uint64_t{1} << 16, .chains = 1, .threads = 1, .syncSymbols = 16},
    {.blockBits = std::uint64_t{1} << 15, .chains = 4, .threads = 3, .syncSymbols = 32},
    {.blockBits = std::uint64_t{1} << 14, .chains = 1, .threads = 2, .syncSymbols = 1},
    {.blockBits = std::uint64_t{1} << 13, .chains = 4, .threads = 8, .syncSymbols = 2},
    {.blockBits = std::uint64_t{1} << 14, .chains = 4, .threads = 0, .syncSymbols = 256},
};

} // namespace

TEST(HuffDecoder, RoundTripsTablesFromByteCounts) {
    tqsample::Bytes text;
    tqsample::Bytes code;
    tqsample::Bytes bmp;
    tqsample::Bytes random;
    tqsample::MakeText(300000, 3, text);
    tqsample::MakeCode(300000, 4, code);
    tqsample::MakeBmp(200, 300, 5, bmp);
    tqsample::MakeRandom(300000, 6, random);
    for (const auto& [name, input] :
         {std::pair{"text", &text}, {"code", &code}, {"bmp", &bmp}, {"random", &random}}) {
        std::vector<std::uint64_t> weights(256, 0);
        for (const std::uint8_t b : *input) {
            ++weights[b];
        }
        // Every byte value gets a code; absent ones a long one.
        for (std::uint64_t& w : weights) {
            w = 2 * w + 1;
        }
        for (const std::uint32_t mask : {0u, 0xA5C3F00Fu}) {
            const Table t = Huffman(weights, 0, mask);
            const Bytes bytes(input->begin(), input->end());
            for (const tqHuffDecoder::Options& options : kOptions) {
                ExpectRoundTrip(t, bytes, options, Describe(name, mask, options));
            }
        }
    }
}

TEST(HuffDecoder, RoundTripsCodesUpTo32Bits) {
    // Lengths 1, 2, ..., 31, 32, 32: a complete code with every length.
    Table t;
    std::string prefix;
    for (int s = 0; s < 31; ++s) {
        t.Set(100 + s, prefix + "1");
        prefix += "0";
    }
    t.Set(131, prefix + "1");
    t.Set(132, prefix + "0");
    // Mostly the long codes: a uniform pick among the 33 symbols.
    tqsample::XorShift32 rng(9);
    Bytes input(20000);
    for (unsigned char& b : input) {
        b = static_cast<unsigned char>(100 + rng.Below(33));
    }
    for (const tqHuffDecoder::Options& options : kOptions) {
        ExpectRoundTrip(t, input, options, Describe("lengths 1 to 32", 0, options));
    }
}

TEST(HuffDecoder, RoundTripsSmallCases) {
    const struct {
        Table table;
        Bytes input;
        const char* why;
    } cases[] = {
        {MakeTable({{65, "0"}, {66, "10"}, {67, "11"}}), {}, "empty input: one byte 0x00"},
        {MakeTable({{65, "0"}, {66, "10"}, {67, "11"}}), {65, 66, 67, 65}, "the format's example"},
        {MakeTable({{65, "0"}, {66, "10"}, {67, "11"}}),
         {67, 67, 67, 67},
         "a whole byte: 0x00 added"},
        {MakeTable({{7, "1"}}), {7, 7, 7, 7, 7, 7, 7, 7, 7}, "one symbol, code 1"},
        {MakeTable({{7, "0"}}), {7, 7, 7}, "one symbol, code 0: every zero bit is ambiguous"},
        {MakeTable({{0, "0000000000"},
                    {1, "1"},
                    {2, "01"},
                    {3, "001"},
                    {4, "0001"},
                    {5, "00001"},
                    {6, "000001"},
                    {7, "0000001"},
                    {8, "00000001"},
                    {9, "000000001"},
                    {10, "0000000001"}}),
         {0, 0, 0, 1, 0},
         "a ten-bit all-zero code"},
    };
    for (const auto& c : cases) {
        for (const tqHuffDecoder::Options& options : kOptions) {
            ExpectRoundTrip(c.table, c.input, options, c.why);
        }
    }
    // Random tables of a few symbols over inputs of every small size.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        tqsample::XorShift32 rng(seed);
        std::vector<std::uint64_t> weights(2 + rng.Below(20));
        for (std::uint64_t& w : weights) {
            w = 1 + rng.Below(1000);
        }
        const Table t = Huffman(weights, static_cast<int>(rng.Below(200)), rng.Next());
        const Bytes input = Draw(t, rng.Below(400), seed);
        ExpectRoundTrip(t, input, kOptions[0], Describe("random table", seed, kOptions[0]));
    }
}

TEST(HuffDecoder, TheEndIsAmbiguousOnlyWithAnAllZeroCode) {
    const Table t = MakeTable({{65, "0"}, {66, "10"}, {67, "11"}});
    tqHuffDecoder d = Built(t);
    EXPECT_EQ(d.zeroSymbol(), 65);
    // 0 10 11 0 and two padding bits: A, B, C and up to three more A.
    const unsigned char abca[] = {0x58};
    Bytes out;
    const tqHuffDecoder::Result r = d.Decode(abca, sizeof abca, -1, out);
    EXPECT_EQ(r.status, Status::kOk);
    EXPECT_EQ(r.fewest, 3u);
    EXPECT_EQ(r.most, 5u);
    EXPECT_EQ(r.zeroBits, 3u);
    EXPECT_EQ(out, (Bytes{65, 66, 67, 65, 65}));
}

TEST(HuffDecoder, FaultsNameTheBitOffset) {
    const Table abc = MakeTable({{65, "0"}, {66, "10"}, {67, "11"}});
    const Table partial = MakeTable({{65, "00"}, {66, "01"}, {67, "10"}}); // 11 is no code
    const Table deep = MakeTable({{65, "000"}, {66, "001"}, {67, "01"}, {68, "1"}});
    const Table bits = MakeTable({{48, "0"}, {49, "1"}});
    const struct {
        const Table* table;
        Bytes encoded;
        std::int64_t count;
        Status status;
        std::uint64_t offset;
        const char* why;
    } cases[] = {
        {&partial, {0x1C}, -1, Status::kNoCode, 4, "00 01 then 11"},
        {&deep, {0x00}, 3, Status::kInsideCode, 6, "000 000 then 00 ends the stream"},
        {&abc, {0x58}, 7, Status::kShort, 8, "seven codes asked, six there"},
        {&abc, {0x58, 0x00, 0x00}, 4, Status::kLonger, 6, "more than 8 bits after four codes"},
        {&bits, {0x81}, 1, Status::kBadPadding, 7, "a 1 among the padding bits"},
        {&bits, {0xFF}, -1, Status::kNoPadding, 8, "the last code ends on the last bit"},
        {&abc, {}, -1, Status::kNoPadding, 0, "an empty file is no output of the encoder"},
    };
    for (const auto& c : cases) {
        tqHuffDecoder d = Built(*c.table);
        Bytes out;
        const tqHuffDecoder::Result r = d.Decode(c.encoded.data(), c.encoded.size(), c.count, out);
        EXPECT_EQ(r.status, c.status) << c.why;
        EXPECT_EQ(r.bitOffset, c.offset) << c.why;
    }
}

TEST(HuffDecoder, ABadCodeDeepInTheStreamIsFoundByEveryChain) {
    // Codes 00 01 10, and 11 matching nothing; 11 is put at a code boundary
    // far into the stream, inside a guessed chain's stretch.
    const Table t = MakeTable({{65, "00"}, {66, "01"}, {67, "10"}});
    const Bytes input = Draw(t, 200000, 11);
    Bytes encoded = Encode(t, input);
    const std::uint64_t at = 2 * 150001; // every code has two bits
    encoded[at / 8] = static_cast<unsigned char>(encoded[at / 8] | (0xC0 >> (at % 8)));
    for (const tqHuffDecoder::Options& options : kOptions) {
        tqHuffDecoder d = Built(t, options);
        Bytes out;
        const tqHuffDecoder::Result r =
            d.Decode(encoded.data(), encoded.size(), static_cast<std::int64_t>(input.size()), out);
        EXPECT_EQ(r.status, Status::kNoCode) << options.syncSymbols;
        EXPECT_EQ(r.bitOffset, at) << options.syncSymbols;
        EXPECT_EQ(out.size(), 150001u) << options.syncSymbols;
    }
}

TEST(HuffDecoder, ThreadStretchesJoinWhereverTheirBoundariesFall) {
    // Fixed 5-bit codes never fall back into step from inside a code, so a
    // stretch that starts inside one is decoded again, one that starts at a
    // code's end joins at once; the Huffman code rejoins within a few codes.
    // Twenty consecutive sizes put the cuts at every bit of a code.
    Table fixed;
    for (int s = 0; s < 32; ++s) {
        std::string bits(5, '0');
        for (std::size_t k = 0; k < 5; ++k) {
            if (((s >> (4 - k)) & 1) != 0) {
                bits[k] = '1';
            }
        }
        fixed.Set(s + 100, bits);
    }
    const Table varied = Huffman({40, 30, 20, 9, 5, 3, 2, 1, 1, 1}, 60, 0);
    const std::pair<const char*, const Table*> tables[] = {{"fixed 5-bit", &fixed},
                                                           {"huffman", &varied}};
    for (const auto& [name, table] : tables) {
        const Bytes pool = Draw(*table, 4100, 5);
        for (const std::uint32_t threads : {2u, 3u, 5u, 8u, 15u, tqHuffDecoder::kMaxThreads}) {
            const tqHuffDecoder::Options options{
                .blockBits = 512, .chains = 4, .threads = threads, .syncSymbols = 2};
            for (std::size_t size = 4000; size < 4020; ++size) {
                const Bytes input(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(size));
                ExpectRoundTrip(*table, input, options,
                                Describe(name, static_cast<std::uint32_t>(size), options));
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(HuffDecoder, ThreadsForGivesSmallStreamsOneThread) {
    const std::uint32_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t stretch = tqHuffDecoder::kMinStretchBytes;
    EXPECT_EQ(tqHuffDecoder::ThreadsFor(0), 1u);
    EXPECT_EQ(tqHuffDecoder::ThreadsFor(stretch - 1), 1u);
    EXPECT_EQ(tqHuffDecoder::ThreadsFor(3 * stretch), std::min(3u, processors));
    EXPECT_EQ(tqHuffDecoder::ThreadsFor(std::size_t{1} << 30),
              std::min(processors, tqHuffDecoder::kMaxThreads));
}

TEST(HuffDecoder, RefusesTablesItCannotDecode) {
    Table tooLong = MakeTable({{1, "1"}});
    tooLong.entries[0] = {0, 0, 33, 0};
    Table folded = MakeTable({{1, "1"}});
    folded.entries[2] = {2, 63, 4, 0}; // "01O1" as the loader folds it
    const struct {
        Table table;
        const char* reason;
    } cases[] = {
        {MakeTable({{65, "0"}, {66, "01"}, {67, "1"}}),
         "the code 0 of byte 65 is a prefix of the code 01 of byte 66"},
        {MakeTable({{65, "10"}, {66, "10"}, {67, "0"}}), "bytes 65 and 66 have the same code 10"},
        {Table{}, "no byte value has a code"},
        {tooLong, "the code of byte 0 is longer than 32 bits"},
        {folded, "the code of byte 2 is not a string of 0 and 1 the encoder packs as written"},
    };
    for (const auto& c : cases) {
        tqHuffDecoder d;
        std::string why;
        EXPECT_FALSE(d.Build(c.table.entries.data(), &why)) << c.reason;
        EXPECT_EQ(why, c.reason);
    }
}

namespace {

// Tables the encoder accepts, the kinds the fast paths treat apart: short
// codes, a long tail up to 32 bits, codes that leave bit patterns unused,
// and codes that never fall back into step.
std::vector<std::pair<std::string, Table>> DifferentialTables() {
    std::vector<std::pair<std::string, Table>> tables;
    tables.emplace_back("skewed", Huffman({40, 30, 20, 9, 5, 3, 2, 1, 1, 1}, 60, 0));
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        // Weights 2^0 to 2^39: codes up to 32 bits among short ones.
        tqsample::XorShift32 rng(seed);
        std::vector<std::uint64_t> weights(20 + rng.Below(200));
        for (std::uint64_t& w : weights) {
            w = std::uint64_t{1} << rng.Below(40);
        }
        const std::vector<std::uint32_t> lengths = tqtable::HuffmanCodeLengths(weights);
        if (*std::max_element(lengths.begin(), lengths.end()) <= 32) {
            // Appended, not added: g++ 12 warns of an overlap in the sum.
            std::string name = "long tail ";
            name += std::to_string(seed);
            tables.emplace_back(name, Huffman(weights, 0, seed == 2 ? 0xF0F0F0F0u : 0u));
        }
    }
    // A complete code less one symbol: its bits match nothing.
    Table gap = Huffman({50, 20, 10, 8, 6, 3, 2, 1}, 10, 0);
    gap.entries[17] = {};
    tables.emplace_back("unused patterns", gap);
    Table fixed;
    for (int s = 0; s < 32; ++s) {
        std::string bits(5, '0');
        for (std::size_t k = 0; k < 5; ++k) {
            bits[k] = ((s >> (4 - k)) & 1) != 0 ? '1' : '0';
        }
        fixed.Set(s, bits);
    }
    tables.emplace_back("fixed 5-bit", fixed);
    return tables;
}

// Small blocks, so that a few KiB cross many blocks, chains and thread
// turns; records short enough that some joins decode a stretch again.
const tqHuffDecoder::Options kSmallBlocks[] = {
    {.blockBits = std::uint64_t{1} << 12, .chains = 4, .threads = 1, .syncSymbols = 64},
    {.blockBits = std::uint64_t{1} << 11, .chains = 4, .threads = 3, .syncSymbols = 1},
    {.blockBits = std::uint64_t{1} << 10, .chains = 1, .threads = 2, .syncSymbols = 2},
    {.blockBits = 300, .chains = 4, .threads = 8, .syncSymbols = 4},
    {.blockBits = std::uint64_t{1} << 13, .chains = 4, .threads = 0, .syncSymbols = 64},
};

void ExpectAsReference(const Table& t, const Bytes& stream, std::int64_t count,
                       const std::string& what) {
    const tqtest::ReferenceResult want =
        tqtest::ReferenceDecode(t.entries.data(), stream.data(), stream.size(), count);
    for (const tqHuffDecoder::Options& options : kSmallBlocks) {
        tqHuffDecoder d = Built(t, options);
        Bytes out;
        const tqHuffDecoder::Result r = d.Decode(stream.data(), stream.size(), count, out);
        const std::string where = what + ", count " + std::to_string(count) + ", " +
                                  Describe("threads", options.threads, options);
        EXPECT_EQ(r.status, want.result.status) << where;
        EXPECT_EQ(r.bitOffset, want.result.bitOffset) << where;
        EXPECT_EQ(r.decoded, want.result.decoded) << where;
        EXPECT_EQ(r.fewest, want.result.fewest) << where;
        EXPECT_EQ(r.most, want.result.most) << where;
        EXPECT_EQ(r.zeroBits, want.result.zeroBits) << where;
        EXPECT_TRUE(out == want.out) << where;
        if (count >= 0) {
            // Into memory of exactly `count` bytes, as tq_huff_decode decodes.
            std::vector<unsigned char> room(static_cast<std::size_t>(count) + 1, 0xA5);
            const tqHuffDecoder::Result c =
                d.DecodeCounted(stream.data(), stream.size(), count, room.data());
            EXPECT_EQ(c.status, r.status) << where;
            EXPECT_EQ(c.decoded, r.decoded) << where;
            EXPECT_TRUE(std::equal(out.begin(), out.end(), room.begin())) << where;
            EXPECT_EQ(room.back(), 0xA5) << where << ": written past the count";
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace

TEST(HuffDecoder, MatchesTheBitAtATimeDecoder) {
    for (const auto& [name, table] : DifferentialTables()) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            tqsample::XorShift32 rng(seed * 77);
            const Bytes input = Draw(table, 1000 + rng.Below(3000), seed);
            const Bytes encoded = Encode(table, input);
            const auto size = static_cast<std::int64_t>(input.size());
            // The stream as packed, asked for its size, one less, one more,
            // and without a count.
            for (const std::int64_t count : {size, size - 1, size + 1, std::int64_t{-1}}) {
                ExpectAsReference(table, encoded, count, name + " packed");
            }
            if (seed == 1) {
                // Every count around the end of the last whole block, where
                // a block just fits or overflows the room by one.
                for (std::int64_t count = size - 48; count < size; ++count) {
                    ExpectAsReference(table, encoded, count, name + " packed");
                }
            }
            // Bits flipped: faults, or other codes, anywhere in the stream.
            Bytes flipped = encoded;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t at = rng.Below(static_cast<std::uint32_t>(8 * flipped.size()));
                flipped[at / 8] = static_cast<unsigned char>(flipped[at / 8] ^ (0x80u >> (at % 8)));
            }
            ExpectAsReference(table, flipped, size, name + " flipped");
            ExpectAsReference(table, flipped, -1, name + " flipped");
            // Noise, and a stream cut short.
            Bytes noise(encoded.size());
            for (unsigned char& b : noise) {
                b = static_cast<unsigned char>(rng.Next());
            }
            ExpectAsReference(table, noise, -1, name + " noise");
            ExpectAsReference(table, noise, size, name + " noise");
            const Bytes cut(encoded.begin(),
                            encoded.begin() + static_cast<std::ptrdiff_t>(encoded.size() / 2));
            ExpectAsReference(table, cut, size, name + " cut");
            if (HasFailure()) {
                return;
            }
        }
    }
}
