#include "particles/Emitter.h"

#include <cstdlib>

// Draws are taken one statement each, so the order of rand() calls is the
// order written, never the compiler's choice of operand order.

namespace {

// origin + d * k, per component.
TQVEC3 Along(const TQVEC3& origin, const TQVEC3& d, float k) {
    // d is used at its full length: k is a fraction when d is a whole segment, as for Line, and a
    // distance when d has unit length, as for Disk and Sphere.
    return {origin.x + d.x * k, origin.y + d.y * k, origin.z + d.z * k};
}

// Radius + n * Width * k, n from one draw.
float ShellDistance(float radius, float width) {
    // The distance is uniform along the radius, not over area or volume, so points lie denser
    // towards the inner edge. With radius 2, width 2 and n = 16000 the result is 2 + 32000 /
    // 32767, about 2.977.
    const int n = tq::draw::Next();
    return radius + static_cast<float>(n) * width * tq::draw::kUnit;
}

} // namespace

// The record sizes files depend on.
static_assert(tqEmitterLine::RecordBytes() == 17);
static_assert(tqEmitterRect::RecordBytes() == 29);
static_assert(tqEmitterPlane::RecordBytes() == 38);
static_assert(tqEmitterDisk::RecordBytes() == 25);
static_assert(tqEmitterSphere::RecordBytes() == 15);

// The remainder ends at 32765 while the scale constants divide by 32767, which keeps Unit below 1
// and the edge number in tqEmitterRect below 4. The generator is shared by the whole program, so
// one added or dropped draw shifts the results that follow.
int tq::draw::Next() {
    return std::rand() % 32766;
}

// [SECTION] tqEmitter

tqEmitter::~tqEmitter() = default;

// Since count is not set here, a caller has to test the returned pointer before using count.
const char* const* tqEmitter::GetPropertyNames(int& /*count*/) {
    return nullptr;
}

// None of the five shapes overrides this, so they all answer false.
bool tqEmitter::ExtraTest(std::int32_t /*arg*/) {
    return false;
}

const char* tqEmitter::SetProperty(int /*index*/, char* /*text*/) {
    return nullptr;
}

const char* tqEmitter::GetProperty(int /*index*/, int& /*width*/) {
    return nullptr;
}

// [SECTION] tqEmitterLine

TQVEC3 tqEmitterLine::Emit(const TQVEC3& origin) {
    const float u = tq::draw::Unit(tq::draw::Next());
    return Along(origin, Vec, u);
}

// [SECTION] tqEmitterRect

TQVEC3 tqEmitterRect::Emit(const TQVEC3& origin) {
    // 0 and 1: the edges at +U and -U, running along V; 2 and 3: the edges
    // at +V and -V, running along U. Chosen without a branch, which the
    // random edge would mispredict; origin + (-1 * U) is origin - U exactly.
    const auto edge = static_cast<int>(static_cast<float>(tq::draw::Next()) * tq::draw::kEdge);
    // Taken after the edge draw; swapping the two would give other points for the same seed.
    const float f = tq::draw::Signed(tq::draw::Next());
    const TQVEC3* const axes[2] = {&VecU, &VecV};
    // Bit 1 of edge picks the fixed axis and its inverse picks the axis to slide along; bit 0
    // picks the sign. A draw of 20000 gives 2.44, so edge 2: side is VecV, along is VecU and sign
    // is +1. With f = 0.5 and the default vectors the point is origin + (0.5, 0, 1).
    const TQVEC3& side = *axes[(edge >> 1) & 1];
    const TQVEC3& along = *axes[((edge >> 1) & 1) ^ 1];
    const float sign = 1.0f - 2.0f * static_cast<float>(edge & 1);
    return {origin.x + sign * side.x + f * along.x, origin.y + sign * side.y + f * along.y,
            origin.z + sign * side.z + f * along.z};
}

// [SECTION] tqEmitterPlane

TQVEC3 tqEmitterPlane::Emit(const TQVEC3& origin) {
    const float a = tq::draw::Signed(tq::draw::Next()) * RU;
    const float b = tq::draw::Signed(tq::draw::Next()) * RV;
    return {origin.x + a * VecU.x + b * VecV.x, origin.y + a * VecU.y + b * VecV.y,
            origin.z + a * VecU.z + b * VecV.z};
}

// [SECTION] tqEmitterDisk

TQVEC3 tqEmitterDisk::Emit(const TQVEC3& origin) {
    // w = (c3, c2, c1): x comes from the third draw, z from the first.
    const float c1 = tq::draw::Centred(tq::draw::Next());
    const float c2 = tq::draw::Centred(tq::draw::Next());
    const float c3 = tq::draw::Centred(tq::draw::Next());
    // d = w x Normal lies in the plane perpendicular to Normal.
    TQVEC3 d{c2 * Normal.z - c1 * Normal.y, c1 * Normal.x - c3 * Normal.z,
             c3 * Normal.y - c2 * Normal.x};
    // Normalizing removes the lengths of both w and Normal, so Normal need not have unit length.
    // For the default Normal (0, 1, 0), d is (-c1, 0, c3) before this step.
    d.Normalize();
    // The fourth draw happens inside ShellDistance, after the three for the direction, and is
    // taken even when d is zero.
    return Along(origin, d, ShellDistance(Radius, Width));
}

// [SECTION] tqEmitterSphere

TQVEC3 tqEmitterSphere::Emit(const TQVEC3& origin) {
    const float c1 = tq::draw::Centred(tq::draw::Next());
    const float c2 = tq::draw::Centred(tq::draw::Next());
    const float c3 = tq::draw::Centred(tq::draw::Next());
    TQVEC3 v{c3, c2, c1};
    v.Normalize();
    return Along(origin, v, ShellDistance(Radius, Width));
}

// [SECTION] Factories

tqEmitter* tqCreateEmitterLine() {
    // Plain new without parentheses still gives defined values here, because the fields have
    // initializers in the class.
    return new tqEmitterLine;
}

tqEmitter* tqCreateEmitterRect() {
    return new tqEmitterRect;
}

tqEmitter* tqCreateEmitterPlane() {
    return new tqEmitterPlane;
}

tqEmitter* tqCreateEmitterDisk() {
    return new tqEmitterDisk;
}

tqEmitter* tqCreateEmitterSphere() {
    return new tqEmitterSphere;
}
