#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvessa
{

// The current raw value of a parameter, or `fallback` when the tree has no
// parameter of that identifier. Safe on the message thread: the value is the
// tree's atomic.
inline float readRawParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallback)
{
    if (const auto* value = tree.getRawParameterValue (id))
        return value->load (std::memory_order_relaxed);

    return fallback;
}

} // namespace corvessa
