#pragma once

#include <cstdint>

namespace corvessa
{

struct PresetData;

// The extra layers of a morph-engine voice: five morph layers (core, harmonic,
// granular, texture, air) and three hidden layers (aura, harmonic glow, air
// texture). Each is one sample of one voice; the voice's own state is passed by
// reference and advanced in place. None allocates, locks or reads shared state
// other than the morph wavetable bank (ensureMorphBankBuilt() must have run).

// The frame values a layer reads: the voice's copy of the macro frame, whose nine
// macros carry the voice's matrix modulation (fill each field from the field of
// the same name).
struct MorphLayerFrame
{
    float flux = 0.0f;
    float tide = 0.0f;
    float hue = 0.0f;
    float sway = 0.0f;
    float dive = 0.0f;
    float aura = 0.0f;
    float mist = 0.0f;
    float heat = 0.0f;
    float glow = 0.0f;       // effective glow amount of the frame (not modulated per voice)
    float mistEnergy = 0.0f; // min(engineMist^2, 1) of the frame
    bool classic = false;    // classic engine on: every morph layer is silent
};

// The running patch's layer parameters, unmodulated (the voice's modulation acts
// on the layers through the gains and rates of the voice chain instead).
struct MorphLayerPatch
{
    float auraAmount = 0.18f;
    float auraMorph = 0.18f;
    float auraRate = 0.045f;
    int auraCharacter = 0; // 0 Octave Halo, 1 Subharmonic Veil, 2 Third Prism, 3 Fifth Radiance
    float harmonicGlowAmount = 0.12f;
    float harmonicTilt = 0.5f;
    float airTextureAmount = 0.05f;
    float airTextureColor = 0.44f;
    float env2Amount = 0.22f;
    float env3Amount = 0.18f;
    float internalMotion1 = 0.14f;
    float internalMotion2 = 0.1f;
    float internalMotion3 = 0.12f;
    float slowDriftAmount = 0.1f;
};

MorphLayerPatch makeMorphLayerPatch (const PresetData& patch);

// The per-sample voice values the layers read (named as in the voice record).
struct MorphLayerVoice
{
    double currentFrequency = 440.0; // present pitch of the voice in Hz
    double sampleRate = 44100.0;     // the engine's sample rate in Hz, above 0
    float driftScaled = 0.0f;        // organic drift of this sample times its depth factor
    float randomWalk4 = 0.0f;        // randomWalks[4]: the voice's fixed random phase offset
    float slowDrift = 0.0f;
    float variationC = 0.0f;
    float variationD = 0.0f;
    float brightnessFollower = 0.0f;
    float auraFollower = 0.0f;
};

// Below this amount a layer is silent and does no work (and its state stands still).
constexpr float morphLayerThreshold = 0.0005f;

// Folds a phase that has left 0..2pi back into it (the rare branch of advancePhase).
double wrapAdvancedPhase (double next) noexcept;

// Adds `increment` radians to `phase` and folds the result into 0..2pi, whatever
// the start value or the size (or sign) of the step. Returns the new phase.
inline double advancePhase (double& phase, double increment) noexcept
{
    constexpr double turn = 2.0 * 3.141592653589793238462643383279502884;
    double next = phase + increment;
    if (next < 0.0 || next >= turn)
        next = wrapAdvancedPhase (next);
    phase = next;
    return next;
}

// The amount of each layer, 0..1: the first thing each renderer computes (it is
// silent at morphLayerThreshold or below). The voice chain also evaluates them
// once per call from the call's frame to decide which layers run at all; the aura
// then takes the patch's voiceVariation in place of the voice's variationC.
float coreLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept;
float harmonicLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept;
float granularLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept;
float textureLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept;
float airLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept;
float auraLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch, float variationC) noexcept;
float harmonicGlowLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept;
float airTextureLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept;

// Morph layers. Each returns 0 at once, touching nothing, when frame.classic is set
// or its amount is at the threshold or below.

// Core: the wavetable bank swept by flux, hue and the aura phase, at half the voice
// pitch and up; thickened by two detuned reads as hue and mist rise.
// layerPhase4 = layerPhases[4] (advanced), layerPhase7 = layerPhases[7] (read).
float renderMorphWavetableCore (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& layerPhase4, double layerPhase7) noexcept;

// Harmonic: up to ten partials of 0.75..1.32 times the voice pitch, tilted by mist
// and harmonicTilt, each gently moved by the aura phase.
// layerPhase5 = layerPhases[5] (advanced), layerPhase7 = layerPhases[7] (read).
float renderMorphHarmonicLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& layerPhase5, double layerPhase7) noexcept;

// Granular: two overlapping Hann-windowed grains reading the bank, a new grain
// every 1/1.6 .. 1/18 s with a random start and bank position.
// auxPosition (grain clock 0..1), auxRandom0/1 = auxRandom[0]/[1] (grain starts),
// fluxSpread0/1 = fluxSpread[0]/[1] (grain bank positions), noiseSeed (voice draws):
// all advanced.
float renderMorphGranularLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& auxPosition, float& auxRandom0, float& auxRandom1,
                                float& fluxSpread0, float& fluxSpread1, std::uint32_t& noiseSeed) noexcept;

// Texture: slowly filtered voice noise with a gentle level sway.
// auxState4/5 = auxState[4]/[5] (filter pair), auxPhase3 (level sway phase),
// noiseSeed: all advanced.
float renderMorphTextureLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch, const MorphLayerVoice& voice,
                               float& auxState4, float& auxState5, double& auxPhase3,
                               std::uint32_t& noiseSeed) noexcept;

// Air: voice noise through two slow low-passes, a breathy bed under the pad.
// auxState6/7 = auxState[6]/[7] (advanced), noiseSeed (advanced),
// auxPhase0 = auxPhases[0], the texture motion phase (read).
float renderMorphAirLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch, const MorphLayerVoice& voice,
                           float& auxState6, float& auxState7, double auxPhase0, std::uint32_t& noiseSeed) noexcept;

// Hidden layers (called only with the classic engine off; they do not test
// frame.classic). In the letters of their formulas: a = flux, b = tide, c = hue,
// e = mist, f = glow, h = sway, l = driftScaled; for the air texture a = flux,
// b = hue, c = mist, e = glow, f = sway, h = mistEnergy, l = driftScaled.

// Aura: two wave voices at fixed ratios of the voice pitch chosen by auraCharacter
// (values above 3 act as 3), slowly bent apart by auraMorph.
// layerPhase0 = layerPhases[0] (voice A), layerPhase6 = layerPhases[6] (voice B),
// layerPhase7 = layerPhases[7] (the slow aura motion phase): all advanced.
float renderHiddenWavetableAura (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                 const MorphLayerVoice& voice, double& layerPhase0, double& layerPhase6,
                                 double& layerPhase7) noexcept;

// Harmonic glow: partials 1, 2, 3, 5 and 7 of the voice pitch, mostly the second
// and third, their phases moved by the aura phase and the drifts.
// layerPhase1 = layerPhases[1] (advanced), layerPhase7 = layerPhases[7] (read).
float renderHiddenHarmonicGlow (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& layerPhase1, double layerPhase7) noexcept;

// Air texture: voice noise through a low-pass pair whose colour follows
// airTextureColor, mixed with the chain's slow texture noise.
// auxState2/3 = auxState[2]/[3] (advanced), noiseSeed (advanced),
// auxState0 = auxState[0], the slow texture noise (read), auxPhase0 = auxPhases[0] (read).
float renderAirTextureLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch, const MorphLayerVoice& voice,
                             float& auxState2, float& auxState3, float auxState0, double auxPhase0,
                             std::uint32_t& noiseSeed) noexcept;

} // namespace corvessa
