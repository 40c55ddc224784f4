#pragma once

#include "engine/effects/EffectsChain.h"
#include "engine/voice/Noise.h"

namespace corvessa::test
{

// An effects chain with what a processor would hand it each block: the running
// patch, the raw effect switches and amounts, the performance mode and the
// sparkle generator. The patch starts with every effect off and no routes, so
// every frame is the one its settings give.
struct EffectsChainRig
{
    explicit EffectsChainRig (double sampleRate = 48000.0, int maxBlock = 512, bool prepare = true)
    {
        pad.matrixSource.fill (0);
        pad.matrixTarget.fill (0);
        pad.matrixAmount.fill (0.0f);
        pad.sparkleGlowEnabled = false;
        pad.delayEnabled = false;
        if (prepare)
            chain.prepare (sampleRate, maxBlock, pad);
    }

    EffectFrame getFrame() const { return deriveEffectFrame (mode, raw, pad, EffectModulation{}); }

    void process (juce::AudioBuffer<float>& buffer) { chain.process (buffer, getFrame(), pad, sparkleNoise); }

    // Runs `input` through the chain in host blocks of `block` samples.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int block)
    {
        juce::AudioBuffer<float> out (input);
        for (int start = 0; start < out.getNumSamples(); start += block)
        {
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), start,
                                           juce::jmin (block, out.getNumSamples() - start));
            process (view);
        }
        return out;
    }

    PresetData pad;
    EffectRawSettings raw; // every switch off
    int mode = 0;          // Full
    juce::uint32 sparkleNoise = pingSeedConstant;
    EffectsChain chain;
};

} // namespace corvessa::test
