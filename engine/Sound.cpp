/*
 * Empties the sound manager; nulling `owned` lets the destructor repeat ReleaseAll after the
 * interface's Shutdown.
 */
#include "engine/Sound.h"

tqSoundBase::~tqSoundBase() = default;

tqSound::~tqSound() {
    ReleaseAll();
}

void tqSound::ReleaseAll() {
    map.Reset(map.buckets.count);
    sounds.DeleteAll();
    sounds2.DeleteAll();
    values.Resize(0);
    values2.Resize(0);
    delete owned;
    owned = nullptr;
}
