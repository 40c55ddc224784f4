/*
 * Mixes a chorused copy of the first two channels back into the buffer, in place. Each block it
 * decides whether the chorus runs and records that in chorusRan, while chorusStale stays set from
 * a block that stopped it until the next block that runs. It then sets the chorus from the patch
 * and the frame's modulation, and processes the buffer in chunks no longer than the effect
 * scratch, blending each chunk by frame.chorusBlend.
 */
#include "EffectMath.h"
#include "processor/PluginProcessor.h"

void CorvessaAudioProcessor::processEffectChorus (juce::AudioBuffer<float>& buffer, const corvessa::EffectFrame& frame)
{
    namespace E = corvessa::EffectTarget;

    const auto chunk = getEffectScratchLength();
    const auto blend = frame.chorusBlend;

    // Needs a scratch, a stereo buffer and both an audible blend and amount; channels past the
    // second are never touched.
    const auto runs = chunk > 0 && buffer.getNumChannels() >= 2 && blend > 0.001f && frame.chorusAmount > 0.01f;
    // Stays set across any number of skipped blocks, so the reset comes on the first block that
    // runs again.
    chorusStale = chorusStale || (chorusRan && !runs);
    chorusRan = runs;
    if (!runs)
        return;

    // Back after sitting out: its line still holds what it heard when it last
    // ran, which must not sound now.
    if (chorusStale)
    {
        chorus.reset();
        chorusStale = false;
    }

    const auto& m = frame.modulation;
    chorus.setRate (corvessa::modulateRate (currentPad.chorusRate, m[E::chorusRate], 0.03f, 0.95f));
    // Example: depth 0.5, no modulation and amount 0.5 gives 0.57.
    chorus.setDepth (juce::jlimit (0.05f, 0.95f,
                                   corvessa::modulateSetting (currentPad.chorusDepth, m[E::chorusDepth]) +
                                       0.14f * frame.chorusAmount));
    chorus.setCentreDelay (7.0f);
    chorus.setFeedback (0.06f);
    // With mix at 1 the scratch holds only the wet signal; the dry share is blended below.
    chorus.setMix (1.0f);

    const auto n = buffer.getNumSamples();

    // Example: 512 samples with a 200 chunk run as 200, 200 and 112.
    for (int start = 0; start < n; start += chunk)
    {
        const auto length = juce::jmin (chunk, n - start);

        for (int ch = 0; ch < 2; ++ch)
            effectScratch.copyFrom (ch, 0, buffer, ch, start, length);

        // The chorus sees a view of the scratch exactly as long as this stretch.
        juce::dsp::AudioBlock<float> wet (effectScratch.getArrayOfWritePointers(), 2, 0, (size_t) length);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (wet));

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = buffer.getWritePointer (ch, start);
            const auto* chorused = effectScratch.getReadPointer (ch);

            for (int i = 0; i < length; ++i)
                out[i] = out[i] * (1.0f - blend) + chorused[i] * blend;
        }
    }
}
