#include "app/Huffman.h"

#include "core/Expr.h"
#include "core/Reader.h"
#include "core/Startup.h"
#include "engine/File.h"

#include <cstring>

tqHuffman g_tqHuffman TQ_STARTUP(tq::startup::kHuffman);

tqHuffman::~tqHuffman() {
    for (std::int32_t i = nodes.count - 1; i >= 0; --i) {
        delete nodes.data[i];
        nodes.data[i] = nullptr;
    }
    nodes.count = 0;
    pointers.Resize(0);
    codes2.Resize(0);
    codes.Resize(0);
    output.Resize(0);
    nodes.Resize(0);
}

namespace {

constexpr const char* kDelimiters = " \t";

// The bit string is folded in without validation: '0' and '1' add their bit,
// any other character adds (c - '0') as a 32-bit value, as the table format
// has always done. Only the last 32 bits of a longer string stay.
std::uint32_t FoldBits(const char* bits) {
    std::uint32_t code = 0;
    for (const char* c = bits; *c != '\0'; ++c) {
        const auto digit = static_cast<std::int32_t>(static_cast<signed char>(*c)) - 48;
        code = (code << 1) | static_cast<std::uint32_t>(digit);
    }
    return code;
}

} // namespace

void tqHuffman::LoadTable(const char* name) {
    tqFile* file = tqFileOpen(name);
    if (file == nullptr) {
        return;
    }
    if (codes.capacity < 256) {
        codes.Reserve(256);
    }
    codes.count = 256;
    std::memset(codes.data, 0, 256 * sizeof(defTable));

    tqReader reader(*file);
    for (char* token = reader.NextToken(); token != nullptr; token = reader.NextToken()) {
        const int symbol = tqEvalInt(token);
        // The table has 256 entries; a line for another symbol is skipped.
        if (symbol < 0 || symbol > 255) {
            continue;
        }
        defTable& entry = codes.data[symbol];
        entry.symbol = symbol;
        entry.probability = static_cast<float>(tqEvalFloat(std::strtok(nullptr, kDelimiters)));
        // A line without a bit string gives the symbol no code.
        const char* bits = std::strtok(nullptr, kDelimiters);
        entry.code = bits != nullptr ? FoldBits(bits) : 0;
        entry.length = bits != nullptr ? static_cast<std::int32_t>(std::strlen(bits)) : 0;
    }
    delete file;
}
