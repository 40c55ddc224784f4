/*
 * Filter helpers for the voice and saturation paths. They bound cutoffs for the state-variable
 * filter, compute and cache four-pole ladder coefficients, run ripple and allpass stages, and bend
 * signals with normalised tanh curves. processTambrelLadderSample keeps its cache inside the
 * PadVoice, recomputing only when cutoff or resonance move far enough or the countdown runs out.
 * The DriveCurves overload of driveStage computes the post stage's normaliser in the same
 * four-lane tanh call and stores it in curves. It must therefore run before postSaturationStage on
 * the same curves.
 */
#include "Filters.h"

#include "FastMath.h"
#include "PairMath.h"

#include <cmath>

namespace corvessa
{

// The floor is 20 Hz, or the ceiling when that is lower, so jlimit never gets an inverted range at
// very low sample rates.
float limitStateVariableCutoff (float cutoffHz, double sampleRate) noexcept
{
    const auto ceiling = (float) (maxStateVariableCutoffRatio * juce::jmax (sampleRate, 1.0));
    return juce::jlimit (juce::jmin (20.0f, ceiling), ceiling, cutoffHz);
}

void setStateVariableFilter (StateVariableFilter& filter, float cutoffHz, float resonance, double sampleRate) noexcept
{
    // Resonance is held at 0.01 or more; zero or negative values pass through as 0.01.
    filter.setCutoffAndResonance (limitStateVariableCutoff (cutoffHz, sampleRate), juce::jmax (resonance, 0.01f));
}

// Applies the same limits as setStateVariableFilter, handed to deferCutoffAndResonance instead.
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
    // Example: 1000 Hz at 48 kHz gives 2 pi x 1.08 x 1000 / 48000 = 0.1414, so poleGain = 1 -
    // e^-0.1414, about 0.132.
    c.poleGain = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 1.08 * cutoffHz / sampleRate));
    // Resonance 0.01 gives 0 feedback and 2.0 gives 2.56.
    c.feedback = 2.56f * std::pow ((resonance - 0.01f) / 1.99f, 1.15f);

    const auto t = c.poleGain;
    // The guard skips the cap when t is 0 (a zero cutoff), where the ratio would divide by zero.
    if (t > 0.0f)
    {
        const auto ratio = (2.0f - t) / t;
        // At the cutoff limit of 0.45 x 48 kHz, t is about 0.953, so the ratio is about 1.099. The
        // cap becomes 0.9 x 1.457, about 1.31, which cuts a feedback of 2.56 down. At 1000 Hz the
        // cap is about 36000 and does nothing.
        c.feedback = juce::jmin (c.feedback, nyquistMargin * ratio * ratio * ratio * ratio);
    }

    return c;
}

float processTambrelLadderSample (PadVoice& voice, float input, float cutoffHz, float resonance, int set,
                                  double sampleRate) noexcept
{
    // Any `set` above 0 uses cache slot 1, anything else uses slot 0. Cutoff key and pole gain sit
    // at index s, resonance key and feedback at index 2 + s.
    const auto s = set > 0 ? 1 : 0;
    // The upper bound is raised to 20 Hz so that low sample rates cannot invert the range.
    const auto c = juce::jlimit (20.0f, juce::jmax (20.0f, ladderCutoffLimit (sampleRate)), cutoffHz);
    const auto r = juce::jlimit (0.01f, 2.0f, resonance);

    auto& cutoffKey = voice.ladderCacheKeys[(size_t) s];
    auto& resonanceKey = voice.ladderCacheKeys[(size_t) (2 + s)];
    auto& t = voice.ladderCoefficients[(size_t) s];
    auto& o = voice.ladderCoefficients[(size_t) (2 + s)];
    auto& countdown = voice.ladderCountdowns[(size_t) s];

    // Coefficients are recomputed when the countdown runs out, when cutoff moves by more than
    // max(0.6 %, 8 Hz), or when resonance moves by more than 0.0035. At 5000 Hz the cutoff step is
    // 30 Hz. A slow sweep is refreshed every ninth sample.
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
    // Four one-pole stages in series. The first subtracts feedback times the last stage's previous
    // output.
    p[0] += (input - o * p[3] - p[0]) * t;
    p[1] += (p[0] - p[1]) * t;
    p[2] += (p[1] - p[2]) * t;
    p[3] += (p[2] - p[3]) * t;

    // If the output is non-finite or beyond 64, all four stages are cleared and this sample is
    // silent.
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
    // a1 rises with cutoff: 0.18 at 0 Hz and 0.88 at 20 kHz. At 10 kHz, a1 = 0.53 and a2 is about
    // -0.435.
    const auto a1 = juce::jlimit (0.06f, 0.94f, 0.7f * cutoffHz / 20000.0f + 0.18f);
    const auto a2 = juce::jlimit (-0.98f, 0.98f, -0.82f * a1);

    // states holds, in order: the previous u, y1 as input, y1 as output, y2, and the smoothed
    // difference that g feeds back into the input.
    const auto u = x + g * states[4];
    const auto y1 = a1 * states[1] + states[0] - a1 * u;
    states[0] = u;
    states[1] = y1;

    const auto y2 = a2 * states[3] + states[2] - a2 * y1;
    states[2] = y1;
    states[3] = y2;

    // The difference between the two-allpass chain and its input goes through a one-pole smoother
    // for the feedback. The output adds mix times that difference to x and is held within +-3.
    const auto difference = y2 - u;
    states[4] += (difference - states[4]) * feedbackCoefficient;
    return juce::jlimit (-3.0f, 3.0f, x + difference * mix);
}

float processAllpassStage (std::array<float, 5>& states, float x, float a) noexcept
{
    // A first-order allpass; it uses only states[0] and states[1].
    const auto y = -a * x + states[0] + a * states[1];
    states[0] = x;
    states[1] = y;
    return y;
}

//==============================================================================
namespace
{
constexpr float preSteepness = 1.15f, preAmount = 0.65f;
constexpr float postSteepness = 0.75f, postAmount = 0.55f;

// Blends x towards tanh(kx)/tanh(k), which sends 1 to 1, so full-scale peaks keep their level. An
// amount of 0 returns x, and 1 returns the full curve.
float towardsTanh (float x, float steepness, float amount) noexcept
{
    if (EngineMath::reference)
        return x + (std::tanh (steepness * x) / std::tanh (steepness) - x) * amount;

    return x + (fast::tanh (steepness * x) / fast::tanh (steepness) - x) * amount;
}

// tanh of the four lanes by the formula of fast::tanh (the nearest whole
// number for 2^x's exponent comes from the converter's rounding).
void tanhOfFour (const float in[4], float out[4]) noexcept
{
#if CORVESSA_PAIR_SSE2
    const auto x = _mm_loadu_ps (in);
    const auto signBit = _mm_set1_ps (-0.0f);
    const auto ax = _mm_andnot_ps (signBit, x);
    const auto limit = _mm_set1_ps (9.0f);

    // 2^(-2 |x| / ln 2) = e^(-2 |x|), |x| held below 9.
    const auto e = _mm_mul_ps (_mm_set1_ps (-2.8853900817779268f), _mm_min_ps (ax, limit));
    const auto n = _mm_cvtps_epi32 (e);
    const auto f = _mm_sub_ps (e, _mm_cvtepi32_ps (n));
    auto p = _mm_set1_ps (1.5252734e-5f);
    const float coefficients[] = { 1.5403530e-4f, 1.3333558e-3f, 9.6181291e-3f, 5.5504109e-2f,
                                   2.4022651e-1f, 6.9314718e-1f, 1.0f };
    for (const auto c : coefficients)
        p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (c));
    // n runs from -26 to 0 here, so n + 127 always gives a valid exponent field for the 2^n scale.
    const auto t = _mm_mul_ps (p, _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23)));

    const auto one = _mm_set1_ps (1.0f);
    const auto y = _mm_div_ps (_mm_sub_ps (one, t), _mm_add_ps (one, t));

    // 1 from 9 on; NaN passes through (both comparisons fail for it).
    const auto saturated = _mm_cmpge_ps (ax, limit);
    const auto inside = _mm_cmplt_ps (ax, limit);
    const auto magnitude = _mm_or_ps (_mm_and_ps (inside, y), _mm_and_ps (saturated, one));
    const auto signedResult = _mm_or_ps (magnitude, _mm_and_ps (signBit, x));
    // Lanes that are neither inside nor saturated, which means NaN, return x unchanged.
    const auto result = _mm_or_ps (_mm_and_ps (_mm_or_ps (inside, saturated), signedResult),
                                   _mm_andnot_ps (_mm_or_ps (inside, saturated), x));
    _mm_storeu_ps (out, result);
#else
    for (int i = 0; i < 4; ++i)
        out[i] = fast::tanh (in[i]);
#endif
}
} // namespace

float driveStage (float x, float drive) noexcept
{
    // With drive 1, steepness is 2.15 and the blend is 0.65. Below an amount of 0.0001, x passes
    // through.
    const auto amount = preAmount * drive;
    return amount > 0.0001f ? towardsTanh (x, 1.0f + preSteepness * drive, amount) : x;
}

float postSaturationStage (float x, float drive) noexcept
{
    return drive > 0.0001f ? towardsTanh (x, 1.0f + postSteepness * drive, postAmount * drive) : x;
}

// Packs kx, k and the post steepness into one four-lane tanh; the fourth lane is unused. In
// reference mode, or with drive at 0.0001 or below, it takes the scalar path and leaves
// postNormaliser unchanged.
float driveStage (float x, DriveCurves& curves) noexcept
{
    const auto drive = curves.drive;
    if (EngineMath::reference || !(drive > 0.0001f))
        return driveStage (x, drive);

    const auto k = 1.0f + preSteepness * drive;
    const float in[4] = { k * x, k, 1.0f + postSteepness * drive, 0.0f };
    float out[4];
    tanhOfFour (in, out);
    curves.postNormaliser = out[2];

    const auto amount = preAmount * drive;
    // The same blend as towardsTanh, with out[0] / out[1] = tanh(kx) / tanh(k).
    return amount > 0.0001f ? x + (out[0] / out[1] - x) * amount : x;
}

// Uses the postNormaliser written by driveStage for the same curves, so it assumes driveStage has
// already run with this drive.
float postSaturationStage (float x, const DriveCurves& curves) noexcept
{
    const auto drive = curves.drive;
    if (EngineMath::reference || !(drive > 0.0001f))
        return postSaturationStage (x, drive);

    const auto k = 1.0f + postSteepness * drive;
    return x + (fast::tanh (k * x) / curves.postNormaliser - x) * (postAmount * drive);
}

} // namespace corvessa
