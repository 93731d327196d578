// tq::tqMap<V> and tq::tqIMap<V>: string-keyed hash maps with a bucket count
// fixed at construction; each bucket is null or a defTable of entries sorted
// by full 32-bit hash. The map owns its tables, entries and key copies, NEVER
// the values. Only GetOrInsert and Reset allocate. Keys are case-sensitive,
// and GetOrInsert needs at least one bucket: never call it after Reset(0).
#pragma once

#include "core/List.h"
#include "core/Str.h"

#include <cassert>
#include <cstdint>

namespace tq {

// h = h * 33 + byte over the key, bytes taken as signed, modulo 2^32; "" is 0.
std::uint32_t HashKey(const char* key);

namespace detail {

// What the shared bucket search reads of an entry, whatever its value type.
struct MapEntry {
    std::uint32_t hash = 0; // full hash of key, not reduced by the bucket count
    TQSTR key;              // the map's own copy; str is null for the empty key
};

// Entry i of a bucket's node array: one out-of-line search serves every
// instantiation without treating a defNode* array as a MapEntry* array.
using MapEntryAt = const MapEntry& (*)(const void* nodes, std::int32_t i);

// First index whose hash is not below `hash` (unsigned), or count.
std::int32_t MapLowerBound(const void* nodes, std::int32_t count, MapEntryAt at,
                           std::uint32_t hash);
// Index of the entry with exactly this key, or -1.
std::int32_t MapFind(const void* nodes, std::int32_t count, MapEntryAt at, const char* key,
                     std::uint32_t hash);
// hash mod count, both unsigned, so never negative; count must be positive.
std::int32_t MapBucket(std::uint32_t hash, std::int32_t count);

// The bucket scheme both maps share.
template <class V> class HashBuckets {
public:
    struct defNode : MapEntry {
        V value{}; // not owned: the map never frees or dereferences it
    };

    class defTable {
    public:
        tq::List<defNode*> nodes; // owned; ascending hash, equal hashes adjacent

        defTable() = default;
        defTable(const defTable&) = delete;
        defTable& operator=(const defTable&) = delete;
        virtual ~defTable() { nodes.DeleteAll(); }

        std::int32_t LowerBound(std::uint32_t hash) const {
            return MapLowerBound(nodes.data, nodes.count, &At, hash);
        }

        defNode* Find(const char* key, std::uint32_t hash) const {
            const std::int32_t i = MapFind(nodes.data, nodes.count, &At, key, hash);
            return i < 0 ? nullptr : nodes.data[i];
        }

        // Does not look for an existing entry: callers Find first.
        defNode* Insert(const char* key, std::uint32_t hash) {
            auto* node = new defNode;
            node->hash = hash;
            node->key.Set(key);
            nodes.InsertAt(LowerBound(hash), node);
            return node;
        }

    private:
        static const MapEntry& At(const void* nodes, std::int32_t i) {
            return *static_cast<defNode* const*>(nodes)[i];
        }
    };

    std::uint32_t lastHash = 0;  // hash of the key last given to GetOrInsert
    tq::List<defTable*> buckets; // count is the bucket count; null = empty bucket

    explicit HashBuckets(std::int32_t count) { Reset(count); }
    HashBuckets(const HashBuckets&) = delete;
    HashBuckets& operator=(const HashBuckets&) = delete;
    virtual ~HashBuckets() { buckets.DeleteAll(); }

    // Drops every table and entry (values untouched), then makes `count`
    // empty buckets; Reset(0) leaves no bucket array at all.
    void Reset(std::int32_t count) {
        assert(count >= 0);
        buckets.DeleteAll();
        buckets.Resize(count);
        for (std::int32_t i = 0; i < count; ++i) {
            buckets.data[i] = nullptr;
        }
    }
};

} // namespace detail

template <class V> class tqMap : public detail::HashBuckets<V> {
public:
    using defNode = typename detail::HashBuckets<V>::defNode;
    using defTable = typename detail::HashBuckets<V>::defTable;

    explicit tqMap(std::int32_t count) : detail::HashBuckets<V>(count) {}

    // The entry for `key` (not null), created with a value-initialised value
    // when absent. The caller reads or assigns its value.
    defNode* GetOrInsert(const char* key) {
        assert(key != nullptr && this->buckets.count > 0);
        this->lastHash = HashKey(key);
        defTable*& table =
            this->buckets.data[detail::MapBucket(this->lastHash, this->buckets.count)];
        if (table == nullptr) {
            table = new defTable;
        }
        defNode* found = table->Find(key, this->lastHash);
        return found != nullptr ? found : table->Insert(key, this->lastHash);
    }
};

// Same scheme with integer values; the framework only builds, resets and
// destroys it, so it offers no entry operation of its own.
template <class V> class tqIMap : public detail::HashBuckets<V> {
public:
    using defNode = typename detail::HashBuckets<V>::defNode;
    using defTable = typename detail::HashBuckets<V>::defTable;

    TQSTR name; // constructed empty, destroyed with the map; nothing uses it

    explicit tqIMap(std::int32_t count) : detail::HashBuckets<V>(count) {}
};

} // namespace tq
