/*
 * Generates the per-sample modulation signals: LFOs, the organic drift and the random glide
 * sources. An LFO sample runs in two stages. prepareLfoStep turns the settings into per-sample
 * constants. runLfoStep then shapes the wrapped angle, bends and biases the value, smooths it into
 * the caller's output and advances the caller's phase accumulator. Every piece of state (phases,
 * outputs, random values, targets, generator states) belongs to the caller and is passed by
 * reference, so the same functions serve any number of voices. EngineMath::reference picks the std
 * math over the fast approximations wherever both are used.
 */
#include "ModulationSources.h"

#include "FastMath.h"
#include "Noise.h"

#include <array>
#include <cmath>

namespace corvessa
{

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Gives a part in 0..1 for negative x too, since floor rounds down: fraction (-0.25) is 0.75.
double fraction (double x) noexcept { return x - std::floor (x); }

// Advances an angle and wraps it once at 2 pi.
void advanceAngle (double& angle, double increment) noexcept
{
    // One subtraction is enough only while the angle starts below 2 pi and the increment is under
    // 2 pi.
    angle += increment;
    if (angle >= twoPi)
        angle -= twoPi;
}

// fmod (a, 2 pi) without the division where the answer is a plain difference:
// for a in [2 pi, 4 pi) subtracting 2 pi is exact, so the result is the same.
double wrapAngle (double a) noexcept
{
    if (a >= 0.0 && a < twoPi)
        return a;
    if (a >= twoPi && a < 2.0 * twoPi)
        return a - twoPi;
    // Negative angles keep their sign under fmod, so they stay negative.
    return std::fmod (a, twoPi);
}

// The 17 values of the stepped sine (the 17th for a fraction that rounds up
// to a whole cycle), as lfoShapeAt computes them.
const std::array<float, 17> steppedSine = []
{
    std::array<float, 17> t{};
    for (size_t k = 0; k < t.size(); ++k)
        t[k] = (float) std::sin (twoPi * (double) k / 16.0);
    return t;
}();

// lfoShapeAt for a shape already held to 0..3, with the fast sine and the
// stepped sine's table.
float lfoStepShape (int shape, double angle) noexcept
{
    if (shape == 0)
        return EngineMath::reference ? (float) std::sin (angle) : fast::sin (angle);

    if (shape == 3)
    {
        const auto step = std::floor (16.0 * fraction (angle / twoPi));
        // For a fraction just under 1, sixteen times it can round to exactly 16, which is why the
        // 17th entry exists. A NaN angle fails this test and falls through to lfoShapeAt.
        if (step >= 0.0 && step <= 16.0)
            return steppedSine[(size_t) step];
    }

    return lfoShapeAt (shape, angle);
}

float lfoBendPower (float base, float exponent) noexcept
{
    return EngineMath::reference ? std::pow (base, exponent) : fast::pow (base, exponent);
}
} // namespace

float lfoShapeAt (int shape, double angle) noexcept
{
    const auto x = angle / twoPi;

    // Saw takes x without wrapping, so it spans -1..1 only for angles in 0..2 pi; runLfoStep wraps
    // the angle first.
    switch (juce::jlimit (0, 3, shape))
    {
        case 1:
            // At x = 0 this gives 1 - 4 * 0.5 = -1, and at x = 0.5 it gives 1.
            return (float) (1.0 - 4.0 * std::abs (fraction (x) - 0.5));
        case 2:
            return (float) (2.0 * x - 1.0);
        case 3:
            return (float) std::sin (twoPi * std::floor (16.0 * fraction (x)) / 16.0);
        default:
            return (float) std::sin (angle);
    }
}

LfoStep prepareLfoStep (int shape, const LfoSettings& s, double sampleRate) noexcept
{
    LfoStep k;
    k.shape = juce::jlimit (0, 3, shape);
    k.phaseOffset = (double) juce::jlimit (0.0f, 1.0f, s.phase) * twoPi;

    // Bend 0.5 maps to e = 0, and a dead zone of 0.001 either side keeps near-centre values plain.
    // Bend 0.75 gives e = 0.5 and exponent 3 towards the bottom. Bend 0.25 gives e = -0.5, the
    // same exponent 3, mirrored towards the top.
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

    // The rate is held to 0.001..20 Hz; 1 Hz at 48 kHz gives 2 pi / 48000 radians per sample.
    k.increment = (double) juce::jlimit (0.001f, 20.0f, s.rate) * twoPi / sampleRate;
    // Bias 0.5 gives 0 and bias 1 gives 0.6. A negative bias gives -0.6, the same as bias 0.
    k.offset = s.bias < 0.0f ? -0.6f : 1.2f * (juce::jmin (1.0f, s.bias) - 0.5f);

    const auto tau = s.smooth < 0.0f ? 0.0015 : 0.0015 + 0.0685 * (double) juce::jmin (1.0f, s.smooth);
    // The coefficient is one sample over tau, held to 0.00005..1, and jmax keeps a zero sample
    // rate from dividing by zero. For example, 48 kHz with smooth 0 gives 1 / 72, about 0.0139;
    // with smooth 1 it gives about 0.0003.
    k.coefficient = (float) juce::jlimit (0.00005, 1.0, 1.0 / (juce::jmax (sampleRate, 1.0) * tau));
    return k;
}

float runLfoStep (double& phaseAccumulator, float& output, const LfoStep& k) noexcept
{
    // The offset is at most 2 pi, and an accumulator that starts in 0..2 pi stays there. The sum
    // is then under 4 pi, so wrapAngle skips fmod.
    const auto angle = wrapAngle (k.phaseOffset + phaseAccumulator);
    // Mapping the shape to 0..1 lets the power bend keep it inside 0..1.
    auto u = juce::jlimit (0.0f, 1.0f, 0.5f * lfoStepShape (k.shape, angle) + 0.5f);

    // An exponent above 1 pulls u towards 0; the mirrored form pulls it towards 1.
    if (k.bendDirection > 0)
        u = lfoBendPower (u, k.bendExponent);
    else if (k.bendDirection < 0)
        u = 1.0f - lfoBendPower (1.0f - u, k.bendExponent);

    // The shape is read before the accumulator moves, so the first sample after a reset is at the
    // phase offset itself.
    advanceAngle (phaseAccumulator, k.increment);

    const auto y = juce::jlimit (-1.0f, 1.0f, k.offset + 2.0f * u - 1.0f);
    // One-pole smoothing: each sample, output moves the coefficient's share of the way to y.
    output += (y - output) * k.coefficient;
    return output;
}

float stepLfo (double& phaseAccumulator, float& output, int shape, const LfoSettings& s, double sampleRate) noexcept
{
    // Works out the constants again on every call; with steady settings, prepareLfoStep once plus
    // runLfoStep per sample gives the same result.
    return runLfoStep (phaseAccumulator, output, prepareLfoStep (shape, s, sampleRate));
}

OrganicDrift organicDriftFor (const MacroFrame& frame) noexcept
{
    if (frame.classic)
        return {0.11f * frame.engineMotion + 0.055f * frame.engineSway + (frame.infinite ? 0.08f : 0.0f),
                0.18f * frame.engineMotion + 0.1f * frame.engineSway + (frame.infinite ? 0.16f : 0.0f)};

    // With the morph engine, tide and sway at 0 and infinite off, the rate is 0.014 Hz and the
    // depth 0.03.
    const auto tide = shapedTide (frame.tide);
    const auto sway = shapedSway (frame.sway);
    return {0.014f + 0.065f * tide + 0.02f * sway + (frame.infinite ? 0.05f : 0.0f),
            0.03f + 0.1f * tide + 0.04f * sway + (frame.infinite ? 0.1f : 0.0f)};
}

double organicDriftIncrement (float rate, double sampleRate) noexcept { return twoPi * (double) rate / sampleRate; }

float stepOrganicDriftBy (double& angle, double increment) noexcept
{
    advanceAngle (angle, increment);
    // The second sine turns at 0.37 of the angle's speed from a fixed offset. The weights 0.68 and
    // 0.32 sum to 1, so the drift stays within -1..1.
    const auto slow = 0.37 * angle + 1.4;
    if (EngineMath::reference)
        return (float) (0.68 * std::sin (angle) + 0.32 * std::sin (slow));
    return (float) (0.68 * (double) fast::sin (angle) + 0.32 * (double) fast::sin (slow));
}

float stepOrganicDrift (double& angle, float rate, double sampleRate) noexcept
{
    return stepOrganicDriftBy (angle, organicDriftIncrement (rate, sampleRate));
}

float randomGlideStep (int k, float rate, float smooth) noexcept
{
    static constexpr float rateScale[3] = {0.0018f, 0.0014f, 0.0010f};
    static constexpr float rateFloor[3] = {0.00009f, 0.00007f, 0.00005f};
    // The source index is held to 0..2; higher indices glide more slowly.
    const auto i = (size_t) juce::jlimit (0, 2, k);

    const auto base = rateScale[i] * rate + rateFloor[i];
    // Smooth 0 keeps the full step and smooth 1 scales it by 0.16, about six times slower. Values
    // past either end act as that end.
    const auto f = smooth < 0.0f ? 1.0f : (smooth > 1.0f ? 0.16f : 1.0f - 0.84f * smooth);
    // For example, k = 0, rate 1 and smooth 0 give 0.0018 + 0.00009 = 0.00189.
    return juce::jlimit (0.00001f, 0.025f, f * base);
}

float stepRandomSourceBy (float& value, float& target, juce::uint32& state, float glideStep, float bias) noexcept
{
    // A new target is drawn once the value is within 0.02 of the old one. After a reset both are
    // 0, so the first step draws at once.
    if (std::abs (target - value) < 0.02f)
        target = nextBipolar (state);

    value += (target - value) * glideStep;
    return randomSourceOutput (value, bias);
}

float stepRandomSource (int k, float& value, float& target, juce::uint32& state, float rate, float smooth,
                        float bias) noexcept
{
    return stepRandomSourceBy (value, target, state, randomGlideStep (k, rate, smooth), bias);
}

} // namespace corvessa
