/*
 * Reads and writes raw bytes, 32-bit values and zero-terminated names through one cursor over a
 * block of memory. The state is three pointers with begin <= position <= end, and reads and writes
 * share the same position. Each write first asks MakeRoom, which refuses read-only buffers and
 * extends the block only when growing is set, while reads check Remaining instead. A call that
 * returns false has left position where it was.
 */
#include "core/ChunkBuffer.h"

#include <cstring>

// A null area or a negative size gives a buffer without room.
tqChunkBuffer::tqChunkBuffer(void* data, std::int32_t size)
    : position(static_cast<char*>(data)), begin(static_cast<char*>(data)),
      end(data != nullptr && size > 0 ? static_cast<char*>(data) + size : static_cast<char*>(data)),
      growing(false) {}

// The const form keeps the caller's bytes read-only by refusing writes; the
// pointers are plain char* only so that both forms share one reader.
tqChunkBuffer::tqChunkBuffer(const void* data, std::int32_t size)
    : tqChunkBuffer(const_cast<void*>(data), size) {
    // Set in the body because a delegating constructor cannot also initialise members.
    writable = false;
}

std::int32_t tqChunkBuffer::Offset() const {
    return static_cast<std::int32_t>(position - begin);
}

std::int32_t tqChunkBuffer::Remaining() const {
    return static_cast<std::int32_t>(end - position);
}

std::int32_t tqChunkBuffer::Size() const {
    return static_cast<std::int32_t>(end - begin);
}

// The end itself is a valid target: there Remaining is 0, so a growing buffer can append.
bool tqChunkBuffer::Seek(std::int32_t offset) {
    if (offset < 0 || offset > Size()) {
        return false;
    }
    position = begin + offset;
    return true;
}

// Makes n bytes available at position, without moving it. Only the part past end is new: at offset
// 96 of 100 bytes, n = 10 gives need = 106 and zeroes 6 bytes.
bool tqChunkBuffer::MakeRoom(std::int32_t n) {
    if (!writable || n < 0) {
        return false;
    }
    if (n <= Remaining()) {
        return true;
    }
    if (!growing) {
        return false;
    }
    const std::int32_t offset = Offset();
    // Compared by subtraction because offset + n could overflow.
    if (n > INT32_MAX - offset) {
        return false;
    }
    const std::int32_t need = offset + n;
    if (need > storage.capacity) {
        // Doubling from at least 64 keeps repeated small writes from reserving each time; capacity
        // 64 and need 200 give 128, then 256. Past INT32_MAX / 2 the step goes straight to
        // INT32_MAX, which need cannot exceed.
        std::int32_t grown = storage.capacity < 64 ? 64 : storage.capacity;
        while (grown < need) {
            grown = grown > INT32_MAX / 2 ? INT32_MAX : 2 * grown;
        }
        storage.Reserve(grown);
    }
    // New bytes are zero until written, so a growing buffer never exposes
    // uninitialised storage through `end`.
    std::memset(storage.data + storage.count, 0, static_cast<std::size_t>(need - storage.count));
    storage.count = need;
    // The pointers are rebuilt from the saved offset, since Reserve may have moved the storage.
    begin = storage.data;
    position = begin + offset;
    end = begin + need;
    return true;
}

bool tqChunkBuffer::WriteBytes(const void* bytes, std::int32_t n) {
    if (!MakeRoom(n)) {
        return false;
    }
    if (n > 0) {
        std::memcpy(position, bytes, static_cast<std::size_t>(n));
        position += n;
    }
    return true;
}

bool tqChunkBuffer::WriteZeros(std::int32_t n) {
    if (!MakeRoom(n)) {
        return false;
    }
    if (n > 0) {
        std::memset(position, 0, static_cast<std::size_t>(n));
        position += n;
    }
    return true;
}

bool tqChunkBuffer::WriteU32(std::uint32_t value) {
    unsigned char bytes[4];
    StoreU32(bytes, value);
    return WriteBytes(bytes, 4);
}

bool tqChunkBuffer::WriteI32(std::int32_t value) {
    return WriteU32(static_cast<std::uint32_t>(value));
}

bool tqChunkBuffer::WriteFloat(float value) {
    static_assert(sizeof(float) == 4, "records store IEEE-754 single-precision floats");
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return WriteU32(bits);
}

// The terminator is written too, and a null name becomes a lone zero byte, the same as an empty
// one.
bool tqChunkBuffer::WriteName(const char* name) {
    if (name == nullptr) {
        return WriteZeros(1);
    }
    const std::size_t length = std::strlen(name);
    // Leaves room for the + 1 below to fit in 32 bits.
    if (length >= static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    return WriteBytes(name, static_cast<std::int32_t>(length) + 1);
}

// All or nothing: a request beyond the end copies no bytes.
bool tqChunkBuffer::ReadBytes(void* bytes, std::int32_t n) {
    if (n < 0 || n > Remaining()) {
        return false;
    }
    if (n > 0) {
        std::memcpy(bytes, position, static_cast<std::size_t>(n));
        position += n;
    }
    return true;
}

bool tqChunkBuffer::ReadU32(std::uint32_t& value) {
    if (Remaining() < 4) {
        return false;
    }
    value = LoadU32(position);
    position += 4;
    return true;
}

bool tqChunkBuffer::ReadI32(std::int32_t& value) {
    std::uint32_t bits = 0;
    if (!ReadU32(bits)) {
        return false;
    }
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool tqChunkBuffer::ReadFloat(float& value) {
    std::uint32_t bits = 0;
    if (!ReadU32(bits)) {
        return false;
    }
    std::memcpy(&value, &bits, 4);
    return true;
}

bool tqChunkBuffer::Skip(std::int32_t n) {
    if (n < 0 || n > Remaining()) {
        return false;
    }
    position += n;
    return true;
}

// Counts the terminator, so "ab" gives 3 and an empty name 1. 0 means no terminator before end,
// which SkipName treats as failure.
std::int32_t tqChunkBuffer::NameLength() const {
    const std::int32_t left = Remaining();
    if (left <= 0) {
        return 0;
    }
    const void* zero = std::memchr(position, 0, static_cast<std::size_t>(left));
    if (zero == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(static_cast<const char*>(zero) - position) + 1;
}

bool tqChunkBuffer::SkipName() {
    const std::int32_t length = NameLength();
    return length > 0 && Skip(length);
}

// Least significant byte first, whatever the host's byte order, and at any alignment. Unsigned
// bytes prevent sign extension.
std::uint32_t tqChunkBuffer::LoadU32(const void* at) {
    const auto* b = static_cast<const unsigned char*>(at);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The inverse of LoadU32: 0x11223344 is stored as 44 33 22 11.
void tqChunkBuffer::StoreU32(void* at, std::uint32_t value) {
    auto* b = static_cast<unsigned char*>(at);
    b[0] = static_cast<unsigned char>(value);
    b[1] = static_cast<unsigned char>(value >> 8);
    b[2] = static_cast<unsigned char>(value >> 16);
    b[3] = static_cast<unsigned char>(value >> 24);
}
