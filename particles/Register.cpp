#include "particles/Register.h"

#include "core/Startup.h"
#include "particles/Emitter.h"
#include "particles/Force.h"
#include "particles/PointEmitters.h"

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

    // The extra byte is the terminator: "Acc" takes 4.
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
    // Clear leaves no buckets, and choosing one would then divide by zero; a cleared register
    // answers null instead.
    if (name == nullptr || factories.buckets.count == 0) {
        return nullptr;
    }
    // Hashed once, for choosing the bucket and for searching its table.
    const std::uint32_t hash = tq::HashKey(name);
    const auto* table =
        factories.buckets.data[tq::detail::MapBucket(hash, factories.buckets.count)];
    if (table == nullptr) {
        return nullptr;
    }
    const auto* node = table->Find(name, hash);
    return node != nullptr ? node->value : nullptr;
}

namespace {

// Function pointers travel through the map as untyped pointers and come
// back to their own type on lookup.
template <class Factory> void* Untyped(Factory factory) {
    // C++ leaves casts between function and object pointers to the implementation, so this relies
    // on a platform where both fit each other.
    return reinterpret_cast<void*>(factory);
}

} // namespace

// Constant-initialised and without a destructor, the flags can be read before the registers exist
// and after they are gone.
bool tqForceRegister::destroyed = false;
bool tqEmitterRegister::destroyed = false;

tqForceRegister g_tqForceRegister TQ_STARTUP(tq::startup::kForceRegister);
tqEmitterRegister g_tqEmitterRegister TQ_STARTUP(tq::startup::kEmitterRegister);

tqForceRegister::tqForceRegister() {
    Register("Acc", Untyped(&tqCreateForceAcceler));
    Register("Push", Untyped(&tqCreateForcePush));
    Register("Gravity", Untyped(&tqCreateForceGravity));
    Register("Twirl", Untyped(&tqCreateForceTwirl));
    Register("Rotate", Untyped(&tqCreateForceRotate));
    Register("Wave", Untyped(&tqCreateForceWave));
}

tqForceRegister::~tqForceRegister() {
    Clear();
    // Another instance may be destroyed while the global one lives, so it must not raise the flag.
    if (this == &g_tqForceRegister) {
        destroyed = true;
    }
}

tqForce* tqForceRegister::Create(const char* name) const {
    void* factory = Lookup(name);
    // The cast must name the exact type that was filed: anything added through Register here has
    // to be a tqForceFactory.
    return factory != nullptr ? reinterpret_cast<tqForceFactory>(factory)() : nullptr;
}

tqEmitterRegister::tqEmitterRegister() {
    Register("Line", Untyped(&tqCreateEmitterLine));
    Register("Rect", Untyped(&tqCreateEmitterRect));
    Register("Plane", Untyped(&tqCreateEmitterPlane));
    Register("Disk", Untyped(&tqCreateEmitterDisk));
    Register("Sphere", Untyped(&tqCreateEmitterSphere));
    Register("Points", Untyped(&tqCreateEmitterPoints));
    Register("Mesh", Untyped(&tqCreateEmitterMesh));
}

tqEmitterRegister::~tqEmitterRegister() {
    Clear();
    if (this == &g_tqEmitterRegister) {
        destroyed = true;
    }
}

tqEmitter* tqEmitterRegister::Create(const char* name) const {
    void* factory = Lookup(name);
    return factory != nullptr ? reinterpret_cast<tqEmitterFactory>(factory)() : nullptr;
}
