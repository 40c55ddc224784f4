#pragma once

#include "EffectState.h"
#include "WidenerStage.h"
#include "engine/EffectMath.h"

namespace corvessa
{

// The dimension: a micro-delay widener. Four short taps, swept together, are
// band-limited (the spread sets the low edge, the tone the high one) and added
// mostly as side signal, so the image opens without a chorus wobble.
struct DimensionTargets
{
    float rate = 0.0f, depth = 0.0f, spread = 0.0f, tone = 0.0f, mix = 0.0f;
    float amount = 0.0f; // the stage's effective amount; at 0.01 or less a finished tail clears the lines
};

DimensionTargets makeDimensionTargets (const PresetData& pad, const EffectFrame& frame) noexcept;

// Runs the dimension in place on one stretch of stereo audio while its mix
// target or its fading smoothed mix is audible; false when it sat out (lines
// unusable or nothing to hear), leaving audio and state untouched.
bool processDimensionBlock (DimensionState& state, const DimensionTargets& targets, float* left, float* right,
                            int numSamples, double sampleRate) noexcept;

// Empties the lines and the band filters; phases and smoothed settings stay.
void clearDimensionTail (DimensionState& state) noexcept;

// The dimension as the chain runs it (see WidenerStage).
struct DimensionKind
{
    using State = DimensionState;
    static constexpr double lineSeconds = 0.09; // the longest tap and its sweep, with room to spare

    static std::vector<float>& lineA (State& s) noexcept { return s.bufferA; }
    static std::vector<float>& lineB (State& s) noexcept { return s.bufferB; }
    static void reset (State& s, const PresetData& patch) noexcept;
    static void process (State& s, const PresetData& patch, const EffectFrame& frame, float* left, float* right,
                         int numSamples, double sampleRate) noexcept;
};

using DimensionStage = WidenerStage<DimensionKind>;

} // namespace corvessa
