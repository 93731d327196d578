// The packer's output sizes: the largest output that 32-bit lengths allow,
// the largest buffer taken at twice the input before the size is known, and
// the exact count of the code bits. Internal to the packer's files.
#pragma once

#include "app/Huffman.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tqpack {

using Entry = tqHuffman::defTable;

constexpr std::uint64_t kMaxOutput = std::numeric_limits<std::int32_t>::max();
// The largest output buffer taken at twice the input before its size is
// known. Beyond the bytes written it is only address space, but a 32-bit
// process has little of that beside a large input: there larger inputs are
// counted first and get their exact size.
constexpr std::uint64_t kMostDoubled = sizeof(void*) >= 8 ? kMaxOutput : std::uint64_t{256} << 20;

// The code bits of `len` bytes under `table`: the exact output size.
std::uint64_t TotalCodeBits(const Entry* table, const unsigned char* data, std::size_t len);

} // namespace tqpack
