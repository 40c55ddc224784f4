#pragma once

#include "MacroFrame.h"
#include "engine/dsp/FastMath.h"
#include "engine/voice/Noise.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

namespace corvessa
{

// The bare LFO shape at a phase angle (radians, 0..2pi): 0 sine, 1 triangle,
// 2 saw, 3 a sine stepped 16 times per cycle; other shape numbers are held to
// 0..3. Triangle and saw start a cycle at -1.
float lfoShapeAt (int shape, double angle) noexcept;

// The settings of one LFO step as the matrix leaves them.
struct LfoSettings
{
    float rate = 0.1f;   // Hz
    float phase = 0.0f;  // offset, fraction of a cycle
    float smooth = 0.0f; // 0 = 1.5 ms lag, 1 = 70 ms
    float bend = 0.5f;   // 0.5 = plain, towards 1 the shape hugs its bottom, towards 0 its top
    float bias = 0.5f;   // 0.5 = centred, 1 adds 0.6, 0 subtracts 0.6
};

// One sample of an LFO: shapes the angle (accumulator plus the phase offset),
// advances the accumulator, then smooths the bent and biased value into
// `output`, which is returned.
float stepLfo (double& phaseAccumulator, float& output, int shape, const LfoSettings& settings,
               double sampleRate) noexcept;

// What an LFO's settings come to per sample, worked out once for as long as
// the settings hold: runLfoStep (acc, out, prepareLfoStep (shape, s, rate)) is
// stepLfo (acc, out, shape, s, rate).
struct LfoStep
{
    int shape = 0;            // 0..3
    double phaseOffset = 0.0; // radians
    double increment = 0.0;   // radians per sample
    int bendDirection = 0;    // 1 hug the bottom, -1 the top, 0 plain
    float bendExponent = 1.0f;
    float offset = 0.0f;      // from the bias
    float coefficient = 1.0f; // smoothing step
};

LfoStep prepareLfoStep (int shape, const LfoSettings& settings, double sampleRate) noexcept;
inline float runLfoStep (double& phaseAccumulator, float& output, const LfoStep& step) noexcept;

// The organic drift: two slow incommensurate sines, so the wander never repeats
// within a song.
struct OrganicDrift
{
    float rate = 0.0f;  // Hz of the angle
    float depth = 0.0f; // factor from drift to its scaled use
};

// Rate and depth of the drift for a call: set by tide and sway with the morph
// engine, by the engine motion values with the classic one, faster and deeper
// in infinite mode.
OrganicDrift organicDriftFor (const MacroFrame& frame) noexcept;

// Advances the drift angle (it wraps after 100 turns) by one sample and
// returns the drift there.
float stepOrganicDrift (double& angle, float rate, double sampleRate) noexcept;

// The same with the angle's step per sample given (organicDriftIncrement).
double organicDriftIncrement (float rate, double sampleRate) noexcept;
inline float stepOrganicDriftBy (double& angle, double increment) noexcept;

// Tide and sway with their top ranges flattened, so fast settings do not make
// the engine's slow movements nervous.
inline float shapedTide (float tide) noexcept { return tide > 0.55f ? 0.55f + 0.4f * (tide - 0.55f) : tide; }
inline float shapedSway (float sway) noexcept { return sway > 0.45f ? 0.45f + 0.2f * (sway - 0.45f) : sway; }

// One step of random source k (0..2): glides its value towards a target and
// draws a new target from `state` once it is close. rate is 0.001..1, bias
// 0..1; smooth 1 glides about six times slower than smooth 0. Returns the
// biased output -1..1.
float stepRandomSource (int k, float& value, float& target, juce::uint32& state, float rate, float smooth,
                        float bias) noexcept;

// The glide step of random source k for a rate and smoothing, and one step
// with it: stepRandomSource is stepRandomSourceBy with randomGlideStep's value.
float randomGlideStep (int k, float rate, float smooth) noexcept;
inline float stepRandomSourceBy (float& value, float& target, juce::uint32& state, float glideStep,
                                 float bias) noexcept;

// The output of a random source for its value and bias (0.5 = centred).
inline float randomSourceOutput (float value, float bias) noexcept
{
    return juce::jlimit (-1.0f, 1.0f, 1.25f * (bias - 0.5f) + value);
}

//==============================================================================
// The per-sample steps, here so that the shared modulation step inlines them.
namespace modulationDetail
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Advances an angle and wraps it once at 2 pi.
inline void advanceAngle (double& angle, double increment) noexcept
{
    angle += increment;
    if (angle >= twoPi)
        angle -= twoPi;
}

// fmod (a, 2 pi) without the division where the answer is a plain difference:
// for a in [2 pi, 4 pi) subtracting 2 pi is exact, so the result is the same.
inline double wrapAngle (double a) noexcept
{
    if (a >= 0.0 && a < twoPi)
        return a;
    if (a >= twoPi && a < 2.0 * twoPi)
        return a - twoPi;
    return std::fmod (a, twoPi);
}

// The LFO shapes of lfoShapeAt, with the sine and the stepped sine (given
// the whole sixteenths of the cycle, 0..16) left to the caller.
template <typename Sine, typename SteppedSine>
float lfoShapeWith (int shape, double angle, Sine&& sine, SteppedSine&& steppedSine) noexcept
{
    const auto x = angle / twoPi;

    switch (juce::jlimit (0, 3, shape))
    {
        case 1:
            return (float) (1.0 - 4.0 * std::abs (x - std::floor (x) - 0.5));
        case 2:
            return (float) (2.0 * x - 1.0);
        case 3:
            return steppedSine (std::floor (16.0 * (x - std::floor (x))));
        default:
            return sine (angle);
    }
}

// The 17 values of the stepped sine (the 17th for a fraction that rounds up
// to a whole cycle), as lfoShapeAt computes them.
inline const std::array<float, 17> steppedSineTable = []
{
    std::array<float, 17> t{};
    for (size_t k = 0; k < t.size(); ++k)
        t[k] = (float) std::sin (twoPi * (double) k / 16.0);
    return t;
}();

// lfoShapeAt with the fast sine and the stepped sine's table.
inline float lfoStepShape (int shape, double angle) noexcept
{
    return lfoShapeWith (
        shape, angle, [] (double a) { return EngineMath::reference ? (float) std::sin (a) : fast::sin (a); },
        [] (double sixteenths)
        {
            return sixteenths >= 0.0 && sixteenths <= 16.0 ? steppedSineTable[(size_t) sixteenths]
                                                           : (float) std::sin (twoPi * sixteenths / 16.0);
        });
}

inline float lfoBendPower (float base, float exponent) noexcept
{
    return EngineMath::reference ? std::pow (base, exponent) : fast::pow (base, exponent);
}
} // namespace modulationDetail

// The LFO's shape at the accumulator's angle, held to 0..1 and bent: what
// runLfoStep biases and smooths.
inline float bentLfoShape (double phaseAccumulator, const LfoStep& k) noexcept
{
    using namespace modulationDetail;
    const auto angle = wrapAngle (k.phaseOffset + phaseAccumulator);
    auto u = juce::jlimit (0.0f, 1.0f, 0.5f * lfoStepShape (k.shape, angle) + 0.5f);

    if (k.bendDirection > 0)
        u = lfoBendPower (u, k.bendExponent);
    else if (k.bendDirection < 0)
        u = 1.0f - lfoBendPower (1.0f - u, k.bendExponent);
    return u;
}

// The rest of an LFO step once its bent shape u is known: the accumulator
// moves on and the biased value is smoothed into `output`, which is returned.
inline float runLfoStepFrom (double& phaseAccumulator, float& output, const LfoStep& k, float u) noexcept
{
    modulationDetail::advanceAngle (phaseAccumulator, k.increment);

    const auto y = juce::jlimit (-1.0f, 1.0f, k.offset + 2.0f * u - 1.0f);
    output += (y - output) * k.coefficient;
    return output;
}

inline float runLfoStep (double& phaseAccumulator, float& output, const LfoStep& k) noexcept
{
    return runLfoStepFrom (phaseAccumulator, output, k, bentLfoShape (phaseAccumulator, k));
}

// Moves the drift angle on by one sample.
inline void advanceOrganicDrift (double& angle, double increment) noexcept
{
    // The drift and the breathing sway read sines of 0.37, 0.42 and 0.52 of
    // the angle as well as of the angle itself. Over 100 turns every one of
    // them completes whole turns, so wrapping there (not after one turn)
    // leaves all of them moving on smoothly.
    constexpr double wrapSpan = 100.0 * modulationDetail::twoPi;
    angle += increment;
    if (angle >= wrapSpan)
        angle -= wrapSpan;
}

// The drift's second, slower sine reads this angle.
inline double slowOrganicDriftAngle (double angle) noexcept { return 0.37 * angle + 1.4; }

// The drift from the single-precision sines of its two angles.
inline float organicDriftOf (float sine, float slowSine) noexcept
{
    return (float) (0.68 * (double) sine + 0.32 * (double) slowSine);
}

inline float stepOrganicDriftBy (double& angle, double increment) noexcept
{
    advanceOrganicDrift (angle, increment);

    const auto slow = slowOrganicDriftAngle (angle);
    if (EngineMath::reference)
        return (float) (0.68 * std::sin (angle) + 0.32 * std::sin (slow));
    return organicDriftOf (fast::sin (angle), fast::sin (slow));
}

inline float stepRandomSourceBy (float& value, float& target, juce::uint32& state, float glideStep, float bias) noexcept
{
    if (std::abs (target - value) < 0.02f)
        target = nextBipolar (state);

    value += (target - value) * glideStep;
    return randomSourceOutput (value, bias);
}

} // namespace corvessa
