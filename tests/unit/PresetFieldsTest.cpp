/*
 * Checks the preset field table against a hand-written list of XML attribute keys and against the
 * parameter specs. Each parameter other than four global settings must have exactly one entry, of
 * a fitting kind, whose default matches the spec's default. A second test writes a distinct value
 * through every entry and reads them all back, so two entries that alias one member show up as
 * overwritten values. A third stores sample parameter values with storePresetFieldParameterValue
 * and reads them with getPresetFieldParameterValue, pinning how non-finite input, rounding,
 * clamping and the legacy fields behave.
 */
#include "processor/PresetFields.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace corvessa;

namespace
{
// The documented attribute order of a patch's XML form.
std::vector<std::string> documentedXmlOrder()
{
    // clang-format off
    std::vector<std::string> keys {
        "name", "category", "halvane", "drift", "tone", "motion", "depth", "width", "space", "air",
        "warmth", "morphMode", "infinite", "breathe", "chorus", "ensemble", "dimension", "reverb", "sparkleGlowEnabled", "chorusAmount",
        "ensembleAmount", "ensembleRate", "ensembleDepth", "ensembleSpread", "ensembleMix", "dimensionAmount", "dimensionRate", "dimensionDepth", "dimensionSpread", "dimensionTone",
        "dimensionMix", "reverbAmount", "sparkleAmount", "glowAmount", "sparkleColor", "sparkleMotion", "sparkleMix", "glowWarmth", "glowBloom", "glowMix",
        "seed", "waveType", "osc2WaveType", "osc1Coarse", "osc2Coarse", "pulseWidth", "pwmEnabled", "osc1Fine", "osc2Fine", "oscMix",
        "gain", "softClipEnabled", "attack", "decay", "sustain", "release", "velocityToAmp", "velocityToFilter", "cutoff", "resonance",
        "filterEnvAmount", "filterDrive", "filterKeyTrack", "filterBypass", "filterMode", "filterModel", "filterSlope", "glideTime", "whiteNoiseMix", "pinkNoiseMix",
        "noiseColor", "noiseFilterCutoff", "unisonVoices", "unisonSpread", "unisonPhaseWidth", "unisonRandomPhaseEnabled", "chorusRate", "chorusDepth", "chorusMix", "delayEnabled",
        "delayType", "delayTime", "delayFeedback", "delayMix", "reverbType", "reverbSize", "reverbDamp", "reverbMix", "lfo1Rate", "lfo1Depth",
        "lfo1Phase", "lfo1Smooth", "lfo1Bend", "lfo1Bias", "lfo1Target", "lfo2Enabled", "lfo2Rate", "lfo2Depth", "lfo2Phase", "lfo2Smooth", "lfo2Bend", "lfo2Bias", "lfo2Target",
    };

    // The twelve matrix routes follow the first block of 103 keys, three per route in Source,
    // Target, Amount order: matrix1Source, matrix1Target, matrix1Amount, then matrix2Source, and
    // so on, 36 keys in all.
    for (int n = 1; n <= 12; ++n)
        for (const char* part : { "Source", "Target", "Amount" })
            keys.push_back ("matrix" + std::to_string (n) + part);

    // The last 55 keys follow the routes, so the list holds 103 + 36 + 55 = 194 keys, with seed at
    // index 40 and filter3Mode at index 193.
    for (const char* key : {
        "auraCharacter", "auraAmount", "auraMorph", "auraRate", "harmonicGlowAmount", "harmonicTilt", "airTextureAmount", "airTextureColor", "env2Amount", "env2Rate", "env3Amount", "env3Rate",
        "env2Attack", "env2Decay", "env2Sustain", "env2Release", "env3Attack", "env3Decay", "env3Sustain", "env3Release", "internalMotion1", "internalMotion2", "internalMotion3", "slowDriftAmount", "voiceVariation",
        "lfo1Shape", "lfo2Shape", "lfo3Rate", "lfo3Depth", "lfo3Phase", "lfo3Smooth", "lfo3Bend", "lfo3Bias", "lfo3Shape",
        "engine1Mode", "engine2Mode", "engine3Mode", "engine1Mix", "engine2Mix", "engine3Mix", "rnd1Rate", "rnd2Rate", "rnd3Rate", "rnd1Depth", "rnd2Depth", "rnd3Depth",
        "rnd1Smooth", "rnd2Smooth", "rnd3Smooth", "rnd1Bias", "rnd2Bias", "rnd3Bias", "filter1Mode", "filter2Mode", "filter3Mode" })
        keys.push_back (key);
    // clang-format on

    return keys;
}
} // namespace

TEST (PresetFieldTable, MatchesTheDocumentedFieldLists)
{
    const auto& fields = getPresetFields();

    // XML attribute order: the table is walked in this order.
    const auto xmlOrder = documentedXmlOrder();
    // ASSERT rather than EXPECT, because on a size mismatch the index loop below would read past
    // the end of xmlOrder.
    ASSERT_EQ (xmlOrder.size(), fields.size());
    // The failure message gives one-based positions.
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ (xmlOrder[i], fields[i].key) << "position " << i + 1;

    // Installation: every field but the text, the seed and the legacy LFO 2
    // switch, 190 parameters.
    std::set<std::string> installList (xmlOrder.begin(), xmlOrder.end());
    // The 194 keys minus these four leave the 190 expected below.
    for (const char* notInstalled : {"name", "category", "seed", "lfo2Enabled"})
        installList.erase (notInstalled);
    EXPECT_EQ (installList.size(), 190u);

    std::set<std::string> installed;
    for (const auto& field : fields)
    {
        // lfo2Enabled mirrors a parameter but has the legacy always-on rule, so it is left out
        // here; the installed set is therefore one key smaller than the mirrored set checked at
        // the end.
        if (field.mirrorsParameter() && field.rule != PresetFieldRule::legacyAlwaysOn)
            installed.insert (field.key);
    }
    EXPECT_EQ (installed, installList);

    // Sync and capture: every parameter except the four global settings, once,
    // with a field kind that fits the parameter and the same default.
    const std::set<std::string> globals{"output", "tambrelMode", "performanceMode", "cpuSaver"};
    // A default-constructed record supplies the values that are compared with each spec's default.
    const PresetData defaults;
    std::set<std::string> mirrored;

    for (const auto& spec : getParameterSpecs())
    {
        // Global settings have no preset field, so they are skipped and never enter mirrored.
        if (globals.count (spec.id) != 0)
            continue;

        const auto* found = findPresetField (spec.id);
        // ASSERT ends the test at the first parameter without a field, before the null pointer is
        // dereferenced.
        ASSERT_NE (found, nullptr) << spec.id;
        const auto& field = *found;
        mirrored.insert (spec.id);

        // Boolean parameters need boolean fields, and choices and matrix sources and targets need
        // integer fields; every other kind may use any field kind except boolean.
        if (spec.kind == ParameterKind::boolean)

        {
            EXPECT_EQ (field.kind, PresetFieldKind::boolean) << spec.id;
        }
        else if (spec.kind == ParameterKind::choice || spec.kind == ParameterKind::matrixSource ||
                 spec.kind == ParameterKind::matrixTarget)
            EXPECT_EQ (field.kind, PresetFieldKind::integer) << spec.id;
        else
            EXPECT_NE (field.kind, PresetFieldKind::boolean) << spec.id;

        // EXPECT_FLOAT_EQ allows a few units in the last place between the field's value as a
        // parameter and the spec default.
        EXPECT_FLOAT_EQ (getPresetFieldParameterValue (defaults, field), spec.defaultValue) << spec.id;
    }

    std::set<std::string> tableParameters;
    for (const auto& field : fields)
        if (field.mirrorsParameter())
        {
            // insert reports false in .second when the key is already in the set, which flags a
            // parameter mirrored by two entries.
            EXPECT_TRUE (tableParameters.insert (field.key).second) << "twice: " << field.key;
        }
    // Equality in both directions: every mirrored field is a non-global parameter, and every
    // non-global parameter is mirrored.
    EXPECT_EQ (tableParameters, mirrored);
    // 191 is the 194 keys minus name, category and seed; lfo2Enabled counts here even though it is
    // not installed.
    EXPECT_EQ (tableParameters.size(), 191u);
}

TEST (PresetFieldTable, FieldsReachDistinctMembers)
{
    // Writing a different value through every entry and reading them all back
    // finds two entries that share a member (a route index or array mix-up).
    PresetData preset;
    const auto& fields = getPresetFields();

    // Each entry receives its own index. If a later entry reaches the same member, it overwrites
    // the earlier index, and the readback loop reports the earlier key.
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const auto& f = fields[i];
        switch (f.kind)
        {
            case PresetFieldKind::text:
                preset.*f.text = juce::String ((int) i);
                break;
            case PresetFieldKind::seed:
                preset.*f.seed = (juce::int64) i;
                break;
            case PresetFieldKind::real:
                f.realIn (preset) = (float) i;
                break;
            case PresetFieldKind::integer:
                f.integerIn (preset) = (int) i;
                break;
            // A boolean holds only two values, so indices cannot tell booleans apart; they are
            // checked by address after the readback.
            case PresetFieldKind::boolean:
                break;
        }
    }

    // Each entry must still hold the index it was given.
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const auto& f = fields[i];
        switch (f.kind)
        {
            case PresetFieldKind::text:
                EXPECT_EQ (preset.*f.text, juce::String ((int) i)) << f.key;
                break;
            case PresetFieldKind::seed:
                EXPECT_EQ (preset.*f.seed, (juce::int64) i) << f.key;
                break;
            case PresetFieldKind::real:
                EXPECT_EQ (f.realIn (preset), (float) i) << f.key;
                break;
            case PresetFieldKind::integer:
                EXPECT_EQ (f.integerIn (preset), (int) i) << f.key;
                break;
            case PresetFieldKind::boolean:
                break;
        }
    }

    // Two boolean entries that reach the same member return the same address from booleanIn, and
    // insert rejects the second one.
    std::set<const void*> booleans;
    for (const auto& f : fields)
        if (f.kind == PresetFieldKind::boolean)
        {
            EXPECT_TRUE (booleans.insert (&f.booleanIn (preset)).second) << f.key;
        }
}

TEST (PresetFieldTable, ParameterValuesEnterTheRecordAsTheRunningPatchTakesThem)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    // The cases show the bounds in the order default, minimum, maximum: non-finite input falls
    // back to the first value, and clamping uses the other two.
    struct Case
    {
        const char* key;
        float value;
        ParameterBounds bounds;
        float expected; // the field as a parameter value
    };

    // Integer fields round half to even and clamp: -11.6 gives -12, and 0.4 for unisonVoices ends
    // at its minimum 1. Route amounts are clamped although they are reals, so 1.7 gives 1.0.
    // Booleans switch to true at exactly 0.5. Infinity for morphMode gives 7, which is both its
    // default and its maximum.
    const Case cases[] = {
        {"cutoff", 50000.0f, {3200.0f, 20.0f, 20000.0f}, 50000.0f}, // floats pass unclamped
        {"cutoff", nan, {3200.0f, 20.0f, 20000.0f}, 3200.0f},       // non-finite: the default
        {"cutoff", -inf, {3200.0f, 20.0f, 20000.0f}, 3200.0f},
        {"morphMode", inf, {7.0f, 0.0f, 7.0f}, 7.0f},
        {"morphMode", 2.5f, {7.0f, 0.0f, 7.0f}, 2.0f}, // halves to the even neighbour
        {"morphMode", 3.5f, {7.0f, 0.0f, 7.0f}, 4.0f},
        {"osc1Coarse", -11.6f, {0.0f, -24.0f, 24.0f}, -12.0f},
        {"unisonVoices", 0.4f, {4.0f, 1.0f, 16.0f}, 1.0f},
        {"matrix5Target", 122.0f, {8.0f, 0.0f, 122.0f}, 122.0f},
        {"matrix5Target", 130.0f, {8.0f, 0.0f, 122.0f}, 122.0f},
        {"matrix5Source", -3.0f, {5.0f, 0.0f, 27.0f}, 0.0f},
        {"matrix5Amount", 1.7f, {0.16f, -1.0f, 1.0f}, 1.0f},
        {"matrix5Amount", nan, {0.16f, -1.0f, 1.0f}, 0.16f},
        {"infinite", 0.5f, {0.0f, 0.0f, 1.0f}, 1.0f},
        {"infinite", 0.4999f, {0.0f, 0.0f, 1.0f}, 0.0f},
        {"lfo1Target", 7.0f, {0.0f, 0.0f, 15.0f}, 0.0f}, // legacy: always 0
        {"lfo2Target", 3.0f, {0.0f, 0.0f, 15.0f}, 0.0f},
        {"lfo2Enabled", 0.0f, {0.0f, 0.0f, 1.0f}, 1.0f}, // legacy: always on
    };

    for (const auto& c : cases)
    {
        // A fresh record for each case, so a value stored by one case cannot leak into the next.
        PresetData preset;
        const auto* found = findPresetField (c.key);
        ASSERT_NE (found, nullptr) << c.key;
        const auto& field = *found;
        storePresetFieldParameterValue (preset, field, c.value, c.bounds);
        // EXPECT_EQ, not EXPECT_FLOAT_EQ: the stored value must come back exactly.
        EXPECT_EQ (getPresetFieldParameterValue (preset, field), c.expected) << c.key << " <- " << c.value;
    }
}
