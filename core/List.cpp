/*
 * Provides the raw storage behind tq::List: the byte size is checked first, and an oversize
 * request is left to fail in operator new.
 */
#include "core/List.h"

#include "core/Memory.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace tq::detail {

std::size_t ListByteSize(std::int32_t count, std::size_t elementSize) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * elementSize;
    // The sign needs its own test, as a negative count becomes a huge unsigned factor; 2^30
    // elements of 4 bytes make 2^32, one too many.
    const bool fits = count >= 0 && bytes <= std::numeric_limits<std::uint32_t>::max();
    return fits ? static_cast<std::size_t>(bytes) : std::numeric_limits<std::size_t>::max();
}

void* ListAllocate(std::int32_t count, std::size_t elementSize) {
    const std::size_t bytes = ListByteSize(count, elementSize);
    void* storage = ::operator new(bytes);
    tqAdviseLargeBlock(storage, bytes);
    return storage;
}

void ListRelease(void* storage) noexcept {
    ::operator delete(storage);
}

void ListFreeRaw(void* buffer) noexcept {
    std::free(buffer);
}

} // namespace tq::detail
