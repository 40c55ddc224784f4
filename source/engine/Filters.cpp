#include "Filters.h"

#include "FastMath.h"

#include <cmath>

namespace corvessa
{

float limitStateVariableCutoff (float cutoffHz, double sampleRate) noexcept
{
    const auto ceiling = (float) (maxStateVariableCutoffRatio * juce::jmax (sampleRate, 1.0));
    return juce::jlimit (juce::jmin (20.0f, ceiling), ceiling, cutoffHz);
}

void setStateVariableFilter (juce::dsp::StateVariableTPTFilter<float>& filter, float cutoffHz, float resonance,
                             double sampleRate) noexcept
{
    const auto cutoff = limitStateVariableCutoff (cutoffHz, sampleRate);
    const auto q = juce::jmax (resonance, 0.01f);

    if (filter.getCutoffFrequency() != cutoff)
        filter.setCutoffFrequency (cutoff);
    if (filter.getResonance() != q)
        filter.setResonance (q);
}

//==============================================================================
float ladderCutoffLimit (double sampleRate) noexcept { return juce::jmin ((float) (0.45 * sampleRate), 19500.0f); }

LadderCoefficients ladderCoefficientsFor (float cutoffHz, float resonance, double sampleRate) noexcept
{
    // The loop's gain at half the sample rate is feedback x (t / (2 - t))^4; at
    // 1 it rings there for ever. 0.9 of that edge keeps a margin.
    constexpr float nyquistMargin = 0.9f;

    LadderCoefficients c;
    c.poleGain = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 1.08 * cutoffHz / sampleRate));
    c.feedback = 2.56f * std::pow ((resonance - 0.01f) / 1.99f, 1.15f);

    const auto t = c.poleGain;
    if (t > 0.0f)
    {
        const auto ratio = (2.0f - t) / t;
        c.feedback = juce::jmin (c.feedback, nyquistMargin * ratio * ratio * ratio * ratio);
    }

    return c;
}

float processTambrelLadderSample (PadVoice& voice, float input, float cutoffHz, float resonance, int set,
                                  double sampleRate) noexcept
{
    const auto s = set > 0 ? 1 : 0;
    const auto c = juce::jlimit (20.0f, juce::jmax (20.0f, ladderCutoffLimit (sampleRate)), cutoffHz);
    const auto r = juce::jlimit (0.01f, 2.0f, resonance);

    auto& cutoffKey = voice.ladderCacheKeys[(size_t) s];
    auto& resonanceKey = voice.ladderCacheKeys[(size_t) (2 + s)];
    auto& t = voice.ladderCoefficients[(size_t) s];
    auto& o = voice.ladderCoefficients[(size_t) (2 + s)];
    auto& countdown = voice.ladderCountdowns[(size_t) s];

    if (countdown <= 0 || std::abs (cutoffKey - c) > juce::jmax (0.006f * c, 8.0f) ||
        std::abs (resonanceKey - r) > 0.0035f)
    {
        cutoffKey = c;
        resonanceKey = r;
        const auto coefficients = ladderCoefficientsFor (c, r, sampleRate);
        t = coefficients.poleGain;
        o = coefficients.feedback;
        countdown = 8;
    }
    else
    {
        --countdown;
    }

    auto& p = voice.ladderStages;
    p[0] += (input - o * p[3] - p[0]) * t;
    p[1] += (p[0] - p[1]) * t;
    p[2] += (p[1] - p[2]) * t;
    p[3] += (p[2] - p[3]) * t;

    if (!std::isfinite (p[3]) || std::abs (p[3]) > 64.0f)
    {
        p.fill (0.0f);
        return 0.0f;
    }

    return p[3];
}

//==============================================================================
float processRippleStage (std::array<float, 5>& states, float x, float cutoffHz, float g, float feedbackCoefficient,
                          float mix) noexcept
{
    const auto a1 = juce::jlimit (0.06f, 0.94f, 0.7f * cutoffHz / 20000.0f + 0.18f);
    const auto a2 = juce::jlimit (-0.98f, 0.98f, -0.82f * a1);

    const auto u = x + g * states[4];
    const auto y1 = a1 * states[1] + states[0] - a1 * u;
    states[0] = u;
    states[1] = y1;

    const auto y2 = a2 * states[3] + states[2] - a2 * y1;
    states[2] = y1;
    states[3] = y2;

    const auto difference = y2 - u;
    states[4] += (difference - states[4]) * feedbackCoefficient;
    return juce::jlimit (-3.0f, 3.0f, x + difference * mix);
}

float processAllpassStage (std::array<float, 5>& states, float x, float a) noexcept
{
    const auto y = -a * x + states[0] + a * states[1];
    states[0] = x;
    states[1] = y;
    return y;
}

//==============================================================================
namespace
{
float towardsTanh (float x, float steepness, float amount) noexcept
{
    if (EngineMath::reference)
        return x + (std::tanh (steepness * x) / std::tanh (steepness) - x) * amount;

    return x + (fast::tanh (steepness * x) / fast::tanh (steepness) - x) * amount;
}
} // namespace

float driveStage (float x, float drive) noexcept
{
    const auto amount = 0.65f * drive;
    return amount > 0.0001f ? towardsTanh (x, 1.0f + 1.15f * drive, amount) : x;
}

float postSaturationStage (float x, float drive) noexcept
{
    return drive > 0.0001f ? towardsTanh (x, 1.0f + 0.75f * drive, 0.55f * drive) : x;
}

} // namespace corvessa
