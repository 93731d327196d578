// [SECTION] Encode: buffer sizing and the bit packer.
#include "app/Huffman.h"

#include <cstring>
#include <limits>

namespace {

using Entry = tqHuffman::defTable;

// Stands in for a table that was never loaded: every byte has no code.
const Entry kNoCodes[256] = {};

constexpr std::uint64_t kMaxOutput = std::numeric_limits<std::int32_t>::max();

std::uint64_t TotalCodeBits(const Entry* table, const unsigned char* data, int len) {
    std::uint64_t histogram[256] = {};
    for (int i = 0; i < len; ++i) {
        ++histogram[data[i]];
    }
    std::uint64_t bits = 0;
    for (int b = 0; b < 256; ++b) {
        bits += histogram[b] * static_cast<std::uint32_t>(table[b].length);
    }
    return bits;
}

// One code bit at a time, exactly as the format defines it: each step ORs
// the code shifted right by the bits still to come (the count taken modulo
// 32), low 8 bits only, into the doubled byte. For a code whose value fits
// its length that appends the next bit; other codes also carry their higher
// bits into the byte, and that is what stored files hold.
std::int32_t PackBitwise(const Entry* table, const unsigned char* data, int len,
                         unsigned char* out) {
    std::size_t p = 0;
    unsigned n = 0;
    std::uint32_t byte = 0;
    for (int i = 0; i < len; ++i) {
        const Entry& e = table[data[i]];
        for (std::int32_t j = 0; j < e.length; ++j) {
            const std::uint32_t shift = static_cast<std::uint32_t>(e.length - 1 - j) & 31u;
            const std::uint32_t v = (e.code >> shift) & 0xFFu;
            byte = ((byte << 1) & 0xFFu) | v;
            if (++n == 8) {
                out[p++] = static_cast<unsigned char>(byte);
                byte = 0;
                n = 0;
            }
        }
    }
    if (n > 0) {
        out[p] = static_cast<unsigned char>((byte << (8 - n)) & 0xFFu);
    }
    return static_cast<std::int32_t>(p + 1);
}

} // namespace

int tqHuffman::Encode(const unsigned char* data, int len) {
    if (len < 0 || data == nullptr) {
        len = 0;
    }
    const Entry* table = codes.count >= 256 ? codes.data : kNoCodes;

    // 2 * len bytes hold the output while codes average under 16 bits; past
    // that, or past 32-bit sizes, the exact length decides.
    std::int32_t longest = 0;
    for (int b = 0; b < 256; ++b) {
        longest = table[b].length > longest ? table[b].length : longest;
    }
    std::uint64_t room = 2 * static_cast<std::uint64_t>(len);
    if (longest >= 16 || room > kMaxOutput) {
        const std::uint64_t need = 1 + TotalCodeBits(table, data, len) / 8;
        if (room < need || room > kMaxOutput) {
            room = need;
        }
        if (room > kMaxOutput) {
            output.Resize(0);
            return 0;
        }
    }
    // An empty input still encodes to its one byte 0x00.
    if (room == 0) {
        room = 1;
    }
    const auto bytes = static_cast<std::int32_t>(room);
    output.Resize(bytes);
    std::memset(output.data, 0, static_cast<std::size_t>(bytes));

    auto* out = reinterpret_cast<unsigned char*>(output.data);
    output.count = PackBitwise(table, data, len, out);
    return output.count;
}
