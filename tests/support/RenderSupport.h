#pragma once

#include "SignalMeasures.h"
#include "TestProcessor.h"

#include <vector>

namespace corvessa::test
{

// `length` samples through processBlock in blocks of `block`, with the events
// placed at their positions; returns every output channel end to end.
inline std::vector<std::vector<float>> renderThroughCallback (CorvessaAudioProcessor& p, int length, int block,
                                                              const std::vector<TimedMidi>& events, int channels = 2)
{
    return renderInBlocks (length, block, events, channels,
                           [&p] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
                           { p.processBlock (buffer, midi); });
}

// Every effect switched off, so the voices reach the output as they are.
inline void switchEffectsOff (CorvessaAudioProcessor& p)
{
    for (const auto* id : {"chorus", "ensemble", "dimension", "reverb", "sparkleGlowEnabled", "delayEnabled"})
        setParameter (p, id, 0.0f);
}

} // namespace corvessa::test
