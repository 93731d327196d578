// [SECTION] Encode: picks the packer for the table and sizes the exact
// packer's output. The packer's parts live in files of their own:
// HuffmanPackSize (the output sizes), HuffmanPackKernels (the word packer
// and the exact bit packer), HuffmanPackThreads (packing on several
// threads, and how many).
#include "app/HuffmanPack.h"

#include "app/Huffman.h"
#include "app/HuffmanPackThreads.h"

#include <cstring>

using tqpack::ByteForByte;
using tqpack::Entry;
using tqpack::EveryCodeIsAByte;
using tqpack::kMaxOutput;
using tqpack::kTailBytes;
using tqpack::PackBitwise;
using tqpack::Packer;
using tqpack::PackParallel;
using tqpack::PackWords;
using tqpack::PlanFor;
using tqpack::TotalCodeBits;
using tqpack::ToWordCodes;

namespace {

// Stands in for a table that was never loaded: every byte has no code.
const Entry kNoCodes[256] = {};

} // namespace

int tqHuffmanEncodeOn(tqHuffman& h, const unsigned char* data, int len, std::size_t threads) {
    if (len < 0 || data == nullptr) {
        len = 0;
    }
    tq::List<char>& output = h.output;
    const Entry* table = h.codes.count >= 256 ? h.codes.data : kNoCodes;

    Packer packer;
    if (ToWordCodes(table, packer.singles, &packer.longest)) {
        const auto bytes = static_cast<std::size_t>(len);
        if (EveryCodeIsAByte(packer.singles) && bytes + 1 <= kMaxOutput) {
            return ByteForByte(output, packer.singles, data, bytes, threads);
        }
        std::int64_t packed = -1;
        if (threads > 1 && packer.longest > 0 && bytes >= threads * kTailBytes) {
            PlanFor(packer, bytes / threads);
            packed = PackParallel(output, packer, data, bytes, threads);
        } else {
            PlanFor(packer, bytes);
            packed = PackWords(output, packer, table, data, bytes);
        }
        if (packed >= 0) {
            return static_cast<int>(packed);
        }
    }
    // 2 * len bytes hold the output while codes average under 16 bits; past
    // that, or past 32-bit sizes, the exact length decides.
    std::int32_t longest = 0;
    for (int b = 0; b < 256; ++b) {
        longest = table[b].length > longest ? table[b].length : longest;
    }
    std::uint64_t room = 2 * static_cast<std::uint64_t>(len);
    if (longest >= 16 || room > kMaxOutput) {
        const std::uint64_t need =
            1 + TotalCodeBits(table, data, static_cast<std::size_t>(len)) / 8;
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
    const std::int32_t packed = PackBitwise(table, data, len, out, static_cast<std::size_t>(bytes));
    if (packed < 0) {
        // Only an input rewritten while it was packed gets here.
        output.Resize(0);
        return 0;
    }
    output.count = packed;
    return output.count;
}

int tqHuffman::Encode(const unsigned char* data, int len) {
    return tqHuffmanEncodeOn(*this, data, len, tqHuffmanPackThreads(len));
}
