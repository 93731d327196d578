// tqEmitter and the five geometric emitters: Line, Rect, Plane, Disk and
// Sphere. An emitter places a new particle: Emit returns a position drawn at
// random from a shape placed at the origin it is given, with a fixed number
// of rand() calls and no allocation. Emitters never seed the generator.
// Factories and Clone hand a new emitter to the caller, who deletes it.
#pragma once

#include "core/ChunkBuffer.h"
#include "core/Vec3.h"
#include "particles/FieldTable.h"

#include <cstdint>

// The random draws of emission: one rand() call reduced modulo 32766 gives
// n in [0, 32765], scaled by single-precision constants, so no draw reaches
// the top of its range.
namespace tq::draw {

inline constexpr float kUnit = static_cast<float>(1.0 / 32767.0);   // 3.0518509e-05
inline constexpr float kSigned = static_cast<float>(2.0 / 32767.0); // 6.1037019e-05
inline constexpr float kEdge = static_cast<float>(4.0 / 32767.0);   // 1.2207404e-04

// One rand() call: n = rand() % 32766.
int Next();
// U = n * k in [0, 0.99993896].
inline float Unit(int n) {
    return static_cast<float>(n) * kUnit;
}
// S = n * 2k - 1 in [-1, 0.99987792].
inline float Signed(int n) {
    return static_cast<float>(n) * kSigned - 1.0f;
}
// C = n * k - 0.5 in [-0.5, 0.49993896].
inline float Centred(int n) {
    return static_cast<float>(n) * kUnit - 0.5f;
}
// Integer part of n * count * k, in [0, count - 1] for count >= 1.
inline std::int32_t Pick(int n, std::int32_t count) {
    return static_cast<std::int32_t>(static_cast<float>(n) * static_cast<float>(count) * kUnit);
}

} // namespace tq::draw

class tqEmitter {
public:
    tqEmitter() = default;
    tqEmitter(const tqEmitter&) = default;
    tqEmitter& operator=(const tqEmitter&) = default;

    // The virtual table's order is part of the interface: keep it.
    virtual ~tqEmitter();
    virtual const char* TypeName() = 0;
    virtual int SerializedSize() = 0;
    // Writes the record and advances past it; false, with nothing written,
    // when the buffer has no room for all of it.
    virtual bool Write(tqChunkBuffer* buffer) = 0;
    // Reads a record whose stored name is not compared; false, with the
    // emitter and the position unchanged, when it passes the buffer's end.
    virtual bool Read(tqChunkBuffer* buffer) = 0;
    virtual tqEmitter* Clone() = 0;
    // A new position; changes neither the emitter nor the origin.
    virtual TQVEC3 Emit(const TQVEC3& origin) = 0;
    // The property-name table; the base has none and leaves `count` alone.
    virtual const char* const* GetPropertyNames(int& count);
    virtual bool ExtraTest(std::int32_t arg);
    // As tqValue's: vectors "%3.3f %3.3f %3.3f" (width 34), floats "%3.3f"
    // (width 10), texts in tqFormat's shared buffer; null for an index the
    // class does not have, changing nothing.
    virtual const char* SetProperty(int index, char* text);
    virtual const char* GetProperty(int index, int& width);
};

// origin + u * Vec: the segment from the origin to origin + Vec, never its
// far end. One draw.
class tqEmitterLine : public tqFieldTable<tqEmitterLine, tqEmitter> {
public:
    static constexpr const char* kTypeName = "Line";

    TQVEC3 Vec{2.0f, 0.0f, 0.0f};

    static constexpr auto Fields() { return std::array{Vector("Vec", &tqEmitterLine::Vec)}; }

    TQVEC3 Emit(const TQVEC3& origin) override;
};

// The outline of the parallelogram with corners origin +- VecU +- VecV; its
// interior is never produced. Two draws: the edge, then where along it.
class tqEmitterRect : public tqFieldTable<tqEmitterRect, tqEmitter> {
public:
    static constexpr const char* kTypeName = "Rect";

    TQVEC3 VecU{1.0f, 0.0f, 0.0f};
    TQVEC3 VecV{0.0f, 0.0f, 1.0f};

    static constexpr auto Fields() {
        return std::array{Vector("VecU", &tqEmitterRect::VecU),
                          Vector("VecV", &tqEmitterRect::VecV)};
    }

    TQVEC3 Emit(const TQVEC3& origin) override;
};

// The filled parallelogram origin + a * VecU + b * VecV, a in [-RU, RU),
// b in [-RV, RV). Two draws.
class tqEmitterPlane : public tqFieldTable<tqEmitterPlane, tqEmitter> {
public:
    static constexpr const char* kTypeName = "Plane";

    TQVEC3 VecU{1.0f, 0.0f, 0.0f};
    TQVEC3 VecV{0.0f, 0.0f, 1.0f};
    float RU = 2.0f;
    float RV = 2.0f;

    static constexpr auto Fields() {
        return std::array{Vector("VecU", &tqEmitterPlane::VecU),
                          Vector("VecV", &tqEmitterPlane::VecV), Scalar("RU", &tqEmitterPlane::RU),
                          Scalar("RV", &tqEmitterPlane::RV)};
    }

    TQVEC3 Emit(const TQVEC3& origin) override;
};

// A flat ring in the plane through the origin perpendicular to Normal, from
// Radius out to Radius + Width. Four draws; directions come from a cube, so
// they are not uniform in angle. A zero cross product yields the origin.
class tqEmitterDisk : public tqFieldTable<tqEmitterDisk, tqEmitter> {
public:
    static constexpr const char* kTypeName = "Disk";

    TQVEC3 Normal{0.0f, 1.0f, 0.0f};
    float Radius = 2.0f;
    float Width = 2.0f;

    static constexpr auto Fields() {
        return std::array{Vector("Normal", &tqEmitterDisk::Normal),
                          Scalar("Radius", &tqEmitterDisk::Radius),
                          Scalar("Width", &tqEmitterDisk::Width)};
    }

    TQVEC3 Emit(const TQVEC3& origin) override;
};

// A spherical shell from Radius out to Radius + Width around the origin.
// Four draws; directions come from a cube (denser towards its corners).
class tqEmitterSphere : public tqFieldTable<tqEmitterSphere, tqEmitter> {
public:
    static constexpr const char* kTypeName = "Sphere";

    float Radius = 2.0f;
    float Width = 2.0f;

    static constexpr auto Fields() {
        return std::array{Scalar("Radius", &tqEmitterSphere::Radius),
                          Scalar("Width", &tqEmitterSphere::Width)};
    }

    TQVEC3 Emit(const TQVEC3& origin) override;
};

// The factories the emitter register files under the type names: each
// returns a new emitter holding its defaults (never null; allocation
// failure throws).
tqEmitter* tqCreateEmitterLine();
tqEmitter* tqCreateEmitterRect();
tqEmitter* tqCreateEmitterPlane();
tqEmitter* tqCreateEmitterDisk();
tqEmitter* tqCreateEmitterSphere();
