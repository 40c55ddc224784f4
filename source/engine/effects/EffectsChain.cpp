/*
 * Runs the seven effect stages in a fixed order on each block and passes prepare, reset, release
 * and patch changes on to them. prepare sizes every stage and then resets it, so each stage starts
 * from the patch's settings. release resets every stage except sparkle and glow, then empties the
 * widener and reverb lines. process works on the buffer in place; a mono buffer skips the
 * stereo-only stages, and the saver rule silences the wideners after they have run.
 */
#include "EffectsChain.h"

namespace corvessa
{

void EffectsChain::prepare (double sampleRate, int maxBlock, const PresetData& patch)
{
    saturation.prepare (sampleRate, maxBlock);
    chorus.prepare (sampleRate, maxBlock);
    ensemble.prepare (sampleRate, maxBlock);
    dimension.prepare (sampleRate, maxBlock);
    sparkleGlow.prepare (sampleRate, maxBlock);
    delay.prepare (sampleRate, maxBlock);
    // The room is set first because the reverb's prepare applies the parameters it already holds.
    reverb.setRoom (patch);
    reverb.prepare (sampleRate, maxBlock);
    reset (patch);
}

void EffectsChain::resetStages (const PresetData& patch, bool sparkleGlowToo) noexcept
{
    chorus.reset();
    saturation.reset();
    ensemble.reset (patch);
    dimension.reset (patch);
    if (sparkleGlowToo)
        sparkleGlow.reset (patch);
    delay.reset();
    reverb.reset();
}

void EffectsChain::reset (const PresetData& patch) noexcept { resetStages (patch, true); }

void EffectsChain::release (const PresetData& patch) noexcept
{
    resetStages (patch, false);
    ensemble.release();
    dimension.release();
    reverb.release();
}

void EffectsChain::followPatch (const PresetData& patch)
{
    chorus.followPatch (patch);
    reverb.setRoom (patch);
}

void EffectsChain::process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch,
                            juce::uint32& sparkleNoise) noexcept
{
    // A buffer with no channels or no samples leaves every stage untouched.
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return;

    // Chorus, delay and reverb also run on mono buffers; saturation, the wideners and sparkle and
    // glow need two channels.
    const auto stereo = buffer.getNumChannels() >= 2;

    if (stereo && isSaturationWanted (frame))
        saturation.process (buffer);

    chorus.process (buffer, frame, patch);

    if (stereo)
    {
        ensemble.process (buffer, frame, patch);
        dimension.process (buffer, frame, patch);
        sparkleGlow.process (buffer, frame, patch, sparkleNoise);
    }

    // The savers drop the wideners and the sparkle and glow at once; their next
    // start fades in from silence.
    if (!frame.rules.richEffects)
    {
        // This runs after the stereo stages, so the wideners and the sparkle have already
        // processed this block before they are silenced.
        ensemble.silence();
        dimension.silence();
        sparkleGlow.clearTail();
    }

    delay.process (buffer, frame, patch);
    reverb.process (buffer, frame, patch);
}

} // namespace corvessa
