#include "core/Memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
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

void* tqMapFileCopy(int fd, std::size_t bytes, std::size_t* mapped) {
    *mapped = 0;
#if defined(__linux__)
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || bytes == 0) {
        return nullptr;
    }
    const auto pageBytes = static_cast<std::size_t>(page);
    // One byte past the file, rounded up to whole pages: the kernel zeroes
    // the last file page beyond the end, and where the file ends on a page
    // boundary the anonymous page reserved behind it is the zero byte.
    const std::size_t length = (bytes / pageBytes + 1) * pageBytes;
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    if (mmap(block, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        munmap(block, length);
        return nullptr;
    }
    // Written, not just left zero: a page only read stays the file's own, and
    // an append to the file would show through it in place of the zero.
    static_cast<char*>(block)[bytes] = '\0';
    madvise(block, bytes, MADV_WILLNEED);
    *mapped = length;
    return block;
#else
    static_cast<void>(fd);
    static_cast<void>(bytes);
    return nullptr;
#endif
}

void tqUnmapFileCopy(void* block, std::size_t mapped) {
#if defined(__linux__)
    if (block != nullptr && mapped > 0) {
        munmap(block, mapped);
    }
#else
    static_cast<void>(block);
    static_cast<void>(mapped);
#endif
}
