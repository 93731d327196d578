// tqHuffDecoder on arbitrary streams and tables, against the encoder and
// the bit-at-a-time reference decoder: what it accepts must be exactly what
// Encode writes for the bytes it gives back, bytes packed by Encode must come
// back, and on any stream every field of the result is the reference's
// (decoding into memory of the count's size as well). The fuzz bytes decode as
//
//   0      flags: 1 decode with the count (in round trips: the input's size;
//          else byte 5, 0 to 255), 2 round trip: the rest is an input to
//          encode, not a stream; bits 2-3 the decoder options
//   1      number of symbols - 2 (mod 64)
//   2      seed of their weights, skewed so that codes reach 32 bits
//   3-4    bit-flip mask of the codes (its top 16 bits)
//   5      the count, without a round trip
//   rest   the stream, or the input, at most kMaxInput bytes
#include "app/HuffDecoder.h"
#include "app/Huffman.h"
#include "app/HuffmanCodeLengths.h"
#include "fuzz/FuzzCheck.h"
#include "tests/app/ReferenceDecoder.h"
#include "tools/Samples.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxInput = 8192;
// The reference takes a map lookup a bit: longer streams are only checked
// against the encoder.
constexpr std::size_t kMaxReference = 4096;

const tqHuffDecoder::Options kOptions[] = {
    {},
    {.blockBits = 256, .chains = 4, .threads = 1, .syncSymbols = 2},
    {.blockBits = 512, .chains = 4, .threads = 2, .syncSymbols = 1},
    {.blockBits = 1024, .chains = 1, .threads = 3, .syncSymbols = 4},
};

std::uint8_t At(const std::uint8_t* data, std::size_t size, std::size_t i) {
    return i < size ? data[i] : 0;
}

std::vector<std::uint8_t> Encode(tqHuffman& h, const std::vector<std::uint8_t>& input) {
    const int packed = h.Encode(input.data(), static_cast<int>(input.size()));
    const auto* begin = reinterpret_cast<const std::uint8_t*>(h.output.data);
    return {begin, begin + packed};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const unsigned flags = At(data, size, 0);
    const std::size_t symbols = 2 + At(data, size, 1) % 64;
    tqsample::XorShift32 rng(At(data, size, 2));
    std::vector<std::uint64_t> weights(symbols);
    for (std::uint64_t& w : weights) {
        w = std::uint64_t{1} << rng.Below(40);
    }
    const std::uint32_t mask = static_cast<std::uint32_t>(At(data, size, 3)) << 24 |
                               static_cast<std::uint32_t>(At(data, size, 4)) << 16;
    const std::vector<std::uint32_t> lengths = tqtable::HuffmanCodeLengths(weights);
    for (const std::uint32_t length : lengths) {
        if (length > 32) {
            return 0; // tq_make_hufftable refuses such tables too
        }
    }
    const std::vector<std::string> codes = tqtable::CanonicalCodes(lengths);

    tqHuffman h;
    h.codes.Resize(256);
    std::memset(h.codes.data, 0, 256 * sizeof(tqHuffman::defTable));
    const int first = static_cast<int>(rng.Below(256 - static_cast<std::uint32_t>(symbols) + 1));
    for (std::size_t i = 0; i < symbols; ++i) {
        std::uint32_t code = 0;
        for (std::size_t k = 0; k < codes[i].size(); ++k) {
            code = code << 1 | static_cast<std::uint32_t>(codes[i][k] - '0');
            code ^= (mask >> (31 - k)) & 1u;
        }
        const int symbol = first + static_cast<int>(i);
        h.codes.data[symbol] = {symbol, code, static_cast<std::int32_t>(codes[i].size()), 0};
    }

    tqHuffDecoder decoder(kOptions[(flags >> 2) & 3]);
    std::string why;
    tqfuzz::Check(decoder.Build(h.codes.data, &why), "a Huffman table is refused");

    const std::uint8_t* rest = data + (size < 6 ? size : 6);
    const std::size_t restSize = size < 6 ? 0 : std::min(size - 6, kMaxInput);
    std::vector<std::uint8_t> out;
    if ((flags & 2) != 0) {
        // Round trip: the rest, mapped onto the coded symbols.
        std::vector<std::uint8_t> input(rest, rest + restSize);
        for (std::uint8_t& b : input) {
            b = static_cast<std::uint8_t>(first + static_cast<int>(b % symbols));
        }
        const std::vector<std::uint8_t> encoded = Encode(h, input);
        const std::int64_t count = (flags & 1) != 0 ? static_cast<std::int64_t>(input.size()) : -1;
        const tqHuffDecoder::Result r = decoder.Decode(encoded.data(), encoded.size(), count, out);
        tqfuzz::Check(r.status == tqHuffDecoder::Status::kOk, "an encoded input is refused");
        tqfuzz::Check(r.fewest <= input.size() && input.size() <= r.most,
                      "the input's size is outside the range");
        tqfuzz::Check(
            out.size() >= input.size() &&
                (input.empty() || std::memcmp(out.data(), input.data(), input.size()) == 0),
            "the input does not come back");
        return 0;
    }

    const std::int64_t count = (flags & 1) != 0 ? At(data, size, 5) : -1;
    const tqHuffDecoder::Result r = decoder.Decode(rest, restSize, count, out);
    tqfuzz::Check(r.decoded == out.size(), "decoded is not the output's size");
    if (restSize <= kMaxReference) {
        const tqtest::ReferenceResult want =
            tqtest::ReferenceDecode(h.codes.data, rest, restSize, count);
        tqfuzz::Check(r.status == want.result.status && r.bitOffset == want.result.bitOffset &&
                          r.decoded == want.result.decoded && r.fewest == want.result.fewest &&
                          r.most == want.result.most && r.zeroBits == want.result.zeroBits,
                      "the result is not the reference decoder's");
        tqfuzz::Check(out == want.out, "the bytes are not the reference decoder's");
    }
    if (count >= 0) {
        std::vector<std::uint8_t> room(static_cast<std::size_t>(count));
        const tqHuffDecoder::Result c = decoder.DecodeCounted(rest, restSize, count, room.data());
        tqfuzz::Check(c.status == r.status && c.decoded == r.decoded &&
                          std::equal(out.begin(), out.end(), room.begin()),
                      "decoding into the count's room differs");
    }
    if (r.status != tqHuffDecoder::Status::kOk) {
        tqfuzz::Check(r.bitOffset <= 8 * std::uint64_t{restSize}, "a fault beyond the stream");
        return 0;
    }
    // Accepted: the encoder writes exactly these bytes for what came back
    // (with --count and no padding at all, the encoder would add its 0x00).
    std::vector<std::uint8_t> again = Encode(h, out);
    if (count >= 0 && r.zeroBits == 0) {
        tqfuzz::Check(!again.empty() && again.back() == 0, "no padding, yet no 0x00 added");
        again.pop_back();
    }
    tqfuzz::Check(again.size() == restSize &&
                      (restSize == 0 || std::memcmp(again.data(), rest, restSize) == 0),
                  "the accepted stream is not what the encoder writes for its bytes");
    return 0;
}
