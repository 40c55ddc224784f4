#pragma once

#include "Chorus.h"
#include "Delay.h"
#include "Dimension.h"
#include "Ensemble.h"
#include "Reverb.h"
#include "Saturation.h"
#include "SparkleGlow.h"

namespace corvessa
{

// The effects after the voices, once per block, in this order: saturation,
// chorus, ensemble, dimension, sparkle and glow, delay, reverb. The block's
// effect frame says which run and how much of each is heard; the running
// patch gives their settings. Every buffer is sized in prepare; nothing here
// allocates while processing.
class EffectsChain
{
public:
    // Sizes every stage's buffers for `sampleRate` and blocks of up to
    // `maxBlock` samples, sets the patch's room and chorus, and resets.
    void prepare (double sampleRate, int maxBlock, const PresetData& patch);

    // Every stage back to its starting state (tails, lines, smoothers on the
    // patch's settings) without resizing anything.
    void reset (const PresetData& patch) noexcept;

    // Resets, then gives up the stages' line samples; their memory stays for
    // the next prepare. Sparkle and glow keep their smoothers, filters and
    // shimmer phases: they own no buffer, and the next prepare starts them
    // from the patch anyway.
    void release (const PresetData& patch) noexcept;

    // The chorus rate and depth and the reverb's room from a new patch.
    void followPatch (const PresetData& patch);

    // Runs the chain in place. The sparkle draws its noise from `sparkleNoise`,
    // the generator the voices' sparkle pings share.
    void process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch,
                  juce::uint32& sparkleNoise) noexcept;

    const SaturationStage& getSaturation() const noexcept { return saturation; }
    const ChorusStage& getChorus() const noexcept { return chorus; }
    const EnsembleStage& getEnsemble() const noexcept { return ensemble; }
    const DimensionStage& getDimension() const noexcept { return dimension; }
    const SparkleGlowStage& getSparkleGlow() const noexcept { return sparkleGlow; }
    const DelayStage& getDelay() const noexcept { return delay; }
    const ReverbStage& getReverb() const noexcept { return reverb; }

private:
    void resetStages (const PresetData& patch, bool sparkleGlowToo) noexcept;

    SaturationStage saturation;
    ChorusStage chorus;
    EnsembleStage ensemble;
    DimensionStage dimension;
    SparkleGlowStage sparkleGlow;
    DelayStage delay;
    ReverbStage reverb;
};

} // namespace corvessa
