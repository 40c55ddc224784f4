#pragma once

#include <cmath>

namespace corvessa
{

// Sines summed at multiples of a pitch must stay below half the sample rate:
// a partial above it folds back down as an inharmonic alias (at 48 kHz a
// partial at 27.8 kHz is heard at 20.2 kHz). Each partial keeps its whole
// weight up to 0.48 of the sample rate and fades out smoothly to nothing at
// half of it, so a gliding or drifting note loses it without a step.
constexpr double partialFadeStart = 0.48; // cycles per sample
constexpr double partialFadeEnd = 0.5;

// The share of a partial at `cyclesPerSample` (its frequency over the sample
// rate, either sign) that may sound: exactly 1 up to the fade, 0 from half the
// sample rate on, a smoothstep between.
inline float partialKeep (double cyclesPerSample) noexcept
{
    const double c = std::abs (cyclesPerSample);
    if (c <= partialFadeStart)
        return 1.0f;
    if (!(c < partialFadeEnd)) // also NaN
        return 0.0f;
    const double t = (partialFadeEnd - c) / (partialFadeEnd - partialFadeStart);
    return (float) (t * t * (3.0 - 2.0 * t));
}

// True when a sum whose highest partial is at `topCyclesPerSample` needs no
// fade at all (every partial keeps its whole weight).
inline bool partialsClearOfFade (double topCyclesPerSample) noexcept
{
    return std::abs (topCyclesPerSample) <= partialFadeStart;
}

} // namespace corvessa
