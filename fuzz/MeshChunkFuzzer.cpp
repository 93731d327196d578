// ReadMeshChunk on arbitrary payloads (the position on the format field; the
// first input byte chooses backEndFlag). A read may be refused, but then the
// mesh and the position are as they were; an accepted chunk has a layout
// that matches its counts, and writing the mesh back gives the same bytes
// but for the format bits SetFormat drops. Clone and Convert of what was
// read stay inside both meshes' storage.
#include "core/ChunkBuffer.h"
#include "fuzz/FuzzCheck.h"
#include "platform/MeshBase.h"
#include "platform/MeshChunk.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

std::string Data(const tq::List<char>& list) {
    return {list.data, static_cast<std::size_t>(list.count)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 20) {
        return 0;
    }
    const bool backEndFlag = (data[0] & 1) != 0;
    const auto payloadSize = static_cast<std::int32_t>(size - 1);
    tqChunkBuffer buffer(static_cast<const void*>(data + 1), payloadSize);

    // A mesh that already holds something, to see that a refusal keeps it.
    tqMeshBase mesh;
    mesh.Create(tqMeshBase::kPosition | tqMeshBase::kIndex32, 2, 3);
    void* v = nullptr;
    mesh.Lock(&v, nullptr);
    std::memset(v, 0x5A, static_cast<std::size_t>(mesh.vertexBytes));
    mesh.Unlock();
    for (int i = 0; i < 3; ++i) {
        mesh.SetIndex(i, i);
    }
    const std::string before = Data(mesh.vertices) + Data(mesh.indices);

    if (!ReadMeshChunk(&mesh, &buffer, backEndFlag)) {
        tqfuzz::Check(buffer.Offset() == 0, "a refused chunk keeps the position");
        tqfuzz::Check(Data(mesh.vertices) + Data(mesh.indices) == before && mesh.vertexCount == 2 &&
                          mesh.indexCount == 3,
                      "a refused chunk keeps the mesh");
        return 0;
    }

    tqfuzz::Check(mesh.vertexBytes == mesh.stride * mesh.vertexCount &&
                      mesh.vertices.count == mesh.vertexBytes,
                  "vertex storage matches the layout");
    tqfuzz::Check(mesh.indexBytes == mesh.indexSize * mesh.indexCount &&
                      mesh.indices.count == mesh.indexBytes,
                  "index storage matches the layout");
    tqfuzz::Check(mesh.texSetCount <= 8, "at most 8 texture sets");
    const std::int32_t used = buffer.Offset();
    tqfuzz::Check(used == 20 + mesh.vertexBytes + mesh.indexBytes, "the position passes the chunk");

    tqChunkBuffer out;
    tqfuzz::Check(WriteMeshChunk(&mesh, &out), "a read mesh writes without a size error");
    tqfuzz::Check(out.Size() == 8 + used, "the written chunk is as long as the read one");
    tqfuzz::Check(tqChunkBuffer::LoadU32(out.begin + 4) == static_cast<std::uint32_t>(used),
                  "the size field counts the payload");
    tqfuzz::Check(std::memcmp(out.begin + 12, data + 1 + 4, static_cast<std::size_t>(used - 4)) ==
                      0,
                  "counts and data write back unchanged");
    tqMeshBase layout;
    layout.SetFormat(tqChunkBuffer::LoadU32(data + 1));
    tqfuzz::Check(tqChunkBuffer::LoadU32(out.begin + 8) == layout.format,
                  "the format writes back as SetFormat keeps it");

    const std::unique_ptr<tqMeshBase> clone(mesh.Clone());
    tqfuzz::Check(Data(clone->vertices) == Data(mesh.vertices) &&
                      Data(clone->indices) == Data(mesh.indices),
                  "a clone holds the same data");
    // Another format from the payload's last bytes, when its storage stays
    // small: a stride-0 chunk may carry any vertex count without data.
    const std::uint32_t other = payloadSize >= 4 ? tqChunkBuffer::LoadU32(data + size - 4) : 0u;
    tqMeshBase target;
    target.SetFormat(other);
    if (static_cast<std::int64_t>(target.stride) * mesh.vertexCount <= 1 << 22) {
        const std::unique_ptr<tqMeshBase> converted(mesh.Convert(other));
        tqfuzz::Check(converted->vertexCount == mesh.vertexCount &&
                          converted->indexCount == mesh.indexCount,
                      "a conversion keeps the counts");
    }
    return 0;
}
