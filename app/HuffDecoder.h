// tqHuffDecoder: turns the encoder's packed bits back into bytes with the
// table they were packed with; Build() refuses tables that are not plain,
// prefix-free bit strings. Build and Decode allocate (Decode keeps two
// blocks' buffers per thread from call to call); Decode runs one call at a
// time and starts (and joins) threads - 1 threads of its own.
// The format pads with 1 to 8 zero bits and has no length: without a count,
// an all-zero code makes the end ambiguous and Decode reports the range.
#pragma once

#include "app/Huffman.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class tqHuffDecoder {
public:
    static constexpr std::uint32_t kMaxThreads = 64;
    // Encoded bytes a thread's stretch needs to repay the thread's start and
    // its join.
    static constexpr std::size_t kMinStretchBytes = std::size_t{1} << 20;

    // The threads to decode `size` encoded bytes on: one per processor, at
    // most one per kMinStretchBytes, at least 1.
    static std::uint32_t ThreadsFor(std::size_t size);

    // The stream is cut into blocks, which the threads take in turn and
    // copy into place once joined, and each block into `chains` stretches
    // decoded side by side. Every block
    // and stretch starts from a guess and is joined to the true decode where
    // the two meet (Huffman codes fall back into step within a few codes);
    // one that does not meet within its first `syncSymbols` rounds (each a
    // few codes) is decoded again from its true start.
    struct Options {
        std::uint64_t blockBits = std::uint64_t{1} << 19; // 64 KiB encoded
        std::uint32_t chains = 4;                         // per block: 1 or 4
        // 1 to kMaxThreads; 0: ThreadsFor(the encoded size).
        std::uint32_t threads = 1;
        std::uint32_t syncSymbols = 64;
    };

    enum class Status {
        kOk,
        kNoCode,     // bitOffset: the bits there match no code
        kInsideCode, // bitOffset: the stream ends inside the code starting there
        kShort,      // the stream ends at a code boundary before `count` symbols
        kLonger,     // bitOffset: more than the 8 padding bits follow the `count`
                     // symbols, which end there
        kBadPadding, // bitOffset: a padding bit that is not zero
        kNoPadding,  // the last code ends at the stream's end: no padding at all
        kTooLarge,   // more than 2^31 - 1 symbols
    };

    struct Result {
        Status status = Status::kOk;
        std::uint64_t bitOffset = 0;
        std::uint64_t decoded = 0; // symbols in `out`
        // Without a count: the input sizes the trailing zero bits allow;
        // fewest < most means an ambiguous end.
        std::uint64_t fewest = 0;
        std::uint64_t most = 0;
        std::uint64_t zeroBits = 0; // trailing zero bits from the end at `fewest`
    };

    explicit tqHuffDecoder(const Options& options) : options_(options) {}
    tqHuffDecoder() : tqHuffDecoder(Options{}) {}

    // False, with the reason in *why, for a table without codes, with a code
    // that is not a plain bit string of 1 to 32 bits, or with codes that are
    // not prefix-free (the first conflicting pair named).
    bool Build(const tqHuffman::defTable* codes, std::string* why);

    // Decodes `size` bytes at `data`. count >= 0 asks for exactly that many
    // symbols; count < 0 decodes every complete code that leaves at least one
    // padding bit after it (`most`). `out` holds the symbols decoded before
    // any fault.
    Result Decode(const unsigned char* data, std::size_t size, std::int64_t count,
                  std::vector<unsigned char>& out);
    // The same with count >= 0, into `count` bytes at `out` that need not be
    // initialised: each decoded byte is written once, in place, by the thread
    // that decoded it. `decoded` bytes are valid after the call.
    Result DecodeCounted(const unsigned char* data, std::size_t size, std::int64_t count,
                         unsigned char* out);

    // The symbol whose code is all zero bits, or -1.
    int zeroSymbol() const { return zeroSymbol_; }
    const std::string& zeroCode() const { return zeroCode_; }

private:
    struct Block;
    struct Bulk;
    // Kept from block to block and call to call, so that blocks reuse warm
    // buffers; one per block in flight, two per thread.
    struct Scratch {
        std::vector<unsigned char> out[4];    // a chain's symbols
        std::vector<std::uint64_t> starts[4]; // where its first rounds started
        std::vector<std::uint32_t> counts[4]; // and its symbols before each
        std::vector<unsigned char> lead[4];   // its join: the codes before the meeting
    };

    bool DecodeOne(const unsigned char* data, std::uint64_t totalBits, std::uint64_t pos,
                   unsigned char* symbol, std::uint64_t* next, Status* fault) const;
    void DecodeBlock(const unsigned char* data, Block& block, Scratch& work) const;
    bool JoinBlock(const unsigned char* data, std::uint64_t totalBits, Block& block, Scratch& work,
                   std::uint64_t truth) const;
    void RunBulk(const unsigned char* data, std::uint64_t totalBits, std::uint64_t begin,
                 std::uint64_t end, unsigned char* out, std::size_t done, std::size_t capacity,
                 Bulk& bulk);
    Result Finish(const unsigned char* data, std::size_t size, std::int64_t count, const Bulk& bulk,
                  unsigned char* out, std::vector<unsigned char>* grow) const;

    Options options_;
    // Trie of the codes: child 0 is no code, above 0 a node, below 0 the
    // leaf of symbol -child - 1.
    std::vector<std::int32_t> trie_;
    // 2^14 entries and their bit counts, see HuffDecoder.cpp.
    std::vector<std::uint64_t> symbols_;
    std::vector<Scratch> scratch_;
    std::int32_t minLength_ = 0;
    int zeroSymbol_ = -1;
    std::string zeroCode_;
};
