// The emitters whose shape is data: tqEmitterPoints places a particle at
// one of its stored points, tqEmitterMesh inside one triangle of the mesh it
// holds. Each owns its geometry (the list, the embedded mesh); Read, Clone
// and CopyFromMesh allocate, Emit never does. Their one property, "File",
// is listed but can be neither set nor read as text.
#pragma once

#include "core/List.h"
#include "core/Vec3.h"
#include "particles/Emitter.h"
#include "platform/MeshBase.h"

// What the two share: the type name and the "File" property table.
template <class Derived> class tqDataEmitter : public tqEmitter {
public:
    const char* TypeName() override { return Derived::kTypeName; }
    const char* const* GetPropertyNames(int& count) override {
        static constexpr const char* const names[] = {"File"};
        count = 1;
        return names;
    }
};

class tqEmitterPoints : public tqDataEmitter<tqEmitterPoints> {
public:
    static constexpr const char* kTypeName = "Points";

    tq::List<TQVEC3> points; // offsets from the origin; empty after construction

    tqEmitterPoints() = default;
    tqEmitterPoints(const tqEmitterPoints&) = delete;
    tqEmitterPoints& operator=(const tqEmitterPoints&) = delete;

    // 7 + 4 + 12 * count; INT32_MAX for a list too long for any record.
    int SerializedSize() override;
    bool Write(tqChunkBuffer* buffer) override;
    // False, with the list and the position unchanged, for a negative count
    // or one whose points do not fit the bytes left.
    bool Read(tqChunkBuffer* buffer) override;
    tqEmitter* Clone() override;
    // origin + one of the points, one draw; the origin, no draw, when empty.
    TQVEC3 Emit(const TQVEC3& origin) override;
    // Replaces the list by the first three floats of every vertex of `mesh`;
    // a mesh without vertex data leaves the list as it was. Bytes that a
    // vertex's three floats would take past the end of the data read as 0.
    virtual void CopyFromMesh(tqMeshBase* mesh);
};

class tqEmitterMesh : public tqDataEmitter<tqEmitterMesh> {
public:
    static constexpr const char* kTypeName = "Mesh";

    tqMeshBase mesh; // empty after construction; built by Read, Clone or in place

    // 5 + 8 + MeshChunkPayloadSize: 33 + vertexBytes + indexBytes.
    int SerializedSize() override;
    // The name field and the mesh chunk; true even when the chunk reports a
    // size mismatch, false with nothing written when there is no room.
    bool Write(tqChunkBuffer* buffer) override;
    // False, with the mesh and the position unchanged, when the chunk does
    // not fit the bytes left, its counts do not fit its format, or an index
    // is not below its vertex count.
    bool Read(tqChunkBuffer* buffer) override;
    tqEmitter* Clone() override;
    // A point inside one triangle, s + t < 1, four draws; the origin with no
    // draw when there is no triangle, and after the first draw when the mesh
    // has no vertex data or the triangle names a vertex that does not exist.
    TQVEC3 Emit(const TQVEC3& origin) override;
};

// The factories the emitter register files under "Points" and "Mesh".
tqEmitter* tqCreateEmitterPoints();
tqEmitter* tqCreateEmitterMesh();
