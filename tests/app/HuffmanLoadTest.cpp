/*
 * Checks how LoadTable turns table text into the 256 entries of codes. Each test puts text in an
 * in-memory file, loads it through the fixture and compares whole entries, including those that
 * must stay zero. The fixture keeps one coder for a whole test, so a second load runs over the
 * first one's table.
 */
#include "app/Huffman.h"

#include "core/Expr.h"
#include "tests/support/Notices.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace std::string_literals;

class LoadTest : public ::testing::Test {
protected:
    void Load(const std::string& text) {
        opener_.files["table.txt"] = text;
        h_.LoadTable("table.txt");
    }

    // Has no bounds check, and codes has no entries until a load succeeds, so call Load first.
    const tqHuffman::defTable& At(int symbol) const { return h_.codes.data[symbol]; }

    // Compares probabilities exactly, which works because the expected values, such as 0.0859375,
    // are exact binary fractions.
    void ExpectEntry(int index, int symbol, std::uint32_t code, int length, float probability) {
        const tqHuffman::defTable& e = At(index);
        EXPECT_EQ(e.symbol, symbol) << "entry " << index;
        EXPECT_EQ(e.code, code) << "entry " << index;
        EXPECT_EQ(e.length, length) << "entry " << index;
        EXPECT_EQ(e.probability, probability) << "entry " << index;
    }

    void ExpectZeroExcept(std::initializer_list<int> filled) {
        for (int i = 0; i < 256; ++i) {
            if (std::find(filled.begin(), filled.end(), i) != filled.end()) {
                continue;
            }
            ExpectEntry(i, 0, 0, 0, 0.0f);
        }
    }

    tqtest::MemoryFileOpener opener_; // table files are served from memory
    tqtest::NoticeRecorder recorder_;
    tqHuffman h_;
};

} // namespace

// Characters are ORed in after a shift, not added: for "1/" the code 1 becomes 2, and 2 OR
// 0xFFFFFFFF sets every bit, where a sum would give 1.
TEST_F(LoadTest, BitStringsBecomeRightAlignedCodes) {
    const struct {
        const char* bits;
        std::uint32_t code;
        int length;
        const char* why;
    } cases[] = {
        {"0101", 5, 4, "the last character is bit 0"},
        {"1", 1, 1, "one bit"},
        {"0", 0, 1, "the bit 0 is a real code, unlike length 0"},
        {"0000000000000000000000000000000000000001", 1, 40, "only the last 32 bits stay"},
        {"2", 2, 1, "other characters fold in as c - '0'"},
        {"1/", 0xFFFFFFFFu, 2, "'/' - '0' is -1 in 32 bits"},
    };
    for (const auto& c : cases) {
        Load("65 0.5 "s + c.bits + "\r\n");
        EXPECT_EQ(At(65).code, c.code) << c.why;
        EXPECT_EQ(At(65).length, c.length) << c.why;
    }
}

// Operators apply from left to right without precedence: 3/8+1/16 is (0.375 + 1) / 16 = 0.0859375,
// not 0.4375.
TEST_F(LoadTest, TokensAreExpressions) {
    Load("64+1 1/2 10\r\n  \t66\t\t3/8+1/16   0 trailing words\r\n");
    ASSERT_EQ(h_.codes.count, 256);
    ExpectEntry(65, 65, 2, 2, 0.5f);
    ExpectEntry(66, 66, 0, 1, 0.0859375f);
    ExpectZeroExcept({65, 66});
}

TEST_F(LoadTest, LaterLineForTheSameSymbolWins) {
    Load("65 0.25 0101\r\n65 0.75 1\r\n");
    ExpectEntry(65, 65, 1, 1, 0.75f);
}

TEST_F(LoadTest, UnnamedEntriesStayZeroWithSymbolZero) {
    Load("// a comment\r\n/* block\r\n7 1 1\r\n*/\r\n200 1 11\r\n");
    ExpectEntry(200, 200, 3, 2, 1.0f);
    ExpectZeroExcept({200});
}

TEST_F(LoadTest, TableWithoutCodeLinesGives256EmptyEntries) {
    for (const std::string& text : {""s, "// only\r\n\\\\ comments\r\n"s, "\r\n\r\n"s}) {
        Load(text);
        EXPECT_EQ(h_.codes.count, 256);
        ExpectZeroExcept({});
    }
}

// 65536 has sixteen zero low bits, so an index cut to 16 bits would fill entry 0, which the zero
// check covers.
TEST_F(LoadTest, SymbolsOutsideTheTableAreSkipped) {
    Load("256 1 1\r\n-1 1 1\r\n65536 1 1\r\n99999999999 1 1\r\n66 1 10\r\n");
    ExpectEntry(66, 66, 2, 2, 1.0f);
    ExpectZeroExcept({66});
}

TEST_F(LoadTest, ShortLinesGiveNoCode) {
    // The error flag is global, so it is cleared before the load and again at the end to keep the
    // result from reaching other tests.
    tqExprError = 0;
    Load("65 0.5\r\n66\r\n");
    ExpectEntry(65, 65, 0, 0, 0.5f);
    ExpectEntry(66, 66, 0, 0, 0.0f);
    EXPECT_EQ(tqExprError, 1) << "the missing probability is the evaluator's null text";
    tqExprError = 0;
}

TEST_F(LoadTest, EachLoadStartsFromAnEmptyTable) {
    Load("65 1 1\r\n");
    Load("66 1 0\r\n");
    ExpectEntry(66, 66, 0, 1, 1.0f);
    ExpectZeroExcept({66});
}

TEST_F(LoadTest, MissingFileLeavesTheTableAsItWas) {
    h_.LoadTable("absent.txt");
    EXPECT_EQ(h_.codes.count, 0) << "never loaded: still no entries";
    EXPECT_EQ(recorder_.notices.size(), 1u);

    Load("65 1 1\r\n");
    h_.LoadTable("absent.txt");
    ExpectEntry(65, 65, 1, 1, 1.0f);
    EXPECT_EQ(recorder_.notices.size(), 2u);
}

TEST_F(LoadTest, ZeroBytesAndHugeLinesStayInsideTheText) {
    // The s suffix keeps the text after the zero byte in the string, and the space after \0 stops
    // the escape from taking in the digits of 67.
    Load("65 1 1\r\n66 1 1\0 67 1 1\r\n68 1 1"s);
    ExpectEntry(65, 65, 1, 1, 1.0f);
    ExpectEntry(66, 66, 1, 1, 1.0f);
    ExpectZeroExcept({65, 66}); // the zero byte ends what the reader sees

    Load("65 1 " + std::string(1 << 20, '1') + "\r\n");
    EXPECT_EQ(At(65).length, 1 << 20);
    EXPECT_EQ(At(65).code, 0xFFFFFFFFu);
}
