// The plain decoder: one bit at a time, code after code from the first bit,
// with the end rules of tqHuffDecoder written out directly. It is the model
// the fast decoder must match field for field on any stream and table.
#pragma once

#include "app/HuffDecoder.h"
#include "app/Huffman.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tqtest {

struct ReferenceResult {
    tqHuffDecoder::Result result;
    std::vector<std::uint8_t> out;
};

// `codes` holds 256 entries that tqHuffDecoder::Build accepts; count < 0
// decodes without a count.
inline ReferenceResult ReferenceDecode(const tqHuffman::defTable* codes, const std::uint8_t* data,
                                       std::size_t size, std::int64_t count) {
    using Status = tqHuffDecoder::Status;
    std::map<std::pair<std::int32_t, std::uint32_t>, std::uint8_t> symbols;
    std::set<std::pair<std::int32_t, std::uint32_t>> prefixes;
    for (int s = 0; s < 256; ++s) {
        const tqHuffman::defTable& e = codes[s];
        if (e.length > 0) {
            symbols[{e.length, e.code}] = static_cast<std::uint8_t>(s);
            for (std::int32_t l = 1; l < e.length; ++l) {
                prefixes.insert({l, e.code >> (e.length - l)});
            }
        }
    }
    const std::uint64_t totalBits = 8 * static_cast<std::uint64_t>(size);
    const auto bit = [&](std::uint64_t p) {
        return (static_cast<std::uint32_t>(data[p / 8]) >> (7 - p % 8)) & 1u;
    };

    // Every code from the first bit, and why the walk stopped.
    std::vector<std::uint8_t> decoded;
    std::vector<std::uint64_t> bounds{0};
    Status stop = Status::kShort;
    const bool counted = count >= 0;
    const auto wanted = static_cast<std::size_t>(counted ? count : 0);
    std::uint64_t p = 0;
    while (p < totalBits && (!counted || decoded.size() < wanted)) {
        std::uint32_t code = 0;
        std::int32_t length = 0;
        std::uint64_t q = p;
        bool done = false;
        while (!done) {
            if (q == totalBits) {
                stop = Status::kInsideCode;
                break;
            }
            code = code << 1 | bit(q++);
            ++length;
            const auto found = symbols.find({length, code});
            if (found != symbols.end()) {
                decoded.push_back(found->second);
                done = true;
            } else if (prefixes.count({length, code}) == 0) {
                stop = Status::kNoCode;
                break;
            }
        }
        if (!done) {
            break;
        }
        p = q;
        bounds.push_back(p);
    }
    std::uint64_t afterLastOne = 0;
    for (std::uint64_t q = 0; q < totalBits; ++q) {
        if (bit(q) != 0) {
            afterLastOne = q + 1;
        }
    }

    ReferenceResult r;
    tqHuffDecoder::Result& result = r.result;
    const std::size_t m = decoded.size();
    if (counted) {
        if (m < wanted) {
            result.status = stop;
            result.bitOffset = stop == Status::kShort ? totalBits : p;
            result.decoded = m;
            r.out = decoded;
            return r;
        }
        // Exactly `count` codes, then 1 to 8 zero bits.
        const std::uint64_t end = bounds[wanted];
        result.decoded = wanted;
        r.out.assign(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(wanted));
        if (totalBits - end > 8) {
            result.status = Status::kLonger;
            result.bitOffset = end;
            return r;
        }
        if (afterLastOne > end) {
            result.status = Status::kBadPadding;
            result.bitOffset = afterLastOne - 1;
        }
        result.fewest = result.most = wanted;
        result.zeroBits = totalBits - end;
        return r;
    }
    // Without a count: every boundary in the last byte with only zero bits
    // after it can be the end.
    bool found = false;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const std::uint64_t b = bounds[i];
        if (b + 8 >= totalBits && b < totalBits && b >= afterLastOne) {
            if (!found) {
                result.fewest = i;
                result.zeroBits = totalBits - b;
                found = true;
            }
            result.most = i;
        }
    }
    if (!found) {
        result.status = stop == Status::kShort ? Status::kNoPadding : stop;
        result.bitOffset = stop == Status::kShort ? totalBits : p;
        result.decoded = m;
        r.out = decoded;
        return r;
    }
    result.decoded = result.most;
    r.out.assign(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(result.most));
    return r;
}

} // namespace tqtest
