// What the table tools need to know about a loaded code table beyond the
// encoder's own view: code strings, prefix conflicts, the Kraft sum, and the
// table file's code lines with their line numbers. Everything is computed
// from the 256 entries tqHuffman::LoadTable leaves; ReadTableLines reads the
// file a second time with the loader's own reader rules, because the loader
// keeps no line numbers. Results are plain values; nothing is cached.
// NewTableText writes the text of a new table in the same format.
#pragma once

#include "app/Huffman.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tqtable {

using Entry = tqHuffman::defTable;

constexpr int kSymbols = 256;
constexpr std::int32_t kMaxPlainLength = 32;

// True when the encoder packs the entry as its plain bit string: a length of
// 1 to 32 and a value that fits it. Bit strings with characters other than
// 0 and 1, or longer than 32, usually fail this.
bool IsPlainCode(const Entry& e);

// The entry's code as a string of '0' and '1' (its low `length` bits, at
// most 32 of them).
std::string BitString(const Entry& e);

// Two codes where the first is a prefix of the second, or both are equal.
struct PrefixConflict {
    int shorter; // symbol of the prefix (for equal codes, the lower symbol)
    int longer;  // symbol of the first code it is a prefix of
    int others;  // further codes the prefix starts, beyond `longer`
    bool same;   // the two codes are equal
};

// One conflict for every plain code that is a prefix of (or equal to) other
// plain codes, in the order of the codes as bit strings; empty when the
// plain codes are prefix-free.
std::vector<PrefixConflict> FindPrefixConflicts(const Entry* codes);

// Sum of 2^-length over the coded entries: exact in units of 2^-32 for
// lengths up to 32, with longer codes (faults anyway) added approximately.
struct KraftSum {
    std::uint64_t units = 0; // 2^32 units make a sum of exactly 1
    double longer = 0;       // the part from codes longer than 32
    double Value() const;
    bool IsOne() const { return units == kOne && longer == 0; }
    bool Above() const { return units > kOne || (units == kOne && longer > 0); }
    bool Below() const { return !IsOne() && !Above(); }
    static constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
};

KraftSum ComputeKraft(const Entry* codes);

// One code line of a table file as the loader sees it: the reader's line
// number, the first word's value, the number of words and the bit string.
struct TableLine {
    std::int32_t line = 0;
    std::int32_t symbol = 0;
    std::string first; // the first word as written
    int words = 0;
    std::string bits; // the third word; empty when there is none
    float probability = 0;
};

// A place in the raw text that the reader does not treat as a user expects.
struct TextOddity {
    std::int32_t line = 0;
    bool zeroByte = false; // a zero byte: the reader stops there; otherwise a lone LF
};

// Reads `name` through tqFileOpen and tqReader exactly as LoadTable does.
// False when the file does not open.
bool ReadTableLines(const char* name, std::vector<TableLine>& lines,
                    std::vector<TextOddity>& oddities);

// The 256 entries the lines give under the loader's rules; equal to what
// LoadTable stores for the same file.
void EntriesFromLines(const std::vector<TableLine>& lines, Entry* codes);

// The text of a new table file, as tq_make_hufftable writes it: the comment
// "// Huffman code for <source>, <total> bytes", then "<symbol> <count>/<total>
// <bits>" for each coded symbol, every line ending in CR LF. Control
// characters in `source` are written as '?', so the comment stays one line.
// symbols, counts and codes run in parallel.
std::string NewTableText(std::string_view source, std::uint64_t total,
                         const std::vector<std::uint32_t>& symbols,
                         const std::vector<std::uint64_t>& counts,
                         const std::vector<std::string>& codes);

} // namespace tqtable
