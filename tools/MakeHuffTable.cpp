// tq_make_hufftable: counts the bytes of a file and writes a Huffman code
// table for it in the encoder's text format.

#include "app/HuffmanCodeLengths.h"
#include "tools/Samples.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kMaxCodeLength = 32;

using Counts = std::array<std::uint64_t, 256>;

bool CountBytes(const char* path, Counts& counts, std::uint64_t& total) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "tq_make_hufftable: cannot open '%s'\n", path);
        return false;
    }
    counts.fill(0);
    total = 0;
    std::vector<unsigned char> buffer(1u << 16);
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            ++counts[buffer[i]];
        }
        total += got;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "tq_make_hufftable: cannot read '%s'\n", path);
        return false;
    }
    return true;
}

// The table names the input by its last path component only, so the table
// does not depend on where the input was when it was made.
std::string DisplayName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            c = '?'; // a line break would end the comment early
        }
    }
    return name;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tq_make_hufftable INPUT OUT_TABLE\n");
        return 2;
    }
    Counts counts{};
    std::uint64_t total = 0;
    if (!CountBytes(argv[1], counts, total)) {
        return 1;
    }

    std::vector<std::uint32_t> symbols;
    std::vector<std::uint64_t> weights;
    for (std::uint32_t s = 0; s < counts.size(); ++s) {
        if (counts[s] != 0) {
            symbols.push_back(s);
            weights.push_back(counts[s]);
        }
    }
    const std::vector<std::uint32_t> lengths = tqtable::HuffmanCodeLengths(weights);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (lengths[i] > kMaxCodeLength) {
            std::fprintf(
                stderr, "tq_make_hufftable: symbol %lu would need a %lu-bit code (max %lu)\n",
                static_cast<unsigned long>(symbols[i]), static_cast<unsigned long>(lengths[i]),
                static_cast<unsigned long>(kMaxCodeLength));
            return 1;
        }
    }
    const std::vector<std::string> codes = tqtable::CanonicalCodes(lengths);

    std::string text =
        "// Huffman code for " + DisplayName(argv[1]) + ", " + std::to_string(total) + " bytes\r\n";
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        text += std::to_string(symbols[i]) + ' ' + std::to_string(weights[i]) + '/' +
                std::to_string(total) + ' ' + codes[i] + "\r\n";
    }
    return tqsample::WriteWholeFile("tq_make_hufftable", argv[2], text.data(), text.size()) ? 0 : 1;
}
