/*
 * Holds the table text reader to what tqHuffman::LoadTable makes of the same text, then checks
 * written tables, prefix conflicts and Kraft sums. The fixture stores a text under one file name,
 * reads it with ReadTableLines and with LoadTable, and compares the two sets of 256 entries byte
 * for byte. The lines go back to the test for closer checks, while the notes on odd text stay in
 * the fixture. The TableCodes tests use no file and build their entries from strings of 0 and 1.
 */
#include "app/TableText.h"

#include "app/Huffman.h"
#include "tests/support/TestFiles.h"
#include "tools/Samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class TableLinesTest : public ::testing::Test {
protected:
    // Reads `text` both ways; the two tables must be the same bytes.
    std::vector<tqtable::TableLine> ReadBothWays(const std::string& text) {
        opener_.files["table.txt"] = text;
        std::vector<tqtable::TableLine> lines;
        std::vector<tqtable::TextOddity> oddities;
        // EXPECT, not ASSERT: a failing gtest ASSERT returns without a value, which does not
        // compile in a function that returns the lines.
        EXPECT_TRUE(tqtable::ReadTableLines("table.txt", lines, oddities));
        // Replaced on each call, so a test sees only the notes of the last text it read.
        oddities_ = oddities;
        tqHuffman h;
        h.LoadTable("table.txt");
        EXPECT_EQ(h.codes.count, 256);
        tqtable::Entry mine[256];
        tqtable::EntriesFromLines(lines, mine);
        // The whole array is compared, so entries that no line names must match the loader's too.
        EXPECT_EQ(std::memcmp(mine, h.codes.data, sizeof mine), 0) << text;
        return lines;
    }

    std::vector<tqtable::TextOddity> oddities_;
    tqtest::MemoryFileOpener opener_;
};

// The first character ends up as the highest bit: "011" goes 0, 1, 3 and gives code 3 with length
// 3. No symbol is set here, so the symbols the tests expect come from the position in the array.
tqtable::Entry Code(const char* bits) {
    tqtable::Entry e{};
    for (const char* c = bits; *c != '\0'; ++c) {
        e.code = e.code << 1 | static_cast<std::uint32_t>(*c - '0');
        ++e.length;
    }
    return e;
}

} // namespace

TEST_F(TableLinesTest, LinesCarryTheReadersLineNumbers) {
    const std::vector<tqtable::TableLine> lines = ReadBothWays(
        "// head\r\n65 1/2 0\r\n\r\n/* block\r\n66 1 1\r\n*/\r\n  66 1/4 10 x y\r\n67\r\n"
        "300 1 1");
    // Must stop the test here, because the loop below indexes `want` by the number of lines read.
    ASSERT_EQ(lines.size(), 4u);
    const struct {
        std::int32_t line;
        std::int32_t symbol;
        int words;
        // The symbol counts as a word, so "67" alone has one word and no bits. 300 is no index
        // into the table, yet its line is still returned.
        const char* bits;
    } want[] = {{2, 65, 3, "0"}, {7, 66, 5, "10"}, {8, 67, 1, ""}, {9, 300, 3, "1"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].line, want[i].line) << i;
        EXPECT_EQ(lines[i].symbol, want[i].symbol) << i;
        EXPECT_EQ(lines[i].words, want[i].words) << i;
        EXPECT_EQ(lines[i].bits, want[i].bits) << i;
    }
    EXPECT_TRUE(oddities_.empty());
}

TEST_F(TableLinesTest, LoneLineFeedsAndZeroBytesAreNoted) {
    ReadBothWays("65 1 0\n66 1 10\r\n67 1 11\r\n68 1\0 111\r\n69 1 1\r\n"s);
    ASSERT_EQ(oddities_.size(), 2u);
    EXPECT_EQ(oddities_[0].line, 1);
    EXPECT_FALSE(oddities_[0].zeroByte);
    EXPECT_EQ(oddities_[1].line, 3);
    EXPECT_TRUE(oddities_[1].zeroByte);
}

// The second read keeps to the loader on texts of every shape: comments,
// blocks, blank lines, short lines, stray characters, lone line feeds.
TEST_F(TableLinesTest, AgreesWithTheLoaderOnRandomTexts) {
    const char* const words[] = {"65",  "1/2",  "0101", "//",  "/*", "*/",  "\\\\", "300",
                                 "-1",  "01O1", "1e3",  "7+8", "\t", "  ",  "\n",   "2*3*4",
                                 "255", "0",    "1",    "x",   "\r", "101", "64+1", "/"};
    // Fixed seeds make a failure repeatable, and ReadBothWays prints the text that caused it.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        tqsample::XorShift32 rng(seed);
        std::string text;
        const std::uint32_t lineCount = rng.Below(30);
        for (std::uint32_t l = 0; l < lineCount; ++l) {
            const std::uint32_t wordCount = rng.Below(6);
            for (std::uint32_t w = 0; w < wordCount; ++w) {
                text += words[rng.Below(sizeof words / sizeof words[0])];
                text += rng.Below(4) == 0 ? "\t" : " ";
            }
            // About one line in eight gets no ending and runs into the next, or leaves the text
            // without a final line break.
            if (rng.Below(8) != 0) {
                text += "\r\n";
            }
        }
        ReadBothWays(text);
    }
}

TEST_F(TableLinesTest, AMissingFileIsReported) {
    std::vector<tqtable::TableLine> lines;
    std::vector<tqtable::TextOddity> oddities;
    EXPECT_FALSE(tqtable::ReadTableLines("absent.txt", lines, oddities));
}

TEST_F(TableLinesTest, ANewTableReadsBackAsWritten) {
    // A name with a line break would end the comment and read as code lines.
    const std::string text =
        tqtable::NewTableText("65 1 1\r\n66\x7f", 4, {65, 200}, {3, 1}, {"0", "1"});
    // The carriage return, the line feed and the 0x7F byte each become one question mark, so the
    // name stays within its comment. The counts 3 and 1 are written as the fractions 3/4 and 1/4.
    EXPECT_EQ(text, "// Huffman code for 65 1 1??66?, 4 bytes\r\n65 3/4 0\r\n200 1/4 1\r\n");
    const std::vector<tqtable::TableLine> lines = ReadBothWays(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].symbol, 65);
    EXPECT_EQ(lines[0].probability, 0.75f);
    EXPECT_EQ(lines[1].bits, "1");
    EXPECT_TRUE(oddities_.empty());
}

TEST(TableCodes, PrefixConflictsNameBothCodes) {
    tqtable::Entry codes[256] = {};
    codes[65] = Code("0");
    codes[66] = Code("01");
    codes[67] = Code("011");
    codes[68] = Code("10");
    codes[69] = Code("10");
    codes[70] = Code("11");
    const std::vector<tqtable::PrefixConflict> conflicts = tqtable::FindPrefixConflicts(codes);
    // There is one conflict for each shorter code, not for each pair: 0 starts both 01 and 011,
    // which gives 66 as `longer` and one more in `others`. 01 starts 011, and the two equal codes
    // 10 make the third.
    ASSERT_EQ(conflicts.size(), 3u);
    EXPECT_EQ(conflicts[0].shorter, 65);
    EXPECT_EQ(conflicts[0].longer, 66);
    EXPECT_EQ(conflicts[0].others, 1) << "0 also starts 011";
    EXPECT_FALSE(conflicts[0].same);
    EXPECT_EQ(conflicts[1].shorter, 66);
    EXPECT_EQ(conflicts[1].longer, 67);
    EXPECT_EQ(conflicts[2].shorter, 68);
    EXPECT_EQ(conflicts[2].longer, 69);
    EXPECT_TRUE(conflicts[2].same);

    // Leaves 00, 010, 011, 10 and 11, none of which starts another.
    codes[65] = Code("00");
    codes[66] = Code("010");
    codes[67] = Code("011");
    codes[69] = {};
    EXPECT_TRUE(tqtable::FindPrefixConflicts(codes).empty());
    // Codes that are no plain bit string take no part.
    codes[71] = {71, 63, 4, 0};
    // 63 needs six bits but the length is 4. Cut to four bits it would be 1111, which starts with
    // the 11 of 70 and would be a conflict.
    EXPECT_TRUE(tqtable::FindPrefixConflicts(codes).empty());
}

TEST(TableCodes, KraftSumIsExact) {
    tqtable::Entry codes[256] = {};
    codes[1] = Code("0");
    codes[2] = Code("10");
    EXPECT_TRUE(tqtable::ComputeKraft(codes).Below());
    EXPECT_EQ(tqtable::ComputeKraft(codes).Value(), 0.75);
    // The sum is now 1/2 + 1/4 + 1/4 + 2^-32; in a float the last term would be rounded away.
    codes[3] = Code("11111111111111111111111111111111");
    codes[4] = Code("11");
    EXPECT_TRUE(tqtable::ComputeKraft(codes).Above()) << "1 + 2^-32 is above 1";
    codes[3] = {};
    EXPECT_TRUE(tqtable::ComputeKraft(codes).IsOne());
    // Length 40 adds 2^-40 to a sum that is exactly 1.
    codes[5] = {5, 0, 40, 0};
    EXPECT_TRUE(tqtable::ComputeKraft(codes).Above()) << "a code beyond 32 bits still counts";
}
