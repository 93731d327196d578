/*
 * Checks that tqSound starts empty and that ReleaseAll and the destructor delete what it owns once
 * and in a fixed order. Each counted object logs its name when it is deleted; Fill puts something
 * into each part, and ExpectEmptied looks at the same parts afterwards.
 */
#include "engine/Sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its deletion, so a test sees every object deleted exactly once.
class CountedSound : public tqSoundBase {
public:
    CountedSound(std::vector<std::string>* log, const char* name) : log_(log), name_(name) {}
    ~CountedSound() override { log_->push_back(name_); }

private:
    std::vector<std::string>* log_;
    const char* name_;
};

class SoundTest : public ::testing::Test {
protected:
    // Outlives the tqSound objects, which are local to the cases, so their destructors can still
    // log here.
    std::vector<std::string> deleted;

    // Fills every part that ReleaseAll empties.
    void Fill(tqSound& sound) {
        sound.sounds.Add(new CountedSound(&deleted, "s0"));
        sound.sounds.Add(new CountedSound(&deleted, "s1"));
        sound.sounds2.Add(new CountedSound(&deleted, "t0"));
        sound.owned = new CountedSound(&deleted, "owned");
        sound.values.Add(1);
        sound.values2.Add(2);
        // A reference to the bucket's pointer, so that the new table is stored in the map itself.
        // The bucket is filled directly and need not be the one that the key's hash selects.
        auto*& table = sound.map.buckets.data[3];
        table = new tq::tqIMap<int>::defTable;
        table->Insert("key", tq::HashKey("key"))->value = 7;
    }

    static void ExpectEmptied(const tqSound& sound) {
        // The 17 buckets stay after a release; only the tables they point to go.
        EXPECT_EQ(sound.map.buckets.count, 17);
        for (int b = 0; b < sound.map.buckets.count; ++b) {
            EXPECT_EQ(sound.map.buckets.data[b], nullptr) << "bucket " << b;
        }
        for (const tq::List<tqSoundBase*>* list : {&sound.sounds, &sound.sounds2}) {
            EXPECT_EQ(list->count, 0);
            EXPECT_EQ(list->data, nullptr);
        }
        for (const tq::List<int>* list : {&sound.values, &sound.values2}) {
            EXPECT_EQ(list->count, 0);
            EXPECT_EQ(list->capacity, 0);
            EXPECT_EQ(list->data, nullptr);
        }
        EXPECT_EQ(sound.owned, nullptr);
    }
};

TEST_F(SoundTest, StartsEmptyWithItsTwoIntegers) {
    tqSound sound;
    EXPECT_EQ(sound.value1, 0);
    EXPECT_EQ(sound.value2, 100);
    ExpectEmptied(sound);
}

TEST_F(SoundTest, ReleaseAllDeletesEveryOwnedObjectOnceInOrder) {
    tqSound sound;
    Fill(sound);
    sound.ReleaseAll();
    // Each list from its last element to its first, the first list first.
    EXPECT_EQ(deleted, (std::vector<std::string>{"s1", "s0", "t0", "owned"}));
    ExpectEmptied(sound);

    sound.ReleaseAll();
    EXPECT_EQ(deleted.size(), 4u);
    ExpectEmptied(sound);
}

TEST_F(SoundTest, DestructionReleasesWhatIsLeft) {
    {
        // The inner scope ends this object's life before the check, without a call to ReleaseAll.
        tqSound sound;
        Fill(sound);
    }
    EXPECT_EQ(deleted, (std::vector<std::string>{"s1", "s0", "t0", "owned"}));
}

} // namespace
