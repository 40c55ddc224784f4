// The generated factory library: names, categories and seeds, the invariants every
// preset keeps, field values worked out by hand from the draws, and bit-for-bit
// repeatability within one process and across processes.
#include "presets/FactoryPresets.h"
#include "processor/NoiseLimit.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace factoryPresetsTest
{

using corvessa::PresetData;

namespace
{
//==============================================================================
// A field's value as a double (exact for every numeric field kind).
double readField (const PresetData& preset, const corvessa::PresetField& field)
{
    switch (field.kind)
    {
        case corvessa::PresetFieldKind::seed:
            return (double) (preset.*field.seed);
        case corvessa::PresetFieldKind::real:
            return field.realIn (preset);
        case corvessa::PresetFieldKind::integer:
            return field.integerIn (preset);
        case corvessa::PresetFieldKind::boolean:
            return field.booleanIn (preset) ? 1.0 : 0.0;
        case corvessa::PresetFieldKind::text:
            break;
    }
    return 0.0;
}

double readField (const PresetData& preset, const char* key)
{
    const auto* field = corvessa::findPresetField (key);
    return field != nullptr ? readField (preset, *field) : std::nan ("");
}

juce::String floatBits (float value)
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return juce::String::toHexString ((juce::int64) bits).paddedLeft ('0', 8);
}

// A stable text form: every field as key=value, floats by their bit pattern so
// that two records compare equal only when they are identical bit for bit.
juce::StringArray describePreset (const PresetData& preset)
{
    juce::StringArray lines;
    for (const auto& field : corvessa::getPresetFields())
    {
        const juce::String key (field.key);
        if (field.kind == corvessa::PresetFieldKind::text)
            lines.add (key + "=" + preset.*field.text);
        else if (field.kind == corvessa::PresetFieldKind::real)
            lines.add (key + "=" + floatBits (field.realIn (preset)));
        else
            lines.add (key + "=" + juce::String ((juce::int64) readField (preset, field)));
    }
    return lines;
}

// FNV-1a over the text form of the whole library.
juce::uint64 digestOf (const std::vector<PresetData>& presets)
{
    juce::uint64 hash = 14695981039346656037ull;
    for (const auto& preset : presets)
        for (const auto& line : describePreset (preset))
            for (auto* c = line.toRawUTF8(); *c != 0; ++c)
                hash = (hash ^ (juce::uint8) *c) * 1099511628211ull;
    return hash;
}

const std::vector<PresetData>& library()
{
    static const std::vector<PresetData> presets = corvessa::generateFactoryPresets();
    return presets;
}

// Names of the banks and identities as a user sees them in the browser.
const char* const bankCategories[] = {"Pads",   "Atmospheres", "FX",      "Bells & Mallets", "Leads",
                                      "Motion", "Plucks",      "Keys",    "Basses",          "Textures",
                                      "Drones", "Rhythmic",    "Organic", "Formants"};
const char* const bankSuffixes[] = {"Morph Pad", "Atmosphere",  "Transition", "Resonance Bell", "Morph Lead",
                                    "Motion",    "Morph Pluck", "Morph Keys", "Morph Bass",     "Texture",
                                    "Drone",     "Pulse",       "Organic",    "Formant"};
const char* const identityWords[] = {"Amber",  "Velvet",  "Solar",  "Lunar", "Prism",  "Tidal",   "Nocturne",
                                     "Ivory",  "Copper",  "Glass",  "Halo",  "Nebula", "Aurora",  "Silent",
                                     "Frozen", "Radiant", "Hollow", "Ether", "Astral", "Infinite"};
} // namespace

//==============================================================================
TEST (FactoryLibraryNaming, EveryIndexFollowsItsBankAndIdentity)
{
    ASSERT_EQ (library().size(), 280u);

    for (int bank = 0; bank < 14; ++bank)
    {
        for (int identity = 0; identity < 20; ++identity)
        {
            const auto& preset = library()[(size_t) (20 * bank + identity)];
            SCOPED_TRACE ("bank " + std::to_string (bank) + ", identity " + std::to_string (identity));
            EXPECT_EQ (preset.name, juce::String (identityWords[identity]) + " " + bankSuffixes[bank]);
            EXPECT_EQ (preset.category, juce::String (bankCategories[bank]));
            EXPECT_EQ (preset.seed, 998047744 + 4096 * bank + 65 * identity);
        }
    }
}

TEST (FactoryLibraryNaming, LandmarkEntries)
{
    struct Case
    {
        size_t index;
        const char* name;
        const char* category;
        juce::int64 seed;
    };
    const Case cases[] = {
        {0, "Amber Morph Pad", "Pads", 998047744},                 // 0x3B7D0000
        {19, "Infinite Morph Pad", "Pads", 998047744 + 65 * 19},   // last identity of a bank
        {20, "Amber Atmosphere", "Atmospheres", 998047744 + 4096}, // first of the next bank
        {160, "Amber Morph Bass", "Basses", 998047744 + 8 * 4096},
        {279, "Infinite Formant", "Formants", 998047744 + 13 * 4096 + 65 * 19}, // 998102227
    };
    for (const auto& c : cases)
    {
        const auto& preset = library()[c.index];
        EXPECT_EQ (preset.name, juce::String (c.name)) << c.index;
        EXPECT_EQ (preset.category, juce::String (c.category)) << c.index;
        EXPECT_EQ (preset.seed, c.seed) << c.index;
    }
}

//==============================================================================
TEST (FactoryLibraryInvariants, HoldForEveryPreset)
{
    using Check = std::function<bool (const PresetData&, int bank, int identity)>;
    const std::set<juce::String> sustainedCategories{"Pads", "Atmospheres", "Drones", "Textures", "Formants"};

    const std::pair<const char*, Check> invariants[] = {
        {"gain within 1.26..2", [] (const PresetData& p, int, int) { return p.gain >= 1.26f && p.gain <= 2.0f; }},
        {"identity 0 at least 1.30, 1.38 for the bass bank", [] (const PresetData& p, int bank, int identity)
         { return identity != 0 || p.gain >= (bank == 8 ? 1.38f : 1.30f); }},
        {"chorus, reverb and soft clip on",
         [] (const PresetData& p, int, int) { return p.chorus && p.reverb && p.softClipEnabled; }},
        {"filter not bypassed", [] (const PresetData& p, int, int) { return !p.filterBypass; }},
        {"legacy LFO targets 0", [] (const PresetData& p, int, int) { return p.lfo1Target == 0 && p.lfo2Target == 0; }},
        {"noise amounts at most 0.05",
         [] (const PresetData& p, int, int) {
             return p.whiteNoiseMix <= 0.05f && p.pinkNoiseMix <= 0.05f && p.air <= 0.05f &&
                    p.airTextureAmount <= 0.05f;
         }},
        {"no route to a noise target",
         [] (const PresetData& p, int, int)
         {
             for (auto target : p.matrixTarget)
                 if (target == 15 || target == 16 || target == 51 || target == 57)
                     return false;
             return true;
         }},
        {"the noise limit changes nothing more",
         [] (const PresetData& p, int, int)
         {
             auto limited = p;
             corvessa::enforcePresetNoiseAmountLimit (limited);
             return describePreset (limited) == describePreset (p);
         }},
        {"only routes 1 and 2 in use",
         [] (const PresetData& p, int, int)
         {
             for (size_t route = 2; route < p.matrixSource.size(); ++route)
                 if (p.matrixSource[route] != 0 || p.matrixTarget[route] != 0 || p.matrixAmount[route] != 0.0f)
                     return false;
             return true;
         }},
        {"oscillator shapes and slope of the identity",
         [] (const PresetData& p, int, int identity)
         {
             const auto& design = corvessa::getSoundIdentities()[(size_t) identity];
             return p.waveType == design.waveType && p.osc2WaveType == design.osc2WaveType &&
                    p.filterSlope == design.filterSlope && p.osc1Coarse == 0;
         }},
        {"every filter stage on",
         [] (const PresetData& p, int, int) { return p.filter1Mode >= 1 && p.filter2Mode >= 1 && p.filter3Mode >= 1; }},
        {"sustained categories hold at least 0.58", [&sustainedCategories] (const PresetData& p, int, int)
         { return sustainedCategories.count (p.category) == 0 || p.sustain >= 0.58f; }},
    };

    for (int index = 0; index < 280; ++index)
        for (const auto& [what, holds] : invariants)
            EXPECT_TRUE (holds (library()[(size_t) index], index / 20, index % 20))
                << what << ": " << library()[(size_t) index].name;
}

TEST (FactoryLibraryInvariants, EveryFieldWithinItsParameterRange)
{
    for (const auto& preset : library())
    {
        for (const auto& field : corvessa::getPresetFields())
        {
            if (!field.mirrorsParameter())
                continue;

            const auto* spec = corvessa::findParameterSpec (field.key);
            ASSERT_NE (spec, nullptr) << field.key;
            const auto value = readField (preset, field);
            EXPECT_GE (value, spec->minimum) << preset.name << ": " << field.key;
            EXPECT_LE (value, spec->maximum) << preset.name << ": " << field.key;
        }
    }
}

//==============================================================================
// Field values worked out by hand. A draw r is the generator's next 48-bit state
// s' = (s * 0x5DEECE66D + 11) mod 2^48 shifted right by 16 and divided by 2^32;
// every step is rounded to single precision.
TEST (FactoryPresetValues, WorkedFromTheDraws)
{
    struct Case
    {
        size_t index;
        const char* field;
        float expected;
    };

    const Case cases[] = {
        // Amber Morph Pad, seed 998047744.
        // Draw 1: 998047744 * 25214903917 + 11 = 25165677969538613259; mod 2^48 = 126201745702923;
        // >> 16 = 1925685817; r = 1925685817 / 2^32 = 0.448358655.
        // gain = 1.18 + r * (1.42 - 1.18) = 1.18 + 0.448358655 * 0.24000001 = 1.18 + 0.107606083 = 1.287606;
        // the level floor 1.26 leaves it, the identity-0 floor raises it to 1.30.
        {0, "gain", 1.3f},
        // Draw 7: r = 2011286019 / 2^32 = 0.468289018;
        // noiseColor = 0.35 + 0.468289018 * 0.37000003 = 0.35 + 0.173266947 = 0.523266912.
        {0, "noiseColor", 0.523266912f},
        // Draw 17: r = 1512446326 / 2^32 = 0.352143854; drawn cutoff = 850 + 0.352143854 * 5350
        // = 850 + 1883.9696 = 2733.96973.
        // halvane = ((2733.96973 - 850) * (0.88 - 0.18)) / 5350 + 0.18
        //         = (1883.96973 * 0.699999988) / 5350 + 0.18 = 1318.77881 / 5350 + 0.18
        //         = 0.246500716 + 0.18 = 0.426500738.
        {0, "halvane", 0.426500738f},
        // tone = (1883.96973 * 0.799999952) / 5350 + 0.15 = 1507.17566 / 5350 + 0.15 = 0.431715071;
        // warmth = 0.431715071 * -0.65 + 1 = -0.280614793 + 1 = 0.719385207.
        {0, "tone", 0.431715071f},
        {0, "warmth", 0.719385207f},
        // Draw 22: r = 0.837624729 >= 0.6, so 8 unison copies while drawing;
        // depth = ((8 - 4) * (0.9 - 0.55)) / 4 + 0.55 = (4 * 0.349999964) / 4 + 0.55
        //       = 0.349999964 + 0.550000012 = 0.899999976.
        {0, "depth", 0.899999976f},
        // Draw 32: r = 3620276782 / 2^32 = 0.842911363 >= 0.55: no delay, so draws 33..35 are not
        // spent on it and lfo1Rate takes draw 33: r = 2095134490 / 2^32 = 0.487811506;
        // lfo1Rate = 0.025 + 0.487811506 * 0.254999995 = 0.025 + 0.124391928 = 0.149391934.
        {0, "lfo1Rate", 0.149391934f},
        // Pads profile, c = 0, i = 0: p = ((7*0 + 5*0 + 4) mod 19) / 18 = 4 / 18 = 0.222222224;
        // attack = 0.28 + 2.75 * 0.222222224 = 0.28 + 0.611111104 = 0.891111135;
        // cutoff = 1450 + 7200 * 0.222222224 = 1450 + 1600 = 3050;
        // sustain = 0.63 + 0.072 * (0 mod 5) = 0.63.
        {0, "attack", 0.891111135f},
        {0, "cutoff", 3050.0f},
        {0, "sustain", 0.63f},
        // Identity 0: pulseWidth = 0.22 + 0.037 * ((7*0 + 3) mod 15) = 0.22 + 0.111 = 0.331.
        {0, "pulseWidth", 0.331f},
        // Draw 35: r = 0.958491206 >= 0.35, no LFO 2 draws. Draw 22 gave 8 copies, so the ensemble choice
        // takes no draw; width = ((26.0767059 - 13) * 0.480000019) / 16 + 0.5 = 6.27681923 / 16 + 0.5
        // = 0.892301202 > 0.68, so the dimension choice takes none either.
        // Draw 27: chorusDepth = 0.36 + 0.65918839 * 0.419999957 = 0.36 + 0.276859105 = 0.636859119.
        {0, "chorusDepth", 0.636859119f},
        // Draw 29: reverbSize = 0.58 + 0.771620333 * 0.370000005 = 0.58 + 0.285499513 = 0.865499496.
        {0, "reverbSize", 0.865499496f},
        // Draw 37 (ensembleAmount took 36): ensembleRate = 0.05 + 0.614751637 * 0.289999992
        // = 0.05 + 0.178277969 = 0.228277966.
        {0, "ensembleRate", 0.228277966f},
        // Draw 45: dimensionTone = 0.42 + 0.569240808 * 0.460000008 = 0.42 + 0.261850774 = 0.681850791.
        {0, "dimensionTone", 0.681850791f},
        // Draw 6: pinkNoiseMix = 0.008 + 0.0627265573 * 0.0370000005 = 0.0103208832; the air as drawn
        // = 0.431715071 * 0.72 + ((0.0103208832 - 0.008) * 0.159999996) / 0.0370000005 + 0.1
        // = 0.310834855 + (0.000371341244 / 0.0370000005 + 0.1) = 0.310834855 + 0.110036254 = 0.420871109.
        // Draw 49: sparkleColor = (0.38 + 0.55174166 * 0.480000019) + 0.1 * 0.420871109 + (-0.05) * 0.719385207
        // = 0.644836009 + 0.0420871116 = 0.686923146; + (-0.0359692611) = 0.650953889.
        {0, "sparkleColor", 0.650953889f},
        // Draw 52: glowWarmth = (0.4 + 0.584215999 * 0.439999968) + 0.16 * 0.719385207
        // = 0.65705502 + 0.115101628 = 0.772156656.
        {0, "glowWarmth", 0.772156656f},
        // Motion 0.49 and drift 0.70 are too low for the breathe and infinite draws; the hidden layers
        // take draws 55..71. Draw 71: voiceVariation = (0.05 + 0.564878345 * 0.109999999) + 0.1 * 0.892301202
        // + 0.14 * 0.899999976 = 0.112136617 + 0.0892301202 = 0.201366737; + 0.126000002 = 0.32736674.
        {0, "voiceVariation", 0.32736674f},
        // Draw 72: nextInt (3) = (3826339739 * 3) >> 32 = 2, kept by the Pads profile.
        {0, "lfo1Shape", 2.0f},
        // Draw 77: lfo3Phase = 0 + 0.864190578 * 1 = 0.864190578.
        {0, "lfo3Phase", 0.864190578f},
        // Draw 98: rnd3Bias = 0.36 + 0.353285372 * 0.279999971 = 0.36 + 0.0989198908 = 0.458919913.
        {0, "rnd3Bias", 0.458919913f},
        // Draws 99..101: raws 2939642505, 3145002134, 3540717472, each * 3 >> 32 = 2, so every stage is mode 3.
        {0, "filter1Mode", 3.0f},
        {0, "filter3Mode", 3.0f},
        // Draw 109, the last: env3Release = 1.4 + 0.45645079 * 3.19999981 = 1.4 + 1.46064246 = 2.86064243.
        {0, "env3Release", 2.86064243f},

        // Velvet Morph Pad, seed 998047744 + 65 = 998047809.
        // Draw 1: r = 1950694495 / 2^32 = 0.454181463;
        // gain = 1.18 + 0.454181463 * 0.24000001 = 1.18 + 0.109003559 = 1.28900349 (above every floor).
        {1, "gain", 1.28900349f},
        // Draw 32: r = 0.516640663 < 0.55: a delay, which takes draws 33..35, so lfo1Rate takes draw 36:
        // r = 844024566 / 2^32 = 0.196514785; lfo1Rate = 0.025 + 0.196514785 * 0.254999995
        // = 0.025 + 0.0501112677 = 0.07511127.
        {1, "lfo1Rate", 0.07511127f},

        // Solar Transition, seed 998047744 + 2 * 4096 + 65 * 2 = 998056066: every conditional row draws
        // except the dimension choice. Draw 22: r = 0.0917457119 < 0.6, 4 copies; draw 32: r = 0.039455004
        // < 0.55, a delay (draws 33..35, and no dimension choice); draw 38: r = 0.223984018 < 0.35, LFO 2
        // (39, 40); draw 41: r = 0.356822342 < 0.36, an ensemble (amount 42); dimension amount 47; motion
        // 0.685081959 > 0.58 and drift 0.873684525 > 0.76: breathe 61 and infinite 62. So 107 + 10 = 117 draws,
        // and env3Release takes the last: r = 1193532693 / 2^32 = 0.27789098;
        // 1.4 + 0.27789098 * 3.19999981 = 1.4 + 0.889251113 = 2.28925109.
        {42, "env3Release", 2.28925109f},

        // Infinite Formant, bank 13, identity 19: p = ((133 + 65 + 4) mod 19) / 18 = 12 / 18 = 0.666666687,
        // q = ((209 + 91 + 9) mod 20) / 19 = 9 / 19 = 0.473684222.
        // attack = 0.28 + 1.8 * 0.666666687 = 0.28 + 1.20000005 = 1.48000002.
        {279, "attack", 1.48000002f},
        // release = 1.4 + 4.2 * 0.473684222 = 1.4 + 1.98947358 = 3.38947344.
        {279, "release", 3.38947344f},
        // cutoff = 1200 + 5200 * 0.473684222 = 1200 + 2463.15796 = 3663.15796.
        {279, "cutoff", 3663.15796f},
        // resonance = 0.28 + 0.62 * 0.666666687 = 0.28 + 0.413333356 = 0.693333387.
        {279, "resonance", 0.693333387f},
        // harmonicGlowAmount = 0.24 + 0.28 * 0.666666687 = 0.24 + 0.186666667 = 0.426666677.
        {279, "harmonicGlowAmount", 0.426666677f},
        // filterMode = (19 mod 2) + 1 = 2; filterModel = 0 since 19 mod 3 = 1.
        {279, "filterMode", 2.0f},
        {279, "filterModel", 0.0f},
        // Identity 19: osc1Fine = -0.35 * -4 = 1.39999998; pulseWidth = 0.22 + 0.037 * (136 mod 15)
        // = 0.22 + 0.037 * 1 = 0.257.
        {279, "osc1Fine", 1.39999998f},
        {279, "pulseWidth", 0.257f},
        // The drawn gain stays below the category floor, which sets 1.26.
        {279, "gain", 1.26f},
    };

    for (const auto& c : cases)
    {
        const auto& preset = library()[c.index];
        EXPECT_EQ (readField (preset, c.field), (double) c.expected) << preset.name << ": " << c.field;
    }
}

TEST (FactoryPresetValues, AmberMorphPadDrawByDraw)
{
    // Every field of Amber Morph Pad that no later step replaces, by the number of the draw it
    // takes (109 draws in all: no delay, no LFO 2, no ensemble, dimension, breathe or infinite
    // choice). Draw n gives r = raw_n / 2^32; a sum adds the draw first, then each rounded product.
    struct Case
    {
        const char* field;
        float expected;
    };
    const Case cases[] = {
        // drift = 0.218277186 * 3.2 + 0 (no delay) = 0.698486984
        {"drift", 0.698486984f},
        // motion = ((0.149391934 - 0.025) * 0.700000048) / 0.254999995 + 0.15 = 0.0870743617 / 0.254999995 + 0.15
        //        = 0.341468096 + 0.15 = 0.491468102
        {"motion", 0.491468102f},
        // 31: reverbMix as drawn = 0.28 + 0.011986563 * 0.24000001 = 0.28287679 (the Pads profile replaces it later);
        // space = ((0.28287679 - 0.28) * 0.479999989) / 0.23999998 + 0.48 = 0.00138085836 / 0.23999998 + 0.48
        //       = 0.00575357722 + 0.48 = 0.485753566
        {"space", 0.485753566f},
        // reverbAmount = ((0.28287679 - 0.22) * 0.420000017) / 0.24000001 + 0.5 = 0.0264082532 / 0.24000001 + 0.5
        //              = 0.110034384 + 0.5 = 0.610034406
        {"reverbAmount", 0.610034406f},
        // 28: chorusMix as drawn = 0.24 + 0.4426772 * 0.22 = 0.337388992 (the identity replaces it later);
        // chorusAmount = ((0.337388992 - 0.18) * 0.400000006) / 0.199999988 + 0.46 = 0.0629555956 / 0.199999988 + 0.46
        //              = 0.314778 + 0.46 = 0.774778008
        {"chorusAmount", 0.774778008f},
        // 8: 5200 + 0.866295993 * 8300 = 5200 + 7190.25684 = 12390.2568
        {"noiseFilterCutoff", 12390.2568f},
        // 20: 0 + 0.489504457 * 0.850000024 = 0 + 0.416078806 = 0.416078806
        {"filterDrive", 0.416078806f},
        // 21: 0.1 + 0.447906107 * 0.349999994 = 0.1 + 0.15676713 = 0.256767124
        {"filterKeyTrack", 0.256767124f},
        // 26: 0.06 + 0.398242861 * 0.389999986 = 0.06 + 0.155314714 = 0.215314716
        {"chorusRate", 0.215314716f},
        // 30: 0.28 + 0.570165992 * 0.440000027 = 0.28 + 0.250873059 = 0.53087306
        {"reverbDamp", 0.53087306f},
        // 34: 0.07 + 0.872218728 * 0.169999987 = 0.07 + 0.148277178 = 0.218277186
        {"lfo1Depth", 0.218277186f},
        // 36: 0.3 + 0.121558659 * 0.420000017 = 0.3 + 0.0510546379 = 0.351054639
        {"ensembleAmount", 0.351054639f},
        // 38: 0.38 + 0.700304925 * 0.439999998 = 0.38 + 0.308134168 = 0.688134193
        {"ensembleDepth", 0.688134193f},
        // 39: 0.52 + 0.424040675 * 0.439999998 = 0.52 + 0.186577901 = 0.706577897
        {"ensembleSpread", 0.706577897f},
        // 41: 0.28 + 0.91894263 * 0.419999987 = 0.28 + 0.3859559 = 0.665955901
        {"dimensionAmount", 0.665955901f},
        // 42: 0.06 + 0.311237544 * 0.319999993 = 0.06 + 0.0995960087 = 0.159596011
        {"dimensionRate", 0.159596011f},
        // 43: 0.34 + 0.539274275 * 0.439999968 = 0.34 + 0.237280667 = 0.577280641
        {"dimensionDepth", 0.577280641f},
        // 44: 0.58 + 0.886562645 * 0.379999995 = 0.58 + 0.336893797 = 0.91689378
        {"dimensionSpread", 0.91689378f},
        // 50: (0.12 + 0.506537139 * 0.340000004) = 0.292222619; + 0.18 * motion 0.491468102 = + 0.0884642601 =
        // 0.380686879; + 0.08 * drift 0.698486984 = + 0.0558789559 = 0.436565846
        {"sparkleMotion", 0.436565846f},
        // 51: (0.12 + 0.46756801 * 0.219999999) = 0.222864956; + 0.08 * air 0.420871109 = + 0.0336696878 = 0.256534636
        {"sparkleMix", 0.256534636f},
        // 53: (0.18 + 0.909208953 * 0.360000014) = 0.507315278; + 0.1 * halvane 0.426500738 = + 0.0426500738 =
        // 0.549965382; + 0.08 * space 0.485753566 = + 0.0388602838 = 0.588825643
        {"glowBloom", 0.588825643f},
        // 54: (0.12 + 0.00404399354 * 0.219999999) = 0.120889679; + 0.06 * warmth 0.719385207 = + 0.0431631133 =
        // 0.164052784; + 0.04 * depth 0.899999976 = + 0.0359999985 = 0.200052783
        {"glowMix", 0.200052783f},
        // 55: (423171106 * 4) >> 32 = 0
        {"auraCharacter", 0.0f},
        // 57: (0.1 + 0.969994605 * 0.180000007) = 0.274599046; + 0.24 * drift 0.698486984 = + 0.167636871 =
        // 0.442235917; + 0.1 * motion 0.491468102 = + 0.0491468124 = 0.491382718
        {"auraMorph", 0.491382718f},
        // 58: (0.018 + 0.617661178 * 0.0670000017) = 0.0593832992; + 0.05 * drift 0.698486984 = + 0.0349243507 =
        // 0.0943076462; + 0.04 * motion 0.491468102 = + 0.0196587238 = 0.113966368
        {"auraRate", 0.113966368f},
        // 62: (0.28 + 0.363352299 * 0.340000004) = 0.403539777; + 0.24 * air 0.420871109 = + 0.101009063 = 0.504548848;
        // + 0.1 * tone 0.431715071 = + 0.0431715064 = 0.547720373
        {"airTextureColor", 0.547720373f},
        // 63: (0.14 + 0.0680666715 * 0.200000003) = 0.153613329; + 0.1 * tone 0.431715071 = + 0.0431715064 =
        // 0.196784839; + 0.05 * air 0.420871109 = + 0.0210435558 = 0.217828393
        {"env2Amount", 0.217828393f},
        // 64: (0.18 + 0.700807095 * 0.360000014) = 0.432290584; + 0.1 * motion 0.491468102 = + 0.0491468124 =
        // 0.481437385
        {"env2Rate", 0.481437385f},
        // 65: (0.12 + 0.679483712 * 0.180000007) = 0.242307067; + 0.18 * halvane 0.426500738 = + 0.0767701343 =
        // 0.319077194; + 0.08 * space 0.485753566 = + 0.0388602838 = 0.357937485
        {"env3Amount", 0.357937485f},
        // 66: (0.08 + 0.472318441 * 0.25999999) = 0.202802777; + 0.1 * drift 0.698486984 = + 0.0698487014 =
        // 0.272651494; + 0.04 * motion 0.491468102 = + 0.0196587238 = 0.292310208
        {"env3Rate", 0.292310208f},
        // 67: (0.06 + 0.514341533 * 0.159999996) = 0.142294645; + 0.2 * motion 0.491468102 = + 0.0982936248 =
        // 0.240588278; + 0.08 * drift 0.698486984 = + 0.0558789559 = 0.296467245
        {"internalMotion1", 0.296467245f},
        // 68: (0.05 + 0.507351339 * 0.13000001) = 0.115955681; + 0.18 * drift 0.698486984 = + 0.125727668 =
        // 0.241683349; + 0.1 * halvane 0.426500738 = + 0.0426500738 = 0.284333408
        {"internalMotion2", 0.284333408f},
        // 69: (0.06 + 0.853187501 * 0.140000001) = 0.17944625; + 0.16 * width 0.892301202 = + 0.142768189 =
        // 0.322214425; + 0.14 * drift 0.698486984 = + 0.0977881774 = 0.420002609
        {"internalMotion3", 0.420002609f},
        // 70: (0.04 + 0.370698065 * 0.119999997) = 0.0844837651; + 0.16 * drift 0.698486984 = + 0.111757912 =
        // 0.196241677; + 0.06 * motion 0.491468102 = + 0.0294880848 = 0.225729764
        {"slowDriftAmount", 0.225729764f},
        // 73: (3365703185 * 3) >> 32 = 2
        {"lfo2Shape", 2.0f},
        // 74: (2087494507 * 3) >> 32 = 1
        {"lfo3Shape", 1.0f},
        // 75: 0.08 + 0.198709428 * 0.339999974 = 0.08 + 0.0675612018 = 0.147561193
        {"lfo3Rate", 0.147561193f},
        // 76: 0.06 + 0.449846715 * 0.379999995 = 0.06 + 0.170941755 = 0.230941758
        {"lfo3Depth", 0.230941758f},
        // 78: 0.04 + 0.368292958 * 0.280000001 = 0.04 + 0.103122026 = 0.143122017
        {"lfo3Smooth", 0.143122017f},
        // 79: 0.38 + 0.163022727 * 0.24000001 = 0.38 + 0.0391254574 = 0.419125438
        {"lfo3Bend", 0.419125438f},
        // 80: 0.42 + 0.0517879389 * 0.159999996 = 0.42 + 0.00828607008 = 0.428286046
        {"lfo3Bias", 0.428286046f},
        // 87: 0.06 + 0.501960933 * 0.24000001 = 0.06 + 0.120470628 = 0.180470631
        {"rnd1Rate", 0.180470631f},
        // 88: 0.04 + 0.345156521 * 0.180000007 = 0.04 + 0.0621281751 = 0.102128178
        {"rnd2Rate", 0.102128178f},
        // 89: 0.02 + 0.981111109 * 0.140000001 = 0.02 + 0.137355551 = 0.157355547
        {"rnd3Rate", 0.157355547f},
        // 90: 0.08 + 0.18382515 * 0.200000003 = 0.08 + 0.0367650315 = 0.11676503
        {"rnd1Depth", 0.11676503f},
        // 91: 0.06 + 0.417376339 * 0.159999996 = 0.06 + 0.0667802095 = 0.126780212
        {"rnd2Depth", 0.126780212f},
        // 92: 0.04 + 0.756428301 * 0.140000015 = 0.04 + 0.105899975 = 0.145899981
        {"rnd3Depth", 0.145899981f},
        // 93: 0.18 + 0.915656269 * 0.399999976 = 0.18 + 0.366262496 = 0.546262503
        {"rnd1Smooth", 0.546262503f},
        // 94: 0.22 + 0.621092558 * 0.400000006 = 0.22 + 0.248437032 = 0.468437016
        {"rnd2Smooth", 0.468437016f},
        // 95: 0.26 + 0.119902037 * 0.420000017 = 0.26 + 0.050358858 = 0.310358852
        {"rnd3Smooth", 0.310358852f},
        // 96: 0.4 + 0.222326204 * 0.200000018 = 0.4 + 0.0444652438 = 0.44446525
        {"rnd1Bias", 0.44446525f},
        // 97: 0.38 + 0.699010015 * 0.24000001 = 0.38 + 0.167762414 = 0.547762394
        {"rnd2Bias", 0.547762394f},
        // 98: 0.36 + 0.353285372 * 0.279999971 = 0.36 + 0.0989198908 = 0.458919913
        {"rnd3Bias", 0.458919913f},
        // 102: 0.2 + 0.312621564 * 1 = 0.2 + 0.312621564 = 0.512621582
        {"env2Attack", 0.512621582f},
        // 103: 0.3 + 0.228836685 * 1.5 = 0.3 + 0.343255043 = 0.643255055
        {"env2Decay", 0.643255055f},
        // 104: 0.48 + 0.610815883 * 0.440000027 = 0.48 + 0.268759012 = 0.748759031
        {"env2Sustain", 0.748759031f},
        // 105: 0.8 + 0.271349907 * 3 = 0.8 + 0.814049721 = 1.61404967
        {"env2Release", 1.61404967f},
        // 106: 0.6 + 0.53205651 * 1.60000002 = 0.6 + 0.851290405 = 1.45129037
        {"env3Attack", 1.45129037f},
        // 107: 0.3 + 0.527959645 * 1.5 = 0.3 + 0.791939497 = 1.09193945
        {"env3Decay", 1.09193945f},
        // 108: 0.42 + 0.449595094 * 0.460000008 = 0.42 + 0.206813753 = 0.626813769
        {"env3Sustain", 0.626813769f},
    };

    const auto& preset = library()[0];
    for (const auto& c : cases)
    {
        EXPECT_EQ (readField (preset, c.field), (double) c.expected) << c.field;
    }
}

TEST (FactoryPresetValues, InfiniteFormantRoutes)
{
    // Identity 19: route 1 = LFO (19 mod 3) + 1 = 2 -> musicalTargets[19] = 5 "Osc Mix",
    // amount 0.06 + 0.02 * (19 mod 5) = 0.06 + 0.08 = 0.14 (19 mod 3 = 1: not negated);
    // route 2 = source (19 mod 2) + 6 = 7 "Amp Env" -> musicalTargets[(133 + 3) mod 20 = 16] = 52 "Aura Amount",
    // amount 0.1 + 0.022 * (19 mod 6) = 0.1 + 0.022 = 0.122.
    const auto& preset = library()[279];
    EXPECT_EQ (preset.matrixSource[0], 2);
    EXPECT_EQ (preset.matrixTarget[0], 5);
    EXPECT_EQ (preset.matrixAmount[0], 0.14f);
    EXPECT_EQ (preset.matrixSource[1], 7);
    EXPECT_EQ (preset.matrixTarget[1], 52);
    EXPECT_EQ (preset.matrixAmount[1], 0.122f);
}

//==============================================================================
TEST (FactoryLibraryDeterminism, TwoGenerationsAreIdenticalFieldByField)
{
    const auto first = corvessa::generateFactoryPresets();
    const auto second = corvessa::generateFactoryPresets();
    ASSERT_EQ (first.size(), second.size());

    for (size_t index = 0; index < first.size(); ++index)
    {
        const auto a = describePreset (first[index]);
        const auto b = describePreset (second[index]);
        ASSERT_EQ (a.size(), b.size());
        for (int line = 0; line < a.size(); ++line)
            EXPECT_EQ (a[line], b[line]) << first[index].name;
    }
}

TEST (FactoryLibraryDeterminism, SecondProcessComputesTheSameLibrary)
{
    // The same test, run again in a child process, prints its digest and stops there.
    static constexpr const char* childFlag = "CORVESSA_FACTORY_DIGEST_CHILD";
    const auto digest = juce::String::toHexString ((juce::int64) digestOf (corvessa::generateFactoryPresets()));

    if (std::getenv (childFlag) != nullptr)
    {
        std::printf ("factory-digest=%s;\n", digest.toRawUTF8());
        return;
    }

    // The child runs this one test whole: a runner that splits the tests into
    // shards would otherwise leave it to another shard and the child would run nothing.
    std::vector<std::pair<std::string, std::string>> shardSettings;
    for (const auto* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"})
        if (const auto* value = std::getenv (name))
            shardSettings.emplace_back (name, value);
    for (const auto& setting : shardSettings)
        ::unsetenv (setting.first.c_str());

    ::setenv (childFlag, "1", 1);
    juce::ChildProcess child;
    const bool started = child.start (
        juce::StringArray{juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                          "--gtest_filter=FactoryLibraryDeterminism.SecondProcessComputesTheSameLibrary"});
    ::unsetenv (childFlag);
    for (const auto& setting : shardSettings)
        ::setenv (setting.first.c_str(), setting.second.c_str(), 1);
    ASSERT_TRUE (started);

    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (output.contains ("factory-digest=")) << output;
    EXPECT_EQ (output.fromFirstOccurrenceOf ("factory-digest=", false, false).upToFirstOccurrenceOf (";", false, false),
               digest);
}

TEST (FactoryLibraryDeterminism, ProcessorStartsOnTheFirstFactoryPreset)
{
    const auto home = juce::File::createTempFile ("factory-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI gui;
        CorvessaAudioProcessor processor;
        const auto current = processor.captureCurrentPresetData();
        EXPECT_EQ (current.name, juce::String ("Amber Morph Pad"));
        EXPECT_EQ (current.category, juce::String ("Pads"));
        EXPECT_EQ (current.seed, 998047744);
    }

    home.deleteRecursively();
}
} // namespace factoryPresetsTest
