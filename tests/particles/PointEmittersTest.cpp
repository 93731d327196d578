/*
 * Checks the two emitters that take positions from stored geometry, a point list and a triangle
 * mesh: what Emit returns, how many random draws it consumes, and how the records are written and
 * read. The draw tests share one pattern. DrawsFrom lists the draws of a seed and leaves the
 * generator at their start, Emit runs, and the value NextDraw then gives shows how far Emit moved
 * along the list. The generator is shared state, so nothing else may draw between those steps. The
 * record tests build bytes by hand and check that a refused read leaves both the object and the
 * buffer offset as they were.
 */
#include "particles/PointEmitters.h"

#include "platform/MeshChunk.h"
#include "tests/particles/Draws.h"
#include "tests/particles/RecordSamples.h"
#include "tests/platform/MeshTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Bytes.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using tqtest::BuildMesh;
using tqtest::D3;
using tqtest::DrawsFrom;
using tqtest::F32;
using tqtest::I32;
using tqtest::kCorners;
using tqtest::kSeeds;
using tqtest::Near;
using tqtest::Notice;
using tqtest::ToD3;
using tqtest::Written;

// Scales an integer draw to a fraction. 32767 * kK is about 0.99999998, so a draw up to 32767
// times a count still truncates to a valid index below that count.
constexpr double kK = 3.0518509e-05; // the published unit-draw constant
// The three values are exact in binary, so sums with small whole numbers are exact too and some
// tests can compare with EXPECT_EQ instead of Near.
const TQVEC3 kOrigin{-2.5f, 4.0f, 0.125f};

constexpr unsigned kPos = tqMeshBase::kPosition;
constexpr unsigned kRich = tqtest::kRichFormat;

// Copies the list into a vector so that gtest can compare and print it whole. An empty list has a
// null data pointer and count 0, which gives an empty vector.
std::vector<TQVEC3> Points(const tqEmitterPoints& e) {
    return {e.points.data, e.points.data + e.points.count};
}

// The mesh emitter's Emit as the steps say, from the draws of `seed`.
D3 ExpectedMeshEmit(tqMeshBase& mesh, unsigned seed, const TQVEC3& origin) {
    // The order of the draws is part of the contract: triangle, u, s, then t. This call reseeds
    // the generator, so a caller has to seed again before it runs the real Emit.
    const std::vector<int> n = DrawsFrom(seed, 4);
    // Truncation picks the triangle. With 3 triangles and a draw of 16384, 16384 * 3 * kK is about
    // 1.5, so j is 1 and the corners come from indices 3, 4 and 5.
    const auto j = static_cast<int>(n[0] * static_cast<double>(mesh.triangleCount) * kK);
    const auto at = [&](int k) {
        TQVEC3 p;
        // The position is the first 12 bytes of a vertex whatever else the format holds. Copying
        // by bytes avoids reading floats through a byte pointer.
        std::memcpy(&p, mesh.vertices.data + mesh.GetIndex(3 * j + k) * mesh.stride, 12);
        return ToD3(p);
    };
    const D3 p0 = at(0);
    const D3 e1 = at(1) - p0;
    const D3 e2 = at(2) - p0;
    const double u = n[1] * kK;
    // s is scaled by 1 - u and t by u, so s + t is at most the larger of the two draws times kK
    // and stays below 1. That keeps the point inside the triangle without rejecting draws. With u
    // = 0.25, s is below 0.75 and t below 0.25.
    const double s = n[2] * (1 - u) * kK;
    const double t = n[3] * u * kK;
    // t goes with the first edge and s with the second. Swapping them still gives points inside
    // the triangle, but other ones for the same seed.
    return ToD3(origin) + p0 + t * e1 + s * e2;
}

// Adds nothing to its base; the name of its own groups the mesh emitter tests in one suite, and
// Notices() comes from the base.
class MeshEmitterTest : public tqtest::MeshTest {};

} // namespace

// [SECTION] tqEmitterPoints

TEST(PointsEmitterTest, FilePropertyIsListedButNeitherSetNorRead) {
    tqEmitterPoints points;
    tqEmitterMesh mesh;
    tqEmitter* const both[] = {&points, &mesh};
    for (tqEmitter* e : both) {
        int count = 0;
        const char* const* names = e->GetPropertyNames(count);
        ASSERT_EQ(count, 1);
        EXPECT_STREQ(names[0], "File");
        // Index 0 is the listed property, 1 and -1 lie outside the list. All three must behave
        // alike: a null result and, for GetProperty, a width that keeps its old value of 3.
        for (const int index : {0, 1, -1}) {
            char text[] = "a.msh";
            EXPECT_EQ(e->SetProperty(index, text), nullptr);
            int width = 3;
            EXPECT_EQ(e->GetProperty(index, width), nullptr);
            EXPECT_EQ(width, 3);
        }
        EXPECT_FALSE(e->ExtraTest(0));
    }
    EXPECT_STREQ(points.TypeName(), "Points");
    EXPECT_STREQ(mesh.TypeName(), "Mesh");
}

TEST(PointsEmitterTest, FactoryGivesAnEmptyList) {
    // The caller owns what the factory returns, hence the unique_ptr around the raw pointer.
    const std::unique_ptr<tqEmitter> e(tqCreateEmitterPoints());
    auto* points = dynamic_cast<tqEmitterPoints*>(e.get());
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->points.data, nullptr);
    EXPECT_EQ(points->points.count, 0);
    EXPECT_EQ(points->points.capacity, 0);
    // The smallest record: 7 bytes for the name with its terminator and 4 for the count.
    EXPECT_EQ(points->SerializedSize(), 11);
}

TEST(PointsEmitterTest, EmptyListEmitsTheOriginWithoutADraw) {
    tqEmitterPoints points;
    for (const unsigned seed : kSeeds) {
        const std::vector<int> n = DrawsFrom(seed, 1);
        EXPECT_EQ(points.Emit(kOrigin), kOrigin);
        // The next draw is still the first of the seed, so Emit took none. A draw spent here would
        // shift every later random value.
        EXPECT_EQ(tqtest::NextDraw(), n[0]);
    }
}

TEST(PointsEmitterTest, EmitPicksAPointWithOneDraw) {
    tqEmitterPoints points;
    for (const TQVEC3& p : kCorners) {
        points.points.Add(p);
    }
    points.points.Add({7, 7, 7});
    for (const unsigned seed : kSeeds) {
        const std::vector<int> n = DrawsFrom(seed, 2);
        // Five points are in the list, so the draw is scaled by 5: a draw of 16384 gives about 2.5
        // and picks point 2.
        const auto j = static_cast<std::size_t>(n[0] * 5.0 * kK);
        const TQVEC3 have = points.Emit(kOrigin);
        EXPECT_EQ(tqtest::NextDraw(), n[1]) << "one draw";
        // Indices 0 to 3 are the corners in the order they were added; 4 is the extra point, which
        // shows that the last entry can be reached.
        const TQVEC3 p = j < 4 ? kCorners[j] : TQVEC3{7, 7, 7};
        EXPECT_TRUE(Near(have, ToD3(kOrigin) + ToD3(p))) << seed;
    }
}

TEST(PointsEmitterTest, SinglePointAlwaysAndTwoPointsBothPicked) {
    tqEmitterPoints one;
    one.points.Add({1, -1, 2});
    tqEmitterPoints two;
    two.points.Add({1, 0, 0});
    two.points.Add({0, 1, 0});
    tqtest::Seed(9);
    int picked[2] = {};
    for (int i = 0; i < 4000; ++i) {
        // Exact comparison is possible because the sums with kOrigin need no rounding. This call
        // also takes a draw, so the two-point list below sees every second draw of the sequence.
        ASSERT_EQ(one.Emit(kOrigin), (TQVEC3{kOrigin.x + 1, kOrigin.y - 1, kOrigin.z + 2}));
        const TQVEC3 p = two.Emit({});
        ASSERT_TRUE(p == (TQVEC3{1, 0, 0}) || p == (TQVEC3{0, 1, 0}));
        ++picked[p.x == 1 ? 0 : 1];
    }
    // An even split would be about 2000 each. The limit of 1500 is far enough from that to
    // tolerate chance and still catch a pick that leans heavily to one side.
    EXPECT_GT(picked[0], 1500);
    EXPECT_GT(picked[1], 1500);
}

TEST(PointsEmitterTest, RecordOfTwoPointsIs35Bytes) {
    tqEmitterPoints points;
    points.points.Add({1, 2, 3});
    points.points.Add({-0.5f, 0, 8});
    EXPECT_EQ(points.SerializedSize(), 35);
    const std::string bytes = Written(points);
    // The explicit length 7 keeps the zero byte that ends the name; without it the string would
    // stop after the s. The total is 7 + 4 + 6 * 4 = 35.
    const std::string want = std::string("Points\0", 7) + I32(2) + F32(1) + F32(2) + F32(3) +
                             F32(-0.5f) + F32(0) + F32(8);
    EXPECT_EQ(bytes, want);
}

TEST(PointsEmitterTest, ReadResizesTheListAsResizeDoes) {
    tqEmitterPoints points;
    for (int i = 0; i < 5; ++i) {
        points.points.Add({static_cast<float>(i), 0, 0});
    }
    ASSERT_EQ(points.points.capacity, 16);
    // A smaller count keeps the storage.
    const std::string two = std::string("Points\0", 7) + I32(2) + std::string(24, '\0');
    // The buffer works on the string's own bytes, so the string has to outlive it.
    tqChunkBuffer in2(two.data(), static_cast<std::int32_t>(two.size()));
    ASSERT_TRUE(points.Read(&in2));
    EXPECT_EQ(points.points.count, 2);
    EXPECT_EQ(points.points.capacity, 16);
    // A larger one makes the capacity exactly the count.
    std::string twenty = std::string("Points\0", 7) + I32(20);
    // 60 floats fill 20 points of three. Point 19 starts at float 57, hence the expected 57, 58,
    // 59 below.
    for (int i = 0; i < 60; ++i) {
        twenty += F32(static_cast<float>(i));
    }
    tqChunkBuffer in20(twenty.data(), static_cast<std::int32_t>(twenty.size()));
    ASSERT_TRUE(points.Read(&in20));
    EXPECT_EQ(points.points.count, 20);
    EXPECT_EQ(points.points.capacity, 20);
    EXPECT_EQ(points.points.data[19], (TQVEC3{57, 58, 59}));
    // Count 0 releases the storage.
    const std::string none = std::string("Points\0", 7) + I32(0);
    tqChunkBuffer in0(none.data(), static_cast<std::int32_t>(none.size()));
    ASSERT_TRUE(points.Read(&in0));
    // Name and count were consumed even though no points follow, so a reader can go on with
    // whatever comes after the record.
    EXPECT_EQ(in0.Offset(), 11);
    EXPECT_EQ(points.points.data, nullptr);
    EXPECT_EQ(points.points.capacity, 0);
}

TEST(PointsEmitterTest, CountsFromOutsideAreNotTrusted) {
    tqEmitterPoints points;
    // One known point, so that a refused read which clears, resizes or overwrites the list is
    // noticed.
    points.points.Add({1, 2, 3});
    struct Case {
        std::string bytes;
        const char* why;
    };
    // The count has to be checked against the bytes that remain, without multiplying in 32 bits.
    // INT32_MIN * 12 wraps to 0 there and INT32_MAX * 12 to -12, and both would pass a plain "is
    // it small enough" test, as would the wrap to 8.
    const Case cases[] = {
        {std::string("Points\0", 7) + I32(-1), "negative count"},
        {std::string("Points\0", 7) + I32(INT32_MIN) + std::string(24, '\0'), "most negative"},
        {std::string("Points\0", 7) + I32(INT32_MAX) + std::string(24, '\0'), "far too many"},
        {std::string("Points\0", 7) + I32(0x15555556) + std::string(24, '\0'),
         "12 * count wraps to 8 in 32 bits"},
        {std::string("Points\0", 7) + I32(3) + std::string(35, '\0'), "one byte short"},
        {std::string("Points", 6), "no end to the name"},
        {std::string("Points\0", 7) + std::string(3, '\0'), "count cut off"},
    };
    for (const Case& c : cases) {
        tqChunkBuffer in(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_FALSE(points.Read(&in)) << c.why;
        // A failed read puts the buffer back where it began, even when the name had already been
        // passed.
        EXPECT_EQ(in.Offset(), 0) << c.why;
        EXPECT_EQ(Points(points), (std::vector<TQVEC3>{{1, 2, 3}})) << c.why;
    }
}

TEST(PointsEmitterTest, CopyFromMeshTakesThePositionsWhateverTheStride) {
    tqMeshBase mesh;
    BuildMesh(mesh, kRich, {kCorners[0], kCorners[1], kCorners[2]}, {0, 1, 2});
    ASSERT_EQ(mesh.stride, 36);
    tqEmitterPoints points;
    // This point must be gone afterwards: the copy replaces the list and does not append to it.
    points.points.Add({5, 5, 5});
    points.CopyFromMesh(&mesh);
    EXPECT_EQ(Points(points), (std::vector<TQVEC3>{kCorners[0], kCorners[1], kCorners[2]}));
    // The copy has to release its lock on the mesh, or the mesh would stay marked as locked.
    EXPECT_EQ(mesh.stateWord & tqMeshBase::kLocked, 0u);

    // A mesh without vertex data leaves the list as it was.
    tqMeshBase empty;
    points.CopyFromMesh(&empty);
    EXPECT_EQ(points.points.count, 3);
    EXPECT_EQ(empty.stateWord & tqMeshBase::kLocked, 0u);
}

TEST(PointsEmitterTest, CopyFromMeshNeverReadsPastTheVertexData) {
    // Diffuse colours only: stride 4, so the three floats of the last two
    // vertices would run past the 12 bytes of data.
    tqMeshBase mesh;
    ASSERT_TRUE(mesh.Create(tqMeshBase::kDiffuse, 3, 0));
    ASSERT_EQ(mesh.vertexBytes, 12);
    void* v = nullptr;
    mesh.Lock(&v, nullptr);
    const float bytes[3] = {1, 2, 3};
    std::memcpy(v, bytes, 12);
    mesh.Unlock();
    tqEmitterPoints points;
    points.CopyFromMesh(&mesh);
    // Vertex 0 reads bytes 0 to 11. Vertex 1 starts at byte 4 and finds two floats, vertex 2 at
    // byte 8 and finds one; what lies past byte 12 counts as 0. All three vertices still give a
    // point.
    EXPECT_EQ(Points(points), (std::vector<TQVEC3>{{1, 2, 3}, {2, 3, 0}, {3, 0, 0}}));
}

TEST(PointsEmitterTest, EmitAllocatesNothing) {
    tqEmitterPoints points;
    points.points.Add({1, 2, 3});
    points.points.Add({4, 5, 6});
    // The counter starts after the points are added, so the growth of the list is not counted.
    const tqtest::AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        points.Emit(kOrigin);
    }
    EXPECT_EQ(counter.Count(), 0);
}

// [SECTION] tqEmitterMesh

TEST_F(MeshEmitterTest, EmptyMeshRecordIs33Bytes) {
    tqEmitterMesh emitter;
    EXPECT_EQ(emitter.SerializedSize(), 33);
    const std::string bytes = Written(emitter);
    ASSERT_EQ(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 5), std::string("Mesh\0", 5));
    // After the 5 bytes of the name come two 4-byte values; the second, 20, is the number of bytes
    // that follow them. 5 + 8 + 20 = 33.
    EXPECT_EQ(bytes.substr(5, 8), I32(0x00010011) + I32(20));
    EXPECT_EQ(bytes.substr(13), std::string(20, '\0'));
    // With nothing to lock, both lock failures are reported, the vertex buffer first, yet the
    // record is complete.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{39735, "Write Mesh Data (20)"},
                                              {255, "Lock Vertex Buffer Failed!!!"},
                                              {255, "Lock Index Buffer Failed!!!"}}));
}

TEST_F(MeshEmitterTest, NoTrianglesMeansTheOriginWithoutADraw) {
    tqEmitterMesh emitter;
    BuildMesh(emitter.mesh, kPos, {kCorners[0], kCorners[1]}, {0, 1}); // 2 indices, 0 triangles
    for (const unsigned seed : {1u, 2u}) {
        const std::vector<int> n = DrawsFrom(seed, 1);
        EXPECT_EQ(emitter.Emit(kOrigin), kOrigin);
        EXPECT_EQ(tqtest::NextDraw(), n[0]);
    }
}

TEST_F(MeshEmitterTest, NoVertexDataMeansTheOriginAfterOneDraw) {
    tqEmitterMesh emitter;
    // No vertices but three indices, so the mesh counts one triangle. Emit therefore gets past the
    // triangle check and draws before it finds that there is no position to read.
    ASSERT_TRUE(emitter.mesh.Create(kPos, 0, 3));
    ASSERT_EQ(emitter.mesh.triangleCount, 1);
    for (const unsigned seed : {1u, 2u}) {
        const std::vector<int> n = DrawsFrom(seed, 2);
        EXPECT_EQ(emitter.Emit(kOrigin), kOrigin);
        EXPECT_EQ(tqtest::NextDraw(), n[1]);
        EXPECT_EQ(emitter.mesh.stateWord & tqMeshBase::kLocked, 0u);
    }
}

TEST_F(MeshEmitterTest, EmitFollowsTheStepsWithFourDraws) {
    for (const unsigned format : {kPos, kRich, kRich | tqMeshBase::kIndex32}) {
        SCOPED_TRACE(format);
        tqEmitterMesh emitter;
        // Ten indices make three triangles; the tenth is left over and must not be used.
        BuildMesh(emitter.mesh, format, kCorners, {0, 1, 2, 3, 2, 1, 1, 3, 0, 2});
        ASSERT_EQ(emitter.mesh.triangleCount, 3);
        for (const unsigned seed : kSeeds) {
            const D3 want = ExpectedMeshEmit(emitter.mesh, seed, kOrigin);
            // Must come after ExpectedMeshEmit, which uses up draws itself, and right before Emit,
            // so that Emit starts at the first draw of the seed.
            const std::vector<int> n = DrawsFrom(seed, 5);
            EXPECT_TRUE(Near(emitter.Emit(kOrigin), want)) << seed;
            EXPECT_EQ(tqtest::NextDraw(), n[4]) << "four draws";
        }
    }
}

TEST_F(MeshEmitterTest, ResultsLieInsideTheTriangle) {
    // P0 at 0, E1 along x, E2 along y: the result minus the origin is (t, s).
    tqEmitterMesh emitter;
    BuildMesh(emitter.mesh, kRich, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    const TQVEC3 origin{0.5f, 0.25f, -1.0f};
    tqtest::Seed(21);
    double most = 0;
    for (int i = 0; i < 20000; ++i) {
        const TQVEC3 p = emitter.Emit(origin);
        const double t = static_cast<double>(p.x) - static_cast<double>(origin.x);
        const double s = static_cast<double>(p.y) - static_cast<double>(origin.y);
        ASSERT_EQ(p.z, origin.z);
        // Adding the origin and subtracting it again rounds in float, so a weight near 0 may come
        // out slightly negative.
        ASSERT_GE(t, -1e-7);
        ASSERT_GE(s, -1e-7);
        ASSERT_LT(s + t, 1.0);
        most = std::max(most, s + t);
    }
    // Shows that the area up to the far edge is reached, not only a part near the first vertex.
    EXPECT_GT(most, 0.99);
}

TEST_F(MeshEmitterTest, CoincidingVerticesYieldThatVertex) {
    tqEmitterMesh emitter;
    const TQVEC3 a{3, -1, 2};
    BuildMesh(emitter.mesh, kPos, {a, a, a}, {0, 1, 2});
    tqtest::Seed(4);
    for (int i = 0; i < 500; ++i) {
        // Both edges are zero, so the weights drop out and the result is exact for all draws.
        ASSERT_EQ(emitter.Emit(kOrigin),
                  (TQVEC3{kOrigin.x + a.x, kOrigin.y + a.y, kOrigin.z + a.z}));
    }
}

TEST_F(MeshEmitterTest, EmitNeverReadsAVertexThatDoesNotExist) {
    // Built in place with an index past the vertices; Read would refuse it.
    tqEmitterMesh emitter;
    // The only triangle names vertex 3 of three, so each Emit meets the bad index whichever draw
    // it gets.
    BuildMesh(emitter.mesh, kPos, {kCorners[0], kCorners[1], kCorners[2]}, {0, 1, 3});
    tqtest::Seed(6);
    for (int i = 0; i < 200; ++i) {
        const std::vector<int> n = DrawsFrom(static_cast<unsigned>(i) + 1, 2);
        ASSERT_EQ(emitter.Emit(kOrigin), kOrigin);
        ASSERT_EQ(tqtest::NextDraw(), n[1]) << "the one draw stays consumed";
    }
    // Stride 4: the last vertex has no room for three floats.
    tqEmitterMesh narrow;
    ASSERT_TRUE(narrow.mesh.Create(tqMeshBase::kDiffuse, 3, 3));
    std::memset(narrow.mesh.vertices.data, 0, 12);
    for (int i = 0; i < 3; ++i) {
        // Vertex 2 starts at byte 8 and a position would need bytes up to 20, but the data ends at
        // 12. The index itself is valid, so a check of the index alone would not catch this.
        narrow.mesh.SetIndex(i, 2);
    }
    EXPECT_EQ(narrow.Emit(kOrigin), kOrigin);
}

TEST_F(MeshEmitterTest, AMeshReadBackEmitsAsTheOriginal) {
    tqEmitterMesh emitter;
    tqtest::BuildSampleMesh(emitter.mesh);
    const std::string bytes = Written(emitter);
    tqChunkBuffer in(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    tqEmitterMesh back;
    ASSERT_TRUE(back.Read(&in));
    EXPECT_EQ(back.mesh.format, emitter.mesh.format);
    EXPECT_EQ(back.mesh.triangleCount, 2);
    // The same draws give the same positions.
    tqtest::Seed(8);
    const TQVEC3 a = emitter.Emit(kOrigin);
    tqtest::Seed(8);
    EXPECT_EQ(back.Emit(kOrigin), a);
}

TEST_F(MeshEmitterTest, BadChunksAreRefusedAndChangeNothing) {
    tqEmitterMesh source;
    BuildMesh(source.mesh, kPos, {kCorners[0], kCorners[1], kCorners[2]}, {0, 1, 2});
    const std::string good = Written(source);
    tqEmitterMesh target;
    // Differs from the source in vertex count and indices, so a read that replaces only part of
    // the mesh changes what target writes.
    BuildMesh(target.mesh, kPos, {kCorners[3]}, {0, 0, 0});
    const std::string before = Written(target);

    const auto expectRefused = [&](const std::string& bytes, std::int32_t length,
                                   const std::string& why) {
        tqChunkBuffer in(bytes.data(), length);
        EXPECT_FALSE(target.Read(&in)) << why;
        EXPECT_EQ(in.Offset(), 0) << why;
        EXPECT_EQ(Written(target), before) << why;
    };
    // Index data naming vertex 3 of three: offset 5 + 28 + 36 is the first index.
    std::string pastEnd = good;
    // The two-byte indices start at 5 + 24 + 36 + 4 = 69, and 2 more is the low byte of the second
    // index, which turns from 1 to 3.
    pastEnd[5 + 24 + 36 + 4 + 2] = 3;
    expectRefused(pastEnd, static_cast<std::int32_t>(pastEnd.size()), "index 3 of 3 vertices");
    std::string far = good;
    // The high byte of the first index, so 0 becomes 0xFF00.
    far[5 + 24 + 36 + 4 + 1] = '\xFF';
    expectRefused(far, static_cast<std::int32_t>(far.size()), "index 0xFF00");
    // A vertex count that does not fit the vertex bytes.
    std::string counts = good;
    // Four positions of 12 bytes need 48 bytes, but the record holds 36.
    counts[5 + 12] = 4;
    expectRefused(counts, static_cast<std::int32_t>(counts.size()), "vertex count 4");

    // The good one still reads, and replaces the mesh.
    tqChunkBuffer in(good.data(), static_cast<std::int32_t>(good.size()));
    // Has to come last: it replaces the mesh, after which the comparison with the earlier bytes no
    // longer holds.
    EXPECT_TRUE(target.Read(&in));
    EXPECT_EQ(Written(target), good);
}

TEST_F(MeshEmitterTest, EmitAllocatesNothing) {
    tqEmitterMesh emitter;
    tqtest::BuildSampleMesh(emitter.mesh);
    const tqtest::AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        emitter.Emit(kOrigin);
    }
    EXPECT_EQ(counter.Count(), 0);
}
