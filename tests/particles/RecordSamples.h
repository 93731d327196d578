// The objects whose records are committed under tests/fixtures, built the
// same way by every particle test that writes or reads them: a changed
// value here changes the committed bytes.
#pragma once

#include "core/ChunkBuffer.h"
#include "platform/MeshBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tqtest {

// The record an object writes into a growing buffer.
template <class T> std::string Written(T& object) {
    tqChunkBuffer buffer;
    EXPECT_TRUE(object.Write(&buffer));
    return std::string(buffer.begin, static_cast<std::size_t>(buffer.Size()));
}

// Sets every property to a value no default has, vectors not of unit
// length: vector i to "i+1.25 -(i+2).5 (i+3).75", scalar i to
// "(i + scalarBase).125". "Acc" reports its vector per component, so its
// width does not tell it is one.
template <class T> void SetDistinctValues(T& object, int scalarBase) {
    int count = 0;
    object.GetPropertyNames(count);
    for (int i = 0; i < count; ++i) {
        int width = 0;
        object.GetProperty(i, width);
        const bool vector = width == 34 || std::strcmp(object.TypeName(), "Acc") == 0;
        char text[64];
        if (vector) {
            std::snprintf(text, sizeof text, "%d.25 -%d.5 %d.75", i + 1, i + 2, i + 3);
        } else {
            std::snprintf(text, sizeof text, "%d.125", i + scalarBase);
        }
        ASSERT_NE(object.SetProperty(i, text), nullptr) << object.TypeName() << " " << i;
    }
}
// The bases the committed force and emitter records were written with.
inline constexpr int kForceScalarBase = 7;
inline constexpr int kEmitterScalarBase = 1;

// Position, normal, diffuse and one UV set: stride 36.
inline constexpr unsigned kRichFormat =
    tqMeshBase::kPosition | tqMeshBase::kNormal | tqMeshBase::kDiffuse | 0x100;
inline const std::vector<TQVEC3> kCorners = {{1, 2, 3}, {4, 0, -1}, {-2, 5, 0.5f}, {0, -3, 2}};

// A mesh of `format` whose vertex i has the position `positions[i]` (the
// rest of each vertex filled with 0x7F bytes) and the given indices.
inline void BuildMesh(tqMeshBase& mesh, unsigned format, const std::vector<TQVEC3>& positions,
                      const std::vector<int>& indices) {
    ASSERT_TRUE(
        mesh.Create(format, static_cast<int>(positions.size()), static_cast<int>(indices.size())));
    void* v = nullptr;
    mesh.Lock(&v, nullptr);
    if (v != nullptr) {
        std::memset(v, 0x7F, static_cast<std::size_t>(mesh.vertexBytes));
        for (std::size_t i = 0; i < positions.size(); ++i) {
            std::memcpy(static_cast<char*>(v) + i * static_cast<std::size_t>(mesh.stride),
                        &positions[i], 12);
        }
    }
    mesh.Unlock();
    for (std::size_t i = 0; i < indices.size(); ++i) {
        mesh.SetIndex(static_cast<int>(i), indices[i]);
    }
}

// The committed mesh emitter's mesh: four rich vertices, two triangles.
inline void BuildSampleMesh(tqMeshBase& mesh) {
    BuildMesh(mesh, kRichFormat, kCorners, {0, 1, 2, 3, 2, 1});
}

} // namespace tqtest
