// The inspire generator as a pure function of its seed: values worked out by
// hand from the draws, the range of every field over many patches, the choice
// of category and name, and the noise limit.
#include "presets/Inspire.h"
#include "presets/SoundIdentities.h"
#include "processor/NoiseLimit.h"
#include "processor/ParameterTable.h"
#include "processor/PresetFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace inspireTest
{

using corvessa::PresetData;

namespace
{
float value (const PresetData& preset, const char* key)
{
    const auto* field = corvessa::findPresetField (key);
    return field != nullptr ? corvessa::getPresetFieldParameterValue (preset, *field) : std::nanf ("");
}

const std::set<juce::String>& bankCategories()
{
    static const std::set<juce::String> categories{"Pads",   "Atmospheres", "FX",      "Bells & Mallets", "Leads",
                                                   "Motion", "Plucks",      "Keys",    "Basses",          "Textures",
                                                   "Drones", "Rhythmic",    "Organic", "Formants"};
    return categories;
}

// Many patches from a fixed stream of seeds, for the box text "All Presets".
const std::vector<PresetData>& manyInspired()
{
    static const std::vector<PresetData> patches = []
    {
        std::vector<PresetData> result;
        juce::Random seeds (0x1D5EED);
        for (int n = 1; n <= 400; ++n)
            result.push_back (corvessa::createInspiredPreset (seeds.nextInt64(), "All Presets", n));
        return result;
    }();
    return patches;
}
} // namespace

//==============================================================================
// Worked by hand: r is the generator's next 48-bit state (s * 0x5DEECE66D + 11
// mod 2^48) shifted right by 16 and divided by 2^32, n(k) = (raw * k) >> 32, every
// step rounded to single precision.
TEST (InspireDraws, WorkedFromTheSeed)
{
    struct Case
    {
        juce::int64 seed;
        const char* box;
        const char* field;
        float expected;
    };

    const Case cases[] = {
        // Seed 20240611, no category chosen: archetype n(5) = 0, name n(15), working category n(6),
        // then the voice. Draw 10: noiseColor = 0.34 + r * (0.74 - 0.34) = 0.551303327.
        {20240611, "", "noiseColor", 0.551303327f},
        {20240611, "", "noiseFilterCutoff", 11044.498046875f},
        {20240611, "", "chorusRate", 0.0689027607f},
        // Draw 32: n(7) picks one of the three entries of reverb type 2.
        {20240611, "", "reverbType", 2.0f},
        {20240611, "", "reverbSize", 0.798631907f},
        // A delay (draw 38 < 0.55): its type n(7) = 3 picks type 2, and it takes four draws.
        {20240611, "", "delayType", 2.0f},
        // Eight unison copies: the ensemble takes no choice draw; the delay forces the
        // dimension stage, which takes none either.
        {20240611, "", "ensembleRate", 0.302243352f},
        {20240611, "", "dimensionTone", 0.781279087f},
        // glowMix = clamp01 (U(0.12, 0.36) + 0.06 warmth + 0.04 depth) with the first macros.
        {20240611, "", "glowMix", 0.417416632f},
        // The warm archetype's first own draw is motion, which nothing replaces.
        {20240611, "", "motion", 0.344662368f},
        // The second macros follow the archetype's cutoff and unison:
        // tone = M(cutoff; 800, 6200 -> 0.14, 0.95), depth = M(8; 4, 8 -> 0.52, 0.92).
        {20240611, "", "tone", 0.26476419f},
        {20240611, "", "halvane", 0.277062684f},
        {20240611, "", "depth", 0.920000017f},
        {20240611, "", "width", 0.601810098f},
        // chorusAmount = clamp01 (chorusMix * 0.85 + 0.4) with the drawn chorusMix.
        {20240611, "", "chorusAmount", 0.634242773f},
        {20240611, "", "reverbAmount", 0.841822505f},

        // Seed 2249: four copies (an ensemble choice draw: yes), no delay, a narrow first width
        // 0.615 (a dimension choice draw: no) and the second LFO (two draws).
        {2249, "", "lfo2Rate", 0.18615216f},
        {2249, "", "lfo2Depth", 0.067013815f},
        {2249, "", "ensembleAmount", 0.49059552f},
        {2249, "", "dimensionAmount", 0.0f},
        {2249, "", "dimensionTone", 0.835193753f},
        // The motion archetype (1): motion U(0.46, 0.78).
        {2249, "", "motion", 0.478461236f},
        {2249, "", "width", 0.692241132f},

        // A chosen category takes neither category draw.
        {424242, "Pads", "noiseColor", 0.592604399f},
        {424242, "Pads", "reverbType", 1.0f},
        {424242, "Pads", "dimensionTone", 0.785229385f},
        {424242, "Pads", "depth", 0.720000029f},
        {31337, "Warm Bloom", "reverbType", 4.0f},
        {31337, "Warm Bloom", "delayType", 4.0f},
        {31337, "Warm Bloom", "motion", 0.417797625f},
    };

    for (const auto& c : cases)
    {
        const auto patch = corvessa::createInspiredPreset (c.seed, c.box, 1);
        EXPECT_EQ (value (patch, c.field), c.expected) << c.seed << ": " << c.field;
    }
}

// The delay chance: after the archetype, the name, the category (only when the
// box chooses none) and the 34 rows up to the first LFO's depth, the next draw
// r gives a delay when r < 0.55, whose type is then the following draw n(7) of
// 0, 0, 1, 2, 3, 4, 5. Nothing later sets the delay type.
TEST (InspireDraws, ADelayIsDrawnWhenItsChanceFallsBelowFiftyFivePercent)
{
    const int typeChoices[] = {0, 0, 1, 2, 3, 4, 5};
    int justBelow = 0, justAbove = 0;

    for (const auto* box : {"", "Pads"})
        for (juce::int64 seed = 1; seed <= 300; ++seed)
        {
            juce::Random draws (seed);
            const int before = juce::String (box).isEmpty() ? 3 : 2;
            for (int d = 0; d < before + 34; ++d)
                draws.nextInt();
            const auto r = draws.nextFloat();
            const auto type = typeChoices[draws.nextInt (7)];

            const auto patch = corvessa::createInspiredPreset (seed, box, 1);
            EXPECT_EQ (patch.delayType, r < 0.55f ? type : 0) << "seed " << seed << " \"" << box << "\", r " << r;

            if (type != 0)
            {
                justBelow += r >= 0.5f && r < 0.55f;
                justAbove += r >= 0.55f && r < 0.6f;
            }
        }

    // The seeds reach both sides of the line, where a delay would show its type.
    EXPECT_GT (justBelow, 0);
    EXPECT_GT (justAbove, 0);
}

TEST (InspireDraws, CategoryAndIdentityAreTheLastDraws)
{
    struct Case
    {
        juce::int64 seed;
        const char* box;
        const char* category; // n(14) after the archetype, unless chosen
        int identity;         // n(20), the very last draw
        float gain;           // the category's level floor lifts the drawn 0.82..1
    };
    const Case cases[] = {
        {20240611, "", "Organic", 12, 1.26f},           {777, "User", "Drones", 19, 1.26f},
        {2249, "Favourites", "Drones", 17, 1.26f},      {424242, "Pads", "Pads", 4, 1.26f},
        {31337, "Warm Bloom", "Warm Bloom", 13, 1.38f},
    };

    for (const auto& c : cases)
    {
        const auto patch = corvessa::createInspiredPreset (c.seed, c.box, 5);
        const auto& design = corvessa::getSoundIdentities()[(size_t) c.identity];
        EXPECT_EQ (patch.category, juce::String (c.category)) << c.seed;
        EXPECT_EQ (patch.name, juce::String (c.category) + " Inspired 5") << c.seed;
        EXPECT_EQ (patch.oscMix, design.oscMix) << c.seed;
        EXPECT_EQ (patch.osc2Fine, design.osc2Fine) << c.seed;
        EXPECT_EQ (patch.waveType, design.waveType) << c.seed;
        EXPECT_EQ (patch.gain, c.gain) << c.seed;
        EXPECT_EQ (patch.seed, c.seed);
    }
}

TEST (InspireDraws, SameSeedSamePatch)
{
    const auto a = corvessa::createInspiredPreset (987654321, "Textures", 3);
    const auto b = corvessa::createInspiredPreset (987654321, "Textures", 3);
    for (const auto& field : corvessa::getPresetFields())
    {
        if (field.mirrorsParameter())
        {
            EXPECT_EQ (corvessa::getPresetFieldParameterValue (a, field),
                       corvessa::getPresetFieldParameterValue (b, field))
                << field.key;
        }
    }
    EXPECT_EQ (a.name, b.name);
}

//==============================================================================
// Where every field of an inspired patch can end, worked out from the draws, the
// archetypes, the 20 identities, the 14 category profiles and the polish.
TEST (InspireRanges, EveryFieldWithinItsWorkedRange)
{
    struct Bounds
    {
        float lo;
        float hi;
    };

    // clang-format off
    const std::map<juce::String, Bounds> ranges {
        // Macros: the second derivation from the archetype, the noise limit on Air.
        { "halvane", { 0.16f, 0.92f } }, { "drift", { 0.2f, 1.0f } },     { "tone", { 0.14f, 0.95f } },
        { "motion", { 0.18f, 0.78f } },  { "depth", { 0.52f, 0.92f } },   { "width", { 0.42f, 0.98f } },
        { "space", { 0.48f, 0.96f } },   { "air", { 0.05f, 0.05f } },     { "warmth", { 0.18f, 0.94f } },
        { "morphMode", { 7, 7 } },        { "infinite", { 0, 1 } },         { "breathe", { 0, 1 } },
        { "chorus", { 1, 1 } },           { "ensemble", { 0, 1 } },         { "dimension", { 0, 1 } },
        { "reverb", { 1, 1 } },           { "sparkleGlowEnabled", { 0, 1 } },
        { "chorusAmount", { 0.6f, 0.8f } },       { "ensembleAmount", { 0.0f, 0.72f } },
        { "dimensionAmount", { 0.0f, 0.7f } },    { "reverbAmount", { 0.65f, 0.87f } },
        { "sparkleAmount", { 0.11f, 0.62f } },    { "glowAmount", { 0.13f, 0.36f } },
        { "sparkleColor", { 0.35f, 1.0f } },      { "sparkleMotion", { 0.12f, 1.0f } },
        { "sparkleMix", { 0.12f, 0.44f } },       { "glowWarmth", { 0.4f, 1.0f } },
        { "glowBloom", { 0.18f, 0.86f } },        { "glowMix", { 0.12f, 0.46f } },
        // Oscillators: the identity, the bass profile on the interval.
        { "waveType", { 0, 4 } },  { "osc2WaveType", { 0, 4 } },  { "osc1Coarse", { 0, 0 } },
        { "osc2Coarse", { -12, 24 } },  { "pulseWidth", { 0.22f, 0.738f } },  { "pwmEnabled", { 0, 1 } },
        { "osc1Fine", { -1.75f, 1.75f } },  { "osc2Fine", { -5.0f, 5.0f } },  { "oscMix", { 0.27f, 0.72f } },
        // Level: every bank category has the floor 1.26 and the drawn gain stays below it.
        { "gain", { 1.26f, 1.26f } },  { "softClipEnabled", { 1, 1 } },
        // Envelope and filter: archetypes, then the category profiles.
        { "attack", { 0.003f, 4.55f } },  { "decay", { 0.14f, 4.4f } },  { "sustain", { 0.02f, 1.0f } },
        { "release", { 0.12f, 8.8f } },   { "velocityToAmp", { 0.0f, 0.8f } },  { "velocityToFilter", { 0.0f, 0.56f } },
        { "cutoff", { 620.0f, 12100.0f } },  { "resonance", { 0.04f, 0.9f } },  { "filterEnvAmount", { 0.04f, 0.4f } },
        { "filterDrive", { 0.0f, 0.85f } },  { "filterKeyTrack", { 0.1f, 0.45f } },  { "filterBypass", { 0, 0 } },
        { "filterMode", { 0, 2 } },  { "filterModel", { 0, 1 } },  { "filterSlope", { 0, 1 } },
        { "glideTime", { 0.0f, 0.285f } },
        { "whiteNoiseMix", { 0.008f, 0.05f } },  { "pinkNoiseMix", { 0.015f, 0.05f } },
        { "noiseColor", { 0.34f, 0.74f } },  { "noiseFilterCutoff", { 5200.0f, 14000.0f } },
        { "unisonVoices", { 1, 8 } },  { "unisonSpread", { 0.0f, 32.0f } },  { "unisonPhaseWidth", { 0.12f, 0.84f } },
        { "unisonRandomPhaseEnabled", { 0, 1 } },
        // Effects: drawn settings kept, mixes from the identity.
        { "chorusRate", { 0.06f, 0.45f } },  { "chorusDepth", { 0.36f, 0.78f } },  { "chorusMix", { 0.0f, 0.235f } },
        { "ensembleRate", { 0.05f, 0.34f } },  { "ensembleDepth", { 0.28f, 0.82f } },
        { "ensembleSpread", { 0.38f, 0.96f } },  { "ensembleMix", { 0.0f, 0.21f } },
        { "dimensionRate", { 0.06f, 0.38f } },  { "dimensionDepth", { 0.22f, 0.78f } },
        { "dimensionSpread", { 0.42f, 0.96f } },  { "dimensionTone", { 0.42f, 0.88f } },  { "dimensionMix", { 0.0f, 0.2f } },
        { "delayEnabled", { 0, 1 } },  { "delayType", { 0, 5 } },  { "delayTime", { 0.125f, 1.0f } },
        { "delayFeedback", { 0.12f, 0.39f } },  { "delayMix", { 0.0f, 0.16f } },
        { "reverbType", { 1, 5 } },  { "reverbSize", { 0.58f, 0.95f } },  { "reverbDamp", { 0.28f, 0.72f } },
        { "reverbMix", { 0.045f, 0.52f } },
        // LFOs: the first drawn or set by the rhythmic profiles, the third never drawn.
        { "lfo1Rate", { 0.025f, 0.667f } },  { "lfo1Depth", { 0.07f, 0.24f } },  { "lfo1Phase", { 0, 0 } },
        { "lfo1Smooth", { 0.08f, 0.08f } },  { "lfo1Bend", { 0.5f, 0.5f } },  { "lfo1Bias", { 0.5f, 0.5f } },
        { "lfo1Target", { 0, 0 } },  { "lfo1Shape", { 0, 3 } },
        { "lfo2Enabled", { 0, 1 } },  { "lfo2Rate", { 0.04f, 0.22f } },  { "lfo2Depth", { 0.0f, 0.07f } },
        { "lfo2Phase", { 0, 0 } },  { "lfo2Smooth", { 0.08f, 0.08f } },  { "lfo2Bend", { 0.5f, 0.5f } },
        { "lfo2Bias", { 0.5f, 0.5f } },  { "lfo2Target", { 0, 0 } },  { "lfo2Shape", { 0, 0 } },
        { "lfo3Rate", { 0.16f, 0.16f } },  { "lfo3Depth", { 0.08f, 0.08f } },  { "lfo3Phase", { 0, 0 } },
        { "lfo3Smooth", { 0.08f, 0.08f } },  { "lfo3Bend", { 0.5f, 0.5f } },  { "lfo3Bias", { 0.5f, 0.5f } },
        { "lfo3Shape", { 0, 0 } },
        // Matrix: two routes from the identity, a route to the air texture dropped.
        { "matrix1Source", { 0, 3 } },  { "matrix1Target", { 0, 59 } },  { "matrix1Amount", { -0.14f, 0.14f } },
        { "matrix2Source", { 0, 7 } },  { "matrix2Target", { 0, 59 } },  { "matrix2Amount", { 0.0f, 0.21f } },
        // Engines from the identity (the organic profile on the second mode).
        { "engine1Mode", { 0, 4 } },  { "engine2Mode", { 0, 4 } },  { "engine3Mode", { 0, 4 } },
        { "engine1Mix", { 0.34f, 0.56f } },  { "engine2Mix", { 0.27f, 0.27f } },  { "engine3Mix", { 0.12f, 0.288f } },
        // Random sources, filter stages and the extra envelopes keep their defaults.
        { "rnd1Rate", { 0.18f, 0.18f } },  { "rnd2Rate", { 0.1f, 0.1f } },  { "rnd3Rate", { 0.06f, 0.06f } },
        { "rnd1Depth", { 0.2f, 0.2f } },  { "rnd2Depth", { 0.14f, 0.14f } },  { "rnd3Depth", { 0.1f, 0.1f } },
        { "rnd1Smooth", { 0.3f, 0.3f } },  { "rnd2Smooth", { 0.34f, 0.34f } },  { "rnd3Smooth", { 0.38f, 0.38f } },
        { "rnd1Bias", { 0.5f, 0.5f } },  { "rnd2Bias", { 0.5f, 0.5f } },  { "rnd3Bias", { 0.5f, 0.5f } },
        { "filter1Mode", { 3, 3 } },  { "filter2Mode", { 1, 1 } },  { "filter3Mode", { 2, 2 } },
        { "env2Attack", { 0.35f, 0.35f } },  { "env2Decay", { 0.6f, 0.6f } },  { "env2Sustain", { 0.72f, 0.72f } },
        { "env2Release", { 1.8f, 1.8f } },  { "env3Attack", { 1.2f, 1.2f } },  { "env3Decay", { 0.9f, 0.9f } },
        { "env3Sustain", { 0.66f, 0.66f } },  { "env3Release", { 2.9f, 2.9f } },
        // Hidden layers: drawn from the first macros, some set by the archetype, then the identity.
        { "auraCharacter", { 0, 3 } },  { "auraAmount", { 0.1f, 0.3f } },  { "auraMorph", { 0.1f, 0.58f } },
        { "auraRate", { 0.018f, 0.22f } },  { "harmonicGlowAmount", { 0.08f, 0.52f } },  { "harmonicTilt", { 0.22f, 0.86f } },
        { "airTextureAmount", { 0.05f, 0.05f } },  { "airTextureColor", { 0.28f, 0.96f } },
        { "env2Amount", { 0.14f, 0.49f } },  { "env2Rate", { 0.18f, 0.63f } },
        { "env3Amount", { 0.12f, 0.54f } },  { "env3Rate", { 0.08f, 0.48f } },
        { "internalMotion1", { 0.06f, 0.47f } },  { "internalMotion2", { 0.05f, 0.46f } },
        { "internalMotion3", { 0.06f, 0.48f } },  { "slowDriftAmount", { 0.04f, 0.46f } },
        { "voiceVariation", { 0.05f, 0.39f } },
    };
    // clang-format on

    for (const auto& field : corvessa::getPresetFields())
    {
        if (!field.mirrorsParameter())
            continue;

        const juce::String key (field.key);
        const bool unusedRoute = field.route >= 2; // routes 3..12 are always cleared
        const auto found = ranges.find (key);
        ASSERT_TRUE (unusedRoute || found != ranges.end()) << "no range for " << field.key;
        const Bounds bounds = unusedRoute ? Bounds{0.0f, 0.0f} : found->second;
        const float slack = 1.0e-5f * std::max (1.0f, std::abs (bounds.hi));

        float lowest = INFINITY, highest = -INFINITY;
        for (const auto& patch : manyInspired())
        {
            const float v = corvessa::getPresetFieldParameterValue (patch, field);
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
        }

        EXPECT_GE (lowest, bounds.lo - slack) << field.key;
        EXPECT_LE (highest, bounds.hi + slack) << field.key;
        if (bounds.lo < bounds.hi)
        {
            EXPECT_LT (lowest, highest) << field.key << " never varies";
        }
    }
}

TEST (InspireRanges, EveryFieldWithinItsParameterRange)
{
    for (const auto& patch : manyInspired())
    {
        for (const auto& field : corvessa::getPresetFields())
        {
            if (!field.mirrorsParameter())
                continue;
            const auto* spec = corvessa::findParameterSpec (field.key);
            ASSERT_NE (spec, nullptr) << field.key;
            const float v = corvessa::getPresetFieldParameterValue (patch, field);
            EXPECT_GE (v, spec->minimum) << patch.name << ": " << field.key;
            EXPECT_LE (v, spec->maximum) << patch.name << ": " << field.key;
        }
    }
}

TEST (InspireRanges, NoiseLimitHolds)
{
    for (const auto& patch : manyInspired())
    {
        EXPECT_LE (patch.whiteNoiseMix, 0.05f);
        EXPECT_LE (patch.pinkNoiseMix, 0.05f);
        EXPECT_LE (patch.air, 0.05f);
        EXPECT_LE (patch.airTextureAmount, 0.05f);
        for (auto target : patch.matrixTarget)
            EXPECT_TRUE (target != 15 && target != 16 && target != 51 && target != 57) << patch.name;

        // Applying the limit again changes nothing.
        auto limited = patch;
        corvessa::enforcePresetNoiseAmountLimit (limited);
        EXPECT_EQ (limited.matrixSource, patch.matrixSource);
        EXPECT_EQ (limited.matrixAmount, patch.matrixAmount);
    }
}

//==============================================================================
TEST (InspireCategory, BoxTextChoosesTheCategory)
{
    struct Case
    {
        const char* box;
        const char* category; // nullptr: one of the bank categories, drawn
        float gainFloor;
    };
    const Case cases[] = {
        {"Pads", "Pads", 1.26f},
        {"Formants", "Formants", 1.26f},
        // A category of the user's own, with and without a level floor of its own.
        {"Warm Bloom", "Warm Bloom", 1.38f},
        {"Pulse Memory", "Pulse Memory", 1.28f},
        {"My Sketches", "My Sketches", 1.26f},
        // The entries that show everything choose nothing.
        {"All Presets", nullptr, 1.26f},
        {"All Pads", nullptr, 1.26f},
        {"User", nullptr, 1.26f},
        {"Favourites", nullptr, 1.26f},
        {"", nullptr, 1.26f},
    };

    for (const auto& c : cases)
    {
        std::set<juce::String> seen;
        juce::Random seeds (42);
        for (int n = 1; n <= 60; ++n)
        {
            const auto patch = corvessa::createInspiredPreset (seeds.nextInt64(), c.box, n);
            if (c.category != nullptr)
            {
                EXPECT_EQ (patch.category, juce::String (c.category)) << c.box;
            }
            else
            {
                EXPECT_EQ (bankCategories().count (patch.category), 1u) << c.box << " gave " << patch.category;
            }
            EXPECT_EQ (patch.name, patch.category + " Inspired " + juce::String (n)) << c.box;
            EXPECT_GE (patch.gain, c.gainFloor) << c.box;
            EXPECT_TRUE (patch.chorus && patch.reverb && patch.softClipEnabled) << c.box;
            seen.insert (patch.category);
        }
        // Without a choice the category is drawn, not fixed.
        if (c.category == nullptr)
        {
            EXPECT_GE (seen.size(), 8u) << c.box;
        }
    }
}

TEST (InspireCategory, ChosenBankCategoryGetsItsProfile)
{
    juce::Random seeds (7);
    for (int n = 0; n < 40; ++n)
    {
        const auto basses = corvessa::createInspiredPreset (seeds.nextInt64(), "Basses", 1);
        EXPECT_LE (basses.unisonVoices, 4);
        EXPECT_LE (basses.unisonSpread, 12.0f);
        EXPECT_EQ (basses.filterMode, 0);

        const auto rhythmic = corvessa::createInspiredPreset (seeds.nextInt64(), "Rhythmic", 1);
        EXPECT_EQ (rhythmic.lfo1Shape, 3);
        EXPECT_TRUE (rhythmic.delayEnabled);

        const auto pads = corvessa::createInspiredPreset (seeds.nextInt64(), "Pads", 1);
        EXPECT_GE (pads.sustain, 0.58f);
        EXPECT_GE (pads.unisonVoices, 4);
    }
}

TEST (InspireCategory, OnlyTheEverythingEntriesChooseNothing)
{
    for (const auto* box : {"All Presets", "All Pads", "User", "Favourites", ""})
        EXPECT_FALSE (corvessa::namesParticularCategory (box)) << box;
    for (const auto* box : {"Pads", "all presets", "Favourites ", "Warm Bloom"})
        EXPECT_TRUE (corvessa::namesParticularCategory (box)) << box;
}
} // namespace inspireTest
