/*
 * Holds the fixed tables behind the modulation matrix. These are the source display names indexed
 * by source number, the target entries that pair a display name with the parameter id the target
 * modulates, and each route's three parameter ids, generated from the route list macro. The
 * processor's matrix name functions read the same tables and give the same results as the
 * namespace functions. The tables are function-local statics, built on first use and handed out by
 * pointer or reference.
 */
#include "MatrixTables.h"
#include "ParameterList.h"
#include "PluginProcessor.h"

#include <iterator>

namespace corvessa
{

const char* const* getMatrixSourceNameTable()
{
    // Position is the source number, so 0 is "Off" and names may only be appended; reordering
    // would change what every stored matrixSource value means. The array is sized by
    // numMatrixSources, so a missing name leaves a null pointer at the end rather than a compile
    // error.
    static const char* const names[numMatrixSources] = {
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
    // Returning the array decays it to a pointer to its first name, and callers index it from 0 to
    // numMatrixSources - 1.
    return names;
}

const MatrixTargetDefinition* getMatrixTargetDefinitionTable()
{
    // Each entry is a display name and a parameter id, and position is the target number stored in
    // a route, so the same append-only rule holds. Entry 0 uses "None" as its id, and the entries
    // named Reserved Target carry the gain and output ids.
    static const MatrixTargetDefinition definitions[numMatrixTargets] = {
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
    return definitions;
}

// Gives each route's source, target and amount parameter ids; setStateInformation reads them to
// push a restored patch's routes into the parameters.
const MatrixRouteParameterIds& getMatrixRouteParameterIds (int route)
{
    // One entry a route, in route order, straight from the route list.
#define CORVESSA_ROUTE_IDS(n)                                                                                          \
    {CORVESSA_MATRIX_ROUTE_ID (n, Source), CORVESSA_MATRIX_ROUTE_ID (n, Target), CORVESSA_MATRIX_ROUTE_ID (n, Amount)},

    // CORVESSA_MATRIX_ROUTES applies the local macro once per route, and each use expands to one
    // braced triple of source, target and amount ids.
    static const MatrixRouteParameterIds ids[] = {CORVESSA_MATRIX_ROUTES (CORVESSA_ROUTE_IDS)};

#undef CORVESSA_ROUTE_IDS
    // The build fails if the route list and numMatrixRoutes disagree.
    static_assert (std::size (ids) == numMatrixRoutes, "one set of identifiers a route");

    // Out-of-range routes are clamped, so -1 reads route 0 and numMatrixRoutes reads the last
    // route, and the array is never indexed past its end.
    return ids[juce::jlimit (0, numMatrixRoutes - 1, route)];
}

} // namespace corvessa

//==============================================================================
juce::StringArray CorvessaAudioProcessor::getMatrixSourceNames()
{
    // Gives the same list as the namespace getMatrixSourceNames: one entry per source, in source
    // order.
    juce::StringArray names;
    for (int i = 0; i < corvessa::numMatrixSources; ++i)
        names.add (corvessa::getMatrixSourceNameTable()[i]);
    return names;
}

juce::StringArray CorvessaAudioProcessor::getMatrixTargetNames()
{
    // Gives the display names in target order, reserved targets included; isMatrixTargetVisible is
    // what reports those targets as hidden.
    juce::StringArray names;
    for (int i = 0; i < corvessa::numMatrixTargets; ++i)
        names.add (corvessa::getMatrixTargetDefinitionTable()[i].displayName);
    return names;
}

bool CorvessaAudioProcessor::isMatrixTargetVisible (int index)
{
    // Only the clamped index is compared, so an index beyond the table is judged by the entry it
    // clamps to.
    const auto t = corvessa::clampMatrixTarget (index);
    return t != corvessa::reservedGainTarget && t != corvessa::reservedOutputTarget;
}

juce::String CorvessaAudioProcessor::getMatrixSourceName (int index)
{
    // The juce::String is built from the table's C string, so the caller gets its own copy.
    return corvessa::getMatrixSourceNameTable()[corvessa::clampMatrixSource (index)];
}

juce::String CorvessaAudioProcessor::getMatrixTargetName (int index)
{
    return corvessa::getMatrixTargetDefinitionTable()[corvessa::clampMatrixTarget (index)].displayName;
}

juce::String CorvessaAudioProcessor::getMatrixTargetParameterID (int index)
{
    // Gives the id the target modulates, or "None" for target 0.
    return corvessa::getMatrixTargetDefinitionTable()[corvessa::clampMatrixTarget (index)].parameterId;
}
