#include "FilterSection.h"

#include "Filters.h"
#include "VoiceChain.h"
#include "VoicePitch.h"
#include "engine/EffectMath.h"
#include "engine/EngineRate.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/PairMath.h"

#include <cmath>

namespace corvessa
{

namespace
{
using FilterType = juce::dsp::StateVariableTPTFilterType;

constexpr float filterSmoothing = 0.0065f; // share of the way to the goal per update at 48 kHz

// LFO 2 and RND 2 breathe the cutoff by up to -35 % / +50 %; the brightness
// rate deepens LFO 2's part.
float cutoffMotionFactor (const VoiceModulation& vm, const SharedModulation& shared) noexcept
{
    return juce::jlimit (0.65f, 1.5f, 1.0f + 0.12f * shared.dRandom[1] + (0.3f * vm.env2Rate + 0.2f) * shared.dLfo2);
}

FilterType filter2Type (int mode) noexcept
{
    return mode == 2 ? FilterType::bandpass : (mode == 3 ? FilterType::highpass : FilterType::lowpass);
}
} // namespace

FilterSectionCall makeFilterSectionCall (const PresetData& patch, const MacroFrame& frame, int performanceMode,
                                         double sampleRate) noexcept
{
    FilterSectionCall call;
    call.sampleRate = sampleRate;
    call.saver = performanceMode >= 2;
    call.classic = frame.classic;
    call.ladderModel = patch.filterModel == 1;
    call.slope24 = patch.filterSlope == 1;
    call.bypass = patch.filterBypass;
    // A saver voice is one plain sine: a high-pass or band-pass tuned for the
    // full voice's overtones would take away most of it (a high-pass patch
    // comes out tens of dB quieter), so the savers keep only a low-pass filter
    // (the ladder model's voice filters are always low-pass).
    const auto notLowPass = !call.ladderModel && (patch.filterMode == 1 || patch.filterMode == 2);
    call.saverFilterOn = !patch.filterBypass && !notLowPass;
    call.filter1Mode = juce::jlimit (0, 3, patch.filter1Mode);
    call.filter2Mode = juce::jlimit (0, 3, patch.filter2Mode);
    call.filter3Mode = juce::jlimit (0, 3, patch.filter3Mode);

    // With FILT2 running, the filter section retunes filterB on every update
    // sample right after the update block, so the block leaves it alone then.
    call.updateSetsFilterB = call.classic ? (!call.ladderModel && call.slope24) : (call.filter2Mode > 0 && call.bypass);

    call.updateMask = performanceMode == 0 ? (call.classic ? 0 : 1) : 3;
    call.resonanceCeiling = call.ladderModel ? 1.65f : 2.35f;
    // The update block runs every 1 to 4 samples whatever the rate; its step is
    // scaled so that cutoff and resonance take as long to settle at any rate.
    call.smoothing = stepForRate (filterSmoothing, tuningSamplesPerSample (sampleRate));
    call.cutoffColour = std::exp2 (0.72f * frame.hueBipolar + 0.38f * frame.mistBipolar - 0.42f * frame.heatBipolar +
                                   0.34f * frame.engineFlux);
    call.osc2HueShift = std::exp2 (4.0 * ((double) frame.hueBase - 0.5) / 12.0);

    call.patchCutoff = patch.cutoff;
    call.patchResonance = patch.resonance;
    call.osc1Coarse = patch.osc1Coarse;
    call.osc2Coarse = patch.osc2Coarse;
    call.osc1Fine = patch.osc1Fine;
    call.osc2Fine = patch.osc2Fine;
    call.fluxBase = frame.fluxBase;
    call.breathe = frame.breathe;

    auto& plan = call.lanePlan;
    plan.bypass = call.bypass;
    plan.radiansPerHz = (float) (juce::MathConstants<double>::pi / sampleRate);
    const auto addStage = [&plan] (FilterLaneStage stage) { plan.stages[plan.numStages++] = stage; };
    const auto addLadder = [&call, &addStage] (int set, float cutoffScale, float resonanceScale)
    {
        call.ladderCutoffScale[set] = cutoffScale;
        call.ladderResonanceScale[set] = resonanceScale;
        addStage (set == 0 ? FilterLaneStage::ladderSet0 : FilterLaneStage::ladderSet1);
    };
    if (call.classic)
    {
        addStage (FilterLaneStage::ripple);
        plan.rippleFeedback = 0.16f;
        plan.rippleMix = juce::jmin (1.0f, 0.42f * call.fluxBase + 0.12f);
        if (call.ladderModel)
        {
            addLadder (0, 1.0f, 1.0f);
        }
        else
        {
            addStage (FilterLaneStage::stateVariableA);
            if (call.slope24)
                addStage (FilterLaneStage::stateVariableB);
        }
    }
    else
    {
        if (call.filter1Mode == 1)
            addStage (FilterLaneStage::stateVariableA);
        else if (call.filter1Mode == 2)
            addLadder (0, 1.0f, 0.85f);
        else if (call.filter1Mode == 3)
            addStage (FilterLaneStage::ripple);
        plan.rippleFeedback = 0.09f;
        plan.rippleMix = juce::jmin (1.0f, 0.24f * call.fluxBase + 0.1f);

        if (call.filter2Mode > 0)
            addStage (FilterLaneStage::stateVariableB);

        if (call.filter3Mode == 1)
            addStage (FilterLaneStage::clip);
        else if (call.filter3Mode == 2)
            addLadder (1, 0.78f, 0.66f);
        else if (call.filter3Mode == 3)
            addStage (FilterLaneStage::allpass);
    }
    return call;
}

FilterTargetParts computeFilterTargetParts (const PadVoice& voice, const FilterSectionCall& call,
                                            const VoiceModulation& vm, const SharedModulation& shared,
                                            double driftPhase) noexcept
{
    const auto filterEnvelope = voice.envelopeLevels[EnvelopeSlot::filter];
    const auto morphEnvelope = juce::jlimit (0.0f, 1.0f, voice.smoothedMorphEnvelope);

    auto a = vm.cutoffModulation + shared.cutoffWobble;
    if (!call.classic)
        a += 0.09f * shared.lfo3Motion * vm.internalMotion1 + 0.08f * vm.slowDriftAmount * voice.slowDrift;
    if (call.breathe)
    {
        const auto angle = 0.52 * driftPhase + (double) voice.randomWalks[RandomWalkSlot::phaseOffset];
        a += 0.08f * (EngineMath::reference ? (float) std::sin (angle) : fast::sin (angle));
    }
    const auto modulation = 1.0f + juce::jlimit (-0.55f, 0.85f, a);

    const auto velocity = voice.velocityToFilter > 0.0f ? 1.0f + 3.0f * voice.velocityToFilter * voice.velocity : 1.0f;

    FilterTargetParts parts;
    parts.keyExponent = (float) (voice.note - 60) * vm.filterKeyTrack / 12.0f;
    parts.brightness = 1.0f + voice.brightnessFollower * vm.env2Amount * (0.18f + 0.18f * vm.hue + 0.08f * vm.mist);
    parts.beforeKey = (1.0f + voice.variationB) * (1.0f + 4.0f * vm.filterEnvAmount * filterEnvelope) *
                      cutoffMotionFactor (vm, shared) * call.patchCutoff * call.cutoffColour;
    parts.front = modulation * (1.0f + 0.06f * morphEnvelope + shared.dRandom[0]) * velocity *
                  (1.0f + 0.3f * voice.velocity * call.fluxBase);

    const auto R = call.resonanceCeiling;
    parts.resonanceBase = juce::jlimit (
        0.0f, 1.0f, ((vm.resonanceFactor + shared.resonanceWobble) * call.patchResonance - 0.01f) / 1.99f);
    const auto d = vm.drive;
    const auto driveDamping = d < 0.0f ? 1.0f : 1.0f - 0.14f * juce::jmin (1.0f, d);
    parts.resonanceScale = (R - 0.01f) * driveDamping;
    return parts;
}

namespace
{
FilterTargets targetsFromParts (const FilterTargetParts& parts) noexcept
{
    FilterTargets targets;
    targets.cutoff = parts.front * (parts.beforeKey * std::exp2 (parts.keyExponent) * parts.brightness);
    targets.resonance = 0.01f + parts.resonanceScale * std::pow (parts.resonanceBase, 0.78f);
    return targets;
}

// The smoothed cutoff and resonance, already moved towards their goals, given
// to the voice and its state-variable filters.
void setSmoothedFilter (PadVoice& voice, const FilterSectionCall& call, float cutoff, float resonance) noexcept
{
    voice.smoothedCutoff = cutoff;
    voice.smoothedResonance = resonance;
    deferStateVariableFilter (voice.filterA, cutoff, resonance, call.sampleRate);
    if (call.updateSetsFilterB)
        deferStateVariableFilter (voice.filterB, cutoff, resonance, call.sampleRate);
}
} // namespace

FilterTargets computeFilterTargets (const PadVoice& voice, const FilterSectionCall& call, const VoiceModulation& vm,
                                    const SharedModulation& shared, double driftPhase) noexcept
{
    return targetsFromParts (computeFilterTargetParts (voice, call, vm, shared, driftPhase));
}

void runVoiceUpdateBlock (PadVoice& voice, const FilterSectionCall& call, const VoiceModulation& vm,
                          const SharedModulation& shared, double driftPhase, int copies, bool oscillatorsRun,
                          FilterTargetParts* targetsLater) noexcept
{
    const auto osc1Base = (float) call.osc1Coarse + call.osc1Fine / 100.0f;
    const auto osc2Base = (float) call.osc2Coarse + call.osc2Fine / 100.0f;
    const auto p1 = vm.osc1PitchOffset, p2 = vm.osc2PitchOffset;
    const auto pitch = osc1Base + p1 + voice.detuneCents / 100.0f + shared.pitchWobble;
    const auto interval = (double) ((osc2Base + p2) - (osc1Base + p1)) / 12.0;
    double ratio2 = 0.0, pitchPower = 0.0;
    if (EngineMath::reference)
    {
        ratio2 = std::pow (2.0, interval) * call.osc2HueShift;
    }
    else
    {
        // Oscillator 2's interval and oscillator 1's pitch as powers of two, both at once.
        double powers[2];
        pair::store (powers, pair::exp2 (pair::make (interval, (double) pitch / 12.0)));
        ratio2 = powers[0] * call.osc2HueShift;
        pitchPower = powers[1];
    }
    if (oscillatorsRun)
        updateVoiceIncrements (voice, copies, pitch, ratio2, vm.unisonSpread, call.sampleRate, pitchPower);
    else
        setRestingOscillatorSteps (voice, copies, pitch, ratio2, vm.unisonSpread, call.sampleRate, pitchPower);

    const auto parts = computeFilterTargetParts (voice, call, vm, shared, driftPhase);
    if (targetsLater != nullptr)
        *targetsLater = parts;
    else
        finishFilterTargets (voice, call, parts);
}

void finishFilterTargets (PadVoice& voice, const FilterSectionCall& call, const FilterTargetParts& parts) noexcept
{
    const auto targets = targetsFromParts (parts);
    const auto R = call.resonanceCeiling;
    const auto cutoff =
        voice.smoothedCutoff + (juce::jlimit (20.0f, 20000.0f, targets.cutoff) - voice.smoothedCutoff) * call.smoothing;
    const auto resonance = voice.smoothedResonance +
                           (juce::jlimit (0.01f, R, targets.resonance) - voice.smoothedResonance) * call.smoothing;
    setSmoothedFilter (voice, call, juce::jlimit (20.0f, 20000.0f, cutoff), juce::jlimit (0.01f, R, resonance));
}

float processDrivenFilterSection (PadVoice& voice, float x, const FilterSectionCall& call, const VoiceModulation& vm,
                                  const SharedModulation& shared, bool updateDue) noexcept
{
    const auto sr = call.sampleRate;

    const auto drive = juce::jlimit (0.0f, 1.0f, vm.drive);
    if (voice.driveNormalisers.drive != drive)
        voice.driveNormalisers = makeDriveCurves (drive);
    const auto& curves = voice.driveNormalisers;
    x = driveStage (x, curves);

    if (call.bypass)
        return x;

    const auto cutoff = voice.smoothedCutoff;
    const auto resonance = voice.smoothedResonance;
    const auto velocity = voice.velocity;
    const auto flux = call.fluxBase;

    if (call.classic)
    {
        x = processRippleStage (voice.stageStates, x, cutoff,
                                juce::jlimit (0.0f, 0.88f, 0.08f * velocity + 0.56f * flux + 0.18f), 0.16f,
                                juce::jmin (1.0f, 0.42f * flux + 0.12f));

        if (call.ladderModel)
        {
            x = processTambrelLadderSample (voice, x, cutoff, resonance, 0, sr);
        }
        else
        {
            x = processStateVariable (voice.filterA, x);
            if (call.slope24)
                x = processStateVariable (voice.filterB, x);
        }
    }
    else
    {
        switch (call.filter1Mode)
        {
            case 1:
                x = processStateVariable (voice.filterA, x);
                break;
            case 2:
                x = processTambrelLadderSample (voice, x, cutoff, 0.85f * resonance, 0, sr);
                break;
            case 3:
                x = processRippleStage (voice.stageStates, x, cutoff,
                                        juce::jlimit (0.0f, 0.42f, 0.06f * velocity + 0.14f + 0.3f * flux), 0.09f,
                                        juce::jmin (1.0f, 0.24f * flux + 0.1f));
                break;
            default:
                break;
        }

        if (call.filter2Mode > 0)
        {
            if (updateDue)
            {
                const auto filterEnvelope = voice.envelopeLevels[EnvelopeSlot::filter];
                const auto cutoff2 = juce::jlimit (30.0f, 20000.0f,
                                                   (filterEnvelope * (0.75f + 1.55f * vm.env2Amount) + 0.52f) * cutoff *
                                                       (0.8f + 0.3f * flux) * cutoffMotionFactor (vm, shared));
                voice.filterB.setType (filter2Type (call.filter2Mode));
                setStateVariableFilter (voice.filterB, cutoff2,
                                        juce::jlimit (0.01f, call.resonanceCeiling, 0.86f * resonance), sr);
            }

            x = processStateVariable (voice.filterB, x);
        }

        switch (call.filter3Mode)
        {
            case 1:
                x = 0.94f * (EngineMath::reference ? std::tanh (1.18f * x) : fast::tanh (1.18f * x));
                break;
            case 2:
                x = processTambrelLadderSample (voice, x, 0.78f * cutoff, 0.66f * resonance, 1, sr);
                break;
            case 3:
                x = processAllpassStage (voice.stageStates, x, shared.allpassCoefficient);
                break;
            default:
                break;
        }
    }

    return postSaturationStage (x, curves);
}

//==============================================================================
void recordWaitingFilterSection (WaitingFilterSection& waiting, const PadVoice& voice, float x,
                                 const FilterSectionCall& call, const VoiceModulation& vm,
                                 const SharedModulation& shared, bool updateDue) noexcept
{
    waiting.input = x;
    waiting.drive = juce::jlimit (0.0f, 1.0f, vm.drive);
    if (updateDue && !call.classic && call.filter2Mode > 0)
    {
        waiting.filter2Opening = voice.envelopeLevels[EnvelopeSlot::filter] * (0.75f + 1.55f * vm.env2Amount) + 0.52f;
        waiting.filter2Motion = cutoffMotionFactor (vm, shared);
    }
}

namespace
{
bool planHas (const FilterLanePlan& plan, FilterLaneStage stage) noexcept
{
    for (int s = 0; s < plan.numStages; ++s)
        if (plan.stages[s] == stage)
            return true;
    return false;
}

float typeCode (const StateVariableFilter& filter) noexcept
{
    const auto type = filter.getType();
    return type == FilterType::bandpass ? 1.0f : (type == FilterType::highpass ? 2.0f : 0.0f);
}

// Which parts of the voice's state the plan's stages read and write.
struct LaneUse
{
    bool states = false, filterA = false, filterB = false, ladder = false;
    bool ladderSet[2] = {false, false};

    explicit LaneUse (const FilterLanePlan& plan) noexcept
    {
        if (plan.bypass)
            return;
        states = planHas (plan, FilterLaneStage::ripple) || planHas (plan, FilterLaneStage::allpass);
        filterA = planHas (plan, FilterLaneStage::stateVariableA);
        filterB = planHas (plan, FilterLaneStage::stateVariableB);
        ladderSet[0] = planHas (plan, FilterLaneStage::ladderSet0);
        ladderSet[1] = planHas (plan, FilterLaneStage::ladderSet1);
        ladder = ladderSet[0] || ladderSet[1];
    }
};

void putFilter (FilterLanes& l, int f, int column, const StateVariableFilter& filter) noexcept
{
    const auto w = filter.getWorking();
    l.svfG[f][column] = w.g;
    l.svfR2[f][column] = w.r2;
    l.svfH[f][column] = w.h;
    l.svfS1[f][column] = w.s1;
    l.svfS2[f][column] = w.s2;
    l.svfType[f][column] = typeCode (filter);
}

// The voice's section state into column `column` of the rows.
void gatherVoice (FilterLanes& l, int column, PadVoice& voice, const WaitingFilterSection& waiting,
                  const FilterSectionCall& call, const LaneUse& use, bool retuneB) noexcept
{
    using namespace driveCurve;
    const auto c = column;
    l.x[c] = waiting.input;

    const auto drive = waiting.drive;
    if (voice.driveNormalisers.drive != drive)
        voice.driveNormalisers = makeDriveCurves (drive);
    const auto curvesOn = drive > 0.0001f;
    const auto pre = preAmount * drive;
    l.preSteepness[c] = 1.0f + preSteepness * drive;
    l.preInverse[c] = voice.driveNormalisers.preInverse;
    l.preAmount[c] = curvesOn && pre > 0.0001f ? pre : 0.0f;
    l.postSteepness[c] = 1.0f + postSteepness * drive;
    l.postInverse[c] = voice.driveNormalisers.postInverse;
    l.postAmount[c] = curvesOn ? postAmount * drive : 0.0f;

    const auto cutoff = voice.smoothedCutoff;
    const auto resonance = voice.smoothedResonance;
    if (use.states)
    {
        const auto velocity = voice.velocity;
        const auto flux = call.fluxBase;
        const auto a1 = juce::jlimit (0.06f, 0.94f, 0.7f * cutoff / 20000.0f + 0.18f);
        l.rippleA1[c] = a1;
        l.rippleA2[c] = juce::jlimit (-0.98f, 0.98f, -0.82f * a1);
        l.rippleGain[c] = call.classic ? juce::jlimit (0.0f, 0.88f, 0.08f * velocity + 0.56f * flux + 0.18f)
                                       : juce::jlimit (0.0f, 0.42f, 0.06f * velocity + 0.14f + 0.3f * flux);
        for (size_t k = 0; k < 5; ++k)
            l.stage[k][c] = voice.stageStates[k];
    }

    if (use.filterA)
    {
        voice.filterA.bringUpToDate();
        putFilter (l, 0, c, voice.filterA);
    }
    if (use.filterB)
    {
        if (retuneB)
        {
            voice.filterB.setType (filter2Type (call.filter2Mode));
            const auto cutoff2 =
                juce::jlimit (30.0f, 20000.0f,
                              waiting.filter2Opening * cutoff * (0.8f + 0.3f * call.fluxBase) * waiting.filter2Motion);
            l.retuneCutoff[c] = limitStateVariableCutoff (cutoff2, call.sampleRate);
            l.retuneResonance[c] = juce::jmax (juce::jlimit (0.01f, call.resonanceCeiling, 0.86f * resonance), 0.01f);
        }
        else
        {
            voice.filterB.bringUpToDate();
        }
        putFilter (l, 1, c, voice.filterB);
    }

    if (use.ladder)
    {
        for (int set = 0; set < 2; ++set)
        {
            if (!use.ladderSet[set])
                continue;
            const auto k = takeLadderCoefficients (voice, call.ladderCutoffScale[set] * cutoff,
                                                   call.ladderResonanceScale[set] * resonance, set, call.sampleRate);
            l.ladderT[set][c] = k.poleGain;
            l.ladderO[set][c] = k.feedback;
        }
        for (size_t k = 0; k < 4; ++k)
            l.poles[k][c] = voice.ladderStages[k];
    }
}

// The voice's waiting filter goals and smoothed filter into column `column`.
void gatherTargets (FilterLanes& l, int column, const PadVoice& voice, const FilterTargetParts& targets) noexcept
{
    const auto c = column;
    l.targetFront[c] = targets.front;
    l.targetBeforeKey[c] = targets.beforeKey;
    l.targetKeyExponent[c] = targets.keyExponent;
    l.targetBrightness[c] = targets.brightness;
    l.targetResonanceBase[c] = targets.resonanceBase;
    l.targetResonanceScale[c] = targets.resonanceScale;
    l.smoothedCutoff[c] = voice.smoothedCutoff;
    l.smoothedResonance[c] = voice.smoothedResonance;
}

// Column `column` of the rows back into the voice; returns the section's output.
float scatterVoice (const FilterLanes& l, int column, PadVoice& voice, const LaneUse& use, bool retuneB) noexcept
{
    const auto c = column;
    if (use.states)
        for (size_t k = 0; k < 5; ++k)
            voice.stageStates[k] = l.stage[k][c];
    if (use.filterA)
        voice.filterA.setIntegrators (l.svfS1[0][c], l.svfS2[0][c]);
    if (use.filterB)
    {
        if (retuneB)
            voice.filterB.setCutoffAndResonanceWorked (l.retuneCutoff[c], l.retuneResonance[c], l.svfG[1][c],
                                                       l.svfR2[1][c], l.svfH[1][c]);
        voice.filterB.setIntegrators (l.svfS1[1][c], l.svfS2[1][c]);
    }
    if (use.ladder)
        for (size_t k = 0; k < 4; ++k)
            voice.ladderStages[k] = l.poles[k][c];
    return l.x[c];
}

// Zeros in columns from..to-1 of every row (a resonance of 1 where a zero
// would divide), so that columns past the voices compute nothing that grows
// (the sections' rows stay at zero).
void clearColumns (FilterLanes& l, int from, int to) noexcept
{
    auto* rows = reinterpret_cast<float*> (&l);
    constexpr auto numRows = sizeof (FilterLanes) / sizeof (FilterLanes::Row);
    static_assert (sizeof (FilterLanes) == numRows * sizeof (FilterLanes::Row));
    for (size_t r = 0; r < numRows; ++r)
        std::fill (rows + r * filterLanesMax + from, rows + r * filterLanesMax + to, 0.0f);
    std::fill (l.retuneResonance + from, l.retuneResonance + to, 1.0f);
}
} // namespace

void runWaitingFilterSections (const FilterKernels& kernels, FilterSectionGroup& group, PadVoice* const* voices,
                               VoiceSampleParts* parts, int count, const FilterSectionCall& call,
                               const SharedModulation& shared, bool updateDue) noexcept
{
    auto plan = call.lanePlan;
    plan.allpassCoefficient = shared.allpassCoefficient;
    plan.smoothing = call.smoothing;
    plan.resonanceCeiling = call.resonanceCeiling;
    plan.retuneB = updateDue && !call.classic && call.filter2Mode > 0;
    const LaneUse use (plan);

    auto& l = group.lanes;
    const auto clearFrom = [&group, &l] (int n)
    {
        if (group.dirty > n)
            clearColumns (l, n, group.dirty);
        group.dirty = n;
    };

    // The update block's filter goals first: the sections read the smoothed cutoff.
    int columns[filterLanesMax];
    int n = 0;
    for (int k = 0; k < count; ++k)
    {
        auto& waiting = parts[k].filter;
        if (!parts[k].filterWaiting || !waiting.targetsWaiting)
            continue;
        gatherTargets (l, n, *voices[k], waiting.targets);
        waiting.targetsWaiting = false;
        columns[n++] = k;
    }
    if (n > 0)
    {
        clearFrom (n);
        kernels.moveTargets (l, plan, n);
        for (int c = 0; c < n; ++c)
            setSmoothedFilter (*voices[columns[c]], call, l.smoothedCutoff[c], l.smoothedResonance[c]);
    }

    n = 0;
    for (int k = 0; k < count; ++k)
    {
        if (!parts[k].filterWaiting)
            continue;
        gatherVoice (l, n, *voices[k], parts[k].filter, call, use, plan.retuneB);
        columns[n++] = k;
    }
    if (n == 0)
        return;

    clearFrom (n);
    kernels.process (l, plan, n);

    for (int c = 0; c < n; ++c)
    {
        auto& p = parts[columns[c]];
        p.x = scatterVoice (l, c, *voices[columns[c]], use, plan.retuneB);
        p.filterWaiting = false;
    }
}

//==============================================================================
void SaverFilterGlide::setAt (float cutoff, float q) noexcept
{
    goalCutoff = cutoff;
    octaves = goalOctaves = std::log2 (cutoff);
    resonance = goalResonance = q;
    gliding = false;
}

void SaverFilterGlide::glideTo (float cutoff, float q) noexcept
{
    goalCutoff = cutoff;
    goalOctaves = std::log2 (cutoff);
    goalResonance = q;
    gliding = octaves != goalOctaves || resonance != goalResonance;
}

bool SaverFilterGlide::step (float coefficient) noexcept
{
    const auto cutoffNear = glideStep (octaves, goalOctaves, coefficient, 1.0e-4f);
    const auto resonanceNear = glideStep (resonance, goalResonance, coefficient, 1.0e-4f);
    if (!(cutoffNear && resonanceNear))
        return false;

    octaves = goalOctaves;
    resonance = goalResonance;
    gliding = false;
    return true;
}

} // namespace corvessa
