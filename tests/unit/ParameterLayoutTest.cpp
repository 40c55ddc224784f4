// The 195 parameters as the host and the editor see them, checked through the
// processor's real parameter tree against the documented layout, with the
// value texts and mappings that need their own rules.

#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Selects the checks a row gets. Linear floats have their step and an unskewed range checked. LFO
// rates and the output level have only their range ends checked, because their mappings are custom
// and tested further down. Output is the only kind expected to carry the "dB" label. Booleans and
// choices are checked by their parameter class and default instead of a range.
enum class Kind
{
    linear,
    lfoRate,
    output,
    boolean,
    choice
};

// One row of the documented layout. For booleans and choices the layout test never reads minimum,
// maximum or step. Defaults are compared differently by kind: a float's default is converted back
// to real units, a boolean's is compared as its normalised 0 or 1, and a choice's as its rounded
// index.
struct ExpectedParameter
{
    // The parameter ID used by the host and the state tree; the lookup, text and mapping tests all
    // address parameters by it.
    const char* id;
    // The display name, compared in full because the test asks the framework for up to 1024
    // characters.
    const char* name;
    Kind kind;
    float minimum, maximum, step, defaultValue; // the default is the index for choices
    const char* choices;                        // '|'-separated, or @sources / @targets
};

// The documented layout, in host order.
const ExpectedParameter expectedLayout[] = {
    {"halvane", "Flux", Kind::linear, 0.0f, 1.0f, 0.001f, 0.35f, ""},
    {"drift", "Tide", Kind::linear, 0.0f, 1.0f, 0.001f, 0.25f, ""},
    {"tone", "Hue", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"motion", "Sway", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"depth", "Dive", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"width", "Span", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"space", "Aura Macro", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"air", "Mist", Kind::linear, 0.0f, 1.0f, 0.001f, 0.05f, ""},
    {"warmth", "Heat", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"morphMode", "Morph Mode", Kind::choice, 0.0f, 0.0f, 1.0f, 7.0f,
     "Still|Drift|Flow|Bloom|Orbit|Ripple|Shimmer|Nexus"},
    {"output", "Output", Kind::output, 0.0f, 1.0f, 0.001f, 36.0f / 39.0f, ""},
    {"chorusAmount", "Chorus Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.64f, ""},
    {"ensembleAmount", "Ensemble Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.0f, ""},
    {"dimensionAmount", "Dimension Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.0f, ""},
    {"reverbAmount", "Reverb Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.68f, ""},
    {"sparkleAmount", "Sparkle Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.22f, ""},
    {"glowAmount", "Glow Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.28f, ""},
    {"waveType", "Wave Type", Kind::choice, 0.0f, 0.0f, 1.0f, 0.0f, "Morph|Square|Tri|Saw|Pulse"},
    {"osc2WaveType", "Osc2 Wave", Kind::choice, 0.0f, 0.0f, 1.0f, 2.0f, "Morph|Square|Tri|Saw|Pulse"},
    {"osc2Coarse", "Osc2 Coarse", Kind::linear, -24.0f, 24.0f, 1.0f, 0.0f, ""},
    {"osc1Fine", "Osc1 Fine", Kind::linear, -12.0f, 12.0f, 0.01f, 0.0f, ""},
    {"osc2Fine", "Osc2 Fine", Kind::linear, -12.0f, 12.0f, 0.01f, 0.0f, ""},
    {"oscMix", "Osc Mix", Kind::linear, 0.0f, 1.0f, 0.001f, 0.52f, ""},
    {"gain", "Gain", Kind::linear, 0.0f, 2.0f, 0.001f, 1.0f, ""},
    {"whiteNoiseMix", "White Mix", Kind::linear, 0.0f, 1.0f, 0.0001f, 0.02f, ""},
    {"pinkNoiseMix", "Pink Mix", Kind::linear, 0.0f, 1.0f, 0.0001f, 0.04f, ""},
    {"noiseColor", "Noise Color", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"noiseFilterCutoff", "Noise Cutoff", Kind::linear, 20.0f, 20000.0f, 1.0f, 9000.0f, ""},
    {"unisonVoices", "Unison Voices", Kind::linear, 1.0f, 16.0f, 1.0f, 4.0f, ""},
    {"unisonSpread", "Unison Spread", Kind::linear, 0.0f, 34.0f, 0.01f, 14.0f, ""},
    {"attack", "Amp Attack", Kind::linear, 0.001f, 12.0f, 0.001f, 1.35f, ""},
    {"decay", "Amp Decay", Kind::linear, 0.001f, 12.0f, 0.001f, 1.2f, ""},
    {"sustain", "Amp Sustain", Kind::linear, 0.0f, 1.0f, 0.001f, 0.86f, ""},
    {"release", "Amp Release", Kind::linear, 0.01f, 20.0f, 0.001f, 3.2f, ""},
    {"velocityToAmp", "Vel->Amp", Kind::linear, 0.0f, 1.0f, 0.001f, 0.0f, ""},
    {"velocityToFilter", "Vel->Filter", Kind::linear, 0.0f, 1.0f, 0.001f, 0.0f, ""},
    {"cutoff", "Cutoff", Kind::linear, 20.0f, 20000.0f, 1.0f, 3200.0f, ""},
    {"resonance", "Resonance", Kind::linear, 0.01f, 2.0f, 0.001f, 0.16f, ""},
    {"filterEnvAmount", "Filter Env Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.12f, ""},
    {"filterDrive", "Filter Drive", Kind::linear, 0.0f, 5.0f, 0.001f, 0.24f, ""},
    {"filterKeyTrack", "Filter Keytrack", Kind::linear, 0.0f, 1.0f, 0.001f, 0.25f, ""},
    {"delayTime", "Delay Time", Kind::linear, 0.02f, 1.2f, 0.001f, 0.46f, ""},
    {"delayFeedback", "Delay Feedback", Kind::linear, 0.0f, 0.9f, 0.001f, 0.28f, ""},
    {"delayMix", "Delay Mix", Kind::linear, 0.0f, 0.7f, 0.001f, 0.12f, ""},
    {"chorusRate", "Chorus Rate", Kind::linear, 0.01f, 1.2f, 0.001f, 0.16f, ""},
    {"chorusDepth", "Chorus Depth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.44f, ""},
    {"chorusMix", "Chorus Mix", Kind::linear, 0.0f, 1.0f, 0.001f, 0.26f, ""},
    {"reverbSize", "Reverb Size", Kind::linear, 0.0f, 1.0f, 0.001f, 0.78f, ""},
    {"reverbDamp", "Reverb Damp", Kind::linear, 0.0f, 1.0f, 0.001f, 0.48f, ""},
    {"reverbMix", "Reverb Mix", Kind::linear, 0.0f, 1.0f, 0.001f, 0.32f, ""},
    {"lfo1Rate", "LFO1 Rate", Kind::lfoRate, 0.001f, 20.0f, 0.0f, 0.08f, ""},
    {"lfo1Depth", "LFO1 Depth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.1f, ""},
    {"lfo1Phase", "LFO1 Phase", Kind::linear, 0.0f, 1.0f, 0.001f, 0.0f, ""},
    {"lfo1Smooth", "LFO1 Smooth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.08f, ""},
    {"lfo1Bend", "LFO1 Bend", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"lfo1Bias", "LFO1 Bias", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"lfo1Shape", "LFO1 Shape", Kind::choice, 0.0f, 0.0f, 1.0f, 0.0f, "Sine|Triangle|Saw|Stepped"},
    {"lfo2Enabled", "LFO2 Compatibility Enabled", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"lfo2Rate", "LFO2 Rate", Kind::lfoRate, 0.001f, 20.0f, 0.0f, 0.1f, ""},
    {"lfo2Depth", "LFO2 Depth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.03f, ""},
    {"lfo2Phase", "LFO2 Phase", Kind::linear, 0.0f, 1.0f, 0.001f, 0.0f, ""},
    {"lfo2Smooth", "LFO2 Smooth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.08f, ""},
    {"lfo2Bend", "LFO2 Bend", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"lfo2Bias", "LFO2 Bias", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"lfo2Shape", "LFO2 Shape", Kind::choice, 0.0f, 0.0f, 1.0f, 0.0f, "Sine|Triangle|Saw|Stepped"},
    {"lfo3Rate", "LFO3 Rate", Kind::lfoRate, 0.001f, 20.0f, 0.0f, 0.16f, ""},
    {"lfo3Depth", "LFO3 Depth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.08f, ""},
    {"lfo3Phase", "LFO3 Phase", Kind::linear, 0.0f, 1.0f, 0.001f, 0.0f, ""},
    {"lfo3Smooth", "LFO3 Smooth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.08f, ""},
    {"lfo3Bend", "LFO3 Bend", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"lfo3Bias", "LFO3 Bias", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"lfo3Shape", "LFO3 Shape", Kind::choice, 0.0f, 0.0f, 1.0f, 0.0f, "Sine|Triangle|Saw|Stepped"},
    {"env2Attack", "ENV2 Attack", Kind::linear, 0.001f, 24.0f, 0.001f, 0.35f, ""},
    {"env2Decay", "ENV2 Decay", Kind::linear, 0.001f, 24.0f, 0.001f, 0.6f, ""},
    {"env2Sustain", "ENV2 Sustain", Kind::linear, 0.0f, 1.0f, 0.001f, 0.72f, ""},
    {"env2Release", "ENV2 Release", Kind::linear, 0.001f, 30.0f, 0.001f, 1.8f, ""},
    {"env3Attack", "ENV3 Attack", Kind::linear, 0.02f, 24.0f, 0.001f, 1.2f, ""},
    {"env3Decay", "ENV3 Decay", Kind::linear, 0.03f, 24.0f, 0.001f, 0.9f, ""},
    {"env3Sustain", "ENV3 Sustain", Kind::linear, 0.0f, 1.0f, 0.001f, 0.66f, ""},
    {"env3Release", "ENV3 Release", Kind::linear, 0.08f, 30.0f, 0.001f, 2.9f, ""},
    {"engine1Mode", "ENG1 Mode", Kind::choice, 0.0f, 0.0f, 1.0f, 1.0f, "Osc|Wavetable|Modal|Utility WT|Hybrid"},
    {"engine2Mode", "ENG2 Mode", Kind::choice, 0.0f, 0.0f, 1.0f, 2.0f, "Osc|Modal|Modal Utility|Modal WT|Sub Modal"},
    {"engine3Mode", "ENG3 Mode", Kind::choice, 0.0f, 0.0f, 1.0f, 1.0f,
     "Utility|Utility WT|Bright Utility WT|Utility Modal|Hybrid"},
    {"engine1Mix", "ENG1 Mix", Kind::linear, 0.0f, 1.0f, 0.001f, 0.44f, ""},
    {"engine2Mix", "ENG2 Mix", Kind::linear, 0.0f, 1.0f, 0.001f, 0.34f, ""},
    {"engine3Mix", "ENG3 Mix", Kind::linear, 0.0f, 1.0f, 0.001f, 0.22f, ""},
    {"rnd1Rate", "RND1 Rate", Kind::linear, 0.001f, 1.0f, 0.001f, 0.18f, ""},
    {"rnd2Rate", "RND2 Rate", Kind::linear, 0.001f, 1.0f, 0.001f, 0.1f, ""},
    {"rnd3Rate", "RND3 Rate", Kind::linear, 0.001f, 1.0f, 0.001f, 0.06f, ""},
    {"rnd1Depth", "RND1 Depth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.2f, ""},
    {"rnd2Depth", "RND2 Depth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.14f, ""},
    {"rnd3Depth", "RND3 Depth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.1f, ""},
    {"rnd1Smooth", "RND1 Smooth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.3f, ""},
    {"rnd2Smooth", "RND2 Smooth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.34f, ""},
    {"rnd3Smooth", "RND3 Smooth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.38f, ""},
    {"rnd1Bias", "RND1 Bias", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"rnd2Bias", "RND2 Bias", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"rnd3Bias", "RND3 Bias", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"filter1Mode", "FILT1 Mode", Kind::choice, 0.0f, 0.0f, 1.0f, 3.0f, "Off|SVF|Ladder|Ripple"},
    {"filter2Mode", "FILT2 Mode", Kind::choice, 0.0f, 0.0f, 1.0f, 1.0f, "Off|LP12|BP|HP"},
    {"filter3Mode", "FILT3 Mode", Kind::choice, 0.0f, 0.0f, 1.0f, 2.0f, "Off|Clip|Ladder Tone|Allpass"},
    {"infinite", "Infinite", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"breathe", "Breathe", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"chorus", "Chorus", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, ""},
    {"ensemble", "Ensemble", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"dimension", "Dimension", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"reverb", "Reverb", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, ""},
    {"delayEnabled", "Delay Enabled", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"tambrelMode", "Classic Mode", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"cpuSaver", "CPU Saver Compatibility", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"performanceMode", "Performance Mode", Kind::choice, 0.0f, 0.0f, 1.0f, 1.0f, "Full|Optimal|CPU Saver|Ultra Saver"},
    {"filterBypass", "Filter Bypass", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"softClipEnabled", "Soft Clip", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, ""},
    {"pulseWidth", "Pulse Width", Kind::linear, 0.05f, 0.95f, 0.001f, 0.5f, ""},
    {"pwmEnabled", "PWM Enabled", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"glideTime", "Glide Time", Kind::linear, 0.0f, 2.0f, 0.001f, 0.0f, ""},
    {"unisonPhaseWidth", "Unison Phase Width", Kind::linear, 0.0f, 1.0f, 0.001f, 0.42f, ""},
    {"unisonRandomPhaseEnabled", "Unison Random Phase", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, ""},
    {"filterMode", "Filter Mode", Kind::choice, 0.0f, 0.0f, 1.0f, 0.0f, "LP|BP|HP"},
    {"filterModel", "Filter Model", Kind::choice, 0.0f, 0.0f, 1.0f, 0.0f, "SVF|Ladder"},
    {"filterSlope", "Filter Slope", Kind::choice, 0.0f, 0.0f, 1.0f, 1.0f, "12 dB|24 dB"},
    {"lfo1Target", "LFO1 Compatibility Target Mask", Kind::linear, 0.0f, 15.0f, 1.0f, 0.0f, ""},
    {"lfo2Target", "LFO2 Compatibility Target Mask", Kind::linear, 0.0f, 15.0f, 1.0f, 0.0f, ""},
    {"matrix1Source", "Matrix 1 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 1.0f, "@sources"},
    {"matrix1Target", "Matrix 1 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 10.0f, "@targets"},
    {"matrix1Amount", "Matrix 1 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.3f, ""},
    {"matrix2Source", "Matrix 2 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 2.0f, "@sources"},
    {"matrix2Target", "Matrix 2 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 11.0f, "@targets"},
    {"matrix2Amount", "Matrix 2 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.18f, ""},
    {"matrix3Source", "Matrix 3 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 3.0f, "@sources"},
    {"matrix3Target", "Matrix 3 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 5.0f, "@targets"},
    {"matrix3Amount", "Matrix 3 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.26f, ""},
    {"matrix4Source", "Matrix 4 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 4.0f, "@sources"},
    {"matrix4Target", "Matrix 4 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 7.0f, "@targets"},
    {"matrix4Amount", "Matrix 4 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.2f, ""},
    {"matrix5Source", "Matrix 5 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 5.0f, "@sources"},
    {"matrix5Target", "Matrix 5 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 8.0f, "@targets"},
    {"matrix5Amount", "Matrix 5 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.16f, ""},
    {"matrix6Source", "Matrix 6 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 6.0f, "@sources"},
    {"matrix6Target", "Matrix 6 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 9.0f, "@targets"},
    {"matrix6Amount", "Matrix 6 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.14f, ""},
    {"matrix7Source", "Matrix 7 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 7.0f, "@sources"},
    {"matrix7Target", "Matrix 7 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 93.0f, "@targets"},
    {"matrix7Amount", "Matrix 7 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.18f, ""},
    {"matrix8Source", "Matrix 8 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 8.0f, "@sources"},
    {"matrix8Target", "Matrix 8 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 57.0f, "@targets"},
    {"matrix8Amount", "Matrix 8 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.2f, ""},
    {"matrix9Source", "Matrix 9 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 9.0f, "@sources"},
    {"matrix9Target", "Matrix 9 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 52.0f, "@targets"},
    {"matrix9Amount", "Matrix 9 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.22f, ""},
    {"matrix10Source", "Matrix 10 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 10.0f, "@sources"},
    {"matrix10Target", "Matrix 10 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 10.0f, "@targets"},
    {"matrix10Amount", "Matrix 10 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.16f, ""},
    {"matrix11Source", "Matrix 11 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 11.0f, "@sources"},
    {"matrix11Target", "Matrix 11 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 48.0f, "@targets"},
    {"matrix11Amount", "Matrix 11 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.24f, ""},
    {"matrix12Source", "Matrix 12 Source", Kind::choice, 0.0f, 0.0f, 1.0f, 12.0f, "@sources"},
    {"matrix12Target", "Matrix 12 Target", Kind::choice, 0.0f, 0.0f, 1.0f, 59.0f, "@targets"},
    {"matrix12Amount", "Matrix 12 Amount", Kind::linear, -1.0f, 1.0f, 0.001f, 0.18f, ""},
    {"auraCharacter", "Aura Character", Kind::choice, 0.0f, 0.0f, 1.0f, 0.0f,
     "Octave Halo|Subharmonic Veil|Third Prism|Fifth Radiance"},
    {"auraAmount", "Aura Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.18f, ""},
    {"auraMorph", "Aura Morph", Kind::linear, 0.0f, 1.0f, 0.001f, 0.18f, ""},
    {"auraRate", "Aura Rate", Kind::linear, 0.008f, 0.22f, 0.001f, 0.045f, ""},
    {"harmonicGlowAmount", "Harmonic Glow Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.12f, ""},
    {"harmonicTilt", "Harmonic Tilt", Kind::linear, 0.0f, 1.0f, 0.001f, 0.5f, ""},
    {"airTextureAmount", "Air Texture Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.05f, ""},
    {"airTextureColor", "Air Texture Color", Kind::linear, 0.0f, 1.0f, 0.001f, 0.44f, ""},
    {"env2Amount", "ENV2 Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.22f, ""},
    {"env2Rate", "ENV2 Rate", Kind::linear, 0.0f, 1.0f, 0.001f, 0.26f, ""},
    {"env3Amount", "ENV3 Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.18f, ""},
    {"env3Rate", "ENV3 Rate", Kind::linear, 0.0f, 1.0f, 0.001f, 0.15f, ""},
    {"internalMotion1", "Core Motion", Kind::linear, 0.0f, 1.0f, 0.001f, 0.14f, ""},
    {"internalMotion2", "Morph Motion", Kind::linear, 0.0f, 1.0f, 0.001f, 0.1f, ""},
    {"internalMotion3", "Spatial Motion", Kind::linear, 0.0f, 1.0f, 0.001f, 0.12f, ""},
    {"slowDriftAmount", "Slow Drift Amount", Kind::linear, 0.0f, 1.0f, 0.001f, 0.1f, ""},
    {"voiceVariation", "Voice Variation", Kind::linear, 0.0f, 1.0f, 0.001f, 0.12f, ""},
    {"osc1Coarse", "Osc1 Coarse", Kind::linear, -24.0f, 24.0f, 1.0f, 0.0f, ""},
    {"reverbType", "Reverb Type", Kind::choice, 0.0f, 0.0f, 1.0f, 2.0f, "Room|Chamber|Hall|Plate|Cathedral|Cloud"},
    {"delayType", "Delay Type", Kind::choice, 0.0f, 0.0f, 1.0f, 0.0f, "Stereo|Tape|Ping Pong|Diffuse|Dub|Cloud"},
    {"ensembleRate", "Ensemble Rate", Kind::linear, 0.01f, 1.2f, 0.001f, 0.11f, ""},
    {"ensembleDepth", "Ensemble Depth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.58f, ""},
    {"ensembleSpread", "Ensemble Spread", Kind::linear, 0.0f, 1.0f, 0.001f, 0.72f, ""},
    {"ensembleMix", "Ensemble Mix", Kind::linear, 0.0f, 1.0f, 0.001f, 0.34f, ""},
    {"dimensionRate", "Dimension Rate", Kind::linear, 0.01f, 1.2f, 0.001f, 0.18f, ""},
    {"dimensionDepth", "Dimension Depth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.44f, ""},
    {"dimensionSpread", "Dimension Spread", Kind::linear, 0.0f, 1.0f, 0.001f, 0.72f, ""},
    {"dimensionTone", "Dimension Tone", Kind::linear, 0.0f, 1.0f, 0.001f, 0.62f, ""},
    {"dimensionMix", "Dimension Mix", Kind::linear, 0.0f, 1.0f, 0.001f, 0.26f, ""},
    {"sparkleColor", "Sparkle Color", Kind::linear, 0.0f, 1.0f, 0.001f, 0.62f, ""},
    {"sparkleMotion", "Sparkle Motion", Kind::linear, 0.0f, 1.0f, 0.001f, 0.28f, ""},
    {"sparkleMix", "Sparkle Mix", Kind::linear, 0.0f, 1.0f, 0.001f, 0.24f, ""},
    {"glowWarmth", "Glow Warmth", Kind::linear, 0.0f, 1.0f, 0.001f, 0.6f, ""},
    {"glowBloom", "Glow Bloom", Kind::linear, 0.0f, 1.0f, 0.001f, 0.38f, ""},
    {"glowMix", "Glow Mix", Kind::linear, 0.0f, 1.0f, 0.001f, 0.24f, ""},
    {"sparkleGlowEnabled", "Sparkle & Glow Enabled", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, ""},
};

// Each test gets its own processor, built under a fresh HOME, with JUCE's GUI subsystem up for the
// processor's lifetime. Members are constructed in declaration order, so the order home,
// initialiser, processor is what makes the environment change happen before either of the others
// exists.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    // Changes HOME before anything else in the fixture is built. The folder is the one named by
    // the CORVESSA_TEST_TMP environment variable when that is set, otherwise a "corvessa-unit"
    // child of the system temporary directory.
    struct TemporaryHome
    {
        TemporaryHome()
        {
            const auto* base = std::getenv ("CORVESSA_TEST_TMP");
            const auto folder =
                base != nullptr
                    ? juce::File (base)
                    : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corvessa-unit");
            folder.createDirectory();
            // The overwrite flag 1 replaces whatever HOME the test runner inherited, and the
            // change lasts for the rest of the process, so later tests in the same run see it too.
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }
    };

    // Looks the ID up in the processor's state tree; a missing ID is reported as a non-fatal
    // failure tagged with the ID.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Reads the value in the parameter's own units from the atomic the tree keeps: Hz, seconds, a
    // choice index, or 0 and 1 for booleans. It does not read the 0..1 value the host sees, so
    // cutoff at its default reads 3200.
    float rawValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    CorvessaAudioProcessor processor;
};

// Turns a row's choices text into the list the parameter must carry. "@sources" and "@targets"
// defer to the processor's own matrix name lists, so the twelve source and twelve target
// parameters are checked against those lists rather than a copy of them. Any other text is split
// on '|' with no quote characters, so "12 dB|24 dB" gives two entries with their inner spaces
// kept.
juce::StringArray expectedChoices (const char* choices)
{
    if (juce::String (choices) == "@sources")
        return CorvessaAudioProcessor::getMatrixSourceNames();
    if (juce::String (choices) == "@targets")
        return CorvessaAudioProcessor::getMatrixTargetNames();
    return juce::StringArray::fromTokens (choices, "|", "");
}

// Walks the processor's parameters in host order against expectedLayout row by row. A reordering,
// a renamed ID, or a changed range, step or default fails here, with the row's ID in the trace.
TEST_F (ParameterLayoutTest, MatchesTheDocumentedLayoutInOrder)
{
    const auto& parameters = processor.getParameters();
    // Both sizes are asserted. The first keeps the index loop inside the table. The second catches
    // a parameter added to both the table and the processor while the documented count of 195
    // stays as it is.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedLayout));
    ASSERT_EQ (parameters.size(), 195);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedLayout[i];
        SCOPED_TRACE (expected.id);

        // Every parameter must be a ranged parameter, because the ID, name, range and default
        // checks below all go through that interface.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected.id);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        // The 1024-character limit asks for the whole name, so a shortened name would fail.
        EXPECT_EQ (ranged->getName (1024), expected.name);
        EXPECT_TRUE (ranged->isAutomatable());

        switch (expected.kind)
        {
            case Kind::linear:
            case Kind::lfoRate:
            case Kind::output:
            {
                auto* p = dynamic_cast<juce::AudioParameterFloat*> (ranged);
                ASSERT_NE (p, nullptr);
                const auto& range = p->getNormalisableRange();
                // Range ends are compared exactly, so the processor must build them from the same
                // float values the table holds, with no arithmetic between.
                EXPECT_EQ (range.start, expected.minimum);
                EXPECT_EQ (range.end, expected.maximum);
                EXPECT_EQ (p->getLabel(), expected.kind == Kind::output ? "dB" : "");

                // Only linear floats promise a plain grid: an interval equal to the table's step
                // and no skew. The output level's grid has its 0 dB exception and the LFO rates
                // follow a square law, so their ranges are left to their own tests below.
                if (expected.kind == Kind::linear)
                {
                    EXPECT_EQ (range.interval, expected.step);
                    EXPECT_EQ (range.skew, 1.0f);
                    EXPECT_FALSE (range.symmetricSkew);
                }

                // The default is held normalised, so it is converted back to real units before the
                // comparison. The tolerance scales with large values: cutoff's 3200 allows 0.0032,
                // while a 0..1 default such as 0.35 allows 1e-6.
                const auto defaultValue = p->convertFrom0to1 (ranged->getDefaultValue());
                EXPECT_NEAR (defaultValue, expected.defaultValue,
                             1.0e-6f * juce::jmax (1.0f, std::abs (expected.defaultValue)));
                break;
            }

            case Kind::boolean:
            {
                auto* p = dynamic_cast<juce::AudioParameterBool*> (ranged);
                ASSERT_NE (p, nullptr);
                // A boolean's normalised default is 0 or 1, the same number as the table's
                // default, so no conversion is needed.
                EXPECT_EQ (ranged->getDefaultValue(), expected.defaultValue);
                break;
            }

            case Kind::choice:
            {
                auto* p = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (p, nullptr);
                // Names and their order are compared, because a choice's stored index selects by
                // position.
                EXPECT_EQ (p->choices, expectedChoices (expected.choices));
                // The index is recovered through the parameter's own mapping and rounded, because
                // the conversion passes through a float. For example, morphMode's normalised
                // default of 1.0 must come back as 7, the last of its eight names.
                EXPECT_EQ (juce::roundToInt (p->convertFrom0to1 (ranged->getDefaultValue())),
                           (int) expected.defaultValue);
                break;
            }
        }
    }
}

// findParameterSpec must know every ID in the layout and return the entry for exactly that ID, not
// merely some entry.
TEST_F (ParameterLayoutTest, FindsEveryParameterByIdentifierAndNothingElse)
{
    for (const auto& expected : expectedLayout)
    {
        const auto* entry = corvessa::findParameterSpec (expected.id);
        ASSERT_NE (entry, nullptr) << expected.id;
        EXPECT_STREQ (entry->id, expected.id);
    }

    // "Cutoff" is the display name of the "cutoff" parameter, so the null result shows that lookup
    // goes by ID, with case counted, and never by name. An empty ID finds nothing either.
    EXPECT_EQ (corvessa::findParameterSpec ("Cutoff"), nullptr);
    EXPECT_EQ (corvessa::findParameterSpec (""), nullptr);
}

// The framework's own texts: as many decimals as the step has, On/Off, the
// choice's name.
TEST_F (ParameterLayoutTest, DefaultsReadAsTheirStepAndKindShowThem)
{
    // Each case reads the default through getText with a length of 0, which the framework treats
    // as no truncation. Steps of 0.001, 0.0001 and 1 give three, four and no decimals, as in
    // "0.350", "0.0200" and "3200". LFO rate rows carry a step of 0 in the table and read with
    // seven decimals. Booleans read On or Off, and choices read the name at their default index:
    // route 1 targets "Filter Cutoff" at index 10, and route 12's source is "Velocity" at index
    // 12.
    const std::pair<const char*, const char*> cases[] = {
        {"halvane", "0.350"},
        {"whiteNoiseMix", "0.0200"},
        {"cutoff", "3200"},
        {"osc1Fine", "0.00"},
        {"unisonVoices", "4"},
        {"matrix1Amount", "0.300"},
        {"lfo1Rate", "0.0800000"},
        {"chorus", "On"},
        {"lfo2Enabled", "Off"},
        {"morphMode", "Nexus"},
        {"performanceMode", "Optimal"},
        {"matrix1Target", "Filter Cutoff"},
        {"matrix12Source", "Velocity"},
    };

    for (const auto& [id, text] : cases)
    {
        auto& p = parameter (id);
        EXPECT_EQ (p.getText (p.getDefaultValue(), 0), text) << id;
    }
}

//==============================================================================
// The output level: 0..1 stored, 39 v - 36 dB shown, 0 is silence.

TEST_F (ParameterLayoutTest, OutputLevelRestsAtExactlyZeroDecibels)
{
    auto& output = parameter ("output");
    // 36/39 is the stored value that shows as 0 dB (39 times 36/39, minus 36, is 0). Its text
    // carries one decimal.
    EXPECT_EQ (rawValue ("output"), 36.0f / 39.0f);
    EXPECT_EQ (output.getCurrentValueAsText(), "0.0");

    // A host resetting the parameter sends the default normalised value; a
    // grid of 0.001 would snap it to 0.923 (-0.003 dB, reading "-0.0").
    output.setValueNotifyingHost (0.5f);
    EXPECT_EQ (rawValue ("output"), 0.5f);
    // The move to 0.5 just made means this reset is a real change, so the check cannot pass on a
    // value that merely stayed in place.
    output.setValueNotifyingHost (output.getDefaultValue());
    EXPECT_EQ (rawValue ("output"), 36.0f / 39.0f);
    EXPECT_EQ (output.getCurrentValueAsText(), "0.0");

    // Moved away again, so that text entry of "0" must itself bring the value back to exactly
    // 36/39 rather than to the 0.923 grid point.
    output.setValueNotifyingHost (0.5f);
    output.setValueNotifyingHost (output.getValueForText ("0"));
    EXPECT_EQ (rawValue ("output"), 36.0f / 39.0f);

    // Everywhere else the 0.001 grid still holds.
    output.setValueNotifyingHost (0.92345f);
    // 0.92345 is off the grid and away from 36/39 (about 0.92308), so it snaps to 0.923 as any
    // other value would.
    EXPECT_FLOAT_EQ (rawValue ("output"), 0.923f);
}

TEST_F (ParameterLayoutTest, OutputLevelTextsFollowTheDecibelMapping)
{
    auto& output = parameter ("output");

    // Traced through the mapping: 0.5 gives 39 times 0.5 minus 36, which is -16.5. 33/39 gives
    // -3.0, and 1.0 gives the top of +3.0 dB. A stored 0 is shown as "-inf" rather than -36.
    const std::pair<float, const char*> toText[] = {
        {0.0f, "-inf"}, {36.0f / 39.0f, "0.0"}, {1.0f, "3.0"}, {33.0f / 39.0f, "-3.0"}, {0.5f, "-16.5"},
    };

    for (const auto& [value, text] : toText)
        EXPECT_EQ (output.getText (value, 0), text) << value;

    // Inverting the mapping, "-6" gives (-6 + 36)/39 = 30/39, and a trailing "dB" is accepted.
    // Texts past the range clamp: "10" and "3" both reach 1.0, and "-40" gives (-40 + 36)/39,
    // which is below 0, so 0. Unlike the other parameters, non-finite texts do not go to the
    // default. Every spelling of infinity and "nan" give silence, "-1e999" gives 0 and the
    // overflowing "1e999" gives 1.0.
    const std::pair<const char*, float> fromText[] = {
        {"-inf", 0.0f},  {"INF", 0.0f},        {"Infinity", 0.0f}, {"-6", 30.0f / 39.0f}, {"-6.0 dB", 30.0f / 39.0f},
        {"10", 1.0f},    {"0", 36.0f / 39.0f}, {"-40", 0.0f},      {"3", 1.0f},           {"nan", 0.0f},
        {"1e999", 1.0f}, {"-1e999", 0.0f},
    };

    // The parameter keeps the value on its 0.001 grid (0 dB excepted).
    for (const auto& [text, value] : fromText)
    {
        // outputLevelFromText returns the unsnapped value, so it is compared to float precision.
        EXPECT_FLOAT_EQ (corvessa::outputLevelFromText (text), value) << text;
        // The parameter's own parse is allowed half a grid step, because it snaps: "-6" ends at
        // 0.769 rather than 30/39, which is about 0.76923.
        EXPECT_NEAR (output.getValueForText (text), value, 0.0005f) << text;
    }
}

// Stored value to linear gain is 10 to the power (39 v - 36)/20 inside the range. So 30/39 (-6 dB)
// gives about 0.501, and 1.0 gives 10 to the power 3/20, about 1.413. Below 0 gives silence and
// above 1 gives the +3 dB gain, while NaN and infinity both give 0.
TEST (OutputLevelGain, MapsStoredValuesToLinearGain)
{
    const std::pair<float, float> cases[] = {
        {36.0f / 39.0f, 1.0f},
        {1.0f, std::pow (10.0f, 3.0f / 20.0f)},
        {0.0f, 0.0f},
        {-0.5f, 0.0f},
        {2.0f, std::pow (10.0f, 3.0f / 20.0f)},
        {30.0f / 39.0f, std::pow (10.0f, -6.0f / 20.0f)},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 0.0f},
    };

    for (const auto& [stored, gain] : cases)
        EXPECT_NEAR (corvessa::outputLevelToGain (stored), gain, 1.0e-6f) << stored;

    // Unity must be exact, not just within the 1e-6 above, so that the default output level
    // multiplies by exactly 1.
    EXPECT_EQ (corvessa::outputLevelToGain (36.0f / 39.0f), 1.0f);
}

//==============================================================================
// LFO rates: 0.001..20 Hz on a square law, snapped to 0.0001 Hz.

TEST_F (ParameterLayoutTest, LfoRatesMapOnASquareLaw)
{
    // The three LFO rate parameters share one mapping, and it is checked on each of them.
    for (const auto* id : {"lfo1Rate", "lfo2Rate", "lfo3Rate"})
    {
        SCOPED_TRACE (id);
        auto& rate = parameter (id);

        // Normalised to Hz is 0.001 + 19.999 n squared, then snapped to 0.0001 Hz. For n = 0.5
        // that is 0.001 + 19.999 times 0.25 = 5.00075, which the snap takes up to 5.0008. n = 0.25
        // gives 1.2509375, snapped to 1.2509. Normalised inputs outside 0..1 clamp to the range
        // ends.
        const std::pair<float, float> fromNormalised[] = {
            {0.0f, 0.001f}, {0.5f, 5.0008f}, {0.25f, 1.2509f}, {1.0f, 20.0f}, {-1.0f, 0.001f}, {2.0f, 20.0f},
        };

        for (const auto& [normalised, hz] : fromNormalised)
            EXPECT_NEAR (rate.convertFrom0to1 (normalised), hz, 1.0e-6f) << normalised;

        // The inverse is the square root of (hz - 0.001)/19.999. The default 0.08 Hz gives the
        // root of 0.079/19.999, about 0.06285, within the 5e-5 allowed of 0.0629. Rates below the
        // 0.001 Hz floor, 0 included, give 0, and rates over 20 Hz give 1.
        const std::pair<float, float> toNormalised[] = {
            {0.08f, 0.0629f}, {0.001f, 0.0f}, {20.0f, 1.0f}, {0.0f, 0.0f}, {100.0f, 1.0f}, {5.0008f, 0.5f},
        };

        for (const auto& [hz, normalised] : toNormalised)
            EXPECT_NEAR (rate.convertTo0to1 (hz), normalised, 5.0e-5f) << hz;
    }
}

// lfoRateLegalValue clamps to 0.001..20 Hz and snaps to the 0.0001 Hz grid with halves rounded
// away from zero. This rule differs from roundHalfEven below, and 5.00075 goes up to 5.0008.
TEST (LfoRateMapping, SnapsHalfwayValuesAwayFromZero)
{
    EXPECT_FLOAT_EQ (corvessa::lfoRateLegalValue (5.00075f), 5.0008f);

    // Each of these lies exactly half way (in single precision) between two
    // steps of 0.0001 whose lower one is an even multiple: rounding halves to
    // the even neighbour would go down, away from zero goes up.
    const std::pair<float, int> halves[] = {
        {0x1.47ae14p-10f, 13},    // 0.00125
        {0x1.0cb296p-9f, 21},     // 0.00205
        {0x1.99ce06p-4f, 1001},   // 0.10005
        {0x1.4000d2p+2f, 50001},  // 5.00005
        {0x1.e00068p+3f, 150001}, // 15.00005
    };
    for (const auto& [rate, step] : halves)
    {
        // Guards the inputs themselves: each literal divided by the step in float must land
        // exactly on a half. Otherwise the check below would not be testing half rounding at all.
        ASSERT_EQ (rate / 0.0001f, (float) step - 0.5f) << rate << " is no half step";
        // The result must equal the upper step exactly as float arithmetic forms it, step times
        // 0.0001f, with no tolerance.
        EXPECT_EQ (corvessa::lfoRateLegalValue (rate), (float) step * 0.0001f) << rate;
    }
    // A value below the floor clamps up to 0.001 rather than snapping to a smaller step, and 25
    // clamps to 20. NaN gives the floor, from both the snap and the normalised mapping.
    EXPECT_FLOAT_EQ (corvessa::lfoRateLegalValue (0.00005f), 0.001f);
    EXPECT_FLOAT_EQ (corvessa::lfoRateLegalValue (25.0f), 20.0f);
    EXPECT_FLOAT_EQ (corvessa::lfoRateLegalValue (std::numeric_limits<float>::quiet_NaN()), 0.001f);
    EXPECT_FLOAT_EQ (corvessa::lfoRateFromNormalised (std::numeric_limits<float>::quiet_NaN()), 0.001f);
}

//==============================================================================
// Host-entered text that is not a finite number never becomes a value.

TEST_F (ParameterLayoutTest, NonFiniteTextGivesTheDefault)
{
    // One parameter of each sort: a plain linear float, an LFO rate, an integer-stepped float, a
    // bipolar amount, a boolean, a named choice and a matrix target choice.
    const char* const ids[] = {"cutoff", "lfo1Rate",   "unisonVoices", "matrix1Amount",
                               "chorus", "reverbType", "matrix1Target"};
    // Besides the NaN and infinity spellings, "1e999" overflows a float and "1e4294967296" carries
    // an exponent too large for any float. The empty text and "abc" hold no number at all. Each
    // must give the parameter's normalised default.
    const char* const texts[] = {"nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999", "1e4294967296", "", "abc"};

    for (const auto* id : ids)
    {
        auto& p = parameter (id);

        for (const auto* text : texts)
        {
            SCOPED_TRACE (juce::String (id) + " <- \"" + text + "\"");
            const auto value = p.getValueForText (text);
            EXPECT_EQ (value, p.getDefaultValue());

            // The parsed value is also installed, to show that it leaves the stored real value
            // finite and the parameter at its default, not only that the parser returned the
            // default.
            p.setValueNotifyingHost (value);
            EXPECT_TRUE (std::isfinite (rawValue (id)));
            EXPECT_EQ (p.getValue(), p.getDefaultValue());
        }
    }
}

TEST_F (ParameterLayoutTest, NumericAndNamedTextStillParses)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expectedRaw;
    };

    // Expected raw values are in the parameter's units after the set. " 1234.6 Hz" shows that
    // leading spaces and a unit are accepted and that the result snaps to cutoff's step of 1,
    // giving 1235. "99999" clamps to 20000, "7.4" voices snap to 7, and "-0.25" keeps its sign on
    // the bipolar amount. Booleans read on or off in any case. Choices are found by name in any
    // case or by index, so both "cloud" and "4" work for reverbType, and the matrix lists accept
    // their own entries such as "LFO3".
    const Case cases[] = {
        {"cutoff", "500", 500.0f},
        {"cutoff", " 1234.6 Hz", 1235.0f},
        {"cutoff", "99999", 20000.0f},
        {"unisonVoices", "7.4", 7.0f},
        {"matrix1Amount", "-0.25", -0.25f},
        {"lfo1Rate", "2", 2.0f},
        {"chorus", "off", 0.0f},
        {"chorus", "On", 1.0f},
        {"reverbType", "Plate", 3.0f},
        {"reverbType", "cloud", 5.0f},
        {"reverbType", "4", 4.0f},
        {"matrix1Target", "Reserved Target 24", 24.0f},
        // A choice is found by its name whatever the spacing, and one whose
        // name opens with a number by that number, with or without its unit.
        {"filterSlope", "12", 0.0f},
        {"filterSlope", "12dB", 0.0f},
        {"filterSlope", "12 db", 0.0f},
        {"filterSlope", "24", 1.0f},
        {"filterSlope", "24dB", 1.0f},
        {"delayType", "pingpong", 2.0f},
        {"matrix1Source", "LFO3", 3.0f},
        {"matrix1Source", "0", 0.0f},
        {"filterSlope", "0", 0.0f},
        {"filterSlope", "1", 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + c.text + "\"");
        auto& p = parameter (c.id);
        // Text goes through getValueForText and then the host setter, the way a host enters it.
        // The check reads the stored real value, with 1e-5 allowed.
        p.setValueNotifyingHost (p.getValueForText (c.text));
        EXPECT_NEAR (rawValue (c.id), c.expectedRaw, 1.0e-5f);
    }
}

// roundHalfEven sends exact halves of either sign to the even integer: 2.5 gives 2, 3.5 gives 4,
// -0.5 gives 0 and -1.5 gives -2. Other values round to the nearest integer, as 3.7 and 3.2 show.
// A value as large as 1e12 comes back as 2000000000, and NaN comes back as 0.
TEST (RoundHalfEven, SendsHalvesToTheEvenNeighbour)
{
    const std::pair<double, int> cases[] = {
        {2.5, 2}, {3.5, 4}, {0.5, 0}, {-0.5, 0}, {-1.5, -2}, {3.7, 4}, {3.2, 3}, {1.0e12, 2000000000},
    };

    for (const auto& [value, rounded] : cases)
        EXPECT_EQ (corvessa::roundHalfEven (value), rounded) << value;

    EXPECT_EQ (corvessa::roundHalfEven (std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
