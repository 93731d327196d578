#include "particles/Force.h"

#include "core/Debug.h"

#include <cmath>

// [SECTION] Shared arithmetic
//
// Arithmetic is single precision, one rounding per operation. The squared
// length and the length are summed in double and taken as a float, the way
// TQVEC3::Normalize measures; the sine is taken in double.

namespace {

// The result points from b to a, so argument order sets the direction: Gravity subtracts the
// particle from the centre to pull inwards, while Twirl and Rotate do the reverse to get an
// outward vector.
TQVEC3 Sub(const TQVEC3& a, const TQVEC3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// a x b.
TQVEC3 Cross(const TQVEC3& a, const TQVEC3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// *v += d * k, per component; d is a copy, so *v may be the vector it came from.
void AddScaled(TQVEC3* v, TQVEC3 d, float k) {
    v->x += d.x * k;
    v->y += d.y * k;
    v->z += d.z * k;
}

// Widening comes before multiplying, so the squares cannot overflow the float range: a component
// of 1e20 squares to 1e40, which a float cannot hold.
double SquaredLength(const TQVEC3& d) {
    const auto x = static_cast<double>(d.x);
    const auto y = static_cast<double>(d.y);
    const auto z = static_cast<double>(d.z);
    return x * x + y * y + z * z;
}

// Rotate uses this and scales by a float inverse, whereas NormalizeMeasured keeps the length in
// double until the end. The two can differ in the last bit, so exchanging them may change results.
float Length(const TQVEC3& d) {
    return static_cast<float>(std::sqrt(SquaredLength(d)));
}

// Scales d to unit length exactly as TQVEC3::Normalize does, inline, and
// returns the length it measured, so a force needs one square root.
double NormalizeMeasured(TQVEC3& d) {
    const double length = std::sqrt(SquaredLength(d));
    // A zero vector is left as it is, avoiding a division by zero, and the returned 0 lets the
    // caller detect the case.
    if (length > 0.0) {
        const double inverse = 1.0 / length;
        d.x = static_cast<float>(static_cast<double>(d.x) * inverse);
        d.y = static_cast<float>(static_cast<double>(d.y) * inverse);
        d.z = static_cast<float>(static_cast<double>(d.z) * inverse);
    }
    return length;
}

} // namespace

// The record sizes files depend on.
static_assert(tqForceAcceler::RecordBytes() == 16);
static_assert(tqForcePush::RecordBytes() == 21);
static_assert(tqForceGravity::RecordBytes() == 24);
static_assert(tqForceTwirl::RecordBytes() == 34);
static_assert(tqForceRotate::RecordBytes() == 35);
static_assert(tqForceWave::RecordBytes() == 25);

// [SECTION] tqForce

bool tqForce::ExtraTest(std::int32_t /*arg*/) {
    return false;
}

// The origin is read through its pointer on each call, so a moved origin takes effect at the next
// Apply. The vector it points to must stay alive as long as the force may be applied. With no
// origin, pos is used as an absolute point.
TQVEC3 tqForce::Centre(const TQVEC3& pos) const {
    if (origin == nullptr) {
        return pos;
    }
    return {pos.x + origin->x, pos.y + origin->y, pos.z + origin->z};
}

// [SECTION] tqForceAcceler

const char* tqForceAcceler::GetProperty(int index, int& width) {
    float component = 0.0f;
    switch (index) {
    case 0:
        component = Acc.x;
        break;
    case 1:
        component = Acc.y;
        break;
    case 2:
        component = Acc.z;
        break;
    default:
        return nullptr;
    }
    width = kScalarWidth;
    return tqFormat("%3.4f", static_cast<double>(component));
}

// Mass plays no part, so even a particle of zero mass is accelerated. With Acc (0, -10, 0) and dt
// 0.5, the y velocity drops by 5.
bool tqForceAcceler::Apply(float dt, TQVEC3* /*position*/, TQVEC3* velocity, float /*mass*/,
                           float /*time*/) {
    AddScaled(velocity, Acc, dt);
    return true;
}

// [SECTION] tqForcePush

bool tqForcePush::Apply(float dt, TQVEC3* /*position*/, TQVEC3* velocity, float mass,
                        float /*time*/) {
    // Leaves the velocity alone instead of dividing by zero below.
    if (mass == 0.0f) {
        return true;
    }
    // A heavier particle gains less speed. With Force 6, mass 2 and dt 0.5, k is 3 and the
    // velocity grows by 1.5 times Acc; Acc is not normalized, so its length counts too.
    const float k = Force / mass;
    AddScaled(velocity, Acc, k * dt);
    return true;
}

// [SECTION] tqForceGravity

bool tqForceGravity::Apply(float dt, TQVEC3* position, TQVEC3* velocity, float mass,
                           float /*time*/) {
    if (mass == 0.0f) {
        return true;
    }
    TQVEC3 d = Sub(Centre(Pos), *position);
    // Must be taken before d is normalized, or s would be about 1 at any distance. For a centre 2
    // units away, s is 4; with GForce 8 and dt 0.5 the velocity gains 8 / 4 * 0.5 = 1 towards it.
    const auto s = static_cast<float>(SquaredLength(d));
    // Besides a particle exactly at the centre, this catches one so near that the square rounds to
    // zero as a float, such as a distance of 1e-23. Either would make the division by s fail.
    if (s == 0.0f) {
        return true;
    }
    NormalizeMeasured(d);
    AddScaled(velocity, d, GForce / s * dt);
    return true;
}

// [SECTION] tqForceTwirl

bool tqForceTwirl::Apply(float dt, TQVEC3* position, TQVEC3* velocity, float mass, float /*time*/) {
    if (mass == 0.0f) {
        return true;
    }
    TQVEC3 d = Sub(*position, Centre(Pos));
    // NormalizeMeasured returns the length d had before scaling, which the fall-off below needs.
    const auto length = static_cast<float>(NormalizeMeasured(d));
    if (length == 0.0f) {
        return true;
    }
    // With the particle at (4, 0, 0) from the centre and Vec (0, 1, 0), the cross product is (0,
    // 0, 1). Force 8 and dt 0.5 then add 8 / 4 * 0.5 = 1 to the z velocity.
    AddScaled(velocity, Cross(d, Vec), Force / length * dt);
    return true;
}

// [SECTION] tqForceRotate

bool tqForceRotate::Apply(float dt, TQVEC3* position, TQVEC3* /*velocity*/, float mass,
                          float /*time*/) {
    if (mass == 0.0f) {
        return true;
    }
    TQVEC3 n = Sub(*position, Centre(Pos));
    const float length = Length(n);
    // At the centre n stays zero, the cross product is zero too, and the particle does not move,
    // so no early return is needed.
    if (length > 0.0f) {
        const float inverse = 1.0f / length;
        n = {n.x * inverse, n.y * inverse, n.z * inverse};
    }
    // The step is straight, not an arc, so it carries the particle slightly outwards. With a unit
    // Vec at right angles to n, a distance of 3 and Force * dt = 4, the new distance is 5; small
    // steps keep the drift small.
    AddScaled(position, Cross(n, Vec), Force * dt);
    return true;
}

// [SECTION] tqForceWave

bool tqForceWave::Apply(float /*dt*/, TQVEC3* position, TQVEC3* /*velocity*/, float mass,
                        float time) {
    if (mass == 0.0f) {
        return true;
    }
    // The angle is in radians, so Frequency is radians per unit of time, not cycles. With
    // Frequency 3, time 0.5 and Amplify 2, the angle is 1.5 and e is about 1.995; at time 0
    // nothing moves.
    const float angle = Frequency * time;
    const auto e =
        static_cast<float>(static_cast<double>(Amplify) * std::sin(static_cast<double>(angle)));
    AddScaled(position, Vec, e);
    return true;
}

// [SECTION] Factories

tqForce* tqCreateForceAcceler() {
    // Nothing here keeps the new pointer, so the caller holds the only one, typed as the base
    // class.
    return new tqForceAcceler;
}

tqForce* tqCreateForcePush() {
    return new tqForcePush;
}

tqForce* tqCreateForceGravity() {
    return new tqForceGravity;
}

tqForce* tqCreateForceTwirl() {
    return new tqForceTwirl;
}

tqForce* tqCreateForceRotate() {
    return new tqForceRotate;
}

tqForce* tqCreateForceWave() {
    return new tqForceWave;
}
