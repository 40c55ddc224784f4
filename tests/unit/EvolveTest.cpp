// The evolve generator: values worked out by hand from the draws, how far every
// field may move in each engine mode, what must never change, the category and
// name, and the processor members with their shared name counter.
#include "presets/Evolve.h"
#include "presets/FactoryPresets.h"
#include "presets/LoudnessPolish.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFields.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace evolveTest
{

using corvessa::PresetData;

namespace
{
// A key that is not a preset field gives NaN, and every comparison against NaN fails, so a
// misspelt key fails the test instead of passing quietly.
float value (const PresetData& preset, const char* key)
{
    const auto* field = corvessa::findPresetField (key);
    return field != nullptr ? corvessa::getPresetFieldParameterValue (preset, *field) : std::nanf ("");
}

//==============================================================================
// How far a field may move in one evolve: up to `amount` either way, kept in
// lo..hi, plus up to `lift` when a layer is boosted by chance.
struct Variation
{
    // The largest nudge either way; the result is kept inside lo..hi.
    float amount;
    float lo;
    float hi;
    // Zero means no boost. Only the morph entries for auraAmount, harmonicGlowAmount and
    // airTextureAmount set a lift.
    float lift = 0.0f;
};

using VariationTable = std::map<juce::String, Variation>;

// Starts from the fields that both modes nudge, then adds the mode's own entries with operator[],
// so a mode entry replaces a shared one with the same key. In morph mode dimensionMix,
// ensembleAmount and dimensionAmount are left out here; the stage checks in expectOneEvolveOf
// handle them instead.
VariationTable variations (bool classic)
{
    // clang-format off
    VariationTable table {
        { "osc1Fine", { 0.8f, -2.5f, 2.5f } },  { "osc2Fine", { 1.2f, -5.0f, 5.0f } },
        { "oscMix", { 0.14f, 0.28f, 0.78f } },  { "gain", { 0.04f, 0.6f, 1.65f } },
        { "pulseWidth", { 0.04f, 0.38f, 0.62f } },
        { "attack", { 0.35f, 0.65f, 2.8f } },  { "decay", { 0.3f, 0.8f, 2.8f } },
        { "sustain", { 0.05f, 0.68f, 1.0f } },  { "release", { 0.5f, 1.4f, 4.6f } },
        { "cutoff", { 1300.0f, 700.0f, 7200.0f } },  { "resonance", { 0.11f, 0.03f, 0.54f } },
        { "filterEnvAmount", { 0.05f, 0.04f, 0.32f } },  { "filterDrive", { 0.12f, 0.0f, 0.85f } },
        { "filterKeyTrack", { 0.05f, 0.1f, 0.45f } },  { "unisonSpread", { 4.8f, 8.0f, 34.0f } },
        { "chorusRate", { 0.05f, 0.06f, 0.45f } },  { "chorusDepth", { 0.08f, 0.28f, 0.68f } },
        { "chorusMix", { 0.08f, 0.12f, 0.52f } },
        { "ensembleRate", { 0.04f, 0.02f, 0.55f } },  { "ensembleDepth", { 0.1f, 0.22f, 0.92f } },
        { "ensembleSpread", { 0.1f, 0.32f, 1.0f } },  { "ensembleMix", { 0.08f, 0.12f, 0.62f } },
        { "dimensionRate", { 0.05f, 0.02f, 0.55f } },  { "dimensionDepth", { 0.1f, 0.2f, 0.92f } },
        { "dimensionSpread", { 0.1f, 0.3f, 1.0f } },  { "dimensionTone", { 0.1f, 0.2f, 1.0f } },
        { "sparkleColor", { 0.1f, 0.16f, 1.0f } },  { "sparkleMotion", { 0.1f, 0.0f, 0.82f } },
        { "sparkleMix", { 0.08f, 0.06f, 0.46f } },  { "glowWarmth", { 0.1f, 0.18f, 1.0f } },
        { "glowBloom", { 0.1f, 0.04f, 0.78f } },  { "glowMix", { 0.08f, 0.06f, 0.48f } },
        { "reverbSize", { 0.08f, 0.58f, 0.95f } },  { "reverbMix", { 0.09f, 0.16f, 0.62f } },
        { "lfo1Rate", { 0.04f, 0.025f, 0.28f } },  { "lfo1Depth", { 0.04f, 0.045f, 0.2f } },
        { "lfo3Rate", { 0.08f, 0.05f, 0.6f } },  { "lfo3Depth", { 0.1f, 0.02f, 0.72f } },
        { "lfo3Phase", { 0.18f, 0.0f, 1.0f } },  { "lfo3Smooth", { 0.08f, 0.0f, 0.55f } },
        { "lfo3Bend", { 0.1f, 0.18f, 0.82f } },  { "lfo3Bias", { 0.08f, 0.2f, 0.8f } },
        { "rnd1Rate", { 0.08f, 0.02f, 0.4f } },  { "rnd2Rate", { 0.06f, 0.01f, 0.3f } },
        { "rnd3Rate", { 0.04f, 0.005f, 0.24f } },  { "rnd1Depth", { 0.1f, 0.0f, 0.44f } },
        { "rnd2Depth", { 0.1f, 0.0f, 0.38f } },  { "rnd3Depth", { 0.08f, 0.0f, 0.3f } },
        { "rnd1Smooth", { 0.12f, 0.0f, 0.86f } },  { "rnd2Smooth", { 0.12f, 0.0f, 0.9f } },
        { "rnd3Smooth", { 0.12f, 0.0f, 0.92f } },  { "rnd1Bias", { 0.08f, 0.25f, 0.75f } },
        { "rnd2Bias", { 0.08f, 0.25f, 0.75f } },  { "rnd3Bias", { 0.08f, 0.25f, 0.75f } },
        { "engine1Mix", { 0.1f, 0.16f, 0.7f } },  { "engine2Mix", { 0.1f, 0.1f, 0.62f } },
        { "engine3Mix", { 0.08f, 0.08f, 0.52f } },
        { "env2Attack", { 0.25f, 0.05f, 3.5f } },  { "env2Decay", { 0.25f, 0.08f, 3.8f } },
        { "env2Sustain", { 0.08f, 0.2f, 1.0f } },  { "env2Release", { 0.35f, 0.1f, 6.0f } },
        { "env3Attack", { 0.35f, 0.08f, 7.0f } },  { "env3Decay", { 0.3f, 0.08f, 5.0f } },
        { "env3Sustain", { 0.08f, 0.2f, 1.0f } },  { "env3Release", { 0.45f, 0.2f, 8.0f } },
    };

    const VariationTable classicOnly {
        { "halvane", { 0.14f, 0.16f, 0.96f } },  { "drift", { 0.16f, 0.14f, 0.96f } },
        { "tone", { 0.12f, 0.12f, 0.94f } },  { "motion", { 0.14f, 0.12f, 0.96f } },
        { "depth", { 0.12f, 0.24f, 0.98f } },  { "width", { 0.14f, 0.24f, 0.98f } },
        { "space", { 0.14f, 0.24f, 0.98f } },  { "air", { 0.12f, 0.1f, 0.98f } },
        { "warmth", { 0.12f, 0.1f, 0.94f } },
        { "chorusAmount", { 0.14f, 0.3f, 0.92f } },  { "ensembleAmount", { 0.14f, 0.0f, 0.72f } },
        { "dimensionAmount", { 0.14f, 0.0f, 0.72f } },  { "reverbAmount", { 0.14f, 0.34f, 0.96f } },
        { "sparkleAmount", { 0.12f, 0.0f, 0.78f } },  { "glowAmount", { 0.12f, 0.0f, 0.86f } },
        { "dimensionMix", { 0.08f, 0.1f, 0.58f } },
    };

    // Ensemble and dimension amounts and the dimension mix follow the stage
    // switches in this mode; expectAllowedChanges checks them.
    const VariationTable morphOnly {
        { "halvane", { 0.1f, 0.18f, 0.94f } },  { "drift", { 0.12f, 0.18f, 0.92f } },
        { "tone", { 0.08f, 0.18f, 0.9f } },  { "motion", { 0.1f, 0.16f, 0.92f } },
        { "depth", { 0.09f, 0.3f, 0.96f } },  { "width", { 0.08f, 0.42f, 0.98f } },
        { "space", { 0.08f, 0.42f, 0.98f } },  { "air", { 0.08f, 0.14f, 0.96f } },
        { "warmth", { 0.08f, 0.14f, 0.9f } },
        { "chorusAmount", { 0.1f, 0.38f, 0.92f } },  { "reverbAmount", { 0.1f, 0.42f, 0.96f } },
        { "sparkleAmount", { 0.14f, 0.0f, 0.86f } },  { "glowAmount", { 0.12f, 0.06f, 0.92f } },
        { "auraAmount", { 0.08f, 0.06f, 0.52f, 0.2f } },  { "auraMorph", { 0.08f, 0.04f, 0.54f } },
        { "auraRate", { 0.025f, 0.008f, 0.22f } },  { "harmonicGlowAmount", { 0.07f, 0.02f, 0.44f, 0.22f } },
        { "harmonicTilt", { 0.1f, 0.18f, 0.9f } },  { "airTextureAmount", { 0.08f, 0.02f, 0.42f, 0.24f } },
        { "airTextureColor", { 0.1f, 0.1f, 0.96f } },  { "env2Amount", { 0.08f, 0.08f, 0.58f } },
        { "env2Rate", { 0.1f, 0.08f, 0.92f } },  { "env3Amount", { 0.08f, 0.06f, 0.52f } },
        { "env3Rate", { 0.1f, 0.04f, 0.82f } },  { "internalMotion1", { 0.14f, 0.02f, 0.72f } },
        { "internalMotion2", { 0.14f, 0.02f, 0.68f } },  { "internalMotion3", { 0.14f, 0.02f, 0.68f } },
        { "slowDriftAmount", { 0.08f, 0.02f, 0.42f } },  { "voiceVariation", { 0.08f, 0.02f, 0.4f } },
    };
    // clang-format on

    for (const auto& [key, variation] : classic ? classicOnly : morphOnly)
        table[key] = variation;
    // The table is returned by value, and every call builds it again.
    return table;
}

// What the polish does to a field afterwards; every map is monotonic, so it
// maps the ends of an interval to the ends of the result's interval.
float polished (const juce::String& key, float x, const juce::String& category)
{
    // Gain is raised to the floor for the result's category, then held to 0..2.
    if (key == "gain")
        return juce::jlimit (0.0f, 2.0f, std::max (corvessa::getCategoryGainFloor (category), x));
    // Sustain is held to at least 0.58 only in these five categories; other categories keep x.
    if (key == "sustain" && (category == "Pads" || category == "Atmospheres" || category == "Drones" ||
                             category == "Textures" || category == "Formants"))
        return std::min (1.0f, std::max (0.58f, x));
    // The noise-like fields are capped at 0.05, and zero or negative values become 0.
    if (key == "air" || key == "airTextureAmount" || key == "whiteNoiseMix" || key == "pinkNoiseMix")
        return x > 0.0f ? std::min (x, 0.05f) : 0.0f;
    return x;
}

// lo is tested first, then hi, as in the generator's nudge. For example, limited(0.1, 0.18, 0.94)
// = 0.18 and limited(1.2, 0.18, 0.94) = 0.94.
float limited (float x, float lo, float hi) { return x < lo ? lo : std::min (x, hi); }

// Every varied field of `to` lies where `steps` evolves of `from` can take it:
// each evolve widens the interval by the nudge (and lift) and maps its ends
// through the bounds and the polish, all monotonic.
void expectVariedWithin (const PresetData& from, const PresetData& to, bool classic, int steps)
{
    for (const auto& [key, v] : variations (classic))
    {
        const float start = value (from, key.toRawUTF8());
        // The interval starts as the single starting value and widens once per step.
        float low = start, high = start;
        for (int step = 0; step < steps; ++step)
        {
            // The low end moves down by the full amount, is bounded, and is polished using the
            // category of `to`. For a morph halvane of 0.35, one step gives low = limited(0.25,
            // 0.18, 0.94) = 0.25.
            low = polished (key, limited (low - v.amount, v.lo, v.hi), to.category);
            const float raised = limited (high + v.amount, v.lo, v.hi);
            // The lift only raises the top of the interval, capped at 1 before the polish. A
            // boosted layer can therefore only end higher.
            high = polished (key, v.lift > 0.0f ? std::min (1.0f, raised + v.lift) : raised, to.category);
        }
        // The slack grows with the top of the range, so cutoff (hi 7200) gets 0.072 while fields
        // that end near 1 get 1e-5.
        const float slack = 1.0e-5f * std::max (1.0f, std::abs (v.hi));
        const float result = value (to, key.toRawUTF8());
        EXPECT_GE (result, low - slack) << key << " from " << start;
        EXPECT_LE (result, high + slack) << key << " from " << start;
    }
}

// Discrete settings may take one of these values, whatever they held before.
struct Choices
{
    // lo and hi are inclusive bounds on the value a discrete setting may take after one evolve.
    int lo;
    int hi;
};

std::map<juce::String, Choices> choices (bool classic)
{
    // chorus and reverb allow only 1, so both must be on after every evolve. unisonVoices is
    // bounded to 4..8, and the exact jumps are checked in expectOneEvolveOf.
    std::map<juce::String, Choices> table{
        {"sparkleGlowEnabled", {0, 1}}, {"delayType", {0, 5}},    {"reverbType", {0, 5}}, {"waveType", {0, 4}},
        {"osc2WaveType", {0, 4}},       {"lfo1Shape", {0, 3}},    {"lfo2Shape", {0, 3}},  {"lfo3Shape", {0, 3}},
        {"osc2Coarse", {-24, 12}},      {"unisonVoices", {4, 8}}, {"chorus", {1, 1}},     {"reverb", {1, 1}},
    };
    // These discrete settings change only in classic mode.
    const std::map<juce::String, Choices> classicOnly{{"delayEnabled", {0, 1}}, {"lfo2Enabled", {0, 1}}};
    // These discrete settings change only in morph mode, including the stage switches and the
    // breathe and infinite flags.
    const std::map<juce::String, Choices> morphOnly{
        {"engine1Mode", {0, 4}},   {"engine2Mode", {0, 4}}, {"engine3Mode", {0, 4}}, {"filter1Mode", {0, 3}},
        {"filter2Mode", {0, 3}},   {"filter3Mode", {0, 3}}, {"ensemble", {0, 1}},    {"dimension", {0, 1}},
        {"auraCharacter", {0, 3}}, {"breathe", {0, 1}},     {"infinite", {0, 1}},
    };
    for (const auto& [key, c] : classic ? classicOnly : morphOnly)
        table[key] = c;
    return table;
}

// The ends are widened by 1e-6 so that float rounding at a bound still counts as inside.
bool between (float x, float lo, float hi) { return x >= lo - 1.0e-6f && x <= hi + 1.0e-6f; }

// `to` is `from` moved by at most `amount` either way, kept inside lo..hi.
bool nudgedFrom (float from, float to, float amount, float lo, float hi)
{
    // For example, from 0.05 with amount 0.12 inside 0..0.78, the allowed range is 0..0.17.
    return between (to, limited (from - amount, lo, hi), limited (from + amount, lo, hi));
}

// One evolve of `from` changed only what its mode may change, and only as far as allowed.
void expectOneEvolveOf (const PresetData& from, const PresetData& to, bool classic)
{
    // The varied fields are checked here as one-step intervals. The loop below only skips them.
    expectVariedWithin (from, to, classic, 1);

    const auto varied = variations (classic);
    const auto discrete = choices (classic);
    // In morph mode these three follow the stage switches, so they are checked after the loop
    // rather than as plain nudges.
    const std::set<juce::String> stageAmounts{"ensembleAmount", "dimensionAmount", "dimensionMix"};

    for (const auto& field : corvessa::getPresetFields())
    {
        // Fields that do not mirror a parameter are not compared.
        if (!field.mirrorsParameter())
            continue;
        const juce::String key (field.key);
        const float before = corvessa::getPresetFieldParameterValue (from, field);
        const float after = corvessa::getPresetFieldParameterValue (to, field);

        // This field was already checked by expectVariedWithin, or it is a morph stage amount
        // handled below.
        if (varied.count (key) != 0 || (!classic && stageAmounts.count (key) != 0))
            continue;

        if (const auto c = discrete.find (key); c != discrete.end())
        {
            // The interval and the unison size jump to one of a few values.
            if (key == "osc2Coarse" || key == "unisonVoices")
            {
                // An unchanged value passes even when it is not in the list, because a missed
                // chance keeps the old value.
                const std::set<float> jumps =
                    key == "osc2Coarse" ? std::set<float>{-24, -12, -7, 0, 7, 12} : std::set<float>{4, 6, 8};
                EXPECT_TRUE (after == before || jumps.count (after) != 0) << key << " " << after;
            }
            else
            {
                // Any other discrete setting may land anywhere in lo..hi, whatever it held before.
                EXPECT_TRUE (between (after, (float) c->second.lo, (float) c->second.hi)) << key << " " << after;
            }
            continue;
        }

        // Every remaining mirrored field must come back exactly equal.
        EXPECT_EQ (after, before) << key << " must not change " << (classic ? "(classic)" : "(morph)");
    }

    if (!classic)
    {
        // Breathing and the endless hold only switch on, and only for lively or drifting sounds.
        if (to.breathe != from.breathe)
        {
            // breathe may only change from off to on, and only when the result's motion is above
            // 0.58.
            EXPECT_TRUE (to.breathe && to.motion > 0.58f);
        }
        if (to.infinite != from.infinite)
        {
            EXPECT_TRUE (to.infinite && to.drift > 0.76f);
        }

        // A stage that is switched on is heard: its nudged amount, or a fresh one when the
        // nudge left it too quiet. One that is off stays quiet.
        const bool ensembleNudged =
            to.ensembleAmount >= 0.2f && nudgedFrom (from.ensembleAmount, to.ensembleAmount, 0.12f, 0.0f, 0.78f);
        // 0.2 is the least amount a nudge may leave a switched-on ensemble at; anything lower has
        // to be a fresh value.
        if (to.ensemble)
        {
            // The amount passes if it was either nudged and is at least 0.2, or is a fresh value
            // in 0.32..0.52.
            EXPECT_TRUE (ensembleNudged || between (to.ensembleAmount, 0.32f, 0.52f)) << to.ensembleAmount;
        }
        else
        {
            // A switched-off ensemble must be exactly 0, not merely small.
            EXPECT_EQ (to.ensembleAmount, 0.0f);
        }

        // Computed once because both branches below use it.
        const bool mixNudged = nudgedFrom (from.dimensionMix, to.dimensionMix, 0.08f, 0.1f, 0.58f);
        if (to.dimension)
        {
            const bool dimensionNudged = to.dimensionAmount >= 0.18f &&
                                         nudgedFrom (from.dimensionAmount, to.dimensionAmount, 0.12f, 0.0f, 0.76f);
            // A fresh dimension sets the amount and the mix together, so both must lie in their
            // fresh ranges.
            const bool fresh = between (to.dimensionAmount, 0.3f, 0.5f) && between (to.dimensionMix, 0.22f, 0.38f);
            // The nudged path needs both the amount and the mix to be plain nudges. Otherwise the
            // pair must be fresh.
            EXPECT_TRUE ((dimensionNudged && mixNudged) || fresh) << to.dimensionAmount << " " << to.dimensionMix;
        }
        else
        {
            // A switched-off dimension has an amount of exactly 0.
            EXPECT_EQ (to.dimensionAmount, 0.0f);
            // The mix of a switched-off dimension is at most 0.18. It either came from a plain
            // nudge or was pulled down to exactly 0.18.
            EXPECT_TRUE (to.dimensionMix <= 0.18f && (mixNudged || to.dimensionMix == 0.18f)) << to.dimensionMix;
        }
    }

    // chorus, reverb and soft clip must be on after every evolve, in both modes.
    EXPECT_TRUE (to.chorus && to.reverb && to.softClipEnabled);
}

// Checks every mirrored field against its parameter's minimum and maximum. ASSERT_NE returns from
// this helper only, so a field with no spec stops the remaining checks for this patch.
void expectWithinParameterRanges (const PresetData& patch)
{
    for (const auto& field : corvessa::getPresetFields())
    {
        if (!field.mirrorsParameter())
            continue;
        const auto* spec = corvessa::findParameterSpec (field.key);
        ASSERT_NE (spec, nullptr) << field.key;
        const float v = corvessa::getPresetFieldParameterValue (patch, field);
        EXPECT_GE (v, spec->minimum) << field.key;
        EXPECT_LE (v, spec->maximum) << field.key;
    }
}

const PresetData& firstFactoryPreset()
{
    // Built on first use and shared by every test that starts from the first factory preset.
    static const PresetData preset = corvessa::makeFactoryPreset (0, 0);
    return preset;
}
} // namespace

//==============================================================================
// Worked by hand: the seed takes two raw draws (high word first), then the
// nudges in order; a nudge is x = (-a + r * 2a) + v, then lo if x < lo, else min (x, hi).
TEST (EvolveDraws, WorkedFromTheSeed)
{
    // Each case gives a seed, a mode, a field and the exact value worked by hand from that seed's
    // draws.
    struct Case
    {
        juce::int64 seed;
        bool classic;
        const char* field;
        float expected;
    };
    const Case cases[] = {
        // Draw 3 nudges Flux (0.35): morph 0.1 within 0.18..0.94, classic 0.14 within 0.16..0.96.
        {99, false, "halvane", 0.301347137f},
        {99, true, "halvane", 0.281886011f},
        {99, false, "drift", 0.338386983f},
        {99, true, "drift", 0.367849320f},
        // Draw 21 nudges the cutoff (3200) by 1300 within 700..7200, the same in both modes.
        {99, false, "cutoff", 3918.02856f},
        {99, true, "cutoff", 3918.02856f},
        {5150, false, "halvane", 0.427598029f},
        {5150, false, "cutoff", 3046.8779296875f},
        // Draw 46 < 0.14 changes the delay type: (0 + n(5) 4 + 1) mod 6 = 5; draw 50 < 0.14 changes
        // the reverb type: (2 + n(5) 3 + 1) mod 6 = 0.
        {165, false, "delayType", 5.0f},
        {165, false, "reverbType", 0.0f},
        {165, true, "delayType", 5.0f},
    };

    for (const auto& c : cases)
    {
        // Every case gets its own generator, so the draws always start at the beginning of the
        // seed.
        juce::Random rng (c.seed);
        const auto patch = corvessa::evolvePreset (PresetData(), c.classic, rng, 1);
        // The comparison is exact, because the expected values were worked through the same float
        // steps.
        EXPECT_EQ (value (patch, c.field), c.expected) << c.seed << ": " << c.field;
    }

    juce::Random rng (99);
    // The seed of the result is built from the generator's first two raw draws, so it is fixed for
    // generator seed 99.
    EXPECT_EQ (corvessa::evolvePreset (PresetData(), false, rng, 1).seed, 163595911470404945);
}

// The whole order of the steps, worked from the draws: the seed's two raw draws,
// the nine macros, then every nudge, chance and choice in turn. Each step of
// the list below takes its draws from the one generator in the order written;
// a nudge x = (-a + r * 2a) + v is then lo if x < lo, else min (x, hi). Fields
// the polish or a later step of the same mode may move again are not compared.
TEST (EvolveDraws, EveryStepTakesItsDrawsInTheStatedOrder)
{
    // One entry in the model of the draw order. `a` is the nudge amount for a nudge and the chance
    // for the other three kinds.
    struct Step
    {
        enum Kind
        {
            nudge,   // key a lo hi
            flip,    // chance, key inverted
            newType, // chance, key = (key + n(5) + 1) mod 6
            choice   // chance, key = values[n(values.size())]
        } kind;
        const char* key;
        float a = 0.0f, lo = 0.0f, hi = 0.0f;
        std::vector<float> values = {};
    };
    // Builds a nudge step with its amount and bounds.
    const auto n = [] (const char* key, float a, float lo, float hi) { return Step{Step::nudge, key, a, lo, hi}; };
    // Builds a choice step. The chance goes into `a`, and the values are the ones the key may be
    // given.
    const auto pick = [] (float chance, const char* key, std::vector<float> values)
    { return Step{Step::choice, key, chance, 0.0f, 0.0f, std::move (values)}; };
    // The allowed values are five wave types or engine modes, four shapes or filter modes, six
    // intervals and three unison sizes.
    const std::vector<float> five{0, 1, 2, 3, 4}, four{0, 1, 2, 3}, intervals{-24, -12, -7, 0, 7, 12}, unisons{4, 6, 8};

    // clang-format off
    const auto stepsFor = [&] (bool classic)
    {
        std::vector<Step> steps;
        // Appends a group of steps. Groups are added in the same order evolvePreset draws them.
        const auto add = [&steps] (std::initializer_list<Step> more) { steps.insert (steps.end(), more); };
        // The nine macros come first; only their amounts and bounds differ by mode.
        if (classic)
            add ({n ("halvane", 0.14f, 0.16f, 0.96f), n ("drift", 0.16f, 0.14f, 0.96f), n ("tone", 0.12f, 0.12f, 0.94f),
                  n ("motion", 0.14f, 0.12f, 0.96f), n ("depth", 0.12f, 0.24f, 0.98f), n ("width", 0.14f, 0.24f, 0.98f),
                  n ("space", 0.14f, 0.24f, 0.98f), n ("air", 0.12f, 0.1f, 0.98f), n ("warmth", 0.12f, 0.1f, 0.94f)});
        else
            add ({n ("halvane", 0.1f, 0.18f, 0.94f), n ("drift", 0.12f, 0.18f, 0.92f), n ("tone", 0.08f, 0.18f, 0.9f),
                  n ("motion", 0.1f, 0.16f, 0.92f), n ("depth", 0.09f, 0.3f, 0.96f), n ("width", 0.08f, 0.42f, 0.98f),
                  n ("space", 0.08f, 0.42f, 0.98f), n ("air", 0.08f, 0.14f, 0.96f), n ("warmth", 0.08f, 0.14f, 0.9f)});

        // Both modes share this block. The sparkle flip and the delay and reverb type changes sit
        // between nudges, so their draws shift everything after them.
        add ({n ("osc1Fine", 0.8f, -2.5f, 2.5f), n ("osc2Fine", 1.2f, -5.0f, 5.0f), n ("oscMix", 0.14f, 0.28f, 0.78f),
              n ("gain", 0.04f, 0.6f, 1.65f), n ("pulseWidth", 0.04f, 0.38f, 0.62f), n ("attack", 0.35f, 0.65f, 2.8f),
              n ("decay", 0.3f, 0.8f, 2.8f), n ("sustain", 0.05f, 0.68f, 1.0f), n ("release", 0.5f, 1.4f, 4.6f),
              n ("cutoff", 1300.0f, 700.0f, 7200.0f), n ("resonance", 0.11f, 0.03f, 0.54f),
              n ("filterEnvAmount", 0.05f, 0.04f, 0.32f), n ("filterDrive", 0.12f, 0.0f, 0.85f),
              n ("filterKeyTrack", 0.05f, 0.1f, 0.45f), n ("unisonSpread", 4.8f, 8.0f, 34.0f),
              n ("chorusRate", 0.05f, 0.06f, 0.45f), n ("chorusDepth", 0.08f, 0.28f, 0.68f),
              n ("chorusMix", 0.08f, 0.12f, 0.52f), n ("ensembleRate", 0.04f, 0.02f, 0.55f),
              n ("ensembleDepth", 0.1f, 0.22f, 0.92f), n ("ensembleSpread", 0.1f, 0.32f, 1.0f),
              n ("ensembleMix", 0.08f, 0.12f, 0.62f), n ("dimensionRate", 0.05f, 0.02f, 0.55f),
              n ("dimensionDepth", 0.1f, 0.2f, 0.92f), n ("dimensionSpread", 0.1f, 0.3f, 1.0f),
              n ("dimensionTone", 0.1f, 0.2f, 1.0f), n ("dimensionMix", 0.08f, 0.1f, 0.58f),
              Step{Step::flip, "sparkleGlowEnabled", 0.1f}, n ("sparkleColor", 0.1f, 0.16f, 1.0f),
              n ("sparkleMotion", 0.1f, 0.0f, 0.82f), n ("sparkleMix", 0.08f, 0.06f, 0.46f),
              n ("glowWarmth", 0.1f, 0.18f, 1.0f), n ("glowBloom", 0.1f, 0.04f, 0.78f), n ("glowMix", 0.08f, 0.06f, 0.48f),
              Step{Step::newType, "delayType", 0.14f}, n ("reverbSize", 0.08f, 0.58f, 0.95f),
              n ("reverbMix", 0.09f, 0.16f, 0.62f), Step{Step::newType, "reverbType", 0.14f}});

        // The stage amounts follow the effect settings, with amounts and bounds set per mode.
        if (classic)
            add ({n ("chorusAmount", 0.14f, 0.3f, 0.92f), n ("ensembleAmount", 0.14f, 0.0f, 0.72f),
                  n ("dimensionAmount", 0.14f, 0.0f, 0.72f), n ("reverbAmount", 0.14f, 0.34f, 0.96f),
                  n ("sparkleAmount", 0.12f, 0.0f, 0.78f), n ("glowAmount", 0.12f, 0.0f, 0.86f)});
        else
            add ({n ("chorusAmount", 0.1f, 0.38f, 0.92f), n ("ensembleAmount", 0.12f, 0.0f, 0.78f),
                  n ("dimensionAmount", 0.12f, 0.0f, 0.76f), n ("reverbAmount", 0.1f, 0.42f, 0.96f),
                  n ("sparkleAmount", 0.14f, 0.0f, 0.86f), n ("glowAmount", 0.12f, 0.06f, 0.92f)});

        // The modulator, engine mix and envelope nudges are the same in both modes.
        add ({n ("lfo1Rate", 0.04f, 0.025f, 0.28f), n ("lfo1Depth", 0.04f, 0.045f, 0.2f), n ("lfo3Rate", 0.08f, 0.05f, 0.6f),
              n ("lfo3Depth", 0.1f, 0.02f, 0.72f), n ("lfo3Phase", 0.18f, 0.0f, 1.0f), n ("lfo3Smooth", 0.08f, 0.0f, 0.55f),
              n ("lfo3Bend", 0.1f, 0.18f, 0.82f), n ("lfo3Bias", 0.08f, 0.2f, 0.8f), n ("rnd1Rate", 0.08f, 0.02f, 0.4f),
              n ("rnd2Rate", 0.06f, 0.01f, 0.3f), n ("rnd3Rate", 0.04f, 0.005f, 0.24f), n ("rnd1Depth", 0.1f, 0.0f, 0.44f),
              n ("rnd2Depth", 0.1f, 0.0f, 0.38f), n ("rnd3Depth", 0.08f, 0.0f, 0.3f), n ("rnd1Smooth", 0.12f, 0.0f, 0.86f),
              n ("rnd2Smooth", 0.12f, 0.0f, 0.9f), n ("rnd3Smooth", 0.12f, 0.0f, 0.92f), n ("rnd1Bias", 0.08f, 0.25f, 0.75f),
              n ("rnd2Bias", 0.08f, 0.25f, 0.75f), n ("rnd3Bias", 0.08f, 0.25f, 0.75f), n ("engine1Mix", 0.1f, 0.16f, 0.7f),
              n ("engine2Mix", 0.1f, 0.1f, 0.62f), n ("engine3Mix", 0.08f, 0.08f, 0.52f),
              n ("env2Attack", 0.25f, 0.05f, 3.5f), n ("env2Decay", 0.25f, 0.08f, 3.8f),
              n ("env2Sustain", 0.08f, 0.2f, 1.0f), n ("env2Release", 0.35f, 0.1f, 6.0f),
              n ("env3Attack", 0.35f, 0.08f, 7.0f), n ("env3Decay", 0.3f, 0.08f, 5.0f),
              n ("env3Sustain", 0.08f, 0.2f, 1.0f), n ("env3Release", 0.45f, 0.2f, 8.0f)});

        // Classic ends with choices and two flips. Morph nudges the layer settings first, then
        // makes its choices with lower chances.
        if (classic)
            add ({pick (0.42f, "waveType", five), pick (0.42f, "osc2WaveType", five), pick (0.3f, "lfo1Shape", four),
                  pick (0.3f, "lfo2Shape", four), pick (0.3f, "lfo3Shape", four), pick (0.34f, "osc2Coarse", intervals),
                  pick (0.34f, "unisonVoices", unisons), Step{Step::flip, "delayEnabled", 0.3f},
                  Step{Step::flip, "lfo2Enabled", 0.24f}});
        else
            add ({n ("auraAmount", 0.08f, 0.06f, 0.52f), n ("auraMorph", 0.08f, 0.04f, 0.54f),
                  n ("auraRate", 0.025f, 0.008f, 0.22f), n ("harmonicGlowAmount", 0.07f, 0.02f, 0.44f),
                  n ("harmonicTilt", 0.1f, 0.18f, 0.9f), n ("airTextureAmount", 0.08f, 0.02f, 0.42f),
                  n ("airTextureColor", 0.1f, 0.1f, 0.96f), n ("env2Amount", 0.08f, 0.08f, 0.58f),
                  n ("env2Rate", 0.1f, 0.08f, 0.92f), n ("env3Amount", 0.08f, 0.06f, 0.52f),
                  n ("env3Rate", 0.1f, 0.04f, 0.82f), n ("internalMotion1", 0.14f, 0.02f, 0.72f),
                  n ("internalMotion2", 0.14f, 0.02f, 0.68f), n ("internalMotion3", 0.14f, 0.02f, 0.68f),
                  n ("slowDriftAmount", 0.08f, 0.02f, 0.42f), n ("voiceVariation", 0.08f, 0.02f, 0.4f),
                  pick (0.3f, "waveType", five), pick (0.3f, "osc2WaveType", five), pick (0.22f, "engine1Mode", five),
                  pick (0.22f, "engine2Mode", five), pick (0.22f, "engine3Mode", five), pick (0.18f, "lfo1Shape", four),
                  pick (0.18f, "lfo2Shape", four), pick (0.18f, "lfo3Shape", four), pick (0.2f, "filter1Mode", four),
                  pick (0.2f, "filter2Mode", four), pick (0.2f, "filter3Mode", four), pick (0.24f, "osc2Coarse", intervals),
                  pick (0.26f, "unisonVoices", unisons)});
        return steps;
    };
    // clang-format on

    // Moved again afterwards: by the polish (gain, sustain and air in "Pads"), by a
    // later chance of the morph steps (the three layer lifts, the stage amounts).
    const std::set<juce::String> movedAgain{
        "gain",           "sustain",         "air",         "auraAmount", "harmonicGlowAmount", "airTextureAmount",
        "ensembleAmount", "dimensionAmount", "dimensionMix"};

    // Several seeds in both modes, so that chances both hit and miss somewhere across the runs.
    for (const juce::int64 seed : {7, 99, 165, 2024, 31337})
        for (const bool classic : {false, true})
        {
            SCOPED_TRACE (::testing::Message() << "seed " << seed << (classic ? ", classic" : ", morph"));
            const PresetData start;
            // The model uses its own generator with the same seed as the one given to
            // evolvePreset.
            juce::Random draws (seed);
            // One 64-bit draw uses up the two raw draws that evolvePreset spends on the patch
            // seed.
            draws.nextInt64();

            std::map<juce::String, float> expected;
            // Returns the model's value if an earlier step set this key, and otherwise the
            // starting preset's value.
            const auto current = [&] (const char* key)
            { return expected.count (key) != 0 ? expected[key] : value (start, key); };

            for (const auto& step : stepsFor (classic))
            {
                switch (step.kind)
                {
                    case Step::nudge:
                    {
                        // The operations run in the same order as in the generator, so the float
                        // rounding matches within the later tolerance.
                        const auto x = (-step.a + draws.nextFloat() * (2.0f * step.a)) + current (step.key);
                        expected[step.key] = x < step.lo ? step.lo : std::min (x, step.hi);
                        break;
                    }
                    case Step::flip:
                        // The draw is taken even when the switch is not flipped. 1 − value toggles
                        // a 0/1 switch.
                        expected[step.key] =
                            draws.nextFloat() < step.a ? 1.0f - current (step.key) : current (step.key);
                        break;
                    case Step::newType:
                        // A second draw is taken only when the chance hits. Adding 1..5 mod 6
                        // always gives a different type, for example (0 + 4 + 1) mod 6 = 5.
                        expected[step.key] = draws.nextFloat() < step.a
                                                 ? (float) (((int) current (step.key) + draws.nextInt (5) + 1) % 6)
                                                 : current (step.key);
                        break;
                    case Step::choice:
                        // A second draw is taken only when the chance hits, and the pick may equal
                        // the current value.
                        expected[step.key] = draws.nextFloat() < step.a
                                                 ? step.values[(size_t) draws.nextInt ((int) step.values.size())]
                                                 : current (step.key);
                        break;
                }
            }

            // evolvePreset gets a fresh generator with the same seed, so its draws line up with
            // the model's.
            juce::Random rng (seed);
            const auto patch = corvessa::evolvePreset (start, classic, rng, 1);
            for (const auto& [key, want] : expected)
                if (movedAgain.count (key) == 0)
                {
                    // The tolerance is relative above magnitude 1, so cutoff values in the
                    // thousands get a proportionally wider margin.
                    EXPECT_NEAR (value (patch, key.toRawUTF8()), want, 2.0e-6f * std::max (1.0f, std::abs (want)))
                        << key;
                }
        }
}

// Named categories are kept. "All Presets", "All Pads" and an empty category become "Pads". The
// counter passed in becomes the number in the name.
TEST (EvolveDraws, CategoryAndName)
{
    struct Case
    {
        const char* category;
        const char* expected;
    };
    const Case cases[] = {
        {"Keys", "Keys"},
        {"User", "User"},
        {"Favourites", "Favourites"},
        {"Warm Bloom", "Warm Bloom"},
        {"All Presets", "Pads"},
        {"All Pads", "Pads"},
        {"", "Pads"},
    };
    for (const auto& c : cases)
    {
        PresetData current;
        current.category = c.category;
        // A gain of 1.0 may be raised by the category floor, and the last check expects it to end
        // exactly at the floor.
        current.gain = 1.0f;
        juce::Random rng (3);
        // A counter of 12 should give "… Evolved 12".
        const auto patch = corvessa::evolvePreset (current, false, rng, 12);
        EXPECT_EQ (patch.category, juce::String (c.expected)) << c.category;
        EXPECT_EQ (patch.name, juce::String (c.expected) + " Evolved 12") << c.category;
        // The level floor follows the resulting category.
        EXPECT_EQ (patch.gain, corvessa::getCategoryGainFloor (c.expected)) << c.category;
    }
}

//==============================================================================
TEST (EvolveVariation, FirstFactoryPresetStaysNearItself)
{
    for (const bool classic : {false, true})
    {
        // One generator serves all 300 trials, so each trial gets different draws from the same
        // start.
        juce::Random rng (2024);
        for (int trial = 0; trial < 300; ++trial)
        {
            // The trial number is passed as the name counter; the checks do not read the name.
            const auto evolved = corvessa::evolvePreset (firstFactoryPreset(), classic, rng, trial);
            SCOPED_TRACE ((classic ? "classic, trial " : "morph, trial ") + std::to_string (trial));
            expectOneEvolveOf (firstFactoryPreset(), evolved, classic);
            expectWithinParameterRanges (evolved);
        }
    }
}

TEST (EvolveVariation, EveryVariedSettingDoesMove)
{
    for (const bool classic : {false, true})
    {
        // Counts, per key, how many of the trials changed that field.
        std::map<juce::String, int> moves;
        juce::Random rng (77);
        for (int trial = 0; trial < 300; ++trial)
        {
            const auto evolved = corvessa::evolvePreset (firstFactoryPreset(), classic, rng, trial);
            for (const auto& field : corvessa::getPresetFields())
            {
                // A field counts as moved whenever its value differs at all from the first factory
                // preset.
                if (field.mirrorsParameter() &&
                    corvessa::getPresetFieldParameterValue (evolved, field) !=
                        corvessa::getPresetFieldParameterValue (firstFactoryPreset(), field))
                    ++moves[field.key];
            }
        }

        // Air and the air texture are held at the noise cap; chorus and reverb are on already.
        const std::set<juce::String> pinned{"air", "airTextureAmount", "chorus", "reverb"};
        // Every nudged key and every discrete key of the mode must have moved at least once in the
        // 300 trials.
        std::set<juce::String> keys;
        for (const auto& entry : variations (classic))
            keys.insert (entry.first);
        for (const auto& entry : choices (classic))
            keys.insert (entry.first);
        for (const auto& key : keys)
        {
            if (pinned.count (key) == 0)
            {
                EXPECT_GT (moves[key], 0) << key << (classic ? " (classic)" : " (morph)");
            }
        }
    }
}

TEST (EvolveVariation, EvolvingTwiceMovesFurther)
{
    for (const bool classic : {false, true})
    {
        const auto varied = variations (classic);
        // The distances are summed over all varied fields and trials.
        double onceDistance = 0.0, twiceDistance = 0.0;
        juce::Random rng (555);

        for (int trial = 0; trial < 300; ++trial)
        {
            const auto once = corvessa::evolvePreset (firstFactoryPreset(), classic, rng, 1);
            // The second evolve starts from the first one's result and keeps drawing from the same
            // generator.
            const auto twice = corvessa::evolvePreset (once, classic, rng, 2);
            // After two steps the result must lie inside the interval that two evolves can reach.
            expectVariedWithin (firstFactoryPreset(), twice, classic, 2);

            for (const auto& [key, v] : varied)
            {
                const float start = value (firstFactoryPreset(), key.toRawUTF8());
                // Dividing by the nudge amount keeps cutoff, with its amount of 1300, from
                // outweighing the fields that move by hundredths.
                onceDistance += std::abs (value (once, key.toRawUTF8()) - start) / v.amount;
                twiceDistance += std::abs (value (twice, key.toRawUTF8()) - start) / v.amount;
            }
        }
        // Two independent nudges of up to a each land on average 4/3 as far as one.
        EXPECT_GT (twiceDistance, 1.15 * onceDistance) << (classic ? "classic" : "morph");
    }
}

TEST (EvolveVariation, OutOfBoundsValuesComeBackInside)
{
    struct Case
    {
        const char* field;
        float captured;
        bool classic;
        float expected;
    };
    const Case cases[] = {
        {"gain", 2.0f, false, 1.65f},
        {"cutoff", 20000.0f, true, 7200.0f},
        {"unisonSpread", 0.0f, false, 8.0f},
        {"reverbSize", 0.1f, true, 0.58f},
        {"lfo3Rate", 10.0f, false, 0.6f},
        {"env3Release", 20.0f, true, 8.0f},
        {"halvane", 0.0f, false, 0.18f},
        {"halvane", 0.0f, true, 0.16f},
        {"chorusAmount", 0.0f, false, 0.38f},
        {"chorusAmount", 0.0f, true, 0.3f},
        {"internalMotion1", 1.0f, false, 0.72f},
    };
    for (const auto& c : cases)
    {
        const auto* field = corvessa::findPresetField (c.field);
        // `real` is a pointer to a float member of PresetData. Without it the case could not set
        // the captured value.
        ASSERT_TRUE (field != nullptr && field->real != nullptr) << c.field;
        PresetData current;
        // Only this field is pushed out of range; everything else keeps its default.
        current.*(field->real) = c.captured;
        juce::Random rng (11);
        const auto patch = corvessa::evolvePreset (current, c.classic, rng, 1);
        EXPECT_EQ (value (patch, c.field), c.expected) << c.field;
    }
}

TEST (EvolveVariation, SwitchedOnStagesAreHeardAndSwitchedOffStagesQuiet)
{
    // A copy, so the shared factory preset is left unchanged.
    PresetData quiet = firstFactoryPreset();
    quiet.ensemble = true;
    quiet.ensembleAmount = 0.05f; // a nudge keeps it below 0.2
    quiet.dimension = true;
    quiet.dimensionAmount = 0.02f; // and this below 0.18
    quiet.dimensionMix = 0.5f;

    int ensembleOff = 0, dimensionOff = 0;
    juce::Random rng (909);
    for (int trial = 0; trial < 300; ++trial)
    {
        // Morph mode only, because the stage checks apply only there.
        const auto evolved = corvessa::evolvePreset (quiet, false, rng, 1);
        if (evolved.ensemble)
        {
            // A nudge of at most 0.12 from 0.05 cannot reach 0.2, so a stage that stays on must
            // carry a fresh amount.
            EXPECT_TRUE (between (evolved.ensembleAmount, 0.32f, 0.52f)) << evolved.ensembleAmount;
        }
        else
        {
            EXPECT_EQ (evolved.ensembleAmount, 0.0f);
        }

        if (evolved.dimension)
        {
            // From 0.02, a nudge reaches at most 0.14, below 0.18, so the amount and the mix must
            // both be fresh.
            EXPECT_TRUE (between (evolved.dimensionAmount, 0.3f, 0.5f)) << evolved.dimensionAmount;
            EXPECT_TRUE (between (evolved.dimensionMix, 0.22f, 0.38f)) << evolved.dimensionMix;
        }
        else
        {
            EXPECT_EQ (evolved.dimensionAmount, 0.0f);
            EXPECT_LE (evolved.dimensionMix, 0.18f);
        }
        ensembleOff += evolved.ensemble ? 0 : 1;
        dimensionOff += evolved.dimension ? 0 : 1;
    }
    // At least one of the 300 trials must switch each stage off, so the off branches above are
    // exercised.
    EXPECT_GT (ensembleOff, 0);
    EXPECT_GT (dimensionOff, 0);
}

TEST (EvolveVariation, NoiseLimitHolds)
{
    PresetData noisy = firstFactoryPreset();
    noisy.whiteNoiseMix = 0.4f;
    noisy.pinkNoiseMix = 0.3f;
    noisy.air = 0.9f;
    noisy.airTextureAmount = 0.6f;
    // The first five routes are given sources and targets; the rest stay empty.
    noisy.matrixSource = {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0};
    noisy.matrixTarget = {15, 16, 51, 57, 10, 0, 0, 0, 0, 0, 0, 0};
    noisy.matrixAmount = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0};

    for (const bool classic : {false, true})
    {
        juce::Random rng (1);
        const auto patch = corvessa::evolvePreset (noisy, classic, rng, 1);
        // Each of the four noise-like levels must end at or below 0.05, however high it started.
        EXPECT_LE (patch.whiteNoiseMix, 0.05f);
        EXPECT_LE (patch.pinkNoiseMix, 0.05f);
        EXPECT_LE (patch.air, 0.05f);
        EXPECT_LE (patch.airTextureAmount, 0.05f);
        for (size_t route = 0; route < 4; ++route)
        {
            // The test expects evolve to clear both the target and the source of each of the first
            // four routes.
            EXPECT_EQ (patch.matrixTarget[route], 0) << route;
            EXPECT_EQ (patch.matrixSource[route], 0) << route;
        }
        // The fifth route, with target 10, must keep its target.
        EXPECT_EQ (patch.matrixTarget[4], 10); // a route elsewhere stays
    }
}

//==============================================================================
// The processor members: the capture they start from, the classic switch, and
// the name counter they share.
class GeneratorsOnProcessor : public ::testing::Test
{
protected:
    // HOME is pointed at a fresh temporary folder before the processor is built. Anything the
    // processor reads or writes under the home folder then lands in that folder.
    GeneratorsOnProcessor()
    {
        home = corvessa::test::freshTemporaryFolder ("corvessa-generators-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<CorvessaAudioProcessor>();
    }

    // The processor is destroyed before its home folder is deleted.
    ~GeneratorsOnProcessor() override
    {
        processor.reset();
        home.deleteRecursively();
    }

    // The parameter is set to 1 for classic and 0 for morph. ASSERT_NE returns only from this
    // helper.
    void setClassic (bool on)
    {
        auto* p = processor->apvts.getParameter ("tambrelMode");
        ASSERT_NE (p, nullptr);
        p->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    // Declared first, so it is constructed before the folder and the processor and destroyed after
    // them.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File home;
    std::unique_ptr<CorvessaAudioProcessor> processor;
};

// Inspire and evolve share one counter, so the five presses are numbered 1 through 5 whichever
// generator is used.
TEST_F (GeneratorsOnProcessor, NameCounterRunsAcrossInspireAndEvolve)
{
    const auto first = processor->createRandomPadPreset ("Pads");
    const auto second = processor->evolveCurrentPadPreset();
    // With an empty category the result's category is not fixed here, so the name is checked
    // against whatever category it got.
    const auto third = processor->createRandomPadPreset ("");
    const auto fourth = processor->createRandomPadPreset ("Warm Bloom");
    const auto fifth = processor->evolveCurrentPadPreset();

    EXPECT_EQ (first.name, juce::String ("Pads Inspired 1"));
    EXPECT_EQ (second.name, juce::String ("Pads Evolved 2")); // the first factory preset is a pad
    EXPECT_EQ (third.name, third.category + " Inspired 3");
    EXPECT_EQ (fourth.name, juce::String ("Warm Bloom Inspired 4"));
    EXPECT_EQ (fifth.name, juce::String ("Pads Evolved 5"));

    // Every press draws a new patch.
    EXPECT_NE (first.seed, fourth.seed);
    // The two evolves start from the same current sound, so only fresh draws can make their seeds
    // differ.
    EXPECT_NE (second.seed, fifth.seed);

    // A new processor starts counting at 1 again.
    processor.reset();
    // The counter belongs to the processor instance and does not outlive it.
    processor = std::make_unique<CorvessaAudioProcessor>();
    EXPECT_EQ (processor->evolveCurrentPadPreset().name, juce::String ("Pads Evolved 1"));
}

TEST_F (GeneratorsOnProcessor, GeneratorsInstallNothing)
{
    // The current sound is captured before either generator runs.
    const auto before = processor->captureCurrentPresetData();
    processor->createRandomPadPreset ("Textures");
    processor->evolveCurrentPadPreset();
    const auto after = processor->captureCurrentPresetData();

    // The generators return patches without installing them, so the name, the category and every
    // mirrored parameter must match the earlier capture.
    EXPECT_EQ (after.name, before.name);
    EXPECT_EQ (after.category, before.category);
    for (const auto& field : corvessa::getPresetFields())
    {
        if (field.mirrorsParameter())
        {
            EXPECT_EQ (corvessa::getPresetFieldParameterValue (after, field),
                       corvessa::getPresetFieldParameterValue (before, field))
                << field.key;
        }
    }
}

TEST_F (GeneratorsOnProcessor, EvolveStartsFromTheCurrentSoundInItsEngineMode)
{
    for (const bool classic : {false, true})
    {
        // The engine mode is switched through its parameter, so each evolve works in that mode.
        setClassic (classic);
        const auto current = processor->captureCurrentPresetData();

        // Without installing, every evolve starts again from the same sound.
        for (int n = 0; n < 20; ++n)
        {
            // Each of the 20 evolves is checked against the captured sound as a single step,
            // because none of them is installed.
            const auto evolved = processor->evolveCurrentPadPreset();
            SCOPED_TRACE (classic ? "classic" : "morph");
            expectOneEvolveOf (current, evolved, classic);
            expectWithinParameterRanges (evolved);
        }

        // Installed, the result is the sound the next evolve starts from.
        processor->applyPresetData (processor->evolveCurrentPadPreset());
        const auto installed = processor->captureCurrentPresetData();
        EXPECT_TRUE (installed.name.contains (" Evolved "));
        // The next evolve is one step from the installed sound, not two from the original.
        expectOneEvolveOf (installed, processor->evolveCurrentPadPreset(), classic);
    }
}

TEST_F (GeneratorsOnProcessor, InspiredPatchInstallsAsItIs)
{
    const auto inspired = processor->createRandomPadPreset ("Drones");
    processor->applyPresetData (inspired);
    const auto installed = processor->captureCurrentPresetData();

    EXPECT_EQ (installed.name, inspired.name);
    EXPECT_EQ (installed.category, juce::String ("Drones"));
    EXPECT_EQ (installed.seed, inspired.seed);
    EXPECT_EQ (installed.reverbType, inspired.reverbType);
    // The cutoff may differ by up to 0.5 Hz after installing, while name, category, seed and
    // reverb type must match exactly.
    EXPECT_NEAR (installed.cutoff, inspired.cutoff, 0.5f); // the parameter keeps whole hertz
}
} // namespace evolveTest
