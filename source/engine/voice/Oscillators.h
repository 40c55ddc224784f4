#pragma once

#include "engine/dsp/PairMath.h"
#include "engine/voice/MorphBank.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

namespace corvessa
{

constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Brings a phase in radians into [0, 2 pi) whatever its size or sign; phases
// already in range are returned unchanged.
inline double wrapPhase (double p) noexcept
{
    if (p >= 0.0 && p < twoPi)
        return p;

    const auto wrapped = p - twoPi * std::floor (p / twoPi);
    return wrapped < twoPi ? wrapped : 0.0;
}

// frac(y) = y - floor(y), also for negative y.
inline float fracf (float y) noexcept { return y - std::floor (y); }

// The classic shapes by wave choice (0 Morph, 1 Square, 2 Tri, 3 Saw, 4 Pulse),
// for a phase in [0, 2 pi); `pulseWidth` is already clamped to 0.05..0.95.
float classicWaveValue (int waveType, double phase, float pulseWidth) noexcept;

// readShapedWave of the four phases at phases[0..3] (each within 2^30 turns of
// zero) into out[0..3], as the unison copies read it: the same steps lane by
// lane, with the four-wide tanh in place of the scalar one (within 2e-7 of it).
void readShapedWave4 (const ShapedWave& wave, const double* phases, float* out) noexcept;

// sin ((float) phase) of the four phases at phases[0..3] into out[0..3], the
// classic sine's (and square's) value, with the four-wide sine (within 4e-7
// of the library's, and of the same sign).
void classicSines4 (const double* phases, float* out) noexcept;

// Shaped oscillator value of the Pulse choice.
float shapedPulseValue (double phase, float pulseWidth, float brightness, float morphFlux) noexcept;

// The same for four copies at once (the phases at phases[0..3] and the pulse
// widths side by side), with the four-wide sine and tanh (within 5e-7 of the
// scalar form).
void shapedPulseValues4 (const double* phases, const float (&pulseWidths)[4], float brightness, float morphFlux,
                         float (&out)[4]) noexcept;

// Internal shape index of a wave choice for the shaped oscillator (Pulse has
// its own path and gives -1).
inline int shapedIndexForWaveType (int waveType) noexcept
{
    switch (waveType)
    {
        case 0:
            return 0;
        case 1:
            return 3;
        case 2:
            return 2;
        case 3:
            return 1;
        default:
            return -1;
    }
}

// Target pulse width from the patch's width and the summed pulse modulation.
inline float pulseWidthTarget (float patchWidth, float pulseMod) noexcept
{
    return juce::jlimit (0.05f, 0.95f, patchWidth + 0.35f * pulseMod);
}

// phases[i] = wrapPhase (wrapPhase (phases[i]) + increments[i]) for copies
// 0..count-1, two at a time where both phases stay inside the turn (a pair
// that crosses it, or starts outside it, takes the wrap).
inline void advancePhases (double* phases, const double* increments, int count) noexcept
{
    using namespace pair;
    const auto zero = broadcast (0.0), turn = broadcast (twoPi);
    int i = 0;

    for (; i + 1 < count; i += 2)
    {
        const auto p = load (phases + i);
        const auto next = add (p, load (increments + i));
        if (allWithin (p, next, zero, turn))
        {
            store (phases + i, next);
            continue;
        }

        phases[i] = wrapPhase (wrapPhase (phases[i]) + increments[i]);
        phases[i + 1] = wrapPhase (wrapPhase (phases[i + 1]) + increments[i + 1]);
    }

    for (; i < count; ++i)
        phases[i] = wrapPhase (wrapPhase (phases[i]) + increments[i]);
}

// Moves an oscillator's copies on by one sample as rendering would (phases and
// the pulse width's glide, which steps once per copy) without computing the
// wave: for samples in which no engine listens to the oscillator pair.
template <size_t copies>
void skipOscillatorSample (std::array<double, copies>& phases, const std::array<double, copies>& increments, int count,
                           bool glidePulseWidth, float& pulseWidth, float pulseTarget, float pulseStep) noexcept
{
    count = juce::jlimit (0, (int) copies, count);
    if (glidePulseWidth)
    {
        for (int i = 0; i < count; ++i)
        {
            // Once a step no longer moves the width, none of the rest will.
            const auto next = pulseWidth + (pulseTarget - pulseWidth) * pulseStep;
            if (next == pulseWidth)
                break;
            pulseWidth = next;
        }
    }

    advancePhases (phases.data(), increments.data(), count);
}

// The pulse width's glide over `steps` single steps towards `target`, each step
// as long as one at 48 kHz (the caller scales the count for its rate).
inline float glidePulseWidthBy (float pulseWidth, float target, double steps) noexcept
{
    return target + (pulseWidth - target) * (float) std::pow (1.0 - 0.0025, steps);
}

} // namespace corvessa
