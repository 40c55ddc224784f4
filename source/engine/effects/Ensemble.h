#pragma once

#include "EffectState.h"
#include "WidenerStage.h"
#include "engine/EffectMath.h"

namespace corvessa
{

// The ensemble: a rich multi-voice width from two cross-fed delay lines, each
// read by two slowly swept taps, recombined wider than they came in and softly
// rounded off above 11.5 kHz.
struct EnsembleTargets
{
    float rate = 0.0f, depth = 0.0f, spread = 0.0f, mix = 0.0f;
    float amount = 0.0f; // the stage's effective amount; at 0.01 or less a finished tail clears the lines
};

EnsembleTargets makeEnsembleTargets (const PresetData& pad, const EffectFrame& frame) noexcept;

// Runs the ensemble in place on one stretch of stereo audio while its mix target
// or its fading smoothed mix is audible; false when it sat out (lines unusable
// or nothing to hear), leaving audio and state untouched.
bool processEnsembleBlock (EnsembleState& state, const EnsembleTargets& targets, float* left, float* right,
                           int numSamples, double sampleRate) noexcept;

// Empties the lines and the tone filters; phases and smoothed settings stay.
void clearEnsembleTail (EnsembleState& state) noexcept;

// The ensemble as the chain runs it (see WidenerStage).
struct EnsembleKind
{
    using State = EnsembleState;
    static constexpr double lineSeconds = 0.08; // the longest tap and its sweep, with room to spare

    static std::vector<float>& lineA (State& s) noexcept { return s.bufferL; }
    static std::vector<float>& lineB (State& s) noexcept { return s.bufferR; }
    static void reset (State& s, const PresetData& patch) noexcept;
    static void process (State& s, const PresetData& patch, const EffectFrame& frame, float* left, float* right,
                         int numSamples, double sampleRate) noexcept;
};

using EnsembleStage = WidenerStage<EnsembleKind>;

} // namespace corvessa
