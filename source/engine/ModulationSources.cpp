#include "ModulationSources.h"

#include "Noise.h"

#include <cmath>

namespace corvessa
{

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

double fraction (double x) noexcept { return x - std::floor (x); }

// Advances an angle and wraps it once at 2 pi.
void advanceAngle (double& angle, double increment) noexcept
{
    angle += increment;
    if (angle >= twoPi)
        angle -= twoPi;
}
} // namespace

float lfoShapeAt (int shape, double angle) noexcept
{
    const auto x = angle / twoPi;

    switch (juce::jlimit (0, 3, shape))
    {
        case 1:
            return (float) (1.0 - 4.0 * std::abs (fraction (x) - 0.5));
        case 2:
            return (float) (2.0 * x - 1.0);
        case 3:
            return (float) std::sin (twoPi * std::floor (16.0 * fraction (x)) / 16.0);
        default:
            return (float) std::sin (angle);
    }
}

float stepLfo (double& phaseAccumulator, float& output, int shape, const LfoSettings& s, double sampleRate) noexcept
{
    const auto angle = std::fmod ((double) juce::jlimit (0.0f, 1.0f, s.phase) * twoPi + phaseAccumulator, twoPi);
    auto u = juce::jlimit (0.0f, 1.0f, 0.5f * lfoShapeAt (shape, angle) + 0.5f);

    const auto e = juce::jlimit (-1.0f, 1.0f, 2.0f * (s.bend - 0.5f));
    if (e > 0.001f)
        u = std::pow (u, 1.0f + 4.0f * e);
    else if (e < -0.001f)
        u = 1.0f - std::pow (1.0f - u, 1.0f - 4.0f * e);

    advanceAngle (phaseAccumulator, (double) juce::jlimit (0.001f, 20.0f, s.rate) * twoPi / sampleRate);

    const auto offset = s.bias < 0.0f ? -0.6f : 1.2f * (juce::jmin (1.0f, s.bias) - 0.5f);
    const auto y = juce::jlimit (-1.0f, 1.0f, offset + 2.0f * u - 1.0f);

    const auto tau = s.smooth < 0.0f ? 0.0015 : 0.0015 + 0.0685 * (double) juce::jmin (1.0f, s.smooth);
    const auto c = (float) juce::jlimit (0.00005, 1.0, 1.0 / (juce::jmax (sampleRate, 1.0) * tau));
    output += (y - output) * c;
    return output;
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

float stepOrganicDrift (double& angle, float rate, double sampleRate) noexcept
{
    advanceAngle (angle, twoPi * (double) rate / sampleRate);
    return (float) (0.68 * std::sin (angle) + 0.32 * std::sin (0.37 * angle + 1.4));
}

float stepRandomSource (int k, float& value, float& target, juce::uint32& state, float rate, float smooth,
                        float bias) noexcept
{
    static constexpr float rateScale[3] = {0.0018f, 0.0014f, 0.0010f};
    static constexpr float rateFloor[3] = {0.00009f, 0.00007f, 0.00005f};
    const auto i = (size_t) juce::jlimit (0, 2, k);

    if (std::abs (target - value) < 0.02f)
        target = nextBipolar (state);

    const auto base = rateScale[i] * rate + rateFloor[i];
    const auto f = smooth < 0.0f ? 1.0f : (smooth > 1.0f ? 0.16f : 1.0f - 0.84f * smooth);
    value += (target - value) * juce::jlimit (0.00001f, 0.025f, f * base);

    return randomSourceOutput (value, bias);
}

} // namespace corvessa
