/*
 * Turns symbol weights into prefix-free bit strings in two separate steps. The first links a
 * Huffman tree through parent indices and takes each leaf's depth as its code length; the second
 * numbers the codes from the lengths alone, shortest first. Both keep input positions, so result i
 * belongs to weight i.
 */
#include "app/HuffmanCodeLengths.h"

#include <cstddef>

namespace tqtable {

namespace {

constexpr std::uint32_t kMaxCodeLength = 32;

struct Node {
    std::uint64_t weight;
    std::size_t parent;
};

} // namespace

// Ties go to the node created first (leaves in ascending order, then merged
// nodes), so the result depends on the counts alone.
std::vector<std::uint32_t> HuffmanCodeLengths(const std::vector<std::uint64_t>& weights) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<Node> nodes;
    std::vector<std::size_t> live;
    // Leaves go in first, so node i is weight i; a zero weight becomes a leaf too.
    for (const std::uint64_t w : weights) {
        live.push_back(nodes.size());
        nodes.push_back({w, kNone});
    }
    const auto lighter = [&nodes](std::size_t a, std::size_t b) {
        return nodes[a].weight != nodes[b].weight ? nodes[a].weight < nodes[b].weight : a < b;
    };
    const auto takeLightest = [&live, &lighter] {
        std::size_t best = 0;
        for (std::size_t i = 1; i < live.size(); ++i) {
            if (lighter(live[i], live[best])) {
                best = i;
            }
        }
        const std::size_t node = live[best];
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(best));
        return node;
    };
    // Weights {1, 1, 2}: leaves 0 and 1 merge into node 3, which joins leaf 2 under the root,
    // giving lengths {2, 2, 1}.
    while (live.size() > 1) {
        const std::size_t a = takeLightest();
        const std::size_t b = takeLightest();
        const std::size_t merged = nodes.size();
        nodes.push_back({nodes[a].weight + nodes[b].weight, kNone});
        nodes[a].parent = merged;
        nodes[b].parent = merged;
        live.push_back(merged);
    }
    std::vector<std::uint32_t> lengths(weights.size(), 0);
    for (std::size_t leaf = 0; leaf < weights.size(); ++leaf) {
        for (std::size_t n = leaf; nodes[n].parent != kNone; n = nodes[n].parent) {
            ++lengths[leaf];
        }
    }
    // A lone symbol still needs one bit per occurrence.
    if (lengths.size() == 1) {
        lengths[0] = 1;
    }
    return lengths;
}

std::vector<std::string> CanonicalCodes(const std::vector<std::uint32_t>& lengths) {
    std::vector<std::size_t> order;
    for (std::uint32_t len = 1; len <= kMaxCodeLength; ++len) {
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            // A length of 0 or above 32 never matches, so that symbol's string stays empty.
            if (lengths[i] == len) {
                order.push_back(i);
            }
        }
    }
    std::vector<std::string> codes(lengths.size());
    std::uint64_t code = 0;
    std::uint32_t prevLength = 0;
    for (const std::size_t i : order) {
        // Appending zeros to the next free value keeps shorter codes from being prefixes: lengths
        // {2, 1, 2} give "10", "0", "11".
        code <<= lengths[i] - prevLength;
        prevLength = lengths[i];
        std::string& bits = codes[i];
        for (std::uint32_t bit = lengths[i]; bit > 0; --bit) {
            bits.push_back(((code >> (bit - 1)) & 1u) != 0 ? '1' : '0');
        }
        ++code;
    }
    return codes;
}

} // namespace tqtable
