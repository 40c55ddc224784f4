#pragma once

#include "MatrixTables.h"

#include <juce_core/juce_core.h>

#include <array>

namespace corvessa
{

// One sound: the running patch, every factory and user preset and every preset
// file. Each numeric field mirrors the parameter of the same identifier in the
// parameter's own units (choices as indices). The output level, the classic
// switch and the performance mode are global settings and have no field here.
struct PresetData
{
    juce::String name { "Ethereal Horizons" };
    juce::String category { "All Presets" };
    float halvane = 0.35f;
    float drift = 0.25f;
    float tone = 0.5f;
    float motion = 0.5f;
    float depth = 0.5f;
    float width = 0.5f;
    float space = 0.5f;
    float air = 0.05f;
    float warmth = 0.5f;
    int morphMode = 7;
    bool infinite = false;
    bool breathe = false;
    bool chorus = true;
    bool ensemble = false;
    bool dimension = false;
    bool reverb = true;
    bool sparkleGlowEnabled = true;
    float chorusAmount = 0.64f;
    float ensembleAmount = 0.0f;
    float dimensionAmount = 0.0f;
    float reverbAmount = 0.68f;
    float sparkleAmount = 0.22f;
    float glowAmount = 0.28f;
    float sparkleColor = 0.62f;
    float sparkleMotion = 0.28f;
    float sparkleMix = 0.24f;
    float glowWarmth = 0.6f;
    float glowBloom = 0.38f;
    float glowMix = 0.24f;
    juce::int64 seed = 1;
    int waveType = 0;
    int osc2WaveType = 2;
    int osc1Coarse = 0;
    int osc2Coarse = 0;
    float pulseWidth = 0.5f;
    bool pwmEnabled = false;
    float osc1Fine = 0.0f;
    float osc2Fine = 0.0f;
    float oscMix = 0.52f;
    float gain = 1.0f;
    bool softClipEnabled = true;
    float attack = 1.35f;
    float decay = 1.2f;
    float sustain = 0.86f;
    float release = 3.2f;
    float velocityToAmp = 0.0f;
    float velocityToFilter = 0.0f;
    float cutoff = 3200.0f;
    float resonance = 0.16f;
    float filterEnvAmount = 0.12f;
    float filterDrive = 0.24f;
    float filterKeyTrack = 0.25f;
    bool filterBypass = false;
    int filterMode = 0;
    int filterModel = 0;
    int filterSlope = 1;
    float glideTime = 0.0f;
    float whiteNoiseMix = 0.02f;
    float pinkNoiseMix = 0.04f;
    float noiseColor = 0.5f;
    float noiseFilterCutoff = 9000.0f;
    int unisonVoices = 4;
    float unisonSpread = 14.0f;
    float unisonPhaseWidth = 0.42f;
    bool unisonRandomPhaseEnabled = true;
    float chorusRate = 0.16f;
    float chorusDepth = 0.44f;
    float chorusMix = 0.26f;
    float ensembleRate = 0.11f;
    float ensembleDepth = 0.58f;
    float ensembleSpread = 0.72f;
    float ensembleMix = 0.34f;
    float dimensionRate = 0.18f;
    float dimensionDepth = 0.44f;
    float dimensionSpread = 0.72f;
    float dimensionTone = 0.62f;
    float dimensionMix = 0.26f;
    bool delayEnabled = false;
    int delayType = 0;
    float delayTime = 0.46f;
    float delayFeedback = 0.28f;
    float delayMix = 0.12f;
    int reverbType = 2;
    float reverbSize = 0.78f;
    float reverbDamp = 0.48f;
    float reverbMix = 0.32f;
    float lfo1Rate = 0.08f;
    float lfo1Depth = 0.1f;
    float lfo1Phase = 0.0f;
    float lfo1Smooth = 0.08f;
    float lfo1Bend = 0.5f;
    float lfo1Bias = 0.5f;
    int lfo1Target = 0;
    int lfo1Shape = 0;
    bool lfo2Enabled = false;
    float lfo2Rate = 0.1f;
    float lfo2Depth = 0.03f;
    float lfo2Phase = 0.0f;
    float lfo2Smooth = 0.08f;
    float lfo2Bend = 0.5f;
    float lfo2Bias = 0.5f;
    int lfo2Target = 0;
    int lfo2Shape = 0;
    float lfo3Rate = 0.16f;
    float lfo3Depth = 0.08f;
    float lfo3Phase = 0.0f;
    float lfo3Smooth = 0.08f;
    float lfo3Bend = 0.5f;
    float lfo3Bias = 0.5f;
    int lfo3Shape = 0;
    std::array<int, numMatrixRoutes> matrixSource { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    std::array<int, numMatrixRoutes> matrixTarget { 10, 11, 5, 7, 8, 9, 93, 57, 52, 10, 48, 59 };
    std::array<float, numMatrixRoutes> matrixAmount { 0.3f, 0.18f, 0.26f, 0.2f, 0.16f, 0.14f, 0.18f, 0.2f, 0.22f, 0.16f, 0.24f, 0.18f };
    int engine1Mode = 1;
    int engine2Mode = 2;
    int engine3Mode = 1;
    float engine1Mix = 0.44f;
    float engine2Mix = 0.34f;
    float engine3Mix = 0.22f;
    float rnd1Rate = 0.18f;
    float rnd2Rate = 0.1f;
    float rnd3Rate = 0.06f;
    float rnd1Depth = 0.2f;
    float rnd2Depth = 0.14f;
    float rnd3Depth = 0.1f;
    float rnd1Smooth = 0.3f;
    float rnd2Smooth = 0.34f;
    float rnd3Smooth = 0.38f;
    float rnd1Bias = 0.5f;
    float rnd2Bias = 0.5f;
    float rnd3Bias = 0.5f;
    int filter1Mode = 3;
    int filter2Mode = 1;
    int filter3Mode = 2;
    float env2Attack = 0.35f;
    float env2Decay = 0.6f;
    float env2Sustain = 0.72f;
    float env2Release = 1.8f;
    float env3Attack = 1.2f;
    float env3Decay = 0.9f;
    float env3Sustain = 0.66f;
    float env3Release = 2.9f;
    int auraCharacter = 0;
    float auraAmount = 0.18f;
    float auraMorph = 0.18f;
    float auraRate = 0.045f;
    float harmonicGlowAmount = 0.12f;
    float harmonicTilt = 0.5f;
    float airTextureAmount = 0.05f;
    float airTextureColor = 0.44f;
    float env2Amount = 0.22f;
    float env2Rate = 0.26f;
    float env3Amount = 0.18f;
    float env3Rate = 0.15f;
    float internalMotion1 = 0.14f;
    float internalMotion2 = 0.1f;
    float internalMotion3 = 0.12f;
    float slowDriftAmount = 0.1f;
    float voiceVariation = 0.12f;
};

} // namespace corvessa
