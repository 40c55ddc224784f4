#pragma once

#include "processor/PresetData.h"

namespace corvessa
{

// The level floor of a category: warmer and deeper categories sit a little louder.
float getCategoryGainFloor (const juce::String& category);

// Finishes a generated or evolved patch: gain raised to its category's floor and
// kept within 0..2, pad-like categories held at a high sustain, the soft clipper
// on and the noise limit applied. Draws nothing.
void polishFactoryPresetLoudness (PresetData& patch, const juce::String& category);

} // namespace corvessa
