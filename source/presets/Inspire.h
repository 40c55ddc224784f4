#pragma once

#include "processor/PresetData.h"

// "Inspire": a new random pad patch that sounds finished. It is drawn with the
// factory library's machinery, given one of five sound archetypes, and then
// passed through a sound identity, a category profile and the loudness polish.
namespace corvessa
{

// False for the entries of a category box that show everything ("All Presets",
// "All Pads", "User", "Favourites") and for an empty text; true for any other
// text, which then becomes the patch's category.
bool namesParticularCategory (const juce::String& categoryBoxText);

// A fresh generator seed: the process-wide random source in the high 32 bits,
// mixed with the high-resolution clock, so that every press gives a new patch.
juce::int64 makeInspireSeed();

// The patch drawn from `seed` for the text of a category box, named
// "<category> Inspired <nameNumber>". Pure: the same inputs give the same patch.
PresetData createInspiredPreset (juce::int64 seed, const juce::String& categoryBoxText, int nameNumber);

} // namespace corvessa
