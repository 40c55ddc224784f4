#pragma once

#include "processor/PresetData.h"

#include <array>

// The deterministic finishing steps of generated patches: one of 20 fixed sound
// designs (the identity) and the shaping of a category (the profile). Neither
// draws random numbers, so the factory library, inspire and evolve can rely on
// them giving the same patch for the same input.
namespace corvessa
{

constexpr int numSoundIdentities = 20;
constexpr int numFactoryBanks = 14;

// One fixed design: oscillators, filter, unison and engines are copied into the
// patch; the layer and effects profiles pick the noise/layer and effect set-ups.
struct SoundIdentity
{
    int waveType;
    int osc2WaveType;
    int osc2Coarse;
    float osc2Fine;
    float oscMix;
    int filterMode;
    int filterModel;
    int filterSlope;
    int unisonVoices;
    float unisonSpread;
    int engine1Mode;
    int engine2Mode;
    int engine3Mode;
    int layerProfile; // 0..7
    int fxProfile;    // 0..5
};

const std::array<SoundIdentity, numSoundIdentities>& getSoundIdentities();

// The word that opens the name of every factory preset of an identity ("Amber").
const char* getSoundIdentityName (int identity);

// A factory bank: its category and the words that end its preset names.
struct FactoryBank
{
    const char* category;
    const char* nameSuffix;
};

const std::array<FactoryBank, numFactoryBanks>& getFactoryBanks();

// Index of a bank category (exact, case-sensitive), or 0 for any other category.
int factoryCategoryIndex (const juce::String& category);

// Imposes the design of identity 0..19 (out-of-range identities take the nearest row).
void applyProfessionalPresetIdentity (PresetData& patch, int identity);

// Shapes envelopes, cutoff and category-typical settings for one of the bank
// categories, then sets the category and the settings every category shares.
void applyEvolvingCategoryProfile (PresetData& patch, const juce::String& category, int identity);

} // namespace corvessa
