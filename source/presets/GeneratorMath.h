#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

// Arithmetic of the patch generators. Generated patches must come out bit for bit
// the same on every start and every build, so everything here is single precision
// with one rounding per operation in the order written: the build turns off fused
// multiply-adds, and every constant a caller passes is a float literal. A span such
// as hi - lo is the difference of the two float constants, rounded once.
namespace corvessa::generator
{

// A uniform value in [lo, hi) from one draw of the generator: lo + r (hi - lo).
inline float uniform (juce::Random& rng, float lo, float hi) noexcept
{
    const float r = rng.nextFloat();
    const float span = hi - lo;
    return lo + r * span;
}

// Maps x linearly so that a goes to c and b to d: ((x - a)(d - c)) / (b - a) + c.
inline float mapRange (float x, float a, float b, float c, float d) noexcept
{
    const float offset = x - a;
    const float scaled = offset * (d - c);
    return scaled / (b - a) + c;
}

inline float clamp01 (float x) noexcept { return x < 0.0f ? 0.0f : std::min (x, 1.0f); }

// The non-negative remainder of value / divisor (divisor > 0).
inline int wrapIndex (int value, int divisor) noexcept
{
    const int remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

} // namespace corvessa::generator
