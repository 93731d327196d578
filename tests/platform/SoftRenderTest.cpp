// The software render back-end: which pixels a triangle or a point takes,
// the colours and depths it leaves, the view maths, and a scene whose frame
// must hash the same on both targets.
#include "platform/SoftRender.h"
#include "platform/MeshBase.h"
#include "platform/RDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Draws small meshes with the software back-end into an off-screen frame and compares the pixels
// it leaves with expected ones. In the fixture tests the vertices pass through MakeMesh into a
// mesh whose Submit reaches the back-end set in the global device, so SetUpDevice comes before
// Draw wherever pixels are compared. The outcome is read straight from render.pixels by At or
// Coverage. The view tests call the angle and camera functions without any frame. The last test
// hands its meshes to SubmitMesh itself, so it needs no global device, and reduces the whole frame
// to one hash.
struct Vertex {
    float x, y, z;
    std::uint32_t argb;
};

// A mesh of these vertices in the back-end, as the framework makes them.
std::unique_ptr<tqMeshBase> MakeMesh(tqSoftRender& r, const std::vector<Vertex>& vertices,
                                     std::int32_t primitive, int indexCount = 0) {
    std::unique_ptr<tqMeshBase> mesh(r.CreateMesh(1));
    // EXPECT rather than ASSERT, because an ASSERT needs a function that returns void. With an
    // index count of 0 the vertices are taken in the order given.
    EXPECT_TRUE(mesh->Create(tqMeshBase::kPosition | tqMeshBase::kDiffuse,
                             static_cast<int>(vertices.size()), indexCount));
    mesh->SetPrimitiveType(primitive);
    void* data = nullptr;
    mesh->Lock(&data, nullptr);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // The stride of 16 follows from the two flags given to Create: 12 bytes of position, then
        // 4 of colour. Another flag there would change the layout, and this offset and both copies
        // with it.
        auto* v = static_cast<unsigned char*>(data) + i * 16;
        std::memcpy(v, &vertices[i], 12);
        std::memcpy(v + 12, &vertices[i].argb, 4);
    }
    mesh->Unlock();
    return mesh;
}

class SoftRenderTest : public ::testing::Test {
protected:
    tqSoftRender render;

    void SetUp() override {
        // The null window is enough for drawing into memory. If Attach fails, the fatal failure
        // ends SetUp here and the test body is not run.
        ASSERT_TRUE(render.Attach(nullptr, 8, 8));
        PixelView(8, 8);
    }

    // Object coordinates are pixels: (0, 0) the frame's top-left corner, z
    // the depth (0 nearest, 1 farthest).
    void PixelView(int width, int height) {
        // Four rows of four, each applied to (x, y, z, 1). The first gives 2x/width - 1 and the
        // second 1 - 2y/height, so in the 8 by 8 frame pixel position (4, 4) lands on (0, 0), the
        // middle of clip space. z passes through unchanged and w is 1, so no perspective bends the
        // expected values.
        const float t[16] = {2.0f / static_cast<float>(width),
                             0,
                             0,
                             -1,
                             0,
                             -2.0f / static_cast<float>(height),
                             0,
                             1,
                             0,
                             0,
                             1,
                             0,
                             0,
                             0,
                             0,
                             1};
        std::memcpy(render.transform, t, sizeof t);
    }

    void Draw(const std::vector<Vertex>& vertices, std::int32_t primitive) {
        // The temporary mesh lives until the end of this statement, so it still exists while
        // Submit draws it and is freed right after.
        MakeMesh(render, vertices, primitive)->Submit();
    }

    std::uint32_t At(int x, int y) const {
        // The row length is fixed at 8, so this fits only the frame that SetUp attaches. The value
        // read is 0xRRGGBB with a top byte of 0, which is why the expected colours below carry no
        // alpha.
        return render.pixels[static_cast<std::size_t>(y * 8 + x)];
    }

    // Which pixels are not black, as rows of '#' and '.'.
    std::vector<std::string> Coverage() const {
        // Each string is one row from the top down, so a pixel is found as rows[y][x]. A surface
        // drawn in black would count as not covered.
        std::vector<std::string> rows;
        for (int y = 0; y < render.height; ++y) {
            std::string row;
            for (int x = 0; x < render.width; ++x) {
                row +=
                    render.pixels[static_cast<std::size_t>(y * render.width + x)] != 0 ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The global keeps a plain pointer to a member of the fixture, which is why TearDown has to
    // take it out again.
    void SetUpDevice() { g_tqRDevice.backEnd = &render; }
    void TearDown() override {
        // The fixture dies after each test, and a pointer left here would dangle into the next
        // one. The comparison leaves alone a back-end that some other code has set.
        if (g_tqRDevice.backEnd == &render) {
            g_tqRDevice.backEnd = nullptr;
        }
    }
};

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

TEST_F(SoftRenderTest, TriangleTakesThePixelsWhoseCentresItCovers) {
    SetUpDevice();
    // A pixel's centre is at (x + 0.5, y + 0.5), so it is inside when x + y + 1 is below 8. Row 0
    // therefore takes x from 0 to 6, seven pixels, and row 7 takes none.
    Draw({{0, 0, 0.5f, kWhite}, {8, 0, 0.5f, kWhite}, {0, 8, 0.5f, kWhite}},
         tqSoftRender::kTriangleList);
    // Centres on the diagonal edge x + y = 8 lie on the far side: excluded.
    EXPECT_EQ(Coverage(),
              (std::vector<std::string>{"#######.", "######..", "#####...", "####....", "###.....",
                                        "##......", "#.......", "........"}));
}

TEST_F(SoftRenderTest, EitherWindingDrawsTheSamePixels) {
    SetUpDevice();
    Draw({{0, 0, 0.5f, kWhite}, {0, 8, 0.5f, kWhite}, {8, 0, 0.5f, kWhite}},
         tqSoftRender::kTriangleList);
    const auto clockwise = Coverage();
    // Without this the first triangle's pixels would still be there and hide any that the second
    // winding misses.
    render.Clear(0);
    Draw({{0, 0, 0.5f, kWhite}, {8, 0, 0.5f, kWhite}, {0, 8, 0.5f, kWhite}},
         tqSoftRender::kTriangleList);
    EXPECT_EQ(Coverage(), clockwise);
}

TEST_F(SoftRenderTest, TrianglesSharingAnEdgeTakeEachPixelOnce) {
    SetUpDevice();
    // A quad cut along a diagonal that passes through pixel centres.
    const Vertex a{0.5f, 0.5f, 0.5f, kWhite};
    const Vertex b{7.5f, 0.5f, 0.5f, kWhite};
    const Vertex c{7.5f, 7.5f, 0.5f, kWhite};
    const Vertex d{0.5f, 7.5f, 0.5f, kWhite};
    // The halves are drawn into separate frames because coverage of a single frame can't tell a
    // pixel drawn once from one drawn twice.
    Draw({a, b, c}, tqSoftRender::kTriangleList);
    const auto first = Coverage();
    render.Clear(0);
    Draw({a, c, d}, tqSoftRender::kTriangleList);
    const auto second = Coverage();
    int both = 0;
    int either = 0;
    // `both` finds pixels that the two halves claim together, and `either` finds gaps. The corners
    // lie on the centres of pixels 0 and 7, so leaving out the bottom and right edges keeps 0 to 6
    // each way, 49 pixels.
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            const bool p = first[y][x] == '#';
            const bool q = second[y][x] == '#';
            both += p && q ? 1 : 0;
            either += p || q ? 1 : 0;
        }
    }
    EXPECT_EQ(both, 0) << "pixels on the shared edge drawn twice";
    // Centres on the quad's top and left edges are in, those on its bottom
    // and right edges out.
    EXPECT_EQ(either, 7 * 7) << "the quad's pixels";
}

TEST_F(SoftRenderTest, DiffuseColoursBlendAcrossTheTriangle) {
    SetUpDevice();
    // Red at the left edge, blue at the right: a pixel's red falls as x grows.
    Draw({{0, 0, 0.5f, 0xFFFF0000u}, {0, 8, 0.5f, 0xFFFF0000u}, {8, 8, 0.5f, 0xFF0000FFu}},
         tqSoftRender::kTriangleList);
    // Along the bottom row the share of blue is x / 8 at the pixel's centre: 0.5 / 8, about 6 %,
    // for pixel 0 and 6.5 / 8, about 81 %, for pixel 6. Pixel 7 is no use here, as its centre lies
    // on the slanted edge.
    const std::uint32_t left = At(0, 7);
    const std::uint32_t right = At(6, 7);
    EXPECT_GT(left >> 16, right >> 16);
    EXPECT_LT(left & 0xFF, right & 0xFF);
    EXPECT_EQ((left >> 8) & 0xFF, 0u) << "no green in the mix";
}

TEST_F(SoftRenderTest, NearerSurfacesHideFartherOnesWhateverTheOrder) {
    SetUpDevice();
    const std::vector<Vertex> nearRed = {
        {0, 0, 0.2f, 0xFFFF0000u}, {8, 0, 0.2f, 0xFFFF0000u}, {0, 8, 0.2f, 0xFFFF0000u}};
    const std::vector<Vertex> farGreen = {
        {0, 0, 0.8f, 0xFF00FF00u}, {8, 0, 0.8f, 0xFF00FF00u}, {0, 8, 0.8f, 0xFF00FF00u}};
    // With the near triangle first, the far one must be rejected by depth. In the second round the
    // near one comes last and must replace what is already there. Pixel (1, 1) is inside both
    // triangles.
    Draw(nearRed, tqSoftRender::kTriangleList);
    Draw(farGreen, tqSoftRender::kTriangleList);
    EXPECT_EQ(At(1, 1), 0xFF0000u);
    render.Clear(0);
    Draw(farGreen, tqSoftRender::kTriangleList);
    Draw(nearRed, tqSoftRender::kTriangleList);
    EXPECT_EQ(At(1, 1), 0xFF0000u);
}

TEST_F(SoftRenderTest, PointsAddUpAndSaturate) {
    SetUpDevice();
    render.pointSize = 1;
    // The three equal points share one pixel and one depth, so the test also shows that points
    // don't hide each other. The sum 3 * 0x80 is 0x180, which must stop at 0xFF and not carry into
    // another channel. In the last point, alpha 0x80 of 0xFF scales red 0xFF down to 0x80.
    Draw({{3.5f, 3.5f, 0.5f, 0xFF800000u},
          {3.5f, 3.5f, 0.5f, 0xFF800000u},
          {3.5f, 3.5f, 0.5f, 0xFF800000u},
          {5.5f, 5.5f, 0.5f, 0x80FF0000u}},
         tqSoftRender::kPointList);
    EXPECT_EQ(At(3, 3), 0xFF0000u) << "three times 0x80 of red, kept at 0xFF";
    EXPECT_EQ(At(5, 5), 0x800000u) << "half alpha adds half the colour";
}

TEST_F(SoftRenderTest, PointsAreSquaresOfTheirSizeAndHideBehindSurfaces) {
    SetUpDevice();
    render.pointSize = 3;
    // A size of 3 around 4.5 spans 3.0 to 6.0, which is pixels 3, 4 and 5 in both directions.
    Draw({{4.5f, 4.5f, 0.5f, kWhite}}, tqSoftRender::kPointList);
    EXPECT_EQ(Coverage(),
              (std::vector<std::string>{"........", "........", "........", "...###..", "...###..",
                                        "...###..", "........", "........"}));
    render.Clear(0);
    // The surface is a very dark blue, so any white added to it would show at once: 0x10 at (1, 1)
    // means that the point left nothing there. The second point covers pixels 5 to 7 both ways,
    // all beyond the triangle's slanted edge.
    Draw({{0, 0, 0.2f, 0xFF000010u}, {8, 0, 0.2f, 0xFF000010u}, {0, 8, 0.2f, 0xFF000010u}},
         tqSoftRender::kTriangleList);
    Draw({{1.5f, 1.5f, 0.9f, kWhite}, {6.5f, 6.5f, 0.9f, kWhite}}, tqSoftRender::kPointList);
    EXPECT_EQ(At(1, 1), 0x10u) << "behind the triangle";
    EXPECT_EQ(At(6, 6), 0xFFFFFFu) << "where no surface is";
}

TEST_F(SoftRenderTest, WhatCannotBeDrawnLeavesTheFrameAlone) {
    SetUpDevice();
    // All the cases below share this one copy and the single comparison at the end, so a failure
    // tells that some case drew, but not which.
    const std::vector<std::uint32_t> before = render.pixels;
    // Behind the eye (w below 0), beyond the far plane, not a number, a
    // triangle of no area, and a primitive type the back-end does not draw.
    render.transform[15] = -1.0f;
    Draw({{0, 0, 0.5f, kWhite}, {8, 0, 0.5f, kWhite}, {0, 8, 0.5f, kWhite}},
         tqSoftRender::kTriangleList);
    // Puts w back to 1. With the negative w still in place the following cases would be rejected
    // for that reason and would test nothing of their own.
    PixelView(8, 8);
    Draw({{0, 0, 1.5f, kWhite}, {8, 0, 1.5f, kWhite}, {0, 8, 1.5f, kWhite}},
         tqSoftRender::kTriangleList);
    Draw({{NAN, 0, 0.5f, kWhite}, {8, 0, 0.5f, kWhite}, {0, 8, 0.5f, kWhite}},
         tqSoftRender::kTriangleList);
    Draw({{0, 0, 0.5f, kWhite}, {4, 4, 0.5f, kWhite}, {8, 8, 0.5f, kWhite}},
         tqSoftRender::kTriangleList);
    Draw({{0, 0, 0.5f, kWhite}, {8, 0, 0.5f, kWhite}, {0, 8, 0.5f, kWhite}}, 5);
    // A triangle list of two vertices, and an index past the vertices.
    Draw({{0, 0, 0.5f, kWhite}, {8, 0, 0.5f, kWhite}}, tqSoftRender::kTriangleList);
    // Draw has no way to give indices, so this mesh is made and submitted by hand. The vertices
    // are 0 to 2, and the index 7 in the last corner must drop the triangle before anything is
    // read through it.
    auto indexed =
        MakeMesh(render, {{0, 0, 0.5f, kWhite}, {8, 0, 0.5f, kWhite}, {0, 8, 0.5f, kWhite}},
                 tqSoftRender::kTriangleList, 3);
    indexed->SetIndex(0, 0);
    indexed->SetIndex(1, 1);
    indexed->SetIndex(2, 7);
    indexed->Submit();
    EXPECT_EQ(render.pixels, before);
}

// A corner far past the frame, or a part behind the near plane, must not
// bend the triangle nor drop it: the pixels drawn are those of its part
// inside.
TEST_F(SoftRenderTest, TrianglesPartlyOutsideDrawTheirInsidePart) {
    SetUpDevice();
    struct Case {
        const char* what;
        std::vector<Vertex> corners;
        std::vector<std::string> coverage;
    };
    // In the first case the lower edge is close to y = 4.3 - (8 - x) / 2. Row 1, with centres at y
    // = 1.5, starts where x passes 2.4, at pixel 2, and each later row starts two further right.
    // In the second case z is (x + y) / 8.2 - 0.45, which reaches the near plane, 0, at x + y =
    // 3.69. Row 0 therefore starts at pixel 3, whose centre is at 3.5, and goes on to pixel 7,
    // since 7.5 + 0.5 is still below 8.2.
    const Case cases[] = {
        {"a corner 40000 pixels away",
         {{-40000, -20000, 0.5f, kWhite}, {8, 4.3f, 0.5f, kWhite}, {8, 0.3f, 0.5f, kWhite}},
         {"########", "..######", "....####", "......##", "........", "........", "........",
          "........"}},
        {"a corner in front of the near plane",
         {{0, 0, -0.45f, kWhite}, {8.2f, 0, 0.55f, kWhite}, {0, 8.2f, 0.55f, kWhite}},
         {"...#####", "..#####.", ".#####..", "#####...", "####....", "###.....", "##......",
          "#......."}},
    };
    for (const Case& c : cases) {
        render.Clear(0);
        Draw(c.corners, tqSoftRender::kTriangleList);
        EXPECT_EQ(Coverage(), c.coverage) << c.what;
    }
}

TEST_F(SoftRenderTest, ItsMeshesAreMarkedAsTheBackEnds) {
    std::unique_ptr<tqMeshBase> mesh(render.CreateMesh(1));
    EXPECT_NE(mesh->stateWord & tqMeshBase::kBackEnd, 0u);
}

TEST_F(SoftRenderTest, PresentNeedsAWindow) {
    // SetUp attached the frame without a window, so there is nowhere to show it. The second object
    // fails differently: a width of 0 and a height of 16385 are both refused, and it has no frame
    // at all.
    EXPECT_FALSE(render.Present());
    tqSoftRender empty;
    EXPECT_FALSE(empty.Attach(nullptr, 0, 8));
    EXPECT_FALSE(empty.Attach(nullptr, 8, 16385));
    EXPECT_FALSE(empty.Present());
}

TEST_F(SoftRenderTest, TerminateFreesTheFrame) {
    render.Terminate();
    EXPECT_TRUE(render.pixels.empty());
    EXPECT_EQ(render.width, 0);
    // Drawing afterwards is harmless.
    Draw({{0, 0, 0.5f, kWhite}, {8, 0, 0.5f, kWhite}, {0, 8, 0.5f, kWhite}},
         tqSoftRender::kTriangleList);
}

struct Angle {
    double degrees;
    double sine;
};

TEST(SoftRenderViewTest, SineOfDegreesOnEveryTurn) {
    const double half = std::sqrt(0.5);
    // The rows go beyond one turn both ways, so the reduction of the angle is tested too: 765 is
    // two turns and 45 degrees, and -330 is the same direction as 30.
    const Angle rows[] = {{0, 0},
                          {30, 0.5},
                          {45, half},
                          {90, 1},
                          {150, 0.5},
                          {180, 0},
                          {270, -1},
                          {-90, -1},
                          {-30, -0.5},
                          {390, 0.5},
                          {-330, 0.5},
                          {765, half},
                          {-1000, -std::sin(1000.0 * 3.14159265358979323846 / 180.0)}};
    for (const Angle& row : rows) {
        EXPECT_NEAR(tqSoftRender::SinDegrees(row.degrees), row.sine, 1e-12) << row.degrees;
        // cos(d - 90) equals sin(d), so the same table serves for both functions.
        EXPECT_NEAR(tqSoftRender::CosDegrees(row.degrees - 90.0), row.sine, 1e-12) << row.degrees;
    }
}

TEST(SoftRenderViewTest, TheOrbitLooksAtItsTarget) {
    float m[16];
    const TQVEC3 target{1.0f, 2.0f, 3.0f};
    tqSoftRender::OrbitView(40.0f, 20.0f, 5.0f, target, 4.0f / 3.0f, m);
    // Gives one coordinate of a point in clip space, before the division by w: row 0 is x, 1 is y,
    // 2 is depth and 3 is w. The callers divide by row 3 themselves.
    auto clip = [&m](float x, float y, float z, int row) {
        return m[row * 4] * x + m[row * 4 + 1] * y + m[row * 4 + 2] * z + m[row * 4 + 3];
    };
    const float w = clip(1, 2, 3, 3);
    EXPECT_NEAR(w, 5.0f, 1e-4f) << "the target is `distance` ahead";
    EXPECT_NEAR(clip(1, 2, 3, 0) / w, 0.0f, 1e-5f) << "in the middle across";
    EXPECT_NEAR(clip(1, 2, 3, 1) / w, 0.0f, 1e-5f) << "in the middle up and down";
    EXPECT_GT(clip(1, 3, 3, 1) / clip(1, 3, 3, 3), 0.0f) << "above the target is up";
    const float depth = clip(1, 2, 3, 2) / w;
    EXPECT_GT(depth, 0.0f);
    EXPECT_LT(depth, 1.0f);
}

// FNV-1a over the frame's pixels, little-endian.
std::uint32_t Hash(const std::vector<std::uint32_t>& pixels) {
    std::uint32_t h = 2166136261u;
    for (const std::uint32_t p : pixels) {
        for (int shift = 0; shift < 32; shift += 8) {
            // The bytes are picked by shifting, so the result does not depend on the machine's
            // byte order. The product wraps modulo 2^32, which unsigned arithmetic defines.
            h = (h ^ ((p >> shift) & 0xFFu)) * 16777619u;
        }
    }
    return h;
}

// One scene through the orbit view: a floor of two triangles and a spiral
// of points. The hash is the host's; the Windows build must match it bit
// for bit.
TEST(SoftRenderFrameTest, AFixedSceneGivesTheSameBytesOnEveryTarget) {
    tqSoftRender render;
    ASSERT_TRUE(render.Attach(nullptr, 160, 120));
    render.Clear(0x101820);
    tqSoftRender::OrbitView(30.0f, 25.0f, 7.5f, TQVEC3{0.0f, 0.5f, 0.0f}, 160.0f / 120.0f,
                            render.transform);
    std::vector<Vertex> floor = {{-3, 0, -3, 0xFF283848u}, {3, 0, -3, 0xFF304860u},
                                 {3, 0, 3, 0xFF385070u},   {-3, 0, -3, 0xFF283848u},
                                 {3, 0, 3, 0xFF385070u},   {-3, 0, 3, 0xFF203040u}};
    std::vector<Vertex> spiral;
    for (int i = 0; i < 500; ++i) {
        const double turn = i * 7.3;
        const auto r = static_cast<float>(0.2 + i * 0.005);
        // The angles go through the back-end's own sine and cosine. Those of the C library may
        // differ in the last bit from one platform to another, and that could move a point and
        // change the hash.
        spiral.push_back({r * static_cast<float>(tqSoftRender::CosDegrees(turn)),
                          static_cast<float>(i) * 0.004f,
                          r * static_cast<float>(tqSoftRender::SinDegrees(turn)),
                          0xC0000000u | static_cast<std::uint32_t>(i * 0x010203)});
    }
    // The floor has to come first: points are hidden by surfaces already drawn and add their
    // colour to what is there. The other order would give another frame and another hash.
    render.SubmitMesh(MakeMesh(render, floor, tqSoftRender::kTriangleList).get());
    render.SubmitMesh(MakeMesh(render, spiral, tqSoftRender::kPointList).get());
    EXPECT_EQ(Hash(render.pixels), 0x47C566C1u);
}

} // namespace
