/*
 * Turns a mesh into one length-prefixed byte record and back. The writer measures the size,
 * reserves room for the whole record, writes it from the locked mesh and then compares the bytes
 * produced with the size it announced. The reader starts after the id and size, checks the stored
 * counts against the layout the format implies, and only then recreates the mesh and copies the
 * data in. The two must agree on field order, so a change to one needs the same change in the
 * other.
 */
#include "platform/MeshChunk.h"

#include "core/ChunkBuffer.h"
#include "core/Debug.h"
#include "platform/MeshBase.h"

#include <cstring>

// The 20 covers five 4-byte fields: format, two counts and two byte sizes. Four vertices of 32
// bytes and six 16-bit indices give 128 + 12 + 20 = 160.
int MeshChunkPayloadSize(const tqMeshBase* mesh) {
    // 32-bit wrap-around, as the size field holds it.
    return static_cast<int>(static_cast<std::uint32_t>(mesh->vertexBytes) +
                            static_cast<std::uint32_t>(mesh->indexBytes) + 20u);
}

namespace {

// n bytes from `from`, or n zeros when there is no address to read.
void WriteData(tqChunkBuffer* buffer, const void* from, std::int32_t n) {
    if (from != nullptr) {
        buffer->WriteBytes(from, n);
    } else {
        buffer->WriteZeros(n);
    }
}

} // namespace

bool WriteMeshChunk(tqMeshBase* mesh, tqChunkBuffer* buffer) {
    const int size = MeshChunkPayloadSize(mesh);
    tqDebugPrint(39735, "Write Mesh Data (%d)", size);
    // The header holds the fields as they stand before the lock.
    const std::uint32_t header[6] = {kMeshChunkId,
                                     static_cast<std::uint32_t>(size),
                                     mesh->format,
                                     static_cast<std::uint32_t>(mesh->vertexCount),
                                     static_cast<std::uint32_t>(mesh->indexCount),
                                     static_cast<std::uint32_t>(mesh->vertexBytes)};

    void* vertexData = nullptr;
    void* indexData = nullptr;
    mesh->Lock(&vertexData, &indexData);
    // An empty list also has no address, so this notice does not stop the write.
    if (vertexData == nullptr) {
        tqDebugPrint(255, "Lock Vertex Buffer Failed!!!");
    }
    if (indexData == nullptr) {
        tqDebugPrint(255, "Lock Index Buffer Failed!!!");
    }
    // Read again after the lock, because Lock is virtual and could change them; a difference from
    // the header then shows up in the size comparison at the end.
    const std::int32_t vBytes = mesh->vertexBytes;
    const std::int32_t iBytes = mesh->indexBytes;
    // 28 is the 24-byte header plus the index byte count. The sum is 64-bit so that two large
    // sizes cannot wrap past the limit test.
    const std::int64_t total = 28 + static_cast<std::int64_t>(vBytes) + iBytes;
    if (vBytes < 0 || iBytes < 0 || total > INT32_MAX ||
        !buffer->MakeRoom(static_cast<std::int32_t>(total))) {
        mesh->Unlock();
        return false;
    }

    // The size field counts from the format, 8 bytes in. The address is taken after MakeRoom, so
    // it refers to the storage actually written.
    char* const formatField = buffer->position + 8;
    for (const std::uint32_t field : header) {
        buffer->WriteU32(field);
    }
    WriteData(buffer, vertexData, vBytes);
    buffer->WriteI32(iBytes);
    WriteData(buffer, indexData, iBytes);
    mesh->Unlock();

    // MakeRoom made all the room at once, so the storage has not moved.
    const auto written = static_cast<int>(buffer->position - formatField);
    if (written == size) {
        return true;
    }
    tqDebugPrint(255, "%s Size Error!", kMeshChunkName);
    tqDebugPrint(255, "Measure Size:%d", size);
    tqDebugPrint(255, "Real Size:%d", written);
    return false;
}

bool ReadMeshChunk(tqMeshBase* mesh, tqChunkBuffer* buffer, bool backEndFlag) {
    // Everything is checked before the mesh or the position changes.
    const std::int32_t left = buffer->Remaining();
    // These 16 bytes are the format, both counts and the vertex byte size, which are loaded next.
    if (left < 16) {
        return false;
    }
    const char* at = buffer->position;
    std::uint32_t format = tqChunkBuffer::LoadU32(at);
    const auto vertexCount = static_cast<std::int32_t>(tqChunkBuffer::LoadU32(at + 4));
    const auto indexCount = static_cast<std::int32_t>(tqChunkBuffer::LoadU32(at + 8));
    const auto vBytes = static_cast<std::int32_t>(tqChunkBuffer::LoadU32(at + 12));
    // Keeps 4 bytes for the index size behind the vertex data. With 16 to 19 bytes left the bound
    // is negative, so even a size of 0 is refused.
    if (vBytes < 0 || vBytes > left - 20) {
        return false;
    }
    const auto iBytes = static_cast<std::int32_t>(tqChunkBuffer::LoadU32(at + 16 + vBytes));
    if (iBytes < 0 || iBytes > left - 20 - vBytes) {
        return false;
    }
    if (backEndFlag) {
        format |= tqMeshBase::kBackEndRequest;
    }
    // A scratch mesh works out the stride and index size without disturbing the caller's mesh.
    // Format 0x112 with 4 vertices must come with exactly 128 vertex bytes; the 64-bit products
    // keep huge counts from wrapping into a match.
    tqMeshBase layout;
    layout.SetFormat(format);
    if (vertexCount < 0 || indexCount < 0 ||
        static_cast<std::int64_t>(layout.stride) * vertexCount != vBytes ||
        static_cast<std::int64_t>(layout.indexSize) * indexCount != iBytes) {
        return false;
    }

    // The mesh's previous contents are gone from here on, which is why the checks come first.
    mesh->Create(format, vertexCount, indexCount);
    void* vertexData = nullptr;
    void* indexData = nullptr;
    mesh->Lock(&vertexData, &indexData);
    // A derived mesh may lay out its storage otherwise: never copy past it.
    const bool fits = vBytes <= mesh->vertexBytes && iBytes <= mesh->indexBytes;
    if (fits) {
        if (vBytes > 0 && vertexData != nullptr) {
            std::memcpy(vertexData, at + 16, static_cast<std::size_t>(vBytes));
        }
        if (iBytes > 0 && indexData != nullptr) {
            std::memcpy(indexData, at + 20 + vBytes, static_cast<std::size_t>(iBytes));
        }
        // Moves past the format, counts, sizes and data, leaving the position just behind the
        // chunk.
        buffer->Skip(20 + vBytes + iBytes);
    }
    mesh->Unlock();
    return fits;
}
