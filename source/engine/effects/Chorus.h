#pragma once

#include "engine/EffectMath.h"

#include <juce_dsp/juce_dsp.h>

namespace corvessa
{

// The chorus: the framework's modulated delay, fully wet on a copy of the
// block, blended over the dry signal. Switched off or with its mix taken down
// it runs on while its part fades out; back after sitting out, it starts from
// an empty line.
class ChorusStage
{
public:
    // Sizes the wet copy for blocks of up to `maxBlock` samples; longer blocks
    // run in stretches of that length.
    void prepare (double sampleRate, int maxBlock);

    // Empties the line; the next start begins on its blend.
    void reset() noexcept;

    // Rate and depth from the patch, as a patch change sets them (each block
    // sets its own modulated values before it runs).
    void followPatch (const PresetData& patch);

    // Runs on the first two channels of a stereo buffer; passes anything else.
    void process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch);

    // The chorus ran in the last block and its part is still heard.
    bool isSounding() const noexcept { return ran && blendNow > 0.001f; }

private:
    int getStretchLength() const noexcept { return scratch.getNumChannels() >= 2 ? scratch.getNumSamples() : 0; }

    juce::dsp::Chorus<float> chorus;
    juce::AudioBuffer<float> scratch;
    double sampleRate = 44100.0;
    bool ran = false;       // the chorus ran in the previous block
    bool stale = false;     // it has sat out since it last ran: its line holds old audio
    float blendNow = -1.0f; // blend of the last sample; below 0 after a reset (the next block starts on its own)
};

} // namespace corvessa
