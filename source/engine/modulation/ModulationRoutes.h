#pragma once

#include "MacroFrame.h"
#include "MatrixTables.h"
#include "processor/PresetData.h"

#include <array>

namespace corvessa
{

// Source numbers of the matrix (the index into the source name table).
// clang-format off
namespace matrixSource
{
enum : int
{
    off = 0,
    lfo1, lfo2, lfo3,
    rnd1, rnd2, rnd3,
    ampEnvelope, filterEnvelope, morphEnvelope, brightnessEnvelope, auraEnvelope,
    velocity, keyTrack, noteNumber,
    organicDrift, slowOrganicDrift,
    macroFlux, macroTide, macroHue, macroSway, macroDive, macroSpan, macroAura, macroMist, macroHeat,
    macroSparkle, macroGlow
};
static_assert (macroGlow == numMatrixSources - 1, "source numbers out of step with the table");
} // namespace matrixSource

// Target numbers of the matrix (the index into the target table); each is
// named after the parameter it modulates.
namespace matrixTarget
{
enum : int
{
    off = 0,
    osc1Coarse, osc1Fine, osc2Coarse, osc2Fine, oscMix, pulseWidth,
    engine1Mix, engine2Mix, engine3Mix,
    cutoff, resonance, filterDrive, filterEnvAmount, filterKeyTrack,
    whiteNoiseMix, pinkNoiseMix, noiseColor, noiseFilterCutoff,
    unisonSpread, unisonPhaseWidth, glideTime, voiceVariation,
    reservedGain, reservedOutput,
    attack, decay, sustain, release, velocityToAmp,
    env2Attack, env2Decay, env2Sustain, env2Release, velocityToFilter,
    env2Amount, env2Rate,
    env3Attack, env3Decay, env3Sustain, env3Release,
    env3Amount, env3Rate,
    halvane, drift, tone, motion, depth, width, space, air, warmth,
    auraAmount, auraMorph, auraRate, harmonicGlowAmount, harmonicTilt, airTextureAmount, airTextureColor,
    internalMotion1, internalMotion2, internalMotion3, slowDriftAmount,
    lfo1Rate, lfo1Depth, lfo2Rate, lfo2Depth, lfo3Rate, lfo3Depth,
    rnd1Rate, rnd1Depth, rnd2Rate, rnd2Depth, rnd3Rate, rnd3Depth,
    chorusAmount, chorusRate, chorusDepth, chorusMix,
    ensembleAmount, ensembleRate, ensembleDepth, ensembleSpread, ensembleMix,
    dimensionAmount, dimensionRate, dimensionDepth, dimensionSpread, dimensionTone, dimensionMix,
    delayTime, delayFeedback, delayMix,
    reverbAmount, reverbSize, reverbDamp, reverbMix,
    sparkleAmount, sparkleColor, sparkleMotion, sparkleMix,
    glowAmount, glowWarmth, glowBloom, glowMix,
    lfo1Phase, lfo1Smooth, lfo1Bend, lfo1Bias,
    lfo2Phase, lfo2Smooth, lfo2Bend, lfo2Bias,
    rnd1Smooth, rnd2Smooth, rnd3Smooth,
    rnd1Bias, rnd2Bias, rnd3Bias,
    lfo3Phase, lfo3Smooth, lfo3Bend, lfo3Bias
};
static_assert (reservedGain == reservedGainTarget && reservedOutput == reservedOutputTarget, "reserved targets moved");
static_assert (lfo3Bias == numMatrixTargets - 1, "target numbers out of step with the table");
} // namespace matrixTarget
// clang-format on

// One live route: indices already limited to the tables, amount to -1..1.
struct MatrixRoute
{
    int source = 0;
    int target = 0;
    float amount = 0.0f;
    int index = -1; // the route's slot in the patch (0..numMatrixRoutes - 1)
};

// The route amounts the voices hear, one per slot, each held to -1..1.
using MatrixRouteAmounts = std::array<float, numMatrixRoutes>;

// Up to 12 routes in route order, in fixed storage (no allocation per call).
struct MatrixRouteList
{
    std::array<MatrixRoute, numMatrixRoutes> entries{};
    int size = 0;

    const MatrixRoute* begin() const noexcept { return entries.data(); }
    const MatrixRoute* end() const noexcept { return entries.data() + size; }
    bool empty() const noexcept { return size == 0; }
};

// The patch's routes that act inside the renderer, sorted by where they act:
// on the LFO and RND settings (evaluated every few samples from the global
// sources) or on each voice (every sample, with the voice's own sources).
// Note-on targets, effect targets and the reserved targets join neither.
struct MatrixRouteLists
{
    MatrixRouteList sourceParameter;
    MatrixRouteList voice;
};

bool isSourceParameterTarget (int target) noexcept;
bool isVoiceTarget (int target) noexcept;

// With `heard`, each route carries the heard amount of its slot and is listed
// while either that amount or the patch's is above the negligible one (a route
// gliding in or out stays listed until both are negligible).
MatrixRouteLists collectMatrixRoutes (const PresetData& patch, const MatrixRouteAmounts* heard = nullptr) noexcept;

// The voice routes a voice of the saver modes hears. Such a voice is one sine
// through the engines and one filter: of its modulated settings it reads only
// the engine weights, the pulse width (for resting oscillator copies that
// catch up) and the rates of its slow texture phase, which runs on for the
// layers of a later Full or Optimal call. The other routes are left out.
MatrixRouteList saverVoiceRoutes (const MatrixRouteList& voiceRoutes) noexcept;

// Summed route contributions per target, each limited to -1..1. Targets that
// no route reaches stay 0.
struct MatrixTargetSums
{
    std::array<float, numMatrixTargets> values{};

    float operator[] (int target) const noexcept { return values[(size_t) target]; }
};

// Sums the routes of `list` into `sums`: every listed target starts from 0,
// adds amount x value for each of its routes, then is held to -1..1.
template <typename SourceValue>
void evaluateRouteSums (const MatrixRouteList& list, MatrixTargetSums& sums, SourceValue&& valueOf) noexcept
{
    for (const auto& route : list)
        sums.values[(size_t) route.target] = 0.0f;

    for (const auto& route : list)
        sums.values[(size_t) route.target] += route.amount * valueOf (route.source);

    for (const auto& route : list)
        sums.values[(size_t) route.target] = juce::jlimit (-1.0f, 1.0f, sums.values[(size_t) route.target]);
}

// What the per-voice route sums do to one voice for one sample: offsets and
// modulated copies of the patch settings and macros that the pitch, filter,
// noise and layer code reads. Primed names in comments are "after modulation".
struct VoiceModulation
{
    float osc1PitchOffset = 0.0f;                    // semitones, 12 m1 + m2
    float osc2PitchOffset = 0.0f;                    // semitones, 12 m3 + m4
    float oscMix = 0.5f;                             // frame mix + 0.45 m5, 0..1
    float pulseModulation = 0.0f;                    // m6
    std::array<float, 3> engineWeightOffsets{};      // 0.35 m7..m9
    float cutoffModulation = 0.0f;                   // 0.85 m10, part of the cutoff factor
    float resonanceFactor = 1.0f;                    // 1 + 0.42 m11
    float drive = 0.0f;                              // frame drive amount + 0.25 m12 (not clamped)
    float filterEnvAmount = 0.0f;                    // 0..1.5
    float filterKeyTrack = 0.0f;                     // 0..1
    float whiteNoiseMix = 0.0f, pinkNoiseMix = 0.0f; // 0..1
    float noiseColor = 0.0f;
    float noiseFilterCutoff = 0.0f; // Hz, x 2^(4 m18), before limiting
    float unisonSpread = 0.0f;      // cents, 0..42

    float env2Amount = 0.0f, env2Rate = 0.0f, env3Amount = 0.0f; // 0..1

    // The voice's macros (frame macro + 0.35 m, 0..1).
    float flux = 0.0f, tide = 0.0f, hue = 0.0f, sway = 0.0f, dive = 0.0f;
    float span = 0.0f, aura = 0.0f, mist = 0.0f, heat = 0.0f;

    // Layer settings (patch value + 0.35 m, 0..1; the aura rate + 0.06 m, 0.008..0.22).
    float auraAmount = 0.0f, auraMorph = 0.0f, auraRate = 0.0f;
    float harmonicGlowAmount = 0.0f, harmonicTilt = 0.0f;
    float airTextureAmount = 0.0f, airTextureColor = 0.0f;
    float internalMotion1 = 0.0f, internalMotion2 = 0.0f, internalMotion3 = 0.0f;
    float slowDriftAmount = 0.0f;

    // Aggregates for the layer gains, each -1..1.
    float motionSum = 0.0f, airSum = 0.0f, glowSum = 0.0f, auraSum = 0.0f;
};

VoiceModulation applyVoiceRouteSums (const MatrixTargetSums& m, const PresetData& patch,
                                     const MacroFrame& frame) noexcept;

// The targets a voice route list reaches, each once, and which of the layer
// aggregates (motion, air, glow, aura) they feed.
struct VoiceRouteReach
{
    std::array<int, numMatrixRoutes> targets{};
    int numTargets = 0;
    unsigned aggregates = 0;
};

VoiceRouteReach voiceRouteReach (const MatrixRouteList& voiceRoutes) noexcept;

// The voice routes split by what their sums read: `shared` holds every route
// of the settings whose routes all read sources the same for every voice in
// a sample (the LFOs, the RND sources, the organic drift, the macros), `own`
// the rest (the voice's envelopes, followers, velocity, note and slow
// drift). A setting fed by two targets (a coarse and a fine pitch) and its
// targets' routes go where either target's routes send them; an aggregate
// goes with its targets when they are all shared, else with the own ones.
// Each keeps route order, so each target sums its routes as the whole list does.
struct SplitVoiceRoutes
{
    MatrixRouteList shared, own;
    VoiceRouteReach sharedReach, ownReach;
};

SplitVoiceRoutes splitVoiceRoutes (const MatrixRouteList& voiceRoutes) noexcept;

// applyVoiceRouteSums in place for sums that are 0 outside `reach`: `v` must
// hold what all-zero sums give (it keeps that outside reach, so one record
// serves every voice and sample of a call); only what the reached targets
// feed is worked out again. The result is the same as the whole rebuild's.
void applyReachedVoiceRouteSums (const MatrixTargetSums& m, const PresetData& patch, const MacroFrame& frame,
                                 const VoiceRouteReach& reach, VoiceModulation& v) noexcept;

// The call's frame with the nine macros replaced by the voice's own: what the
// layer renderers of a voice are given.
MacroFrame makeVoiceMacroFrame (const MacroFrame& frame, const VoiceModulation& voice) noexcept;

} // namespace corvessa
