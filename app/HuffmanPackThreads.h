// Packing on several threads: blocks that the threads take in turn, all
// joined before the call returns, and the byte-for-byte map of a table of
// 8-bit codes. Internal to the packer's files.
#pragma once

#include "app/HuffmanPackKernels.h"

#include <cstddef>
#include <cstdint>

namespace tqpack {

constexpr std::uint64_t kTailBits = 128;
// The packed tail: kTailBits, one code more, the pending bits and a store.
constexpr std::size_t kTailBytes = (kTailBits + 32 + 7) / 8 + 1 + kSlack;

// A table whose every code is 8 bits long (as random or compressed data
// gets) swaps each byte for another, with no bits to align: each thread
// maps its part directly. L is len + 1, the last byte 0x00.
bool EveryCodeIsAByte(const WordCode* singles);

int ByteForByte(tq::List<char>& output, const WordCode* singles, const unsigned char* data,
                std::size_t len, std::size_t threads);

// As PackWords, on `threads` threads; returns L, 0 or -1 as it does. A block
// whose bits do not end where they were counted to (the input changed)
// gives -1, and the exact packer does the whole input again.
std::int64_t PackParallel(tq::List<char>& output, const Packer& packer, const unsigned char* data,
                          std::size_t len, std::size_t threads);

} // namespace tqpack
