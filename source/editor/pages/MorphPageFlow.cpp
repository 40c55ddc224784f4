/*
 * Turns a raw morph mode value into an index and a status description, steps the flow phase once
 * per tick, and computes how far a flow wave sits from the centre line. Displacement comes either
 * at one point or along a whole wave in one pass. The batch version walks each sine term by
 * rotating a phasor, and it must match the single-point formula term by term. A coefficient
 * changed in one function needs the same change in the other.
 */
#include "editor/pages/MorphPageFlow.h"

#include "processor/ParameterTable.h"

namespace corvessa
{

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; -1 gives 0 and 9 gives 7.
int morphModeIndexFromValue (float rawValue) noexcept { return juce::jlimit (0, 7, roundHalfEven (rawValue)); }

juce::String getMorphModeDescription (int index)
{
    // Eight entries in mode-index order; another mode needs a new entry here and a higher limit
    // both here and in morphModeIndexFromValue.
    static const char* const descriptions[] = {
        "STILL | STABLE MORPH FIELD",       "DRIFT | SLOW ORGANIC MOVEMENT",   "FLOW | CONTINUOUS FORWARD MOTION",
        "BLOOM | EXPANDING HARMONIC FIELD", "ORBIT | CYCLICAL SPATIAL MOTION", "RIPPLE | PHASED RESONANT MOVEMENT",
        "SHIMMER | BRIGHT AIRY EVOLUTION",  "NEXUS | FULL MULTI-LAYER MORPH",
    };

    return descriptions[juce::jlimit (0, 7, index)];
}

float advanceFlowPhase (float phase, float auraRate, float morphMotion, float slowDrift) noexcept
{
    // The 0.012 base keeps the flow moving when all three inputs are zero; with auraRate 0.5,
    // morphMotion 0.1 and slowDrift 0.1 the step is 0.012 + 0.17 + 0.003 + 0.0018 = 0.1868.
    phase += 0.012f + 0.34f * auraRate + 0.03f * morphMotion + 0.018f * slowDrift;
    // Past the wrap the phase restarts at exactly 0 rather than keeping the overshoot.
    return phase > flowPhaseWrap ? 0.0f : phase;
}

float flowWaveDisplacement (const FlowWave& wave, const FlowSettings& s, float phase, float t) noexcept
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float o = wave.offset, d = s.slowDrift;
    const float overtone = 2.0f * wave.frequency + 0.45f;

    // A slow drift swell, the main wave, and an overtone running against the flow.
    const float v =
        wave.amplitude * (0.18f * d * std::sin (twoPi * t * 0.74f + (0.22f + 0.28f * d) * phase + o) +
                          0.68f * std::sin (twoPi * t * wave.frequency + phase + o) +
                          (0.12f + 0.2f * s.auraMorph) *
                              std::sin (twoPi * t * overtone - (0.42f + 0.36f * s.morphMotion) * phase + 1.6f * o));

    // The envelope is 0 at t = 0 and t = 1 and 1 at t = 0.5.
    return v * std::sin (juce::MathConstants<float>::pi * t);
}

namespace
{
// sin (start + n step) for n = 0, 1, ...: a unit phasor turned by a fixed
// rotation each step. Doubles keep the drift over a few hundred steps far
// below a pixel.
struct SineWalk
{
    SineWalk (double start, double step)
        : c (std::cos (start)), s (std::sin (start)), dc (std::cos (step)), ds (std::sin (step))
    {
    }

    // Hands back the current sine, then turns the phasor by the step using the angle-sum
    // identities; nc is computed first so the update of s still uses the old c.
    double next() noexcept
    {
        const double value = s;
        const double nc = c * dc - s * ds;
        s = s * dc + c * ds;
        c = nc;
        return value;
    }

    double c, s, dc, ds;
};
} // namespace

void flowWaveDisplacements (const FlowWave& wave, const FlowSettings& s, float phase, float* out, int count) noexcept
{
    if (count <= 0)
        return;

    // One point would make dt divide by zero, so it takes the single formula at t = 0, where the
    // envelope gives 0.
    if (count == 1)
    {
        out[0] = flowWaveDisplacement (wave, s, phase, 0.0f);
        return;
    }

    const double twoPi = juce::MathConstants<double>::twoPi;
    const double o = wave.offset, d = s.slowDrift, f = wave.frequency, p = phase;
    const double overtone = 2.0 * f + 0.45;
    // Point n sits at t = n / (count - 1), so the first is at 0 and the last at 1; 150 points give
    // dt = 1/149.
    const double dt = 1.0 / (double) (count - 1);

    // Each walk starts at its term's argument for t = 0 and steps by that argument's growth per
    // point.
    SineWalk swell (((0.22 + 0.28 * d) * p + o), twoPi * 0.74 * dt);
    SineWalk main (p + o, twoPi * f * dt);
    SineWalk against (-(0.42 + 0.36 * (double) s.morphMotion) * p + 1.6 * o, twoPi * overtone * dt);
    SineWalk envelope (0.0, juce::MathConstants<double>::pi * dt);
    const double overtoneGain = 0.12 + 0.2 * (double) s.auraMorph;

    // All four walks advance exactly once per point, so they stay on the same n.
    for (int n = 0; n < count; ++n)
    {
        const double v =
            wave.amplitude * (0.18 * d * swell.next() + 0.68 * main.next() + overtoneGain * against.next());
        out[n] = (float) (v * envelope.next());
    }
}

} // namespace corvessa
