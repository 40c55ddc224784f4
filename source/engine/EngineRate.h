#pragma once

#include <algorithm>
#include <cmath>

namespace corvessa
{

// The engine's fixed per-sample steps, decays and slew limits were set by ear
// at 48 kHz. At any other rate each is rescaled so that it takes the same time
// in seconds (a smoothing reaches a level as soon, a decay dies as fast); at
// 48 kHz every value stays exactly as written.
constexpr double tuningSampleRate = 48000.0;

// How many 48 kHz samples one sample at `sampleRate` lasts: 1 at 48 kHz.
inline double tuningSamplesPerSample (double sampleRate) noexcept
{
    return tuningSampleRate / std::max (sampleRate, 1.0);
}

// A one-pole step (the share of the way taken per sample at 48 kHz) for one
// sample lasting `ratio` 48 kHz samples: 1 - (1 - step)^ratio.
inline float stepForRate (float step, double ratio) noexcept
{
    if (ratio == 1.0 || !(step > 0.0f && step < 1.0f))
        return step;
    return (float) (1.0 - std::pow (1.0 - (double) step, ratio));
}

// A per-sample decay factor at 48 kHz for one sample lasting `ratio` of them.
inline float decayForRate (float decay, double ratio) noexcept
{
    if (ratio == 1.0 || !(decay > 0.0f))
        return decay;
    return (float) std::pow ((double) decay, ratio);
}

// White noise that a one-pole filters keeps its level in the filter's band
// when the filter's step is scaled for the rate only if each draw grows with
// the square root of the rate: sqrt (rate / 48 kHz).
inline float noiseGainForRate (double ratio) noexcept { return ratio == 1.0 ? 1.0f : (float) std::sqrt (1.0 / ratio); }

} // namespace corvessa
