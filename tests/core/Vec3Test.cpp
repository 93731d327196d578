/*
 * Checks that a TQVEC3 starts at zero and that Normalize works in place, returns the vector itself
 * and leaves it untouched when its length is zero or NaN.
 */
#include "core/Vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Vec3Test, DefaultIsZero) {
    const TQVEC3 v;
    EXPECT_EQ(v, (TQVEC3{0, 0, 0}));
}

TEST(Vec3Test, NormalizeScalesInDoublePrecision) {
    TQVEC3 v{3, 0, 4};
    TQVEC3& same = v.Normalize();
    EXPECT_EQ(&same, &v);
    // Exact: 3 / 5 is rounded to float just once.
    EXPECT_EQ(v.x, 0.6f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.8f);
}

TEST(Vec3Test, NormalizeLeavesZeroAndNaNLengthsAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TQVEC3 zero{0, 0, 0};
    zero.Normalize();
    EXPECT_EQ(zero, (TQVEC3{0, 0, 0}));

    TQVEC3 bad{nan, 1, 2};
    bad.Normalize();
    EXPECT_TRUE(std::isnan(bad.x));
    EXPECT_EQ(bad.y, 1.0f);
    EXPECT_EQ(bad.z, 2.0f);
}
