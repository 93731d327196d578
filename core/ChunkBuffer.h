// tqChunkBuffer: the byte buffer that serialized records and mesh chunks are
// written to and read from, with a current position that every operation
// advances. It runs over caller memory (never freed by it; the const form
// refuses writes) or, default-constructed, over storage of its own that grows
// as it is written. Every read and write is bounded by `end`: one that would
// pass it returns false and moves nothing. Growing may move the storage, so
// pointers into a growing buffer are stale after the next write.
#pragma once

#include "core/List.h"

#include <cstdint>

class tqChunkBuffer {
public:
    char* position = nullptr; // the current byte; begin <= position <= end
    char* begin = nullptr;    // first byte of the buffer
    char* end = nullptr;      // one past the last readable byte (written bytes, when growing)

    // Growing, empty: writes make room, reads see what has been written.
    tqChunkBuffer() = default;
    // Over `size` bytes of caller memory, position at the first.
    tqChunkBuffer(void* data, std::int32_t size);
    // Read-only over caller memory: every write returns false.
    tqChunkBuffer(const void* data, std::int32_t size);
    tqChunkBuffer(const tqChunkBuffer&) = delete;
    tqChunkBuffer& operator=(const tqChunkBuffer&) = delete;
    virtual ~tqChunkBuffer() = default;

    std::int32_t Offset() const;    // position - begin
    std::int32_t Remaining() const; // end - position: bytes a read may take
    std::int32_t Size() const;      // end - begin
    bool Growing() const { return growing; }
    bool Writable() const { return writable; }
    // Sets the position to `offset` bytes from begin; false past the end.
    bool Seek(std::int32_t offset);

    // True when n bytes can be written at the position; a growing buffer
    // grows to make them. Writers of a whole record ask first, so that a
    // record that does not fit leaves no partial bytes behind.
    bool MakeRoom(std::int32_t n);

    // Each writes at the position and advances it, or returns false and
    // changes nothing. Integers and floats are little-endian.
    bool WriteBytes(const void* bytes, std::int32_t n);
    bool WriteZeros(std::int32_t n);
    bool WriteU32(std::uint32_t value);
    bool WriteI32(std::int32_t value);
    bool WriteFloat(float value);
    // The text and its zero byte; a null text writes one zero byte.
    bool WriteName(const char* name);

    // Each reads at the position and advances it, or returns false and
    // changes nothing, the destination included.
    bool ReadBytes(void* bytes, std::int32_t n);
    bool ReadU32(std::uint32_t& value);
    bool ReadI32(std::int32_t& value);
    bool ReadFloat(float& value);
    bool Skip(std::int32_t n);
    // Steps over a zero-terminated text and its zero; false when no zero
    // byte lies before the end.
    bool SkipName();
    // The byte count of the zero-terminated text at the position, its zero
    // included, or 0 when no zero byte lies before the end. Moves nothing.
    std::int32_t NameLength() const;

    // Little-endian values at any address, whatever the host's byte order.
    static std::uint32_t LoadU32(const void* at);
    static void StoreU32(void* at, std::uint32_t value);

private:
    tq::List<char> storage; // a growing buffer's bytes; count is the written size
    bool growing = true;
    bool writable = true;
};
