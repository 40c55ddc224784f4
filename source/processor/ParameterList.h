/*
 * Defines the parameter set as X-macro lists: each list takes entry macros as arguments and
 * expands them once per entry, so a consumer that defines TEXT, SEED, FIELD and ROUTES (or X)
 * generates its record, table or parameters from the same rows. Each patch field carries its three
 * positions directly. The twelve matrix routes are listed as three arrays instead, and their 36
 * fields take consecutive positions counted from the first-route constants. The global list has
 * parameter positions only, and these fill holes the patch fields leave, such as 11 between
 * morphMode (10) and chorusAmount (12), and 109 to 111 between delayEnabled (108) and filterBypass
 * (112).
 */
#pragma once

#include "MatrixTables.h"

#include <array>

//==============================================================================
// Every parameter of the plug-in, declared once. The patch record, its field
// table (XML attributes, installation, the per-block copy) and the host's
// parameter layout are all expanded from the lists below, so a parameter's
// type, default, range and name cannot disagree between them.
//
// Three orders are fixed by what is already out there, and each entry carries
// its place in all three: the attribute order of preset files and host states
// (xml), the order in which installing a patch sets the parameters (install; 0
// for a field that is never installed), and the order in which the host lists
// the parameters (parameter; hosts store automation by it). The lists
// themselves are in the record's declaration order. Positions count from 1.
//
// PATCH FIELDS
//   TEXT   (member, default, xml)
//   SEED   (member, default, xml)
//   FIELD  (type, member, default, xml, install, parameter, rule, kind, name, minimum, maximum, step, choices)
//   ROUTES (element type, member, defaults): one array of the twelve matrix
//          routes; its fields and parameters are laid out by CORVESSA_MATRIX_ROUTES.
// The default of a choice is its index; `rule` is a PresetFieldRule, `kind` a
// ParameterKind, `choices` the texts separated by '|'.

// clang-format off
#define CORVESSA_PATCH_FIELDS(TEXT, SEED, FIELD, ROUTES) \
    TEXT (name, "Ethereal Horizons", 1) \
    TEXT (category, "All Presets", 2) \
    FIELD (float, halvane,                  0.35f,   3,   1,   1,   plain,          floatRange, "Flux",                           0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, drift,                    0.25f,   4,   2,   2,   plain,          floatRange, "Tide",                           0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, tone,                     0.5f,    5,   3,   3,   plain,          floatRange, "Hue",                            0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, motion,                   0.5f,    6,   4,   4,   plain,          floatRange, "Sway",                           0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, depth,                    0.5f,    7,   5,   5,   plain,          floatRange, "Dive",                           0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, width,                    0.5f,    8,   6,   6,   plain,          floatRange, "Span",                           0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, space,                    0.5f,    9,   7,   7,   plain,          floatRange, "Aura Macro",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, air,                      0.05f,   10,  8,   8,   plain,          floatRange, "Mist",                           0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, warmth,                   0.5f,    11,  9,   9,   plain,          floatRange, "Heat",                           0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (int,   morphMode,                7,       12,  10,  10,  plain,          choice,     "Morph Mode",                     0.0f,   7.0f,     1.0f,    "Still|Drift|Flow|Bloom|Orbit|Ripple|Shimmer|Nexus") \
    FIELD (bool,  infinite,                 false,   13,  181, 102, plain,          boolean,    "Infinite",                       0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (bool,  breathe,                  false,   14,  182, 103, plain,          boolean,    "Breathe",                        0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (bool,  chorus,                   true,    15,  183, 104, plain,          boolean,    "Chorus",                         0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (bool,  ensemble,                 false,   16,  184, 105, plain,          boolean,    "Ensemble",                       0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (bool,  dimension,                false,   17,  185, 106, plain,          boolean,    "Dimension",                      0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (bool,  reverb,                   true,    18,  186, 107, plain,          boolean,    "Reverb",                         0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (bool,  sparkleGlowEnabled,       true,    19,  187, 195, plain,          boolean,    "Sparkle & Glow Enabled",         0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (float, chorusAmount,             0.64f,   20,  11,  12,  plain,          floatRange, "Chorus Amount",                  0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, ensembleAmount,           0.0f,    21,  12,  13,  plain,          floatRange, "Ensemble Amount",                0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, dimensionAmount,          0.0f,    26,  17,  14,  plain,          floatRange, "Dimension Amount",               0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, reverbAmount,             0.68f,   32,  23,  15,  plain,          floatRange, "Reverb Amount",                  0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, sparkleAmount,            0.22f,   33,  24,  16,  plain,          floatRange, "Sparkle Amount",                 0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, glowAmount,               0.28f,   34,  25,  17,  plain,          floatRange, "Glow Amount",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, sparkleColor,             0.62f,   35,  26,  189, plain,          floatRange, "Sparkle Color",                  0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, sparkleMotion,            0.28f,   36,  27,  190, plain,          floatRange, "Sparkle Motion",                 0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, sparkleMix,               0.24f,   37,  28,  191, plain,          floatRange, "Sparkle Mix",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, glowWarmth,               0.6f,    38,  29,  192, plain,          floatRange, "Glow Warmth",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, glowBloom,                0.38f,   39,  30,  193, plain,          floatRange, "Glow Bloom",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, glowMix,                  0.24f,   40,  31,  194, plain,          floatRange, "Glow Mix",                       0.0f,   1.0f,     0.001f,  nullptr) \
    SEED (seed, 1, 41) \
    FIELD (int,   waveType,                 0,       42,  32,  18,  plain,          choice,     "Wave Type",                      0.0f,   4.0f,     1.0f,    "Morph|Square|Tri|Saw|Pulse") \
    FIELD (int,   osc2WaveType,             2,       43,  33,  19,  plain,          choice,     "Osc2 Wave",                      0.0f,   4.0f,     1.0f,    "Morph|Square|Tri|Saw|Pulse") \
    FIELD (int,   osc1Coarse,               0,       44,  34,  177, plain,          floatRange, "Osc1 Coarse",                    -24.0f, 24.0f,    1.0f,    nullptr) \
    FIELD (int,   osc2Coarse,               0,       45,  35,  20,  plain,          floatRange, "Osc2 Coarse",                    -24.0f, 24.0f,    1.0f,    nullptr) \
    FIELD (float, pulseWidth,               0.5f,    46,  36,  114, plain,          floatRange, "Pulse Width",                    0.05f,  0.95f,    0.001f,  nullptr) \
    FIELD (bool,  pwmEnabled,               false,   47,  37,  115, plain,          boolean,    "PWM Enabled",                    0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (float, osc1Fine,                 0.0f,    48,  38,  21,  plain,          floatRange, "Osc1 Fine",                      -12.0f, 12.0f,    0.01f,   nullptr) \
    FIELD (float, osc2Fine,                 0.0f,    49,  39,  22,  plain,          floatRange, "Osc2 Fine",                      -12.0f, 12.0f,    0.01f,   nullptr) \
    FIELD (float, oscMix,                   0.52f,   50,  40,  23,  plain,          floatRange, "Osc Mix",                        0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, gain,                     1.0f,    51,  41,  24,  plain,          floatRange, "Gain",                           0.0f,   2.0f,     0.001f,  nullptr) \
    FIELD (bool,  softClipEnabled,          true,    52,  190, 113, plain,          boolean,    "Soft Clip",                      0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (float, attack,                   1.35f,   53,  51,  31,  plain,          floatRange, "Amp Attack",                     0.001f, 12.0f,    0.001f,  nullptr) \
    FIELD (float, decay,                    1.2f,    54,  52,  32,  plain,          floatRange, "Amp Decay",                      0.001f, 12.0f,    0.001f,  nullptr) \
    FIELD (float, sustain,                  0.86f,   55,  53,  33,  plain,          floatRange, "Amp Sustain",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, release,                  3.2f,    56,  54,  34,  plain,          floatRange, "Amp Release",                    0.01f,  20.0f,    0.001f,  nullptr) \
    FIELD (float, velocityToAmp,            0.0f,    57,  55,  35,  plain,          floatRange, "Vel->Amp",                       0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, velocityToFilter,         0.0f,    58,  56,  36,  plain,          floatRange, "Vel->Filter",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, cutoff,                   3200.0f, 59,  57,  37,  plain,          floatRange, "Cutoff",                         20.0f,  20000.0f, 1.0f,    nullptr) \
    FIELD (float, resonance,                0.16f,   60,  58,  38,  plain,          floatRange, "Resonance",                      0.01f,  2.0f,     0.001f,  nullptr) \
    FIELD (float, filterEnvAmount,          0.12f,   61,  59,  39,  plain,          floatRange, "Filter Env Amount",              0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, filterDrive,              0.24f,   62,  60,  40,  plain,          floatRange, "Filter Drive",                   0.0f,   5.0f,     0.001f,  nullptr) \
    FIELD (float, filterKeyTrack,           0.25f,   63,  61,  41,  plain,          floatRange, "Filter Keytrack",                0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (bool,  filterBypass,             false,   64,  189, 112, plain,          boolean,    "Filter Bypass",                  0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (int,   filterMode,               0,       65,  62,  119, plain,          choice,     "Filter Mode",                    0.0f,   2.0f,     1.0f,    "LP|BP|HP") \
    FIELD (int,   filterModel,              0,       66,  63,  120, plain,          choice,     "Filter Model",                   0.0f,   1.0f,     1.0f,    "SVF|Ladder") \
    FIELD (int,   filterSlope,              1,       67,  64,  121, plain,          choice,     "Filter Slope",                   0.0f,   1.0f,     1.0f,    "12 dB|24 dB") \
    FIELD (float, glideTime,                0.0f,    68,  50,  116, plain,          floatRange, "Glide Time",                     0.0f,   2.0f,     0.001f,  nullptr) \
    FIELD (float, whiteNoiseMix,            0.02f,   69,  42,  25,  plain,          floatRange, "White Mix",                      0.0f,   1.0f,     0.0001f, nullptr) \
    FIELD (float, pinkNoiseMix,             0.04f,   70,  43,  26,  plain,          floatRange, "Pink Mix",                       0.0f,   1.0f,     0.0001f, nullptr) \
    FIELD (float, noiseColor,               0.5f,    71,  44,  27,  plain,          floatRange, "Noise Color",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, noiseFilterCutoff,        9000.0f, 72,  45,  28,  plain,          floatRange, "Noise Cutoff",                   20.0f,  20000.0f, 1.0f,    nullptr) \
    FIELD (int,   unisonVoices,             4,       73,  46,  29,  plain,          floatRange, "Unison Voices",                  1.0f,   16.0f,    1.0f,    nullptr) \
    FIELD (float, unisonSpread,             14.0f,   74,  47,  30,  plain,          floatRange, "Unison Spread",                  0.0f,   34.0f,    0.01f,   nullptr) \
    FIELD (float, unisonPhaseWidth,         0.42f,   75,  48,  117, plain,          floatRange, "Unison Phase Width",             0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (bool,  unisonRandomPhaseEnabled, true,    76,  49,  118, plain,          boolean,    "Unison Random Phase",            0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (float, chorusRate,               0.16f,   77,  69,  45,  plain,          floatRange, "Chorus Rate",                    0.01f,  1.2f,     0.001f,  nullptr) \
    FIELD (float, chorusDepth,              0.44f,   78,  70,  46,  plain,          floatRange, "Chorus Depth",                   0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, chorusMix,                0.26f,   79,  71,  47,  plain,          floatRange, "Chorus Mix",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, ensembleRate,             0.11f,   22,  13,  180, plain,          floatRange, "Ensemble Rate",                  0.01f,  1.2f,     0.001f,  nullptr) \
    FIELD (float, ensembleDepth,            0.58f,   23,  14,  181, plain,          floatRange, "Ensemble Depth",                 0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, ensembleSpread,           0.72f,   24,  15,  182, plain,          floatRange, "Ensemble Spread",                0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, ensembleMix,              0.34f,   25,  16,  183, plain,          floatRange, "Ensemble Mix",                   0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, dimensionRate,            0.18f,   27,  18,  184, plain,          floatRange, "Dimension Rate",                 0.01f,  1.2f,     0.001f,  nullptr) \
    FIELD (float, dimensionDepth,           0.44f,   28,  19,  185, plain,          floatRange, "Dimension Depth",                0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, dimensionSpread,          0.72f,   29,  20,  186, plain,          floatRange, "Dimension Spread",               0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, dimensionTone,            0.62f,   30,  21,  187, plain,          floatRange, "Dimension Tone",                 0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, dimensionMix,             0.26f,   31,  22,  188, plain,          floatRange, "Dimension Mix",                  0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (bool,  delayEnabled,             false,   80,  188, 108, plain,          boolean,    "Delay Enabled",                  0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (int,   delayType,                0,       81,  65,  179, plain,          choice,     "Delay Type",                     0.0f,   5.0f,     1.0f,    "Stereo|Tape|Ping Pong|Diffuse|Dub|Cloud") \
    FIELD (float, delayTime,                0.46f,   82,  66,  42,  plain,          floatRange, "Delay Time",                     0.02f,  1.2f,     0.001f,  nullptr) \
    FIELD (float, delayFeedback,            0.28f,   83,  67,  43,  plain,          floatRange, "Delay Feedback",                 0.0f,   0.9f,     0.001f,  nullptr) \
    FIELD (float, delayMix,                 0.12f,   84,  68,  44,  plain,          floatRange, "Delay Mix",                      0.0f,   0.7f,     0.001f,  nullptr) \
    FIELD (int,   reverbType,               2,       85,  72,  178, plain,          choice,     "Reverb Type",                    0.0f,   5.0f,     1.0f,    "Room|Chamber|Hall|Plate|Cathedral|Cloud") \
    FIELD (float, reverbSize,               0.78f,   86,  73,  48,  plain,          floatRange, "Reverb Size",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, reverbDamp,               0.48f,   87,  74,  49,  plain,          floatRange, "Reverb Damp",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, reverbMix,                0.32f,   88,  75,  50,  plain,          floatRange, "Reverb Mix",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo1Rate,                 0.08f,   89,  76,  51,  plain,          lfoRate,    "LFO1 Rate",                      0.001f, 20.0f,    0.0f,    nullptr) \
    FIELD (float, lfo1Depth,                0.1f,    90,  77,  52,  plain,          floatRange, "LFO1 Depth",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo1Phase,                0.0f,    91,  78,  53,  plain,          floatRange, "LFO1 Phase",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo1Smooth,               0.08f,   92,  79,  54,  plain,          floatRange, "LFO1 Smooth",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo1Bend,                 0.5f,    93,  80,  55,  plain,          floatRange, "LFO1 Bend",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo1Bias,                 0.5f,    94,  81,  56,  plain,          floatRange, "LFO1 Bias",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (int,   lfo1Target,               0,       95,  83,  122, legacyZero,     floatRange, "LFO1 Compatibility Target Mask", 0.0f,   15.0f,    1.0f,    nullptr) \
    FIELD (int,   lfo1Shape,                0,       165, 82,  57,  plain,          choice,     "LFO1 Shape",                     0.0f,   3.0f,     1.0f,    "Sine|Triangle|Saw|Stepped") \
    FIELD (bool,  lfo2Enabled,              false,   96,  0,   58,  legacyAlwaysOn, boolean,    "LFO2 Compatibility Enabled",     0.0f,   1.0f,     1.0f,    nullptr) \
    FIELD (float, lfo2Rate,                 0.1f,    97,  84,  59,  plain,          lfoRate,    "LFO2 Rate",                      0.001f, 20.0f,    0.0f,    nullptr) \
    FIELD (float, lfo2Depth,                0.03f,   98,  85,  60,  plain,          floatRange, "LFO2 Depth",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo2Phase,                0.0f,    99,  86,  61,  plain,          floatRange, "LFO2 Phase",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo2Smooth,               0.08f,   100, 87,  62,  plain,          floatRange, "LFO2 Smooth",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo2Bend,                 0.5f,    101, 88,  63,  plain,          floatRange, "LFO2 Bend",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo2Bias,                 0.5f,    102, 89,  64,  plain,          floatRange, "LFO2 Bias",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (int,   lfo2Target,               0,       103, 91,  123, legacyZero,     floatRange, "LFO2 Compatibility Target Mask", 0.0f,   15.0f,    1.0f,    nullptr) \
    FIELD (int,   lfo2Shape,                0,       166, 90,  65,  plain,          choice,     "LFO2 Shape",                     0.0f,   3.0f,     1.0f,    "Sine|Triangle|Saw|Stepped") \
    FIELD (float, lfo3Rate,                 0.16f,   167, 128, 66,  plain,          lfoRate,    "LFO3 Rate",                      0.001f, 20.0f,    0.0f,    nullptr) \
    FIELD (float, lfo3Depth,                0.08f,   168, 129, 67,  plain,          floatRange, "LFO3 Depth",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo3Phase,                0.0f,    169, 130, 68,  plain,          floatRange, "LFO3 Phase",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo3Smooth,               0.08f,   170, 131, 69,  plain,          floatRange, "LFO3 Smooth",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo3Bend,                 0.5f,    171, 132, 70,  plain,          floatRange, "LFO3 Bend",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, lfo3Bias,                 0.5f,    172, 133, 71,  plain,          floatRange, "LFO3 Bias",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (int,   lfo3Shape,                0,       173, 134, 72,  plain,          choice,     "LFO3 Shape",                     0.0f,   3.0f,     1.0f,    "Sine|Triangle|Saw|Stepped") \
    ROUTES (int, matrixSource, defaultMatrixSources) \
    ROUTES (int, matrixTarget, defaultMatrixTargets) \
    ROUTES (float, matrixAmount, defaultMatrixAmounts) \
    FIELD (int,   engine1Mode,              1,       174, 160, 81,  plain,          choice,     "ENG1 Mode",                      0.0f,   4.0f,     1.0f,    "Osc|Wavetable|Modal|Utility WT|Hybrid") \
    FIELD (int,   engine2Mode,              2,       175, 161, 82,  plain,          choice,     "ENG2 Mode",                      0.0f,   4.0f,     1.0f,    "Osc|Modal|Modal Utility|Modal WT|Sub Modal") \
    FIELD (int,   engine3Mode,              1,       176, 162, 83,  plain,          choice,     "ENG3 Mode",                      0.0f,   4.0f,     1.0f,    "Utility|Utility WT|Bright Utility WT|Utility Modal|Hybrid") \
    FIELD (float, engine1Mix,               0.44f,   177, 163, 84,  plain,          floatRange, "ENG1 Mix",                       0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, engine2Mix,               0.34f,   178, 164, 85,  plain,          floatRange, "ENG2 Mix",                       0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, engine3Mix,               0.22f,   179, 165, 86,  plain,          floatRange, "ENG3 Mix",                       0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd1Rate,                 0.18f,   180, 166, 87,  plain,          floatRange, "RND1 Rate",                      0.001f, 1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd2Rate,                 0.1f,    181, 167, 88,  plain,          floatRange, "RND2 Rate",                      0.001f, 1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd3Rate,                 0.06f,   182, 168, 89,  plain,          floatRange, "RND3 Rate",                      0.001f, 1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd1Depth,                0.2f,    183, 169, 90,  plain,          floatRange, "RND1 Depth",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd2Depth,                0.14f,   184, 170, 91,  plain,          floatRange, "RND2 Depth",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd3Depth,                0.1f,    185, 171, 92,  plain,          floatRange, "RND3 Depth",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd1Smooth,               0.3f,    186, 172, 93,  plain,          floatRange, "RND1 Smooth",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd2Smooth,               0.34f,   187, 173, 94,  plain,          floatRange, "RND2 Smooth",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd3Smooth,               0.38f,   188, 174, 95,  plain,          floatRange, "RND3 Smooth",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd1Bias,                 0.5f,    189, 175, 96,  plain,          floatRange, "RND1 Bias",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd2Bias,                 0.5f,    190, 176, 97,  plain,          floatRange, "RND2 Bias",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, rnd3Bias,                 0.5f,    191, 177, 98,  plain,          floatRange, "RND3 Bias",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (int,   filter1Mode,              3,       192, 178, 99,  plain,          choice,     "FILT1 Mode",                     0.0f,   3.0f,     1.0f,    "Off|SVF|Ladder|Ripple") \
    FIELD (int,   filter2Mode,              1,       193, 179, 100, plain,          choice,     "FILT2 Mode",                     0.0f,   3.0f,     1.0f,    "Off|LP12|BP|HP") \
    FIELD (int,   filter3Mode,              2,       194, 180, 101, plain,          choice,     "FILT3 Mode",                     0.0f,   3.0f,     1.0f,    "Off|Clip|Ladder Tone|Allpass") \
    FIELD (float, env2Attack,               0.35f,   152, 135, 73,  plain,          floatRange, "ENV2 Attack",                    0.001f, 24.0f,    0.001f,  nullptr) \
    FIELD (float, env2Decay,                0.6f,    153, 136, 74,  plain,          floatRange, "ENV2 Decay",                     0.001f, 24.0f,    0.001f,  nullptr) \
    FIELD (float, env2Sustain,              0.72f,   154, 137, 75,  plain,          floatRange, "ENV2 Sustain",                   0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, env2Release,              1.8f,    155, 138, 76,  plain,          floatRange, "ENV2 Release",                   0.001f, 30.0f,    0.001f,  nullptr) \
    FIELD (float, env3Attack,               1.2f,    156, 139, 77,  plain,          floatRange, "ENV3 Attack",                    0.02f,  24.0f,    0.001f,  nullptr) \
    FIELD (float, env3Decay,                0.9f,    157, 140, 78,  plain,          floatRange, "ENV3 Decay",                     0.03f,  24.0f,    0.001f,  nullptr) \
    FIELD (float, env3Sustain,              0.66f,   158, 141, 79,  plain,          floatRange, "ENV3 Sustain",                   0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, env3Release,              2.9f,    159, 142, 80,  plain,          floatRange, "ENV3 Release",                   0.08f,  30.0f,    0.001f,  nullptr) \
    FIELD (int,   auraCharacter,            0,       140, 147, 160, plain,          choice,     "Aura Character",                 0.0f,   3.0f,     1.0f,    "Octave Halo|Subharmonic Veil|Third Prism|Fifth Radiance") \
    FIELD (float, auraAmount,               0.18f,   141, 148, 161, plain,          floatRange, "Aura Amount",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, auraMorph,                0.18f,   142, 149, 162, plain,          floatRange, "Aura Morph",                     0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, auraRate,                 0.045f,  143, 150, 163, plain,          floatRange, "Aura Rate",                      0.008f, 0.22f,    0.001f,  nullptr) \
    FIELD (float, harmonicGlowAmount,       0.12f,   144, 151, 164, plain,          floatRange, "Harmonic Glow Amount",           0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, harmonicTilt,             0.5f,    145, 152, 165, plain,          floatRange, "Harmonic Tilt",                  0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, airTextureAmount,         0.05f,   146, 153, 166, plain,          floatRange, "Air Texture Amount",             0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, airTextureColor,          0.44f,   147, 154, 167, plain,          floatRange, "Air Texture Color",              0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, env2Amount,               0.22f,   148, 143, 168, plain,          floatRange, "ENV2 Amount",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, env2Rate,                 0.26f,   149, 144, 169, plain,          floatRange, "ENV2 Rate",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, env3Amount,               0.18f,   150, 145, 170, plain,          floatRange, "ENV3 Amount",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, env3Rate,                 0.15f,   151, 146, 171, plain,          floatRange, "ENV3 Rate",                      0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, internalMotion1,          0.14f,   160, 155, 172, plain,          floatRange, "Core Motion",                    0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, internalMotion2,          0.1f,    161, 156, 173, plain,          floatRange, "Morph Motion",                   0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, internalMotion3,          0.12f,   162, 157, 174, plain,          floatRange, "Spatial Motion",                 0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, slowDriftAmount,          0.1f,    163, 158, 175, plain,          floatRange, "Slow Drift Amount",              0.0f,   1.0f,     0.001f,  nullptr) \
    FIELD (float, voiceVariation,           0.12f,   164, 159, 176, plain,          floatRange, "Voice Variation",                0.0f,   1.0f,     0.001f,  nullptr)

// The twelve matrix routes, each a source, a target and an amount field and
// parameter, consecutive in all three orders from the route positions below.
#define CORVESSA_MATRIX_ROUTES(X) X (1) X (2) X (3) X (4) X (5) X (6) X (7) X (8) X (9) X (10) X (11) X (12)

// Route n's parameter identifier for `part` (Source, Target or Amount), as
// "matrix1Source": hosts store automation and states under these names.
#define CORVESSA_MATRIX_ROUTE_ID(n, part) "matrix" #n #part

// The global settings: parameters without a patch field, so that loading a
// preset never changes them.
//   X (identifier, parameter, kind, name, minimum, maximum, step, default, choices)
#define CORVESSA_GLOBAL_PARAMETERS(X) \
    X (output,          11,  outputLevel, "Output",                  0.0f, 1.0f, 0.001f, fixedOutputValue, nullptr) \
    X (tambrelMode,     109, boolean,     "Classic Mode",            0.0f, 1.0f, 1.0f,   0.0f,             nullptr) \
    X (cpuSaver,        110, boolean,     "CPU Saver Compatibility", 0.0f, 1.0f, 1.0f,   0.0f,             nullptr) \
    X (performanceMode, 111, choice,      "Performance Mode",        0.0f, 3.0f, 1.0f,   1.0f,             "Full|Optimal|CPU Saver|Ultra Saver")
// clang-format on

namespace corvessa
{

// Where route 1's source stands in each order; route n's source, target and
// amount follow at 3 (n - 1) + 0, 1 and 2.
constexpr int firstRouteXmlPosition = 104;
// The xml block of the routes runs from 104 to 139, between lfo2Target (103) and auraCharacter
// (140). Their install block runs from 92 to 127, where route 12's amount is 92 + 3 × 11 + 2 =
// 127. The patch fields stop at 91 (lfo2Target) and resume at 128 (lfo3Rate), so routes are
// installed between the LFO blocks. The on/off switches take the last install positions, 181 to
// 190, after filter3Mode at 180. lfo2Enabled has 0 and is never installed.
constexpr int firstRouteInstallPosition = 92;
// Route parameters run from 124 to 159, after lfo2Target's 123 and before auraCharacter's 160.
// Route 5's target, for instance, is 124 + 3 × 4 + 1 = 137, and reaches hosts under
// CORVESSA_MATRIX_ROUTE_ID (5, Target), which gives "matrix5Target".
constexpr int firstRouteParameterPosition = 124;

// Route n defaults to source n, as an index into the matrix source table. An initializer shorter
// than numMatrixRoutes would leave the remaining routes at 0, which is the value the noise limit
// writes when it clears a route, and a longer one would not compile.
constexpr std::array<int, numMatrixRoutes> defaultMatrixSources{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Indices into the matrix target table, which the name lookups clamp when out of range. A target
// may appear on more than one route, as 10 does on routes 1 and 10.
constexpr std::array<int, numMatrixRoutes> defaultMatrixTargets{10, 11, 5, 7, 8, 9, 93, 57, 52, 10, 48, 59};
// All twelve amounts are positive, from 0.14 to 0.3. Read with the two arrays above, route 3
// starts as source 3 to target 5 at 0.26.
constexpr std::array<float, numMatrixRoutes> defaultMatrixAmounts{0.3f,  0.18f, 0.26f, 0.2f,  0.16f, 0.14f,
                                                                  0.18f, 0.2f,  0.22f, 0.16f, 0.24f, 0.18f};

// The tables made from these lists put each entry at its declared position;
// two entries given one position leave another one empty, which this finds.
template <typename Table, typename IsFilled>
constexpr bool isEveryPositionFilled (const Table& table, IsFilled isFilled)
{
    // Returns false at the first entry the predicate rejects. The element type and the test both
    // come from the caller, and because the function is constexpr the check can run at compile
    // time.
    for (const auto& entry : table)
        if (!isFilled (entry))
            return false;

    // An empty table counts as filled.
    return true;
}

} // namespace corvessa
