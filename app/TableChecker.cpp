/*
 * Judges a Huffman code table as the encoder would read it and, if asked, what that table would do
 * to a given input. CheckTable reads the file twice, once into separate lines and once through the
 * global g_tqHuffman, and goes on only when both reads give the same entries. A Checker then turns
 * oddities into findings, first from the lines and then from the codes as a set; these are sorted
 * by line and printed. A finding is either a fault, which decides the returned status, or a
 * warning, which quiet mode hides. The summary and the input check work from the loaded codes
 * alone.
 */
#include "app/TableChecker.h"

#include "app/Huffman.h"
#include "app/TableText.h"
#include "core/Debug.h"
#include "core/Expr.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tqtable {

namespace {

constexpr int kFault = kCheckFault;
constexpr int kUsage = kCheckUsage;
// Bit strings up to this length are shown whole; a longer one is cut to its first 16 characters,
// followed by its full length.
constexpr std::size_t kShownBits = 40;
// Three bytes long, which the substr(3) in CheckLines relies on.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kBarWidth = 40;

// A fault makes CheckTable return kFault and is printed even in quiet mode; a warning does
// neither.
struct Finding {
    std::int32_t line; // 0: the table as a whole
    bool fault;
    std::string text;
};

// The findings of one check.
class Checker {
public:
    void CheckLines(const std::vector<TableLine>& lines,
                    const std::vector<tqtable::TextOddity>& oddities, const Entry* codes);
    void CheckCodes(const std::vector<TableLine>& lines, const Entry* codes);

    std::vector<Finding> findings;

private:
    // The format is argument 4, although it is the third one declared, because the implicit this
    // counts as the first.
    void Add(std::int32_t line, bool fault, const char* fmt, ...) TQ_PRINTF_FORMAT(4, 5);
};

void Checker::Add(std::int32_t line, bool fault, const char* fmt, ...) {
    // vsnprintf cuts a longer text at 2047 characters instead of running past the buffer.
    char text[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    findings.push_back({line, fault, text});
}

// A bit string as written, control characters escaped so that a finding
// stays one line, shortened when it would flood the line.
std::string Shown(const std::string& bits) {
    // Without quotes, so that a missing code differs from a code whose text really is none, which
    // would appear in quotes.
    if (bits.empty()) {
        return "none";
    }
    std::string shown = "\"";
    // With 40 characters all are kept; with 41 only 16 are, and the text ends in ...\" (41
    // characters).
    const std::size_t kept = bits.size() <= kShownBits ? bits.size() : 16;
    for (std::size_t i = 0; i < kept; ++i) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass
        // the c < 0x20 test, so UTF-8 text would be escaped as control characters.
        const auto c = static_cast<unsigned char>(bits[i]);
        if (c == '\n') {
            shown.append("\\n");
        } else if (c == '\r') {
            shown.append("\\r");
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown.append(escaped);
        } else {
            shown.push_back(static_cast<char>(c));
        }
    }
    if (kept < bits.size()) {
        shown.append("...\" (").append(std::to_string(bits.size())).append(" characters)");
    } else {
        shown.append("\"");
    }
    return shown;
}

// A symbol as the loader reads it whole: decimal numbers, each with an
// optional sign, joined by + - * / (evaluated from left to right).
bool IsNumber(const std::string& word) {
    std::size_t at = 0;
    for (;;) {
        if (at < word.size() && (word[at] == '+' || word[at] == '-')) {
            ++at;
        }
        const std::size_t digits = at;
        while (at < word.size() && word[at] >= '0' && word[at] <= '9') {
            ++at;
        }
        // This one test rejects the empty word, a lone sign and a trailing operator: in 3+ no
        // digit follows the plus.
        if (at == digits) {
            return false;
        }
        if (at == word.size()) {
            return true;
        }
        if (std::strchr("+-*/", word[at]) == nullptr) {
            return false;
        }
        ++at;
    }
}

// "0-9, 11, 14-31": the byte values for which `pick` holds.
template <typename Pick> std::string Ranges(Pick pick, int* count) {
    std::string text;
    *count = 0;
    // The loop header has no increment: the body moves s either by one or past the whole run just
    // written. For the values 0, 1, 2 and 5 the text is 0-2, 5 and the count is 4, since it counts
    // values and not runs.
    for (int s = 0; s < tqtable::kSymbols;) {
        if (!pick(s)) {
            ++s;
            continue;
        }
        int last = s;
        while (last + 1 < tqtable::kSymbols && pick(last + 1)) {
            ++last;
        }
        *count += last - s + 1;
        text.append(text.empty() ? "" : ", ").append(std::to_string(s));
        if (last > s) {
            text.append("-").append(std::to_string(last));
        }
        s = last + 1;
    }
    return text;
}

// Works in two passes. The first judges each line as written, in file order; the second judges
// only the line that finally holds each symbol, so the code on a replaced line is not reported for
// its contents.
void Checker::CheckLines(const std::vector<TableLine>& lines,
                         const std::vector<tqtable::TextOddity>& oddities, const Entry* codes) {
    for (const tqtable::TextOddity& odd : oddities) {
        if (odd.zeroByte) {
            Add(odd.line, false, "a zero byte: the encoder reads nothing after it");
        } else {
            Add(odd.line, false,
                "a line feed without a carriage return: the encoder reads no line break there, "
                "so the text up to the next CR LF is one line");
        }
    }
    // For each symbol, the index in lines of the last line naming it so far, or -1 for none.
    std::vector<int> effective(tqtable::kSymbols, -1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TableLine& l = lines[i];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (l.first.rfind(kByteOrderMark, 0) == 0) {
            const std::string rest = l.first.substr(3);
            // The intended number is named only when the rest is one: a mark followed by 65 adds
            // \", not 65\", while a mark followed by x adds nothing.
            const std::string meant =
                IsNumber(rest) ? ", not " + std::to_string(tqEvalInt(rest.c_str())) : "";
            Add(l.line, false,
                "a UTF-8 byte-order mark before the symbol %s: the encoder reads it as symbol "
                "%" PRId32 "%s",
                Shown(rest).c_str(), l.symbol, meant.c_str());
        } else if (!IsNumber(l.first)) {
            Add(l.line, false,
                "the symbol %s is not a decimal number: the encoder reads it as symbol %" PRId32,
                Shown(l.first).c_str(), l.symbol);
        }
        if (l.words > 3) {
            Add(l.line, false,
                "%d words: the encoder reads the symbol, the probability and the code, and "
                "ignores the other %d",
                l.words, l.words - 3);
        }
        if (l.symbol < 0 || l.symbol >= tqtable::kSymbols) {
            Add(l.line, false,
                "symbol %" PRId32 " is outside 0 to 255: the encoder skips this line", l.symbol);
            // Needed before the symbol is used as an index below: effective has exactly kSymbols
            // elements.
            continue;
        }
        if (l.words < 3) {
            Add(l.line, false,
                "%d word%s, no code: the encoder gives symbol %" PRId32 " no code, so it vanishes "
                "from the output",
                l.words, l.words == 1 ? "" : "s", l.symbol);
        }
        const int before = effective[static_cast<std::size_t>(l.symbol)];
        // Each repeat is compared with the line just before it for that symbol, so with three
        // lines for one symbol the third names the second as replaced, not the first.
        if (before >= 0) {
            const TableLine& old = lines[static_cast<std::size_t>(before)];
            Add(l.line, false,
                "symbol %" PRId32 " again: this line replaces line %" PRId32
                " (code %s becomes %s)",
                l.symbol, old.line, Shown(old.bits).c_str(), Shown(l.bits).c_str());
        }
        effective[static_cast<std::size_t>(l.symbol)] = static_cast<int>(i);
    }
    for (int s = 0; s < tqtable::kSymbols; ++s) {
        if (effective[static_cast<std::size_t>(s)] < 0) {
            continue;
        }
        const TableLine& l =
            lines[static_cast<std::size_t>(effective[static_cast<std::size_t>(s)])];
        const Entry& e = codes[s];
        // The text of the line shows the stray characters, while the entry shows what the encoder
        // made of them. If the entry is still a plain code this is only a warning. A code that is
        // neither plain nor within kMaxPlainLength matches neither branch and is left to the
        // length check below.
        if (l.bits.find_first_not_of("01") != std::string::npos) {
            if (tqtable::IsPlainCode(e)) {
                Add(l.line, false,
                    "the code %s of symbol %d has characters other than 0 and 1: the encoder "
                    "packs it as \"%s\"",
                    Shown(l.bits).c_str(), s, tqtable::BitString(e).c_str());
            } else if (e.length <= tqtable::kMaxPlainLength) {
                Add(l.line, true,
                    "the code %s of symbol %d has characters other than 0 and 1: the encoder "
                    "folds them into a value wider than %" PRId32
                    " bits and garbles the bits packed before it",
                    Shown(l.bits).c_str(), s, e.length);
            }
        }
        if (e.length > tqtable::kMaxPlainLength) {
            Add(l.line, true,
                "the code of symbol %d has %" PRId32
                " characters: the encoder keeps only its last 32 bits and packs bits that "
                "decode to nothing",
                s, e.length);
        }
    }
}

// Judges the codes as a set: symbols without one, pairs a decoder cannot separate, and the Kraft
// sum. The lines serve only to give the findings their line numbers.
void Checker::CheckCodes(const std::vector<TableLine>& lines, const Entry* codes) {
    // The line that gave each symbol its entry: the last one naming it.
    std::vector<std::int32_t> lineOf(tqtable::kSymbols, 0);
    for (const TableLine& l : lines) {
        if (l.symbol >= 0 && l.symbol < tqtable::kSymbols) {
            lineOf[static_cast<std::size_t>(l.symbol)] = l.line;
        }
    }
    int missing = 0;
    const std::string none = Ranges([codes](int s) { return codes[s].length == 0; }, &missing);
    // With no codes at all, the one fault replaces a warning listing 0-255, and there is nothing
    // left to compare.
    if (missing == tqtable::kSymbols) {
        Add(0, true, "no byte value has a code: every byte vanishes from the output");
        return;
    }
    if (missing > 0) {
        Add(0, false, "%d byte value%s no code and vanish from the output where they occur: %s",
            missing, missing == 1 ? " has" : "s have", none.c_str());
    }
    // With the codes 0 and 01, a decoder that has read a 0 cannot know whether the symbol is
    // finished. The finding is filed under the line of the shorter code, and the other line is
    // named in the text.
    for (const tqtable::PrefixConflict& c : tqtable::FindPrefixConflicts(codes)) {
        const std::string a = tqtable::BitString(codes[c.shorter]);
        const std::string b = tqtable::BitString(codes[c.longer]);
        const std::int32_t line = lineOf[static_cast<std::size_t>(c.shorter)];
        const std::int32_t other = lineOf[static_cast<std::size_t>(c.longer)];
        std::string more;
        // The other codes concerned are only counted, so one short code that starts many others
        // gives one finding.
        if (c.others > 0) {
            more.append(c.same ? ", which starts " : " and of ")
                .append(std::to_string(c.others))
                .append(" more codes");
        }
        if (c.same) {
            Add(line, true,
                "symbols %d and %d (line %" PRId32 ") have the same code \"%s\"%s: not decodable",
                c.shorter, c.longer, other, a.c_str(), more.c_str());
        } else {
            Add(line, true,
                "the code \"%s\" of symbol %d is a prefix of the code \"%s\" of symbol %d (line "
                "%" PRId32 ")%s: not decodable",
                a.c_str(), c.shorter, b.c_str(), c.longer, other, more.c_str());
        }
    }
    // The Kraft sum adds 2 to the power of minus the length for each code. Lengths 1, 1 and 2 give
    // 1/2 + 1/2 + 1/4 = 1.25, which no prefix-free code can have; lengths 1 and 2 give 0.75, which
    // leaves room unused. Above and Below decide, not the printed figure, which is rounded to ten
    // digits.
    const tqtable::KraftSum kraft = tqtable::ComputeKraft(codes);
    if (kraft.Above()) {
        Add(0, true, "the Kraft sum is %.10g, above 1: the codes cannot be told apart",
            kraft.Value());
    } else if (kraft.Below()) {
        Add(0, false,
            "the Kraft sum is %.10g, below 1: the code wastes bits (some code could be shorter)",
            kraft.Value());
    }
}

void PrintSummary(const Entry* codes) {
    std::int32_t shortest = std::numeric_limits<std::int32_t>::max();
    std::int32_t longest = 0;
    int coded = 0;
    // Rows 1 to 32, and one for every longer code.
    int perLength[34] = {};
    for (int s = 0; s < tqtable::kSymbols; ++s) {
        const std::int32_t length = codes[s].length;
        if (length <= 0) {
            continue;
        }
        ++coded;
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
        // Lengths from 33 up share the last element, while shortest and longest keep the true
        // lengths for the summary line.
        ++perLength[std::min(length, 33)];
    }
    // Must come before the summary line: with nothing coded, shortest still holds its starting
    // value, the largest 32-bit integer.
    if (coded == 0) {
        std::printf("summary: no symbol coded\n");
        return;
    }
    const tqtable::KraftSum kraft = tqtable::ComputeKraft(codes);
    std::printf("summary: %d symbol%s coded, codes of %" PRId32 " to %" PRId32
                " bits, Kraft sum %.10g%s\n",
                coded, coded == 1 ? "" : "s", shortest, longest, kraft.Value(),
                kraft.IsOne() ? " (complete)" : "");
    const int most = *std::max_element(std::begin(perLength), std::end(perLength));
    std::printf("   bits  symbols\n");
    for (int length = std::min(shortest, 33); length <= std::min(longest, 33); ++length) {
        const int n = perLength[length];
        // Bars are scaled so that the most frequent length gets kBarWidth marks. If that is 100
        // symbols, 50 give 20 marks, and 2 would round down to 0 but get 1, so that a length in
        // use always shows.
        const int bar = n == 0 ? 0 : std::max(1, n * kBarWidth / most);
        // Row 33 is labelled >32, as it gathers all longer codes.
        std::printf("  %s%2d  %7d  %s\n", length == 33 ? ">" : " ", length == 33 ? 32 : length, n,
                    std::string(static_cast<std::size_t>(bar), '#').c_str());
    }
}

// Works out from byte counts and code lengths alone what encoding would give, without packing
// anything. Faults are printed even in quiet mode; the statistics are not.
int CheckInput(const CheckedInput& input, const Entry* codes, bool quiet) {
    const char* name = input.name;
    const int len = static_cast<int>(input.size);
    std::uint64_t counts[tqtable::kSymbols] = {};
    for (std::size_t i = 0; i < input.size; ++i) {
        ++counts[input.data[i]];
    }

    int faults = 0;
    int lostValues = 0;
    const std::string lost = Ranges(
        [codes, &counts](int s) { return counts[s] > 0 && codes[s].length == 0; }, &lostValues);
    std::uint64_t lostBytes = 0;
    std::uint64_t bits = 0;
    double entropy = 0;
    for (int s = 0; s < tqtable::kSymbols; ++s) {
        if (codes[s].length == 0) {
            lostBytes += counts[s];
        }
        // The clamp keeps a negative length from becoming a huge unsigned number in the product.
        bits += counts[s] * static_cast<std::uint64_t>(std::max(codes[s].length, 0));
        // Values that do not occur must be skipped: log2(0) is minus infinity, and zero times that
        // is not a number. Two values that occur equally often add 0.5 each, an entropy of 1 bit
        // per byte.
        if (counts[s] > 0) {
            const double p = static_cast<double>(counts[s]) / len;
            entropy -= p * std::log2(p);
        }
    }
    // A lost value means at least one input byte, so the percentage below never divides by zero.
    if (lostValues > 0) {
        ++faults;
        std::printf("%s: fault: %d byte value%s without a code occur%s in the input: %s; they "
                    "are %" PRIu64 " of %d bytes (%.2f%%), which the output loses\n",
                    name, lostValues, lostValues == 1 ? "" : "s", lostValues == 1 ? "s" : "",
                    lost.c_str(), lostBytes, len, 100.0 * static_cast<double>(lostBytes) / len);
    }
    // There is one byte more than the whole bytes filled, even when the bits end on a byte
    // boundary: 15 bits give 2 bytes, 16 give 3, and an empty input gives 1.
    const std::uint64_t output = 1 + bits / 8;
    if (output > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        ++faults;
        std::printf("%s: fault: the output would be %" PRIu64
                    " bytes, beyond 2 GiB: the encoder refuses to write it\n",
                    name, output);
        return faults > 0 ? kFault : 0;
    }
    if (quiet) {
        return faults > 0 ? kFault : 0;
    }
    std::printf("%s: %d bytes pack into %" PRIu64 " bits, an output of %" PRIu64 " bytes\n", name,
                len, bits, output);
    // Input size over output size, so a figure above 100 means the data shrank. It is narrowed to
    // float before printing, which limits the digits that carry meaning.
    const auto ratio =
        static_cast<float>(static_cast<double>(len) / static_cast<double>(output) * 100.0);
    std::printf("M31870265:Compression_Ratio: %f %%\n", static_cast<double>(ratio));
    // An empty input has no mean, as it would divide by zero.
    if (len > 0) {
        const double mean = static_cast<double>(bits) / len;
        // No line feed here: each of the three branches below ends the line.
        std::printf("%s: entropy %.4f bits per byte; the table's mean code length %.4f bits per "
                    "byte",
                    name, entropy, mean);
        // Lost bytes lower the mean without being encoded, so comparing it with the entropy would
        // mislead.
        if (lostValues > 0) {
            std::printf(" (the lost bytes take no bits)\n");
        } else if (entropy > 0) {
            // Below the entropy only with codes that cannot be told apart.
            const double above = 100.0 * (mean - entropy) / entropy;
            std::printf(" (%.2f%% %s)\n", std::fabs(above), above < 0 ? "below" : "above");
        } else {
            std::printf("\n");
        }
    }
    return faults > 0 ? kFault : 0;
}

} // namespace

int CheckTable(const char* tableName, const CheckedInput* input, bool quiet) {
    std::vector<TableLine> lines;
    std::vector<tqtable::TextOddity> oddities;
    if (!tqtable::ReadTableLines(tableName, lines, oddities)) {
        std::fprintf(stderr, "tq_table_check: cannot read the table '%s'\n", tableName);
        return kUsage;
    }
    // This loads into the global object, and codes below points to its data, so the table must not
    // be loaded again while the checks run.
    g_tqHuffman.LoadTable(tableName);
    Entry mine[tqtable::kSymbols];
    tqtable::EntriesFromLines(lines, mine);
    // Bit for bit, probabilities included: both reads evaluate the same text.
    if (g_tqHuffman.codes.count != tqtable::kSymbols ||
        std::memcmp(mine, g_tqHuffman.codes.data, sizeof mine) != 0) {
        // The two reads of one file disagree: the file changed in between.
        std::fprintf(stderr, "tq_table_check: the table '%s' changed while it was read\n",
                     tableName);
        return kUsage;
    }
    const Entry* codes = g_tqHuffman.codes.data;

    Checker checker;
    // CheckLines runs first, and the stable sort keeps that order among findings on the same line:
    // remarks on how the line reads come before conflicts with other codes.
    checker.CheckLines(lines, oddities, codes);
    checker.CheckCodes(lines, codes);
    std::vector<Finding>& findings = checker.findings;
    // Numbered findings in line order, then those about the whole table.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        const auto key = [](std::int32_t line) {
            return line == 0 ? std::numeric_limits<std::int32_t>::max() : line;
        };
        return key(a.line) < key(b.line);
    });
    int faults = 0;
    for (const Finding& f : findings) {
        faults += f.fault ? 1 : 0;
        if (quiet && !f.fault) {
            continue;
        }
        if (f.line > 0) {
            std::printf("%s:%" PRId32 ": %s: %s\n", tableName, f.line,
                        f.fault ? "fault" : "warning", f.text.c_str());
        } else {
            std::printf("%s: %s: %s\n", tableName, f.fault ? "fault" : "warning", f.text.c_str());
        }
    }
    if (!quiet) {
        PrintSummary(codes);
    }
    int status = faults > 0 ? kFault : 0;
    if (input != nullptr) {
        // The larger status is kept, so an input without faults does not hide a fault in the
        // table; this relies on kFault being above 0.
        status = std::max(status, CheckInput(*input, codes, quiet));
    }
    return status;
}

} // namespace tqtable
