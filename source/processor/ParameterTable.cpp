#include "ParameterTable.h"

#include "NumberText.h"

#include <cmath>

namespace corvessa
{

namespace
{
const std::array<ParameterSpec, numParameters> parameterSpecs { {
    { "halvane", "Flux", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.35f, nullptr },
    { "drift", "Tide", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.25f, nullptr },
    { "tone", "Hue", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "motion", "Sway", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "depth", "Dive", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "width", "Span", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "space", "Aura Macro", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "air", "Mist", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.05f, nullptr },
    { "warmth", "Heat", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "morphMode", "Morph Mode", ParameterKind::choice, 0.0f, 7.0f, 1.0f, 7.0f, "Still|Drift|Flow|Bloom|Orbit|Ripple|Shimmer|Nexus" },
    { "output", "Output", ParameterKind::outputLevel, 0.0f, 1.0f, 0.001f, fixedOutputValue, nullptr },
    { "chorusAmount", "Chorus Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.64f, nullptr },
    { "ensembleAmount", "Ensemble Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.0f, nullptr },
    { "dimensionAmount", "Dimension Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.0f, nullptr },
    { "reverbAmount", "Reverb Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.68f, nullptr },
    { "sparkleAmount", "Sparkle Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.22f, nullptr },
    { "glowAmount", "Glow Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.28f, nullptr },
    { "waveType", "Wave Type", ParameterKind::choice, 0.0f, 4.0f, 1.0f, 0.0f, "Morph|Square|Tri|Saw|Pulse" },
    { "osc2WaveType", "Osc2 Wave", ParameterKind::choice, 0.0f, 4.0f, 1.0f, 2.0f, "Morph|Square|Tri|Saw|Pulse" },
    { "osc2Coarse", "Osc2 Coarse", ParameterKind::floatRange, -24.0f, 24.0f, 1.0f, 0.0f, nullptr },
    { "osc1Fine", "Osc1 Fine", ParameterKind::floatRange, -12.0f, 12.0f, 0.01f, 0.0f, nullptr },
    { "osc2Fine", "Osc2 Fine", ParameterKind::floatRange, -12.0f, 12.0f, 0.01f, 0.0f, nullptr },
    { "oscMix", "Osc Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.52f, nullptr },
    { "gain", "Gain", ParameterKind::floatRange, 0.0f, 2.0f, 0.001f, 1.0f, nullptr },
    { "whiteNoiseMix", "White Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.0001f, 0.02f, nullptr },
    { "pinkNoiseMix", "Pink Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.0001f, 0.04f, nullptr },
    { "noiseColor", "Noise Color", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "noiseFilterCutoff", "Noise Cutoff", ParameterKind::floatRange, 20.0f, 20000.0f, 1.0f, 9000.0f, nullptr },
    { "unisonVoices", "Unison Voices", ParameterKind::floatRange, 1.0f, 16.0f, 1.0f, 4.0f, nullptr },
    { "unisonSpread", "Unison Spread", ParameterKind::floatRange, 0.0f, 34.0f, 0.01f, 14.0f, nullptr },
    { "attack", "Amp Attack", ParameterKind::floatRange, 0.001f, 12.0f, 0.001f, 1.35f, nullptr },
    { "decay", "Amp Decay", ParameterKind::floatRange, 0.001f, 12.0f, 0.001f, 1.2f, nullptr },
    { "sustain", "Amp Sustain", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.86f, nullptr },
    { "release", "Amp Release", ParameterKind::floatRange, 0.01f, 20.0f, 0.001f, 3.2f, nullptr },
    { "velocityToAmp", "Vel->Amp", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.0f, nullptr },
    { "velocityToFilter", "Vel->Filter", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.0f, nullptr },
    { "cutoff", "Cutoff", ParameterKind::floatRange, 20.0f, 20000.0f, 1.0f, 3200.0f, nullptr },
    { "resonance", "Resonance", ParameterKind::floatRange, 0.01f, 2.0f, 0.001f, 0.16f, nullptr },
    { "filterEnvAmount", "Filter Env Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.12f, nullptr },
    { "filterDrive", "Filter Drive", ParameterKind::floatRange, 0.0f, 5.0f, 0.001f, 0.24f, nullptr },
    { "filterKeyTrack", "Filter Keytrack", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.25f, nullptr },
    { "delayTime", "Delay Time", ParameterKind::floatRange, 0.02f, 1.2f, 0.001f, 0.46f, nullptr },
    { "delayFeedback", "Delay Feedback", ParameterKind::floatRange, 0.0f, 0.9f, 0.001f, 0.28f, nullptr },
    { "delayMix", "Delay Mix", ParameterKind::floatRange, 0.0f, 0.7f, 0.001f, 0.12f, nullptr },
    { "chorusRate", "Chorus Rate", ParameterKind::floatRange, 0.01f, 1.2f, 0.001f, 0.16f, nullptr },
    { "chorusDepth", "Chorus Depth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.44f, nullptr },
    { "chorusMix", "Chorus Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.26f, nullptr },
    { "reverbSize", "Reverb Size", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.78f, nullptr },
    { "reverbDamp", "Reverb Damp", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.48f, nullptr },
    { "reverbMix", "Reverb Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.32f, nullptr },
    { "lfo1Rate", "LFO1 Rate", ParameterKind::lfoRate, 0.001f, 20.0f, 0.0f, 0.08f, nullptr },
    { "lfo1Depth", "LFO1 Depth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.1f, nullptr },
    { "lfo1Phase", "LFO1 Phase", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.0f, nullptr },
    { "lfo1Smooth", "LFO1 Smooth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.08f, nullptr },
    { "lfo1Bend", "LFO1 Bend", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "lfo1Bias", "LFO1 Bias", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "lfo1Shape", "LFO1 Shape", ParameterKind::choice, 0.0f, 3.0f, 1.0f, 0.0f, "Sine|Triangle|Saw|Stepped" },
    { "lfo2Enabled", "LFO2 Compatibility Enabled", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, nullptr },
    { "lfo2Rate", "LFO2 Rate", ParameterKind::lfoRate, 0.001f, 20.0f, 0.0f, 0.1f, nullptr },
    { "lfo2Depth", "LFO2 Depth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.03f, nullptr },
    { "lfo2Phase", "LFO2 Phase", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.0f, nullptr },
    { "lfo2Smooth", "LFO2 Smooth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.08f, nullptr },
    { "lfo2Bend", "LFO2 Bend", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "lfo2Bias", "LFO2 Bias", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "lfo2Shape", "LFO2 Shape", ParameterKind::choice, 0.0f, 3.0f, 1.0f, 0.0f, "Sine|Triangle|Saw|Stepped" },
    { "lfo3Rate", "LFO3 Rate", ParameterKind::lfoRate, 0.001f, 20.0f, 0.0f, 0.16f, nullptr },
    { "lfo3Depth", "LFO3 Depth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.08f, nullptr },
    { "lfo3Phase", "LFO3 Phase", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.0f, nullptr },
    { "lfo3Smooth", "LFO3 Smooth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.08f, nullptr },
    { "lfo3Bend", "LFO3 Bend", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "lfo3Bias", "LFO3 Bias", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "lfo3Shape", "LFO3 Shape", ParameterKind::choice, 0.0f, 3.0f, 1.0f, 0.0f, "Sine|Triangle|Saw|Stepped" },
    { "env2Attack", "ENV2 Attack", ParameterKind::floatRange, 0.001f, 24.0f, 0.001f, 0.35f, nullptr },
    { "env2Decay", "ENV2 Decay", ParameterKind::floatRange, 0.001f, 24.0f, 0.001f, 0.6f, nullptr },
    { "env2Sustain", "ENV2 Sustain", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.72f, nullptr },
    { "env2Release", "ENV2 Release", ParameterKind::floatRange, 0.001f, 30.0f, 0.001f, 1.8f, nullptr },
    { "env3Attack", "ENV3 Attack", ParameterKind::floatRange, 0.02f, 24.0f, 0.001f, 1.2f, nullptr },
    { "env3Decay", "ENV3 Decay", ParameterKind::floatRange, 0.03f, 24.0f, 0.001f, 0.9f, nullptr },
    { "env3Sustain", "ENV3 Sustain", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.66f, nullptr },
    { "env3Release", "ENV3 Release", ParameterKind::floatRange, 0.08f, 30.0f, 0.001f, 2.9f, nullptr },
    { "engine1Mode", "ENG1 Mode", ParameterKind::choice, 0.0f, 4.0f, 1.0f, 1.0f, "Osc|Wavetable|Modal|Utility WT|Hybrid" },
    { "engine2Mode", "ENG2 Mode", ParameterKind::choice, 0.0f, 4.0f, 1.0f, 2.0f, "Osc|Modal|Modal Utility|Modal WT|Sub Modal" },
    { "engine3Mode", "ENG3 Mode", ParameterKind::choice, 0.0f, 4.0f, 1.0f, 1.0f, "Utility|Utility WT|Bright Utility WT|Utility Modal|Hybrid" },
    { "engine1Mix", "ENG1 Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.44f, nullptr },
    { "engine2Mix", "ENG2 Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.34f, nullptr },
    { "engine3Mix", "ENG3 Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.22f, nullptr },
    { "rnd1Rate", "RND1 Rate", ParameterKind::floatRange, 0.001f, 1.0f, 0.001f, 0.18f, nullptr },
    { "rnd2Rate", "RND2 Rate", ParameterKind::floatRange, 0.001f, 1.0f, 0.001f, 0.1f, nullptr },
    { "rnd3Rate", "RND3 Rate", ParameterKind::floatRange, 0.001f, 1.0f, 0.001f, 0.06f, nullptr },
    { "rnd1Depth", "RND1 Depth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.2f, nullptr },
    { "rnd2Depth", "RND2 Depth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.14f, nullptr },
    { "rnd3Depth", "RND3 Depth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.1f, nullptr },
    { "rnd1Smooth", "RND1 Smooth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.3f, nullptr },
    { "rnd2Smooth", "RND2 Smooth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.34f, nullptr },
    { "rnd3Smooth", "RND3 Smooth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.38f, nullptr },
    { "rnd1Bias", "RND1 Bias", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "rnd2Bias", "RND2 Bias", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "rnd3Bias", "RND3 Bias", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "filter1Mode", "FILT1 Mode", ParameterKind::choice, 0.0f, 3.0f, 1.0f, 3.0f, "Off|SVF|Ladder|Ripple" },
    { "filter2Mode", "FILT2 Mode", ParameterKind::choice, 0.0f, 3.0f, 1.0f, 1.0f, "Off|LP12|BP|HP" },
    { "filter3Mode", "FILT3 Mode", ParameterKind::choice, 0.0f, 3.0f, 1.0f, 2.0f, "Off|Clip|Ladder Tone|Allpass" },
    { "infinite", "Infinite", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, nullptr },
    { "breathe", "Breathe", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, nullptr },
    { "chorus", "Chorus", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, nullptr },
    { "ensemble", "Ensemble", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, nullptr },
    { "dimension", "Dimension", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, nullptr },
    { "reverb", "Reverb", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, nullptr },
    { "delayEnabled", "Delay Enabled", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, nullptr },
    { "tambrelMode", "Classic Mode", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, nullptr },
    { "cpuSaver", "CPU Saver Compatibility", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, nullptr },
    { "performanceMode", "Performance Mode", ParameterKind::choice, 0.0f, 3.0f, 1.0f, 1.0f, "Full|Optimal|CPU Saver|Ultra Saver" },
    { "filterBypass", "Filter Bypass", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, nullptr },
    { "softClipEnabled", "Soft Clip", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, nullptr },
    { "pulseWidth", "Pulse Width", ParameterKind::floatRange, 0.05f, 0.95f, 0.001f, 0.5f, nullptr },
    { "pwmEnabled", "PWM Enabled", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, nullptr },
    { "glideTime", "Glide Time", ParameterKind::floatRange, 0.0f, 2.0f, 0.001f, 0.0f, nullptr },
    { "unisonPhaseWidth", "Unison Phase Width", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.42f, nullptr },
    { "unisonRandomPhaseEnabled", "Unison Random Phase", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, nullptr },
    { "filterMode", "Filter Mode", ParameterKind::choice, 0.0f, 2.0f, 1.0f, 0.0f, "LP|BP|HP" },
    { "filterModel", "Filter Model", ParameterKind::choice, 0.0f, 1.0f, 1.0f, 0.0f, "SVF|Ladder" },
    { "filterSlope", "Filter Slope", ParameterKind::choice, 0.0f, 1.0f, 1.0f, 1.0f, "12 dB|24 dB" },
    { "lfo1Target", "LFO1 Compatibility Target Mask", ParameterKind::floatRange, 0.0f, 15.0f, 1.0f, 0.0f, nullptr },
    { "lfo2Target", "LFO2 Compatibility Target Mask", ParameterKind::floatRange, 0.0f, 15.0f, 1.0f, 0.0f, nullptr },
    { "matrix1Source", "Matrix 1 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 1.0f, nullptr },
    { "matrix1Target", "Matrix 1 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 10.0f, nullptr },
    { "matrix1Amount", "Matrix 1 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.3f, nullptr },
    { "matrix2Source", "Matrix 2 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 2.0f, nullptr },
    { "matrix2Target", "Matrix 2 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 11.0f, nullptr },
    { "matrix2Amount", "Matrix 2 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.18f, nullptr },
    { "matrix3Source", "Matrix 3 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 3.0f, nullptr },
    { "matrix3Target", "Matrix 3 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 5.0f, nullptr },
    { "matrix3Amount", "Matrix 3 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.26f, nullptr },
    { "matrix4Source", "Matrix 4 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 4.0f, nullptr },
    { "matrix4Target", "Matrix 4 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 7.0f, nullptr },
    { "matrix4Amount", "Matrix 4 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.2f, nullptr },
    { "matrix5Source", "Matrix 5 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 5.0f, nullptr },
    { "matrix5Target", "Matrix 5 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 8.0f, nullptr },
    { "matrix5Amount", "Matrix 5 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.16f, nullptr },
    { "matrix6Source", "Matrix 6 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 6.0f, nullptr },
    { "matrix6Target", "Matrix 6 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 9.0f, nullptr },
    { "matrix6Amount", "Matrix 6 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.14f, nullptr },
    { "matrix7Source", "Matrix 7 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 7.0f, nullptr },
    { "matrix7Target", "Matrix 7 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 93.0f, nullptr },
    { "matrix7Amount", "Matrix 7 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.18f, nullptr },
    { "matrix8Source", "Matrix 8 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 8.0f, nullptr },
    { "matrix8Target", "Matrix 8 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 57.0f, nullptr },
    { "matrix8Amount", "Matrix 8 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.2f, nullptr },
    { "matrix9Source", "Matrix 9 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 9.0f, nullptr },
    { "matrix9Target", "Matrix 9 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 52.0f, nullptr },
    { "matrix9Amount", "Matrix 9 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.22f, nullptr },
    { "matrix10Source", "Matrix 10 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 10.0f, nullptr },
    { "matrix10Target", "Matrix 10 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 10.0f, nullptr },
    { "matrix10Amount", "Matrix 10 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.16f, nullptr },
    { "matrix11Source", "Matrix 11 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 11.0f, nullptr },
    { "matrix11Target", "Matrix 11 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 48.0f, nullptr },
    { "matrix11Amount", "Matrix 11 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.24f, nullptr },
    { "matrix12Source", "Matrix 12 Source", ParameterKind::matrixSource, 0.0f, 27.0f, 1.0f, 12.0f, nullptr },
    { "matrix12Target", "Matrix 12 Target", ParameterKind::matrixTarget, 0.0f, 122.0f, 1.0f, 59.0f, nullptr },
    { "matrix12Amount", "Matrix 12 Amount", ParameterKind::floatRange, -1.0f, 1.0f, 0.001f, 0.18f, nullptr },
    { "auraCharacter", "Aura Character", ParameterKind::choice, 0.0f, 3.0f, 1.0f, 0.0f, "Octave Halo|Subharmonic Veil|Third Prism|Fifth Radiance" },
    { "auraAmount", "Aura Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.18f, nullptr },
    { "auraMorph", "Aura Morph", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.18f, nullptr },
    { "auraRate", "Aura Rate", ParameterKind::floatRange, 0.008f, 0.22f, 0.001f, 0.045f, nullptr },
    { "harmonicGlowAmount", "Harmonic Glow Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.12f, nullptr },
    { "harmonicTilt", "Harmonic Tilt", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.5f, nullptr },
    { "airTextureAmount", "Air Texture Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.05f, nullptr },
    { "airTextureColor", "Air Texture Color", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.44f, nullptr },
    { "env2Amount", "ENV2 Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.22f, nullptr },
    { "env2Rate", "ENV2 Rate", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.26f, nullptr },
    { "env3Amount", "ENV3 Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.18f, nullptr },
    { "env3Rate", "ENV3 Rate", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.15f, nullptr },
    { "internalMotion1", "Core Motion", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.14f, nullptr },
    { "internalMotion2", "Morph Motion", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.1f, nullptr },
    { "internalMotion3", "Spatial Motion", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.12f, nullptr },
    { "slowDriftAmount", "Slow Drift Amount", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.1f, nullptr },
    { "voiceVariation", "Voice Variation", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.12f, nullptr },
    { "osc1Coarse", "Osc1 Coarse", ParameterKind::floatRange, -24.0f, 24.0f, 1.0f, 0.0f, nullptr },
    { "reverbType", "Reverb Type", ParameterKind::choice, 0.0f, 5.0f, 1.0f, 2.0f, "Room|Chamber|Hall|Plate|Cathedral|Cloud" },
    { "delayType", "Delay Type", ParameterKind::choice, 0.0f, 5.0f, 1.0f, 0.0f, "Stereo|Tape|Ping Pong|Diffuse|Dub|Cloud" },
    { "ensembleRate", "Ensemble Rate", ParameterKind::floatRange, 0.01f, 1.2f, 0.001f, 0.11f, nullptr },
    { "ensembleDepth", "Ensemble Depth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.58f, nullptr },
    { "ensembleSpread", "Ensemble Spread", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.72f, nullptr },
    { "ensembleMix", "Ensemble Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.34f, nullptr },
    { "dimensionRate", "Dimension Rate", ParameterKind::floatRange, 0.01f, 1.2f, 0.001f, 0.18f, nullptr },
    { "dimensionDepth", "Dimension Depth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.44f, nullptr },
    { "dimensionSpread", "Dimension Spread", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.72f, nullptr },
    { "dimensionTone", "Dimension Tone", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.62f, nullptr },
    { "dimensionMix", "Dimension Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.26f, nullptr },
    { "sparkleColor", "Sparkle Color", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.62f, nullptr },
    { "sparkleMotion", "Sparkle Motion", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.28f, nullptr },
    { "sparkleMix", "Sparkle Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.24f, nullptr },
    { "glowWarmth", "Glow Warmth", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.6f, nullptr },
    { "glowBloom", "Glow Bloom", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.38f, nullptr },
    { "glowMix", "Glow Mix", ParameterKind::floatRange, 0.0f, 1.0f, 0.001f, 0.24f, nullptr },
    { "sparkleGlowEnabled", "Sparkle & Glow Enabled", ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, nullptr },
} };
} // namespace

const std::array<ParameterSpec, numParameters>& getParameterSpecs()
{
    return parameterSpecs;
}

const ParameterSpec* findParameterSpec (juce::StringRef id)
{
    for (auto& spec : parameterSpecs)
        if (id == juce::StringRef (spec.id))
            return &spec;

    return nullptr;
}

juce::StringArray getChoiceTexts (const ParameterSpec& spec)
{
    if (spec.choices == nullptr)
        return {};

    return juce::StringArray::fromTokens (spec.choices, "|", "");
}

float outputLevelToGain (float storedValue)
{
    if (! std::isfinite (storedValue))
        return 0.0f;

    const auto v = juce::jlimit (0.0f, 1.0f, storedValue);

    if (v <= 0.0f)
        return 0.0f;

    const auto dB = 39.0f * v - 36.0f;
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

juce::String outputLevelToText (float storedValue)
{
    if (! (storedValue > 0.0f))
        return "-inf";

    return juce::String (39.0f * storedValue - 36.0f, 1, false);
}

float outputLevelFromText (const juce::String& text)
{
    if (text.containsIgnoreCase ("inf"))
        return 0.0f;

    const auto dB = (float) parseNumberText (text);

    // A number beyond the float range is held like any other: the top or the
    // bottom of the range.
    if (std::isnan (dB))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, (dB + 36.0f) / 39.0f);
}

float lfoRateFromNormalised (float normalised)
{
    const auto c = juce::jlimit (0.0f, 1.0f, std::isfinite (normalised) ? normalised : 0.0f);
    return lfoRateStart + (lfoRateEnd - lfoRateStart) * (c * c);
}

float lfoRateToNormalised (float rate)
{
    const auto v = juce::jlimit (lfoRateStart, lfoRateEnd, std::isfinite (rate) ? rate : lfoRateStart);
    return std::sqrt ((v - lfoRateStart) / (lfoRateEnd - lfoRateStart));
}

float lfoRateLegalValue (float rate)
{
    const auto v = juce::jlimit (lfoRateStart, lfoRateEnd, std::isfinite (rate) ? rate : lfoRateStart);
    // std::round sends halves away from zero, as the rate grid wants.
    return juce::jlimit (lfoRateStart, lfoRateEnd, std::round (v / 0.0001f) * 0.0001f);
}

int roundHalfEven (double value)
{
    if (! std::isfinite (value))
        return 0;

    return static_cast<int> (std::nearbyint (juce::jlimit (-2.0e9, 2.0e9, value)));
}

} // namespace corvessa
