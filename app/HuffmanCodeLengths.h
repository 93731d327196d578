// Huffman code lengths and canonical codes for a byte histogram: how
// tq_make_hufftable builds a new table. Deterministic: ties depend on the
// counts alone, never on the platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tqtable {

// One length per weight, by repeatedly merging the two lightest live nodes;
// a lone weight gets length 1. Lengths may exceed 32 for extreme counts.
std::vector<std::uint32_t> HuffmanCodeLengths(const std::vector<std::uint64_t>& weights);

// Canonical codes for lengths 1..32 as strings of '0' and '1': the same
// lengths, hence the same size, with bit patterns that follow from the
// lengths alone. The lengths must satisfy the Kraft inequality.
std::vector<std::string> CanonicalCodes(const std::vector<std::uint32_t>& lengths);

} // namespace tqtable
