/*
 * Replaces the program's global operator new and delete with malloc and free plus two running
 * totals; an AllocationCounter only remembers the totals at its construction and reports
 * differences from them.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gNews{0};
std::atomic<long> gDeletes{0};

void Release(void* p) noexcept {
    // delete of a null pointer may reach here and frees nothing.
    if (p != nullptr) {
        gDeletes.fetch_add(1, std::memory_order_relaxed);
        std::free(p);
    }
}
} // namespace

void* operator new(std::size_t size) {
    gNews.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhaustion here, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void operator delete(void* p) noexcept {
    Release(p);
}

void operator delete[](void* p) noexcept {
    Release(p);
}

void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

namespace tqtest {

AllocationCounter::AllocationCounter() : news_(gNews.load()), deletes_(gDeletes.load()) {}

AllocationCounter::~AllocationCounter() = default;

long AllocationCounter::Count() const {
    return gNews.load() - news_;
}

long AllocationCounter::Live() const {
    // Three news and two deletes since construction give 3 - 2 = 1.
    return Count() - (gDeletes.load() - deletes_);
}

} // namespace tqtest
