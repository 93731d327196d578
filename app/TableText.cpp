/*
 * Reduces a code table to values that can be reported on, and lays out the text of a new one.
 * ReadTableLines scans the raw bytes of the file and then its tokens, EntriesFromLines turns those
 * lines into 256 entries indexed by symbol, and the prefix search and the Kraft sum work on such
 * an array. The token scan relies on strtok's hidden position, so two threads must not read tables
 * at once.
 */
#include "app/TableText.h"

#include "core/Expr.h"
#include "core/Reader.h"
#include "engine/File.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace tqtable {

namespace {

constexpr const char* kDelimiters = " \t";

// The loader's fold, character by character: (c - '0') joins the value as a
// 32-bit number, whatever the character.
std::uint32_t FoldBits(const std::string& bits) {
    // With 0 and 1 this is plain binary: "101" gives 5. Other characters spill over: "02" gives (0
    // << 1) | 2 = 2, the same as "10". Past 32 characters the earliest bits are shifted out.
    std::uint32_t code = 0;
    for (const char c : bits) {
        const auto digit = static_cast<std::int32_t>(static_cast<signed char>(c)) - 48;
        code = (code << 1) | static_cast<std::uint32_t>(digit);
    }
    return code;
}

struct Plain {
    std::uint64_t aligned; // the code's bits from bit 31 down, for bit-string order
    std::uint32_t code;
    std::int32_t length;
    int symbol;
};

// Both lengths must be 1 to 32, which keeps the shift below 32. For 10 and 1011 the shift drops
// two bits: 11 >> 2 = 2, a match.
bool IsPrefix(const Plain& a, const Plain& b) {
    return a.length <= b.length && (b.code >> (b.length - a.length)) == a.code;
}

} // namespace

bool IsPlainCode(const Entry& e) {
    if (e.length < 1 || e.length > kMaxPlainLength) {
        return false;
    }
    // Length 32 is tested first because shifting a 32-bit value by 32 is undefined.
    return e.length == 32 || (e.code >> e.length) == 0;
}

std::string BitString(const Entry& e) {
    const std::int32_t length = std::min(e.length, kMaxPlainLength);
    std::string bits;
    for (std::int32_t bit = length - 1; bit >= 0; --bit) {
        bits.push_back(((e.code >> bit) & 1u) != 0 ? '1' : '0');
    }
    return bits;
}

std::vector<PrefixConflict> FindPrefixConflicts(const Entry* codes) {
    std::vector<Plain> plain;
    for (int s = 0; s < kSymbols; ++s) {
        const Entry& e = codes[s];
        if (IsPlainCode(e)) {
            const std::uint64_t aligned = std::uint64_t{e.code} << (32 - e.length);
            plain.push_back({aligned, e.code, e.length, s});
        }
    }
    // In bit-string order every code that a code starts follows it directly.
    std::sort(plain.begin(), plain.end(), [](const Plain& a, const Plain& b) {
        // The codes 1 and 10 align to the same value, and the shorter must come first to stand
        // before the codes it starts. Equal codes are ordered by symbol, so the lower one is
        // reported as `shorter`.
        if (a.aligned != b.aligned) {
            return a.aligned < b.aligned;
        }
        return a.length != b.length ? a.length < b.length : a.symbol < b.symbol;
    });
    std::vector<PrefixConflict> conflicts;
    // The direct neighbour decides whether there is a conflict at all. With 0, 01, 011 and 1, the
    // code 0 reports 01 and one other, then 01 reports 011 and no others.
    for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
        if (!IsPrefix(plain[i], plain[i + 1])) {
            continue;
        }
        int others = 0;
        for (std::size_t k = i + 2; k < plain.size() && IsPrefix(plain[i], plain[k]); ++k) {
            ++others;
        }
        conflicts.push_back(
            {plain[i].symbol, plain[i + 1].symbol, others, plain[i].length == plain[i + 1].length});
    }
    return conflicts;
}

double KraftSum::Value() const {
    return std::ldexp(static_cast<double>(units), -32) + longer;
}

KraftSum ComputeKraft(const Entry* codes) {
    KraftSum sum;
    for (int s = 0; s < kSymbols; ++s) {
        const std::int32_t length = codes[s].length;
        if (length <= 0) {
            continue;
        }
        if (length <= kMaxPlainLength) {
            // Length 1 adds 2^31 units and length 32 adds one, so 256 entries reach at most 2^39
            // and cannot overflow.
            sum.units += std::uint64_t{1} << (kMaxPlainLength - length);
        } else {
            sum.longer += std::ldexp(1.0, -length);
        }
    }
    return sum;
}

bool ReadTableLines(const char* name, std::vector<TableLine>& lines,
                    std::vector<TextOddity>& oddities) {
    lines.clear();
    oddities.clear();
    tqFile* file = tqFileOpen(name);
    if (file == nullptr) {
        return false;
    }
    // The raw text first: the reader overwrites line breaks as it goes.
    const char* text = file->begin;
    const int size = file->GetSize();
    std::int32_t line = 1;
    std::int32_t loneLfLine = 0;
    // The line number moves on at CR LF alone, so several lone LFs before the next CR LF share one
    // number and are reported once.
    for (int i = 0; i < size; ++i) {
        if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') {
            ++line;
            ++i;
        } else if (text[i] == '\n' && loneLfLine != line) {
            oddities.push_back({line, false});
            loneLfLine = line;
        } else if (text[i] == '\0') {
            oddities.push_back({line, true});
            break;
        }
    }

    // The loader's loop, token for token, keeping what it forgets.
    tqReader reader(*file);
    for (char* token = reader.NextToken(); token != nullptr; token = reader.NextToken()) {
        TableLine l;
        l.line = reader.lineCount;
        l.first = token;
        l.symbol = tqEvalInt(token);
        l.words = 1;
        // Continues the strtok scan begun for the first word, so no other use of strtok may come
        // between.
        const char* probability = std::strtok(nullptr, kDelimiters);
        const char* bits = std::strtok(nullptr, kDelimiters);
        l.probability = static_cast<float>(tqEvalFloat(probability));
        l.words += probability != nullptr ? 1 : 0;
        if (bits != nullptr) {
            l.bits = bits;
            for (++l.words; std::strtok(nullptr, kDelimiters) != nullptr;) {
                ++l.words;
            }
        }
        lines.push_back(std::move(l));
    }
    delete file;
    return true;
}

void EntriesFromLines(const std::vector<TableLine>& lines, Entry* codes) {
    // Symbols without a line stay zero, their symbol field included, so an entry is identified by
    // its index.
    std::memset(codes, 0, kSymbols * sizeof(Entry));
    for (const TableLine& l : lines) {
        if (l.symbol < 0 || l.symbol >= kSymbols) {
            continue;
        }
        // A later line for the same symbol replaces the earlier one whole; if it has no third
        // word, the length becomes 0 and the code is gone.
        Entry& e = codes[l.symbol];
        e.symbol = l.symbol;
        e.probability = l.probability;
        e.code = FoldBits(l.bits);
        e.length = static_cast<std::int32_t>(l.bits.size());
    }
}

std::string NewTableText(std::string_view source, std::uint64_t total,
                         const std::vector<std::uint32_t>& symbols,
                         const std::vector<std::uint64_t>& counts,
                         const std::vector<std::string>& codes) {
    assert(symbols.size() == counts.size() && symbols.size() == codes.size());
    std::string name(source);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            c = '?'; // a line break would end the comment early
        }
    }
    // The part every line shares: symbol 65 seen 3 times in 10 bytes, with code 01, gives "65 3/10
    // 01".
    const std::string of = '/' + std::to_string(total) + ' ';
    std::string text = "// Huffman code for " + name + ", " + std::to_string(total) + " bytes\r\n";
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        text +=
            std::to_string(symbols[i]) + ' ' + std::to_string(counts[i]) + of + codes[i] + "\r\n";
    }
    return text;
}

} // namespace tqtable
