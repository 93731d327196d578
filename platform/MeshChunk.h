// The mesh chunk: a mesh's format, counts and data as bytes in a
// tqChunkBuffer, all integers 32-bit little-endian:
//   id 0x00010011, size (= 20 + V + I), format, vertex count, index count,
//   V, V vertex bytes, I, I index bytes.
// The writer reports on the debug channel (39735 progress, 255 errors). Both
// functions are bounded by the buffer: what does not fit is refused whole.
#pragma once

#include <cstdint>

class tqChunkBuffer;
class tqMeshBase;

constexpr std::uint32_t kMeshChunkId = 0x00010011u;
constexpr const char* kMeshChunkName = "T_CHUNKID_MESH_DATA";
constexpr int kMeshChunkHeaderBytes = 8; // id and size, before the payload

// vertexBytes + indexBytes + 20, the size field; the chunk is 8 bytes more.
int MeshChunkPayloadSize(const tqMeshBase* mesh);

// Writes the whole chunk at the position and advances past it. False with a
// "Size Error" report when the data written is not the size measured first
// (the bytes stay written). False with nothing written, and no report
// beyond the progress and lock notices, when the buffer has no room for it.
// A lock that yields no address while its byte count is not 0 writes zeros
// in place of that data.
bool WriteMeshChunk(tqMeshBase* mesh, tqChunkBuffer* buffer);

// Reads a chunk whose id and size the caller has passed: the position stands
// on the format field. backEndFlag adds kBackEndRequest to the format given
// to Create. The stored counts must match exactly the storage that the stored
// format and counts need, and the data must lie inside the buffer; otherwise
// false, with the mesh and the position as they were.
bool ReadMeshChunk(tqMeshBase* mesh, tqChunkBuffer* buffer, bool backEndFlag);
