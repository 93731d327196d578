// The forces: tqForce and its six kinds, each with its type name, property
// table, record and factory. Factories and Clone hand a new object to the
// caller, who deletes it; `origin` is never owned and never copied.
// Apply allocates nothing, takes no lock and calls no virtual operation, so
// a particle loop may call it for every particle and force of every step.
#pragma once

#include "core/ChunkBuffer.h"
#include "core/Vec3.h"
#include "particles/FieldTable.h"
#include "particles/Value.h"

#include <cstdint>

class tqForce : public tqValue {
public:
    // Not owned. When set, the vector it points to is added to "Pos" to give
    // the centre of the gravity, twirl and rotate forces; the others ignore it.
    TQVEC3* origin = nullptr;

    // The virtual table's order is part of the interface: these follow
    // tqValue's seven.
    virtual const char* TypeName() = 0;
    // Changes the particle for one step of length dt; always true. Every
    // kind but tqForceAcceler leaves a particle of mass exactly 0 alone.
    virtual bool Apply(float dt, TQVEC3* position, TQVEC3* velocity, float mass, float time) = 0;
    virtual int SerializedSize() = 0;
    // Writes the record and advances past it; false, with nothing written,
    // when the buffer has no room for the whole record.
    virtual bool Write(tqChunkBuffer* buffer) = 0;
    // Reads a record (its stored name is not compared); false, with the
    // force and the position unchanged, when the record passes the end.
    virtual bool Read(tqChunkBuffer* buffer) = 0;
    // Equal properties, `origin` null.
    virtual tqForce* Clone() = 0;
    virtual bool ExtraTest(std::int32_t arg);

protected:
    tqForce() = default;
    tqForce(const tqForce&) = default;
    tqForce& operator=(const tqForce&) = default;

    // "Pos" plus *origin, or "Pos" alone.
    TQVEC3 Centre(const TQVEC3& pos) const;
};

// velocity += Acc * dt, whatever the mass. Its GetProperty reports the
// vector per component (index 0, 1, 2 for x, y, z) in "%3.4f", width 10,
// while SetProperty takes the whole vector at index 0.
class tqForceAcceler : public tqFieldTable<tqForceAcceler, tqForce> {
public:
    static constexpr const char* kTypeName = "Acc";

    TQVEC3 Acc{0.0f, -1.0f, 0.0f};

    static constexpr auto Fields() { return std::array{Vector("Acc", &tqForceAcceler::Acc)}; }

    const char* GetProperty(int index, int& width) override;
    bool Apply(float dt, TQVEC3* position, TQVEC3* velocity, float mass, float time) override;
};

// velocity += Acc * (Force / mass * dt); Acc reads whole at index 0.
class tqForcePush : public tqFieldTable<tqForcePush, tqForceAcceler> {
public:
    static constexpr const char* kTypeName = "Push";

    float Force = 10.0f;

    static constexpr auto Fields() {
        return std::array{Vector("Acc", &tqForcePush::Acc), Scalar("Force", &tqForcePush::Force)};
    }

    bool Apply(float dt, TQVEC3* position, TQVEC3* velocity, float mass, float time) override;
};

// Inverse-square pull towards the centre: velocity += n * (GForce / |d|^2 * dt)
// with d from the particle to the centre and n = d normalised.
class tqForceGravity : public tqFieldTable<tqForceGravity, tqForce> {
public:
    static constexpr const char* kTypeName = "Gravity";

    TQVEC3 Pos;
    float GForce = 100.0f;

    static constexpr auto Fields() {
        return std::array{Vector("Pos", &tqForceGravity::Pos),
                          Scalar("GForce", &tqForceGravity::GForce)};
    }

    bool Apply(float dt, TQVEC3* position, TQVEC3* velocity, float mass, float time) override;
};

// Swirl around the axis Vec through the centre, falling off with the
// distance: velocity += (n x Vec) * (Force / |d| * dt), d from the centre.
class tqForceTwirl : public tqFieldTable<tqForceTwirl, tqForce> {
public:
    static constexpr const char* kTypeName = "Twirl";

    TQVEC3 Pos;
    TQVEC3 Vec{0.0f, 1.0f, 0.0f};
    float Force = 10.0f;

    static constexpr auto Fields() {
        return std::array{Vector("Pos", &tqForceTwirl::Pos), Vector("Vec", &tqForceTwirl::Vec),
                          Scalar("Force", &tqForceTwirl::Force)};
    }

    bool Apply(float dt, TQVEC3* position, TQVEC3* velocity, float mass, float time) override;
};

// Moves the position itself around the axis Vec through the centre:
// position += (n x Vec) * (Force * dt), whatever the distance.
class tqForceRotate : public tqFieldTable<tqForceRotate, tqForce> {
public:
    static constexpr const char* kTypeName = "Rotate";

    TQVEC3 Pos;
    TQVEC3 Vec{0.0f, 1.0f, 0.0f};
    float Force = 10.0f;

    static constexpr auto Fields() {
        return std::array{Vector("Pos", &tqForceRotate::Pos), Vector("Vec", &tqForceRotate::Vec),
                          Scalar("Force", &tqForceRotate::Force)};
    }

    bool Apply(float dt, TQVEC3* position, TQVEC3* velocity, float mass, float time) override;
};

// position += Vec * (Amplify * sin(Frequency * time)), NOT scaled by dt.
class tqForceWave : public tqFieldTable<tqForceWave, tqForce> {
public:
    static constexpr const char* kTypeName = "Wave";

    TQVEC3 Vec{1.0f, 0.0f, 0.0f};
    float Amplify = 0.05f;
    float Frequency = 10.0f;

    static constexpr auto Fields() {
        return std::array{Vector("Vec", &tqForceWave::Vec),
                          Scalar("Amplify", &tqForceWave::Amplify),
                          Scalar("Frequency", &tqForceWave::Frequency)};
    }

    bool Apply(float dt, TQVEC3* position, TQVEC3* velocity, float mass, float time) override;
};

// The factories the force register files under the type names: each returns
// a new force in its default state (never null; allocation failure throws).
tqForce* tqCreateForceAcceler();
tqForce* tqCreateForcePush();
tqForce* tqCreateForceGravity();
tqForce* tqCreateForceTwirl();
tqForce* tqCreateForceRotate();
tqForce* tqCreateForceWave();
