// The programs' command-line reader over a table of command lines: what it
// takes as options, values and operands, and what it refuses with status 2.
#include "tools/ArgReader.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The position in this table is the option's number: Item::option holds it, and the tests pass it
// to Value, Has and OperandOr (0 quiet, 2 output, 3 count). A row inserted anywhere but at the end
// means changing those numbers. The 0 in place of a letter leaves "count" with its long form only.
constexpr tqArgOption kOptions[] = {
    {"quiet", 'q', false},
    {"force", 'f', false},
    {"output", 'o', true},
    {"count", 0, true},
};

constexpr const char* kHelp = "usage: prog [-q] [-f] [-o FILE] [--count N] IN [OUT]\n";

// What one Read left behind, copied into strings so that it outlives the reader and the scratch
// files.
struct Outcome {
    bool ok;
    int status;
    std::string items; // "q f o=X #=IN": options by long name, operands after '#'
    std::string out;
    std::string err;
};

std::string ReadBack(std::FILE* file) {
    std::string text;
    // The stream stands at its end after the writing, and C requires a repositioning call between
    // writing and reading the same stream.
    std::rewind(file);
    // `c` stays an int so that a byte 0xFF is not mistaken for EOF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

Outcome ReadLine(std::vector<const char*> words, int minOperands = 1, int maxOperands = 2) {
    // The reader expects argv with the program's name first, so an empty `words` becomes a command
    // line of one word. No null pointer follows the last word, unlike in main's argv: the count
    // alone marks the end.
    words.insert(words.begin(), "prog");
    const tqArgSyntax syntax{"prog", kHelp, kOptions, minOperands, maxOperands};
    tqArgReader reader(syntax);
    // Files of a scratch folder: tmpfile() under Wine names files in a
    // shared place, and tests running side by side collide there.
    const tqtest::ScratchDir dir;
    // "w+" lets ReadBack read the same stream again; "b" keeps Windows from turning line ends into
    // CR LF.
    std::FILE* out = std::fopen(dir.File("out").c_str(), "w+b");
    std::FILE* err = std::fopen(dir.File("err").c_str(), "w+b");
    EXPECT_NE(out, nullptr);
    EXPECT_NE(err, nullptr);
    Outcome o;
    o.ok = reader.Read(static_cast<int>(words.size()), const_cast<char* const*>(words.data()), out,
                       err);
    o.status = reader.status();
    for (const tqArgReader::Item& item : reader.items()) {
        o.items += o.items.empty() ? "" : " ";
        // A negative option number marks an operand. So {"in", "-q"} gives one item with a
        // negative number and one with number 0, and reads "#=in quiet".
        if (item.option < 0) {
            o.items += std::string("#=") + item.value;
        } else {
            o.items += kOptions[item.option].name;
            // Null and empty differ: a flag has a null value and shows its bare name, while
            // "--count=" has an empty one and shows "count=".
            if (item.value != nullptr) {
                o.items += std::string("=") + item.value;
            }
        }
    }
    o.out = ReadBack(out);
    o.err = ReadBack(err);
    // Closed before `dir` is destroyed at the return, since Windows does not normally delete a
    // file that is still open.
    std::fclose(out);
    std::fclose(err);
    return o;
}

struct Row {
    std::vector<const char*> words;
    std::string items; // expected on success
    const char* why;
};

TEST(ArgReader, TakesOptionsAnywhereInEveryForm) {
    const Row rows[] = {
        {{"in"}, "#=in", "one operand"},
        {{"in", "-q"}, "#=in quiet", "an option after the operand"},
        {{"-q", "in", "out"}, "quiet #=in #=out", "an option before"},
        {{"in", "--count", "5", "out"}, "#=in count=5 #=out", "a value in the next word"},
        {{"--count=5", "in"}, "count=5 #=in", "--name=value"},
        {{"--count=", "in"}, "count= #=in", "an empty value is a value"},
        {{"--count=a=b", "in"}, "count=a=b #=in", "only the first '=' splits"},
        {{"-o", "x", "in"}, "output=x #=in", "a short option's value in the next word"},
        {{"-ox", "in"}, "output=x #=in", "a short option's value in the same word"},
        {{"-qfo", "x", "in"}, "quiet force output=x #=in", "a bundle ending in a value"},
        {{"-qox", "in"}, "quiet output=x #=in", "a bundle whose value follows in the word"},
        {{"-", "-"}, "#=- #=-", "'-' is an operand: a standard stream"},
        {{"--", "-q", "--count"}, "#=-q #=--count", "'--' ends the options"},
        {{"-5", "-.5"}, "#=-5 #=-.5", "a negative number is an operand"},
        {{"-o", "-q", "in"}, "output=-q #=in", "a value may look like an option"},
        {{"in", "-q", "-q"}, "#=in quiet quiet", "repeated options are all kept"},
    };
    for (const Row& row : rows) {
        const Outcome o = ReadLine(row.words);
        EXPECT_TRUE(o.ok) << row.why << ": " << o.err;
        EXPECT_EQ(o.items, row.items) << row.why;
        EXPECT_EQ(o.err, "") << row.why;
    }
}

struct Refusal {
    std::vector<const char*> words;
    const char* message;
    const char* why;
};

// Each line holds one mistake, and the message names the part at fault rather than the whole word:
// "-qx" is reported as '-x', "--help=1" as '--help'.
TEST(ArgReader, RefusesWithStatusTwoAndOneHint) {
    const Refusal rows[] = {
        {{"in", "--bogus"}, "prog: unknown option '--bogus'", "an unknown long option"},
        {{"in", "-x"}, "prog: unknown option '-x'", "an unknown short option"},
        {{"in", "-qx"}, "prog: unknown option '-x'", "an unknown letter in a bundle"},
        {{"in", "--qui"}, "prog: unknown option '--qui'", "no abbreviations"},
        {{"in", "--quiet=1"}, "prog: option '--quiet' takes no value", "a flag with a value"},
        {{"in", "--count"}, "prog: option '--count' needs a value", "a value missing at the end"},
        {{"in", "-o"}, "prog: option '-o' needs a value", "a short value missing"},
        {{"a", "b", "c"}, "prog: extra operand 'c'", "one operand too many"},
        {{"-q"}, "prog: missing operand", "no operand where one is needed"},
        {{}, "prog: missing operand", "an empty command line"},
        {{"--help=1"}, "prog: unknown option '--help'", "--help takes no value"},
    };
    for (const Refusal& row : rows) {
        const Outcome o = ReadLine(row.words);
        EXPECT_FALSE(o.ok) << row.why;
        EXPECT_EQ(o.status, 2) << row.why;
        // Compared whole, not searched, so a second message or a repeated hint fails the row too.
        EXPECT_EQ(o.err, std::string(row.message) + "\nTry 'prog --help' for more information.\n")
            << row.why;
        EXPECT_EQ(o.out, "") << row.why;
    }
}

TEST(ArgReader, AMissingOperandNamesTheLastOneGiven) {
    // Options do not count as operands: this line has one where two are required, and the message
    // names 'a' although "-q" came last.
    const Outcome o = ReadLine({"a", "-q"}, 2, 2);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "prog: missing operand after 'a'\nTry 'prog --help' for more information.\n");
}

// Read accepts all five lines, because one or two operands are within the limits. The refusals
// come from OperandOr, which is why the reader is used directly here and the rows carry "prog"
// themselves.
TEST(ArgReader, AnOutputAsOperandOrOptionButNotBoth) {
    const struct {
        std::vector<const char*> words;
        const char* output; // null: refused
        const char* why;
    } rows[] = {
        {{"prog", "in", "out"}, "out", "the operand"},
        {{"prog", "in", "-o", "x"}, "x", "the option"},
        {{"prog", "-ox", "in"}, "x", "the option first"},
        {{"prog", "in", "out", "-o", "x"}, nullptr, "both"},
        {{"prog", "in"}, nullptr, "neither"},
    };
    for (const auto& row : rows) {
        const tqArgSyntax syntax{"prog", kHelp, kOptions, 1, 2};
        tqArgReader reader(syntax);
        ASSERT_TRUE(reader.Read(static_cast<int>(row.words.size()),
                                const_cast<char* const*>(row.words.data())))
            << row.why;
        testing::internal::CaptureStderr();
        // Option 2 is "output" and operand 1, counted from zero, is the second: "out" in {"in",
        // "out"}.
        const char* output = reader.OperandOr(2, 1, "OUT");
        // Collected before the assertions, because a failing ASSERT_NE returns at once and would
        // leave stderr captured.
        const std::string err = testing::internal::GetCapturedStderr();
        if (row.output == nullptr) {
            EXPECT_EQ(output, nullptr) << row.why;
            EXPECT_NE(err.find("Try 'prog --help'"), std::string::npos) << row.why << ": " << err;
        } else {
            ASSERT_NE(output, nullptr) << row.why;
            EXPECT_STREQ(output, row.output) << row.why;
            EXPECT_EQ(err, "") << row.why;
        }
    }
}

TEST(ArgReader, HelpAndVersionStopWithStatusZeroOnStdout) {
    for (const char* word : {"--help", "-h"}) {
        // The unknown "--bogus" after the help word must go unreported: reading stops at the help
        // word. Read returns false here as it does for a mistake, so a caller tells the two apart
        // by status().
        const Outcome o = ReadLine({"in", word, "--bogus"});
        EXPECT_FALSE(o.ok) << word;
        EXPECT_EQ(o.status, 0) << word;
        EXPECT_EQ(o.out, kHelp) << word;
        EXPECT_EQ(o.err, "") << word;
    }
    const Outcome v = ReadLine({"--version"});
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, tqProgramVersion("prog") + "\n");
    // rfind from position 0 tries only the start of the text, so this checks a prefix.
    EXPECT_EQ(v.out.rfind("prog (m31870265-kodr) ", 0), 0u) << v.out;
}

TEST(ArgReader, AnyNumberOfOperandsWhenUnbounded) {
    // A maximum of -1 lifts the upper limit, and a minimum of 0 lets the empty line below pass.
    const Outcome o = ReadLine({"a", "b", "c", "d", "-q"}, 0, -1);
    EXPECT_TRUE(o.ok) << o.err;
    EXPECT_EQ(o.items, "#=a #=b #=c #=d quiet");
    EXPECT_TRUE(ReadLine({}, 0, -1).ok);
}

TEST(ArgReader, ValueIsTheLastOccurrence) {
    const char* words[] = {"prog", "--count", "1", "in", "--count=2"};
    const tqArgSyntax syntax{"prog", kHelp, kOptions, 1, 2};
    tqArgReader reader(syntax);
    ASSERT_TRUE(reader.Read(5, const_cast<char* const*>(words)));
    // Both forms of --count set option 3, first to "1", then to "2". Option 2 was not given, so
    // the next call returns its fallback.
    EXPECT_STREQ(reader.Value(3), "2");
    EXPECT_STREQ(reader.Value(2, "none"), "none");
    EXPECT_TRUE(reader.Has(3));
    EXPECT_FALSE(reader.Has(0));
    // Neither the program's name nor the "1" taken by --count is among the operands.
    ASSERT_EQ(reader.Operands().size(), 1u);
    EXPECT_STREQ(reader.Operands()[0], "in");
}

} // namespace
