/*
 * Turns a patch's matrix slots into route lists sorted by where they act, and turns per-target
 * route sums into the modulated settings a voice reads. collectMatrixRoutes yields the voice list
 * that saverVoiceRoutes or splitVoiceRoutes narrows. The caller sums a list into MatrixTargetSums
 * and passes it to applyVoiceRouteSums, or to applyReachedVoiceRouteSums with the reach of the
 * routes summed. makeVoiceMacroFrame then hands the voice's macros to the layers. The bits
 * aggregatesFedBy returns must match the sums applyAggregates reads for each target, or a
 * reach-based rebuild leaves an aggregate stale.
 */
#include "ModulationRoutes.h"

#include "engine/EffectMath.h"

#include <algorithm>
#include <cmath>

namespace corvessa
{

namespace
{
// Amounts at or below this magnitude count as silent; a slot stays listed while either its heard
// or its patch amount exceeds it.
constexpr float negligibleRouteAmount = 0.0001f;

float clampUnit (float x) noexcept { return juce::jlimit (-1.0f, 1.0f, x); }
} // namespace

bool isSourceParameterTarget (int t) noexcept
{
    using namespace matrixTarget;
    // Rates and depths of the LFO and RND sources form one range of the target table; their phase,
    // smoothing, bend and bias targets form a second range at the table's end.
    return (t >= lfo1Rate && t <= rnd3Depth) || (t >= lfo1Phase && t <= lfo3Bias);
}

bool isVoiceTarget (int t) noexcept
{
    using namespace matrixTarget;
    // Oscillator through unison spread, the env2 and env3 amount and rate, and the macro and layer
    // targets up to slow drift. Unison phase width, glide, voice variation and the envelope stage
    // targets fall outside, so collectMatrixRoutes drops them.
    return (t >= osc1Coarse && t <= unisonSpread) || t == env2Amount || t == env2Rate ||
           (t >= env3Amount && t <= slowDriftAmount);
}

MatrixRouteLists collectMatrixRoutes (const PresetData& patch, const MatrixRouteAmounts* heard) noexcept
{
    MatrixRouteLists lists;

    for (size_t r = 0; r < (size_t) numMatrixRoutes; ++r)
    {
        // The patch amount is clamped even when heard amounts are given, because it still decides
        // whether the slot stays listed.
        const auto patchAmount = juce::jlimit (-1.0f, 1.0f, patch.matrixAmount[r]);
        const auto amount = heard != nullptr ? juce::jlimit (-1.0f, 1.0f, (*heard)[r]) : patchAmount;
        // Example: a route fading out, with patch amount 0 and heard amount 0.2, stays listed with
        // amount 0.2 until the heard amount also falls to 0.0001 or below.
        const auto live = std::abs (amount) > negligibleRouteAmount || std::abs (patchAmount) > negligibleRouteAmount;

        // Zero or negative means off. This test runs before clamping, so a negative stored index
        // is dropped rather than clamped into the table.
        if (!live || patch.matrixSource[r] <= 0 || patch.matrixTarget[r] <= 0)
            continue;

        // Stored indices come from files and hosts: hold them to the tables
        // before anything indexes with them.
        const MatrixRoute route{clampMatrixSource (patch.matrixSource[r]), clampMatrixTarget (patch.matrixTarget[r]),
                                amount, (int) r};

        if (route.target == reservedGainTarget || route.target == reservedOutputTarget)
            continue;

        // Each slot adds at most one entry, so neither size can pass numMatrixRoutes. Targets in
        // neither range, such as effects and note-on settings, are dropped here.
        if (isSourceParameterTarget (route.target))
            lists.sourceParameter.entries[(size_t) lists.sourceParameter.size++] = route;
        else if (isVoiceTarget (route.target))
            lists.voice.entries[(size_t) lists.voice.size++] = route;
    }

    return lists;
}

MatrixRouteList saverVoiceRoutes (const MatrixRouteList& voiceRoutes) noexcept
{
    using namespace matrixTarget;
    MatrixRouteList heard;
    for (const auto& route : voiceRoutes)
    {
        // Keeps the engine weights, pulse width, internal motion 2 and 3 and the aura rate, in
        // route order.
        switch (route.target)
        {
            case engine1Mix:
            case engine2Mix:
            case engine3Mix:
            case pulseWidth:
            case internalMotion2:
            case internalMotion3:
            case auraRate:
                heard.entries[(size_t) heard.size++] = route;
                break;
            default:
                break;
        }
    }
    return heard;
}

namespace
{
// The layer aggregates of a VoiceModulation, as bits of VoiceRouteReach.
enum : unsigned
{
    motionAggregate = 1,
    airAggregate = 2,
    glowAggregate = 4,
    auraAggregate = 8,
    allAggregates = 15
};

// Which sums of applyAggregates read target t's sum. Halvane and motion feed both the motion and
// the air sum; width and the pitch, filter and noise targets feed none.
unsigned aggregatesFedBy (int t) noexcept
{
    using namespace matrixTarget;
    switch (t)
    {
        case halvane:
        case motion:
            return motionAggregate | airAggregate;
        case drift:
        case depth:
        case internalMotion1:
        case internalMotion2:
        case internalMotion3:
        case slowDriftAmount:
            return motionAggregate;
        case air:
        case airTextureAmount:
        case airTextureColor:
            return airAggregate;
        case tone:
        case warmth:
        case harmonicGlowAmount:
        case harmonicTilt:
        case env2Amount:
        case env2Rate:
            return glowAggregate;
        case space:
        case auraAmount:
        case auraMorph:
        case auraRate:
        case env3Amount:
        case env3Rate:
            return auraAggregate;
        default:
            return 0;
    }
}

// Works out the settings of `v` that target t's sum feeds directly.
void applyVoiceTarget (VoiceModulation& v, int t, const MatrixTargetSums& m, const PresetData& p,
                       const MacroFrame& frame) noexcept
{
    using namespace matrixTarget;
    // Moves a 0..1 setting by 0.35 per unit of sum and clamps. Flux 0.5 with a halvane sum of 0.8
    // gives 0.5 + 0.28 = 0.78; a sum of -1 from 0.2 gives 0.
    const auto plus = [&m] (float value, int target) { return clamp01 (value + 0.35f * m[target]); };

    switch (t)
    {
        // Coarse and fine write one field, so reaching either rebuilds it from both sums: coarse
        // 0.5 and fine 0.25 give 6.25 semitones.
        case osc1Coarse:
        case osc1Fine:
            v.osc1PitchOffset = 12.0f * m[osc1Coarse] + m[osc1Fine];
            break;
        case osc2Coarse:
        case osc2Fine:
            v.osc2PitchOffset = 12.0f * m[osc2Coarse] + m[osc2Fine];
            break;
        case oscMix:
            v.oscMix = clamp01 (frame.oscMix + 0.45f * m[oscMix]);
            break;
        case pulseWidth:
            v.pulseModulation = m[pulseWidth];
            break;
        case engine1Mix:
            v.engineWeightOffsets[0] = 0.35f * m[engine1Mix];
            break;
        case engine2Mix:
            v.engineWeightOffsets[1] = 0.35f * m[engine2Mix];
            break;
        case engine3Mix:
            v.engineWeightOffsets[2] = 0.35f * m[engine3Mix];
            break;
        case cutoff:
            v.cutoffModulation = 0.85f * m[cutoff];
            break;
        case resonance:
            v.resonanceFactor = 1.0f + 0.42f * m[resonance];
            break;
        case filterDrive:
            v.drive = frame.driveAmount + 0.25f * m[filterDrive];
            break;
        case filterEnvAmount:
            // This amount may rise above 1, up to 1.5.
            v.filterEnvAmount = juce::jlimit (0.0f, 1.5f, p.filterEnvAmount + 0.35f * m[filterEnvAmount]);
            break;
        case filterKeyTrack:
            v.filterKeyTrack = plus (p.filterKeyTrack, filterKeyTrack);
            break;
        case whiteNoiseMix:
            v.whiteNoiseMix = clamp01 (p.whiteNoiseMix + 0.12f * m[whiteNoiseMix]);
            break;
        case pinkNoiseMix:
            v.pinkNoiseMix = clamp01 (p.pinkNoiseMix + 0.12f * m[pinkNoiseMix]);
            break;
        case noiseColor:
            v.noiseColor = p.noiseColor + 0.35f * m[noiseColor];
            break;
        case noiseFilterCutoff:
            // A zero sum keeps the patch cutoff exactly instead of multiplying by 2^0. A sum of
            // 0.5 multiplies it by 4; a sum of -1 divides it by 16.
            v.noiseFilterCutoff = m[noiseFilterCutoff] != 0.0f
                                      ? p.noiseFilterCutoff * std::exp2 (4.0f * m[noiseFilterCutoff])
                                      : p.noiseFilterCutoff;
            break;
        case unisonSpread:
            // Moves 18 cents per unit of sum: frame spread 30 with a sum of 1 gives 48, clamped to
            // 42.
            v.unisonSpread = juce::jlimit (0.0f, 42.0f, frame.unisonSpread + 18.0f * m[unisonSpread]);
            break;

        case env2Amount:
            v.env2Amount = plus (p.env2Amount, env2Amount);
            break;
        case env2Rate:
            v.env2Rate = plus (p.env2Rate, env2Rate);
            break;
        case env3Amount:
            v.env3Amount = plus (p.env3Amount, env3Amount);
            break;

        case halvane:
            v.flux = plus (frame.flux, halvane);
            break;
        case drift:
            v.tide = plus (frame.tide, drift);
            break;
        case tone:
            v.hue = plus (frame.hue, tone);
            break;
        case motion:
            v.sway = plus (frame.sway, motion);
            break;
        case depth:
            v.dive = plus (frame.dive, depth);
            break;
        case width:
            v.span = plus (frame.span, width);
            break;
        case space:
            v.aura = plus (frame.aura, space);
            break;
        case air:
            v.mist = plus (frame.mist, air);
            break;
        case warmth:
            v.heat = plus (frame.heat, warmth);
            break;

        case auraAmount:
            v.auraAmount = plus (p.auraAmount, auraAmount);
            break;
        case auraMorph:
            v.auraMorph = plus (p.auraMorph, auraMorph);
            break;
        case auraRate:
            // Moves 0.06 per unit: patch 0.2 with a sum of 0.5 gives 0.23, clamped to 0.22.
            v.auraRate = juce::jlimit (0.008f, 0.22f, p.auraRate + 0.06f * m[auraRate]);
            break;
        case harmonicGlowAmount:
            v.harmonicGlowAmount = plus (p.harmonicGlowAmount, harmonicGlowAmount);
            break;
        case harmonicTilt:
            v.harmonicTilt = plus (p.harmonicTilt, harmonicTilt);
            break;
        case airTextureAmount:
            v.airTextureAmount = plus (p.airTextureAmount, airTextureAmount);
            break;
        case airTextureColor:
            v.airTextureColor = plus (p.airTextureColor, airTextureColor);
            break;
        case internalMotion1:
            v.internalMotion1 = plus (p.internalMotion1, internalMotion1);
            break;
        case internalMotion2:
            v.internalMotion2 = plus (p.internalMotion2, internalMotion2);
            break;
        case internalMotion3:
            v.internalMotion3 = plus (p.internalMotion3, internalMotion3);
            break;
        case slowDriftAmount:
            v.slowDriftAmount = plus (p.slowDriftAmount, slowDriftAmount);
            break;
        // env3Rate is a voice target that lands here; it changes only the aura sum.
        default:
            break;
    }
}

// How strongly the routes stir the morph layers as a whole, per character.
void applyAggregates (VoiceModulation& v, const MatrixTargetSums& m, unsigned which) noexcept
{
    using namespace matrixTarget;

    // Each aggregate is a weighted sum of its targets' sums, clamped to -1..1. Only the bits in
    // `which` are recomputed; the other aggregates keep the value already in v.
    if ((which & motionAggregate) != 0)
        v.motionSum = clampUnit (0.45f * m[halvane] + 0.32f * m[drift] + 0.42f * m[motion] + 0.24f * m[depth] +
                                 0.38f * m[internalMotion1] + 0.32f * m[internalMotion2] + 0.38f * m[internalMotion3] +
                                 0.28f * m[slowDriftAmount]);
    if ((which & airAggregate) != 0)
        v.airSum = clampUnit (0.2f * m[halvane] + 0.25f * m[motion] + 0.55f * m[air] + 0.7f * m[airTextureAmount] +
                              0.35f * m[airTextureColor]);
    if ((which & glowAggregate) != 0)
        v.glowSum = clampUnit (0.45f * m[tone] + 0.45f * m[warmth] + 0.7f * m[harmonicGlowAmount] +
                               0.35f * m[harmonicTilt] + 0.35f * m[env2Amount] + 0.2f * m[env2Rate]);
    if ((which & auraAggregate) != 0)
        v.auraSum = clampUnit (0.35f * m[space] + 0.75f * m[auraAmount] + 0.45f * m[auraMorph] + 0.25f * m[auraRate] +
                               0.35f * m[env3Amount] + 0.2f * m[env3Rate]);
}
} // namespace

VoiceModulation applyVoiceRouteSums (const MatrixTargetSums& m, const PresetData& p, const MacroFrame& frame) noexcept
{
    VoiceModulation v;
    // Unreached targets have zero sums and write their base values. Run on all-zero sums, this
    // gives the starting record applyReachedVoiceRouteSums needs.
    for (int t = 0; t < numMatrixTargets; ++t)
        if (isVoiceTarget (t))
            applyVoiceTarget (v, t, m, p, frame);

    applyAggregates (v, m, allAggregates);
    return v;
}

VoiceRouteReach voiceRouteReach (const MatrixRouteList& voiceRoutes) noexcept
{
    VoiceRouteReach reach;
    for (const auto& route : voiceRoutes)
    {
        // A linear search keeps each target once, in first-route order. A list holds at most
        // numMatrixRoutes routes and each adds at most one target, so the array cannot overflow.
        const auto end = reach.targets.begin() + reach.numTargets;
        if (std::find (reach.targets.begin(), end, route.target) == end)
            reach.targets[(size_t) reach.numTargets++] = route.target;
        reach.aggregates |= aggregatesFedBy (route.target);
    }
    return reach;
}

namespace
{
bool readsTheVoice (int source) noexcept
{
    using namespace matrixSource;
    // The envelopes, velocity, key track, note number and slow organic drift differ per voice. The
    // LFOs, RND sources, plain organic drift and macros do not.
    return (source >= ampEnvelope && source <= noteNumber) || source == slowOrganicDrift;
}

// The target whose setting `t` feeds together with it (the coarse pitch for
// a fine one), or t itself.
int settingOf (int t) noexcept
{
    using namespace matrixTarget;
    return t == osc1Fine ? osc1Coarse : (t == osc2Fine ? osc2Coarse : t);
}
} // namespace

SplitVoiceRoutes splitVoiceRoutes (const MatrixRouteList& voiceRoutes) noexcept
{
    // True when any route on the same setting reads a per-voice source. Because settingOf is
    // applied on both sides, a velocity route on osc1Fine pulls every osc1Coarse route into own as
    // well. Both sums of a pitch offset therefore come from one list.
    const auto settingReadsTheVoice = [&voiceRoutes] (int target)
    {
        for (const auto& route : voiceRoutes)
            if (settingOf (route.target) == settingOf (target) && readsTheVoice (route.source))
                return true;
        return false;
    };

    SplitVoiceRoutes split;
    for (const auto& route : voiceRoutes)
    {
        // Every route of one setting lands in the same list, and each list keeps route order.
        auto& list = settingReadsTheVoice (route.target) ? split.own : split.shared;
        list.entries[(size_t) list.size++] = route;
    }
    split.sharedReach = voiceRouteReach (split.shared);
    split.ownReach = voiceRouteReach (split.own);
    // Example: a shared motion route sets the motion and air bits, and an own air route sets the
    // air bit. After this mask only ownReach rebuilds airSum, and sharedReach keeps just the
    // motion bit.
    split.sharedReach.aggregates &= ~split.ownReach.aggregates;
    return split;
}

void applyReachedVoiceRouteSums (const MatrixTargetSums& m, const PresetData& p, const MacroFrame& frame,
                                 const VoiceRouteReach& reach, VoiceModulation& v) noexcept
{
    // Only reached targets are rewritten; every other field keeps the value already in v.
    for (int i = 0; i < reach.numTargets; ++i)
        applyVoiceTarget (v, reach.targets[(size_t) i], m, p, frame);

    applyAggregates (v, m, reach.aggregates);
}

MacroFrame makeVoiceMacroFrame (const MacroFrame& frame, const VoiceModulation& voice) noexcept
{
    // Fields of the frame other than the nine macros pass through unchanged.
    auto f = frame;
    f.flux = voice.flux;
    f.tide = voice.tide;
    f.hue = voice.hue;
    f.sway = voice.sway;
    f.dive = voice.dive;
    f.span = voice.span;
    f.aura = voice.aura;
    f.mist = voice.mist;
    f.heat = voice.heat;
    return f;
}

} // namespace corvessa
