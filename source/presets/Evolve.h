#pragma once

#include "processor/PresetData.h"

// "Evolve": a variation of the sound that is playing. Most continuous settings
// move by a small random amount inside fixed bounds, a few discrete choices
// switch now and then, and the loudness polish finishes the patch. The classic
// engine and the morph engine vary different sets of settings.
namespace corvessa
{

// The variation of `current` with the draws of `rng`, named
// "<category> Evolved <nameNumber>". `classicMode` is the state of the classic
// engine switch. Pure apart from advancing `rng`.
PresetData evolvePreset (const PresetData& current, bool classicMode, juce::Random& rng, int nameNumber);

} // namespace corvessa
