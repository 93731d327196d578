#include "core/Memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void tqAdviseLargeBlock(void* block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    // Only pages wholly inside the block: the allocator may keep its own
    // data right before or after it.
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (block != nullptr && end > first) {
        // Only a hint: where the kernel refuses, the pages are the usual ones.
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#else
    static_cast<void>(block);
    static_cast<void>(bytes);
#endif
}
