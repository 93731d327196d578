#include "core/Map.h"

#include <cstring>

namespace tq {

std::uint32_t HashKey(const char* key) {
    assert(key != nullptr);
    std::uint32_t h = 0;
    for (const char* p = key; *p != '\0'; ++p) {
        // Bytes above 0x7F count as negative (b - 256); converting that to
        // unsigned is the intended modulo 2^32.
        const auto b = static_cast<std::int32_t>(static_cast<signed char>(*p));
        h = h * 33u + static_cast<std::uint32_t>(b);
    }
    return h;
}

namespace detail {

std::int32_t MapLowerBound(const void* nodes, std::int32_t count, MapEntryAt at,
                           std::uint32_t hash) {
    std::int32_t lo = 0;
    std::int32_t hi = count;
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (at(nodes, mid).hash < hash) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

std::int32_t MapFind(const void* nodes, std::int32_t count, MapEntryAt at, const char* key,
                     std::uint32_t hash) {
    for (std::int32_t p = MapLowerBound(nodes, count, at, hash);
         p < count && at(nodes, p).hash == hash; ++p) {
        // An empty key is stored without text, so it compares as "".
        const char* stored = at(nodes, p).key.str;
        if (std::strcmp(stored != nullptr ? stored : "", key) == 0) {
            return p;
        }
    }
    return -1;
}

std::int32_t MapBucket(std::uint32_t hash, std::int32_t count) {
    assert(count > 0);
    return static_cast<std::int32_t>(hash % static_cast<std::uint32_t>(count));
}

} // namespace detail

} // namespace tq
