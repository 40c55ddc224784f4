/*
 * Turns the patch's modulation matrix into the route lists and per-voice values the engine uses.
 * collectMatrixRoutes drops negligible or reserved routes, clamps indices, and sorts each
 * remaining route into a source-parameter list or a voice list. applyVoiceRouteSums takes the
 * per-target route totals and folds them into a VoiceModulation, giving each target its own depth
 * and range. makeVoiceMacroFrame then lays that modulation's nine macro values over a copy of the
 * shared MacroFrame for one voice.
 */
#include "ModulationRoutes.h"

#include "EffectMath.h"

#include <cmath>

namespace corvessa
{

namespace
{
constexpr float negligibleRouteAmount = 0.0001f;

float clampUnit (float x) noexcept { return juce::jlimit (-1.0f, 1.0f, x); }
} // namespace

// The two index runs, lfo1Rate to rnd3Depth and lfo1Phase to lfo3Bias, are tested by order, so
// they depend on matrixTarget keeping those runs contiguous.
bool isSourceParameterTarget (int t) noexcept
{
    using namespace matrixTarget;
    return (t >= lfo1Rate && t <= rnd3Depth) || (t >= lfo1Phase && t <= lfo3Bias);
}

bool isVoiceTarget (int t) noexcept
{
    using namespace matrixTarget;
    return (t >= osc1Coarse && t <= unisonSpread) || t == env2Amount || t == env2Rate ||
           (t >= env3Amount && t <= slowDriftAmount);
}

MatrixRouteLists collectMatrixRoutes (const PresetData& patch) noexcept
{
    MatrixRouteLists lists;

    for (size_t r = 0; r < (size_t) numMatrixRoutes; ++r)
    {
        // The amount is clamped to +-1 before the negligible test, so out-of-range stored values
        // count as +-1.
        const auto amount = juce::jlimit (-1.0f, 1.0f, patch.matrixAmount[r]);

        // A route is skipped if its amount is 0.0001 or smaller in size, or if its source or
        // target is zero or negative.
        if (std::abs (amount) <= negligibleRouteAmount || patch.matrixSource[r] <= 0 || patch.matrixTarget[r] <= 0)
            continue;

        // Stored indices come from files and hosts: hold them to the tables
        // before anything indexes with them.
        const MatrixRoute route{clampMatrixSource (patch.matrixSource[r]), clampMatrixTarget (patch.matrixTarget[r]),
                                amount};

        // Reserved gain and output targets never enter either list.
        if (route.target == reservedGainTarget || route.target == reservedOutputTarget)
            continue;

        // A target in neither group is dropped. Each kept route adds one to its list's size.
        if (isSourceParameterTarget (route.target))
            lists.sourceParameter.entries[(size_t) lists.sourceParameter.size++] = route;
        else if (isVoiceTarget (route.target))
            lists.voice.entries[(size_t) lists.voice.size++] = route;
    }

    return lists;
}

VoiceModulation applyVoiceRouteSums (const MatrixTargetSums& m, const PresetData& p, const MacroFrame& frame) noexcept
{
    using namespace matrixTarget;
    // Adds 0.35 of the route total and clamps to [0, 1]. For example, 0.5 with m = 1 gives 0.85, m
    // = -1 gives 0.15, and 0.9 with m = 1 gives 1.
    const auto plus = [&m] (float value, int target) { return clamp01 (value + 0.35f * m[target]); };

    VoiceModulation v;
    // Coarse totals are scaled to 12 semitones and fine totals are added as they are. A coarse
    // total of 0.5 shifts by 6.
    v.osc1PitchOffset = 12.0f * m[osc1Coarse] + m[osc1Fine];
    v.osc2PitchOffset = 12.0f * m[osc2Coarse] + m[osc2Fine];
    v.oscMix = clamp01 (frame.oscMix + 0.45f * m[oscMix]);
    v.pulseModulation = m[pulseWidth];
    v.engineWeightOffsets = {0.35f * m[engine1Mix], 0.35f * m[engine2Mix], 0.35f * m[engine3Mix]};
    v.cutoffModulation = 0.85f * m[cutoff];
    v.resonanceFactor = 1.0f + 0.42f * m[resonance];
    v.drive = frame.driveAmount + 0.25f * m[filterDrive];
    v.filterEnvAmount = juce::jlimit (0.0f, 1.5f, p.filterEnvAmount + 0.35f * m[filterEnvAmount]);
    v.filterKeyTrack = plus (p.filterKeyTrack, filterKeyTrack);
    v.whiteNoiseMix = clamp01 (p.whiteNoiseMix + 0.12f * m[whiteNoiseMix]);
    v.pinkNoiseMix = clamp01 (p.pinkNoiseMix + 0.12f * m[pinkNoiseMix]);
    v.noiseColor = p.noiseColor + 0.35f * m[noiseColor];
    // The cutoff scales by 2^(4m): m = 0.25 doubles it and m = -1 divides it by 16. A total of
    // exactly 0 skips exp2.
    v.noiseFilterCutoff = m[noiseFilterCutoff] != 0.0f ? p.noiseFilterCutoff * std::exp2 (4.0f * m[noiseFilterCutoff])
                                                       : p.noiseFilterCutoff;
    // Adds 18 per unit of route total, held to [0, 42].
    v.unisonSpread = juce::jlimit (0.0f, 42.0f, frame.unisonSpread + 18.0f * m[unisonSpread]);

    v.env2Amount = plus (p.env2Amount, env2Amount);
    v.env2Rate = plus (p.env2Rate, env2Rate);
    v.env3Amount = plus (p.env3Amount, env3Amount);

    v.flux = plus (frame.flux, halvane);
    v.tide = plus (frame.tide, drift);
    v.hue = plus (frame.hue, tone);
    v.sway = plus (frame.sway, motion);
    v.dive = plus (frame.dive, depth);
    v.span = plus (frame.span, width);
    v.aura = plus (frame.aura, space);
    v.mist = plus (frame.mist, air);
    v.heat = plus (frame.heat, warmth);

    v.auraAmount = plus (p.auraAmount, auraAmount);
    v.auraMorph = plus (p.auraMorph, auraMorph);
    // Adds 0.06 per unit and holds the result to [0.008, 0.22] rather than to 0 to 1.
    v.auraRate = juce::jlimit (0.008f, 0.22f, p.auraRate + 0.06f * m[auraRate]);
    v.harmonicGlowAmount = plus (p.harmonicGlowAmount, harmonicGlowAmount);
    v.harmonicTilt = plus (p.harmonicTilt, harmonicTilt);
    v.airTextureAmount = plus (p.airTextureAmount, airTextureAmount);
    v.airTextureColor = plus (p.airTextureColor, airTextureColor);
    v.internalMotion1 = plus (p.internalMotion1, internalMotion1);
    v.internalMotion2 = plus (p.internalMotion2, internalMotion2);
    v.internalMotion3 = plus (p.internalMotion3, internalMotion3);
    v.slowDriftAmount = plus (p.slowDriftAmount, slowDriftAmount);

    // How strongly the routes stir the morph layers as a whole, per character.
    v.motionSum = clampUnit (0.45f * m[halvane] + 0.32f * m[drift] + 0.42f * m[motion] + 0.24f * m[depth] +
                             0.38f * m[internalMotion1] + 0.32f * m[internalMotion2] + 0.38f * m[internalMotion3] +
                             0.28f * m[slowDriftAmount]);
    // Each sum weights several target totals into one value clamped to +-1. One target can feed
    // more than one sum; halvane feeds both motionSum and airSum.
    v.airSum = clampUnit (0.2f * m[halvane] + 0.25f * m[motion] + 0.55f * m[air] + 0.7f * m[airTextureAmount] +
                          0.35f * m[airTextureColor]);
    v.glowSum = clampUnit (0.45f * m[tone] + 0.45f * m[warmth] + 0.7f * m[harmonicGlowAmount] +
                           0.35f * m[harmonicTilt] + 0.35f * m[env2Amount] + 0.2f * m[env2Rate]);
    v.auraSum = clampUnit (0.35f * m[space] + 0.75f * m[auraAmount] + 0.45f * m[auraMorph] + 0.25f * m[auraRate] +
                           0.35f * m[env3Amount] + 0.2f * m[env3Rate]);
    return v;
}

// Only the nine macro fields are replaced; everything else in frame is copied through unchanged.
MacroFrame makeVoiceMacroFrame (const MacroFrame& frame, const VoiceModulation& voice) noexcept
{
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
