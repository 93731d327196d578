#include "particles/PointEmitters.h"

#include "particles/Value.h"
#include "platform/MeshChunk.h"

#include <cstdint>
#include <cstring>

namespace {

// Name field, count, then x, y, z per point.
constexpr std::int64_t kPointsHeader = 7 + 4;
constexpr std::int64_t kPointBytes = 12;
// Name field, then the chunk's id and size ahead of its payload.
constexpr std::int64_t kMeshHeader = 5 + kMeshChunkHeaderBytes;
static_assert(kPointsHeader == sizeof("Points") + 4);
static_assert(kMeshHeader == sizeof("Mesh") + 8);

int SaturatedSize(std::int64_t bytes) {
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes);
}

std::int64_t PointsRecordBytes(std::int32_t count) {
    return kPointsHeader + kPointBytes * count;
}

// The three floats at byte `offset` of vertex data holding `bytes` bytes;
// those that would lie past the end are read as 0. Vertex data is in the
// processor's order, as the mesh keeps it.
TQVEC3 PositionAt(const char* data, std::int64_t bytes, std::int64_t offset) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (offset >= 0 && offset < bytes) {
        const std::int64_t available = bytes - offset;
        const std::int64_t n = available < 12 ? available : 12;
        std::memcpy(v, data + offset, static_cast<std::size_t>(n));
    }
    return {v[0], v[1], v[2]};
}

std::uint32_t IndexAt(const char* indices, std::int32_t size, std::int64_t i) {
    const auto* b = reinterpret_cast<const unsigned char*>(indices + i * size);
    if (size == 4) {
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8;
}

// Every index of every triangle names a vertex whose position lies inside
// the vertex data.
bool TrianglesInside(const tqMeshBase& mesh) {
    const std::int64_t indexCount = std::int64_t{mesh.triangleCount} * 3;
    if (mesh.triangleCount <= 0) {
        return true;
    }
    if (mesh.indices.data == nullptr || indexCount * mesh.indexSize > mesh.indices.count) {
        return false;
    }
    for (std::int64_t i = 0; i < indexCount; ++i) {
        if (IndexAt(mesh.indices.data, mesh.indexSize, i) >=
            static_cast<std::uint32_t>(mesh.vertexCount)) {
            return false;
        }
    }
    return true;
}

} // namespace

// [SECTION] tqEmitterPoints

int tqEmitterPoints::SerializedSize() {
    return SaturatedSize(PointsRecordBytes(points.count));
}

bool tqEmitterPoints::Write(tqChunkBuffer* buffer) {
    const std::int64_t bytes = PointsRecordBytes(points.count);
    if (buffer == nullptr || bytes > INT32_MAX || !buffer->MakeRoom(static_cast<int>(bytes))) {
        return false;
    }
    buffer->WriteName(kTypeName);
    buffer->WriteI32(points.count);
    for (std::int32_t i = 0; i < points.count; ++i) {
        buffer->WriteFloat(points.data[i].x);
        buffer->WriteFloat(points.data[i].y);
        buffer->WriteFloat(points.data[i].z);
    }
    return true;
}

bool tqEmitterPoints::Read(tqChunkBuffer* buffer) {
    // Everything is checked before anything changes: a stored count comes
    // from outside, and no Write produces a negative one.
    if (buffer == nullptr) {
        return false;
    }
    const std::int32_t name = buffer->NameLength();
    if (name == 0 || buffer->Remaining() - name < 4) {
        return false;
    }
    const auto count = static_cast<std::int32_t>(tqChunkBuffer::LoadU32(buffer->position + name));
    if (count < 0 || count > (buffer->Remaining() - name - 4) / kPointBytes) {
        return false;
    }
    buffer->Skip(name + 4);
    points.Resize(count);
    for (std::int32_t i = 0; i < count; ++i) {
        buffer->ReadFloat(points.data[i].x);
        buffer->ReadFloat(points.data[i].y);
        buffer->ReadFloat(points.data[i].z);
    }
    return true;
}

tqEmitter* tqEmitterPoints::Clone() {
    auto* copy = new tqEmitterPoints;
    copy->points.Assign(points);
    return copy;
}

TQVEC3 tqEmitterPoints::Emit(const TQVEC3& origin) {
    if (points.count <= 0) {
        return origin;
    }
    const TQVEC3& p = points.data[tq::draw::Pick(tq::draw::Next(), points.count)];
    return {origin.x + p.x, origin.y + p.y, origin.z + p.z};
}

void tqEmitterPoints::CopyFromMesh(tqMeshBase* mesh) {
    if (mesh == nullptr) {
        return;
    }
    void* vertexData = nullptr;
    mesh->Lock(&vertexData, nullptr);
    if (vertexData != nullptr) {
        const std::int32_t count = mesh->vertexCount > 0 ? mesh->vertexCount : 0;
        const auto* data = static_cast<const char*>(vertexData);
        points.Resize(count);
        for (std::int32_t i = 0; i < count; ++i) {
            points.data[i] = PositionAt(data, mesh->vertexBytes, std::int64_t{i} * mesh->stride);
        }
    }
    mesh->Unlock();
}

// [SECTION] tqEmitterMesh

int tqEmitterMesh::SerializedSize() {
    return SaturatedSize(kMeshHeader + std::int64_t{mesh.vertexBytes} + mesh.indexBytes + 20);
}

bool tqEmitterMesh::Write(tqChunkBuffer* buffer) {
    const std::int64_t bytes = kMeshHeader + std::int64_t{mesh.vertexBytes} + mesh.indexBytes + 20;
    if (buffer == nullptr || bytes > INT32_MAX || !buffer->MakeRoom(static_cast<int>(bytes))) {
        return false;
    }
    buffer->WriteName(kTypeName);
    // A size mismatch is reported on the debug channel and still counts as
    // written, as the chunk's bytes are there.
    WriteMeshChunk(&mesh, buffer);
    return true;
}

bool tqEmitterMesh::Read(tqChunkBuffer* buffer) {
    if (buffer == nullptr) {
        return false;
    }
    char* const start = buffer->position;
    // Read into a mesh of our own first: a chunk whose indices name vertices
    // that do not exist is refused before it replaces the mesh.
    tqMeshBase read;
    if (!buffer->SkipName() || !buffer->Skip(kMeshChunkHeaderBytes) ||
        !ReadMeshChunk(&read, buffer, false) || !TrianglesInside(read)) {
        buffer->position = start;
        return false;
    }
    // As reading into the mesh itself would: its state bits stay but for the
    // back-end bit, which Create clears.
    const std::uint32_t state = mesh.stateWord & ~(tqMeshBase::kBackEnd | tqMeshBase::kLocked);
    mesh.CopyFrom(&read);
    mesh.stateWord = state;
    return true;
}

tqEmitter* tqEmitterMesh::Clone() {
    auto* copy = new tqEmitterMesh;
    copy->mesh.CopyFrom(&mesh);
    return copy;
}

TQVEC3 tqEmitterMesh::Emit(const TQVEC3& origin) {
    const std::int32_t triangles = mesh.triangleCount;
    if (triangles <= 0) {
        return origin;
    }
    const std::int32_t j = tq::draw::Pick(tq::draw::Next(), triangles);
    void* vertexData = nullptr;
    void* indexData = nullptr;
    mesh.Lock(&vertexData, &indexData);
    const auto* vertices = static_cast<const char*>(vertexData);
    const auto* indices = static_cast<const char*>(indexData);
    const std::int64_t first = std::int64_t{j} * 3;
    const std::int32_t size = mesh.indexSize == 4 ? 4 : 2;
    if (vertices == nullptr || indices == nullptr || (first + 3) * size > mesh.indexBytes) {
        mesh.Unlock();
        return origin;
    }
    // Each vertex's three floats must lie inside the vertex data: indices
    // may come from a mesh built in place, and a stride below 12 would put
    // the last vertex's floats past the end.
    TQVEC3 p[3];
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t index = IndexAt(indices, size, first + k);
        const std::int64_t offset = std::int64_t{index} * mesh.stride;
        if (index >= static_cast<std::uint32_t>(mesh.vertexCount) ||
            offset + 12 > mesh.vertexBytes) {
            mesh.Unlock();
            return origin;
        }
        p[k] = PositionAt(vertices, mesh.vertexBytes, offset);
    }
    mesh.Unlock();

    const TQVEC3 e1{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
    const TQVEC3 e2{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
    const float u = tq::draw::Unit(tq::draw::Next());
    const float s = static_cast<float>(tq::draw::Next()) * (1.0f - u) * tq::draw::kUnit;
    const float t = static_cast<float>(tq::draw::Next()) * u * tq::draw::kUnit;
    return {origin.x + p[0].x + t * e1.x + s * e2.x, origin.y + p[0].y + t * e1.y + s * e2.y,
            origin.z + p[0].z + t * e1.z + s * e2.z};
}

// [SECTION] Factories

tqEmitter* tqCreateEmitterPoints() {
    return new tqEmitterPoints;
}

tqEmitter* tqCreateEmitterMesh() {
    return new tqEmitterMesh;
}
