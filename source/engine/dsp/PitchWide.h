#pragma once

// The copies' increments in lanes of doubles, for any lane set that gives its
// double register D, the copy pitch's single-precision step (plusFloat) and a
// store of the first `count` lanes (storeFirst). Included only by the pitch
// kernels' translation units, each for its own instruction set.

#include "PitchKernels.h"

namespace corvessa
{
namespace
{
template <typename Lanes>
void copyIncrementsWide (const CopyIncrementsCall& call, double* increments1, double* increments2) noexcept
{
    using D = typename Lanes::D;
    constexpr int width = (int) D::size;

    const D spread (call.spreadCents), centre ((double) call.centreSemitones), step (call.centreStep),
        ratio2 (call.osc2Ratio), ln2Over12 (0.69314718055994530942 / 12.0);

    for (int j = 0; j < call.copies; j += width)
    {
        const auto x = D::load_unaligned (call.places + j);
        const auto semitones = Lanes::plusFloat (x * spread / D (1200.0), call.centreSemitones);

        // Within 60 cents of the centre the exponent t stays within 0.0042,
        // where e^t to t^5 is exact to double precision; e^t - 1 is kept apart
        // from the 1 so that adding it costs no rounding.
        const auto t = (semitones - centre) * ln2Over12;
        auto p = t * D (1.0 / 120.0) + D (1.0 / 24.0);
        p = p * t + D (1.0 / 6.0);
        p = p * t + D (0.5);
        p = p * t + D (1.0);
        const auto increment = step + step * (p * t);

        const auto count = call.copies - j < width ? call.copies - j : width;
        Lanes::storeFirst (increments1 + j, increment, count);
        Lanes::storeFirst (increments2 + j, increment * ratio2, count);
    }
}
} // namespace
} // namespace corvessa
