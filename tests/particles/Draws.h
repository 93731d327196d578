// Test helpers for emission: the C library's own draw sequence after a
// fixed seed, and a double-precision vector for the expected positions.
// Expectations are computed from the draws, never stored, because the two
// targets' C libraries give different sequences for the same seed.
#pragma once

#include "core/Vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace tqtest {

inline constexpr unsigned kSeeds[] = {1, 2, 3, 42, 1234, 65535, 99991, 2024};

inline void Seed(unsigned seed) {
    std::srand(seed);
}

inline int NextDraw() {
    return std::rand() % 32766;
}

// The first `count` draws after srand(seed); the generator is then seeded
// with `seed` again, so the code under test sees the same draws.
inline std::vector<int> DrawsFrom(unsigned seed, int count) {
    Seed(seed);
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) {
        draws.push_back(NextDraw());
    }
    Seed(seed);
    return draws;
}

struct D3 {
    double x, y, z;
};

inline D3 ToD3(const TQVEC3& v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}
inline D3 operator+(D3 a, D3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline D3 operator-(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline D3 operator*(double k, D3 a) {
    return {k * a.x, k * a.y, k * a.z};
}
inline double Dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double Length(D3 a) {
    return std::sqrt(Dot(a, a));
}
inline D3 Unit(D3 a) {
    const double l = Length(a);
    return l > 0 ? (1.0 / l) * a : a;
}

// Equal up to the rounding of a few single-precision operations.
inline ::testing::AssertionResult Near(const TQVEC3& have, D3 want) {
    const double tolerance = 4e-6 * std::fmax(1.0, Length(want));
    const D3 diff = ToD3(have) - want;
    if (std::fabs(diff.x) <= tolerance && std::fabs(diff.y) <= tolerance &&
        std::fabs(diff.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "have (" << have.x << ", " << have.y << ", " << have.z << "), want (" << want.x
           << ", " << want.y << ", " << want.z << ")";
}

} // namespace tqtest
