// The plain, bit-at-a-time packer exactly as the output format defines it,
// kept beside the fast code as the model it must match byte for byte.
#pragma once

#include "app/Huffman.h"

#include <cstdint>
#include <vector>

namespace tqtest {

// `table` holds 256 entries, or is null for a table that never loaded.
inline std::vector<std::uint8_t> ReferencePack(const tqHuffman::defTable* table,
                                               const std::vector<std::uint8_t>& input) {
    std::uint64_t bits = 0;
    for (std::uint8_t b : input) {
        bits += table != nullptr ? static_cast<std::uint32_t>(table[b].length) : 0u;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bits / 8 + 1), 0);
    std::size_t p = 0;
    int n = 0;
    for (std::uint8_t b : input) {
        if (table == nullptr) {
            continue;
        }
        const tqHuffman::defTable& e = table[b];
        for (std::int32_t j = 0; j < e.length; ++j) {
            const std::uint32_t v = (e.code >> ((e.length - 1 - j) % 32)) & 0xFF;
            out[p] = static_cast<std::uint8_t>(((out[p] * 2) & 0xFF) | v);
            if (++n == 8) {
                ++p;
                n = 0;
            }
        }
    }
    if (n > 0) {
        out[p] = static_cast<std::uint8_t>((out[p] << (8 - n)) & 0xFF);
    }
    return out;
}

} // namespace tqtest
