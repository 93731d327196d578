#include "particles/Register.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

tqRegister::~tqRegister() {
    Clear();
}

void tqRegister::Register(const char* name, void* factory) {
    assert(name != nullptr);
    // Cleared registers are on their way out, but a registration after a
    // mid-run Shutdown must not divide by a bucket count of zero.
    if (factories.buckets.count == 0) {
        factories.Reset(17);
    }
    factories.GetOrInsert(name)->value = factory;

    const std::size_t size = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(copy, name, size);
    names.Add(copy);
}

void tqRegister::Clear() {
    factories.buckets.DeleteAll();
    names.FreeAll();
}

void* tqRegister::Lookup(const char* name) const {
    if (name == nullptr || factories.buckets.count == 0) {
        return nullptr;
    }
    const std::uint32_t hash = tq::HashKey(name);
    const auto* table =
        factories.buckets.data[tq::detail::MapBucket(hash, factories.buckets.count)];
    if (table == nullptr) {
        return nullptr;
    }
    const auto* node = table->Find(name, hash);
    return node != nullptr ? node->value : nullptr;
}
