#include "app/Huffman.h"

#include "tests/app/ReferencePacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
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

    Bytes Reference(const Bytes& input) const { return tqtest::ReferencePack(h_.codes.data, input); }

    tqHuffman h_;
};

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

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
    for (const std::string& input : {std::string(9, 'a'), std::string(5, 'b'), std::string("abcab")}) {
        const Bytes in = Of(input);
        EXPECT_EQ(f.Encode(in), f.Reference(in)) << input;
    }
    EXPECT_EQ(f.Encode(Of("aaaa")).size(), 9u);
}

TEST(HuffmanPackTest, OddTablesMatchTheBitwiseDefinition) {
    // Values that do not fit their length, and strings beyond 32 bits, pack
    // by the same shift-and-OR steps as any other code.
    PackFixture f;
    f.Code('2', "2");                      // value 2 in a one-bit code
    f.Code('x', "1x0");                    // 'x' - '0' = 72
    f.Code('L', std::string(40, '1'));     // only the low 32 bits stay, shifts wrap at 32
    f.Code('M', "10" + std::string(38, '0'));
    f.Code('/', "/");                      // '/' - '0' = -1: every bit set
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
