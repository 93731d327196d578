#include "app/HuffmanPack.h"
#include "app/Huffman.h"

#include "engine/File.h"
#include "tests/app/ReferencePacker.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A coder with a table of bit strings, each folded in as the loader does.
class PackFixture {
public:
    PackFixture() {
        h_.codes.Resize(256);
        std::memset(h_.codes.data, 0, 256 * sizeof(tqHuffman::defTable));
    }

    void Code(int symbol, const std::string& bits) {
        std::uint32_t code = 0;
        for (char c : bits) {
            code = (code << 1) | static_cast<std::uint32_t>(static_cast<signed char>(c) - 48);
        }
        h_.codes.data[symbol] = {symbol, code, static_cast<std::int32_t>(bits.size()), 0.0f};
    }

    Bytes Encode(const Bytes& input) {
        const int n = h_.Encode(input.data(), static_cast<int>(input.size()));
        EXPECT_EQ(n, h_.output.count);
        EXPECT_LE(h_.output.count, h_.output.capacity) << "never reported beyond storage";
        return Bytes(h_.output.data, h_.output.data + n);
    }

    Bytes Reference(const Bytes& input) const {
        return tqtest::ReferencePack(h_.codes.data, input);
    }

    tqHuffman h_;
};

Bytes Of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

} // namespace

TEST(HuffmanPackTest, PacksCodesMostSignificantBitFirst) {
    PackFixture f;
    f.Code('A', "0");
    f.Code('B', "10");
    f.Code('C', "11");
    const struct {
        std::string input;
        Bytes expected;
        const char* why;
    } cases[] = {
        {"ABCA", {0x58}, "0 10 11 0, padded with zeros"},
        {"CCCC", {0xFF, 0x00}, "eight bits get one extra zero byte"},
        {"BBBB", {0xAA, 0x00}, "the same for 10 10 10 10"},
        {"A", {0x00}, "one zero bit"},
        {"BBBAC", {0xA9, 0x80}, "a code crossing a byte boundary goes on at bit 7"},
        {"CCCA", {0xFC}, "seven bits leave the lowest bit 0"},
        {"", {0x00}, "an empty input encodes to one zero byte"},
        {"xyz", {0x00}, "bytes without a code add no bits"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.Encode(Of(c.input)), c.expected) << c.why;
    }
}

TEST(HuffmanPackTest, SecondEncodeReplacesTheFirst) {
    PackFixture f;
    f.Code('A', "0");
    f.Code('C', "11");
    EXPECT_EQ(f.Encode(Of(std::string(40, 'C'))).size(), 11u);
    EXPECT_EQ(f.Encode(Of("A")), (Bytes{0x00}));
    EXPECT_EQ(f.h_.output.count, 1);
}

TEST(HuffmanPackTest, WithoutATableEveryByteHasNoCode) {
    tqHuffman h;
    const Bytes input = Of("anything at all");
    EXPECT_EQ(h.Encode(input.data(), static_cast<int>(input.size())), 1);
    EXPECT_EQ(static_cast<std::uint8_t>(h.output.data[0]), 0x00);
}

TEST(HuffmanPackTest, LongCodesGrowTheBufferToTheExactOutput) {
    // 16 bits a byte need 2 * len + 1 bytes; 32 bits need 4 * len + 1.
    PackFixture f;
    f.Code('a', "1010101010101010");
    f.Code('b', std::string(32, '1'));
    f.Code('c', "1" + std::string(31, '0'));
    for (const std::string& input :
         {std::string(9, 'a'), std::string(5, 'b'), std::string("abcab")}) {
        const Bytes in = Of(input);
        EXPECT_EQ(f.Encode(in), f.Reference(in)) << input;
    }
    EXPECT_EQ(f.Encode(Of("aaaa")).size(), 9u);
}

TEST(HuffmanPackTest, OddTablesMatchTheBitwiseDefinition) {
    // Values that do not fit their length, and strings beyond 32 bits, pack
    // by the same shift-and-OR steps as any other code.
    PackFixture f;
    f.Code('2', "2");                  // value 2 in a one-bit code
    f.Code('x', "1x0");                // 'x' - '0' = 72
    f.Code('L', std::string(40, '1')); // only the low 32 bits stay, shifts wrap at 32
    f.Code('M', "10" + std::string(38, '0'));
    f.Code('/', "/"); // '/' - '0' = -1: every bit set
    const std::string inputs[] = {"2", "22x2", "xLx", "LMLM2", "//x", "M/2L"};
    for (const std::string& input : inputs) {
        const Bytes in = Of(input);
        EXPECT_EQ(f.Encode(in), f.Reference(in)) << input;
    }
}

TEST(HuffmanPackTest, RandomTablesMatchTheReference) {
    std::mt19937 rng(20261222);
    const char alphabet[] = "0101010101012x/";
    for (int round = 0; round < 300; ++round) {
        PackFixture f;
        const int maxLength = round % 3 == 0 ? 40 : (round % 3 == 1 ? 17 : 9);
        const bool oddChars = round % 5 == 0;
        for (int s = 0; s < 256; ++s) {
            std::string bits(rng() % static_cast<unsigned>(maxLength + 1), '0');
            for (char& c : bits) {
                c = alphabet[rng() % (oddChars ? sizeof alphabet - 1 : 12)];
            }
            f.Code(s, bits);
        }
        Bytes input(rng() % 300);
        for (auto& b : input) {
            b = static_cast<std::uint8_t>(rng() % (round % 2 == 0 ? 256 : 4));
        }
        ASSERT_EQ(f.Encode(input), f.Reference(input)) << "round " << round;
    }
}

// [SECTION] Every table the word packer takes, against the bit-at-a-time model.

namespace {

using Rng = std::mt19937;

// A value that fits `length` bits.
std::uint32_t ValueOf(Rng& rng, std::uint32_t length) {
    const auto value = static_cast<std::uint32_t>(rng());
    return length >= 32 ? value : value & ((1u << length) - 1u);
}

struct TableShape {
    const char* name;
    std::uint32_t (*length)(Rng& rng, int symbol);
};

// Short codes take the byte-pair path; lengths past 16 the single one; an
// average of 16 bits or more outgrows the doubled buffer. The skewed tables
// make the packer plan for short codes, which uniform input then overruns.
const TableShape kTableShapes[] = {
    {"lengths 0 to 32", [](Rng& r, int) { return static_cast<std::uint32_t>(r() % 33); }},
    {"all 8 bits", [](Rng&, int) { return 8u; }},
    {"1 and 32 bits", [](Rng& r, int) { return r() % 2 == 0 ? 1u : 32u; }},
    {"16 to 32 bits", [](Rng& r, int) { return static_cast<std::uint32_t>(16 + r() % 17); }},
    {"1 to 4 bits", [](Rng& r, int) { return static_cast<std::uint32_t>(1 + r() % 4); }},
    {"skewed, at most 16 bits",
     [](Rng& r, int s) { return static_cast<std::uint32_t>(s < 16 ? 1 + r() % 4 : 9 + r() % 8); }},
    {"skewed, up to 32 bits",
     [](Rng& r, int s) {
         return static_cast<std::uint32_t>(s < 16 ? 2 + r() % 4 : 18 + r() % 15);
     }},
    {"most bytes without a code",
     [](Rng& r, int) { return r() % 8 == 0 ? static_cast<std::uint32_t>(1 + r() % 32) : 0u; }},
    {"no codes", [](Rng&, int) { return 0u; }},
};

struct InputShape {
    const char* name;
    std::uint8_t (*next)(Rng& rng);
};

const InputShape kInputShapes[] = {
    {"uniform", [](Rng& r) { return static_cast<std::uint8_t>(r()); }},
    {"mostly bytes 0 to 15",
     [](Rng& r) { return static_cast<std::uint8_t>(r() % 64 == 0 ? r() : r() % 16); }},
};

// Which table and input a check ran on, for its failure message.
struct ShapeCase {
    const char* table;
    const char* input;
    std::size_t bytes;
};

std::ostream& operator<<(std::ostream& os, const ShapeCase& c) {
    return os << c.table << ", " << c.input << " input of " << c.bytes << " bytes";
}

// Calls check(fixture, input, what) for every table shape, input shape and
// length: one fixture per table shape, so each output lands on the stale
// bytes of the one before. Stops at the first fatal failure.
template <class Check>
void ForEveryShape(std::uint32_t seed, const std::vector<std::size_t>& lengths, Check check) {
    Rng rng(seed);
    for (const TableShape& shape : kTableShapes) {
        PackFixture f;
        for (int s = 0; s < 256; ++s) {
            const std::uint32_t length = shape.length(rng, s);
            f.h_.codes.data[s] = {s, ValueOf(rng, length), static_cast<std::int32_t>(length), 0.0f};
        }
        for (const InputShape& input : kInputShapes) {
            for (const std::size_t n : lengths) {
                Bytes in(n);
                for (auto& b : in) {
                    b = input.next(rng);
                }
                check(f, in, ShapeCase{shape.name, input.name, n});
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Around groups, 64-bit words, the 16 KiB chunks, and the byte-pair table's
// minimum input; with 8-bit codes the multiples of 8 end on a word.
std::vector<std::size_t> InputLengths(bool withLarge) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 40; ++n) {
        lengths.push_back(n);
    }
    for (const std::size_t n : {63u, 64u, 65u, 4095u, 4096u, 16383u, 16384u, 16385u, 40003u}) {
        lengths.push_back(n);
    }
    if (withLarge) {
        for (const std::size_t n : {262144u, 262151u}) {
            lengths.push_back(n);
        }
    }
    return lengths;
}

} // namespace

TEST(HuffmanPackTest, WordPackerMatchesTheReferenceForEveryTableShape) {
    ForEveryShape(7081, InputLengths(true),
                  [](PackFixture& f, const Bytes& in, const ShapeCase& what) {
                      ASSERT_EQ(f.Encode(in), f.Reference(in)) << what;
                  });
}

TEST(HuffmanPackTest, OutputsEndingOnWholeWordsGetTheirZeroByte) {
    PackFixture f;
    for (int s = 0; s < 256; ++s) {
        f.h_.codes.data[s] = {s, static_cast<std::uint32_t>(s), 8, 0.0f};
    }
    for (const std::size_t n : {8u, 16u, 64u, 4096u, 16384u, 262144u}) {
        Bytes in(n);
        for (std::size_t i = 0; i < n; ++i) {
            in[i] = static_cast<std::uint8_t>(0xFF - i % 7);
        }
        const Bytes out = f.Encode(in);
        ASSERT_EQ(out.size(), n + 1) << n;
        EXPECT_EQ(out.back(), 0x00) << n;
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), in) << n;
    }
}

// [SECTION] Long-tail tables, and packing on several threads.

namespace {

// A table like those made for real files: a byte's share falls by `ratio`
// per rank, and its length is the share's Shannon length, so common bytes
// get a few bits and the rare tail up to 32. Inputs follow the same shares.
struct LongTail {
    double shares[256];
    std::uint32_t lengths[256];
};

LongTail MakeLongTail(double ratio) {
    LongTail t{};
    double total = 0;
    for (int s = 0; s < 256; ++s) {
        t.shares[s] = std::pow(ratio, s);
        total += t.shares[s];
    }
    for (int s = 0; s < 256; ++s) {
        t.shares[s] /= total;
        const double bits = std::ceil(-std::log2(t.shares[s]));
        t.lengths[s] = static_cast<std::uint32_t>(std::min(32.0, std::max(1.0, bits)));
    }
    return t;
}

Bytes DrawFrom(const LongTail& t, Rng& rng, std::size_t n) {
    std::discrete_distribution<int> pick(std::begin(t.shares), std::end(t.shares));
    Bytes in(n);
    for (auto& b : in) {
        // One byte in 512 from anywhere, so the rarest codes turn up too.
        b = static_cast<std::uint8_t>(rng() % 512 == 0 ? rng() : static_cast<unsigned>(pick(rng)));
    }
    return in;
}

Bytes EncodeOn(PackFixture& f, const Bytes& in, std::size_t threads) {
    const int n = tqHuffmanEncodeOn(f.h_, in.data(), static_cast<int>(in.size()), threads);
    EXPECT_EQ(n, f.h_.output.count);
    EXPECT_LE(f.h_.output.count, f.h_.output.capacity) << "never reported beyond storage";
    return Bytes(f.h_.output.data, f.h_.output.data + n);
}

constexpr std::size_t kThreadCounts[] = {1, 2, 3, 8, 15};

} // namespace

TEST(HuffmanPackTest, LongTailTablesMatchTheReferenceOnEveryThreadCount) {
    // Ratios from a steep tail (lengths 1 to 32) to a flat one (few pairs
    // of long codes fit the pair table).
    Rng rng(1414);
    for (const double ratio : {0.5, 0.8, 0.93, 0.985}) {
        const LongTail t = MakeLongTail(ratio);
        PackFixture f;
        for (int s = 0; s < 256; ++s) {
            f.h_.codes.data[s] = {s, ValueOf(rng, t.lengths[s]),
                                  static_cast<std::int32_t>(t.lengths[s]), 0.0f};
        }
        for (const std::size_t n : {0u, 1u, 7u, 1000u, 65537u, 262157u, 600001u}) {
            const Bytes in = DrawFrom(t, rng, n);
            const Bytes expected = f.Reference(in);
            ASSERT_EQ(f.Encode(in), expected) << "ratio " << ratio << ", " << n << " bytes";
            for (const std::size_t threads : kThreadCounts) {
                ASSERT_EQ(EncodeOn(f, in, threads), expected)
                    << "ratio " << ratio << ", " << n << " bytes on " << threads << " threads";
            }
        }
    }
}

TEST(HuffmanPackTest, EveryTableShapePacksAlikeOnSeveralThreads) {
    // Parts of a few bytes, parts with fewer bits than the tail the calling
    // thread packs, parts that meet on a byte boundary (8-bit codes).
    ForEveryShape(2718, {0u, 5u, 64u, 333u, 4096u, 40003u, 262151u},
                  [](PackFixture& f, const Bytes& in, const ShapeCase& what) {
                      const Bytes expected = f.Reference(in);
                      for (const std::size_t threads : {2u, 7u}) {
                          ASSERT_EQ(EncodeOn(f, in, threads), expected)
                              << what << " on " << threads << " threads";
                      }
                  });
}

TEST(HuffmanPackTest, OnlyLargeInputsArePackedOnSeveralThreads) {
    EXPECT_EQ(tqHuffmanPackThreads(-1), 1u);
    EXPECT_EQ(tqHuffmanPackThreads(0), 1u);
    EXPECT_EQ(tqHuffmanPackThreads(1 << 20), 1u);
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t large = tqHuffmanPackThreads(1 << 30);
    EXPECT_GE(large, 1u);
    EXPECT_LE(large, cores);
}

TEST(HuffmanPackTest, InputsThatChangeTheirKindMatchTheReference) {
    // Stretches of short codes and of long ones, each many chunks long, so
    // that the packer's groups shrink and grow again on the way.
    Rng rng(3141);
    PackFixture f;
    for (int s = 0; s < 256; ++s) {
        const std::uint32_t length = s < 16 ? 1 + static_cast<std::uint32_t>(s) % 4
                                            : 12 + static_cast<std::uint32_t>(s) % 17;
        f.h_.codes.data[s] = {s, ValueOf(rng, length), static_cast<std::int32_t>(length), 0.0f};
    }
    Bytes in;
    for (int stretch = 0; stretch < 6; ++stretch) {
        const std::size_t n =
            (stretch % 2 == 0 ? 400000u : 70000u) + static_cast<std::size_t>(rng() % 1000);
        for (std::size_t i = 0; i < n; ++i) {
            in.push_back(
                static_cast<std::uint8_t>(stretch % 2 == 0 ? rng() % 16 : 16 + rng() % 240));
        }
    }
    const Bytes expected = f.Reference(in);
    EXPECT_EQ(f.Encode(in), expected);
    for (const std::size_t threads : {2u, 5u}) {
        EXPECT_EQ(EncodeOn(f, in, threads), expected) << threads << " threads";
    }
}

TEST(HuffmanPackTest, BitsOutgrowingTheDoubledBufferPartWayAreCountedAndPackedAlike) {
    // Blocks of one-bit codes and blocks of 28-bit ones: where the doubled
    // buffer will not hold them all, or the first blocks say so, the packing
    // stops there and the rest is counted first; the join must not show.
    PackFixture f;
    f.Code('a', "1");
    f.Code('b', "1011001110001111000011111000");
    f.Code('c', "0");
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const struct {
        std::size_t shortBytes;
        std::size_t longBytes;
        bool longFirst;
    } cases[] = {
        {3 * kMiB, 1 * kMiB, false},        // fits: 1.5 bytes a byte on average
        {1 * kMiB, 3 * kMiB, false},        // stops part way: 2.7 bytes a byte
        {kMiB * 5 / 2, kMiB * 3 / 2, true}, // fits, but the first blocks say it will not
        {0, 4 * kMiB, false},               // stops at the first block
    };
    for (const auto& c : cases) {
        Bytes shortCodes;
        for (std::size_t i = 0; i < c.shortBytes; ++i) {
            shortCodes.push_back(i % 3 == 0 ? 'c' : 'a');
        }
        Bytes longCodes;
        for (std::size_t i = 0; i < c.longBytes; ++i) {
            longCodes.push_back(i % 5 == 0 ? 'a' : 'b');
        }
        Bytes in = c.longFirst ? longCodes : shortCodes;
        const Bytes& rest = c.longFirst ? shortCodes : longCodes;
        in.insert(in.end(), rest.begin(), rest.end());
        const Bytes expected = f.Reference(in);
        for (const std::size_t threads : {2u, 3u, 8u}) {
            EXPECT_EQ(EncodeOn(f, in, threads), expected)
                << c.shortBytes << " short, " << c.longBytes << " long bytes on " << threads
                << " threads";
        }
    }
}

TEST(HuffmanPackTest, ALastPartWithinItsFirstByteKeepsTheBitsBeforeIt) {
    // One symbol of one bit, one of 32, no code for the rest: the last part
    // holds 0 to 7 bits, all in the byte the part before it ends in.
    PackFixture f;
    f.Code('A', "1");
    f.Code('B', "10110011100011110000111110000011");
    const struct {
        std::size_t threads;
        std::string earlier; // each part but the last starts with it
        std::size_t lastBits;
    } cases[] = {
        {2, "AAA", 1}, {2, "AAA", 0}, {2, "BBBBB", 2}, {3, "A", 5}, {3, "A", 6}, {8, "BBBBBA", 0},
    };
    // Bytes, so each part is len / threads; smaller inputs stay on one thread.
    constexpr std::size_t kPart = 64;
    for (const auto& c : cases) {
        Bytes in;
        for (std::size_t part = 0; part < c.threads; ++part) {
            std::string bytes = part + 1 < c.threads ? c.earlier : std::string(c.lastBits, 'A');
            bytes.resize(kPart, '.');
            in.insert(in.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(EncodeOn(f, in, c.threads), f.Reference(in))
            << c.threads << " threads, parts starting \"" << c.earlier << "\", last " << c.lastBits
            << " bits";
    }
}

TEST(HuffmanPackTest, AnInputRewrittenWhileItIsPackedStaysWithinTheOutput) {
    // A large input file may be mapped rather than read; another process
    // rewriting it then changes the bytes between their count and their
    // packing. One bit a byte one moment, 32 the next: whatever comes out,
    // nothing is stored beyond the output or a part's own bytes.
    tqtest::ScratchDir dir;
    const std::string path = dir.File("rewritten.bin");
    constexpr std::size_t kBytes = std::size_t{2} << 20;
    const std::string ones(kBytes, 'a');
    const std::string longs(kBytes, 'b');
    tqtest::WriteBytes(path, ones);
    PackFixture f;
    f.Code('a', "1");
    f.Code('b', std::string(32, '1'));
    tqFile input;
    ASSERT_TRUE(input.Open(path.c_str()));

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::FILE* out = std::fopen(path.c_str(), "r+b");
        if (out == nullptr) {
            return;
        }
        constexpr std::size_t kBlock = std::size_t{1} << 16;
        for (int turn = 0; !stop.load(); ++turn) {
            const std::string& bytes = turn % 2 == 0 ? longs : ones;
            std::fseek(out, 0, SEEK_SET);
            for (std::size_t at = 0; at < kBytes && !stop.load(); at += kBlock) {
                std::fwrite(bytes.data() + at, 1, kBlock, out);
                std::fflush(out);
            }
        }
        std::fclose(out);
    });
    for (int round = 0; round < 12; ++round) {
        const std::size_t threads = round % 3 == 0 ? 1 : 4 * static_cast<std::size_t>(round % 3);
        const int n = tqHuffmanEncodeOn(f.h_, reinterpret_cast<const unsigned char*>(input.begin),
                                        input.GetSize(), threads);
        EXPECT_EQ(n, f.h_.output.count) << "round " << round;
        EXPECT_LE(f.h_.output.count, f.h_.output.capacity) << "round " << round;
    }
    stop.store(true);
    writer.join();
}

TEST(HuffmanPackTest, BlocksOfFewOrNoBitsJoinAlikeOnSeveralThreads) {
    // One block a thread, each 64 bytes: the given codes, then bytes without
    // one. Blocks of no bits, blocks that end in the byte they start in, and
    // blocks that end on a byte boundary, before and after the packing stops
    // because the first blocks' bits will not fit twice the input.
    constexpr std::size_t kBlockBytes = 64;
    const std::string b64(kBlockBytes, 'B');
    const struct {
        std::vector<std::string> blocks;
        const char* why;
    } cases[] = {
        {{"C", "", "", "A"}, "two empty blocks inside a byte, then the last"},
        {{"", "", "C"}, "empty first blocks"},
        {{"BBBBBC", "", "AA", ""}, "an empty last block starting inside a byte"},
        {{"BB", "DDD", "C"}, "a block ending on a byte boundary"},
        {{"A", "A", "A", "A", "A", "A", "A", "A"}, "only the last of eight one-bit blocks writes"},
        {{"CC", b64, "A", "BBBB"}, "a long block between short ones"},
        {{"BBBAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "BBBB", "C"}, "127 and 128 bits"},
        {{b64, "", "A", ""}, "stops at the first block"},
        {{"C", "", b64, b64, "A", ""}, "stops part way, the rest fits"},
        {{std::string(kBlockBytes, 'D'), "A", b64, b64, b64, "C"}, "stops and grows the buffer"},
    };
    for (const auto& c : cases) {
        // A fresh output each time, so that growing it is not left to chance.
        PackFixture f;
        f.Code('A', "1");
        f.Code('C', "101");
        f.Code('D', "11110000");
        f.Code('B', "10110011100011110000111110000011");
        Bytes in;
        for (std::string block : c.blocks) {
            block.resize(kBlockBytes, '.');
            in.insert(in.end(), block.begin(), block.end());
        }
        EXPECT_EQ(EncodeOn(f, in, c.blocks.size()), f.Reference(in)) << c.why;
    }
}

TEST(HuffmanPackTest, ALongRunOfBytesWithoutACodePacksAlike) {
    // Every block of the run has no bits and starts inside the byte the
    // codes before the run end in; only the block after it writes that byte.
    PackFixture f;
    f.Code('A', "1");
    f.Code('C', "101");
    Rng rng(577);
    Bytes in;
    for (std::size_t i = 0; i < 1000; ++i) {
        in.push_back(rng() % 2 == 0 ? 'A' : 'C');
    }
    in.push_back('C');
    in.resize(in.size() + (std::size_t{8} << 20), '.');
    for (std::size_t i = 0; i < 1000; ++i) {
        in.push_back(rng() % 2 == 0 ? 'A' : 'C');
    }
    const Bytes expected = f.Reference(in);
    for (const std::size_t threads : {2u, 8u}) {
        EXPECT_EQ(EncodeOn(f, in, threads), expected) << threads << " threads";
    }
}

TEST(HuffmanPackTest, OutputsBeyond2GiBAreRefusedOnSeveralThreads) {
    // 512 MiB of 32-bit codes make 2 GiB and one byte. The input is calloc'ed
    // and never written, so its pages stay the system's shared zero page.
    if (sizeof(void*) < 8) {
        GTEST_SKIP() << "512 MiB of input is most of a 32-bit address space";
    }
    constexpr int kLen = 1 << 29;
    const std::unique_ptr<unsigned char, decltype(&std::free)> zeros(
        static_cast<unsigned char*>(std::calloc(kLen, 1)), &std::free);
    ASSERT_NE(zeros, nullptr);
    // With short codes beside the long one the table does not say long
    // codes: the packing starts, stops at the first block, and the rest is
    // counted.
    PackFixture f;
    f.Code(0, std::string(32, '1'));
    for (int s = 1; s < 256; ++s) {
        f.Code(s, "1");
    }
    EXPECT_EQ(tqHuffmanEncodeOn(f.h_, zeros.get(), kLen, 8), 0);
    EXPECT_EQ(f.h_.output.count, 0);
    EXPECT_EQ(f.h_.output.data, nullptr) << "the doubled buffer is let go";
}

TEST(HuffmanPackTest, InputsEndingInsideAGroupMatchTheReferenceForEveryGroupSize) {
    // 255 bytes of one code length and one byte of 32 bits: the length sets
    // how many codes (or byte pairs, from 256 KiB on) a store gathers, from
    // 8 to 1. The long byte puts groups over the budget: one in 997 bytes,
    // too few for the group to shrink, and every other byte from the end of
    // the 16 KiB chunks on. The lengths end up to two groups past those
    // chunks, so the last chunk holds whole groups, whole groups and a few
    // bytes, or fewer than a group.
    constexpr std::size_t kChunkBytes = std::size_t{1} << 14;
    constexpr std::size_t kPairInput = std::size_t{1} << 18;
    const struct {
        std::uint32_t length;
        std::size_t base;
        std::size_t groupBytes; // the input bytes a store takes
        const char* why;
    } cases[] = {
        {6, 2 * kChunkBytes, 8, "8 codes a store"},
        {7, 2 * kChunkBytes, 7, "7 codes"},
        {9, 2 * kChunkBytes, 6, "6 codes"},
        {11, 2 * kChunkBytes, 5, "5 codes"},
        {13, 2 * kChunkBytes, 4, "4 codes"},
        {18, 2 * kChunkBytes, 3, "3 codes"},
        {27, 2 * kChunkBytes, 2, "2 codes"},
        {30, 2 * kChunkBytes, 1, "1 code, never over the budget"},
        {7, kPairInput, 8, "4 pairs"},
        {9, kPairInput, 6, "3 pairs"},
        {12, kPairInput, 4, "2 pairs"},
    };
    constexpr std::uint8_t kLong = 255;
    Rng rng(60266);
    for (const auto& c : cases) {
        PackFixture f;
        for (int s = 0; s < 256; ++s) {
            const std::uint32_t length = s == kLong ? 32 : c.length;
            f.h_.codes.data[s] = {s, ValueOf(rng, length), static_cast<std::int32_t>(length), 0.0f};
        }
        Bytes whole(c.base + 2 * c.groupBytes);
        for (std::size_t i = 0; i < whole.size(); ++i) {
            whole[i] = i % 997 == 996 ? kLong : static_cast<std::uint8_t>(rng() % kLong);
        }
        for (std::size_t extra = 0; extra < 2 * c.groupBytes; ++extra) {
            const std::size_t n = c.base + extra;
            // An input of exactly n bytes, so that a read past it is caught.
            Bytes in(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            for (std::size_t i = c.base - 1; i < n; i += 2) {
                in[i] = kLong;
            }
            ASSERT_EQ(f.Encode(in), f.Reference(in)) << c.why << ", " << n << " bytes";
        }
    }
}
