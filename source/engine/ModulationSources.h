#pragma once

#include "MacroFrame.h"

#include <juce_core/juce_core.h>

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
float runLfoStep (double& phaseAccumulator, float& output, const LfoStep& step) noexcept;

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

// Advances the drift angle by one sample and returns the drift there.
float stepOrganicDrift (double& angle, float rate, double sampleRate) noexcept;

// The same with the angle's step per sample given (organicDriftIncrement).
double organicDriftIncrement (float rate, double sampleRate) noexcept;
float stepOrganicDriftBy (double& angle, double increment) noexcept;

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
float stepRandomSourceBy (float& value, float& target, juce::uint32& state, float glideStep, float bias) noexcept;

// The output of a random source for its value and bias (0.5 = centred).
inline float randomSourceOutput (float value, float bias) noexcept
{
    return juce::jlimit (-1.0f, 1.0f, 1.25f * (bias - 0.5f) + value);
}

} // namespace corvessa
