// Every force's and emitter's Read on arbitrary bytes (the first input byte
// chooses the kind). A refused record leaves the object and the position as
// they were; an accepted one writes back as SerializedSize bytes that read
// again to the same object, clones to the same bytes, and emits without
// reading outside its geometry (the sanitizers watch) and without taking
// more draws than its kind's.
#include "fuzz/FuzzCheck.h"
#include "particles/Emitter.h"
#include "particles/Force.h"
#include "particles/PointEmitters.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Owns one object of either kind: Make sets exactly one of the two pointers. The methods forward
// to the force if there is one and otherwise use the emitter unchecked, so an empty Any must not
// be called.
struct Any {
    std::unique_ptr<tqForce> force;
    std::unique_ptr<tqEmitter> emitter;

    int SerializedSize() const {
        return force ? force->SerializedSize() : emitter->SerializedSize();
    }
    bool Write(tqChunkBuffer* b) const { return force ? force->Write(b) : emitter->Write(b); }
    bool Read(tqChunkBuffer* b) const { return force ? force->Read(b) : emitter->Read(b); }
};

// Kinds 0 to 5 pick a force and 6 to 12 an emitter; kind 8, for example, is kEmitters[2], the
// plane. The caller keeps kind in that range, as the tables are read without a check.
Any Make(int kind) {
    using ForceFactory = tqForce* (*)();
    using EmitterFactory = tqEmitter* (*)();
    static constexpr ForceFactory kForces[] = {tqCreateForceAcceler, tqCreateForcePush,
                                               tqCreateForceGravity, tqCreateForceTwirl,
                                               tqCreateForceRotate,  tqCreateForceWave};
    static constexpr EmitterFactory kEmitters[] = {
        tqCreateEmitterLine,   tqCreateEmitterRect,   tqCreateEmitterPlane, tqCreateEmitterDisk,
        tqCreateEmitterSphere, tqCreateEmitterPoints, tqCreateEmitterMesh};
    Any any;
    if (kind < 6) {
        any.force.reset(kForces[kind]());
    } else {
        any.emitter.reset(kEmitters[kind - 6]());
    }
    return any;
}

// The object's state as bytes, so that two objects, or one object before and after a call, compare
// with ==.
std::string Written(const Any& any) {
    tqChunkBuffer out;
    tqfuzz::Check(any.Write(&out), "an object that was read writes");
    tqfuzz::Check(out.Size() == any.SerializedSize(), "Write writes SerializedSize bytes");
    return {out.begin, static_cast<std::size_t>(out.Size())};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 20) {
        return 0;
    }
    // Six forces and seven emitters make 13 kinds: byte 20 gives 7, the rect emitter.
    const int kind = data[0] % 13;
    tqChunkBuffer in(static_cast<const void*>(data + 1), static_cast<std::int32_t>(size - 1));
    const Any any = Make(kind);
    // Taken before Read, which may change the object, to compare with after a refusal.
    const std::string fresh = Written(any);
    if (!any.Read(&in)) {
        tqfuzz::Check(in.Offset() == 0, "a refused record keeps the position");
        tqfuzz::Check(Written(any) == fresh, "a refused record keeps the object");
        return 0;
    }
    tqfuzz::Check(in.Offset() > 0, "an accepted record is passed");

    const std::string bytes = Written(any);
    tqChunkBuffer again(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    const Any copy = Make(kind);
    tqfuzz::Check(copy.Read(&again) && again.Remaining() == 0, "a written record reads back whole");
    tqfuzz::Check(Written(copy) == bytes, "and writes the same bytes");

    if (any.force) {
        const std::unique_ptr<tqForce> clone(any.force->Clone());
        tqfuzz::Check(clone->origin == nullptr, "a clone has no origin");
        TQVEC3 position{1, 2, 3};
        TQVEC3 velocity{};
        // No result is compared here; the call only has to finish under the sanitizers.
        any.force->Apply(0.01f, &position, &velocity, 1.0f, 0.5f);
        return 0;
    }
    const std::unique_ptr<tqEmitter> clone(any.emitter->Clone());
    tqChunkBuffer cloned;
    tqfuzz::Check(clone->Write(&cloned) &&
                      std::string(cloned.begin, static_cast<std::size_t>(cloned.Size())) == bytes,
                  "a clone writes the same bytes");
    // Indexed by kind - 6, so the order must stay that of kEmitters.
    static constexpr int kDraws[] = {1, 2, 2, 4, 4, 1, 4};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::srand(seed);
        any.emitter->Emit({0.5f, -1.0f, 2.0f});
        // The first value that Emit did not take. Reseeding replays the sequence, and the values
        // passed before this one comes up again are Emit's draws: after two draws it is the third
        // value, and taken ends at 2. A value that repeats early can only make the count smaller.
        const int next = std::rand();
        std::srand(seed);
        int taken = 0;
        // Stops at 5, already over the largest entry of kDraws, so a long run of draws cannot keep
        // the loop going.
        while (std::rand() != next && taken <= 4) {
            ++taken;
        }
        tqfuzz::Check(taken <= kDraws[kind - 6], "no more draws than the kind's");
    }
    // The mesh's vertices as points: every vertex, none read past the data.
    if (auto* mesh = dynamic_cast<tqEmitterMesh*>(any.emitter.get())) {
        tqEmitterPoints points;
        points.CopyFromMesh(&mesh->mesh);
        tqfuzz::Check(points.points.count == mesh->mesh.vertexCount ||
                          mesh->mesh.vertices.data == nullptr,
                      "one point per vertex");
        points.Emit({});
    }
    return 0;
}
