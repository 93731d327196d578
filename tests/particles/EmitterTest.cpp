/*
 * Checks emitters on three levels: the mapping from C library draws to numbers, the property
 * interface, and the points that Emit returns. Most kind-independent tests walk one table of
 * kinds, while the formula tests build a concrete emitter and set its fields directly. A formula
 * test reads the draws for a seed in advance, works out the expected point from them in double
 * precision, then seeds again and lets Emit take the same draws. That works only if nothing else
 * calls rand() between seeding and emitting. The geometry tests instead emit thousands of points
 * after one seed and check bounds and spread.
 */
#include "particles/Emitter.h"

#include "tests/particles/Draws.h"
#include "tests/particles/RecordSamples.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using EmitterPtr = std::unique_ptr<tqEmitter>;
using Factory = tqEmitter* (*)();
using tqtest::D3;
using tqtest::Dot;
using tqtest::DrawsFrom;
using tqtest::kSeeds;
using tqtest::Length;
using tqtest::Near;
using tqtest::ToD3;
using tqtest::Unit;
using tqtest::Written;

// One row of the table that the loops below run over. `make` returns a raw pointer that the caller
// owns, so each test wraps it in an EmitterPtr at once. `names` and `defaults` run in property
// index order and must have equal length, and `draws` is the number of rand() calls that one Emit
// takes.
struct Kind {
    Factory make;
    const char* typeName;
    std::vector<const char*> names;
    int draws;
    std::vector<std::string> defaults;
};

// A new kind needs its row here to be covered by the name, index, round trip, draw count and
// allocation tests. Its formula and geometry still need tests of their own.
const Kind kKinds[] = {
    {tqCreateEmitterLine, "Line", {"Vec"}, 1, {"2.000 0.000 0.000"}},
    {tqCreateEmitterRect, "Rect", {"VecU", "VecV"}, 2, {"1.000 0.000 0.000", "0.000 0.000 1.000"}},
    {tqCreateEmitterPlane,
     "Plane",
     {"VecU", "VecV", "RU", "RV"},
     2,
     {"1.000 0.000 0.000", "0.000 0.000 1.000", "2.000", "2.000"}},
    {tqCreateEmitterDisk,
     "Disk",
     {"Normal", "Radius", "Width"},
     4,
     {"0.000 1.000 0.000", "2.000", "2.000"}},
    {tqCreateEmitterSphere, "Sphere", {"Radius", "Width"}, 4, {"2.000", "2.000"}},
};

// The published constants, written here as they are documented.
constexpr double kK = 3.0518509e-05;
// Twice and four times kK: the first stretches a draw over a range of length 2, the second over
// the four edges of a rectangle.
constexpr double kK2 = 6.1037019e-05;
constexpr double kK4 = 1.2207404e-04;

// Maps a draw of 0..32765 to 0 up to about 0.99994, so 1 is not reached.
double U(int n) {
    return n * kK;
}
// Maps a draw to -1 up to about 0.99988. Draw 0 gives exactly -1, while 16383 gives about
// -0.00003, just short of the middle.
double S(int n) {
    return n * kK2 - 1.0;
}
double C(int n) {
    return n * kK - 0.5;
}

// Reads each property as text in index order. `count` starts at 0 because an emitter without
// properties may leave it untouched, and the list is then empty. Each text is copied before the
// next call, so the result does not depend on how long a returned pointer stays valid.
std::vector<std::string> PropertyTexts(tqEmitter& emitter) {
    std::vector<std::string> texts;
    int count = 0;
    emitter.GetPropertyNames(count);
    for (int i = 0; i < count; ++i) {
        int width = 0;
        const char* text = emitter.GetProperty(i, width);
        texts.emplace_back(text == nullptr ? "<null>" : text);
    }
    return texts;
}

// SetProperty takes a writable buffer, so the text is copied first, with its terminator. The
// ASSERT leaves only this helper: a refused text is reported, but the calling test goes on.
void SetText(tqEmitter& emitter, int index, const char* text) {
    std::vector<char> writable(text, text + std::strlen(text) + 1);
    ASSERT_NE(emitter.SetProperty(index, writable.data()), nullptr) << index << " " << text;
}

// Moves the properties off their defaults, so that a comparison afterwards cannot pass merely
// because both sides are freshly made.
void SetDistinctValues(tqEmitter& emitter) {
    tqtest::SetDistinctValues(emitter, tqtest::kEmitterScalarBase);
}

// Differs from zero and between axes, so a dropped or swapped origin component shows. The three
// values are exact in single precision and add no rounding of their own.
const TQVEC3 kOrigin{10.5f, -3.25f, 7.0f};

// Emits once from `seed` and returns the result with the draws that the
// emitter should have taken.
TQVEC3 EmitFrom(tqEmitter& emitter, unsigned seed, const TQVEC3& origin = kOrigin) {
    // Seeding directly before the call makes Emit's first draw the n[0] that DrawsFrom gave for
    // the same seed.
    tqtest::Seed(seed);
    return emitter.Emit(origin);
}

// The emitter takes exactly `draws` rand() calls per Emit.
void ExpectDrawCount(tqEmitter& emitter, int draws) {
    // Takes one draw more than the emitter should use and checks that the next draw after Emit is
    // that extra one. With `draws` 2, Emit uses n[0] and n[1], and NextDraw must return n[2]. One
    // draw too many or too few shifts the sequence, and eight seeds make a chance match on every
    // one unlikely.
    for (const unsigned seed : kSeeds) {
        const std::vector<int> n = DrawsFrom(seed, draws + 1);
        EmitFrom(emitter, seed);
        EXPECT_EQ(tqtest::NextDraw(), n[static_cast<std::size_t>(draws)])
            << emitter.TypeName() << " seed " << seed;
    }
}

// A minimal emitter, to see the base class's defaults.
class BareEmitter : public tqEmitter {
public:
    const char* TypeName() override { return nullptr; }
    int SerializedSize() override { return 1; }
    bool Write(tqChunkBuffer*) override { return true; }
    bool Read(tqChunkBuffer*) override { return true; }
    tqEmitter* Clone() override { return new BareEmitter; }
    TQVEC3 Emit(const TQVEC3& origin) override { return origin; }
};

} // namespace

// [SECTION] The draws

TEST(EmitterDrawTest, NoFormReachesItsUpperBound) {
    // Runs through each possible draw, so the bounds are proven rather than sampled. ASSERT stops
    // at the first failure instead of printing thousands.
    for (int n = 0; n < 32766; ++n) {
        ASSERT_GE(tq::draw::Unit(n), 0.0f);
        ASSERT_LE(tq::draw::Unit(n), 0.99993896f);
        ASSERT_GE(tq::draw::Signed(n), -1.0f);
        ASSERT_LE(tq::draw::Signed(n), 0.99987792f);
        ASSERT_GE(tq::draw::Centred(n), -0.5f);
        ASSERT_LE(tq::draw::Centred(n), 0.49993896f);
    }
    EXPECT_EQ(tq::draw::Unit(0), 0.0f);
    EXPECT_EQ(tq::draw::Signed(0), -1.0f);
    EXPECT_EQ(tq::draw::Centred(0), -0.5f);
    // The top draw lands exactly on the published bounds: a constant one
    // bit off the nearest float misses them.
    EXPECT_EQ(tq::draw::Unit(32765), 0.99993896f);
    EXPECT_EQ(tq::draw::Signed(32765), 0.99987792f);
    EXPECT_EQ(tq::draw::Centred(32765), 0.49993896f);
}

// Takes the raw rand() values first, then seeds again and compares draw by draw. The modulo is
// written out here rather than taken from NextDraw, which the other expectations rely on.
TEST(EmitterDrawTest, DrawsAreRandModulo32766) {
    for (const unsigned seed : kSeeds) {
        tqtest::Seed(seed);
        std::vector<int> raw;
        for (int i = 0; i < 200; ++i) {
            raw.push_back(std::rand());
        }
        tqtest::Seed(seed);
        for (const int r : raw) {
            ASSERT_EQ(tq::draw::Next(), r % 32766);
        }
    }
}

// Counts how many draws fall on each edge. Four full shares of 8192 would need 32768 draws, but
// there are 32766, so the last edge gets two fewer. Draw 8191 is the last on edge 0 and 8192 the
// first on edge 1. The range checks come before the increment because `e` indexes the array.
TEST(EmitterDrawTest, RectEdgesSplitTheDrawsAsPublished) {
    int edges[5] = {};
    for (int n = 0; n < 32766; ++n) {
        const auto e = static_cast<int>(static_cast<float>(n) * tq::draw::kEdge);
        ASSERT_GE(e, 0);
        ASSERT_LE(e, 3) << n;
        ++edges[e];
    }
    EXPECT_EQ(edges[0], 8192);
    EXPECT_EQ(edges[1], 8192);
    EXPECT_EQ(edges[2], 8192);
    EXPECT_EQ(edges[3], 8190);
}

// With a count of 2 the step falls between 16383 and 16384, so 0 gets 16384 of the draws and 1
// gets 16382.
TEST(EmitterDrawTest, PickStaysBelowTheCount) {
    EXPECT_EQ(tq::draw::Pick(16383, 2), 0);
    EXPECT_EQ(tq::draw::Pick(16384, 2), 1);
    EXPECT_EQ(tq::draw::Pick(32765, 2), 1);
    // Above 1 << 24 a float cannot hold every integer: (1 << 24) + 1 rounds down to 1 << 24, and
    // INT32_MAX rounds up to 2^31. These counts show whether rounding can push a pick up to the
    // count itself, which would index past the end of a list.
    for (const std::int32_t count :
         {1, 2, 3, 7, 1000, 32767, 32768, 65536, 1 << 24, (1 << 24) + 1, 123456789, INT32_MAX}) {
        for (const int n : {0, 1, 16383, 16384, 32764, 32765}) {
            const std::int32_t j = tq::draw::Pick(n, count);
            EXPECT_GE(j, 0);
            EXPECT_LT(j, count) << n << " of " << count;
        }
    }
}

// [SECTION] Kinds: names, tables, defaults, sizes

TEST(EmitterTest, EveryKindHasItsNameTableAndDefaults) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.typeName);
        const EmitterPtr emitter(kind.make());
        ASSERT_NE(emitter, nullptr);
        EXPECT_STREQ(emitter->TypeName(), kind.typeName);
        // Starts at a value that no table has, so the check below also shows that the call sets
        // it. The size is asserted before the loop because the loop indexes both lists.
        int count = -1;
        const char* const* names = emitter->GetPropertyNames(count);
        ASSERT_EQ(count, static_cast<int>(kind.names.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_STREQ(names[i], kind.names[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(PropertyTexts(*emitter), kind.defaults);
        EXPECT_FALSE(emitter->ExtraTest(0));
    }
}

// The qualified calls reach the base versions even if BareEmitter later overrides them. 42 and 7
// are markers: a refused call returns null and must leave the output argument as it was.
TEST(EmitterTest, BaseHasNoPropertiesAndLeavesCountAlone) {
    BareEmitter bare;
    int count = 42;
    EXPECT_EQ(bare.tqEmitter::GetPropertyNames(count), nullptr);
    EXPECT_EQ(count, 42);
    char text[] = "1";
    EXPECT_EQ(bare.tqEmitter::SetProperty(0, text), nullptr);
    int width = 7;
    EXPECT_EQ(bare.tqEmitter::GetProperty(0, width), nullptr);
    EXPECT_EQ(width, 7);
    EXPECT_FALSE(bare.ExtraTest(1));
}

// [SECTION] Properties

TEST(EmitterTest, VectorTextKeepsComponentsWithoutANumber) {
    // Starts from the default (2, 0, 0). Two numbers replace x and y and leave z at 0, a fourth
    // number is ignored, and a blank text changes nothing yet still returns the current value
    // rather than null. Tabs and runs of spaces both separate numbers.
    tqEmitterLine line;
    char text[] = "1 2";
    EXPECT_STREQ(line.SetProperty(0, text), "1.000 2.000 0.000");
    EXPECT_EQ(line.Vec, (TQVEC3{1, 2, 0}));
    char four[] = "4\t5   6  7";
    EXPECT_STREQ(line.SetProperty(0, four), "4.000 5.000 6.000");
    char blank[] = " \t ";
    EXPECT_STREQ(line.SetProperty(0, blank), "4.000 5.000 6.000");
}

TEST(EmitterTest, IndexesOutsideTheTableAreRefused) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.typeName);
        const EmitterPtr emitter(kind.make());
        const auto count = static_cast<int>(kind.names.size());
        // The first index past the table, the one after it and a negative one. For Line, with one
        // property, these are 1, 2 and -1.
        for (const int index : {count, count + 1, -1}) {
            char text[] = "3";
            EXPECT_EQ(emitter->SetProperty(index, text), nullptr);
            int width = 5;
            EXPECT_EQ(emitter->GetProperty(index, width), nullptr);
            EXPECT_EQ(width, 5);
        }
        // A refused SetProperty must not have written to some other property either.
        EXPECT_EQ(PropertyTexts(*emitter), kind.defaults);
    }
}

// The expression runs from left to right without precedence: 1+2*3 is (1+2)*3 = 9, not 7. The
// width is a number of its own and not the length of the text, as the 17 characters of the vector
// come with 34.
TEST(EmitterTest, ScalarsAreExpressionsAndWidthsAreHints) {
    tqEmitterDisk disk;
    char radius[] = "1+2*3";
    EXPECT_STREQ(disk.SetProperty(1, radius), "9.000");
    EXPECT_EQ(disk.Radius, 9.0f);
    int width = 0;
    EXPECT_STREQ(disk.GetProperty(0, width), "0.000 1.000 0.000");
    EXPECT_EQ(width, 34);
    EXPECT_STREQ(disk.GetProperty(2, width), "2.000");
    EXPECT_EQ(width, 10);
}

// Copies an emitter through its texts alone. Distinct values expose a property that reads from one
// field and writes to another. Comparing the records as well catches differences that three
// printed decimals would hide, so the sample values have to survive the printing exactly.
TEST(EmitterTest, PropertyTextsRoundTrip) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.typeName);
        const EmitterPtr source(kind.make());
        SetDistinctValues(*source);
        const std::vector<std::string> texts = PropertyTexts(*source);
        const EmitterPtr target(kind.make());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SetText(*target, static_cast<int>(i), texts[i].c_str());
        }
        EXPECT_EQ(PropertyTexts(*target), texts);
        EXPECT_EQ(Written(*target), Written(*source));
    }
}

// [SECTION] Emit against the formulas, draws from the C library's sequence

TEST(EmitterTest, EachKindTakesItsNumberOfDraws) {
    for (const Kind& kind : kKinds) {
        const EmitterPtr emitter(kind.make());
        ExpectDrawCount(*emitter, kind.draws);
    }
}

// A point on the segment from the origin to origin + Vec. Draw 0 gives the origin itself, and
// 16383 a point just short of the middle.
TEST(EmitterTest, LineFollowsItsFormula) {
    tqEmitterLine line;
    line.Vec = {1.5f, -2.0f, 0.25f};
    for (const unsigned seed : kSeeds) {
        const std::vector<int> n = DrawsFrom(seed, 1);
        const D3 want = ToD3(kOrigin) + U(n[0]) * ToD3(line.Vec);
        EXPECT_TRUE(Near(EmitFrom(line, seed), want)) << seed;
    }
}

// The first draw picks the edge and the second the place along it: edges 0 and 1 lie at +VecU and
// -VecU and run along VecV, edges 2 and 3 the other way round. Draws 10000 and 0 give e = 1 (from
// 1.22) and f = -1, so the point is the corner origin - VecU - VecV = (8.5, -2.75, 4). The vectors
// are neither unit length nor perpendicular, so normalizing them would show.
TEST(EmitterTest, RectFollowsItsFormula) {
    tqEmitterRect rect;
    rect.VecU = {2.0f, 0.5f, 0.0f};
    rect.VecV = {0.0f, -1.0f, 3.0f};
    const D3 u = ToD3(rect.VecU);
    const D3 v = ToD3(rect.VecV);
    for (const unsigned seed : kSeeds) {
        const std::vector<int> n = DrawsFrom(seed, 2);
        const auto e = static_cast<int>(n[0] * kK4);
        const double f = S(n[1]);
        const D3 o = ToD3(kOrigin);
        const D3 want = e == 0   ? o + u + f * v
                        : e == 1 ? o - u + f * v
                        : e == 2 ? o + v + f * u
                                 : o - v + f * u;
        EXPECT_TRUE(Near(EmitFrom(rect, seed), want)) << seed << " edge " << e;
    }
}

// The first draw after a small seed is small in some C libraries, so one
// emission per seed can leave an edge unchecked: emit many in a row.
TEST(EmitterTest, RectFollowsItsFormulaOnEveryEdge) {
    tqEmitterRect rect;
    rect.VecU = {2.0f, 0.5f, 0.0f};
    rect.VecV = {0.0f, -1.0f, 3.0f};
    const D3 u = ToD3(rect.VecU);
    const D3 v = ToD3(rect.VecV);
    const D3 o = ToD3(kOrigin);
    constexpr int kInARow = 32;
    int checked[4] = {};
    for (const unsigned seed : kSeeds) {
        // Each emission uses two draws, so emission i reads n[2i] for its edge and n[2i + 1] for
        // its place on it.
        const std::vector<int> n = DrawsFrom(seed, 2 * kInARow);
        for (int i = 0; i < kInARow; ++i) {
            const auto e = static_cast<int>(n[static_cast<std::size_t>(2 * i)] * kK4);
            const double f = S(n[static_cast<std::size_t>(2 * i + 1)]);
            const D3 want = e == 0   ? o + u + f * v
                            : e == 1 ? o - u + f * v
                            : e == 2 ? o + v + f * u
                                     : o - v + f * u;
            // Calls Emit directly, since EmitFrom would seed again and repeat the first pair of
            // draws on every pass.
            ASSERT_TRUE(Near(rect.Emit(kOrigin), want)) << seed << " #" << i << " edge " << e;
            ++checked[e];
        }
    }
    // Eight seeds of 32 emissions make 256, about 64 for each edge. Asking for more than 32 leaves
    // room for uneven sequences yet still shows that no edge went unchecked.
    for (int e = 0; e < 4; ++e) {
        EXPECT_GT(checked[e], kInARow) << "edge " << e;
    }
}

// One signed draw per axis, scaled by that axis's extent. Draws 0 and 0 give a = -3 and b = -0.75,
// so the point is (7.5, -6.625, 8.5).
TEST(EmitterTest, PlaneFollowsItsFormula) {
    tqEmitterPlane plane;
    plane.VecU = {1.0f, 1.0f, 0.0f};
    plane.VecV = {0.0f, 0.5f, -2.0f};
    plane.RU = 3.0f;
    plane.RV = 0.75f;
    for (const unsigned seed : kSeeds) {
        const std::vector<int> n = DrawsFrom(seed, 2);
        const double a = S(n[0]) * static_cast<double>(plane.RU);
        const double b = S(n[1]) * static_cast<double>(plane.RV);
        const D3 want = ToD3(kOrigin) + a * ToD3(plane.VecU) + b * ToD3(plane.VecV);
        EXPECT_TRUE(Near(EmitFrom(plane, seed), want)) << seed;
    }
}

// The cross product of a random vector with Normal lies in the disk's plane, and its unit vector
// is the direction. Normal therefore need not have length 1, as here. The fourth draw sets the
// distance, from Radius up to just under Radius + Width, here 1.5 to 2.
TEST(EmitterTest, DiskFollowsItsFormula) {
    tqEmitterDisk disk;
    disk.Normal = {0.5f, 2.0f, -1.0f};
    disk.Radius = 1.5f;
    disk.Width = 0.5f;
    for (const unsigned seed : kSeeds) {
        const std::vector<int> n = DrawsFrom(seed, 4);
        // w = (c3, c2, c1): the first draw gives z, the third x.
        const D3 w{C(n[2]), C(n[1]), C(n[0])};
        const D3 N = ToD3(disk.Normal);
        // The order is w × N. Swapping the two would mirror the point through the origin, which
        // the geometry test below could not notice.
        const D3 d{w.y * N.z - w.z * N.y, w.z * N.x - w.x * N.z, w.x * N.y - w.y * N.x};
        const double r =
            static_cast<double>(disk.Radius) + n[3] * static_cast<double>(disk.Width) * kK;
        const D3 want = ToD3(kOrigin) + r * Unit(d);
        EXPECT_TRUE(Near(EmitFrom(disk, seed), want)) << seed;
    }
}

// Takes the draws in the same order as the disk but uses the centred vector itself as the
// direction. With a fourth draw of 0 the distance is 3, and with 32765 about 4.24992.
TEST(EmitterTest, SphereFollowsItsFormula) {
    tqEmitterSphere sphere;
    sphere.Radius = 3.0f;
    sphere.Width = 1.25f;
    for (const unsigned seed : kSeeds) {
        const std::vector<int> n = DrawsFrom(seed, 4);
        const D3 v{C(n[2]), C(n[1]), C(n[0])};
        const double r =
            static_cast<double>(sphere.Radius) + n[3] * static_cast<double>(sphere.Width) * kK;
        const D3 want = ToD3(kOrigin) + r * Unit(v);
        EXPECT_TRUE(Near(EmitFrom(sphere, seed), want)) << seed;
    }
}

// [SECTION] Geometry over many draws

constexpr int kMany = 20000;

// Relies on the defaults, unit vectors along x and z, so the outline is where |dx| or |dz| is 1
// and y stays exactly that of the origin. The upper ends are strict because a signed draw stays
// below 1.
TEST(EmitterTest, RectEmitsItsOutlineOnly) {
    tqEmitterRect rect;
    tqtest::Seed(7);
    int edges[4] = {};
    for (int i = 0; i < kMany; ++i) {
        const TQVEC3 p = rect.Emit(kOrigin);
        const auto dx = static_cast<double>(p.x - kOrigin.x);
        const auto dz = static_cast<double>(p.z - kOrigin.z);
        ASSERT_EQ(p.y, kOrigin.y);
        const bool onU = std::fabs(std::fabs(dx) - 1) < 1e-6 && dz >= -1 - 1e-6 && dz < 1;
        const bool onV = std::fabs(std::fabs(dz) - 1) < 1e-6 && dx >= -1 - 1e-6 && dx < 1;
        ASSERT_TRUE(onU || onV) << dx << " " << dz;
        ++edges[onU ? (dx > 0 ? 0 : 1) : (dz > 0 ? 2 : 3)];
    }
    // An even split would give 5000 hits per edge, and 4000 is the floor.
    for (const int hits : edges) {
        EXPECT_GT(hits, kMany / 5);
    }
}

// With the default extents of 2, a draw of 0 reaches the minus edge exactly, while the top draw
// stops at about 1.99976. The upper checks are therefore strict and the lower ones are not.
TEST(EmitterTest, PlaneNeverReachesItsPlusEdges) {
    tqEmitterPlane plane;
    tqtest::Seed(11);
    double most[2] = {-10, -10};
    for (int i = 0; i < kMany; ++i) {
        const TQVEC3 p = plane.Emit(kOrigin);
        const auto a = static_cast<double>(p.x - kOrigin.x);
        const auto b = static_cast<double>(p.z - kOrigin.z);
        ASSERT_EQ(p.y, kOrigin.y);
        ASSERT_GE(a, -2.0);
        ASSERT_LT(a, 2.0);
        ASSERT_GE(b, -2.0);
        ASSERT_LT(b, 2.0);
        most[0] = std::max(most[0], a);
        most[1] = std::max(most[1], b);
    }
    // Spread over the whole area, not a corner of it.
    EXPECT_GT(most[0], 1.9);
    EXPECT_GT(most[1], 1.9);
}

// The dot product with the unit normal is the distance from the disk's plane. With Radius 1 and
// Width 3 the points lie between 1 and about 3.99982 from the origin.
TEST(EmitterTest, DiskStaysInItsPlaneWithinItsRadii) {
    tqEmitterDisk disk;
    disk.Normal = {1.0f, 2.0f, -0.5f};
    disk.Radius = 1.0f;
    disk.Width = 3.0f;
    const D3 normal = Unit(ToD3(disk.Normal));
    tqtest::Seed(13);
    int origins = 0;
    for (int i = 0; i < kMany; ++i) {
        const D3 d = ToD3(disk.Emit(kOrigin)) - ToD3(kOrigin);
        const double r = Length(d);
        if (r == 0) {
            ++origins; // a zero cross product, which the cube's draws make rare
            continue;
        }
        ASSERT_NEAR(Dot(d, normal), 0.0, 1e-5);
        ASSERT_GE(r, 1.0 - 1e-5);
        ASSERT_LE(r, 1.0 + 0.99993896 * 3.0 + 1e-5);
    }
    EXPECT_LT(origins, 3);
}

// No point has to be skipped here, unlike for the disk: no centred draw is exactly 0, so the
// direction always has a length.
TEST(EmitterTest, SphereStaysWithinItsShell) {
    tqEmitterSphere sphere;
    sphere.Radius = 0.5f;
    sphere.Width = 0.25f;
    tqtest::Seed(17);
    for (int i = 0; i < kMany; ++i) {
        const double r = Length(ToD3(sphere.Emit(kOrigin)) - ToD3(kOrigin));
        ASSERT_GE(r, 0.5 - 1e-6);
        ASSERT_LE(r, 0.5 + 0.99993896 * 0.25 + 1e-6);
    }
}

// The line, plane and sphere have no extent left. The disk keeps its radius, but a zero Normal
// makes the cross product zero, so it has no direction. The exact comparison also fails on a NaN,
// which dividing by a zero length would give.
TEST(EmitterTest, DegenerateShapesEmitTheOrigin) {
    tqEmitterLine line;
    line.Vec = {};
    tqEmitterPlane plane;
    plane.RU = 0;
    plane.RV = 0;
    tqEmitterSphere sphere;
    sphere.Radius = 0;
    sphere.Width = 0;
    tqEmitterDisk disk;
    disk.Normal = {};
    tqEmitter* const all[] = {&line, &plane, &sphere, &disk};
    for (tqEmitter* emitter : all) {
        tqtest::Seed(5);
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(emitter->Emit(kOrigin), kOrigin) << emitter->TypeName();
        }
    }
}

// Without a width the fourth draw has no effect, and each point lies at Radius. The disk's zero
// cross product would give the origin instead, hence the condition.
TEST(EmitterTest, ZeroWidthEmitsAtTheRadius) {
    tqEmitterDisk disk;
    disk.Width = 0;
    disk.Radius = 2.5f;
    tqEmitterSphere sphere;
    sphere.Width = 0;
    sphere.Radius = 2.5f;
    tqtest::Seed(19);
    for (int i = 0; i < 2000; ++i) {
        const double rd = Length(ToD3(disk.Emit(kOrigin)) - ToD3(kOrigin));
        if (rd != 0) {
            ASSERT_NEAR(rd, 2.5, 1e-5);
        }
        ASSERT_NEAR(Length(ToD3(sphere.Emit(kOrigin)) - ToD3(kOrigin)), 2.5, 1e-5);
    }
}

TEST(EmitterTest, EmitChangesNeitherEmitterNorOriginAndAllocatesNothing) {
    std::vector<EmitterPtr> emitters;
    for (const Kind& kind : kKinds) {
        emitters.emplace_back(kind.make());
        SetDistinctValues(*emitters.back());
    }
    std::vector<std::string> before;
    for (const EmitterPtr& e : emitters) {
        before.push_back(Written(*e));
    }
    // Everything that allocates, namely the emitters, their values and the records to compare
    // with, has to be ready before the counter starts. The count is read before Written runs again
    // for the same reason.
    const TQVEC3 origin = kOrigin;
    const tqtest::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        for (const EmitterPtr& e : emitters) {
            e->Emit(origin);
        }
    }
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_EQ(origin, kOrigin);
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        EXPECT_EQ(Written(*emitters[i]), before[i]);
    }
}
