// The modulation matrix's source and target tables: their order is part of
// the file formats, and every look-up clamps its index.

#include "processor/MatrixTables.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <set>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace matrixTablesTest
{

namespace
{
// One target as the test expects it: its display name and the identifier of the parameter it
// modulates.
struct ExpectedTarget
{
    const char* name;
    const char* parameterId;
};

// Index 0 is Off and index 27, Macro Glow, is the last. These two ends are also what source
// look-ups return for indices below and above the table.
const char* const expectedSources[] = {
    "Off",
    "LFO 1",
    "LFO 2",
    "LFO 3",
    "RND 1",
    "RND 2",
    "RND 3",
    "Amp Env",
    "Filter Env",
    "Morph Env",
    "Brightness Env",
    "Aura Env",
    "Velocity",
    "Key Track",
    "Note Number",
    "Organic Drift",
    "Slow Organic Drift",
    "Macro Flux",
    "Macro Tide",
    "Macro Hue",
    "Macro Sway",
    "Macro Dive",
    "Macro Span",
    "Macro Aura",
    "Macro Mist",
    "Macro Heat",
    "Macro Sparkle",
    "Macro Glow",
};

// The position in this array is the stored target number. Index 0, Off, names "None", which is no
// parameter. Indices 23 and 24 are the reserved entries over gain and output, and 122, LFO3 Bias,
// is the last entry and the clamp value for high indices.
const ExpectedTarget expectedTargets[] = {
    {"Off", "None"},
    {"Osc1 Coarse", "osc1Coarse"},
    {"Osc1 Fine", "osc1Fine"},
    {"Osc2 Coarse", "osc2Coarse"},
    {"Osc2 Fine", "osc2Fine"},
    {"Osc Mix", "oscMix"},
    {"Pulse Width", "pulseWidth"},
    {"Engine1 Mix", "engine1Mix"},
    {"Engine2 Mix", "engine2Mix"},
    {"Engine3 Mix", "engine3Mix"},
    {"Filter Cutoff", "cutoff"},
    {"Filter Resonance", "resonance"},
    {"Filter Drive", "filterDrive"},
    {"Filter Env Amount", "filterEnvAmount"},
    {"Filter Key Track", "filterKeyTrack"},
    {"White Noise Mix", "whiteNoiseMix"},
    {"Pink Noise Mix", "pinkNoiseMix"},
    {"Noise Color", "noiseColor"},
    {"Noise Cutoff", "noiseFilterCutoff"},
    {"Unison Spread", "unisonSpread"},
    {"Unison Phase Width", "unisonPhaseWidth"},
    {"Glide Time (Note-On)", "glideTime"},
    {"Voice Variation (Note-On)", "voiceVariation"},
    {"Reserved Target 23", "gain"},
    {"Reserved Target 24", "output"},
    {"Amp Attack (Note-On)", "attack"},
    {"Amp Decay (Note-On)", "decay"},
    {"Amp Sustain (Note-On)", "sustain"},
    {"Amp Release (Note-On)", "release"},
    {"Velocity -> Amp", "velocityToAmp"},
    {"Filter Attack (Note-On)", "env2Attack"},
    {"Filter Decay (Note-On)", "env2Decay"},
    {"Filter Sustain (Note-On)", "env2Sustain"},
    {"Filter Release (Note-On)", "env2Release"},
    {"Velocity -> Filter", "velocityToFilter"},
    {"Brightness Amount", "env2Amount"},
    {"Brightness Rate", "env2Rate"},
    {"Morph Attack (Note-On)", "env3Attack"},
    {"Morph Decay (Note-On)", "env3Decay"},
    {"Morph Sustain (Note-On)", "env3Sustain"},
    {"Morph Release (Note-On)", "env3Release"},
    {"Aura Env Amount", "env3Amount"},
    {"Aura Env Rate", "env3Rate"},
    {"Flux", "halvane"},
    {"Tide", "drift"},
    {"Hue", "tone"},
    {"Sway", "motion"},
    {"Dive", "depth"},
    {"Span", "width"},
    {"Aura Macro", "space"},
    {"Mist", "air"},
    {"Heat", "warmth"},
    {"Aura Amount", "auraAmount"},
    {"Aura Morph", "auraMorph"},
    {"Aura Rate", "auraRate"},
    {"Harmonic Glow Amount", "harmonicGlowAmount"},
    {"Harmonic Tilt", "harmonicTilt"},
    {"Air Texture Amount", "airTextureAmount"},
    {"Air Texture Color", "airTextureColor"},
    {"Core Motion", "internalMotion1"},
    {"Morph Motion", "internalMotion2"},
    {"Spatial Motion", "internalMotion3"},
    {"Slow Drift Amount", "slowDriftAmount"},
    {"LFO1 Rate", "lfo1Rate"},
    {"LFO1 Depth", "lfo1Depth"},
    {"LFO2 Rate", "lfo2Rate"},
    {"LFO2 Depth", "lfo2Depth"},
    {"LFO3 Rate", "lfo3Rate"},
    {"LFO3 Depth", "lfo3Depth"},
    {"RND1 Rate", "rnd1Rate"},
    {"RND1 Depth", "rnd1Depth"},
    {"RND2 Rate", "rnd2Rate"},
    {"RND2 Depth", "rnd2Depth"},
    {"RND3 Rate", "rnd3Rate"},
    {"RND3 Depth", "rnd3Depth"},
    {"Chorus Amount", "chorusAmount"},
    {"Chorus Rate", "chorusRate"},
    {"Chorus Depth", "chorusDepth"},
    {"Chorus Mix", "chorusMix"},
    {"Ensemble Amount", "ensembleAmount"},
    {"Ensemble Rate", "ensembleRate"},
    {"Ensemble Depth", "ensembleDepth"},
    {"Ensemble Spread", "ensembleSpread"},
    {"Ensemble Mix", "ensembleMix"},
    {"Dimension Amount", "dimensionAmount"},
    {"Dimension Rate", "dimensionRate"},
    {"Dimension Depth", "dimensionDepth"},
    {"Dimension Spread", "dimensionSpread"},
    {"Dimension Tone", "dimensionTone"},
    {"Dimension Mix", "dimensionMix"},
    {"Delay Time", "delayTime"},
    {"Delay Feedback", "delayFeedback"},
    {"Delay Mix", "delayMix"},
    {"Reverb Amount", "reverbAmount"},
    {"Reverb Size", "reverbSize"},
    {"Reverb Damp", "reverbDamp"},
    {"Reverb Mix", "reverbMix"},
    {"Sparkle Amount", "sparkleAmount"},
    {"Sparkle Color", "sparkleColor"},
    {"Sparkle Motion", "sparkleMotion"},
    {"Sparkle Mix", "sparkleMix"},
    {"Glow Amount", "glowAmount"},
    {"Glow Warmth", "glowWarmth"},
    {"Glow Bloom", "glowBloom"},
    {"Glow Mix", "glowMix"},
    {"LFO1 Phase", "lfo1Phase"},
    {"LFO1 Smooth", "lfo1Smooth"},
    {"LFO1 Bend", "lfo1Bend"},
    {"LFO1 Bias", "lfo1Bias"},
    {"LFO2 Phase", "lfo2Phase"},
    {"LFO2 Smooth", "lfo2Smooth"},
    {"LFO2 Bend", "lfo2Bend"},
    {"LFO2 Bias", "lfo2Bias"},
    {"RND1 Smooth", "rnd1Smooth"},
    {"RND2 Smooth", "rnd2Smooth"},
    {"RND3 Smooth", "rnd3Smooth"},
    {"RND1 Bias", "rnd1Bias"},
    {"RND2 Bias", "rnd2Bias"},
    {"RND3 Bias", "rnd3Bias"},
    {"LFO3 Phase", "lfo3Phase"},
    {"LFO3 Smooth", "lfo3Smooth"},
    {"LFO3 Bend", "lfo3Bend"},
    {"LFO3 Bias", "lfo3Bias"},
};

TEST (MatrixTables, SourcesAndTargetsStandInTheDocumentedOrder)
{
    const auto sources = corvessa::getMatrixSourceNames();
    // Both asserts stop the test before the loops if either count differs, so indexing the
    // expected arrays by the returned sizes never runs past them.
    ASSERT_EQ (sources.size(), 28);
    ASSERT_EQ (sources.size(), (int) std::size (expectedSources));

    for (int i = 0; i < sources.size(); ++i)
    {
        // Each name is checked both in the list and through the single-index look-up, so the two
        // paths cannot drift apart.
        EXPECT_EQ (sources[i], expectedSources[i]) << i;
        EXPECT_EQ (corvessa::getMatrixSourceName (i), expectedSources[i]) << i;
    }

    const auto targets = corvessa::getMatrixTargetNames();
    ASSERT_EQ (targets.size(), 123);
    ASSERT_EQ (targets.size(), (int) std::size (expectedTargets));

    for (int i = 0; i < targets.size(); ++i)
    {
        EXPECT_EQ (targets[i], expectedTargets[i].name) << i;
        EXPECT_EQ (corvessa::getMatrixTargetName (i), expectedTargets[i].name) << i;
        // The identifier is checked at every index, including Off's "None" and the reserved gain
        // and output.
        EXPECT_EQ (corvessa::getMatrixTargetParameterID (i), expectedTargets[i].parameterId) << i;
    }
}

TEST (MatrixTables, LookupsClampOutOfRangeIndices)
{
    // Source indices below 0, down to the int minimum, read as Off; 28 and above read as Macro
    // Glow, the same as 27.
    const std::pair<int, const char*> sourceNames[] = {
        {-5, "Off"},        {std::numeric_limits<int>::min(), "Off"},
        {0, "Off"},         {27, "Macro Glow"},
        {28, "Macro Glow"}, {40, "Macro Glow"},
    };

    for (const auto& [index, name] : sourceNames)
        EXPECT_EQ (corvessa::getMatrixSourceName (index), name) << index;

    // Target names clamp the same way: to Off below 0 and to LFO3 Bias from 123 up to the int
    // maximum.
    const std::pair<int, const char*> targetNames[] = {
        {-1, "Off"},        {0, "Off"},         {122, "LFO3 Bias"},
        {123, "LFO3 Bias"}, {500, "LFO3 Bias"}, {std::numeric_limits<int>::max(), "LFO3 Bias"},
    };

    for (const auto& [index, name] : targetNames)
        EXPECT_EQ (corvessa::getMatrixTargetName (index), name) << index;

    // Identifier look-ups clamp too (-7 gives None, 500 gives lfo3Bias), and the reserved targets
    // still report gain and output even though they are hidden.
    const std::pair<int, const char*> targetIds[] = {
        {43, "halvane"}, {0, "None"}, {-7, "None"}, {500, "lfo3Bias"}, {23, "gain"}, {24, "output"},
    };

    for (const auto& [index, id] : targetIds)
        EXPECT_EQ (corvessa::getMatrixTargetParameterID (index), id) << index;
}

TEST (MatrixTables, OnlyTheTwoReservedTargetsAreHidden)
{
    // Among the 123 targets only 23 and 24 are hidden; Off at index 0 stays visible.
    for (int i = 0; i < 123; ++i)
        EXPECT_EQ (corvessa::isMatrixTargetVisible (i), i != 23 && i != 24) << i;

    // Out-of-range indices clamp to Off (visible) or to the last target.
    EXPECT_TRUE (corvessa::isMatrixTargetVisible (-1));
    EXPECT_TRUE (corvessa::isMatrixTargetVisible (500));
}

TEST (MatrixTables, RouteParameterIdentifiersFollowTheRouteNumber)
{
    // Route r, counted from 0, uses matrix<r+1>Source, matrix<r+1>Target and matrix<r+1>Amount, so
    // identifiers are numbered from 1.
    for (int route = 0; route < corvessa::numMatrixRoutes; ++route)
    {
        const auto& ids = corvessa::getMatrixRouteParameterIds (route);
        const auto prefix = "matrix" + juce::String (route + 1);
        EXPECT_EQ (juce::String (ids.source), prefix + "Source");
        EXPECT_EQ (juce::String (ids.target), prefix + "Target");
        EXPECT_EQ (juce::String (ids.amount), prefix + "Amount");
    }

    // Route indices clamp too: -1 gives route 1's identifiers, and 12 gives matrix12Source.
    EXPECT_STREQ (corvessa::getMatrixRouteParameterIds (-1).source, "matrix1Source");
    EXPECT_STREQ (corvessa::getMatrixRouteParameterIds (12).source, "matrix12Source");
}

//==============================================================================
// The tables against the parameter layout (whose match with the real
// parameter tree is checked with the layout).

TEST (MatrixTables, EveryTargetModulatesAParameterOfItsOwn)
{
    // Collects identifiers, so a second target that names a parameter already seen fails the test.
    std::set<juce::String> seen;

    // Starts at 1 because Off's "None" names no parameter. The reserved 23 and 24 are included, so
    // gain and output must exist as parameters too.
    for (int i = 1; i < 123; ++i)
    {
        const auto id = corvessa::getMatrixTargetParameterID (i);
        EXPECT_NE (corvessa::findParameterSpec (id), nullptr) << i << " " << id;
        // std::set::insert reports false in .second when the identifier was already present,
        // naming the repeated target.
        EXPECT_TRUE (seen.insert (id).second) << "target " << i << " repeats " << id;
    }
}

// The three parameters of each route must exist in the parameter layout; a missing one ends the
// whole test at its ASSERT_NE, before the dereferences below.
TEST (MatrixTables, RouteParametersAreChoicesOverTheTablesAndABipolarAmount)
{
    for (int route = 0; route < corvessa::numMatrixRoutes; ++route)
    {
        const auto& ids = corvessa::getMatrixRouteParameterIds (route);
        // Labels failures with the route's source identifier, which carries the route number.
        SCOPED_TRACE (ids.source);

        const auto* source = corvessa::findParameterSpec (ids.source);
        const auto* target = corvessa::findParameterSpec (ids.target);
        const auto* amount = corvessa::findParameterSpec (ids.amount);
        ASSERT_NE (source, nullptr);
        ASSERT_NE (target, nullptr);
        ASSERT_NE (amount, nullptr);

        // Source and target parameters are choices over the two tables, and the amount is a float
        // range from -1 to 1, so a route's depth can be negative.
        EXPECT_EQ (source->kind, corvessa::ParameterKind::matrixSource);
        EXPECT_EQ (target->kind, corvessa::ParameterKind::matrixTarget);
        EXPECT_EQ (amount->kind, corvessa::ParameterKind::floatRange);
        EXPECT_EQ (amount->minimum, -1.0f);
        EXPECT_EQ (amount->maximum, 1.0f);
    }
}

} // namespace
} // namespace matrixTablesTest
