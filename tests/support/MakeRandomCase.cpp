// tq_make_random_case SEED COUNT DIR: writes COUNT random encoder cases to DIR,
// caseNNNN.tbl (a code table) and caseNNNN.bin (an input), the same files
// for the same SEED on every platform. Each case index picks one kind of
// table and input from kKinds, so every batch covers every kind; the text
// also exercises the table format's corners (comments, expressions, tabs,
// extra tokens, repeated symbols, a last line without CR LF).
#include "tools/Samples.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// SplitMix64: fully specified, unlike the standard distributions, so the
// cases do not depend on the standard library that built this tool.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Uniform enough in [lo, hi] for test data.
    int Between(int lo, int hi) {
        return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool Chance(int percent) { return Between(1, 100) <= percent; }

private:
    std::uint64_t state_;
};

struct Kind {
    const char* what;
    int symbolsMin, symbolsMax; // how many byte values get a code line
    int bitsMin, bitsMax;       // code string length
    int sizeMin, sizeMax;       // input bytes
    bool fancyText;             // comments, expressions, odd lines
    bool oddBits;               // characters other than 0 and 1 in codes
    bool byteMultiple;          // every code 8 bits: the bit count is whole bytes
};

const Kind kKinds[] = {
    {"dense table, short codes", 256, 256, 1, 12, 1, 4096, false, false, false},
    {"sparse table, most bytes without code", 1, 8, 1, 9, 1, 2048, false, false, false},
    {"long codes that outgrow 2 bytes per input byte", 4, 64, 16, 32, 1, 1024, false, false, false},
    {"codes over 32 characters and odd characters", 4, 32, 1, 40, 1, 512, false, true, false},
    {"table text with comments, expressions and odd lines", 8, 96, 1, 14, 1, 2048, true, false,
     false},
    {"empty input", 1, 256, 1, 12, 0, 0, false, false, false},
    {"whole-byte bit count, trailing 0x00 byte", 256, 256, 8, 8, 1, 1024, false, false, true},
    {"tiny input", 1, 256, 1, 32, 1, 3, true, false, false},
};
constexpr int kKindCount = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);

// Lines that fill no entry, put between the code lines of fancy tables.
const char* const kNoiseLines[] = {
    "// a line comment 1 0.5 0101\r\n",
    "\\\\ another comment\r\n",
    "/* block\r\n7 0.5 1111\r\n// inside */ still inside\r\n*/ end\r\n",
    "\r\n  \t \r\n",
    "300 0.5 10\r\n", // a symbol beyond the table
};
constexpr int kNoiseCount = static_cast<int>(sizeof kNoiseLines / sizeof kNoiseLines[0]);

std::string Probability(Random& r) {
    char text[64];
    switch (r.Between(0, 4)) {
    case 0:
        std::snprintf(text, sizeof text, "0.%03d", r.Between(0, 999));
        break;
    case 1:
        std::snprintf(text, sizeof text, "%d/%d", r.Between(1, 9), r.Between(1, 64));
        break;
    case 2:
        std::snprintf(text, sizeof text, "%d/%d+%d/%d", r.Between(1, 9), r.Between(1, 64),
                      r.Between(1, 9), r.Between(1, 64));
        break;
    case 3:
        std::snprintf(text, sizeof text, "%de-%d", r.Between(1, 9), r.Between(1, 6));
        break;
    default:
        std::snprintf(text, sizeof text, "%d", r.Between(0, 1));
        break;
    }
    return text;
}

std::string Bits(Random& r, const Kind& k) {
    const int n = k.byteMultiple ? 8 : r.Between(k.bitsMin, k.bitsMax);
    std::string bits;
    for (int i = 0; i < n; ++i) {
        const char odd[] = {'2', '9', 'a', '/'};
        bits += k.oddBits && r.Chance(5) ? odd[r.Between(0, 3)] : r.Chance(50) ? '1' : '0';
    }
    return bits;
}

// A symbol token, sometimes as an expression that evaluates to `symbol`.
std::string Symbol(Random& r, int symbol, bool fancy) {
    if (fancy && symbol > 0 && r.Chance(25)) {
        const int part = r.Between(0, symbol);
        return std::to_string(part) + "+" + std::to_string(symbol - part);
    }
    return std::to_string(symbol);
}

std::string Table(Random& r, const Kind& k, std::vector<int>* coded) {
    std::vector<int> order(256);
    for (int i = 0; i < 256; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    for (int i = 255; i > 0; --i) {
        std::swap(order[static_cast<std::size_t>(i)],
                  order[static_cast<std::size_t>(r.Between(0, i))]);
    }
    const int symbols = r.Between(k.symbolsMin, k.symbolsMax);
    std::string text;
    for (int i = 0; i < symbols; ++i) {
        const int symbol = order[static_cast<std::size_t>(i)];
        coded->push_back(symbol);
        if (k.fancyText) {
            const int noise = r.Between(0, 2 * kNoiseCount);
            if (noise < kNoiseCount) {
                text += kNoiseLines[noise];
            } else if (noise == kNoiseCount) {
                // No bit string: no code, until the symbol's line below.
                text += Symbol(r, symbol, true);
                text += " 0.5\r\n";
            }
        }
        const char* gap = k.fancyText && r.Chance(30) ? " \t " : " ";
        if (k.fancyText && r.Chance(20)) {
            text += '\t';
        }
        text += Symbol(r, symbol, k.fancyText);
        text += gap;
        text += Probability(r);
        text += gap;
        text += Bits(r, k);
        if (k.fancyText && r.Chance(15)) {
            text += " trailing tokens are ignored";
        }
        text += "\r\n";
    }
    // A last line without CR LF, repeating a symbol: the later line wins.
    if (k.fancyText && !coded->empty()) {
        text += Symbol(r, coded->front(), true);
        text += " 1/2 ";
        text += Bits(r, k);
    }
    return text;
}

std::vector<unsigned char> Input(Random& r, const Kind& k, const std::vector<int>& coded) {
    const int size = r.Between(k.sizeMin, k.sizeMax);
    std::vector<unsigned char> bytes;
    for (int i = 0; i < size; ++i) {
        // Mostly bytes with a code, so the output is not all padding.
        const int b =
            !coded.empty() && r.Chance(85)
                ? coded[static_cast<std::size_t>(r.Between(0, static_cast<int>(coded.size()) - 1))]
                : r.Between(0, 255);
        bytes.push_back(static_cast<unsigned char>(b));
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tq_make_random_case SEED COUNT DIR\n");
        return 2;
    }
    const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
    const int count = std::atoi(argv[2]);
    const std::string dir = argv[3];
    for (int i = 0; i < count; ++i) {
        Random r(seed * 1000003u + static_cast<std::uint64_t>(i));
        const Kind& k = kKinds[i % kKindCount];
        std::vector<int> coded;
        const std::string table = Table(r, k, &coded);
        const std::vector<unsigned char> input = Input(r, k, coded);
        char stem[32];
        std::snprintf(stem, sizeof stem, "/case%04d", i);
        if (!tqsample::WriteWholeFile("tq_make_random_case", (dir + stem + ".tbl").c_str(),
                                      table.data(), table.size()) ||
            !tqsample::WriteWholeFile("tq_make_random_case", (dir + stem + ".bin").c_str(),
                                      input.data(), input.size())) {
            std::fprintf(stderr, "tq_make_random_case: cannot write case %d to %s\n", i,
                         dir.c_str());
            return 1;
        }
        std::printf("case%04d %s\n", i, k.what);
    }
    return 0;
}
