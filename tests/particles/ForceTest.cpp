/*
 * Checks what each force does to a particle's position and velocity, and how its properties,
 * clones and record behave. A table of kinds drives the tests that hold for every force; the Apply
 * tests build concrete forces and compare with worked values, with the formulas step by step, and
 * with a committed file of results. Most of them go through Applied, which works on a copy of the
 * particle. The acceleration force is the exception to watch: it publishes its vector by component
 * and acts even at zero mass, so several tests treat it apart.
 */
#include "particles/Force.h"

#include "tests/particles/RecordSamples.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Bytes.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using ForcePtr = std::unique_ptr<tqForce>;
using Factory = tqForce* (*)();
using tqtest::Written;

constexpr double kPi = 3.14159265358979323846;

// One row per force. `make` returns a raw pointer that the caller has to own, and `names` must
// follow the property index order.
struct Kind {
    Factory make;
    const char* typeName;
    std::vector<const char*> names;
};

// The order of the rows matters to the committed results below, because one number sequence runs
// on from kind to kind. The name "Acc" also selects the special cases in the round trip and zero
// mass tests.
const Kind kKinds[] = {
    {tqCreateForceAcceler, "Acc", {"Acc"}},
    {tqCreateForcePush, "Push", {"Acc", "Force"}},
    {tqCreateForceGravity, "Gravity", {"Pos", "GForce"}},
    {tqCreateForceTwirl, "Twirl", {"Pos", "Vec", "Force"}},
    {tqCreateForceRotate, "Rotate", {"Pos", "Vec", "Force"}},
    {tqCreateForceWave, "Wave", {"Vec", "Amplify", "Frequency"}},
};

// Every property's text, in table order ("Acc" of tqForceAcceler per
// component), so that two forces compare by what they publish.
std::vector<std::string> PropertyTexts(tqForce& force) {
    // Asks for one index after another until GetProperty returns null, rather than using the name
    // count: the acceleration force has one name but three readable indexes. Each force must
    // therefore refuse the first index past its last, or the loop would not end.
    std::vector<std::string> texts;
    for (int i = 0;; ++i) {
        int width = 0;
        const char* text = force.GetProperty(i, width);
        if (text == nullptr) {
            return texts;
        }
        texts.emplace_back(text);
    }
}

// Gives the properties values other than the defaults, so that a field mixed up with another one
// shows.
void SetDistinctValues(tqForce& force) {
    tqtest::SetDistinctValues(force, tqtest::kForceScalarBase);
}

// The member order matters, as the tests fill it with nested braces: position first, then
// velocity.
struct Particle {
    TQVEC3 position;
    TQVEC3 velocity;
};

// Takes the particle by value, so the caller's copy stays as the state before the step. It also
// checks that Apply reports success, whether or not the force moved anything. Mass and time follow
// dt here, while Apply takes the two vectors in between.
Particle Applied(tqForce& force, Particle p, float dt, float mass, float time = 0.0f) {
    EXPECT_TRUE(force.Apply(dt, &p.position, &p.velocity, mass, time));
    return p;
}

// The tolerance is absolute, which suits results of a few units. EXPECT rather than ASSERT reports
// all three components when more than one is off.
void ExpectNear(const TQVEC3& have, const TQVEC3& want, float tolerance = 1e-6f) {
    EXPECT_NEAR(have.x, want.x, tolerance);
    EXPECT_NEAR(have.y, want.y, tolerance);
    EXPECT_NEAR(have.z, want.z, tolerance);
}

} // namespace

// [SECTION] Kinds: names, tables, defaults

TEST(ForceTest, EveryKindHasItsNameAndTable) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.typeName);
        const ForcePtr force(kind.make());
        ASSERT_NE(force, nullptr);
        EXPECT_STREQ(force->TypeName(), kind.typeName);
        // A new force has no origin, so its centre is its own position property until a caller
        // sets the pointer.
        EXPECT_EQ(force->origin, nullptr);
        int count = -1;
        const char* const* names = force->GetPropertyNames(count);
        ASSERT_EQ(count, static_cast<int>(kind.names.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_STREQ(names[i], kind.names[static_cast<std::size_t>(i)]);
        }
        EXPECT_FALSE(force->ExtraTest(1));
        EXPECT_EQ(force->ExtraQuery(1, 2), nullptr);
    }
}

TEST(ForceTest, DefaultsAsPublished) {
    // Builds a fresh force for each call and frees it after its texts are copied. The acceleration
    // force prints three single numbers with four decimals, the others whole vectors with three.
    const auto texts = [](Factory make) {
        const ForcePtr force(make());
        return PropertyTexts(*force);
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts(tqCreateForceAcceler), (Texts{"0.0000", "-1.0000", "0.0000"}));
    EXPECT_EQ(texts(tqCreateForcePush), (Texts{"0.000 -1.000 0.000", "10.000"}));
    EXPECT_EQ(texts(tqCreateForceGravity), (Texts{"0.000 0.000 0.000", "100.000"}));
    EXPECT_EQ(texts(tqCreateForceTwirl),
              (Texts{"0.000 0.000 0.000", "0.000 1.000 0.000", "10.000"}));
    EXPECT_EQ(texts(tqCreateForceRotate),
              (Texts{"0.000 0.000 0.000", "0.000 1.000 0.000", "10.000"}));
    EXPECT_EQ(texts(tqCreateForceWave), (Texts{"1.000 0.000 0.000", "0.050", "10.000"}));
    // 0.05 as the nearest float, not as a double.
    EXPECT_EQ(tqForceWave().Amplify, 0.05f);
}

// [SECTION] Properties

TEST(ForceTest, AccelerReportsComponentsButTakesTheWholeVector) {
    // Reading and writing use different indexes: 0 to 2 read one component each, but index 0
    // writes the whole vector and index 1 is refused. The text that SetProperty returns is the
    // whole vector with three decimals, not the component that GetProperty(0) would print.
    tqForceAcceler acc;
    int width = 0;
    EXPECT_STREQ(acc.GetProperty(0, width), "0.0000");
    EXPECT_EQ(width, 10);
    width = 0;
    EXPECT_STREQ(acc.GetProperty(1, width), "-1.0000");
    EXPECT_EQ(width, 10);
    // A marker: an index past the last component returns null and leaves the width alone.
    width = 77;
    EXPECT_EQ(acc.GetProperty(3, width), nullptr);
    EXPECT_EQ(width, 77);

    char text[] = "1.5 2.25 -3";
    EXPECT_STREQ(acc.SetProperty(0, text), "1.500 2.250 -3.000");
    EXPECT_EQ(acc.Acc, (TQVEC3{1.5f, 2.25f, -3.0f}));
    char other[] = "9";
    EXPECT_EQ(acc.SetProperty(1, other), nullptr);
    EXPECT_EQ(acc.Acc, (TQVEC3{1.5f, 2.25f, -3.0f}));
    EXPECT_STREQ(acc.GetProperty(2, width), "-3.0000");
}

// The same kind of vector as in the acceleration force, but read as one text, so index 1 is
// already the strength.
TEST(ForceTest, PushReportsItsVectorWhole) {
    tqForcePush push;
    int width = 0;
    EXPECT_STREQ(push.GetProperty(0, width), "0.000 -1.000 0.000");
    EXPECT_EQ(width, 34);
    EXPECT_STREQ(push.GetProperty(1, width), "10.000");
    EXPECT_EQ(width, 10);
}

// Names match whatever their case. The expression is worked from left to right, (1+2)*3 = 9. A
// name that belongs to another force, the first index past the table and a negative index are
// refused, and the value set before stays.
TEST(ForceTest, PropertiesByNameAndExpression) {
    tqForceTwirl twirl;
    char force[] = "1+2*3";
    EXPECT_STREQ(twirl.SetPropertyByName("FORCE", force), "9.000");
    EXPECT_EQ(twirl.Force, 9.0f);
    char vec[] = "1 2";
    EXPECT_STREQ(twirl.SetPropertyByName("vec", vec), "1.000 2.000 0.000");
    EXPECT_EQ(twirl.Vec, (TQVEC3{1.0f, 2.0f, 0.0f}));
    char none[] = "5";
    EXPECT_EQ(twirl.SetPropertyByName("GForce", none), nullptr);
    EXPECT_EQ(twirl.SetProperty(3, none), nullptr);
    EXPECT_EQ(twirl.SetProperty(-1, none), nullptr);
    EXPECT_EQ(twirl.Force, 9.0f);

    tqForceWave wave;
    char frequency[] = "2.5";
    EXPECT_STREQ(wave.SetPropertyByName("frequency", frequency), "2.500");
    EXPECT_EQ(wave.Frequency, 2.5f);
}

TEST(ForceTest, PropertyTextsRoundTrip) {
    // What GetProperty prints, SetProperty reads back to the same text.
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.typeName);
        const ForcePtr source(kind.make());
        SetDistinctValues(*source);
        const ForcePtr target(kind.make());
        int count = 0;
        source->GetPropertyNames(count);
        for (int i = 0; i < count; ++i) {
            // The acceleration force cannot take back what one index prints, so its three
            // components are joined with spaces and written through index 0. The returned text is
            // not compared, since it has three decimals where the components have four; the
            // comparison after the loop covers it.
            if (std::strcmp(kind.typeName, "Acc") == 0) {
                int width = 0;
                std::string whole;
                for (int c = 0; c < 3; ++c) {
                    whole += std::string(c ? " " : "") + source->GetProperty(c, width);
                }
                std::vector<char> text(whole.begin(), whole.end());
                text.push_back('\0');
                target->SetProperty(0, text.data());
                continue;
            }
            int width = 0;
            std::string printed = source->GetProperty(i, width);
            // SetProperty takes a writable, terminated buffer, hence the copy.
            std::vector<char> text(printed.begin(), printed.end());
            text.push_back('\0');
            EXPECT_STREQ(target->SetProperty(i, text.data()), printed.c_str());
        }
        EXPECT_EQ(PropertyTexts(*target), PropertyTexts(*source));
    }
}

// [SECTION] Apply: the published examples

TEST(ForceTest, AccelerIgnoresTheMass) {
    // The default acceleration (0, -1, 0) over 0.5 adds -0.5 to the y velocity, although the mass
    // is 0. The position stays: Apply changes the velocity and leaves the move to the caller.
    tqForceAcceler acc;
    const Particle p = Applied(acc, {{1, 2, 3}, {0, 0, 0}}, 0.5f, 0.0f);
    EXPECT_EQ(p.velocity, (TQVEC3{0.0f, -0.5f, 0.0f}));
    EXPECT_EQ(p.position, (TQVEC3{1, 2, 3}));
}

// Strength 10 over mass 2 for a step of 1 adds 5 along (0, -1, 0), so y goes from 1 to -4. With
// mass 0 nothing is divided and the velocity stays.
TEST(ForceTest, PushDividesByTheMass) {
    tqForcePush push;
    EXPECT_EQ(Applied(push, {{}, {1, 1, 1}}, 1.0f, 2.0f).velocity, (TQVEC3{1.0f, -4.0f, 1.0f}));
    EXPECT_EQ(Applied(push, {{}, {1, 1, 1}}, 1.0f, 0.0f).velocity, (TQVEC3{1, 1, 1}));
}

// The strength is 100, so at distance 10 the pull is 100 / 100 = 1 and at distance 5 it is 100 /
// 25 = 4, both toward the centre. In the centre itself there is no direction, and the velocity
// must stay as it was rather than turn into NaN.
TEST(ForceTest, GravityFallsOffWithTheSquareOfTheDistance) {
    tqForceGravity gravity;
    EXPECT_EQ(Applied(gravity, {{10, 0, 0}, {}}, 1.0f, 1.0f).velocity, (TQVEC3{-1, 0, 0}));
    EXPECT_EQ(Applied(gravity, {{5, 0, 0}, {}}, 1.0f, 1.0f).velocity, (TQVEC3{-4, 0, 0}));
    // The pull does not depend on the mass.
    EXPECT_EQ(Applied(gravity, {{0, -5, 0}, {}}, 1.0f, 9.0f).velocity, (TQVEC3{0, 4, 0}));
    EXPECT_EQ(Applied(gravity, {{0, 0, 0}, {1, 2, 3}}, 1.0f, 1.0f).velocity, (TQVEC3{1, 2, 3}));
}

TEST(ForceTest, OriginMovesTheCentre) {
    // A force keeps the address and not a copy, so this vector has to outlive the forces that
    // point to it.
    TQVEC3 origin{1, 2, 3};
    tqForceGravity gravity;
    gravity.origin = &origin;
    // At the moved centre nothing happens; 10 along x from it, a pull of 1.
    EXPECT_EQ(Applied(gravity, {{1, 2, 3}, {}}, 1.0f, 1.0f).velocity, (TQVEC3{}));
    ExpectNear(Applied(gravity, {{11, 2, 3}, {}}, 1.0f, 1.0f).velocity, {-1, 0, 0});
    // "Pos" and origin add up.
    gravity.Pos = {-1, -2, -3};
    EXPECT_EQ(Applied(gravity, {{0, 0, 0}, {5, 5, 5}}, 1.0f, 1.0f).velocity, (TQVEC3{5, 5, 5}));

    tqForceTwirl twirl;
    twirl.origin = &origin;
    // The particle is 2 along x from the moved centre. Twirl adds 10 / 2 * 0.5 = 2.5 to the
    // velocity along z; rotate shifts the position by 10 * 0.1 = 1 along z.
    ExpectNear(Applied(twirl, {{3, 2, 3}, {}}, 0.5f, 1.0f).velocity, {0, 0, 2.5f});
    tqForceRotate rotate;
    rotate.origin = &origin;
    ExpectNear(Applied(rotate, {{3, 2, 3}, {}}, 0.1f, 1.0f).position, {3, 2, 4});
    // Push, acceleration and wave have no centre.
    tqForceWave wave;
    wave.origin = &origin;
    // At time 0 the sine is 0, so the wave itself moves nothing and an origin added by mistake
    // would show in the position.
    EXPECT_EQ(Applied(wave, {{0, 0, 0}, {}}, 1.0f, 1.0f, 0.0f).position, (TQVEC3{}));
}

// The direction is the unit offset crossed with the axis: (1, 0, 0) × (0, 1, 0) = (0, 0, 1). The
// size is strength over distance times the step, so 10 / 2 * 0.5 = 2.5 at distance 2 and 1.25 at
// distance 4. It changes the velocity only, and in the centre nothing.
TEST(ForceTest, TwirlSwirlsAroundItsAxis) {
    tqForceTwirl twirl;
    const Particle p = Applied(twirl, {{2, 0, 0}, {}}, 0.5f, 1.0f);
    ExpectNear(p.velocity, {0, 0, 2.5f});
    EXPECT_EQ(p.position, (TQVEC3{2, 0, 0}));
    // Twice as far, half the swirl.
    ExpectNear(Applied(twirl, {{4, 0, 0}, {}}, 0.5f, 1.0f).velocity, {0, 0, 1.25f});
    EXPECT_EQ(Applied(twirl, {{0, 0, 0}, {7, 7, 7}}, 0.5f, 1.0f).velocity, (TQVEC3{7, 7, 7}));
}

// Unlike twirl, it writes the position and leaves the velocity, and the distance does not weaken
// it: 10 * 0.1 = 1 at both 2 and 4. The move is along the tangent, not along the circle, so a
// particle drifts outward: from distance 2 to (2, 0, 1), which is about 2.24 away.
TEST(ForceTest, RotateMovesThePositionWhateverTheDistance) {
    tqForceRotate rotate;
    Particle p = Applied(rotate, {{2, 0, 0}, {1, 1, 1}}, 0.1f, 1.0f);
    ExpectNear(p.position, {2, 0, 1});
    EXPECT_EQ(p.velocity, (TQVEC3{1, 1, 1}));
    ExpectNear(Applied(rotate, {{4, 0, 0}, {}}, 0.1f, 1.0f).position, {4, 0, 1});
    EXPECT_EQ(Applied(rotate, {{0, 0, 0}, {}}, 0.1f, 1.0f).position, (TQVEC3{}));
}

TEST(ForceTest, WaveDisplacesBySineOfTimeNotScaledByTheStep) {
    tqForceWave wave;
    EXPECT_EQ(Applied(wave, {{1, 2, 3}, {}}, 0.5f, 1.0f, 0.0f).position, (TQVEC3{1, 2, 3}));
    // A quarter of the wave's period. With frequency 10 the sine's argument is 10 * pi / 20 = pi /
    // 2, so the displacement is the full amplitude of 0.05. Both step lengths must give it, as dt
    // does not enter.
    const auto quarter = static_cast<float>(kPi / 2 / 10);
    for (const float dt : {1.0f, 0.001f}) {
        const Particle p = Applied(wave, {{0, 0, 0}, {4, 5, 6}}, dt, 1.0f, quarter);
        EXPECT_FLOAT_EQ(p.position.x, 0.05f);
        EXPECT_EQ(p.position.y, 0.0f);
        EXPECT_EQ(p.position.z, 0.0f);
        EXPECT_EQ(p.velocity, (TQVEC3{4, 5, 6}));
    }
}

// The steps as written, one by one, with TQVEC3::Normalize, over particles
// all around a centre that `origin` moves.
TEST(ForceTest, ApplyFollowsTheStepsOverManyParticles) {
    // Written out here, so the expected values do not come from the code under test. The operand
    // order sets the sense of the rotation.
    const auto cross = [](const TQVEC3& a, const TQVEC3& b) {
        return TQVEC3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    TQVEC3 origin{0.5f, -1.0f, 2.0f};
    tqForceGravity gravity;
    gravity.Pos = {1, 2, 3};
    gravity.origin = &origin;
    tqForceTwirl twirl;
    twirl.Pos = {1, 2, 3};
    twirl.Vec = {0.5f, 1, -2};
    twirl.origin = &origin;
    tqForceRotate rotate;
    rotate.Pos = {1, 2, 3};
    rotate.Vec = {0.5f, 1, -2};
    rotate.Force = 3;
    rotate.origin = &origin;
    // The sum of `origin` and the forces' "Pos", worked out by hand: 0.5 + 1, -1 + 2, 2 + 3.
    const TQVEC3 centre{1.5f, 1.0f, 5.0f};
    const float dt = 0.02f;
    std::srand(3);
    // Multiples of 1/64 between -15.625 and 15.625. They and their differences from the centre are
    // exact in single precision, so rounding first enters in the steps that the test is about.
    const auto coordinate = [] { return static_cast<float>(std::rand() % 2001 - 1000) / 64.0f; };
    for (int i = 0; i < 2000; ++i) {
        const TQVEC3 position{coordinate(), coordinate(), coordinate()};
        const TQVEC3 d{position.x - centre.x, position.y - centre.y, position.z - centre.z};
        const auto dx = static_cast<double>(d.x);
        const auto dy = static_cast<double>(d.y);
        const auto dz = static_cast<double>(d.z);
        // Summed in double and rounded to float once, below. Summing in float would round several
        // times and could drift from the force's result.
        const double squared = dx * dx + dy * dy + dz * dz;
        TQVEC3 n = d;
        n.Normalize();

        // Gravity pulls along -n by GForce / s * dt.
        const auto s = static_cast<float>(squared);
        // Divides first and multiplies by dt after, as another grouping rounds differently.
        // EXPECT_FLOAT_EQ allows four units in the last place, so this test checks the formula and
        // the next one the exact bits.
        const float pull = gravity.GForce / s * dt;
        const Particle g = Applied(gravity, {position, {}}, dt, 1.0f);
        EXPECT_FLOAT_EQ(g.velocity.x, -n.x * pull);
        EXPECT_FLOAT_EQ(g.velocity.y, -n.y * pull);
        EXPECT_FLOAT_EQ(g.velocity.z, -n.z * pull);

        // The root is also taken in double, before the one rounding.
        const auto length = static_cast<float>(std::sqrt(squared));
        const TQVEC3 t = cross(n, twirl.Vec);
        const float swirl = twirl.Force / length * dt;
        const Particle w = Applied(twirl, {position, {}}, dt, 1.0f);
        EXPECT_FLOAT_EQ(w.velocity.x, t.x * swirl);
        EXPECT_FLOAT_EQ(w.velocity.y, t.y * swirl);
        EXPECT_FLOAT_EQ(w.velocity.z, t.z * swirl);

        // Rotate multiplies by the reciprocal length instead of using Normalize, and its step is
        // not divided by the distance.
        const float inverse = 1.0f / length;
        const TQVEC3 r = cross({d.x * inverse, d.y * inverse, d.z * inverse}, rotate.Vec);
        const float step = rotate.Force * dt;
        const Particle q = Applied(rotate, {position, {}}, dt, 1.0f);
        // A sum may cancel: compare within the rounding of its terms.
        const auto sum = [](float have, float a, float b) {
            EXPECT_NEAR(have, a + b, 4 * FLT_EPSILON * (std::fabs(a) + std::fabs(b)));
        };
        sum(q.position.x, position.x, r.x * step);
        sum(q.position.y, position.y, r.y * step);
        sum(q.position.z, position.z, r.z * step);
    }
}

// Forces compute in single precision with one rounding per operation on
// both targets (SSE, also on 32-bit x86), so the same particles end in the
// same bits: the committed results were written on one target.
TEST(ForceTest, ApplyGivesTheSameBitsOnEveryTarget) {
    // One state runs through all kinds and particles. Adding, removing or reordering a kind, or
    // drawing one number more, changes each particle after it, and the committed file then no
    // longer matches. Unsigned arithmetic wraps in a defined way, and the shift leaves 24 bits, so
    // the conversion to a signed value stays positive before the remainder is taken.
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u; // our own sequence, the same everywhere
        return static_cast<float>(static_cast<std::int32_t>(state >> 8) % 2001 - 1000) / 97.0f;
    };
    TQVEC3 origin{0.25f, -0.5f, 1.0f};
    std::string bytes;
    // Stores each component as its bits rather than as text, so that even a difference in the last
    // place is found.
    const auto put = [&bytes](const TQVEC3& v) {
        for (const float f : {v.x, v.y, v.z}) {
            tqtest::PutF32(bytes, f);
        }
    };
    for (const Kind& kind : kKinds) {
        const ForcePtr force(kind.make());
        SetDistinctValues(*force);
        force->origin = &origin;
        for (int i = 0; i < 64; ++i) {
            // Braces evaluate their elements from left to right, so the six numbers go to the same
            // fields with every compiler. As function arguments their order would be open.
            Particle p{{next(), next(), next()}, {next(), next(), next()}};
            p = Applied(*force, p, 0.02f, 1.5f, static_cast<float>(i) * 0.1f);
            put(p.position);
            put(p.velocity);
        }
    }
    // An empty text means that the bytes match; otherwise the test's output shows what
    // CheckFixture returned. The run covers 6 kinds of 64 particles with 6 floats each, 2304 in
    // all.
    EXPECT_EQ(tqtest::CheckFixture("force_apply.bin", bytes), "");
}

TEST(ForceTest, ZeroMassLeavesTheParticleAloneForAllButAcceler) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.typeName);
        const ForcePtr force(kind.make());
        const Particle before{{3, 1, 2}, {1, 2, 3}};
        // The time is not 0 because the wave's sine would vanish there, and the check with a
        // negative mass below would find nothing moved.
        const Particle after = Applied(*force, before, 0.5f, 0.0f, 0.3f);
        EXPECT_EQ(after.position, before.position);
        if (std::strcmp(kind.typeName, "Acc") == 0) {
            // Only y changes, from 2 by the default acceleration of -1 over 0.5.
            EXPECT_EQ(after.velocity, (TQVEC3{1.0f, 1.5f, 3.0f}));
        } else {
            EXPECT_EQ(after.velocity, before.velocity);
        }
        // A negative mass is a mass: only exactly 0 stops a force.
        const Particle negative = Applied(*force, before, 0.5f, -1.0f, 0.3f);
        // Either vector may differ, since some forces write the velocity and others the position.
        EXPECT_TRUE(negative.position != before.position || negative.velocity != before.velocity);
    }
}

TEST(ForceTest, TemporariesComeFromTheValuesBeforeTheUpdate) {
    // The particle's position and velocity may be one vector: each force
    // reads all it needs before it writes.
    tqForceRotate rotate;
    // Passed as both position and velocity. The expected results are those of separate vectors:
    // rotate adds 1 along z, and gravity at distance 10 takes 1 off x.
    TQVEC3 both{2, 0, 0};
    EXPECT_TRUE(rotate.Apply(0.1f, &both, &both, 1.0f, 0.0f));
    ExpectNear(both, {2, 0, 1});

    tqForceGravity gravity;
    TQVEC3 shared{10, 0, 0};
    EXPECT_TRUE(gravity.Apply(1.0f, &shared, &shared, 1.0f, 0.0f));
    ExpectNear(shared, {9, 0, 0});

    // The centre may be the particle itself: then it sits at the centre.
    TQVEC3 position{4, 0, 0};
    TQVEC3 velocity{1, 1, 1};
    tqForceTwirl twirl;
    // The offset is then zero, and so is the distance, so the twirl must leave the velocity alone
    // instead of dividing by it.
    twirl.origin = &position;
    EXPECT_TRUE(twirl.Apply(1.0f, &position, &velocity, 1.0f, 0.0f));
    EXPECT_EQ(velocity, (TQVEC3{1, 1, 1}));
}

TEST(ForceTest, ApplyAllocatesNothing) {
    std::vector<ForcePtr> forces;
    for (const Kind& kind : kKinds) {
        forces.emplace_back(kind.make());
    }
    TQVEC3 origin{0.5f, 0, 0};
    for (const ForcePtr& force : forces) {
        force->origin = &origin;
    }
    TQVEC3 position{3, 1, 2};
    TQVEC3 velocity{};
    // Built after the forces and their list, whose allocations must not count. The forces then act
    // in turn on one shared particle, so the steps run through changing positions and times and
    // not one repeated case.
    const tqtest::AllocationCounter counter;
    for (int step = 0; step < 100; ++step) {
        for (const ForcePtr& force : forces) {
            force->Apply(0.01f, &position, &velocity, 1.0f, static_cast<float>(step) * 0.01f);
        }
    }
    EXPECT_EQ(counter.Count(), 0);
}

// [SECTION] Clone and records

// The rest of the record contract runs over every class in RecordContractTest.
TEST(ForceTest, CloneLeavesTheOriginBehind) {
    // The origin is borrowed from whoever set it, so a copy that kept the pointer could outlive
    // the vector. A clone starts without one and its user has to set it again, while the source
    // keeps its own. The clone belongs to the caller, hence the second ForcePtr.
    TQVEC3 origin{1, 2, 3};
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.typeName);
        const ForcePtr force(kind.make());
        force->origin = &origin;
        const ForcePtr copy(force->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->origin, nullptr);
        EXPECT_EQ(force->origin, &origin);
    }
}

TEST(ForceTest, DefaultGravityRecordBytes) {
    tqForceGravity gravity;
    // The length has to be given: the text contains zero bytes, and a string built from the
    // pointer alone would end after "Gravity". The 24 bytes are the name with its terminator, 8,
    // and four values of 4 bytes each.
    const std::string want("Gravity\0"
                           "\x00\x00\x00\x00"
                           "\x00\x00\x00\x00"
                           "\x00\x00\x00\x00"
                           "\x00\x00\xC8\x42",
                           24);
    EXPECT_EQ(Written(gravity), want);
}
