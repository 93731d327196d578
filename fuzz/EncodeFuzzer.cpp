// Encode on arbitrary tables and inputs, byte for byte against the plain
// reference packer. The fuzz bytes decode as
//
//   0      flags: 1 codes cut to their length, 2 no table at all, 4 a null
//          pointer for an empty input, 8 encode another input first, so
//          stale output must be replaced, 16 the input repeated up to
//          kMaxRepeated bytes, for packers that change their way on long
//          inputs; bits 5 to 7 the input's distance from an 8-byte boundary
//   1      longest generated length (mod 41); 0 leaves entries empty
//   2      seed of the generated codes and lengths
//   3      bits 0 to 5: number of explicit entries, each 6 bytes: symbol,
//          length (mod 41), code (4 bytes, little-endian); bits 6 and 7:
//          the packing threads, 0 for Encode's own choice, else 2, 5 or 16
//          (inputs of a few bytes then have parts all tail)
//   rest   the input, at most kMaxInput bytes
//
// Missing header bytes count as 0. Lengths up to 40 cover codes past 32
// bits and inputs averaging over 16 bits a byte.
#include "app/Huffman.h"
#include "app/HuffmanPack.h"
#include "fuzz/FuzzCheck.h"
#include "tests/app/ReferencePacker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kMaxInput = 4096;
// Past the byte-pair table's threshold (256 KiB) and a few 16 KiB chunks
// beyond it, so chunk changes and the pair path are reached too.
constexpr std::size_t kMaxRepeated = (std::size_t{1} << 18) + 3 * (std::size_t{1} << 14);
constexpr int kMaxLength = 40;

enum Flags : unsigned {
    kCutCodes = 1,
    kNoTable = 2,
    kNullWhenEmpty = 4,
    kEncodeTwice = 8,
    kRepeat = 16,
};
constexpr unsigned kOffsetShift = 5;
constexpr unsigned kThreadShift = 6;
constexpr std::size_t kThreads[4] = {0, 2, 5, 16};

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t NextWord() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<std::uint32_t>(Next()) << (8 * i);
        }
        return v;
    }
    std::vector<std::uint8_t> Rest(std::size_t most) {
        const std::size_t n = at_ < size_ ? std::min(size_ - at_, most) : 0;
        std::vector<std::uint8_t> rest(data_ + at_, data_ + at_ + n);
        at_ += n;
        return rest;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::uint32_t Mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x ^ (x >> 16);
}

std::uint32_t CutToLength(std::uint32_t code, std::int32_t length) {
    return length >= 32 ? code : code & ((1u << length) - 1u);
}

// Packs through `h` from storage that ends right after the input, so that
// reading one byte too far is caught, and compares with the reference.
void CheckEncode(tqHuffman& h, const std::vector<std::uint8_t>& input, std::size_t offset,
                 bool nullWhenEmpty, std::size_t threads) {
    const std::unique_ptr<std::uint8_t[]> storage(new std::uint8_t[input.size() + offset]);
    if (!input.empty()) {
        std::memcpy(storage.get() + offset, input.data(), input.size());
    }
    const std::uint8_t* data = input.empty() && nullWhenEmpty ? nullptr : storage.get() + offset;
    const auto len = static_cast<int>(input.size());
    const int n = threads == 0 ? h.Encode(data, len) : tqHuffmanEncodeOn(h, data, len, threads);
    tqfuzz::Check(n == h.output.count && n <= h.output.capacity, "the length is what was stored");
    const tqHuffman::defTable* table = h.codes.count == 256 ? h.codes.data : nullptr;
    tqfuzz::CheckSameBytes(h.output.data, n, tqtest::ReferencePack(table, input), "Encode");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const unsigned flags = in.Next();
    const int longest = in.Next() % (kMaxLength + 1);
    const std::uint32_t seed = in.Next();
    const std::uint8_t entriesAndThreads = in.Next();
    const int explicitEntries = entriesAndThreads % 64;
    const std::size_t threads = kThreads[entriesAndThreads >> kThreadShift];

    tqHuffman h;
    if ((flags & kNoTable) == 0) {
        h.codes.Resize(256);
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t r = Mix(seed << 8 | i);
            const auto length =
                static_cast<std::int32_t>(r % static_cast<std::uint32_t>(longest + 1));
            h.codes.data[i] = {static_cast<std::int32_t>(i), Mix(r), length, 0.0f};
        }
    }
    for (int k = 0; k < explicitEntries; ++k) {
        const std::uint8_t symbol = in.Next();
        const auto length = static_cast<std::int32_t>(in.Next() % (kMaxLength + 1));
        const std::uint32_t code = in.NextWord();
        if (h.codes.count == 256) {
            h.codes.data[symbol] = {symbol, code, length, 0.0f};
        }
    }
    if ((flags & kCutCodes) != 0) {
        for (std::int32_t i = 0; i < h.codes.count; ++i) {
            h.codes.data[i].code = CutToLength(h.codes.data[i].code, h.codes.data[i].length);
        }
    }
    std::vector<std::uint8_t> input = in.Rest(kMaxInput);
    if ((flags & kRepeat) != 0 && !input.empty()) {
        const std::size_t unit = input.size();
        while (input.size() < kMaxRepeated) {
            const std::uint8_t next = input[input.size() % unit];
            input.push_back(next);
        }
    }

    if ((flags & kEncodeTwice) != 0) {
        // Every byte value, twice over, leaves a long output behind.
        std::vector<std::uint8_t> before(512);
        for (std::size_t i = 0; i < before.size(); ++i) {
            before[i] = static_cast<std::uint8_t>(255 - i % 256);
        }
        CheckEncode(h, before, 0, false, threads);
    }
    CheckEncode(h, input, flags >> kOffsetShift, (flags & kNullWhenEmpty) != 0, threads);
    return 0;
}
