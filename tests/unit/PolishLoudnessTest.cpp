// The loudness polish that finishes generated, inspired and evolved patches.
#include "presets/LoudnessPolish.h"

#include <gtest/gtest.h>

using corvessa::PresetData;

TEST (LoudnessPolish, LevelFloorsAndSustainFloors)
{
    // Gain is raised to its category's floor and capped at 2; the sustained
    // categories hold their sustain within 0.58..1; other categories keep theirs.
    struct Case
    {
        const char* category;
        float PresetData::*field;
        float start;
        float expected;
    };
    constexpr auto gain = &PresetData::gain;
    constexpr auto sustain = &PresetData::sustain;
    // "warm bloom" in lower case expects 1.26, not Warm Bloom's 1.38, so category names match case
    // by case; Formants going from 0.57 to 0.58 shows the sustain floor applies even just below
    // it.
    const Case cases[] = {
        {"Warm Bloom", gain, 1.1f, 1.38f},     {"Deep Night", gain, 1.1f, 1.38f},
        {"Foundations", gain, 1.1f, 1.32f},    {"Slow Drift", gain, 1.1f, 1.32f},
        {"Harmonic Glass", gain, 1.1f, 1.30f}, {"Organic Grain", gain, 1.1f, 1.30f},
        {"Air Motion", gain, 1.1f, 1.28f},     {"Pulse Memory", gain, 1.1f, 1.28f},
        {"Pads", gain, 1.1f, 1.26f},           {"Basses", gain, 0.0f, 1.26f},
        {"warm bloom", gain, 1.1f, 1.26f},     {"User", gain, 1.5f, 1.5f},
        {"Warm Bloom", gain, 2.4f, 2.0f},      {"Pads", gain, 2.4f, 2.0f},
        {"Deep Night", gain, 1.9f, 1.9f},

        {"Pads", sustain, 0.3f, 0.58f},        {"Atmospheres", sustain, 0.1f, 0.58f},
        {"Drones", sustain, 0.0f, 0.58f},      {"Textures", sustain, 0.3f, 0.58f},
        {"Formants", sustain, 0.57f, 0.58f},   {"Pads", sustain, 0.9f, 0.9f},
        {"Drones", sustain, 1.4f, 1.0f},       {"Keys", sustain, 0.3f, 0.3f},
        {"Plucks", sustain, 0.02f, 0.02f},     {"User", sustain, 1.4f, 1.4f},
    };
    for (const auto& c : cases)
    {
        PresetData patch;
        // Only the member under test is set; every other field keeps PresetData's defaults.
        patch.*(c.field) = c.start;
        corvessa::polishFactoryPresetLoudness (patch, c.category);
        // The float comparison is exact, so the expected values must equal the polish's own float
        // constants bit for bit.
        EXPECT_EQ (patch.*(c.field), c.expected)
            << c.category << (c.field == gain ? ": gain from " : ": sustain from ") << c.start;
    }
}

TEST (LoudnessPolish, TurnsOnTheSoftClipAndLimitsTheNoise)
{
    PresetData patch;
    patch.softClipEnabled = false;
    patch.whiteNoiseMix = 0.3f;
    patch.pinkNoiseMix = 0.07f;
    patch.air = 0.9f;
    patch.airTextureAmount = 0.25f;
    // Slot 0 aims at the air texture amount and is expected cleared in full (source, target and
    // amount zero); slot 1 aims elsewhere and is expected to keep its target.
    patch.matrixTarget[0] = 57; // "Air Texture Amount"
    patch.matrixTarget[1] = 50; // "Mist" stays
    corvessa::polishFactoryPresetLoudness (patch, "Pads");

    EXPECT_TRUE (patch.softClipEnabled);
    // Each of the four noise and air levels, set above 0.05, is expected to come back at 0.05.
    EXPECT_EQ (patch.whiteNoiseMix, 0.05f);
    EXPECT_EQ (patch.pinkNoiseMix, 0.05f);
    EXPECT_EQ (patch.air, 0.05f);
    EXPECT_EQ (patch.airTextureAmount, 0.05f);
    EXPECT_EQ (patch.matrixSource[0], 0);
    EXPECT_EQ (patch.matrixTarget[0], 0);
    EXPECT_EQ (patch.matrixAmount[0], 0.0f);
    EXPECT_EQ (patch.matrixTarget[1], 50);
    // Name and category keep their defaults: the category passed in picks the rules but is not
    // written to the patch.
    EXPECT_EQ (patch.name, juce::String ("Ethereal Horizons")); // the category argument is no rename
    EXPECT_EQ (patch.category, juce::String ("All Presets"));
}
