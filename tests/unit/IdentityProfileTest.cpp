// The fixed sound identities and the category profiles that finish generated patches.
#include "presets/SoundIdentities.h"

#include <gtest/gtest.h>

using corvessa::PresetData;

namespace
{
// A patch whose every touched field holds a value no identity or profile produces,
// so that a field left alone is told apart from one that was set.
PresetData markedPatch()
{
    PresetData patch;
    patch.attack = 9.0f;
    patch.decay = 9.0f;
    patch.sustain = 0.3f;
    patch.release = 9.0f;
    patch.cutoff = 123.0f;
    patch.unisonVoices = 8;
    patch.unisonSpread = 20.0f;
    patch.lfo1Shape = 1;
    patch.filter1Mode = 7;
    patch.filter2Mode = -2;
    patch.filter3Mode = 2;
    // A gain above 2.0 shows the common category settings limiting it.
    patch.gain = 2.5f;
    patch.chorus = false;
    patch.reverb = false;
    patch.filterBypass = true;
    // Every route starts as source 4, target 12 and amount 0.5, so the identity tests can see
    // routes reset to zero.
    patch.matrixSource.fill (4);
    patch.matrixTarget.fill (12);
    patch.matrixAmount.fill (0.5f);
    return patch;
}

PresetData withIdentity (int identity)
{
    auto patch = markedPatch();
    // Applied on top of the marked values, so every field the identity writes can be told apart
    // from one it skipped.
    corvessa::applyProfessionalPresetIdentity (patch, identity);
    return patch;
}
} // namespace

//==============================================================================
TEST (SoundIdentity, PulseWidthModulationAndRoutes)
{
    struct Case
    {
        int identity;
        float pulseWidth; // 0.22 + 0.037 ((7i + 3) mod 15)
        bool pwm;         // a pulse oscillator, and i not a multiple of 3
        int source1, target1;
        float amount1; // 0.06 + 0.02 (i mod 5), negative when i mod 3 = 0
        int source2, target2;
        float amount2; // 0.1 + 0.022 (i mod 6)
    };
    // Each row follows the formulas on the struct. For identity 13: (7·13 + 3) mod 15 = 94 mod 15
    // = 4. Since 13 mod 5 = 3, amount1 is 0.06 + 0.06 = 0.12, kept positive because 13 mod 3 = 1.
    // Since 13 mod 6 = 1, amount2 is 0.122.
    const Case cases[] = {
        {0, 0.22f + 0.037f * 3, false, 1, 10, -0.06f, 6, 7, 0.1f},
        {3, 0.22f + 0.037f * 9, false, 1, 7, -0.12f, 7, 8, 0.166f}, // pulse wave, but 3 mod 3 = 0
        {5, 0.22f + 0.037f * 8, true, 3, 9, 0.06f, 7, 59, 0.21f},   // pulse on the second oscillator
        {13, 0.22f + 0.037f * 4, true, 2, 8, 0.12f, 7, 9, 0.122f},
        {9, 0.22f + 0.037f * 6, false, 1, 59, -0.14f, 7, 57, 0.166f}, // route 2 aims at a noise target
    };

    for (const auto& c : cases)
    {
        const auto patch = withIdentity (c.identity);
        SCOPED_TRACE ("identity " + std::to_string (c.identity));
        EXPECT_FLOAT_EQ (patch.pulseWidth, c.pulseWidth);
        EXPECT_EQ (patch.pwmEnabled, c.pwm);
        EXPECT_EQ (patch.matrixSource[0], c.source1);
        EXPECT_EQ (patch.matrixTarget[0], c.target1);
        EXPECT_FLOAT_EQ (patch.matrixAmount[0], c.amount1);
        EXPECT_EQ (patch.matrixSource[1], c.source2);
        EXPECT_EQ (patch.matrixTarget[1], c.target2);
        EXPECT_FLOAT_EQ (patch.matrixAmount[1], c.amount2);
        // Routes from the third onward must be cleared to source 0, target 0 and amount 0,
        // replacing the marked 4, 12 and 0.5.
        for (size_t route = 2; route < patch.matrixSource.size(); ++route)
        {
            EXPECT_EQ (patch.matrixSource[route], 0);
            EXPECT_EQ (patch.matrixTarget[route], 0);
            EXPECT_EQ (patch.matrixAmount[route], 0.0f);
        }
    }
}

TEST (SoundIdentity, LayerAndEffectProfiles)
{
    struct Case
    {
        int identity;
        float airTexture, white, pink, aura, harmonicGlow, sparkle, glow;
        bool chorus, ensemble, dimension, delay;
        float chorusMix, ensembleMix, dimensionMix, delayTime, delayFeedback, delayMix;
    };
    // The effects index sets the mix amounts; the delay feedback index follows from the rows' own
    // factors, such as 3 for identity 2 and 6 for identity 4.
    const Case cases[] = {
        // layer 2, effects 2: air texture; chorus and dimension; delay time index (6 + 2) mod 10 = 8.
        {2, 0.25f, 0.008f, 0.015f, 0.1f, 0.08f, 0.11f, 0.13f, true, false, true, false, 0.1f + 0.045f * 2, 0.0f,
         0.08f + 0.04f * 2, 0.833333f, 0.12f + 0.045f * 3, 0.0f},
        // layer 3, effects 3: white noise; delay only, index 12 mod 10 = 2.
        {3, 0.07f, 0.055f, 0.015f, 0.1f, 0.08f, 0.11f, 0.13f, false, false, false, true, 0.0f, 0.0f, 0.0f, 0.25f,
         0.12f + 0.045f * 1, 0.055f + 0.021f * 0},
        // layer 4, effects 4: aura and sparkle; chorus and ensemble; delay time index 16 mod 10 = 6.
        {4, 0.07f, 0.008f, 0.015f, 0.3f, 0.08f, 0.34f, 0.13f, true, true, false, false, 0.1f + 0.045f * 0,
         0.1f + 0.055f * 1, 0.0f, 0.666667f, 0.12f + 0.045f * 6, 0.0f},
        // layer 5, effects 5: harmonic glow and glow; dimension and delay, index 20 mod 10 = 0.
        {5, 0.07f, 0.008f, 0.015f, 0.1f, 0.27f, 0.11f, 0.36f, false, false, true, true, 0.0f, 0.0f, 0.08f + 0.04f * 1,
         0.125f, 0.12f + 0.045f * 4, 0.055f + 0.021f * 4},
        // layer 6, effects 1: pink noise; ensemble and delay, index 19 mod 10 = 9.
        {6, 0.07f, 0.008f, 0.07f, 0.1f, 0.08f, 0.11f, 0.13f, false, true, false, true, 0.0f, 0.1f, 0.0f, 1.0f,
         0.12f + 0.045f * 2, 0.055f + 0.021f * 0},
    };

    for (const auto& c : cases)
    {
        const auto patch = withIdentity (c.identity);
        SCOPED_TRACE ("identity " + std::to_string (c.identity));
        EXPECT_FLOAT_EQ (patch.airTextureAmount, c.airTexture);
        EXPECT_FLOAT_EQ (patch.whiteNoiseMix, c.white);
        EXPECT_FLOAT_EQ (patch.pinkNoiseMix, c.pink);
        EXPECT_FLOAT_EQ (patch.auraAmount, c.aura);
        EXPECT_FLOAT_EQ (patch.harmonicGlowAmount, c.harmonicGlow);
        EXPECT_FLOAT_EQ (patch.sparkleAmount, c.sparkle);
        EXPECT_FLOAT_EQ (patch.glowAmount, c.glow);
        EXPECT_EQ (patch.chorus, c.chorus);
        EXPECT_EQ (patch.ensemble, c.ensemble);
        EXPECT_EQ (patch.dimension, c.dimension);
        EXPECT_EQ (patch.delayEnabled, c.delay);
        // Reverb is on for every identity, though markedPatch turned it off.
        EXPECT_TRUE (patch.reverb);
        EXPECT_FLOAT_EQ (patch.chorusMix, c.chorusMix);
        EXPECT_FLOAT_EQ (patch.ensembleMix, c.ensembleMix);
        EXPECT_FLOAT_EQ (patch.dimensionMix, c.dimensionMix);
        EXPECT_FLOAT_EQ (patch.delayTime, c.delayTime);
        EXPECT_FLOAT_EQ (patch.delayFeedback, c.delayFeedback);
        EXPECT_FLOAT_EQ (patch.delayMix, c.delayMix);
        EXPECT_FLOAT_EQ (patch.engine2Mix, 0.27f); // (5i + 1) mod 5 is 1 for every identity
    }
}

TEST (SoundIdentity, CopiesTheDesignAndMirrorsTheDetune)
{
    // Runs over every identity in the table, so each design row is checked against the patch it
    // produces.
    for (int identity = 0; identity < corvessa::numSoundIdentities; ++identity)
    {
        const auto& design = corvessa::getSoundIdentities()[(size_t) identity];
        auto patch = markedPatch();
        // A nonzero coarse tune shows that the identity resets oscillator 1 to 0 rather than
        // leaving it.
        patch.osc1Coarse = 5;
        corvessa::applyProfessionalPresetIdentity (patch, identity);
        SCOPED_TRACE ("identity " + std::to_string (identity));
        EXPECT_EQ (patch.osc1Coarse, 0);
        EXPECT_EQ (patch.osc2Coarse, design.osc2Coarse);
        EXPECT_EQ (patch.osc2Fine, design.osc2Fine);
        // The first oscillator's fine tune mirrors the second's at -0.35 times, so an osc2Fine of
        // 10 gives -3.5.
        EXPECT_EQ (patch.osc1Fine, -0.35f * design.osc2Fine);
        EXPECT_EQ (patch.unisonVoices, design.unisonVoices);
        EXPECT_EQ (patch.unisonSpread, design.unisonSpread);
        EXPECT_EQ (patch.filterMode, design.filterMode);
        EXPECT_EQ (patch.engine1Mode, design.engine1Mode);
        EXPECT_EQ (patch.engine3Mode, design.engine3Mode);
        // Random unison phase is off for identities 0, 4, 8 and so on, and on for all others.
        EXPECT_EQ (patch.unisonRandomPhaseEnabled, identity % 4 != 0);
    }
}

TEST (SoundIdentity, OutOfRangeIdentityTakesTheNearestRow)
{
    // Callers pass 0..19; anything else must not read outside the tables.
    struct Case
    {
        int identity;
        int row;
    };
    // 20 and 1000 clamp to the last row, 19, and -3 clamps to row 0.
    for (const auto& c : {Case{20, 19}, Case{1000, 19}, Case{-3, 0}})
    {
        const auto patch = withIdentity (c.identity);
        const auto& design = corvessa::getSoundIdentities()[(size_t) c.row];
        EXPECT_EQ (patch.waveType, design.waveType) << c.identity;
        EXPECT_EQ (patch.unisonSpread, design.unisonSpread) << c.identity;
        // Row 0 gives route target 10, matching identity 0 in the route test, and row 19 gives 5.
        EXPECT_EQ (patch.matrixTarget[0], c.row == 19 ? 5 : 10) << c.identity;
        // A negative identity must not yield a negative route target.
        EXPECT_GE (patch.matrixTarget[1], 0) << c.identity;
    }
}

//==============================================================================
TEST (CategoryProfile, CategoryIndexIsExact)
{
    // Matching is exact: a lower-case or padded name, an unknown name and the empty string all
    // give 0, the same index as Pads.
    const std::pair<const char*, int> cases[] = {
        {"Pads", 0}, {"FX", 2},   {"Bells & Mallets", 3}, {"Rhythmic", 11}, {"Formants", 13},
        {"User", 0}, {"pads", 0}, {"Formants ", 0},       {"", 0},
    };
    for (const auto& [category, index] : cases)
        EXPECT_EQ (corvessa::factoryCategoryIndex (category), index) << category;

    // "pads" is no bank category: it gets none of the Pads shaping.
    auto patch = markedPatch();
    corvessa::applyEvolvingCategoryProfile (patch, "pads", 0);
    // The marked attack stays, so the shaping is chosen by the exact name, not by the shared index
    // 0.
    EXPECT_EQ (patch.attack, 9.0f);
}

TEST (CategoryProfile, OtherCategoriesGetOnlyTheCommonSettings)
{
    // Names outside the bank set leave the envelope, cutoff and unison as drawn. They still get
    // the common settings: category stored, chorus and reverb on, bypass off, filter modes 3, 0
    // and 2, and gain limited.
    for (const char* category : {"User", "Warm Bloom", "All Presets"})
    {
        auto patch = markedPatch();
        corvessa::applyEvolvingCategoryProfile (patch, category, 7);
        SCOPED_TRACE (category);
        EXPECT_EQ (patch.attack, 9.0f);
        EXPECT_EQ (patch.decay, 9.0f);
        EXPECT_EQ (patch.sustain, 0.3f);
        EXPECT_EQ (patch.release, 9.0f);
        EXPECT_EQ (patch.cutoff, 123.0f);
        EXPECT_EQ (patch.unisonVoices, 8);
        EXPECT_EQ (patch.category, juce::String (category));
        EXPECT_TRUE (patch.chorus);
        EXPECT_TRUE (patch.reverb);
        EXPECT_FALSE (patch.filterBypass);
        EXPECT_EQ (patch.filter1Mode, 3);
        EXPECT_EQ (patch.filter2Mode, 0);
        EXPECT_EQ (patch.filter3Mode, 2);
        // The marked 2.5 comes back as 2.0, the upper end of the gain range.
        EXPECT_EQ (patch.gain, 2.0f);
    }

    auto quiet = markedPatch();
    quiet.gain = -0.5f;
    corvessa::applyEvolvingCategoryProfile (quiet, "User", 0);
    // A negative gain is raised to 0.0, the lower end.
    EXPECT_EQ (quiet.gain, 0.0f);
}

TEST (CategoryProfile, LfoShapeOfTheRhythmicBanks)
{
    for (int identity = 0; identity < corvessa::numSoundIdentities; ++identity)
    {
        auto rhythmic = markedPatch();
        corvessa::applyEvolvingCategoryProfile (rhythmic, "Rhythmic", identity);
        // Rhythmic banks always use LFO shape 3 with the delay on, while Motion cycles shapes as
        // identity mod 4.
        EXPECT_EQ (rhythmic.lfo1Shape, 3) << identity;
        EXPECT_TRUE (rhythmic.delayEnabled) << identity;

        auto motion = markedPatch();
        corvessa::applyEvolvingCategoryProfile (motion, "Motion", identity);
        EXPECT_EQ (motion.lfo1Shape, identity % 4) << identity;
    }

    // Motion, c = 5, i = 3: rate index (5 + 3) mod 6 = 2 -> 0.25 Hz;
    // p = ((21 + 25 + 4) mod 19) / 18 = 12 / 18, depth 0.11 + 0.12 * 0.6666667 = 0.19.
    auto motion = markedPatch();
    corvessa::applyEvolvingCategoryProfile (motion, "Motion", 3);
    // 0.25 is taken from a fixed list, so it compares exactly.
    EXPECT_EQ (motion.lfo1Rate, 0.25f);
    EXPECT_FLOAT_EQ (motion.lfo1Depth, 0.19f);
}

TEST (CategoryProfile, BassKeepsItsSecondOscillatorClose)
{
    // Intervals of eight or more semitones either way, such as 8, 12 and 19, fall back to unison
    // with the first oscillator; seven or fewer semitones, and 0, are kept.
    const std::pair<int, int> cases[] = {{12, 0}, {-12, 0}, {19, 0}, {8, 0}, {-8, 0}, {7, 7}, {-7, -7}, {0, 0}};
    for (const auto& [coarse, expected] : cases)
    {
        auto patch = markedPatch();
        patch.osc2Coarse = coarse;
        patch.filterMode = 2;
        patch.delayMix = 0.3f;
        corvessa::applyEvolvingCategoryProfile (patch, "Basses", 4);
        EXPECT_EQ (patch.osc2Coarse, expected) << coarse;
        EXPECT_EQ (patch.filterMode, 0);
        // The other Basses rules: filter mode forced to 0, spread limited to 12, and a delay mix
        // of 0.3 brought to 0.09.
        EXPECT_EQ (patch.unisonVoices, 4);     // 8 limited to 1..4
        EXPECT_EQ (patch.unisonSpread, 12.0f); // 20 limited to 12
        EXPECT_EQ (patch.delayMix, 0.09f);
        EXPECT_FLOAT_EQ (patch.reverbMix, 0.045f); // 0.045 + 0.025 (4 mod 4)
    }
}

TEST (CategoryProfile, UnisonLimitsAndCategoryExtras)
{
    struct Case
    {
        const char* category;
        int identity;
        int startUnison;
        int unison;
    };
    // Pads raise unison to at least 4 and keep 8. Leads hold 1 to 6, so 8 becomes 6 and 0 becomes
    // 1. Plucks and Bells & Mallets cap at 4 but keep 3. Keys keep 8.
    const Case cases[] = {
        {"Pads", 0, 2, 4},   {"Pads", 0, 8, 8},   {"Leads", 1, 8, 6},           {"Leads", 1, 0, 1},
        {"Plucks", 2, 8, 4}, {"Plucks", 2, 3, 3}, {"Bells & Mallets", 3, 8, 4}, {"Keys", 4, 8, 8},
    };
    for (const auto& c : cases)
    {
        auto patch = markedPatch();
        patch.unisonVoices = c.startUnison;
        corvessa::applyEvolvingCategoryProfile (patch, c.category, c.identity);
        EXPECT_EQ (patch.unisonVoices, c.unison) << c.category << " from " << c.startUnison;
    }

    // Leads glide only when i mod 4 = 1: i = 1, c = 4: p = ((7 + 20 + 4) mod 19) / 18 = 12 / 18,
    // glide 0.035 + 0.25 * 0.6666667 = 0.2016667.
    auto gliding = markedPatch();
    corvessa::applyEvolvingCategoryProfile (gliding, "Leads", 1);
    EXPECT_FLOAT_EQ (gliding.glideTime, 0.2016667f);
    auto still = markedPatch();
    still.glideTime = 0.5f;
    corvessa::applyEvolvingCategoryProfile (still, "Leads", 2);
    // For identity 2, 2 mod 4 is not 1, so a leftover glide of 0.5 is cleared to 0.
    EXPECT_EQ (still.glideTime, 0.0f);

    // Drones: infinite for every fourth identity, sustain 0.72 + 0.07 (i mod 4) over a drawn 0.3.
    for (int identity : {0, 3, 4, 6})
    {
        auto drone = markedPatch();
        corvessa::applyEvolvingCategoryProfile (drone, "Drones", identity);
        // Identities 0 and 4 become infinite; 3 and 6 do not, and their sustain is 0.93 and 0.86.
        EXPECT_EQ (drone.infinite, identity % 4 == 0) << identity;
        EXPECT_FLOAT_EQ (drone.sustain, 0.72f + 0.07f * (float) (identity % 4)) << identity;
    }

    // Textures and Formants keep the drawn decay and sustain.
    for (const char* category : {"Textures", "Formants"})
    {
        auto patch = markedPatch();
        corvessa::applyEvolvingCategoryProfile (patch, category, 5);
        EXPECT_EQ (patch.decay, 9.0f) << category;
        EXPECT_EQ (patch.sustain, 0.3f) << category;
        // Textures and Formants still set their own attack, so only decay and sustain are carried
        // over.
        EXPECT_NE (patch.attack, 9.0f) << category;
    }

    // FX: every fourth transition is a hit with an instant attack and almost no sustain.
    auto hit = markedPatch();
    // 8 mod 4 = 0, so identity 8 is a hit: 3 ms attack, sustain 0.08, delay on.
    corvessa::applyEvolvingCategoryProfile (hit, "FX", 8);
    EXPECT_EQ (hit.attack, 0.003f);
    EXPECT_EQ (hit.sustain, 0.08f);
    EXPECT_TRUE (hit.delayEnabled);
}
