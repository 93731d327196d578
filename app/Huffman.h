// tqHuffman: the encoder's code table and packer. `codes` is indexed by the
// byte value directly; it holds no entries until a table file has loaded, and
// exactly 256 afterwards. LoadTable fills it from the table file, Encode packs
// bytes MSB first into `output`. One global instance exists (g_tqHuffman).
#pragma once

#include "core/List.h"

#include <cstdint>

class tqHuffman {
public:
    struct defTable {
        std::int32_t symbol; // the table line's symbol; 0 where no line filled the entry
        std::uint32_t code;  // right-aligned: the bit string's last character is bit 0
        std::int32_t length; // characters of the bit string; 0 means no code, no bits
        float probability;   // kept, never used by packing
    };
    static_assert(sizeof(defTable) == 16, "a table entry is four 32-bit fields");

    struct defLookUpTable {
        std::uint32_t code;
        std::int32_t length;
    };

    // Nothing in the encoder builds tree nodes; the list matters to destruction.
    struct defNode {
        std::int32_t reserved[4];
        tq::List<defLookUpTable> lookUp;
    };

    std::int32_t reserved0 = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    tq::List<defNode*> nodes;  // owned nodes
    tq::List<char> output;     // the last Encode's bytes; count is their length
    tq::List<defTable> codes;  // 0 or 256 entries
    tq::List<defTable> codes2; // only built and destroyed
    tq::List<void*> pointers;  // only built and destroyed

    tqHuffman() = default;
    tqHuffman(const tqHuffman&) = delete;
    tqHuffman& operator=(const tqHuffman&) = delete;
    virtual ~tqHuffman();

    // Reads the table file `name`. A file that does not open leaves the table
    // as it was; one that opens starts from 256 zero entries.
    void LoadTable(const char* name);

    // Packs len bytes into `output` and returns its length L = 1 + B/8, B the
    // total code bits, so a whole number of bytes gets one trailing 0x00.
    // Without a table every byte has no code. Returns 0, with `output`
    // emptied, only when L would not fit in 32 bits.
    int Encode(const unsigned char* data, int len);
};

extern tqHuffman g_tqHuffman;
