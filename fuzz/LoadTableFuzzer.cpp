// The table loader on arbitrary bytes, served from memory through the opener
// hook so that no disk is touched. Whatever the text, the load ends with 256
// entries, each untouched or filled by a line for its own symbol, and the
// table packs a fixed input exactly as the reference packer does.
#include "app/Huffman.h"
#include "engine/File.h"
#include "fuzz/FuzzCheck.h"
#include "tests/app/ReferencePacker.h"
#include "tests/support/TestFiles.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kTableName = "table.txt";

std::string_view gText;

// Only the table's own name is found: any other name is a missing file.
tqFile* ServeText(const char* name, int) {
    if (std::strcmp(name, kTableName) != 0) {
        return nullptr;
    }
    return tqtest::NewMemoryFile(gText, name);
}

// Every byte value, then all of them again backwards, so each code is packed
// after codes of many different lengths.
std::vector<std::uint8_t> MakeFixedInput() {
    std::vector<std::uint8_t> input;
    for (int b = 0; b < 256; ++b) {
        input.push_back(static_cast<std::uint8_t>(b));
    }
    for (int b = 255; b >= 0; --b) {
        input.push_back(static_cast<std::uint8_t>(b));
    }
    return input;
}

const std::vector<std::uint8_t> kFixedInput = MakeFixedInput();

void CheckEntries(const tqHuffman& h, std::size_t textSize) {
    tqfuzz::Check(h.codes.count == 256 && h.codes.data != nullptr,
                  "a table that opened has 256 entries");
    std::uint64_t bits = 0;
    for (int i = 0; i < 256; ++i) {
        const tqHuffman::defTable& e = h.codes.data[i];
        tqfuzz::Check(e.symbol == 0 || e.symbol == i, "an entry is filled only by its own symbol");
        tqfuzz::Check(e.length >= 0, "code lengths are never negative");
        tqfuzz::Check(e.length > 0 || e.code == 0, "an entry without bits has code 0");
        if (i != 0 && e.symbol == 0) {
            tqfuzz::Check(e.length == 0 && e.probability == 0.0f,
                          "an entry no line named stays all zero");
        }
        bits += static_cast<std::uint32_t>(e.length);
    }
    // Each entry's bit string is its own stretch of the text.
    tqfuzz::Check(bits <= textSize, "bit strings come from inside the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gText = std::string_view(reinterpret_cast<const char*>(data), size);
    tqFileOpenHook = ServeText;

    tqHuffman h;
    h.LoadTable("absent.txt");
    tqfuzz::Check(h.codes.count == 0, "a missing table leaves no entries");

    h.LoadTable(kTableName);
    CheckEntries(h, size);

    const int n = h.Encode(kFixedInput.data(), static_cast<int>(kFixedInput.size()));
    tqfuzz::Check(n == h.output.count && n <= h.output.capacity, "the length is what was stored");
    tqfuzz::CheckSameBytes(h.output.data, n, tqtest::ReferencePack(h.codes.data, kFixedInput),
                           "packing the loaded table");

    // A missing file afterwards keeps the loaded table as it is.
    std::vector<tqHuffman::defTable> loaded(h.codes.data, h.codes.data + 256);
    h.LoadTable("absent.txt");
    tqfuzz::Check(h.codes.count == 256 &&
                      std::memcmp(loaded.data(), h.codes.data, 256 * sizeof(loaded[0])) == 0,
                  "a missing file leaves the table as it was");
    return 0;
}
