// TQVEC3: three single-precision floats. Default construction gives (0, 0, 0)
// and so does fresh storage in a tq::List<TQVEC3>.
#pragma once

#include "core/List.h"

struct TQVEC3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Scales to unit length in double precision; a zero or NaN length leaves
    // the vector as it is.
    TQVEC3& Normalize();

    friend bool operator==(const TQVEC3&, const TQVEC3&) = default;
};
static_assert(sizeof(TQVEC3) == 12, "TQVEC3 is three packed floats");

template <> struct tq::ListTraits<TQVEC3> { static constexpr bool zeroFresh = true; };
