#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvessa
{

// The host parameters, one per entry of the parameter table, in the host
// order: ranges, steps, defaults, choice texts and value texts.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace corvessa
