#include "engine/EffectMath.h"
#include "processor/PluginProcessor.h"

void CorvessaAudioProcessor::processEffectChorus (juce::AudioBuffer<float>& buffer, const corvessa::EffectFrame& frame)
{
    namespace E = corvessa::EffectTarget;

    const auto chunk = getEffectScratchLength();
    const auto wanted = frame.chorusBlend > 0.001f && frame.chorusAmount > 0.01f;
    const auto blend = wanted ? frame.chorusBlend : 0.0f;

    // Switched off, or its mix taken down, the chorus runs on while its part
    // fades out.
    const auto runs = chunk > 0 && buffer.getNumChannels() >= 2 && (wanted || (chorusRan && chorusBlendNow > 0.001f));
    chorusStale = chorusStale || (chorusRan && !runs);
    chorusRan = runs;
    if (!runs)
    {
        if (chunk > 0)
            chorusBlendNow = 0.0f; // a later start fades in
        return;
    }

    // Back after sitting out: its line still holds what it heard when it last
    // ran, which must not sound now.
    if (chorusStale)
    {
        chorus.reset();
        chorusStale = false;
        chorusBlendNow = 0.0f;
    }

    // Starting with the engine it begins on its setting; any later change of
    // the blend glides over about 16 ms.
    if (chorusBlendNow < 0.0f)
        chorusBlendNow = blend;
    const auto glide = corvessa::onePoleCoefficient (10.0, currentSampleRate);

    const auto& m = frame.modulation;
    chorus.setRate (corvessa::modulateRate (currentPad.chorusRate, m[E::chorusRate], 0.03f, 0.95f));
    chorus.setDepth (juce::jlimit (0.05f, 0.95f,
                                   corvessa::modulateSetting (currentPad.chorusDepth, m[E::chorusDepth]) +
                                       0.14f * frame.chorusAmount));
    chorus.setCentreDelay (7.0f);
    chorus.setFeedback (0.06f);
    chorus.setMix (1.0f);

    const auto n = buffer.getNumSamples();

    for (int start = 0; start < n; start += chunk)
    {
        const auto length = juce::jmin (chunk, n - start);

        for (int ch = 0; ch < 2; ++ch)
            effectScratch.copyFrom (ch, 0, buffer, ch, start, length);

        // The chorus sees a view of the scratch exactly as long as this stretch.
        juce::dsp::AudioBlock<float> wet (effectScratch.getArrayOfWritePointers(), 2, 0, (size_t) length);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (wet));

        if (chorusBlendNow == blend)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* out = buffer.getWritePointer (ch, start);
                const auto* chorused = effectScratch.getReadPointer (ch);

                for (int i = 0; i < length; ++i)
                    out[i] = out[i] * (1.0f - blend) + chorused[i] * blend;
            }
        }
        else
        {
            auto* outL = buffer.getWritePointer (0, start);
            auto* outR = buffer.getWritePointer (1, start);
            const auto* chorusedL = effectScratch.getReadPointer (0);
            const auto* chorusedR = effectScratch.getReadPointer (1);

            for (int i = 0; i < length; ++i)
            {
                if (corvessa::glideStep (chorusBlendNow, blend, glide, 1.0e-6f))
                    chorusBlendNow = blend; // arrived
                const auto b = chorusBlendNow;
                outL[i] = outL[i] * (1.0f - b) + chorusedL[i] * b;
                outR[i] = outR[i] * (1.0f - b) + chorusedR[i] * b;
            }
        }
    }
}
