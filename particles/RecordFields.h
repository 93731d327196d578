// Records of fixed payload for classes whose properties are vectors and
// scalars: WriteFields and ReadFields pack the fields, in the order given,
// into the float array of WriteRecord and ReadRecord. No allocation. A
// failed ReadFields changes no field, so an object keeps its properties.
#pragma once

#include "core/Vec3.h"
#include "particles/Record.h"

#include <string>

namespace tq::record {

struct Packer {
    float* at;
    void Put(const TQVEC3& v) {
        *at++ = v.x;
        *at++ = v.y;
        *at++ = v.z;
    }
    void Put(float f) { *at++ = f; }
};

struct Unpacker {
    const float* at;
    void Get(TQVEC3& v) {
        v.x = *at++;
        v.y = *at++;
        v.z = *at++;
    }
    void Get(float& f) { f = *at++; }
};

template <class Field> constexpr int FloatsOf() {
    return static_cast<int>(sizeof(Field) / sizeof(float));
}

// The payload's float count: 3 per vector, 1 per scalar.
template <class... Fields> constexpr int FloatCount() {
    return (0 + ... + FloatsOf<Fields>());
}

// The record's byte size, name field and payload, at compile time: the
// classes pin their published sizes with it.
template <class... Fields> constexpr int RecordBytes(const char* typeName) {
    return static_cast<int>(std::char_traits<char>::length(typeName)) + 1 +
           4 * FloatCount<Fields...>();
}

template <class... Fields>
bool WriteFields(tqChunkBuffer* buffer, const char* typeName, const Fields&... fields) {
    constexpr int n = FloatCount<Fields...>();
    float values[static_cast<unsigned>(n)];
    Packer packer{values};
    (packer.Put(fields), ...);
    return WriteRecord(buffer, typeName, values, n);
}

template <class... Fields> bool ReadFields(tqChunkBuffer* buffer, Fields&... fields) {
    constexpr int n = FloatCount<Fields...>();
    float values[static_cast<unsigned>(n)];
    if (!ReadRecord(buffer, values, n)) {
        return false;
    }
    Unpacker unpacker{values};
    (unpacker.Get(fields), ...);
    return true;
}

} // namespace tq::record
