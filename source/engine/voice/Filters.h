#pragma once

#include "PadVoice.h"
#include "StateVariableFilter.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/PairMath.h"

#include <array>

namespace corvessa
{

// The voice filters' building blocks: the state-variable filter's safe setter,
// the four-pole ladder with its two cached coefficient sets, the allpass ripple
// and allpass stages and the two tanh drive curves. Pure code on the voice's
// own state, so tests drive each one without a processor.

//==============================================================================
// State-variable filter. Its integrators use tan(pi fc / sr), which turns
// negative at half the sample rate and makes the filter blow up; every cutoff
// it is given is held below 0.49 of the sample rate (and at 20 Hz or above).
constexpr double maxStateVariableCutoffRatio = 0.49;

float limitStateVariableCutoff (float cutoffHz, double sampleRate) noexcept;

// Gives `filter` a cutoff (limited as above) and a resonance (at least 0.01),
// with one tan, and none when neither changed.
void setStateVariableFilter (StateVariableFilter& filter, float cutoffHz, float resonance, double sampleRate) noexcept;

// The same values, stored for later: the coefficients follow when the filter
// next processes a sample, so a filter nobody listens to costs no tan.
void deferStateVariableFilter (StateVariableFilter& filter, float cutoffHz, float resonance,
                               double sampleRate) noexcept;

inline float processStateVariable (StateVariableFilter& filter, float x) noexcept
{
    filter.bringUpToDate();
    return filter.processSample (x);
}

//==============================================================================
// Ladder: four one-pole low-passes in a row with the last fed back to the
// first. Resonance 0.01..2 maps onto a feedback gain of 0..2.56.
struct LadderCoefficients
{
    float poleGain = 0.0f; // t of each one-pole step, 0..1
    float feedback = 0.0f; // o, gain of the last pole fed back
};

// Highest cutoff the ladder runs at: 0.45 of the sample rate, and no more than 19.5 kHz.
float ladderCutoffLimit (double sampleRate) noexcept;

// The coefficients for a cutoff and resonance already held to their ranges.
// The last pole comes back one sample late, so near the top of the range the
// loop turns positive at half the sample rate; the feedback is kept under the
// gain at which it would run away there ((2 - t) / t)^4, with some margin.
// Everywhere else it is 2.56 ((r - 0.01) / 1.99)^1.15.
LadderCoefficients ladderCoefficientsFor (float cutoffHz, float resonance, double sampleRate) noexcept;

// The coefficients of the voice's set `set` (0, or above 0 for set 1) for a
// cutoff and resonance: the cached ones while cutoff and resonance stay near
// the values they were computed for, for up to 8 samples; else new ones,
// cached. Cutoff and resonance are held to the ladder's ranges first.
LadderCoefficients takeLadderCoefficients (PadVoice& voice, float cutoffHz, float resonance, int set,
                                           double sampleRate) noexcept;

// One sample of the voice's ladder with coefficient set `set` (0, or above 0 for
// set 1). Each set keeps its coefficients for up to 8 samples while cutoff and
// resonance stay near the values they were computed for. A runaway output
// (not finite, or above 64) clears the poles and gives 0.
float processTambrelLadderSample (PadVoice& voice, float input, float cutoffHz, float resonance, int set,
                                  double sampleRate) noexcept;

//==============================================================================
// Ripple: two allpass stages in a row around a small feedback loop, mixed back
// in as a phasing shimmer that follows the cutoff. g is the loop gain,
// feedbackCoefficient how fast the loop's memory follows, mix how much of the
// difference is added. The result is held to -3..3.
// states: [0] input and [1] output of stage 1, [2] and [3] of stage 2, [4] the loop.
inline float processRippleStage (std::array<float, 5>& states, float x, float cutoffHz, float g,
                                 float feedbackCoefficient, float mix) noexcept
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

// First-order allpass with coefficient a, on states [0] (last input) and [1] (last output).
inline float processAllpassStage (std::array<float, 5>& states, float x, float a) noexcept
{
    const auto y = -a * x + states[0] + a * states[1];
    states[0] = x;
    states[1] = y;
    return y;
}

//==============================================================================
// Drive curves: x moves towards tanh(k x) / tanh(k) (unity at full scale) by
// `amount`; the curve's steepness k grows with the drive.
float driveStage (float x, float drive) noexcept;          // before the filters, drive 0..1
float postSaturationStage (float x, float drive) noexcept; // after them, drive 0..1

// The same two curves for the filter section, whose drive holds for many
// samples: the curves' normalisers 1 / tanh(k) are worked out once per drive
// (makeDriveCurves), leaving one tanh per curve and sample.
using DriveCurves = PadVoice::DriveNormalisers;

namespace driveCurve
{
constexpr float preSteepness = 1.15f, preAmount = 0.65f;
constexpr float postSteepness = 0.75f, postAmount = 0.55f;
} // namespace driveCurve

inline DriveCurves makeDriveCurves (float drive) noexcept
{
    using namespace driveCurve;
    DriveCurves curves;
    curves.drive = drive;
    if (drive > 0.0001f)
    {
        curves.preInverse = 1.0f / fast::tanh (1.0f + preSteepness * drive);
        curves.postInverse = 1.0f / fast::tanh (1.0f + postSteepness * drive);
    }
    return curves;
}

// The curves at `curves.drive` (from makeDriveCurves); the reference path
// takes only the drive.
inline float driveStage (float x, const DriveCurves& curves) noexcept
{
    using namespace driveCurve;
    const auto drive = curves.drive;
    if (EngineMath::reference || !(drive > 0.0001f))
        return driveStage (x, drive);

    const auto amount = preAmount * drive;
    return amount > 0.0001f ? x + (fast::tanh ((1.0f + preSteepness * drive) * x) * curves.preInverse - x) * amount : x;
}

inline float postSaturationStage (float x, const DriveCurves& curves) noexcept
{
    using namespace driveCurve;
    const auto drive = curves.drive;
    if (EngineMath::reference || !(drive > 0.0001f))
        return postSaturationStage (x, drive);

    return x + (fast::tanh ((1.0f + postSteepness * drive) * x) * curves.postInverse - x) * (postAmount * drive);
}

} // namespace corvessa
