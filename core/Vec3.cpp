/*
 * Scales a vector in place, summing squares in double, where no finite float's square overflows:
 * (3, 0, 4) becomes (0.6, 0, 0.8).
 */
#include "core/Vec3.h"

#include <cmath>

TQVEC3& TQVEC3::Normalize() {
    const auto dx = static_cast<double>(x);
    const auto dy = static_cast<double>(y);
    const auto dz = static_cast<double>(z);
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > 0.0) {
        const double inv = 1.0 / d;
        x = static_cast<float>(dx * inv);
        y = static_cast<float>(dy * inv);
        z = static_cast<float>(dz * inv);
    }
    return *this;
}
