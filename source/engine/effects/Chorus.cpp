#include "Chorus.h"

namespace corvessa
{

void ChorusStage::prepare (double newSampleRate, int maxBlock)
{
    sampleRate = newSampleRate;

    // The chorus only ever processes the two-channel copy, so it is prepared
    // for two channels whatever the output layout.
    scratch.setSize (2, juce::jmax (1, maxBlock), false, false, true);
    chorus.prepare ({sampleRate, (juce::uint32) scratch.getNumSamples(), (juce::uint32) scratch.getNumChannels()});
}

void ChorusStage::reset() noexcept
{
    chorus.reset();
    ran = stale = false;
    blendNow = -1.0f;
}

void ChorusStage::followPatch (const PresetData& patch)
{
    chorus.setRate (patch.chorusRate);
    chorus.setDepth (patch.chorusDepth);
    chorus.setMix (1.0f);
}

void ChorusStage::process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch)
{
    namespace E = EffectTarget;

    const auto chunk = getStretchLength();
    const auto wanted = frame.chorusBlend > 0.001f && frame.chorusAmount > 0.01f;
    const auto blend = wanted ? frame.chorusBlend : 0.0f;

    // Switched off, or its mix taken down, the chorus runs on while its part
    // fades out.
    const auto runs = chunk > 0 && buffer.getNumChannels() >= 2 && (wanted || isSounding());
    stale = stale || (ran && !runs);
    ran = runs;
    if (!runs)
    {
        if (chunk > 0)
            blendNow = 0.0f; // a later start fades in
        return;
    }

    // Back after sitting out: its line still holds what it heard when it last
    // ran, which must not sound now.
    if (stale)
    {
        chorus.reset();
        stale = false;
        blendNow = 0.0f;
    }

    // Starting with the engine it begins on its setting; any later change of
    // the blend glides over about 16 ms.
    if (blendNow < 0.0f)
        blendNow = blend;
    const auto glide = onePoleCoefficient (10.0, sampleRate);

    const auto& m = frame.modulation;
    chorus.setRate (modulateRate (patch.chorusRate, m[E::chorusRate], 0.03f, 0.95f));
    chorus.setDepth (juce::jlimit (
        0.05f, 0.95f, modulateSetting (patch.chorusDepth, m[E::chorusDepth]) + 0.14f * frame.chorusAmount));
    chorus.setCentreDelay (7.0f);
    chorus.setFeedback (0.06f);
    chorus.setMix (1.0f);

    const auto n = buffer.getNumSamples();

    for (int start = 0; start < n; start += chunk)
    {
        const auto length = juce::jmin (chunk, n - start);

        for (int ch = 0; ch < 2; ++ch)
            scratch.copyFrom (ch, 0, buffer, ch, start, length);

        // The chorus sees a view of the scratch exactly as long as this stretch.
        juce::dsp::AudioBlock<float> wet (scratch.getArrayOfWritePointers(), 2, 0, (size_t) length);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (wet));

        if (blendNow == blend)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* out = buffer.getWritePointer (ch, start);
                const auto* chorused = scratch.getReadPointer (ch);

                for (int i = 0; i < length; ++i)
                    out[i] = out[i] * (1.0f - blend) + chorused[i] * blend;
            }
        }
        else
        {
            auto* outL = buffer.getWritePointer (0, start);
            auto* outR = buffer.getWritePointer (1, start);
            const auto* chorusedL = scratch.getReadPointer (0);
            const auto* chorusedR = scratch.getReadPointer (1);

            for (int i = 0; i < length; ++i)
            {
                if (glideStep (blendNow, blend, glide, 1.0e-6f))
                    blendNow = blend; // arrived
                const auto b = blendNow;
                outL[i] = outL[i] * (1.0f - b) + chorusedL[i] * b;
                outR[i] = outR[i] * (1.0f - b) + chorusedR[i] * b;
            }
        }
    }
}

} // namespace corvessa
