// Little-endian byte writers for the bytes tests expect: records, chunks,
// file headers and wire frames. Built by shifts of our own, never by the
// code under test, so a byte-order fault there cannot hide in the expected
// bytes. `Bytes` is std::string or a vector of char or unsigned char.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

namespace tqtest {

// The low `n` bytes of `value`, least significant first.
template <class Bytes> void PutLE(Bytes& out, std::uint64_t value, int n) {
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<typename Bytes::value_type>(value >> (8 * i) & 0xFF));
    }
}
template <class Bytes> void PutU16(Bytes& out, std::uint32_t value) {
    PutLE(out, value, 2);
}
template <class Bytes> void PutU32(Bytes& out, std::uint32_t value) {
    PutLE(out, value, 4);
}
template <class Bytes> void PutF32(Bytes& out, float value) {
    PutLE(out, std::bit_cast<std::uint32_t>(value), 4);
}

inline std::string U32(std::uint32_t value) {
    std::string out;
    PutU32(out, value);
    return out;
}
inline std::string I32(std::int32_t value) {
    return U32(static_cast<std::uint32_t>(value));
}
inline std::string F32(float value) {
    std::string out;
    PutF32(out, value);
    return out;
}

} // namespace tqtest
