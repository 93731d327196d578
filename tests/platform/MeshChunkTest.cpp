#include "platform/MeshChunk.h"

#include "core/ChunkBuffer.h"
#include "tests/platform/MeshTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using tqtest::FillMesh;
using tqtest::IndexBytes;
using tqtest::MeshTest;
using tqtest::Notice;
using tqtest::U32;
using tqtest::VertexBytes;

constexpr unsigned kPos = tqMeshBase::kPosition;

// Three vertices of stride 12 and three 16-bit indices: the 70-byte chunk.
void TriangleMesh(tqMeshBase& mesh) {
    ASSERT_TRUE(mesh.Create(kPos, 3, 3));
    void* v = nullptr;
    mesh.Lock(&v, nullptr);
    std::string corners;
    for (const float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) {
        tqtest::PutF32(corners, f);
    }
    std::memcpy(v, corners.data(), corners.size());
    mesh.Unlock();
    for (int i = 0; i < 3; ++i) {
        mesh.SetIndex(i, i);
    }
}

// Position, normal, diffuse, one UV set, 32-bit indices: every kind of element.
void RichMesh(tqMeshBase& mesh) {
    FillMesh(mesh, kPos | tqMeshBase::kNormal | tqMeshBase::kDiffuse | 0x100 | tqMeshBase::kIndex32,
             4, 6, 0x40);
}

// The bytes are returned whether or not the write succeeded, so a test that cares passes `ok`. The
// string is built with an explicit length because chunks contain zero bytes, and it copies them
// before the buffer goes away.
std::string Written(tqMeshBase& mesh, bool* ok = nullptr) {
    tqChunkBuffer buffer;
    const bool result = WriteMeshChunk(&mesh, &buffer);
    if (ok != nullptr) {
        *ok = result;
    }
    return {buffer.begin, static_cast<std::size_t>(buffer.Offset())};
}

// Reads a whole chunk (id and size included) into `mesh` as a caller would.
bool ReadWhole(tqMeshBase& mesh, const std::string& chunk, bool backEndFlag = false) {
    // The header is skipped unread, so a wrong id or size field would go unnoticed here. Requiring
    // nothing to remain catches a reader that stops short of the chunk's end.
    tqChunkBuffer buffer(chunk.data(), static_cast<std::int32_t>(chunk.size()));
    return buffer.Skip(kMeshChunkHeaderBytes) && ReadMeshChunk(&mesh, &buffer, backEndFlag) &&
           buffer.Remaining() == 0;
}

// A mesh whose lock, once armed, misbehaves as a back end may.
class ArmedLockMesh : public tqMeshBase {
public:
    void (*afterLock)(tqMeshBase& mesh, void** vertices) = nullptr;
    void Lock(void** v, void** i) override {
        tqMeshBase::Lock(v, i);
        if (afterLock != nullptr) {
            afterLock(*this, v);
        }
    }
};

// Primitive type and state word are left out because the chunk does not carry them.
void ExpectSameMesh(const tqMeshBase& have, const tqMeshBase& want) {
    EXPECT_EQ(have.format, want.format);
    EXPECT_EQ(have.stride, want.stride);
    EXPECT_EQ(have.vertexCount, want.vertexCount);
    EXPECT_EQ(have.indexCount, want.indexCount);
    EXPECT_EQ(have.indexSize, want.indexSize);
    EXPECT_EQ(have.elementMask, want.elementMask);
    EXPECT_EQ(VertexBytes(have), VertexBytes(want));
    EXPECT_EQ(IndexBytes(have), IndexBytes(want));
}

} // namespace

// The payload is 16 bytes of fields, 3 * 12 = 36 of vertices, a 4-byte index length and 3 * 2 = 6
// of indices, 62 in all. The size field leaves out the 8-byte header, hence 70 bytes in total.
TEST_F(MeshTest, TriangleChunkIs70BytesWith62InItsSizeField) {
    tqMeshBase mesh;
    TriangleMesh(mesh);
    EXPECT_EQ(MeshChunkPayloadSize(&mesh), 62);
    bool ok = false;
    const std::string chunk = Written(mesh, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(chunk.size(), 70u);
    EXPECT_EQ(chunk.substr(0, 24),
              U32(0x00010011) + U32(62) + U32(kPos) + U32(3) + U32(3) + U32(36));
    EXPECT_EQ(chunk.substr(24, 36), VertexBytes(mesh));
    EXPECT_EQ(chunk.substr(60), U32(6) + std::string("\0\0\1\0\2\0", 6));
    EXPECT_EQ(Notices(), (std::vector<Notice>{{39735, "Write Mesh Data (62)"}}));
    EXPECT_EQ(mesh.stateWord, 0u) << "unlocked again";
    EXPECT_EQ(tqtest::CheckFixture("triangle.chunk", chunk), "");
}

// Null addresses from the lock are reported but are not an error: the write still succeeds, with
// five zero fields' worth of payload at 20 bytes. The order of the notices is part of the check.
TEST_F(MeshTest, EmptyMeshChunkIs28BytesAfterBothLockNotices) {
    tqMeshBase mesh;
    bool ok = false;
    const std::string chunk = Written(mesh, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(chunk, U32(0x00010011) + U32(20) + U32(0) + U32(0) + U32(0) + U32(0) + U32(0));
    EXPECT_EQ(Notices(), (std::vector<Notice>{{39735, "Write Mesh Data (20)"},
                                              {255, "Lock Vertex Buffer Failed!!!"},
                                              {255, "Lock Index Buffer Failed!!!"}}));
    EXPECT_EQ(tqtest::CheckFixture("empty.chunk", chunk), "");
}

// The 28 fixed bytes are the header and five 4-byte fields. Data adds 4 * 36 = 144 for the
// vertices and 6 * 4 = 24 for the indices.
TEST_F(MeshTest, RichChunkMatchesItsFixture) {
    tqMeshBase mesh;
    RichMesh(mesh);
    ASSERT_EQ(mesh.stride, 36);
    const std::string chunk = Written(mesh);
    EXPECT_EQ(chunk.size(), 28u + 144 + 24);
    EXPECT_EQ(tqtest::CheckFixture("rich.chunk", chunk), "");
}

// The committed chunks were written on one target and read here on any.
TEST_F(MeshTest, FixtureChunksReadBackIdentically) {
    struct Case {
        const char* name;
        void (*make)(tqMeshBase&);
    };
    // The empty case calls Create instead of using a fresh mesh: the reader goes through Create
    // too, which sets an index size of 2, while an untouched mesh has 0 and would not compare
    // equal. The lambda captures nothing, so it converts to the plain function pointer.
    const Case cases[] = {
        {"triangle.chunk", TriangleMesh},
        {"empty.chunk", [](tqMeshBase& m) { ASSERT_TRUE(m.Create(0, 0, 0)); }},
        {"rich.chunk", RichMesh},
    };
    for (const Case& c : cases) {
        const std::string chunk = tqtest::ReadFixture(c.name);
        tqMeshBase want;
        c.make(want);
        tqMeshBase have;
        ASSERT_TRUE(ReadWhole(have, chunk)) << c.name;
        ExpectSameMesh(have, want);
        EXPECT_EQ(Written(have), chunk) << c.name << " writes back byte for byte";
    }
}

TEST_F(MeshTest, SizeMismatchIsReportedAndTheBytesStayWritten) {
    ArmedLockMesh mesh;
    TriangleMesh(mesh);
    // The lock reports 12 fewer vertex bytes than the mesh measured.
    mesh.afterLock = [](tqMeshBase& m, void**) { m.vertexBytes = 24; };
    tqChunkBuffer buffer;
    EXPECT_FALSE(WriteMeshChunk(&mesh, &buffer));
    EXPECT_EQ(buffer.Offset(), 58) << "written and advanced";
    EXPECT_EQ(Notices(), (std::vector<Notice>{{39735, "Write Mesh Data (62)"},
                                              {255, "T_CHUNKID_MESH_DATA Size Error!"},
                                              {255, "Measure Size:62"},
                                              {255, "Real Size:50"}}));
}

TEST_F(MeshTest, WriteWithoutRoomWritesNothing) {
    tqMeshBase mesh;
    TriangleMesh(mesh);
    // The sizes fall on the chunk's boundaries: nothing, header only, header and fields,
    // everything up to the vertex data's end, and one byte short of all 70. The memory is larger
    // than the room given, so a write past the limit would overwrite an 'x' and be seen.
    for (const std::int32_t room : {0, 8, 24, 60, 69}) {
        std::string memory(72, 'x');
        tqChunkBuffer buffer(memory.data(), room);
        EXPECT_FALSE(WriteMeshChunk(&mesh, &buffer)) << room;
        EXPECT_EQ(buffer.Offset(), 0) << room;
        EXPECT_EQ(memory, std::string(72, 'x')) << room;
        EXPECT_EQ(mesh.stateWord, 0u) << "unlocked again, room " << room;
    }
    std::string memory(70, 'x');
    tqChunkBuffer exact(memory.data(), 70);
    EXPECT_TRUE(WriteMeshChunk(&mesh, &exact));
    EXPECT_EQ(memory, Written(mesh));
}

TEST_F(MeshTest, LockWithoutAddressWritesZerosForItsData) {
    ArmedLockMesh mesh;
    TriangleMesh(mesh);
    mesh.afterLock = [](tqMeshBase&, void** v) { *v = nullptr; };
    bool ok = false;
    const std::string chunk = Written(mesh, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(chunk.size(), 70u);
    EXPECT_EQ(chunk.substr(24, 36), std::string(36, '\0'));
    EXPECT_EQ(Notices()[1], (Notice{255, "Lock Vertex Buffer Failed!!!"}));
}

TEST_F(MeshTest, ReadWithBackEndFlagAsksCreateForTheRequestBit) {
    // Records the format exactly as ReadMeshChunk passes it, before the layout code strips the
    // request bit. The stored format alone could not show whether the flag had any effect.
    class CreateRecorder : public tqMeshBase {
    public:
        unsigned asked = 0;
        bool Create(unsigned int f, int v, int i) override {
            asked = f;
            return tqMeshBase::Create(f, v, i);
        }
    };
    tqMeshBase source;
    TriangleMesh(source);
    const std::string chunk = Written(source);
    CreateRecorder flagged;
    ASSERT_TRUE(ReadWhole(flagged, chunk, true));
    EXPECT_EQ(flagged.asked, kPos | tqMeshBase::kBackEndRequest);
    CreateRecorder plain;
    ASSERT_TRUE(ReadWhole(plain, chunk, false));
    EXPECT_EQ(plain.asked, kPos);
    ExpectSameMesh(flagged, plain);
    EXPECT_EQ(flagged.format, kPos) << "SetFormat drops the request bit";
}

// The old mesh has more vertices, more indices and another layout, so anything surviving the read
// would differ. The single notice comes from writing the source.
TEST_F(MeshTest, ReadReplacesWhatTheMeshHeld) {
    tqMeshBase source;
    RichMesh(source);
    tqMeshBase mesh;
    FillMesh(mesh, kPos | 0x300, 9, 12);
    ASSERT_TRUE(ReadWhole(mesh, Written(source)));
    ExpectSameMesh(mesh, source);
    EXPECT_EQ(mesh.stateWord, 0u);
    EXPECT_TRUE(Notices().size() == 1) << "the reader reports nothing";
}

// Cut at every byte: a chunk passing the buffer's end is refused, and the
// mesh and the position stay as they were.
TEST_F(MeshTest, TruncatedChunkIsRefusedAtEveryLength) {
    tqMeshBase source;
    RichMesh(source);
    const std::string chunk = Written(source);
    const std::string payload = chunk.substr(kMeshChunkHeaderBytes);
    for (std::size_t size = 0; size < payload.size(); ++size) {
        // The bytes go into a vector of precisely the cut length, so a memory checker can catch a
        // read past it; a slice of the full payload would hide one. The lengths run from 0 to 187
        // of the payload's 188 bytes.
        std::vector<char> exact(payload.begin(), payload.begin() + static_cast<long>(size));
        tqChunkBuffer buffer(static_cast<const void*>(exact.data()),
                             static_cast<std::int32_t>(size));
        tqMeshBase mesh;
        TriangleMesh(mesh);
        // Unchanged contents mean that the lengths are checked before Create, which would
        // otherwise have discarded the triangle.
        const std::string before = VertexBytes(mesh);
        EXPECT_FALSE(ReadMeshChunk(&mesh, &buffer, false)) << size;
        EXPECT_EQ(buffer.Offset(), 0) << size;
        EXPECT_EQ(VertexBytes(mesh), before) << size;
        EXPECT_EQ(mesh.format, kPos) << size;
    }
}

// Each count field wrong by a little or a lot, with all the bytes present.
TEST_F(MeshTest, InflatedOrDeflatedCountsAreRefused) {
    tqMeshBase source;
    RichMesh(source); // stride 36, 4 vertices, 6 32-bit indices
    const std::string good = Written(source).substr(kMeshChunkHeaderBytes);
    struct Case {
        std::size_t at; // offset in the payload
        std::uint32_t value;
        const char* why;
    };
    const std::size_t iField = 16 + 144;
    const Case cases[] = {
        {4, 5, "one vertex more than the data holds"},
        {4, 3, "one vertex less"},
        {4, 0x80000000u, "a negative vertex count"},
        {4, 0x071C71C8u, "a vertex count whose bytes wrap to 32 bits"},
        {8, 7, "one index more"},
        {8, 0xFFFFFFFFu, "a negative index count"},
        {12, 148, "vertex bytes past the storage"},
        {12, 140, "vertex bytes short of the storage"},
        {12, 0x7FFFFFFFu, "vertex bytes past the buffer"},
        {12, 0xFFFFFFFFu, "negative vertex bytes"},
        {iField, 28, "index bytes past the buffer"},
        {iField, 20, "index bytes short of the storage"},
        {iField, 0x80000000u, "negative index bytes"},
        {0, 0x2, "a format of another stride"},
        {0, 0x2 | 0x10 | 0x40 | 0x100, "16-bit indices for 32-bit data"},
    };
    for (const Case& c : cases) {
        std::string bad = good + "tail";
        bad.replace(c.at, 4, U32(c.value));
        tqChunkBuffer buffer(static_cast<const void*>(bad.data()),
                             static_cast<std::int32_t>(bad.size()));
        tqMeshBase mesh;
        TriangleMesh(mesh);
        EXPECT_FALSE(ReadMeshChunk(&mesh, &buffer, false)) << c.why;
        EXPECT_EQ(buffer.Offset(), 0) << c.why;
        EXPECT_EQ(mesh.vertexCount, 3) << "mesh kept: " << c.why;
    }
    tqChunkBuffer buffer(static_cast<const void*>(good.data()),
                         static_cast<std::int32_t>(good.size()));
    tqMeshBase mesh;
    EXPECT_TRUE(ReadMeshChunk(&mesh, &buffer, false)) << "the unchanged chunk reads";
}

TEST_F(MeshTest, ReadNeverCopiesPastADerivedMeshsStorage) {
    // A mesh whose Create keeps one vertex fewer than asked.
    class SmallMesh : public tqMeshBase {
    public:
        // Returns true while holding less than requested, 24 vertex bytes for a chunk of 36.
        // Checking the chunk's own fields cannot reveal this, so the reader has to compare with
        // the mesh's storage again after Create.
        bool Create(unsigned int f, int v, int i) override {
            return tqMeshBase::Create(f, v > 0 ? v - 1 : 0, i);
        }
    };
    tqMeshBase source;
    TriangleMesh(source);
    const std::string chunk = Written(source);
    tqChunkBuffer buffer(chunk.data(), static_cast<std::int32_t>(chunk.size()));
    ASSERT_TRUE(buffer.Skip(kMeshChunkHeaderBytes));
    SmallMesh mesh;
    EXPECT_FALSE(ReadMeshChunk(&mesh, &buffer, false));
    // Even this late refusal puts the position back to where the payload starts and releases the
    // lock, though the mesh's earlier contents are gone by then.
    EXPECT_EQ(buffer.Offset(), kMeshChunkHeaderBytes);
    EXPECT_EQ(mesh.stateWord & tqMeshBase::kLocked, 0u);
}

// Writing continues at the buffer's current position and reading leaves it right behind the chunk,
// so chunks need no separator. A name record in front shows that a chunk may start at any offset,
// and the order of the skips must mirror that of the writes.
TEST_F(MeshTest, ChunksFollowOneAnotherInOneBuffer) {
    tqMeshBase a;
    TriangleMesh(a);
    tqMeshBase b;
    RichMesh(b);
    tqChunkBuffer buffer;
    ASSERT_TRUE(buffer.WriteName("Mesh"));
    ASSERT_TRUE(WriteMeshChunk(&a, &buffer));
    ASSERT_TRUE(WriteMeshChunk(&b, &buffer));
    ASSERT_TRUE(buffer.Seek(0));
    tqMeshBase ra;
    tqMeshBase rb;
    ASSERT_TRUE(buffer.SkipName());
    ASSERT_TRUE(buffer.Skip(8));
    ASSERT_TRUE(ReadMeshChunk(&ra, &buffer, false));
    ASSERT_TRUE(buffer.Skip(8));
    ASSERT_TRUE(ReadMeshChunk(&rb, &buffer, false));
    EXPECT_EQ(buffer.Remaining(), 0);
    ExpectSameMesh(ra, a);
    ExpectSameMesh(rb, b);
}
