/*
 * Changes one particle's velocity or position for a time step under six kinds of influence.
 * Acceler, Push, Gravity and Twirl add to the velocity and leave the position alone; Rotate and
 * Wave move the position directly. Gravity, Twirl and Rotate measure from a point that Centre
 * shifts by an optional origin vector, a link that Clone drops. A zero mass switches off every
 * force but Acceler, and only Push divides by the mass. Each Apply returns true, also when it
 * changes nothing.
 */
#include "particles/Force.h"

#include "core/Debug.h"
#include "particles/Record.h"
#include "particles/RecordFields.h"

#include <cmath>

// [SECTION] Shared arithmetic
//
// Arithmetic is single precision, one rounding per operation. The squared
// length and the length are summed in double and taken as a float, the way
// TQVEC3::Normalize measures; the sine is taken in double.

namespace {

using tq::record::ReadFields;
using tq::record::WriteFields;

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

const char* GetVector(const TQVEC3& v, int& width) {
    return FormatVector(v.x, v.y, v.z, width);
}

// Twirl and Rotate share one property table: a centre, an axis and a strength.
const char* const kAxisNames[] = {"Pos", "Vec", "Force"};

// The case numbers follow kAxisNames, so reordering that table means reordering this switch and
// the one in GetAxisProperty. The fields come in by reference because Twirl and Rotate each own
// theirs.
const char* SetAxisProperty(int index, char* text, TQVEC3& pos, TQVEC3& vec, float& force) {
    switch (index) {
    case 0:
        return ParseVector(&pos.x, text);
    case 1:
        return ParseVector(&vec.x, text);
    case 2:
        return ParseScalar(&force, text);
    default:
        return nullptr;
    }
}

const char* GetAxisProperty(int index, int& width, const TQVEC3& pos, const TQVEC3& vec,
                            float force) {
    switch (index) {
    case 0:
        return GetVector(pos, width);
    case 1:
        return GetVector(vec, width);
    case 2:
        return FormatScalar(force, width);
    default:
        return nullptr;
    }
}

} // namespace

using tq::record::RecordBytes;
// These fix the stored sizes at build time. For Twirl, two vectors and a float take 28 bytes, and
// the 5-letter name with its zero byte takes 6, giving 34.
static_assert(RecordBytes<TQVEC3>(tqForceAcceler::kTypeName) == 16);
static_assert(RecordBytes<TQVEC3, float>(tqForcePush::kTypeName) == 21);
static_assert(RecordBytes<TQVEC3, float>(tqForceGravity::kTypeName) == 24);
static_assert(RecordBytes<TQVEC3, TQVEC3, float>(tqForceTwirl::kTypeName) == 34);
static_assert(RecordBytes<TQVEC3, TQVEC3, float>(tqForceRotate::kTypeName) == 35);
static_assert(RecordBytes<TQVEC3, float, float>(tqForceWave::kTypeName) == 25);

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

const char* const* tqForceAcceler::GetPropertyNames(int& count) {
    static const char* const names[] = {"Acc"};
    count = 1;
    return names;
}

const char* tqForceAcceler::SetProperty(int index, char* text) {
    return index == 0 ? ParseVector(&Acc.x, text) : nullptr;
}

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

const char* tqForceAcceler::TypeName() {
    return kTypeName;
}

// Mass plays no part, so even a particle of zero mass is accelerated. With Acc (0, -10, 0) and dt
// 0.5, the y velocity drops by 5.
bool tqForceAcceler::Apply(float dt, TQVEC3* /*position*/, TQVEC3* velocity, float /*mass*/,
                           float /*time*/) {
    AddScaled(velocity, Acc, dt);
    return true;
}

// The last argument counts floats and has to match the fields passed to WriteFields and
// ReadFields.
int tqForceAcceler::SerializedSize() {
    return RecordSize(kTypeName, 3);
}

bool tqForceAcceler::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, Acc);
}

bool tqForceAcceler::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, Acc);
}

tqForce* tqForceAcceler::Clone() {
    auto* copy = new tqForceAcceler(*this);
    // The copy constructor also copies the origin pointer. Clearing it keeps the clone from
    // following a vector that belongs to the original's surroundings; until it gets an origin of
    // its own, Centre returns positions unshifted.
    copy->origin = nullptr;
    return copy;
}

// [SECTION] tqForcePush

const char* const* tqForcePush::GetPropertyNames(int& count) {
    static const char* const names[] = {"Acc", "Force"};
    count = 2;
    return names;
}

const char* tqForcePush::SetProperty(int index, char* text) {
    switch (index) {
    case 0:
        return ParseVector(&Acc.x, text);
    case 1:
        return ParseScalar(&Force, text);
    default:
        return nullptr;
    }
}

const char* tqForcePush::GetProperty(int index, int& width) {
    switch (index) {
    case 0:
        return GetVector(Acc, width);
    case 1:
        return FormatScalar(Force, width);
    default:
        return nullptr;
    }
}

const char* tqForcePush::TypeName() {
    return kTypeName;
}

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

int tqForcePush::SerializedSize() {
    return RecordSize(kTypeName, 4);
}

bool tqForcePush::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, Acc, Force);
}

bool tqForcePush::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, Acc, Force);
}

tqForce* tqForcePush::Clone() {
    auto* copy = new tqForcePush(*this);
    copy->origin = nullptr;
    return copy;
}

// [SECTION] tqForceGravity

const char* const* tqForceGravity::GetPropertyNames(int& count) {
    static const char* const names[] = {"Pos", "GForce"};
    count = 2;
    return names;
}

const char* tqForceGravity::SetProperty(int index, char* text) {
    switch (index) {
    case 0:
        return ParseVector(&Pos.x, text);
    case 1:
        return ParseScalar(&GForce, text);
    default:
        return nullptr;
    }
}

const char* tqForceGravity::GetProperty(int index, int& width) {
    switch (index) {
    case 0:
        return GetVector(Pos, width);
    case 1:
        return FormatScalar(GForce, width);
    default:
        return nullptr;
    }
}

const char* tqForceGravity::TypeName() {
    return kTypeName;
}

// Pulls towards the centre with a strength that falls with the square of the distance; a negative
// GForce pushes away. Mass is only tested for zero and does not scale the result.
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

int tqForceGravity::SerializedSize() {
    return RecordSize(kTypeName, 4);
}

bool tqForceGravity::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, Pos, GForce);
}

bool tqForceGravity::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, Pos, GForce);
}

tqForce* tqForceGravity::Clone() {
    auto* copy = new tqForceGravity(*this);
    copy->origin = nullptr;
    return copy;
}

// [SECTION] tqForceTwirl

const char* const* tqForceTwirl::GetPropertyNames(int& count) {
    // Must equal the number of entries in kAxisNames, which carries no count of its own.
    count = 3;
    return kAxisNames;
}

const char* tqForceTwirl::SetProperty(int index, char* text) {
    return SetAxisProperty(index, text, Pos, Vec, Force);
}

const char* tqForceTwirl::GetProperty(int index, int& width) {
    return GetAxisProperty(index, width, Pos, Vec, Force);
}

const char* tqForceTwirl::TypeName() {
    return kTypeName;
}

// Pushes sideways around the axis Vec, with a strength that falls with the distance from the
// centre. Vec is used unnormalized, so a longer axis gives a stronger push.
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

int tqForceTwirl::SerializedSize() {
    return RecordSize(kTypeName, 7);
}

bool tqForceTwirl::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, Pos, Vec, Force);
}

bool tqForceTwirl::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, Pos, Vec, Force);
}

tqForce* tqForceTwirl::Clone() {
    auto* copy = new tqForceTwirl(*this);
    copy->origin = nullptr;
    return copy;
}

// [SECTION] tqForceRotate

const char* const* tqForceRotate::GetPropertyNames(int& count) {
    count = 3;
    return kAxisNames;
}

const char* tqForceRotate::SetProperty(int index, char* text) {
    return SetAxisProperty(index, text, Pos, Vec, Force);
}

const char* tqForceRotate::GetProperty(int index, int& width) {
    return GetAxisProperty(index, width, Pos, Vec, Force);
}

const char* tqForceRotate::TypeName() {
    return kTypeName;
}

// Steps the position along the tangent around Vec and leaves the velocity unchanged. The step does
// not shrink with distance, so far particles turn through a smaller angle than near ones.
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

int tqForceRotate::SerializedSize() {
    return RecordSize(kTypeName, 7);
}

bool tqForceRotate::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, Pos, Vec, Force);
}

bool tqForceRotate::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, Pos, Vec, Force);
}

tqForce* tqForceRotate::Clone() {
    auto* copy = new tqForceRotate(*this);
    copy->origin = nullptr;
    return copy;
}

// [SECTION] tqForceWave

const char* const* tqForceWave::GetPropertyNames(int& count) {
    static const char* const names[] = {"Vec", "Amplify", "Frequency"};
    count = 3;
    return names;
}

const char* tqForceWave::SetProperty(int index, char* text) {
    switch (index) {
    case 0:
        return ParseVector(&Vec.x, text);
    case 1:
        return ParseScalar(&Amplify, text);
    case 2:
        return ParseScalar(&Frequency, text);
    default:
        return nullptr;
    }
}

const char* tqForceWave::GetProperty(int index, int& width) {
    switch (index) {
    case 0:
        return GetVector(Vec, width);
    case 1:
        return FormatScalar(Amplify, width);
    case 2:
        return FormatScalar(Frequency, width);
    default:
        return nullptr;
    }
}

const char* tqForceWave::TypeName() {
    return kTypeName;
}

// Adds an offset along Vec that swings with time. dt is ignored and the offset is added to the
// current position, so the total movement depends on how often Apply is called.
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

// Three floats of Vec plus Amplify and Frequency make 5.
int tqForceWave::SerializedSize() {
    return RecordSize(kTypeName, 5);
}

bool tqForceWave::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, Vec, Amplify, Frequency);
}

bool tqForceWave::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, Vec, Amplify, Frequency);
}

tqForce* tqForceWave::Clone() {
    auto* copy = new tqForceWave(*this);
    copy->origin = nullptr;
    return copy;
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
