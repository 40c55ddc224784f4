#pragma once

#include "MorphBank.h"
#include "engine/dsp/AuraKernels.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/LayerKernels.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// What the layers work out from the frame, the patch and the sample rate alone,
// made once for many samples (makeMorphLayerSettings): each renderer takes the same
// values it would otherwise compute sample by sample.
struct MorphLayerSettings
{
    MorphLayerFrame frame;
    double sampleRate = 44100.0;
    bool reference = false; // EngineMath::reference when made: the harmonic weights follow it
    // Which of its cache's refreshes made these settings (1, 2, ...); 0 when
    // they were made outside a cache. Lanes that keep settings compare it.
    unsigned generation = 0;

    float slowDriftAmount = 0.0f; // the patch's
    double slowDriftScale = 0.0;  // 0.012 slowDriftAmount, the pitch layers' share of the slow drift

    float coreAmount = 0.0f, coreThicken = 0.0f, coreLevel = 0.0f, corePosition = 0.0f;
    double corePitch = 0.0, coreSweepRate = 0.0, coreSpread = 0.0;

    float harmonicAmount = 0.0f, harmonicMotionDepth = 0.0f, harmonicBlend = 0.0f, harmonicLevel = 0.0f;
    float harmonicFollower = 0.0f;
    double harmonicPitch = 0.0;
    std::array<float, 11> harmonicWeights{}; // 1 / i^power for the partials i = 1..10
    std::array<float, 11> harmonicTotals{};  // the weights of partials 1..n added in order

    float granularAmount = 0.0f, granularSway = 0.0f, granularSmear = 0.0f, granularLevel = 0.0f;
    float granularFollower = 0.0f, granularRate = 0.0f; // grains a second
    double granularStep = 0.0, granularSize = 0.0, granularSmearStep = 0.0;

    float noiseGain = 1.0f; // the voice's draws into the layers' noise filters, for the rate
    float textureAmount = 0.0f, textureSlow = 0.0f, textureBand = 0.0f, textureLevel = 0.0f;
    double textureRate = 0.0;

    float airAmount = 0.0f, airFirst = 0.0f, airMix = 0.0f, airSecond = 0.0f, airLevel = 0.0f, airFollower = 0.0f;
    double airMotionRate = 0.0;

    float auraAmountBase = 0.0f, auraRateScale = 0.0f, auraColour = 0.0f, auraWarmth = 0.0f, auraLevel = 0.0f;
    float auraFollower = 0.0f;
    int auraCharacter = 0;                   // 0..3
    float auraRate = 0.0f, auraMorph = 0.0f; // the patch's
    // The fast path's two aura voices, their square offsets' sines and cosines filled in.
    ShapedWave auraWaveA;
    ShapedWave auraWaveB; // at the frame's colour: each sample moves its first control with the aura cycle

    float glowAmount = 0.0f, glowFundamental = 0.0f, glowWanderDepth = 0.0f, glowDriftScale = 0.0f;
    float glowTilt = 0.0f, glowThird = 0.0f, glowFifth = 0.0f, glowSeventh = 0.0f, glowFollower = 0.0f;
    double glowWanderRate = 0.0;

    float airTextureAmount = 0.0f, airTextureColour = 0.0f, airTextureFirst = 0.0f, airTextureSecond = 0.0f;
    float airTextureLevel = 0.0f, airTextureFollower = 0.0f;
};

// The layer settings for the last frame the voice chain passed: its voices mostly
// share the call's frame. Made anew whenever the frame, the sample rate or
// EngineMath::reference differs from the last one (see morphLayerSettings).
struct MorphLayerSettingsCache
{
    bool valid = false;
    MorphLayerSettings settings;
    unsigned refreshes = 0; // settings made so far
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

    // Not part of the patch's value: settings the voice chain reuses while these
    // fields stay as they are (it builds its patch anew for each call).
    MorphLayerSettingsCache settingsCache;
};

MorphLayerPatch makeMorphLayerPatch (const PresetData& patch);

// The per-sample voice values the layers read (named as in the voice record).
struct MorphLayerVoice
{
    double currentFrequency = 440.0; // present pitch of the voice in Hz
    double sampleRate = 44100.0;     // the engine's sample rate in Hz, above 0
    double radiansPerHz = 0.0;       // 2 pi / sampleRate when the caller has it; 0: worked out here
    float driftScaled = 0.0f;        // organic drift of this sample times its depth factor
    float randomPhaseOffset = 0.0f;  // the voice's fixed random phase offset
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

// The slow motion angles (the aura's motion, which the core, harmonic and glow
// layers also read, and a voice's texture motion) are read at fractions of
// themselves (0.05, 0.25, 0.43 and 0.47 of the angle, and at rates the patch
// sets). Folded after every turn, each such reading would jump once per cycle,
// a step heard as a click in the layer it moves. They fold after 10,000 turns
// instead: every fraction in hundredths completes whole turns over that span,
// and a reading at any other rate jumps at most once in some hours.
constexpr double slowMotionSpan = 10000.0 * 2.0 * 3.141592653589793238462643383279502884;

// Folds a slow motion angle that has left 0..slowMotionSpan back into it.
double wrapSlowMotionAngle (double next) noexcept;

// Adds `increment` radians to a slow motion angle and folds the result into
// 0..slowMotionSpan. Returns the new angle.
inline double advanceSlowMotionAngle (double& angle, double increment) noexcept
{
    double next = angle + increment;
    if (next < 0.0 || next >= slowMotionSpan)
        next = wrapSlowMotionAngle (next);
    angle = next;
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

// The settings of `frame`, `patch` and `sampleRate` as the renderers would work them out.
MorphLayerSettings makeMorphLayerSettings (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                           double sampleRate) noexcept;

// Makes patch.settingsCache hold the settings of `frame` and `sampleRate`.
const MorphLayerSettings& refreshMorphLayerSettings (MorphLayerPatch& patch, const MorphLayerFrame& frame,
                                                     double sampleRate) noexcept;

// The same from patch.settingsCache, made anew only when the frame, the sample rate
// or EngineMath::reference differs from the cached ones.
inline const MorphLayerSettings& morphLayerSettings (MorphLayerPatch& patch, const MorphLayerFrame& frame,
                                                     double sampleRate) noexcept
{
    // The frame's ten values compared bit for bit: the same bits give the same settings.
    static_assert (offsetof (MorphLayerFrame, mistEnergy) == offsetof (MorphLayerFrame, flux) + 9 * sizeof (float));
    const auto& held = patch.settingsCache.settings;
    std::uint64_t heldBits[5], bits[5];
    std::memcpy (heldBits, &held.frame.flux, sizeof (heldBits));
    std::memcpy (bits, &frame.flux, sizeof (bits));
    std::uint64_t difference = 0;
    for (int i = 0; i < 5; ++i)
        difference |= heldBits[i] ^ bits[i];
    const bool same = patch.settingsCache.valid && difference == 0 && held.frame.classic == frame.classic &&
                      held.sampleRate == sampleRate && held.reference == EngineMath::reference;
    return same ? held : refreshMorphLayerSettings (patch, frame, sampleRate);
}

// Morph layers. Each returns 0 at once, touching nothing, when frame.classic is set
// or its amount is at the threshold or below.

// Core: the wavetable bank swept by flux, hue and the aura phase, at half the voice
// pitch and up; thickened by two detuned reads as hue and mist rise.
// The voice's wavetable phase is advanced, its aura motion angle read.
float renderMorphWavetableCore (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& wavetablePhase, double auraMotion) noexcept;

// Harmonic: up to ten partials of 0.75..1.32 times the voice pitch, tilted by mist
// and harmonicTilt, each gently moved by the aura phase.
// The voice's harmonic phase is advanced, its aura motion angle read.
float renderMorphHarmonicLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& harmonicPhase, double auraMotion) noexcept;

// Granular: two overlapping Hann-windowed grains reading the bank, a new grain
// every 1/1.6 .. 1/18 s with a random start and bank position.
// The grain clock (0..1), the two grains' starts and bank positions and the
// voice's noise draws are all advanced.
float renderMorphGranularLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& grainClock, float& grainStartA,
                                float& grainStartB, float& grainPositionA, float& grainPositionB,
                                std::uint32_t& noiseSeed) noexcept;

// Texture: slowly filtered voice noise with a gentle level sway.
// The filter pair (slow low-pass, band), the level sway phase and the voice's
// noise draws are all advanced.
float renderMorphTextureLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch, const MorphLayerVoice& voice,
                               float& slowLowPass, float& bandLowPass, double& texturePhase,
                               std::uint32_t& noiseSeed) noexcept;

// Air: voice noise through two slow low-passes, a breathy bed under the pad.
// The two low-passes and the voice's noise draws are advanced, the texture
// motion angle read.
float renderMorphAirLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch, const MorphLayerVoice& voice,
                           float& firstLowPass, float& secondLowPass, double textureMotion,
                           std::uint32_t& noiseSeed) noexcept;

// The layers from settings made for the frame and patch (the forms above make them
// for each sample and call these).
float renderMorphWavetableCore (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& wavetablePhase,
                                double auraMotion) noexcept;
float renderMorphHarmonicLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& harmonicPhase,
                                double auraMotion) noexcept;
float renderMorphGranularLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& grainClock,
                                float& grainStartA, float& grainStartB, float& grainPositionA, float& grainPositionB,
                                std::uint32_t& noiseSeed) noexcept;
float renderMorphTextureLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, float& slowLowPass,
                               float& bandLowPass, double& texturePhase, std::uint32_t& noiseSeed) noexcept;
float renderMorphAirLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, float& firstLowPass,
                           float& secondLowPass, double textureMotion, std::uint32_t& noiseSeed) noexcept;
float renderHiddenWavetableAura (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& auraPhaseA,
                                 double& auraPhaseB, double& auraMotion) noexcept;
float renderHiddenHarmonicGlow (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& glowPhase,
                                double auraMotion) noexcept;
float renderAirTextureLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, float& firstLowPass,
                             float& secondLowPass, float slowTextureNoise, double textureMotion,
                             std::uint32_t& noiseSeed) noexcept;

// The aura and the glow in two steps each. The step moves the voice's phases on
// and works out what the sample reads; the read gives the layer's value from
// the step alone. renderHiddenWavetableAura and renderHiddenHarmonicGlow are the
// two in a row. A step keeps what it needs of the settings, so the settings
// may change (for the next voice) before it is read.
struct AuraStep
{
    bool silent = true; // amount at the threshold or below: the value is 0
    double phaseA = 0.0, readB = 0.0;
    ShapedWave waveA, waveB; // the fast path's shapes, waveB with this sample's colour
    int shapeA = 0, shapeB = 0;
    float colour = 0.0f, colourB = 0.0f, warmth = 0.0f, flux = 0.0f; // the reference path's controls
    double cyclesA = 0.0, cyclesB = 0.0; // each voice's pitch in cycles a sample (its soft saw's fade)
    float level = 0.0f, amount = 0.0f, follow = 0.0f;
};

struct GlowStep
{
    bool silent = true;
    float p = 0.0f;           // the fundamental's phase
    double wanderAngle = 0.0; // where the wander's sine is read
    float wanderDepth = 0.0f, drift = 0.0f, tilt = 0.0f;
    float w1 = 0.0f, w2 = 0.0f, third = 0.0f, w5 = 0.0f, w7 = 0.0f; // the partials' weights (the third's before wander)
    float thirdKeep = 1.0f; // the third's share below half the sample rate (the others' is in their weights)
    float amount = 0.0f, follow = 0.0f, glow = 0.0f;
};

AuraStep stepHiddenWavetableAura (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& auraPhaseA,
                                  double& auraPhaseB, double& auraMotion) noexcept;
float readHiddenWavetableAura (const AuraStep& step) noexcept;

GlowStep stepHiddenHarmonicGlow (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& glowPhase,
                                 double auraMotion) noexcept;
float readHiddenHarmonicGlow (const GlowStep& step) noexcept;
// The aura's settings into lane `lane` of the aura kernels' lanes
// (AuraKernels.h): its character's wave voices and pitch ratios, radians per
// Hz, tide, morph depth, colour and level. The aura's step into the lanes
// (stepHiddenWavetableAuraInto) is in MorphLayerSteps.h.
void putAuraSettings (AuraLanes& lanes, int lane, const MorphLayerSettings& s, const MorphLayerVoice& voice) noexcept;

// The core, the harmonic and the granular layer in two steps each, as the
// aura and the glow: the step moves the voice's phase on and keeps what the read needs.
struct CoreStep
{
    bool silent = true;
    double phase = 0.0;      // where the bank is read
    double offset = 0.0;     // how far ahead and behind the thickening reads are (when it thickens)
    double sweepAngle = 0.0; // where the position's slow sweep is read
    float position = 0.0f;   // the position before the sweep and the drift
    float x = 0.0f;          // the drift of this sample
    float thicken = 0.0f, amount = 0.0f, level = 0.0f;
};

struct HarmonicStep
{
    bool silent = true;
    int partials = 0;
    double phase = 0.0, auraMotion = 0.0;
    double shift = 0.0; // the blend's two sines are read this far either side of the phase
    float x = 0.0f, randomPhaseOffset = 0.0f, variationC = 0.0f;
    std::array<float, 11> weights{}; // of the partials 1..partials, faded at the top
    float total = 0.0f, motionDepth = 0.0f, blend = 0.0f, depth = 0.0f;
    float amount = 0.0f, level = 0.0f, follow = 0.0f;
};

struct GranularStep
{
    bool silent = true;
    double clock = 0.0, tB = 0.0;             // grain A's and grain B's place in their windows, 0..1
    double uA = 0.0, uB = 0.0;                // where each grain reads its table, in cycles 0..1
    double smearStep = 0.0;                   // how far the smearing reads are either side, in cycles
    double startA = 0.0, startB = 0.0;        // the grains' starts in their tables, in cycles
    double offset = 0.0, size = 0.0;          // the drift's move of both starts, and the grains' length
    float positionA = 0.0f, positionB = 0.0f; // the grains' bank positions
    float smear = 0.0f, amount = 0.0f, level = 0.0f, follow = 0.0f;
};

CoreStep stepMorphWavetableCore (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& wavetablePhase,
                                 double auraMotion) noexcept;
float readMorphWavetableCore (const CoreStep& step) noexcept;

HarmonicStep stepMorphHarmonicLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& harmonicPhase,
                                     double auraMotion) noexcept;
float readMorphHarmonicLayer (const HarmonicStep& step) noexcept;

// The grain clock, the two grains' starts and bank positions and the voice's
// noise draws are advanced by the step.
GranularStep stepMorphGranularLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& grainClock,
                                     float& grainStartA, float& grainStartB, float& grainPositionA,
                                     float& grainPositionB, std::uint32_t& noiseSeed) noexcept;
float readMorphGranularLayer (const GranularStep& step) noexcept;

// The same steps written into the lanes the layer kernels read, for the
// reads of many voices at once, are in MorphLayerSteps.h.

// The reads of `count` (1..4) steps side by side, one voice in each SIMD lane;
// within a few 1e-7 of reading them one by one (the same read on the reference
// path, without SSE2 and for fewer than three steps).
void readHiddenHarmonicGlow4 (const GlowStep* const (&steps)[4], int count, float (&values)[4]) noexcept;

// Hidden layers (called only with the classic engine off; they do not test
// frame.classic). In the letters of their formulas: a = flux, b = tide, c = hue,
// e = mist, f = glow, h = sway, l = driftScaled; for the air texture a = flux,
// b = hue, c = mist, e = glow, f = sway, h = mistEnergy, l = driftScaled.

// Aura: two wave voices at fixed ratios of the voice pitch chosen by auraCharacter
// (values above 3 act as 3), slowly bent apart by auraMorph.
// The phases of voice A and voice B and the slow aura motion angle are all advanced.
float renderHiddenWavetableAura (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                 const MorphLayerVoice& voice, double& auraPhaseA, double& auraPhaseB,
                                 double& auraMotion) noexcept;

// Harmonic glow: partials 1, 2, 3, 5 and 7 of the voice pitch, mostly the second
// and third, their phases moved by the aura phase and the drifts.
// The glow phase is advanced, the aura motion angle read.
float renderHiddenHarmonicGlow (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& glowPhase, double auraMotion) noexcept;

// Air texture: voice noise through a low-pass pair whose colour follows
// airTextureColor, mixed with the chain's slow texture noise.
// The low-pass pair and the voice's noise draws are advanced; the chain's slow
// texture noise and the texture motion angle are read.
float renderAirTextureLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch, const MorphLayerVoice& voice,
                             float& firstLowPass, float& secondLowPass, float slowTextureNoise, double textureMotion,
                             std::uint32_t& noiseSeed) noexcept;

} // namespace corvessa
