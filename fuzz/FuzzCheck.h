// Checks for the fuzz targets. A failed check prints what broke and aborts,
// which libFuzzer reports as a crash and saves the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tqfuzz {

inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The packer's bytes against the reference's, naming the first difference.
inline void CheckSameBytes(const char* have, std::int32_t haveCount,
                           const std::vector<std::uint8_t>& want, const char* what) {
    if (haveCount < 0 || static_cast<std::size_t>(haveCount) != want.size()) {
        std::fprintf(stderr, "fuzz check failed: %s: %d bytes, the reference has %zu\n", what,
                     haveCount, want.size());
        std::abort();
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(have[i]);
        if (byte != want[i]) {
            std::fprintf(stderr,
                         "fuzz check failed: %s: byte %zu is %02x, the reference has %02x\n", what,
                         i, byte, want[i]);
            std::abort();
        }
    }
}

} // namespace tqfuzz
