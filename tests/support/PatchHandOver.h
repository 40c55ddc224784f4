#pragma once

#include "engine/PadEngine.h"
#include "processor/PluginProcessor.h"

namespace corvessa::test
{

// Whether the next block starts the running patch afresh, as it does after a
// patch is installed or a state restored (every voice cut, the patch's seed
// handed to the engine): a voice started before that block does not outlive
// it. Plays one short block; the processor must be prepared.
inline bool nextBlockStartsAfresh (CorvessaAudioProcessor& p)
{
    constexpr int probeKey = 100;
    p.getEngine().startPadVoice (probeKey, 0.8f);
    juce::AudioBuffer<float> buffer (2, 16);
    juce::MidiBuffer none;
    p.processBlock (buffer, none);

    for (const auto& voice : p.getEngine().getVoices())
        if (voice.active && voice.note == probeKey)
            return false;
    return true;
}

} // namespace corvessa::test
