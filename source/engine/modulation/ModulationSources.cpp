/*
 * Implements the out-of-line parts of the modulation sources: the reference LFO shape, the
 * per-settings LFO constants that runLfoStep reads each sample, the organic drift's rate and
 * depth, and the random sources' glide step. The one-shot wrappers stepLfo, stepOrganicDrift and
 * stepRandomSource work out these values on every call and pass them to the inline per-sample
 * steps.
 */
#include "ModulationSources.h"

#include <cmath>

namespace corvessa
{

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
} // namespace

float lfoShapeAt (int shape, double angle) noexcept
{
    // Computes both the sine and the stepped sine with std::sin.
    return modulationDetail::lfoShapeWith (
        shape, angle, [] (double a) { return (float) std::sin (a); },
        [] (double sixteenths) { return (float) std::sin (twoPi * sixteenths / 16.0); });
}

LfoStep prepareLfoStep (int shape, const LfoSettings& s, double sampleRate) noexcept
{
    LfoStep k;
    k.shape = juce::jlimit (0, 3, shape);
    k.phaseOffset = (double) juce::jlimit (0.0f, 1.0f, s.phase) * twoPi;

    // Bend 0.5 maps to 0, and within 0.001 of it the shape stays plain. The exponent runs 1..5:
    // bend 1 gives direction 1 with exponent 5, bend 0 gives direction -1 with exponent 5.
    const auto e = juce::jlimit (-1.0f, 1.0f, 2.0f * (s.bend - 0.5f));
    if (e > 0.001f)
    {
        k.bendDirection = 1;
        k.bendExponent = 1.0f + 4.0f * e;
    }
    else if (e < -0.001f)
    {
        k.bendDirection = -1;
        k.bendExponent = 1.0f - 4.0f * e;
    }

    k.increment = (double) juce::jlimit (0.001f, 20.0f, s.rate) * twoPi / sampleRate;
    // Bias 0, 0.5 and 1 give offsets -0.6, 0 and 0.6. A negative bias also gives -0.6.
    k.offset = s.bias < 0.0f ? -0.6f : 1.2f * (juce::jmin (1.0f, s.bias) - 0.5f);

    // The lag runs from 1.5 ms at smooth 0 to 70 ms at smooth 1. At 48 kHz with 1.5 ms, the
    // coefficient is 1/72, about 0.0139.
    const auto tau = s.smooth < 0.0f ? 0.0015 : 0.0015 + 0.0685 * (double) juce::jmin (1.0f, s.smooth);
    k.coefficient = (float) juce::jlimit (0.00005, 1.0, 1.0 / (juce::jmax (sampleRate, 1.0) * tau));
    return k;
}

float stepLfo (double& phaseAccumulator, float& output, int shape, const LfoSettings& s, double sampleRate) noexcept
{
    return runLfoStep (phaseAccumulator, output, prepareLfoStep (shape, s, sampleRate));
}

OrganicDrift organicDriftFor (const MacroFrame& frame) noexcept
{
    if (frame.classic)
        return {0.11f * frame.engineMotion + 0.055f * frame.engineSway + (frame.infinite ? 0.08f : 0.0f),
                0.18f * frame.engineMotion + 0.1f * frame.engineSway + (frame.infinite ? 0.16f : 0.0f)};

    const auto tide = shapedTide (frame.tide);
    const auto sway = shapedSway (frame.sway);
    return {0.014f + 0.065f * tide + 0.02f * sway + (frame.infinite ? 0.05f : 0.0f),
            0.03f + 0.1f * tide + 0.04f * sway + (frame.infinite ? 0.1f : 0.0f)};
}

double organicDriftIncrement (float rate, double sampleRate) noexcept { return twoPi * (double) rate / sampleRate; }

float stepOrganicDrift (double& angle, float rate, double sampleRate) noexcept
{
    return stepOrganicDriftBy (angle, organicDriftIncrement (rate, sampleRate));
}

float randomGlideStep (int k, float rate, float smooth) noexcept
{
    static constexpr float rateScale[3] = {0.0018f, 0.0014f, 0.0010f};
    static constexpr float rateFloor[3] = {0.00009f, 0.00007f, 0.00005f};
    const auto i = (size_t) juce::jlimit (0, 2, k);

    const auto base = rateScale[i] * rate + rateFloor[i];
    // Smooth 0..1 scales the step from 1 down to 0.16. A value below 0 counts as 0 and one above 1
    // as 1. Source 0 at rate 1 and smooth 0 closes 0.00189 of the gap per step.
    const auto f = smooth < 0.0f ? 1.0f : (smooth > 1.0f ? 0.16f : 1.0f - 0.84f * smooth);
    return juce::jlimit (0.00001f, 0.025f, f * base);
}

float stepRandomSource (int k, float& value, float& target, juce::uint32& state, float rate, float smooth,
                        float bias) noexcept
{
    return stepRandomSourceBy (value, target, state, randomGlideStep (k, rate, smooth), bias);
}

} // namespace corvessa
