/*
 * Implements the voice filter helpers that the header declares: it holds state-variable cutoffs in
 * range before handing them to the filter, works out ladder coefficients and caches them per voice
 * and per set, runs the four-pole ladder, and applies the two tanh drive curves.
 * processTambrelLadderSample gets its coefficients from takeLadderCoefficients, which calls
 * ladderCoefficientsFor only when the cached set is stale.
 */
#include "Filters.h"

#include "engine/dsp/FastMath.h"

#include <cmath>

namespace corvessa
{

float limitStateVariableCutoff (float cutoffHz, double sampleRate) noexcept
{
    // The sample rate is floored at 1, so a zero or negative rate still gives a positive ceiling
    // of at least 0.49 Hz.
    const auto ceiling = (float) (maxStateVariableCutoffRatio * juce::jmax (sampleRate, 1.0));
    // The lower bound drops below 20 Hz when the ceiling does, so jlimit's low never exceeds its
    // high; at 30 Hz sample rate both bounds are 14.7 Hz.
    return juce::jlimit (juce::jmin (20.0f, ceiling), ceiling, cutoffHz);
}

void setStateVariableFilter (StateVariableFilter& filter, float cutoffHz, float resonance, double sampleRate) noexcept
{
    filter.setCutoffAndResonance (limitStateVariableCutoff (cutoffHz, sampleRate), juce::jmax (resonance, 0.01f));
}

void deferStateVariableFilter (StateVariableFilter& filter, float cutoffHz, float resonance, double sampleRate) noexcept
{
    filter.deferCutoffAndResonance (limitStateVariableCutoff (cutoffHz, sampleRate), juce::jmax (resonance, 0.01f));
}

//==============================================================================
float ladderCutoffLimit (double sampleRate) noexcept { return juce::jmin ((float) (0.45 * sampleRate), 19500.0f); }

LadderCoefficients ladderCoefficientsFor (float cutoffHz, float resonance, double sampleRate) noexcept
{
    // The loop's gain at half the sample rate is feedback x (t / (2 - t))^4; at
    // 1 it rings there for ever. 0.9 of that edge keeps a margin.
    constexpr float nyquistMargin = 0.9f;

    LadderCoefficients c;
    // Example: 1000 Hz at 44100 gives exp(-0.1539) = 0.857, so t is about 0.143.
    c.poleGain = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 1.08 * cutoffHz / sampleRate));
    // Resonance 0.01 gives feedback 0 and resonance 2 gives 2.56.
    c.feedback = 2.56f * std::pow ((resonance - 0.01f) / 1.99f, 1.15f);

    const auto t = c.poleGain;
    // A cutoff of 0 gives t = 0, which would divide by zero, so the cap is skipped.
    if (t > 0.0f)
    {
        const auto ratio = (2.0f - t) / t;
        // For t = 0.5 the ratio is 3 and the cap is 72.9, far above 2.56; near t = 1 the cap falls
        // towards 0.9.
        c.feedback = juce::jmin (c.feedback, nyquistMargin * ratio * ratio * ratio * ratio);
    }

    return c;
}

LadderCoefficients takeLadderCoefficients (PadVoice& voice, float cutoffHz, float resonance, int set,
                                           double sampleRate) noexcept
{
    const auto s = set > 0 ? 1 : 0;
    // The floor of 20 keeps the range valid when the ladder limit is below 20 Hz.
    const auto c = juce::jlimit (20.0f, juce::jmax (20.0f, ladderCutoffLimit (sampleRate)), cutoffHz);
    const auto r = juce::jlimit (0.01f, 2.0f, resonance);

    auto& cutoffKey = voice.ladderCacheKeys[LadderSlot::cutoffKey + (size_t) s];
    auto& resonanceKey = voice.ladderCacheKeys[LadderSlot::resonanceKey + (size_t) s];
    auto& t = voice.ladderCoefficients[LadderSlot::poleGain + (size_t) s];
    auto& o = voice.ladderCoefficients[LadderSlot::feedbackGain + (size_t) s];
    auto& countdown = voice.ladderCountdowns[(size_t) s];

    // The cutoff tolerance is 0.6 % but at least 8 Hz: 8 Hz at 1000 Hz, 30 Hz at 5000 Hz.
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

    return {t, o};
}

float processTambrelLadderSample (PadVoice& voice, float input, float cutoffHz, float resonance, int set,
                                  double sampleRate) noexcept
{
    const auto coefficients = takeLadderCoefficients (voice, cutoffHz, resonance, set, sampleRate);
    const auto t = coefficients.poleGain, o = coefficients.feedback;

    auto& p = voice.ladderStages;
    // p[3] here is still the previous sample's output, which is the one-sample-late feedback.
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
namespace
{
using namespace driveCurve;

float towardsTanh (float x, float steepness, float amount) noexcept
{
    // Dividing by tanh(steepness) maps x = 1 to 1 at any amount.
    if (EngineMath::reference)
        return x + (std::tanh (steepness * x) / std::tanh (steepness) - x) * amount;

    return x + (fast::tanh (steepness * x) / fast::tanh (steepness) - x) * amount;
}

} // namespace

float driveStage (float x, float drive) noexcept
{
    const auto amount = preAmount * drive;
    return amount > 0.0001f ? towardsTanh (x, 1.0f + preSteepness * drive, amount) : x;
}

float postSaturationStage (float x, float drive) noexcept
{
    return drive > 0.0001f ? towardsTanh (x, 1.0f + postSteepness * drive, postAmount * drive) : x;
}

} // namespace corvessa
