#pragma once

#include "SoundIdentities.h"

#include <vector>

// The factory library: 14 banks of the 20 sound identities, each preset drawn
// from a fixed seed. Nothing is stored; the exact order of the draws, the
// single-precision arithmetic and the seeds are what define the library, so any
// change here changes every user's factory sounds.
namespace corvessa
{

constexpr int numFactoryPresets = numFactoryBanks * numSoundIdentities;

// Added to every preset's key (bank * 4096 + 65 * identity) to form its seed.
constexpr juce::int64 factorySeedBase = 0x3B7D0000;

// The intervals, in semitones, that the second oscillator is drawn from.
constexpr std::array<int, 4> osc2Intervals{-12, 0, 7, 12};

// Index of a preset in the library: bank-major, identity-minor.
constexpr int getFactoryPresetIndex (int bank, int identity) noexcept { return bank * numSoundIdentities + identity; }

juce::int64 getFactoryPresetSeed (int bank, int identity);
juce::String getFactoryPresetName (int bank, int identity);

// The hidden layer settings (aura, harmonic glow, air texture, the extra
// envelopes, internal motion, drift and voice variation): 17 draws, shaped by
// the macros, which must already hold their final values.
void configureHiddenPadLayers (PresetData& patch, juce::Random& rng);

// The wave, interval, mix, amplitude-envelope and filter draws every generated
// patch shares, in their fixed order.
void drawOscillatorsEnvelopeAndFilter (PresetData& patch, juce::Random& rng);

// The ensemble and dimension draws every generated patch shares: eight unison
// copies always get the ensemble, a delayed or very wide patch the dimension.
void drawEnsembleAndDimension (PresetData& patch, juce::Random& rng);

// One factory preset, fully finished (identity, category profile, polish).
PresetData makeFactoryPreset (int bank, int identity);

// All 280 factory presets in library order.
std::vector<PresetData> generateFactoryPresets();

} // namespace corvessa
