// The four-angle sine against the one-angle fast sine it must repeat exactly.
#include "engine/dsp/BatchSine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
using namespace corvessa;

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

TEST (BatchSineTest, EveryLaneEqualsTheFastSineBitForBit)
{
    // Every quadrant of both signs, the quarter-turn boundaries, tiny and large
    // angles, and a spread of phases as the layers pass them.
    std::vector<double> angles{0.0,
                               -0.0,
                               1.0e-30,
                               -1.0e-9,
                               0.7853981633974483,
                               -0.7853981633974483,
                               1.5707963267948966,
                               3.141592653589793,
                               -3.141592653589793,
                               4.71238898038469,
                               6.283185307179586,
                               100.0,
                               -12345.678,
                               9.0e8};
    std::uint32_t state = 12345u;
    for (int i = 0; i < 100000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        angles.push_back ((static_cast<double> (state) / 4294967296.0 - 0.5) * 160.0);
    }
    while (angles.size() % 4 != 0)
        angles.push_back (0.5);

    for (size_t i = 0; i < angles.size(); i += 4)
    {
        const double x[4] = {angles[i], angles[i + 1], angles[i + 2], angles[i + 3]};
        float s[4], c[4];
        sinCos4 (x, s, c);
        for (size_t k = 0; k < 4; ++k)
        {
            float es, ec;
            fast::sinCos (x[k], es, ec);
            ASSERT_EQ (bitsOf (s[k]), bitsOf (es)) << "sine of " << x[k];
            ASSERT_EQ (bitsOf (c[k]), bitsOf (ec)) << "cosine of " << x[k];
        }
    }
}
} // namespace
