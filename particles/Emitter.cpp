/*
 * Draws particle start positions from simple shapes and moves the shapes' parameters in and out of
 * byte records and editable text. Emit turns rand() results into scale factors through the
 * tq::draw helpers and adds scaled vectors to the given origin, so emission shares no state but
 * the C generator's. Within a class, Write and Read list the fields in the same order, and the
 * float count in SerializedSize has to agree with that list. The property methods likewise share
 * one numbering: an index into the name table selects the field that is parsed or formatted.
 */
#include "particles/Emitter.h"

#include "particles/RecordFields.h"
#include "particles/Value.h"

#include <cstdlib>

// Draws are taken one statement each, so the order of rand() calls is the
// order written, never the compiler's choice of operand order.

namespace {

using tq::record::ReadFields;
using tq::record::WriteFields;

// The text lands in a buffer shared with other formatting calls, so a caller that needs two values
// at once must copy the first.
const char* GetVector(const TQVEC3& v, int& width) {
    return FormatVector(v.x, v.y, v.z, width);
}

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

using tq::record::RecordBytes;
// These pin the stored sizes, so a changed field or type name stops the build. "Line" is 4
// letters, a zero byte and three 4-byte floats: 4 + 1 + 12 = 17.
static_assert(RecordBytes<TQVEC3>(tqEmitterLine::kTypeName) == 17);
static_assert(RecordBytes<TQVEC3, TQVEC3>(tqEmitterRect::kTypeName) == 29);
static_assert(RecordBytes<TQVEC3, TQVEC3, float, float>(tqEmitterPlane::kTypeName) == 38);
static_assert(RecordBytes<TQVEC3, float, float>(tqEmitterDisk::kTypeName) == 25);
static_assert(RecordBytes<float, float>(tqEmitterSphere::kTypeName) == 15);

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

const char* tqEmitterLine::TypeName() {
    return kTypeName;
}

// The 3 counts floats, not fields or bytes: one vector. It must change together with the field
// list in Write.
int tqEmitterLine::SerializedSize() {
    return RecordSize(kTypeName, 3);
}

bool tqEmitterLine::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, Vec);
}

bool tqEmitterLine::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, Vec);
}

// The implicit copy constructor is enough because the emitter holds only values; later edits to
// one leave the other alone.
tqEmitter* tqEmitterLine::Clone() {
    return new tqEmitterLine(*this);
}

// With the default Vec (2, 0, 0), a draw of n = 16384 gives u of about 0.500015 and a point about
// 1.00003 along x from the origin.
TQVEC3 tqEmitterLine::Emit(const TQVEC3& origin) {
    const float u = tq::draw::Unit(tq::draw::Next());
    return Along(origin, Vec, u);
}

// The table is static, so the pointer stays valid after the call and must not be freed.
const char* const* tqEmitterLine::GetPropertyNames(int& count) {
    static const char* const names[] = {"Vec"};
    count = 1;
    return names;
}

// Only the address of x is passed, so parsing a vector relies on y and z following it directly in
// TQVEC3.
const char* tqEmitterLine::SetProperty(int index, char* text) {
    return index == 0 ? ParseVector(&Vec.x, text) : nullptr;
}

const char* tqEmitterLine::GetProperty(int index, int& width) {
    return index == 0 ? GetVector(Vec, width) : nullptr;
}

// [SECTION] tqEmitterRect

const char* tqEmitterRect::TypeName() {
    return kTypeName;
}

int tqEmitterRect::SerializedSize() {
    return RecordSize(kTypeName, 6);
}

bool tqEmitterRect::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, VecU, VecV);
}

bool tqEmitterRect::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, VecU, VecV);
}

tqEmitter* tqEmitterRect::Clone() {
    return new tqEmitterRect(*this);
}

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

const char* const* tqEmitterRect::GetPropertyNames(int& count) {
    static const char* const names[] = {"VecU", "VecV"};
    count = 2;
    return names;
}

const char* tqEmitterRect::SetProperty(int index, char* text) {
    switch (index) {
    case 0:
        return ParseVector(&VecU.x, text);
    case 1:
        return ParseVector(&VecV.x, text);
    default:
        return nullptr;
    }
}

const char* tqEmitterRect::GetProperty(int index, int& width) {
    switch (index) {
    case 0:
        return GetVector(VecU, width);
    case 1:
        return GetVector(VecV, width);
    default:
        return nullptr;
    }
}

// [SECTION] tqEmitterPlane

const char* tqEmitterPlane::TypeName() {
    return kTypeName;
}

// Two vectors of three floats, then RU and RV, make 8.
int tqEmitterPlane::SerializedSize() {
    return RecordSize(kTypeName, 8);
}

bool tqEmitterPlane::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, VecU, VecV, RU, RV);
}

bool tqEmitterPlane::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, VecU, VecV, RU, RV);
}

tqEmitter* tqEmitterPlane::Clone() {
    return new tqEmitterPlane(*this);
}

// RU and RV stretch the vectors, so the half extent along U is RU times the length of VecU. A draw
// of 0 gives a = -RU; the largest draw, 32765, with RU = 2 gives about 1.99976.
TQVEC3 tqEmitterPlane::Emit(const TQVEC3& origin) {
    const float a = tq::draw::Signed(tq::draw::Next()) * RU;
    const float b = tq::draw::Signed(tq::draw::Next()) * RV;
    return {origin.x + a * VecU.x + b * VecV.x, origin.y + a * VecU.y + b * VecV.y,
            origin.z + a * VecU.z + b * VecV.z};
}

// The order here fixes the indices in SetProperty and GetProperty: 2 is RU and 3 is RV in all
// three.
const char* const* tqEmitterPlane::GetPropertyNames(int& count) {
    static const char* const names[] = {"VecU", "VecV", "RU", "RV"};
    count = 4;
    return names;
}

const char* tqEmitterPlane::SetProperty(int index, char* text) {
    switch (index) {
    case 0:
        return ParseVector(&VecU.x, text);
    case 1:
        return ParseVector(&VecV.x, text);
    case 2:
        return ParseScalar(&RU, text);
    case 3:
        return ParseScalar(&RV, text);
    default:
        return nullptr;
    }
}

const char* tqEmitterPlane::GetProperty(int index, int& width) {
    switch (index) {
    case 0:
        return GetVector(VecU, width);
    case 1:
        return GetVector(VecV, width);
    case 2:
        return FormatScalar(RU, width);
    case 3:
        return FormatScalar(RV, width);
    default:
        return nullptr;
    }
}

// [SECTION] tqEmitterDisk

const char* tqEmitterDisk::TypeName() {
    return kTypeName;
}

int tqEmitterDisk::SerializedSize() {
    return RecordSize(kTypeName, 5);
}

bool tqEmitterDisk::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, Normal, Radius, Width);
}

bool tqEmitterDisk::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, Normal, Radius, Width);
}

tqEmitter* tqEmitterDisk::Clone() {
    return new tqEmitterDisk(*this);
}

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

const char* const* tqEmitterDisk::GetPropertyNames(int& count) {
    static const char* const names[] = {"Normal", "Radius", "Width"};
    count = 3;
    return names;
}

const char* tqEmitterDisk::SetProperty(int index, char* text) {
    switch (index) {
    case 0:
        return ParseVector(&Normal.x, text);
    case 1:
        return ParseScalar(&Radius, text);
    case 2:
        return ParseScalar(&Width, text);
    default:
        return nullptr;
    }
}

const char* tqEmitterDisk::GetProperty(int index, int& width) {
    switch (index) {
    case 0:
        return GetVector(Normal, width);
    case 1:
        return FormatScalar(Radius, width);
    case 2:
        return FormatScalar(Width, width);
    default:
        return nullptr;
    }
}

// [SECTION] tqEmitterSphere

const char* tqEmitterSphere::TypeName() {
    return kTypeName;
}

int tqEmitterSphere::SerializedSize() {
    return RecordSize(kTypeName, 2);
}

bool tqEmitterSphere::Write(tqChunkBuffer* buffer) {
    return WriteFields(buffer, kTypeName, Radius, Width);
}

bool tqEmitterSphere::Read(tqChunkBuffer* buffer) {
    return ReadFields(buffer, Radius, Width);
}

tqEmitter* tqEmitterSphere::Clone() {
    return new tqEmitterSphere(*this);
}

// No draw gives a component of exactly zero: n = 16383 yields about -0.000015 and n = 16384 about
// +0.000015. So v has a direction to normalize in every case, and the point lies at the drawn
// distance from the origin.
TQVEC3 tqEmitterSphere::Emit(const TQVEC3& origin) {
    const float c1 = tq::draw::Centred(tq::draw::Next());
    const float c2 = tq::draw::Centred(tq::draw::Next());
    const float c3 = tq::draw::Centred(tq::draw::Next());
    TQVEC3 v{c3, c2, c1};
    v.Normalize();
    return Along(origin, v, ShellDistance(Radius, Width));
}

const char* const* tqEmitterSphere::GetPropertyNames(int& count) {
    static const char* const names[] = {"Radius", "Width"};
    count = 2;
    return names;
}

// An index outside 0 and 1 returns null before text is looked at, so neither field changes.
const char* tqEmitterSphere::SetProperty(int index, char* text) {
    switch (index) {
    case 0:
        return ParseScalar(&Radius, text);
    case 1:
        return ParseScalar(&Width, text);
    default:
        return nullptr;
    }
}

const char* tqEmitterSphere::GetProperty(int index, int& width) {
    switch (index) {
    case 0:
        return FormatScalar(Radius, width);
    case 1:
        return FormatScalar(Width, width);
    default:
        return nullptr;
    }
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
