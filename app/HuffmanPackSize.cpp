#include "app/HuffmanPackSize.h"

namespace tqpack {

std::uint64_t TotalCodeBits(const Entry* table, const unsigned char* data, std::size_t len) {
    // Four histograms, so that runs of one byte value do not wait on the
    // same counter.
    std::uint64_t histogram[4][256] = {};
    std::size_t i = 0;
    for (; i + 4 <= len; i += 4) {
        ++histogram[0][data[i]];
        ++histogram[1][data[i + 1]];
        ++histogram[2][data[i + 2]];
        ++histogram[3][data[i + 3]];
    }
    for (; i < len; ++i) {
        ++histogram[0][data[i]];
    }
    std::uint64_t bits = 0;
    for (int b = 0; b < 256; ++b) {
        const std::uint64_t count =
            histogram[0][b] + histogram[1][b] + histogram[2][b] + histogram[3][b];
        bits += count * static_cast<std::uint32_t>(table[b].length);
    }
    return bits;
}

} // namespace tqpack
