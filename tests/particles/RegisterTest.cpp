/*
 * Checks the register that maps type names to factories, first on fresh registers filled with
 * dummy functions, then on the two global ones. A register keeps two structures: a hash table of
 * 17 buckets, where a name has one entry, and a list of names in registration order, where a
 * repeated name appears again. The tests read both directly, so they notice a stray entry or table
 * that Lookup alone would not show. The global tests register nothing, because other tests rely on
 * the same tables.
 */
#include "particles/Register.h"

#include "particles/Emitter.h"
#include "particles/Force.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Two distinguishable factories; the register only stores them.
tqForce* FirstFactory() {
    // The body is not run by these tests: they look up and compare addresses, and call Create only
    // on the global registers.
    return nullptr;
}
tqForce* SecondFactory() {
    return nullptr;
}
void* First() {
    // A function pointer does not convert to void* implicitly, hence the cast.
    return reinterpret_cast<void*>(&FirstFactory);
}
void* Second() {
    return reinterpret_cast<void*>(&SecondFactory);
}

class RegisterTest : public ::testing::Test {
protected:
    tqRegister reg;

    // Sums the nodes over all buckets. A bucket that never received a name has a null table and
    // counts as 0, and after Clear there are no buckets, so the loop does not run.
    int EntryCount() const {
        int total = 0;
        for (int b = 0; b < reg.factories.buckets.count; ++b) {
            const auto* table = reg.factories.buckets.data[b];
            total += table != nullptr ? table->nodes.count : 0;
        }
        return total;
    }

    // The bucket holding an entry keyed `name`, or -1.
    int BucketOf(const char* name) const {
        // Walks the stored nodes instead of asking Lookup, so the result shows where the hash put
        // the name and does not depend on the search under test.
        for (int b = 0; b < reg.factories.buckets.count; ++b) {
            const auto* table = reg.factories.buckets.data[b];
            for (int i = 0; table != nullptr && i < table->nodes.count; ++i) {
                const char* key = table->nodes.data[i]->key.str;
                if (key != nullptr && std::strcmp(key, name) == 0) {
                    return b;
                }
            }
        }
        return -1;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int i = 0; i < reg.names.count; ++i) {
            out.emplace_back(reg.names.data[i]);
        }
        return out;
    }

    // Capacity and data are checked besides the count: the list must have given its storage back,
    // not merely have been set to length 0.
    void ExpectEmpty() const {
        EXPECT_EQ(EntryCount(), 0);
        EXPECT_EQ(reg.names.count, 0);
        EXPECT_EQ(reg.names.capacity, 0);
        EXPECT_EQ(reg.names.data, nullptr);
    }
};

TEST_F(RegisterTest, TypeNamesFallIntoTheirBuckets) {
    struct Case {
        const char* name;
        int bucket;
    };
    // The force names spread over six buckets; of the emitter names,
    // "Sphere" and "Mesh" share one.
    const Case cases[] = {
        {"Acc", 14},    {"Push", 9},   {"Gravity", 7}, {"Twirl", 13}, {"Rotate", 12},
        {"Wave", 10},   {"Line", 3},   {"Rect", 2},    {"Plane", 9},  {"Disk", 12},
        {"Sphere", 13}, {"Points", 1}, {"Mesh", 13},
    };
    // All names go in before the first check, so names sharing a bucket must survive each other:
    // "Push" and "Plane" in 9, "Rotate" and "Disk" in 12, "Twirl", "Sphere" and "Mesh" in 13. The
    // 13 entries thus lie in nine buckets.
    for (const Case& c : cases) {
        reg.Register(c.name, First());
    }
    ASSERT_EQ(reg.factories.buckets.count, 17);
    for (const Case& c : cases) {
        EXPECT_EQ(BucketOf(c.name), c.bucket) << c.name;
        EXPECT_EQ(reg.Lookup(c.name), First()) << c.name;
    }
    EXPECT_EQ(EntryCount(), 13);
}

TEST_F(RegisterTest, SecondRegistrationReplacesInPlaceAndListsTheNameTwice) {
    for (const char* name : {"Acc", "Push", "Gravity", "Twirl", "Rotate", "Wave"}) {
        reg.Register(name, First());
    }
    reg.Register("Acc", Second());

    // The seventh call finds "Acc" and swaps its factory, so the table stays at 6 entries while
    // the list grows to 7 names.
    EXPECT_EQ(EntryCount(), 6);
    EXPECT_EQ(reg.Lookup("Acc"), Second());
    EXPECT_EQ(reg.Lookup("Push"), First());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Acc", "Push", "Gravity", "Twirl", "Rotate",
                                                 "Wave", "Acc"}));
    // Two separate copies, each freed once by Clear.
    EXPECT_NE(reg.names.data[0], reg.names.data[6]);
}

TEST_F(RegisterTest, LookupIsCaseSensitiveAndNeverInserts) {
    reg.Register("Acc", First());
    // Differences in case, a shorter name, a trailing blank, the empty name and an unregistered
    // one: the whole key must match byte for byte.
    for (const char* other : {"acc", "ACC", "Ac", "Acc ", "", "Wave"}) {
        EXPECT_EQ(reg.Lookup(other), nullptr) << '"' << other << '"';
    }
    EXPECT_EQ(reg.Lookup(nullptr), nullptr);
    EXPECT_EQ(EntryCount(), 1);
    // "Wave" hashes to an empty bucket: the lookup left it without a table.
    EXPECT_EQ(reg.factories.buckets.data[10], nullptr);
}

TEST_F(RegisterTest, ANullNameIsRefusedWithNoEntryAndNoName) {
    reg.Register("Acc", First());
    reg.Register(nullptr, Second());
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_EQ(Names(), std::vector<std::string>{"Acc"});
    EXPECT_EQ(reg.Lookup("Acc"), First());
    // On an empty register, too: no bucket table is made for it.
    tqRegister empty;
    empty.Register(nullptr, First());
    EXPECT_EQ(empty.names.count, 0);
    for (int b = 0; b < empty.factories.buckets.count; ++b) {
        EXPECT_EQ(empty.factories.buckets.data[b], nullptr) << "bucket " << b;
    }
}

TEST_F(RegisterTest, KeepsItsOwnCopiesOfTheNames) {
    char name[] = "Gravity";
    reg.Register(name, First());
    // Overwrites the caller's array with a name of the same length. Had the register kept the
    // pointer, both its list and its key would now read "Xravity".
    std::strcpy(name, "Xravity");

    EXPECT_EQ(Names(), std::vector<std::string>{"Gravity"});
    EXPECT_EQ(reg.Lookup("Gravity"), First());
    EXPECT_EQ(reg.Lookup("Xravity"), nullptr);
}

TEST_F(RegisterTest, NamesGrowLikeEveryList) {
    for (int i = 0; i < 17; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "T%d", i);
        reg.Register(name, First());
        // The first 16 names (i = 0 to 15) fit the initial capacity of 16; the 17th (i = 16)
        // doubles it to 32.
        EXPECT_EQ(reg.names.capacity, i < 16 ? 16 : 32) << i;
    }
}

TEST_F(RegisterTest, ClearEmptiesOnceAndAgainHarmlessly) {
    reg.Register("Line", First());
    reg.Register("Rect", Second());
    reg.Clear();
    ExpectEmpty();
    // The bucket array itself is gone, so the lookup below must cope with having no bucket to hash
    // into.
    EXPECT_EQ(reg.factories.buckets.count, 0);
    EXPECT_EQ(reg.Lookup("Line"), nullptr);

    reg.Clear(); // frees nothing twice (the sanitizer build would say)
    ExpectEmpty();
}

TEST_F(RegisterTest, ClearOnAnEmptyRegisterDoesNothing) {
    reg.Clear();
    ExpectEmpty();
}

TEST_F(RegisterTest, RegisteringAfterClearStartsAfreshWith17Buckets) {
    reg.Register("Line", First());
    reg.Clear();
    reg.Register("Rect", Second());
    // The count went from 17 to 0 in Clear; the next registration has to make the buckets again
    // before it can store anything.
    EXPECT_EQ(reg.factories.buckets.count, 17);
    EXPECT_EQ(reg.Lookup("Rect"), Second());
    EXPECT_EQ(reg.Lookup("Line"), nullptr);
    EXPECT_EQ(Names(), std::vector<std::string>{"Rect"});
}

// Does the work of the fixture's Names for a register passed in, as the global registers are not
// members of the fixture.
std::vector<std::string> NamesOf(const tqRegister& reg) {
    std::vector<std::string> out;
    for (int i = 0; i < reg.names.count; ++i) {
        out.emplace_back(reg.names.data[i]);
    }
    return out;
}

int EntriesOf(const tqRegister& reg) {
    int total = 0;
    for (int b = 0; b < reg.factories.buckets.count; ++b) {
        const auto* table = reg.factories.buckets.data[b];
        total += table != nullptr ? table->nodes.count : 0;
    }
    return total;
}

// Nothing here fills the registers: both must be complete before the first test runs. The order is
// part of the check, so a type registered elsewhere in the sequence changes the expected list.
TEST(GlobalRegisters, HoldTheirTablesInRegistrationOrder) {
    EXPECT_EQ(NamesOf(g_tqForceRegister),
              (std::vector<std::string>{"Acc", "Push", "Gravity", "Twirl", "Rotate", "Wave"}));
    EXPECT_EQ(EntriesOf(g_tqForceRegister), 6);
    EXPECT_EQ(g_tqForceRegister.factories.buckets.count, 17);
    EXPECT_EQ(
        NamesOf(g_tqEmitterRegister),
        (std::vector<std::string>{"Line", "Rect", "Plane", "Disk", "Sphere", "Points", "Mesh"}));
    EXPECT_EQ(EntriesOf(g_tqEmitterRegister), 7);
    EXPECT_EQ(g_tqEmitterRegister.factories.buckets.count, 17);
}

// Each name makes an object of its own type in its default state.
TEST(GlobalRegisters, EveryNameMakesItsOwnType) {
    for (int i = 0; i < g_tqForceRegister.names.count; ++i) {
        // The register's own list drives the loop, so a newly registered type is covered without a
        // change here. A name tied to another type's factory fails at TypeName.
        const char* name = g_tqForceRegister.names.data[i];
        tqForce* force = g_tqForceRegister.Create(name);
        ASSERT_NE(force, nullptr) << name;
        EXPECT_STREQ(force->TypeName(), name);
        EXPECT_EQ(force->origin, nullptr) << name;
        // Create hands over a new object, which the caller must delete.
        delete force;
    }
    for (int i = 0; i < g_tqEmitterRegister.names.count; ++i) {
        const char* name = g_tqEmitterRegister.names.data[i];
        tqEmitter* emitter = g_tqEmitterRegister.Create(name);
        ASSERT_NE(emitter, nullptr) << name;
        EXPECT_STREQ(emitter->TypeName(), name);
        delete emitter;
    }
    // GForce belongs to the derived class, while Create returns the base pointer. The cast gives
    // null for any other type, and the assertion then stops the test before the field is read.
    auto* gravity = dynamic_cast<tqForceGravity*>(g_tqForceRegister.Create("Gravity"));
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->GForce, 100.0f);
    delete gravity;
}

TEST(GlobalRegisters, UnregisteredNamesMakeNothingAndAddNothing) {
    // A force name is no emitter name, and names keep their letter case.
    for (const char* name : {"Gravity", "line", "DISK", "Unknown", ""}) {
        EXPECT_EQ(g_tqEmitterRegister.Create(name), nullptr) << name;
    }
    for (const char* name : {"Line", "acc", "Gravity ", ""}) {
        EXPECT_EQ(g_tqForceRegister.Create(name), nullptr) << name;
    }
    // The same counts as before the failed calls: an unknown name leaves no entry behind.
    EXPECT_EQ(EntriesOf(g_tqForceRegister), 6);
    EXPECT_EQ(EntriesOf(g_tqEmitterRegister), 7);
}

} // namespace
