#include "platform/MeshBase.h"

#include "tests/platform/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using tqtest::BackEndMesh;
using tqtest::FillMesh;
using tqtest::IndexBytes;
using tqtest::MeshTest;
using tqtest::VertexBytes;

constexpr unsigned kPos = tqMeshBase::kPosition;
constexpr unsigned kNormal = tqMeshBase::kNormal;
constexpr unsigned kPointSize = tqMeshBase::kPointSize;
constexpr unsigned kDiffuse = tqMeshBase::kDiffuse;
constexpr unsigned kSpecular = tqMeshBase::kSpecular;
constexpr unsigned kIndex32 = tqMeshBase::kIndex32;

// The number of texture sets sits in the format word from bit 8 up, so Sets(1) is 0x100 and
// Sets(4) is 0x400.
constexpr unsigned Sets(unsigned n) {
    return n << 8;
}
// Size codes are not byte counts: the layouts below show code 0 as 8 bytes, 1 as 12, 2 as 16 and 3
// as 4. A set given no code is therefore 8 bytes wide.
constexpr unsigned Tex(int set, unsigned code) {
    return tqMeshBase::TexSize(set, code);
}

} // namespace

// The index size is 0 here, not 2: a width is chosen only once SetFormat has run.
TEST_F(MeshTest, NewMeshIsEmptyWithTriangleLists) {
    tqMeshBase mesh;
    EXPECT_EQ(mesh.primitiveType, 4);
    EXPECT_EQ(mesh.stateWord, 0u);
    EXPECT_EQ(mesh.vertices.data, nullptr);
    EXPECT_EQ(mesh.indices.data, nullptr);
    EXPECT_EQ(mesh.triangleCount, 0);
    EXPECT_EQ(mesh.indexSize, 0);
}

// Elements are packed in a fixed order without padding: 12 bytes of position, 12 of normal, 4 of
// diffuse and 8 of texture coordinates make 36. The mask 0x2B is 0x1 + 0x2 + 0x8 + 0x20, a
// numbering separate from the format bits, which give 0x152.
TEST_F(MeshTest, Stride36LayoutOfPositionNormalDiffuseAndOneSet) {
    tqMeshBase mesh;
    mesh.SetFormat(kPos | kNormal | kDiffuse | Sets(1));
    EXPECT_EQ(mesh.stride, 36);
    EXPECT_EQ(mesh.positionOffset, 0);
    EXPECT_EQ(mesh.normalOffset, 12);
    EXPECT_EQ(mesh.diffuseOffset, 24);
    EXPECT_EQ(mesh.texOffset[0], 28);
    EXPECT_EQ(mesh.texSetSize[0], 8);
    EXPECT_EQ(mesh.elementMask, 0x2Bu) << "Pos, Normal, Diffuse, UV";
    EXPECT_EQ(mesh.indexSize, 2);
    EXPECT_EQ(mesh.format, 0x152u);
}

// The texture bits of the mask depend on both the number of sets and their sizes. One or two sets
// count as UV only when they are 8 bytes wide, while three or four get their bits whatever their
// sizes. The stored format is a normalised word, so it can differ from the one passed in.
TEST_F(MeshTest, SetFormatLayouts) {
    struct Case {
        unsigned format;
        int stride;
        unsigned mask;
        int tangentSet;
        unsigned stored;
        const char* why;
    };
    // For the three-set row the stride is 12 + 16 + 12 + 4 = 44. For the last row, 15 requested
    // sets are cut to 8: seven of 8 bytes and one of 16 give 72, and the stored word says 8 sets
    // as well.
    const Case cases[] = {
        {kPos | kPointSize | kSpecular, 20, 0x15, 0, kPos | kPointSize | kSpecular,
         "point size takes mask bit 0x4"},
        {kPos | Sets(1) | Tex(0, 1), 24, 0x1, 0, kPos | Sets(1) | Tex(0, 1),
         "one 12-byte set is no UV"},
        {kPos | Sets(2), 28, 0x61, 0, kPos | Sets(2), "two 8-byte sets: UV and UV2"},
        {kPos | Sets(2) | Tex(1, 3), 24, 0x1, 0, kPos | Sets(2) | Tex(1, 3),
         "a 4-byte second set: no UV bits"},
        {kPos | Sets(3) | Tex(0, 2) | Tex(1, 1) | Tex(2, 3), 44, 0x1A1, 1,
         kPos | Sets(3) | Tex(0, 2) | Tex(1, 1) | Tex(2, 3),
         "three sets of any size: UV, Tangent, BINormal"},
        {Sets(4), 32, 0x1E0, 2, Sets(4), "four sets: UV, UV2, Tangent, BINormal"},
        {Sets(5), 40, 0x0, 0, Sets(5), "five sets: no texture bits"},
        {kPos | 0x1 | 0x4 | 0x8 | 0x1000 | 0x4000 | 0x8000, 12, 0x1, 0, kPos,
         "unknown bits and the back-end request are dropped"},
        {kPos | Sets(1) | Tex(1, 2) | Tex(7, 3), 20, 0x21, 0, kPos | Sets(1),
         "size codes of absent sets leave no bit"},
        {kPos | kIndex32, 12, 0x1, 0, kPos | kIndex32, "32-bit indices"},
        {Sets(15) | Tex(7, 2), 72, 0x0, 0, Sets(8) | Tex(7, 2),
         "more than 8 sets: the layout and the format hold 8"},
    };
    for (const Case& c : cases) {
        tqMeshBase mesh;
        mesh.SetFormat(c.format);
        EXPECT_EQ(mesh.stride, c.stride) << c.why;
        EXPECT_EQ(mesh.elementMask, c.mask) << c.why;
        EXPECT_EQ(mesh.tangentSet, c.tangentSet) << c.why;
        EXPECT_EQ(mesh.format, c.stored) << c.why;
        EXPECT_LE(mesh.texSetCount, 8) << c.why;
    }
}

// The second format shares no element with the first, so any offset or set size left over from the
// first would show. An offset of 0 is also what an absent element has, which means presence has to
// be read from the mask and not from the offset.
TEST_F(MeshTest, SetFormatStartsFromAnEmptyLayout) {
    tqMeshBase mesh;
    mesh.SetFormat(kPos | kNormal | Sets(4) | kIndex32);
    mesh.SetFormat(kDiffuse);
    EXPECT_EQ(mesh.stride, 4);
    EXPECT_EQ(mesh.normalOffset, 0);
    EXPECT_EQ(mesh.diffuseOffset, 0);
    EXPECT_EQ(mesh.texSetSize[3], 0);
    EXPECT_EQ(mesh.texOffset[3], 0);
    EXPECT_EQ(mesh.tangentSet, 0);
    EXPECT_EQ(mesh.indexSize, 2);
}

// With three sets the tangent is set 1, with four it is set 2, at 12 + 8 + 8 = 28. Without a
// tangent, tangentSet is 0 and the call still returns the offset of set 0, so a caller must check
// the element mask first.
TEST_F(MeshTest, TangentOffsetIsThatOfTheTangentSet) {
    tqMeshBase three;
    three.SetFormat(kPos | Sets(3) | Tex(0, 3));
    EXPECT_EQ(three.GetTangentOffset(), 16) << "set 1 follows 12 position and 4 set-0 bytes";
    tqMeshBase four;
    four.SetFormat(kPos | Sets(4));
    EXPECT_EQ(four.GetTangentOffset(), 28);
    tqMeshBase none;
    none.SetFormat(kPos | Sets(1));
    EXPECT_EQ(none.GetTangentOffset(), 12) << "set 0";
}

// The table is computed from the format word alone, with no mesh involved. Entries 0 to 4 are the
// fixed elements and texture set n is entry 5 + n. A size of 0 marks an absent element, since
// offset 0 is valid for a present one.
TEST_F(MeshTest, ElementTableFollowsTheFormatWord) {
    tqMeshBase::defElement table[tqMeshBase::kElements];
    tqMeshBase::ElementTable(kPos | kDiffuse | Sets(2) | Tex(1, 2), table);
    // Position fills bytes 0 to 11, diffuse 12 to 15, set 0 16 to 23 and the 16-byte set 1 24 to
    // 39.
    const tqMeshBase::defElement want[tqMeshBase::kElements] = {
        {0, 12}, {0, 0}, {0, 0}, {12, 4}, {0, 0}, {16, 8}, {24, 16},
        {0, 0},  {0, 0}, {0, 0}, {0, 0},  {0, 0}, {0, 0}};
    for (int e = 0; e < tqMeshBase::kElements; ++e) {
        EXPECT_EQ(table[e].offset, want[e].offset) << e;
        EXPECT_EQ(table[e].size, want[e].size) << e;
    }
    tqMeshBase::ElementTable(Sets(15), table);
    EXPECT_EQ(table[12].size, 8) << "the eighth set is the last";
}

// Count and capacity must both equal the byte total (5 * 12 = 60 and 7 * 4 = 28). The overread
// tests rely on storage without slack, because spare bytes would hide a read past the end.
TEST_F(MeshTest, CreateSizesExactlyAndClearsTheBackEndBit) {
    tqMeshBase mesh;
    // A second, unrelated bit is set too, to show that Create clears just the back-end bit and not
    // the whole state word.
    mesh.stateWord = tqMeshBase::kBackEnd | 0x1;
    ASSERT_TRUE(mesh.Create(kPos | kIndex32, 5, 7));
    EXPECT_EQ(mesh.stateWord, 0x1u);
    EXPECT_EQ(mesh.vertexBytes, 60);
    EXPECT_EQ(mesh.vertices.count, 60);
    EXPECT_EQ(mesh.vertices.capacity, 60);
    EXPECT_EQ(mesh.indexBytes, 28);
    EXPECT_EQ(mesh.indices.capacity, 28);
    EXPECT_EQ(mesh.triangleCount, 2) << "7 / 3, truncated";
}

TEST_F(MeshTest, CreateWithNoVerticesLocksANullAddress) {
    tqMeshBase mesh;
    ASSERT_TRUE(mesh.Create(kPos, 0, 3));
    // The two pointers start with the opposite of the expected result, so a Lock that left either
    // one unwritten would fail.
    void* v = &mesh;
    void* i = nullptr;
    mesh.Lock(&v, &i);
    EXPECT_EQ(v, nullptr);
    EXPECT_NE(i, nullptr);
    EXPECT_EQ(mesh.GetVertex(0, nullptr, nullptr, nullptr, nullptr), nullptr);
    mesh.Unlock();
}

// Byte totals must fit a signed 32-bit int. For example 0x40000000 indices of 4 bytes are 2^32
// bytes, which 32-bit arithmetic would wrap to 0 and so accept as an empty mesh.
TEST_F(MeshTest, CreateRefusesCountsNoStorageHolds) {
    struct Case {
        int vertices, indices;
        const char* why;
    };
    const Case cases[] = {
        {-1, 0, "negative vertex count"},
        {0, -3, "negative index count"},
        {0x7FFFFFFF, 0, "stride times count past 2^31 - 1"},
        {0, 0x40000000, "index bytes past 2^31 - 1"},
    };
    for (const Case& c : cases) {
        tqMeshBase mesh;
        // The mesh holds data beforehand, which shows that a refused Create discards the old
        // contents instead of keeping them. Callers that need the old mesh must validate the
        // counts before calling.
        FillMesh(mesh, kPos, 2, 3);
        EXPECT_FALSE(mesh.Create(kPos | kIndex32, c.vertices, c.indices)) << c.why;
        EXPECT_EQ(mesh.vertices.data, nullptr) << c.why;
        EXPECT_EQ(mesh.vertexCount, 0) << c.why;
        EXPECT_EQ(mesh.indexBytes, 0) << c.why;
        EXPECT_EQ(mesh.format, 0u) << "left cleared: " << c.why;
    }
}

// Clear resets the layout and releases both storages, down to a capacity of 0. Primitive type and
// state word belong to the mesh rather than to its data, so they survive, and so would a lock bit.
TEST_F(MeshTest, ClearKeepsPrimitiveTypeAndStateWord) {
    tqMeshBase mesh;
    FillMesh(mesh, kPos | Sets(2) | kIndex32, 4, 6);
    mesh.SetPrimitiveType(5);
    mesh.stateWord = 0x12345;
    mesh.Clear();
    EXPECT_EQ(mesh.primitiveType, 5);
    EXPECT_EQ(mesh.stateWord, 0x12345u);
    EXPECT_EQ(mesh.vertices.capacity, 0);
    EXPECT_EQ(mesh.indices.capacity, 0);
    EXPECT_EQ(mesh.format, 0u);
    EXPECT_EQ(mesh.stride, 0);
    EXPECT_EQ(mesh.texSetCount, 0);
    EXPECT_EQ(mesh.texSetSize[1], 0);
    EXPECT_EQ(mesh.indexSize, 0);
    EXPECT_EQ(mesh.triangleCount, 0);
}

// The lock is a single bit, not a counter. Code that locks an already locked mesh will find it
// unlocked after the inner Unlock.
TEST_F(MeshTest, LocksDoNotNest) {
    tqMeshBase mesh;
    mesh.Lock(nullptr, nullptr);
    mesh.Lock(nullptr, nullptr);
    EXPECT_EQ(mesh.stateWord, tqMeshBase::kLocked);
    mesh.Unlock();
    EXPECT_EQ(mesh.stateWord, 0u) << "one Unlock clears however many Locks";
}

// The expected bytes are spelled out so that the test holds on a host of either byte order. Narrow
// storage loses the upper half: -1 comes back as 65535, whereas the 32-bit form returns -2
// unchanged.
TEST_F(MeshTest, IndicesAreLittleEndianOfTheFormatsWidth) {
    tqMeshBase narrow;
    ASSERT_TRUE(narrow.Create(kPos, 0, 2));
    narrow.SetIndex(0, 0x12345);
    narrow.SetIndex(1, -1);
    EXPECT_EQ(IndexBytes(narrow), std::string("\x45\x23\xFF\xFF", 4));
    EXPECT_EQ(narrow.GetIndex(0), 0x2345) << "the low 16 bits";
    EXPECT_EQ(narrow.GetIndex(1), 0xFFFF) << "read unsigned";

    tqMeshBase wide;
    ASSERT_TRUE(wide.Create(kPos | kIndex32, 0, 2));
    wide.SetIndex(0, 0x12345);
    wide.SetIndex(1, -2);
    EXPECT_EQ(IndexBytes(wide), std::string("\x45\x23\x01\x00\xFE\xFF\xFF\xFF", 8));
    EXPECT_EQ(wide.GetIndex(1), -2);
}

// Vertex 2 starts at 2 * 36 = 72, and the element pointers are that address plus the layout's
// offsets. They point into the mesh's own storage, so a later Create or Clear invalidates them.
TEST_F(MeshTest, GetVertexHandsOutElementAddressesOrNull) {
    tqMeshBase mesh;
    ASSERT_TRUE(mesh.Create(kPos | kNormal | kDiffuse | Sets(1), 3, 0));
    float* position = nullptr;
    float* normal = nullptr;
    unsigned int* diffuse = nullptr;
    float* tex = nullptr;
    char* vertex = static_cast<char*>(mesh.GetVertex(2, &position, &normal, &diffuse, &tex));
    EXPECT_EQ(vertex, mesh.vertices.data + 72);
    EXPECT_EQ(static_cast<void*>(position), vertex);
    EXPECT_EQ(static_cast<void*>(normal), vertex + 12);
    EXPECT_EQ(static_cast<void*>(diffuse), vertex + 24);
    EXPECT_EQ(static_cast<void*>(tex), vertex + 28);

    tqMeshBase bare;
    ASSERT_TRUE(bare.Create(kNormal, 2, 0));
    // Position and texture pointers start out non-null to prove that GetVertex writes null for
    // absent elements rather than skipping the argument.
    position = tex = reinterpret_cast<float*>(&bare);
    diffuse = nullptr;
    char* second = static_cast<char*>(bare.GetVertex(1, &position, &normal, &diffuse, &tex));
    EXPECT_EQ(second, bare.vertices.data + 12);
    EXPECT_EQ(position, nullptr);
    EXPECT_EQ(static_cast<void*>(normal), second);
    EXPECT_EQ(diffuse, nullptr);
    EXPECT_EQ(tex, nullptr);
}

// Primitive type stays with the target: the source has 2, the copy keeps its initial 4. The state
// word does travel, except for the back-end bit.
TEST_F(MeshTest, CopyFromCopiesDataAndStateButNotPrimitiveType) {
    tqMeshBase source;
    FillMesh(source, kPos | kDiffuse | kIndex32, 3, 4, 9);
    source.SetPrimitiveType(2);
    source.stateWord = 0x7 | tqMeshBase::kBackEnd;
    tqMeshBase copy;
    // The target begins larger and with another layout, so leftovers of its old contents would
    // show in the comparisons.
    FillMesh(copy, kNormal | Sets(4), 10, 30);
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.format, source.format);
    EXPECT_EQ(copy.stride, 16);
    EXPECT_EQ(VertexBytes(copy), VertexBytes(source));
    EXPECT_EQ(IndexBytes(copy), IndexBytes(source));
    EXPECT_EQ(copy.triangleCount, 1);
    EXPECT_EQ(copy.primitiveType, 4);
    EXPECT_EQ(copy.stateWord, 0x7u) << "the back-end bit is cleared by Create";
    EXPECT_EQ(source.stateWord & tqMeshBase::kLocked, 0u) << "the source is unlocked again";
}

// Create replaces the target's storage, so without special handling a mesh copied onto itself
// would lose its bytes before they were read.
TEST_F(MeshTest, CopyFromItselfChangesNothing) {
    tqMeshBase mesh;
    FillMesh(mesh, kPos, 2, 3);
    const std::string before = VertexBytes(mesh);
    mesh.CopyFrom(&mesh);
    EXPECT_EQ(VertexBytes(mesh), before);
    EXPECT_EQ(mesh.indexCount, 3);
}

// Clone and a Convert to the format the mesh already has take the same route. Neither asks the
// back-end for a mesh, even though one is installed and the source carries the back-end bit. The
// caller owns the returned mesh.
TEST_F(MeshTest, CloneAndSameFormatConvertGiveBaseClassCopies) {
    InstallBackEnd();
    BackEndMesh source;
    FillMesh(source, kPos | kNormal, 3, 3);
    source.stateWord |= tqMeshBase::kBackEnd;
    source.SetPrimitiveType(1);
    for (const bool convert : {false, true}) {
        std::unique_ptr<tqMeshBase> copy(convert ? source.Convert(source.format) : source.Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(dynamic_cast<BackEndMesh*>(copy.get()), nullptr) << "always the base class";
        EXPECT_EQ(VertexBytes(*copy), VertexBytes(source));
        EXPECT_EQ(IndexBytes(*copy), IndexBytes(source));
        EXPECT_EQ(copy->primitiveType, 4);
    }
    EXPECT_TRUE(backEnd.createdKinds.empty());
}

// Elements are matched by kind, not by position in the vertex: the source steps 24 bytes per
// vertex and the target 16, and the normal is dropped.
TEST_F(MeshTest, ConvertCopiesTheElementsBothFormatsHave) {
    tqMeshBase source;
    FillMesh(source, kPos | kNormal, 3, 3);
    std::unique_ptr<tqMeshBase> target(source.Convert(kPos | kDiffuse));
    ASSERT_EQ(target->stride, 16);
    EXPECT_EQ(target->vertexCount, 3);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(std::string(target->vertices.data + 16 * v, 12),
                  std::string(source.vertices.data + 24 * v, 12))
            << "position of vertex " << v;
    }
    EXPECT_EQ(IndexBytes(*target), IndexBytes(source));
}

TEST_F(MeshTest, ConvertBetweenElementSizesNeverReadsPastTheSource) {
    // Set 0 grows from 8 to 16 bytes and set 1 shrinks from 16 to 4. The
    // source storage is exactly its vertex bytes, so ASan sees any overread.
    tqMeshBase source;
    FillMesh(source, Sets(2) | Tex(1, 2), 2, 0);
    std::unique_ptr<tqMeshBase> target(source.Convert(Sets(2) | Tex(0, 2) | Tex(1, 3)));
    ASSERT_EQ(target->stride, 20);
    // The copied length is the smaller of the two element sizes, and the rest of a widened element
    // is zero. Set 1 moves from offset 8 in the source to offset 16 in the target.
    for (int v = 0; v < 2; ++v) {
        const char* from = source.vertices.data + 24 * v;
        const char* to = target->vertices.data + 20 * v;
        EXPECT_EQ(std::string(to, 8), std::string(from, 8)) << v;
        EXPECT_EQ(std::string(to + 8, 8), std::string(8, '\0')) << "widened set, vertex " << v;
        EXPECT_EQ(std::string(to + 16, 4), std::string(from + 8, 4)) << v;
    }
}

// Convert moves index bytes, not index values. Going from 12 bytes to 6 keeps index 0 whole and
// the low half of index 1, so a change of width does not preserve the triangles.
TEST_F(MeshTest, ConvertToAnotherIndexWidthStaysInsideTheTarget) {
    tqMeshBase wide;
    FillMesh(wide, kPos | kIndex32, 1, 3);
    std::unique_ptr<tqMeshBase> narrow(wide.Convert(kPos));
    EXPECT_EQ(narrow->indexBytes, 6);
    EXPECT_EQ(IndexBytes(*narrow), IndexBytes(wide).substr(0, 6)) << "bytes unchanged, cut to fit";

    std::unique_ptr<tqMeshBase> back(narrow->Convert(kPos | kIndex32));
    EXPECT_EQ(back->indexBytes, 12);
    EXPECT_EQ(IndexBytes(*back).substr(0, 6), IndexBytes(*narrow));
}

// The source's state bit decides who makes the new mesh, not the source's class: here a plain
// tqMeshBase with the bit set yields a BackEndMesh. The new mesh then goes through Create, which
// leaves it without the bit.
TEST_F(MeshTest, ConvertOfABackEndMeshAsksTheBackEnd) {
    InstallBackEnd();
    tqMeshBase source;
    FillMesh(source, kPos, 2, 3);
    source.stateWord |= tqMeshBase::kBackEnd;
    std::unique_ptr<tqMeshBase> target(source.Convert(kPos | kNormal));
    EXPECT_EQ(backEnd.createdKinds, std::vector<int>{1});
    EXPECT_NE(dynamic_cast<BackEndMesh*>(target.get()), nullptr);
    EXPECT_EQ(target->stateWord & tqMeshBase::kBackEnd, 0u) << "Create clears it";

    // The same source without the bit must leave the count of created meshes at 1, although the
    // back-end is still installed.
    source.stateWord &= ~tqMeshBase::kBackEnd;
    std::unique_ptr<tqMeshBase> plain(source.Convert(kPos | kNormal));
    EXPECT_EQ(backEnd.createdKinds.size(), 1u) << "a mesh of our own is not the back-end's";
    EXPECT_EQ(dynamic_cast<BackEndMesh*>(plain.get()), nullptr);
}

// Convert yields a usable mesh whether the back-end is missing or declines. In the second case the
// request is still recorded, which proves that the back-end was asked before the fallback.
TEST_F(MeshTest, ConvertOfABackEndMeshWithoutBackEndGivesABaseClassMesh) {
    tqMeshBase source;
    FillMesh(source, kPos, 2, 3);
    source.stateWord |= tqMeshBase::kBackEnd;
    std::unique_ptr<tqMeshBase> none(source.Convert(kPos | kDiffuse));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(std::string(none->vertices.data, 12), std::string(source.vertices.data, 12));

    InstallBackEnd();
    backEnd.answerNull = true;
    std::unique_ptr<tqMeshBase> refused(source.Convert(kPos | kDiffuse));
    ASSERT_NE(refused, nullptr) << "a back-end answering null falls back too";
    EXPECT_EQ(backEnd.createdKinds, std::vector<int>{1});
}

TEST_F(MeshTest, SubmitHandsTheMeshToTheBackEndOrDoesNothing) {
    tqMeshBase mesh;
    mesh.Submit(); // no back-end: nothing to call
    InstallBackEnd();
    mesh.Submit();
    EXPECT_EQ(backEnd.submitted, std::vector<tqMeshBase*>{&mesh});
}

// A name's place in the table does not give its bit: entry 3 has 1 << 3, but entry 7 has 1 << 6
// and entry 11 has 1 << 10. Look the bit up instead of shifting by the index.
TEST_F(MeshTest, ElementNameTable) {
    const char* names[12];
    unsigned bits[12];
    for (int i = 0; i < 12; ++i) {
        names[i] = tqMeshBase::kElementNames[i].name;
        bits[i] = tqMeshBase::kElementNames[i].bit;
    }
    EXPECT_STREQ(names[3], "Color");
    EXPECT_EQ(bits[3], 0x8u);
    EXPECT_STREQ(names[7], "LMUV");
    EXPECT_EQ(bits[7], 0x40u);
    EXPECT_STREQ(names[11], "Weight");
    EXPECT_EQ(bits[11], 0x400u);
}

// This test uses no fixture and so sees the global device as it stands. It would fail if an
// earlier test in the same process left a back-end installed there.
TEST(RDeviceTest, GlobalHasNoBackEndAndA17BucketNameTable) {
    EXPECT_EQ(g_tqRDevice.backEnd, nullptr);
    EXPECT_EQ(g_tqRDevice.nameTable.buckets.count, 17);
    for (int b = 0; b < 17; ++b) {
        EXPECT_EQ(g_tqRDevice.nameTable.buckets.data[b], nullptr);
    }
}
