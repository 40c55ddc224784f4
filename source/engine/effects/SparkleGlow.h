#pragma once

#include "EffectState.h"
#include "engine/EffectMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvessa
{

// Sparkle and glow, one stage: sparkle excites the highs with a soft clipper,
// a breath of noise and a slow shimmer; glow drives the lows and mids into a
// warm saturation that blooms in slowly. A soft limiter closes the stage.
struct SparkleGlowTargets
{
    float sparkle = 0.0f, color = 0.0f, motion = 0.0f, sparkleMix = 0.0f;
    float glow = 0.0f, warmth = 0.0f, bloom = 0.0f, glowMix = 0.0f;
};

SparkleGlowTargets makeSparkleGlowTargets (const PresetData& pad, const EffectFrame& frame) noexcept;

// Runs the stage in place on one stretch of stereo audio while any of its mix
// targets or fading smoothed mixes is audible; false when it sat out, leaving
// audio and state untouched. The sparkle part takes one draw per sample from
// `noiseState`, the generator the renderer's sparkle pings share.
bool processSparkleGlowBlock (SparkleGlowState& state, juce::uint32& noiseState, const SparkleGlowTargets& targets,
                              float* left, float* right, int numSamples, double sampleRate) noexcept;

// Silences the tail: smoothed mixes and filters to 0, shimmer phases to their start.
void clearSparkleGlowTail (SparkleGlowState& state) noexcept;

// The stage in the chain. It owns no buffer: a release leaves it as it stands.
class SparkleGlowStage
{
public:
    void prepare (double sampleRate, int maxBlock) noexcept;

    // The settings' smoothers on the patch's, the tail silenced.
    void reset (const PresetData& patch) noexcept;

    void clearTail() noexcept { clearSparkleGlowTail (state); }

    // Runs on the first two channels of a stereo buffer; passes anything else.
    // Draws its noise from `noiseState` (see processSparkleGlowBlock).
    void process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch,
                  juce::uint32& noiseState) noexcept;

    bool isSounding() const noexcept;
    const SparkleGlowState& getState() const noexcept { return state; }

private:
    SparkleGlowState state;
    double sampleRate = 44100.0;
};

} // namespace corvessa
