// tqSound: the sound manager shell the interface singleton holds. Nothing in
// this program fills it; it is built, emptied and destroyed. It owns the
// objects in both sound lists and `owned`, and deletes them through their
// virtual destructors; it allocates only for its 17-bucket map.
#pragma once

#include "core/List.h"
#include "core/Map.h"

#include <cstdint>

// What the manager's lists hold; no class of this program implements it.
class tqSoundBase {
public:
    tqSoundBase() = default;
    tqSoundBase(const tqSoundBase&) = delete;
    tqSoundBase& operator=(const tqSoundBase&) = delete;
    virtual ~tqSoundBase();
};

class tqSound {
public:
    unsigned char block[128] = {}; // touched by no operation
    std::int32_t value1 = 0;
    std::int32_t value2 = 100;
    tqSoundBase* owned = nullptr; // deleted by ReleaseAll
    tq::tqIMap<int> map{17};
    tq::List<tqSoundBase*> sounds; // owned
    tq::List<int> values;
    tq::List<int> values2;
    tq::List<tqSoundBase*> sounds2; // owned

    tqSound() = default;
    tqSound(const tqSound&) = delete;
    tqSound& operator=(const tqSound&) = delete;
    // ReleaseAll; the members then go in reverse order, the map last.
    virtual ~tqSound();

    // Empties the map (keeping its bucket count), deletes every owned sound
    // and `owned`, and leaves both integer lists without storage. Safe to
    // call any number of times.
    void ReleaseAll();
};
