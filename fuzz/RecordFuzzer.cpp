// The record reader on arbitrary bytes: the first byte is the number of
// payload floats (0 to 31), the rest the record. A refused read changes
// neither the floats nor the position and is refused for a reason (no zero
// byte, or too few bytes); an accepted one advances by the record's size and
// writes back byte for byte. The rest of the input, as text, goes through the
// property parsers.
#include "core/ChunkBuffer.h"
#include "fuzz/FuzzCheck.h"
#include "particles/Record.h"
#include "particles/Value.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 16) {
        return 0;
    }
    const int floats = data[0] & 31;
    const auto recordSize = static_cast<std::int32_t>(size - 1);
    const char* record = reinterpret_cast<const char*>(data + 1);
    tqChunkBuffer buffer(static_cast<const void*>(record), recordSize);

    float values[31];
    for (float& value : values) {
        value = 42.0f;
    }
    const void* zero = std::memchr(record, 0, static_cast<std::size_t>(recordSize));
    const std::int32_t nameField =
        zero == nullptr ? 0
                        : static_cast<std::int32_t>(static_cast<const char*>(zero) - record) + 1;
    const bool fits = zero != nullptr && recordSize - nameField >= 4 * floats;

    if (!ReadRecord(&buffer, values, floats)) {
        tqfuzz::Check(!fits, "a whole record is read");
        tqfuzz::Check(buffer.Offset() == 0, "a refused record keeps the position");
        for (const float value : values) {
            tqfuzz::Check(value == 42.0f, "a refused record changes no value");
        }
    } else {
        tqfuzz::Check(fits, "a cut record is refused");
        tqfuzz::Check(buffer.Offset() == RecordSize(record, floats),
                      "the position passes the record");
        tqChunkBuffer out;
        tqfuzz::Check(WriteRecord(&out, record, values, floats), "a growing buffer has room");
        tqfuzz::Check(out.Size() == buffer.Offset() &&
                          std::memcmp(out.begin, record, static_cast<std::size_t>(out.Size())) == 0,
                      "the record writes back byte for byte");
    }

    // Property texts: the bytes after the record as one writable text.
    std::string text(record, static_cast<std::size_t>(recordSize));
    text.push_back('\0');
    float v[3] = {1, 2, 3};
    const char* shown = ParseVector(v, text.data());
    tqfuzz::Check(shown != nullptr && std::strlen(shown) < 4096, "a vector shows as text");
    float scalar = 0;
    shown = ParseScalar(&scalar, nameField > 0 ? record : "");
    tqfuzz::Check(shown != nullptr, "a scalar shows as text");
    return 0;
}
