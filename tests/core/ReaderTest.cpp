/*
 * Checks how tqReader splits a text into lines and first tokens, using in-memory files so that
 * each case can state its bytes exactly. NextLine hands out lines separated by CR LF; NextToken
 * skips blank and comment lines, returns the first token of the next significant one and leaves
 * the rest to the caller's strtok. The later cases cover cutting in place and ownership: a reader
 * borrows the file it is constructed with and owns the one it opens.
 */
#include "core/Reader.h"

#include "engine/File.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A reader over an in-memory copy of `text`, the way the loader uses one.
class ReaderFixture {
public:
    explicit ReaderFixture(std::string_view text)
        : file_(tqtest::NewMemoryFile(text)), reader_(*file_) {}
    tqReader& reader() { return reader_; }

    // Copies each token before asking for the next, so the result does not depend on how long the
    // reader keeps a returned pointer valid.
    std::vector<std::string> Tokens() {
        std::vector<std::string> out;
        while (const char* t = reader_.NextToken()) {
            out.emplace_back(t);
        }
        return out;
    }

    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        while (const char* line = reader_.NextLine()) {
            out.emplace_back(line);
        }
        return out;
    }

private:
    // Must stay declared before reader_: members are built in this order and destroyed in reverse,
    // so the file exists for as long as the reader refers to it.
    std::unique_ptr<tqFile> file_;
    tqReader reader_;
};

using Strings = std::vector<std::string>;

// The tokens field lists one token per significant line, not every word: a line "A x" contributes
// just "A".
struct TokenCase {
    std::string text;
    Strings tokens;
    const char* why;
};

} // namespace

TEST(ReaderTest, FirstTokensOfSignificantLines) {
    using namespace std::string_literals;
    // The row with the zero byte needs its s suffix, which keeps the literal's full length; a
    // conversion from a plain char pointer would stop at the zero and drop the rest of the input.
    const TokenCase cases[] = {
        {"A\r\nB\r\n", {"A", "B"}, "CR LF lines"},
        {"A\r\nB", {"A", "B"}, "a last line without CR LF"},
        {"AB", {"AB"}, "a text without any line break"},
        {"A\nB\r\nC", {"A\nB", "C"}, "a lone LF is no line break and stays in the token"},
        {"A\r\n\r\n", {"A"}, "the final CR LF line is skipped"},
        {"  \t \r\n\r\n\t\tA x\r\n", {"A"}, "blank and empty lines are skipped"},
        {"//x\r\n// y\r\n\\\\ z\r\nA", {"A"}, "line comments, also glued to their text"},
        {"/*\r\nX\r\n// */ no end\r\nY\r\n*/ end\r\nZ",
         {"Z"},
         "a block ends only at a line starting with */, not inside a // line"},
        {"A /* b\r\nC */\r\nD", {"A", "C", "D"}, "markers later on a line are ordinary text"},
        {"/*a\r\nX\r\n", {}, "an unterminated block runs to the end"},
        {"*/\r\nA", {"A"}, "a stray */ line is skipped"},
        {"A\r\nB\0C\r\nD"s, {"A", "B"}, "a zero byte ends the text the line search sees"},
        {"", {}, "an empty text"},
        {"\r\n", {}, "a text of one CR LF"},
    };
    for (const auto& c : cases) {
        ReaderFixture r(c.text);
        EXPECT_EQ(r.Tokens(), c.tokens) << c.why;
    }
}

TEST(ReaderTest, LineCountCountsEveryLineRead) {
    // In the third row the six lines are the comment, the empty line, A, the two block markers and
    // B, though only two of them yield a token. The first row shows that NextLine returns a
    // trailing empty line as the break itself.
    const struct {
        std::string text;
        bool tokens; // read by NextToken, else by NextLine
        Strings read;
        int lineCount;
        const char* why;
    } cases[] = {
        {"A\r\n\r\n", false, {"A", "\r\n"}, 2, "a final double line break becomes a buffered line"},
        {"", false, {}, 0, "an empty text has no line"},
        {"// c\r\n\r\nA\r\n/*\r\n*/\r\nB", true, {"A", "B"}, 6, "skipped lines count too"},
    };
    for (const auto& c : cases) {
        ReaderFixture r(c.text);
        EXPECT_EQ(c.tokens ? r.Tokens() : r.Lines(), c.read) << c.why;
        EXPECT_EQ(r.reader().lineCount, c.lineCount) << c.why;
    }
}

TEST(ReaderTest, CallerContinuesTheLineWithStrtok) {
    ReaderFixture r("  65 \t 1/4   0101 extra\r\n66 0.5\r\n");
    const char* first = r.reader().NextToken();
    ASSERT_STREQ(first, "65");
    // A null first argument continues the scan that NextToken began. strtok keeps a single hidden
    // position, so another strtok scan started in between would lose the rest of this line.
    EXPECT_STREQ(std::strtok(nullptr, " \t"), "1/4");
    EXPECT_STREQ(std::strtok(nullptr, " \t"), "0101");
    EXPECT_STREQ(std::strtok(nullptr, " \t"), "extra");
    EXPECT_EQ(std::strtok(nullptr, " \t"), nullptr) << "tokens stop at the end of the line";
    EXPECT_STREQ(r.reader().NextToken(), "66");
    EXPECT_STREQ(std::strtok(nullptr, " \t"), "0.5");
    EXPECT_EQ(std::strtok(nullptr, " \t"), nullptr);
    EXPECT_EQ(r.reader().NextToken(), nullptr);
}

TEST(ReaderTest, LastLineOfTheLargestFileIsNotCopied) {
    // A file may hold 2^31 - 1 bytes, and a copy of a last line that long
    // needs one byte more than a list can count. The file here claims that
    // size over a short text: the reader must stop at its zero byte.
    const std::unique_ptr<tqFile> file(tqtest::NewMemoryFile("65 1 1"));
    file->size = std::numeric_limits<std::int32_t>::max();
    tqReader reader(*file);
    const char* line = reader.NextLine();
    // Comparing addresses is the point here: a copied line would have the same text but stand
    // elsewhere.
    EXPECT_EQ(line, file->begin) << "handed out where it stands";
    EXPECT_STREQ(line, "65 1 1");
    EXPECT_EQ(reader.NextLine(), nullptr);
    EXPECT_EQ(reader.lineCount, 1);
}

TEST(ReaderTest, CutAtCutsInPlace) {
    ReaderFixture r("ab--cd--ef");
    tqReader& reader = r.reader();
    // The failed search must also leave the position alone, or the next cut would not return "ab".
    EXPECT_EQ(reader.CutAt(""), nullptr) << "an empty delimiter finds nothing";
    EXPECT_STREQ(reader.CutAt("--"), "ab");
    EXPECT_STREQ(reader.CutAt("--"), "cd");
    // No delimiter is left, so this cut fails without moving cur, and the uncut rest "ef" can
    // still be read from there.
    EXPECT_EQ(reader.CutAt("--"), nullptr);
    EXPECT_STREQ(reader.cur, "ef");
}

TEST(ReaderTest, BorrowedFileIsNotDeleted) {
    auto file = std::unique_ptr<tqFile>(tqtest::NewMemoryFile("A", "table.txt"));
    {
        tqReader reader(*file);
        // A null file field marks the borrowed case; name and size are filled in from the file all
        // the same.
        EXPECT_EQ(reader.file, nullptr);
        EXPECT_STREQ(reader.name, "table.txt");
        EXPECT_EQ(reader.size, 1);
    }
    // The reader is gone by now. Had it deleted the file, this call and the unique_ptr's own
    // deletion would touch freed memory.
    EXPECT_EQ(file->GetSize(), 1);
}

TEST(ReaderTest, OpenTakesOwnershipThroughTheOpener) {
    // The opener is not passed to the reader, so it has to be alive while Open runs for "served"
    // to be found.
    tqtest::MemoryFileOpener opener;
    opener.files["served"] = "first\r\nsecond";

    auto borrowed = std::unique_ptr<tqFile>(tqtest::NewMemoryFile("X"));
    // Starting on a borrowed file makes the first Open cover the switch to an owned one; the
    // borrowed file stays with its unique_ptr.
    tqReader reader(*borrowed);
    tqFile* opened = reader.Open("served", 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(reader.file, opened);
    EXPECT_STREQ(reader.NextToken(), "first");

    // A second, failing Open drops the owned file and every pointer into it.
    EXPECT_EQ(reader.Open("missing", 0), nullptr);
    EXPECT_EQ(reader.file, nullptr);
    // After the failure the reader is at its end; it does not fall back to the borrowed file's
    // "X".
    EXPECT_EQ(reader.NextToken(), nullptr);
}
