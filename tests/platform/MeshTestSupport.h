// Shared by the mesh tests: a back-end that records what it is asked, and
// meshes filled with known bytes.
#pragma once

#include "core/Debug.h"
#include "platform/MeshBase.h"
#include "platform/RDevice.h"
#include "tests/support/Notices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tqtest {

// A mesh class of the back-end's own, so tests can tell where a mesh came from.
class BackEndMesh : public tqMeshBase {};

class RecordingBackEnd : public RenderBackEnd {
public:
    std::vector<int> createdKinds;
    std::vector<tqMeshBase*> submitted;
    int terminated = 0;
    bool answerNull = false;

    void Terminate() override { ++terminated; }
    tqMeshBase* CreateMesh(int kind) override {
        createdKinds.push_back(kind);
        return answerNull ? nullptr : new BackEndMesh;
    }
    void SubmitMesh(tqMeshBase* mesh) override { submitted.push_back(mesh); }
};

// Records every notice, and installs a back-end when asked; undoes both.
class MeshTest : public ::testing::Test {
protected:
    RecordingBackEnd backEnd;

    void TearDown() override { g_tqRDevice.backEnd = nullptr; }
    void InstallBackEnd() { g_tqRDevice.backEnd = &backEnd; }
    const std::vector<Notice>& Notices() const { return recorder_.notices; }

private:
    NoticeRecorder recorder_;
};

// The vertex and index bytes of a mesh as they stand.
inline std::string VertexBytes(const tqMeshBase& mesh) {
    return {mesh.vertices.data, static_cast<std::size_t>(mesh.vertices.count)};
}
inline std::string IndexBytes(const tqMeshBase& mesh) {
    return {mesh.indices.data, static_cast<std::size_t>(mesh.indices.count)};
}

// Creates the mesh and fills vertex byte k with seed + k and index i with
// (i * 7 + seed) & mask, so every byte is known.
inline void FillMesh(tqMeshBase& mesh, unsigned int format, int vertexCount, int indexCount,
                     int seed = 1) {
    ASSERT_TRUE(mesh.Create(format, vertexCount, indexCount));
    void* v = nullptr;
    mesh.Lock(&v, nullptr);
    for (std::int32_t k = 0; k < mesh.vertexBytes; ++k) {
        static_cast<char*>(v)[k] = static_cast<char>(seed + k);
    }
    for (int i = 0; i < indexCount; ++i) {
        mesh.SetIndex(i, i * 7 + seed);
    }
    mesh.Unlock();
}

} // namespace tqtest
