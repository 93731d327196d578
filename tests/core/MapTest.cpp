/*
 * Tests the string-keyed hash map tq::tqMap and its relative tqIMap down to their internal layout.
 * A key is hashed, the hash modulo the bucket count picks a bucket, and the bucket's table, absent
 * until a first key lands there, keeps its entries sorted by full hash. GetOrInsert goes through
 * all of these steps, and the tests compare its result with what they find by walking the buckets
 * themselves. Reset empties the map and sets a new bucket count. The values of tqMap are plain
 * pointers that the map does not own.
 */
#include "core/Map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Map = tq::tqMap<void*>;

class MapTest : public ::testing::Test {
protected:
    // Bucket numbers written out in these tests are the hash modulo 17 and have to be worked out
    // again if this count changes.
    Map map{17};

    // The bucket whose table holds `node`, or -1.
    int BucketOf(const Map::defNode* node) const {
        // A bucket without entries may have no table at all, hence the null test in the inner loop
        // condition.
        for (int b = 0; b < map.buckets.count; ++b) {
            const Map::defTable* table = map.buckets.data[b];
            for (int i = 0; table != nullptr && i < table->nodes.count; ++i) {
                if (table->nodes.data[i] == node) {
                    return b;
                }
            }
        }
        return -1;
    }

    int EntryCount() const {
        int total = 0;
        for (int b = 0; b < map.buckets.count; ++b) {
            total += map.buckets.data[b] != nullptr ? map.buckets.data[b]->nodes.count : 0;
        }
        return total;
    }

    // Every table ascending by full hash as unsigned numbers.
    void ExpectBucketsSorted() const {
        for (int b = 0; b < map.buckets.count; ++b) {
            const Map::defTable* table = map.buckets.data[b];
            for (int i = 1; table != nullptr && i < table->nodes.count; ++i) {
                // Less-or-equal, because different keys may share a full hash and then sit next to
                // each other.
                EXPECT_LE(table->nodes.data[i - 1]->hash, table->nodes.data[i]->hash)
                    << "bucket " << b << " entry " << i;
            }
        }
    }

    void ExpectNoBuckets(int count) const {
        // Fatal on a mismatch, so that the loop below cannot index past the real bucket array.
        ASSERT_EQ(map.buckets.count, count);
        for (int b = 0; b < count; ++b) {
            EXPECT_EQ(map.buckets.data[b], nullptr) << "bucket " << b;
        }
    }
};

// The hash starts at 0 and for each byte becomes hash * 33 + byte in 32 unsigned bits. For "ab"
// that is 97 * 33 + 98 = 3299, and 3299 mod 17 is bucket 1. Bytes count as signed: 0xE9 is -23,
// which wraps to 4294967273. Keys that differ can meet in full, as "aB" and "b!" do at 3267.
TEST(MapHash, KeysHashAndLandInTheirBuckets) {
    struct Case {
        const char* key;
        std::uint32_t hash;
        int bucket;
        const char* why;
    };
    const Case cases[] = {
        {"", 0u, 0, "no seed: the empty key is 0"},
        {"a", 97u, 12, "one byte is its value"},
        {"ab", 3299u, 1, "97 * 33 + 98"},
        {"Acc", 74151u, 14, "three bytes"},
        {"aB", 3267u, 3, "collides with b!"},
        {"b!", 3267u, 3, "collides with aB"},
        {"Sphere", 3384912071u, 13, "wraps past 2^32; above 2^31, so the bucket needs unsigned"},
        {"Mesh", 2881037u, 13, "shares Sphere's bucket"},
        {"\xE9", 4294967273u, 12, "a byte above 0x7F counts as b - 256"},
    };
    // One map serves all rows, so later keys are also looked up among the earlier ones in shared
    // buckets such as 3, 12 and 13.
    Map map(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(tq::HashKey(c.key), c.hash) << '"' << c.key << '"';
        const Map::defNode* node = map.GetOrInsert(c.key);
        EXPECT_EQ(map.lastHash, c.hash);
        EXPECT_EQ(node->hash, c.hash);
        ASSERT_NE(map.buckets.data[c.bucket], nullptr);
        // Searches the expected bucket directly, which proves where the entry is stored and not
        // just that the map can find it again.
        EXPECT_EQ(map.buckets.data[c.bucket]->Find(c.key, c.hash), node);
    }
}

TEST_F(MapTest, NewEntryHoldsKeyCopyAndNullValue) {
    char key[] = "Acc";
    Map::defNode* node = map.GetOrInsert(key);
    // Changing the caller's buffer after the insertion shows that the entry has its own copy of
    // the text.
    key[0] = 'X';
    ASSERT_NE(node->key.str, nullptr);
    EXPECT_STREQ(node->key.str, "Acc");
    EXPECT_EQ(node->value, nullptr);
    EXPECT_EQ(map.GetOrInsert("Acc"), node);
}

TEST_F(MapTest, ExistingKeyReturnsSameEntryAndKeepsItsValue) {
    int owned = 7;
    Map::defNode* first = map.GetOrInsert("Mesh");
    first->value = &owned;
    map.GetOrInsert("Sphere");
    Map::defNode* again = map.GetOrInsert("Mesh");
    EXPECT_EQ(again, first);
    // A second GetOrInsert must not reset the value to null, since callers use the same call for
    // both lookup and creation.
    EXPECT_EQ(again->value, &owned);
    EXPECT_EQ(EntryCount(), 2);
}

TEST_F(MapTest, KeysDifferingInCaseAreDifferentEntries) {
    Map::defNode* upper = map.GetOrInsert("Acc");
    Map::defNode* lower = map.GetOrInsert("acc");
    Map::defNode* caps = map.GetOrInsert("ACC");
    EXPECT_NE(upper, lower);
    EXPECT_NE(upper, caps);
    EXPECT_NE(lower, caps);
    EXPECT_EQ(EntryCount(), 3);
    EXPECT_EQ(map.GetOrInsert("acc"), lower);
}

// With equal hashes only the key text can tell two entries apart. The third lookup passes 3267 by
// hand together with "aC", whose real hash is 3268, so that the search reaches both entries and
// has to reject them by text.
TEST_F(MapTest, FullHashCollisionKeepsBothEntriesSideBySide) {
    Map::defNode* aB = map.GetOrInsert("aB");
    Map::defNode* bang = map.GetOrInsert("b!");
    ASSERT_NE(aB, bang);
    aB->value = aB;
    bang->value = bang;
    EXPECT_EQ(map.GetOrInsert("aB")->value, aB);
    EXPECT_EQ(map.GetOrInsert("b!")->value, bang);
    // A key with the same hash but absent is not confused with either.
    EXPECT_EQ(map.buckets.data[3]->Find("aC", 3267u), nullptr);
    ASSERT_EQ(map.buckets.data[3]->nodes.count, 2);
    // LowerBound gives the first position whose hash is not below the one asked for: 0 for the
    // pair's own hash, and 2, one past the end, for the next higher number.
    EXPECT_EQ(map.buckets.data[3]->LowerBound(3267u), 0);
    EXPECT_EQ(map.buckets.data[3]->LowerBound(3268u), 2);
}

TEST_F(MapTest, BucketTableIsOrderedByUnsignedHash) {
    // Inserted larger hash first; a signed comparison would keep Sphere
    // (above 2^31) in front.
    map.GetOrInsert("Sphere");
    map.GetOrInsert("Mesh");
    const Map::defTable* table = map.buckets.data[13];
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->nodes.count, 2);
    EXPECT_STREQ(table->nodes.data[0]->key.str, "Mesh");
    EXPECT_STREQ(table->nodes.data[1]->key.str, "Sphere");
}

// The empty key is stored with a null text pointer, so a key comparison cannot hand the stored
// pointer to a string function unchecked.
TEST_F(MapTest, EmptyKeyIsAValidKeyInBucketZero) {
    Map::defNode* node = map.GetOrInsert("");
    EXPECT_EQ(BucketOf(node), 0);
    EXPECT_EQ(node->key.str, nullptr);
    EXPECT_EQ(map.GetOrInsert(""), node);
    // A stored empty key equals only the empty key.
    EXPECT_NE(map.GetOrInsert("a"), node);
}

TEST_F(MapTest, CrowdedBucketGrowsAndStaysSearchable) {
    // Forty keys of one bucket push its table past 16 and 32 entries, with
    // insertions landing in the middle.
    std::vector<std::string> keys;
    // Tries k0, k1, k2 and so on, keeping just the names that hash into bucket 5, until there are
    // forty.
    for (int i = 0; keys.size() < 40; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%d", i);
        if (tq::HashKey(key) % 17u == 5u) {
            keys.emplace_back(key);
        }
    }
    std::vector<Map::defNode*> nodes;
    for (const std::string& key : keys) {
        nodes.push_back(map.GetOrInsert(key.c_str()));
        nodes.back()->value = &nodes;
    }
    ASSERT_NE(map.buckets.data[5], nullptr);
    EXPECT_EQ(map.buckets.data[5]->nodes.count, 40);
    EXPECT_EQ(EntryCount(), 40);
    ExpectBucketsSorted();
    // Each key must still give the very node returned at its insertion: growing the table and
    // shifting its entries moves pointers to nodes, never the nodes themselves, so callers may
    // hold on to them.
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(map.GetOrInsert(keys[i].c_str()), nodes[i]) << keys[i];
    }
}

TEST_F(MapTest, BucketKeepsItsTableForLaterKeys) {
    // The hash of "a" is 97 and that of "acc" is 108999; both leave 12 when divided by 17.
    map.GetOrInsert("a");
    const Map::defTable* table = map.buckets.data[12];
    ASSERT_NE(table, nullptr);
    map.GetOrInsert("acc"); // also bucket 12: the same table gains the entry
    EXPECT_EQ(map.buckets.data[12], table);
    EXPECT_EQ(table->nodes.count, 2);
}

// All three values point at one local variable. Freeing any of them during Reset would be an
// error, as it was never allocated on the heap.
TEST_F(MapTest, ResetDropsEveryEntryButNoValue) {
    int owned = 42;
    map.GetOrInsert("Mesh")->value = &owned;
    map.GetOrInsert("")->value = &owned;
    map.GetOrInsert("aB")->value = &owned;

    map.Reset(17);

    ExpectNoBuckets(17);
    // The null value proves that this is a new entry and not the old one surviving the Reset.
    Map::defNode* fresh = map.GetOrInsert("Mesh");
    EXPECT_EQ(fresh->value, nullptr);
    EXPECT_EQ(EntryCount(), 1);
    // Still ours and intact; the sanitizer build also catches a stray free.
    EXPECT_EQ(owned, 42);
}

// A count of 0 releases the bucket array itself, and a later Reset can build it again. "Mesh" then
// moves from bucket 13 of 17 to bucket 2 of 3, as the index depends on the current count.
TEST_F(MapTest, ResetChangesTheBucketCount) {
    map.GetOrInsert("Mesh");
    map.Reset(0);
    EXPECT_EQ(map.buckets.count, 0);
    EXPECT_EQ(map.buckets.data, nullptr);

    map.Reset(3);
    ExpectNoBuckets(3);
    // 2881037 mod 3
    EXPECT_EQ(BucketOf(map.GetOrInsert("Mesh")), 2);
}

// Unlike the map above, tqIMap has a name, which starts out without text. Its buckets are also
// null until something is put into them.
TEST(IMap, BuildsResetsAndDestroysEmpty) {
    tq::tqIMap<int> map(17);
    EXPECT_EQ(map.name.str, nullptr);
    ASSERT_EQ(map.buckets.count, 17);
    for (int b = 0; b < 17; ++b) {
        EXPECT_EQ(map.buckets.data[b], nullptr);
    }
    // The sound manager's way of emptying it: Reset with its own count.
    map.Reset(map.buckets.count);
    EXPECT_EQ(map.buckets.count, 17);
    map.Reset(0);
    EXPECT_EQ(map.buckets.data, nullptr);
}

TEST(IMap, SharesTheBucketScheme) {
    tq::tqIMap<int> map(17);
    // The table is put into its bucket by hand and not deleted here, so the map is left as its
    // only holder. Insert and Find take the hash from the caller, who must pass the one that
    // belongs to the key.
    auto* table = new tq::tqIMap<int>::defTable;
    map.buckets.data[13] = table;
    tq::tqIMap<int>::defNode* sphere = table->Insert("Sphere", 3384912071u);
    table->Insert("Mesh", 2881037u);
    EXPECT_EQ(sphere->value, 0);
    EXPECT_EQ(table->Find("Sphere", 3384912071u), sphere);
    // Inserted second but stored first, because 2881037 is the smaller hash.
    EXPECT_STREQ(table->nodes.data[0]->key.str, "Mesh");
}

} // namespace
