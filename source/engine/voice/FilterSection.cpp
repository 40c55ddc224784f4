/*
 * Builds the per-call filter settings from the patch, the macro frame, the performance mode and
 * the rate, then works out each voice's cutoff and resonance goals, smooths them and runs the
 * voice's drive and filter chain. Voices can be run one at a time through
 * processDrivenFilterSection, or recorded with recordWaitingFilterSection and run together by
 * runWaitingFilterSections, which lays them out as columns of FilterLanes rows and hands them to
 * the kernels. A FilterSectionGroup keeps its voices' filter memory in those rows while the same
 * voices wait in the same columns, and storeFilterSections writes it back. The plan's stage order
 * and every coefficient formula are repeated in the single-voice path, so the two paths must
 * change together. SaverFilterGlide glides a cutoff in octaves together with a resonance.
 */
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
    // Example: dRandom[1] = 1, env2Rate = 1 and dLfo2 = 1 give 1 + 0.12 + 0.5 = 1.62, which is
    // clamped to 1.5; with all three at 0 the factor is 1.
    return juce::jlimit (0.65f, 1.5f, 1.0f + 0.12f * shared.dRandom[1] + (0.3f * vm.env2Rate + 0.2f) * shared.dLfo2);
}

// Mode 2 is band-pass and mode 3 is high-pass; 0, 1 and anything else give low-pass. The
// single-voice path and prepareColumn both use this, so both paths give filterB the same type.
FilterType filter2Type (int mode) noexcept
{
    return mode == 2 ? FilterType::bandpass : (mode == 3 ? FilterType::highpass : FilterType::lowpass);
}
} // namespace

// Gathers everything that depends only on the patch, frame, mode and rate, so the per-sample code
// reads plain fields instead of recomputing them.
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
    // Example: a state-variable patch with filterMode 1 or 2 gets no saver filter, but the ladder
    // model keeps it whatever filterMode says.
    call.saverFilterOn = !patch.filterBypass && !notLowPass;
    // The modes are clamped to 0..3 so the plan and the switches see only known values; 0 adds no
    // stage.
    call.filter1Mode = juce::jlimit (0, 3, patch.filter1Mode);
    call.filter2Mode = juce::jlimit (0, 3, patch.filter2Mode);
    call.filter3Mode = juce::jlimit (0, 3, patch.filter3Mode);

    // With FILT2 running, the filter section retunes filterB on every update
    // sample right after the update block, so the block leaves it alone then.
    call.updateSetsFilterB = call.classic ? (!call.ladderModel && call.slope24) : (call.filter2Mode > 0 && call.bypass);

    call.updateMask = performanceMode == 0 ? (call.classic ? 0 : 1) : 3;
    // The ceiling is the upper clamp of the smoothed resonance and also scales the resonance goal
    // in fillFilterTargetParts.
    call.resonanceCeiling = call.ladderModel ? 1.65f : 2.35f;
    // The update block runs every 1 to 4 samples whatever the rate; its step is
    // scaled so that cutoff and resonance take as long to settle at any rate.
    call.smoothing = stepForRate (filterSmoothing, tuningSamplesPerSample (sampleRate));
    // Each term is in octaves: hueBipolar = 1 with the others 0 gives 2^0.72, about 1.65 times the
    // patch cutoff. The result is multiplied into beforeKey.
    call.cutoffColour = std::exp2 (0.72f * frame.hueBipolar + 0.38f * frame.mistBipolar - 0.42f * frame.heatBipolar +
                                   0.34f * frame.engineFlux);
    // hueBase spans 4 semitones around no shift: 0 gives 2^(-2/12), about 0.891, and 1 gives
    // 2^(2/12), about 1.122. It multiplies oscillator 2's frequency ratio.
    call.osc2HueShift = std::exp2 (4.0 * ((double) frame.hueBase - 0.5) / 12.0);

    call.patchCutoff = patch.cutoff;
    call.patchResonance = patch.resonance;
    call.osc1Coarse = patch.osc1Coarse;
    call.osc2Coarse = patch.osc2Coarse;
    call.osc1Fine = patch.osc1Fine;
    call.osc2Fine = patch.osc2Fine;
    // Semitones plus cents as a fraction: coarse 7 with fine 25 gives 7.25.
    call.osc1Base = (float) call.osc1Coarse + call.osc1Fine / 100.0f;
    call.osc2Base = (float) call.osc2Coarse + call.osc2Fine / 100.0f;
    call.fluxBase = frame.fluxBase;
    call.breathe = frame.breathe;

    // The plan lists the stages in the order the kernels run them, and that order mirrors
    // processDrivenFilterSection. Either branch below adds at most three stages.
    auto& plan = call.lanePlan;
    plan.bypass = call.bypass;
    plan.radiansPerHz = (float) (juce::MathConstants<double>::pi / sampleRate);
    const auto addStage = [&plan] (FilterLaneStage stage) { plan.stages[plan.numStages++] = stage; };
    // Each ladder set keeps its own scales so that prepareColumn can derive its coefficients from
    // the smoothed cutoff and resonance; set 1 uses the same 0.78 / 0.66 as filter 3 in the
    // single-voice path.
    const auto addLadder = [&call, &addStage] (int set, float cutoffScale, float resonanceScale)
    {
        call.ladderCutoffScale[set] = cutoffScale;
        call.ladderResonanceScale[set] = resonanceScale;
        addStage (set == 0 ? FilterLaneStage::ladderSet0 : FilterLaneStage::ladderSet1);
    };
    if (call.classic)
    {
        addStage (FilterLaneStage::ripple);
        // Feedback 0.16 and this mix match the values processDrivenFilterSection passes to
        // processRippleStage in classic mode.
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
        // These are set whatever filter1Mode is; they matter only when the ripple stage is in the
        // plan.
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

namespace
{
// The goals' parts written straight into `parts`, field by field: the side-by-
// side pass reads them back soon after, and a copy of them from the stack
// would wait on the stores that had just put them there.
CORVESSA_FAST_INLINE void fillFilterTargetParts (FilterTargetParts& parts, const PadVoice& voice,
                                                 const FilterSectionCall& call, const VoiceModulation& vm,
                                                 const SharedModulation& shared, double driftPhase) noexcept
{
    const auto filterEnvelope = voice.envelopeLevels[EnvelopeSlot::filter];
    const auto morphEnvelope = juce::jlimit (0.0f, 1.0f, voice.smoothedMorphEnvelope);

    // The sum is a fraction of the cutoff, clamped below to -0.55..0.85, so the modulation factor
    // lies between 0.45 and 1.85.
    auto a = vm.cutoffModulation + shared.cutoffWobble;
    if (!call.classic)
        a += 0.09f * shared.lfo3Motion * vm.internalMotion1 + 0.08f * vm.slowDriftAmount * voice.slowDrift;
    if (call.breathe)
    {
        // Each voice's random-walk offset shifts the phase, so breathing voices do not rise and
        // fall together; the term adds at most ±0.08.
        const auto angle = 0.52 * driftPhase + (double) voice.randomWalks[RandomWalkSlot::phaseOffset];
        a += 0.08f * (EngineMath::reference ? (float) std::sin (angle) : fast::sin (angle));
    }
    const auto modulation = 1.0f + juce::jlimit (-0.55f, 0.85f, a);

    // Example: velocityToFilter 0.5 at velocity 1 gives 1 + 1.5 = 2.5; a zero or negative amount
    // leaves the factor at 1.
    const auto velocity = voice.velocityToFilter > 0.0f ? 1.0f + 3.0f * voice.velocityToFilter * voice.velocity : 1.0f;

    // Octaves away from note 60: note 72 with full key tracking gives 1, which doubles the cutoff
    // in targetsFromParts.
    parts.keyExponent = (float) (voice.note - 60) * vm.filterKeyTrack / 12.0f;
    parts.brightness = 1.0f + voice.brightnessFollower * vm.env2Amount * (0.18f + 0.18f * vm.hue + 0.08f * vm.mist);
    // The filter envelope can raise the cutoff up to five times: amount 1 at level 1 gives 1 + 4 =
    // 5.
    parts.beforeKey = (1.0f + voice.variationB) * (1.0f + 4.0f * vm.filterEnvAmount * filterEnvelope) *
                      cutoffMotionFactor (vm, shared) * call.patchCutoff * call.cutoffColour;
    parts.front = modulation * (1.0f + 0.06f * morphEnvelope + shared.dRandom[0]) * velocity *
                  (1.0f + 0.3f * voice.velocity * call.fluxBase);

    const auto R = call.resonanceCeiling;
    // Maps the modulated patch resonance onto 0..1: a resonance of 0.01 gives 0 and 2.0 gives (2.0
    // - 0.01) / 1.99 = 1.
    parts.resonanceBase = juce::jlimit (
        0.0f, 1.0f, ((vm.resonanceFactor + shared.resonanceWobble) * call.patchResonance - 0.01f) / 1.99f);
    const auto d = vm.drive;
    // Drive 1 or more takes 14 % off the resonance range (0.86); a negative drive leaves it whole.
    const auto driveDamping = d < 0.0f ? 1.0f : 1.0f - 0.14f * juce::jmin (1.0f, d);
    // With the 2.35 ceiling and no drive this is 2.34, so the resonance goal spans 0.01 to 2.35.
    parts.resonanceScale = (R - 0.01f) * driveDamping;
}
} // namespace

FilterTargetParts computeFilterTargetParts (const PadVoice& voice, const FilterSectionCall& call,
                                            const VoiceModulation& vm, const SharedModulation& shared,
                                            double driftPhase) noexcept
{
    FilterTargetParts parts;
    fillFilterTargetParts (parts, voice, call, vm, shared, driftPhase);
    return parts;
}

namespace
{
FilterTargets targetsFromParts (const FilterTargetParts& parts) noexcept
{
    FilterTargets targets;
    // Example: front 1, beforeKey 1000, keyExponent 1 and brightness 1 give 2000 Hz, before any
    // clamping.
    targets.cutoff = parts.front * (parts.beforeKey * std::exp2 (parts.keyExponent) * parts.brightness);
    // The 0.78 power lifts low settings: base 0.5 gives about 0.582, times 2.34 plus 0.01 is about
    // 1.37.
    targets.resonance = 0.01f + parts.resonanceScale * std::pow (parts.resonanceBase, 0.78f);
    return targets;
}

// The smoothed cutoff and resonance, already moved towards their goals, given
// to the voice and its state-variable filters (those the caller does not
// tune itself: tunedA, tunedB).
void setSmoothedFilter (PadVoice& voice, const FilterSectionCall& call, float cutoff, float resonance,
                        bool tunedA = false, bool tunedB = false) noexcept
{
    voice.smoothedCutoff = cutoff;
    voice.smoothedResonance = resonance;
    // The filter is only marked for change here; prepareColumn applies it with bringUpToDate once
    // hasDeferredChange reports it.
    if (!tunedA)
        deferStateVariableFilter (voice.filterA, cutoff, resonance, call.sampleRate);
    // filterB follows the smoothed values only when updateSetsFilterB; otherwise FILT2's own
    // retuning owns it.
    if (call.updateSetsFilterB && !tunedB)
        deferStateVariableFilter (voice.filterB, cutoff, resonance, call.sampleRate);
}
} // namespace

FilterTargets computeFilterTargets (const PadVoice& voice, const FilterSectionCall& call, const VoiceModulation& vm,
                                    const SharedModulation& shared, double driftPhase) noexcept
{
    // Gives the unsmoothed, unclamped goals.
    return targetsFromParts (computeFilterTargetParts (voice, call, vm, shared, driftPhase));
}

void runVoiceUpdateBlock (PadVoice& voice, const FilterSectionCall& call, const VoiceModulation& vm,
                          const SharedModulation& shared, double driftPhase, int copies, bool oscillatorsRun,
                          FilterTargetParts* targetsLater) noexcept
{
    const auto osc1Base = call.osc1Base, osc2Base = call.osc2Base;
    const auto p1 = vm.osc1PitchOffset, p2 = vm.osc2PitchOffset;
    // Oscillator 1's pitch in semitones, with the voice's detune cents and the shared wobble
    // added.
    const auto pitch = osc1Base + p1 + voice.detuneCents / 100.0f + shared.pitchWobble;
    const auto intervalSemitones = (double) ((osc2Base + p2) - (osc1Base + p1));
    double ratio2 = 0.0, pitchPower = 0.0;
    if (EngineMath::reference)
    {
        // Reference mode works out only the ratio, so pitchPower stays 0 here. Example: an
        // interval of 12 semitones gives a ratio of 2 before the hue shift.
        ratio2 = std::pow (2.0, intervalSemitones / 12.0) * call.osc2HueShift;
    }
    else
    {
        // Oscillator 2's interval and oscillator 1's pitch as powers of two,
        // both at once; octaves by a multiply, which spares the power's wait
        // on a division.
        double powers[2];
        const auto octaves = pair::mul (pair::make (intervalSemitones, (double) pitch), pair::broadcast (1.0 / 12.0));
        pair::store (powers, pair::exp2 (octaves));
        ratio2 = powers[0] * call.osc2HueShift;
        pitchPower = powers[1];
    }
    // Running oscillators get new increments from the pitch kernels; resting ones get their steps
    // set without them.
    if (oscillatorsRun)
        updateVoiceIncrements (voice, copies, pitch, ratio2, vm.unisonSpread, call.sampleRate, pitchPower,
                               call.pitchKernels);
    else
        setRestingOscillatorSteps (voice, copies, pitch, ratio2, vm.unisonSpread, call.sampleRate, pitchPower);

    // With somewhere to put them, the goal parts are left for runWaitingFilterSections to smooth
    // side by side; otherwise the voice's filter is smoothed and set now.
    if (targetsLater != nullptr)
        fillFilterTargetParts (*targetsLater, voice, call, vm, shared, driftPhase);
    else
        finishFilterTargets (voice, call, computeFilterTargetParts (voice, call, vm, shared, driftPhase));
}

// One smoothing step: the goal is clamped to 20..20000 Hz and 0.01..ceiling, the smoothed value
// moves the `smoothing` share towards it and is clamped again. Example: smoothed 1000 Hz, goal
// 2000 Hz, smoothing 0.0065 gives 1006.5 Hz.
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

    // The curves are rebuilt only when the clamped drive differs from the one they were made for,
    // so a steady drive costs no rebuild.
    const auto drive = juce::jlimit (0.0f, 1.0f, vm.drive);
    if (voice.driveNormalisers.drive != drive)
        voice.driveNormalisers = makeDriveCurves (drive);
    const auto& curves = voice.driveNormalisers;
    x = driveStage (x, curves);

    // A bypassed section returns the driven sample without the post-saturation stage.
    if (call.bypass)
        return x;

    const auto cutoff = voice.smoothedCutoff;
    const auto resonance = voice.smoothedResonance;
    const auto velocity = voice.velocity;
    const auto flux = call.fluxBase;

    if (call.classic)
    {
        // Example: velocity 1 and flux 0.5 give a gain of 0.08 + 0.28 + 0.18 = 0.54, within the
        // 0.88 limit.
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
            // filterB is retuned only on update samples and keeps its settings in between.
            if (updateDue)
            {
                const auto filterEnvelope = voice.envelopeLevels[EnvelopeSlot::filter];
                // Example: envelope 0, flux 0 and motion factor 1 put FILT2 at 0.52 × 0.8 = 0.416
                // of the main cutoff, 416 Hz for a 1000 Hz cutoff; the result is held to 30..20000
                // Hz.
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
                // The output never exceeds 0.94 in size, since tanh stays within ±1.
                x = 0.94f * (EngineMath::reference ? std::tanh (1.18f * x) : fast::tanh (1.18f * x));
                break;
            case 2:
                x = processTambrelLadderSample (voice, x, 0.78f * cutoff, 0.66f * resonance, 1, sr);
                break;
            case 3:
                // The allpass coefficient is shared by all voices.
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
    // The batched path later applies the same drive and FILT2 formula as
    // processDrivenFilterSection; here only what is known now is kept, and the smoothed cutoff and
    // flux are multiplied in by prepareColumn.
    waiting.input = x;
    waiting.drive = juce::jlimit (0.0f, 1.0f, vm.drive);
    // On other samples the FILT2 fields keep their earlier values; they are read only when the
    // kernels retune filterB.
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

// The type as a number for the kernels' svfType row: 0 low-pass, 1 band-pass, 2 high-pass.
float typeCode (const StateVariableFilter& filter) noexcept
{
    const auto type = filter.getType();
    return type == FilterType::bandpass ? 1.0f : (type == FilterType::highpass ? 2.0f : 0.0f);
}

// Copies filter f's worked coefficients (g, r2, h) and type into column `column`; its integrators
// are not touched.
void putFilterCoefficients (FilterLanes& l, int f, int column, const StateVariableFilter& filter) noexcept
{
    const auto w = filter.getWorking();
    l.svfG[f][column] = w.g;
    l.svfR2[f][column] = w.r2;
    l.svfH[f][column] = w.h;
    l.svfType[f][column] = typeCode (filter);
}

void putDriveCurves (FilterLanes& l, int column, const DriveCurves& curves) noexcept
{
    using namespace driveCurve;
    const auto c = column;
    const auto drive = curves.drive;
    // Drives up to 0.0001 give zero pre and post amounts in the rows.
    const auto on = drive > 0.0001f;
    const auto pre = preAmount * drive;
    l.preSteepness[c] = 1.0f + preSteepness * drive;
    l.preInverse[c] = curves.preInverse;
    l.preAmount[c] = on && pre > 0.0001f ? pre : 0.0f;
    l.postSteepness[c] = 1.0f + postSteepness * drive;
    l.postInverse[c] = curves.postInverse;
    l.postAmount[c] = on ? postAmount * drive : 0.0f;
}

// The ripple's allpass coefficients follow the smoothed cutoff, its loop gain the velocity.
void putRipple (FilterLanes& l, int column, const PadVoice& voice, const FilterSectionCall& call) noexcept
{
    const auto c = column;
    const auto velocity = voice.velocity;
    const auto flux = call.fluxBase;
    // The first allpass coefficient follows the cutoff: 20000 Hz gives 0.88 and 1000 Hz gives
    // 0.215; the second is -0.82 times it.
    const auto a1 = juce::jlimit (0.06f, 0.94f, 0.7f * voice.smoothedCutoff / 20000.0f + 0.18f);
    l.rippleA1[c] = a1;
    l.rippleA2[c] = juce::jlimit (-0.98f, 0.98f, -0.82f * a1);
    // The same gains as the ripple calls in processDrivenFilterSection, for the classic and the
    // newer layout.
    l.rippleGain[c] = call.classic ? juce::jlimit (0.0f, 0.88f, 0.08f * velocity + 0.56f * flux + 0.18f)
                                   : juce::jlimit (0.0f, 0.42f, 0.06f * velocity + 0.14f + 0.3f * flux);
}

// Everything of the voice's section into column `column`: its memory (the
// stage states, integrators and poles, which then live in the rows until
// stored back) and its settings.
void loadColumn (FilterLanes& l, int column, PadVoice& voice, const FilterSectionCall& call,
                 const FilterSectionGroup::Use& use) noexcept
{
    const auto c = column;
    putDriveCurves (l, c, voice.driveNormalisers);
    // The ripple and the allpass both keep their memory in the five stage states.
    if (use.states)
    {
        putRipple (l, c, voice, call);
        for (size_t k = 0; k < 5; ++k)
            l.stage[k][c] = voice.stageStates[k];
    }
    const StateVariableFilter* filters[2] = {&voice.filterA, &voice.filterB};
    for (int f = 0; f < 2; ++f)
    {
        if (!use.filter[f])
            continue;
        const auto w = filters[f]->getWorking();
        putFilterCoefficients (l, f, c, *filters[f]);
        l.svfS1[f][c] = w.s1;
        l.svfS2[f][c] = w.s2;
    }
    // The four ladder poles are loaded only when a ladder set is in the plan.
    if (use.ladder)
        for (size_t k = 0; k < 4; ++k)
            l.poles[k][c] = voice.ladderStages[k];
}

// The memory in column `column` back into its voice.
void storeColumn (const FilterLanes& l, int column, PadVoice& voice, const FilterSectionGroup::Use& use) noexcept
{
    // Only memory goes back to the voice; coefficients are rebuilt from the voice's settings.
    const auto c = column;
    if (use.states)
        for (size_t k = 0; k < 5; ++k)
            voice.stageStates[k] = l.stage[k][c];
    StateVariableFilter* filters[2] = {&voice.filterA, &voice.filterB};
    for (int f = 0; f < 2; ++f)
        if (use.filter[f])
            filters[f]->setIntegrators (l.svfS1[f][c], l.svfS2[f][c]);
    if (use.ladder)
        for (size_t k = 0; k < 4; ++k)
            voice.ladderStages[k] = l.poles[k][c];
}

// What changes from sample to sample: the input, a new drive, the ladder's
// coefficients, filterA's deferred settings and, on update samples, the
// ripple's coefficients and filterB's new tuning.
void prepareColumn (FilterLanes& l, int column, PadVoice& voice, const WaitingFilterSection& waiting,
                    const FilterSectionCall& call, const FilterSectionGroup::Use& use, bool updated,
                    bool retuneB) noexcept
{
    const auto c = column;
    l.x[c] = waiting.input;

    // As in the single-voice path, a changed drive rebuilds the voice's curves and their row
    // values.
    if (voice.driveNormalisers.drive != waiting.drive)
    {
        voice.driveNormalisers = makeDriveCurves (waiting.drive);
        putDriveCurves (l, c, voice.driveNormalisers);
    }

    const auto cutoff = voice.smoothedCutoff;
    const auto resonance = voice.smoothedResonance;
    // The ripple's coefficients follow the smoothed cutoff, which changes only on update samples.
    if (use.states && updated)
        putRipple (l, c, voice, call);

    if (use.filter[0] && voice.filterA.hasDeferredChange())
    {
        // A change deferred by setSmoothedFilter is worked out now and its coefficients copied to
        // the rows.
        voice.filterA.bringUpToDate();
        putFilterCoefficients (l, 0, c, voice.filterA);
    }
    if (use.filter[1])
    {
        // The new FILT2 cutoff and resonance go into the retune rows for the kernels; filterB's
        // coefficients are taken back from the rows after processing.
        if (retuneB)
        {
            voice.filterB.setType (filter2Type (call.filter2Mode));
            l.svfType[1][c] = typeCode (voice.filterB);
            const auto cutoff2 =
                juce::jlimit (30.0f, 20000.0f,
                              waiting.filter2Opening * cutoff * (0.8f + 0.3f * call.fluxBase) * waiting.filter2Motion);
            l.retuneCutoff[c] = limitStateVariableCutoff (cutoff2, call.sampleRate);
            l.retuneResonance[c] = juce::jmax (juce::jlimit (0.01f, call.resonanceCeiling, 0.86f * resonance), 0.01f);
        }
        else if (voice.filterB.hasDeferredChange())
        {
            voice.filterB.bringUpToDate();
            putFilterCoefficients (l, 1, c, voice.filterB);
        }
    }

    if (use.ladder)
    {
        for (int set = 0; set < 2; ++set)
        {
            if (!use.ladderSet[set])
                continue;
            // Ladder coefficients are taken every sample for each set in use, from the set's
            // scales and the current smoothed values.
            const auto k = takeLadderCoefficients (voice, call.ladderCutoffScale[set] * cutoff,
                                                   call.ladderResonanceScale[set] * resonance, set, call.sampleRate);
            l.ladderT[set][c] = k.poleGain;
            l.ladderO[set][c] = k.feedback;
        }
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

// Zeros in columns from..to-1 of every row (a resonance of 1 where a zero
// would divide), so that columns past the voices compute nothing that grows
// (the sections' rows stay at zero).
void clearColumns (FilterLanes& l, int from, int to) noexcept
{
    // FilterLanes is read as whole rows of filterLanesMax floats; the static_assert below checks
    // it holds nothing else.
    auto* rows = reinterpret_cast<float*> (&l);
    constexpr auto numRows = sizeof (FilterLanes) / sizeof (FilterLanes::Row);
    static_assert (sizeof (FilterLanes) == numRows * sizeof (FilterLanes::Row));
    for (size_t r = 0; r < numRows; ++r)
        std::fill (rows + r * filterLanesMax + from, rows + r * filterLanesMax + to, 0.0f);
    // Cleared columns get a retune resonance of 1 rather than 0, which a zero would divide by.
    std::fill (l.retuneResonance + from, l.retuneResonance + to, 1.0f);
}

void clearFrom (FilterSectionGroup& group, int n) noexcept
{
    // `dirty` counts the columns written since the last clear: with dirty 6 and n 4, columns 4 and
    // 5 are cleared and dirty becomes 4.
    if (group.dirty > n)
        clearColumns (group.lanes, n, group.dirty);
    group.dirty = n;
}
} // namespace

FilterSectionGroup::Use::Use (const FilterLanePlan& plan) noexcept
{
    // A bypassed plan leaves every member at its default.
    if (plan.bypass)
        return;
    states = planHas (plan, FilterLaneStage::ripple) || planHas (plan, FilterLaneStage::allpass);
    filter[0] = planHas (plan, FilterLaneStage::stateVariableA);
    filter[1] = planHas (plan, FilterLaneStage::stateVariableB);
    ladderSet[0] = planHas (plan, FilterLaneStage::ladderSet0);
    ladderSet[1] = planHas (plan, FilterLaneStage::ladderSet1);
    ladder = ladderSet[0] || ladderSet[1];
}

// numOwners is set to 0 afterwards, so the next run loads its columns anew.
void storeFilterSections (FilterSectionGroup& group) noexcept
{
    // A voice freed on the way was reset: what its column holds is stale.
    for (int c = 0; c < group.numOwners; ++c)
        if (group.owners[(size_t) c]->active)
            storeColumn (group.lanes, c, *group.owners[(size_t) c], group.use);
    group.numOwners = 0;
}

void runWaitingFilterSections (const FilterKernels& kernels, FilterSectionGroup& group, PadVoice* const* voices,
                               VoiceSampleParts* parts, int count, const FilterSectionCall& call,
                               const SharedModulation& shared, bool updateDue) noexcept
{
    // A copy of the plan, completed with this sample's shared and smoothing values.
    auto plan = call.lanePlan;
    plan.allpassCoefficient = shared.allpassCoefficient;
    plan.smoothing = call.smoothing;
    plan.resonanceCeiling = call.resonanceCeiling;
    // FILT2 is retuned on update samples only in the newer layout and only with filter 2 on.
    plan.retuneB = updateDue && !call.classic && call.filter2Mode > 0;
    auto& l = group.lanes;

    // The voices waiting, in order.
    PadVoice* waitingVoices[filterLanesMax];
    int partIndex[filterLanesMax];
    int n = 0;
    bool updated = false;
    // Waiting voices take columns in the order they appear; `updated` is set if any of them left
    // filter goals to smooth.
    for (int k = 0; k < count; ++k)
    {
        if (!parts[k].filterWaiting)
            continue;
        waitingVoices[n] = voices[k];
        partIndex[n++] = k;
        updated = updated || parts[k].filter->targetsWaiting;
    }
    if (n == 0)
        return;

    // The rows keep the voices' memory while the same voices wait in the same
    // columns; when that changes it goes back to the voices and is loaded anew.
    if (n != group.numOwners || !std::equal (waitingVoices, waitingVoices + n, group.owners.begin()))
    {
        // Memory goes back to the old owners before their columns are reused; the Use is rebuilt
        // from the plan and columns past n cleared before loading.
        storeFilterSections (group);
        group.use = FilterSectionGroup::Use (plan);
        clearFrom (group, n);
        for (int c = 0; c < n; ++c)
        {
            loadColumn (l, c, *waitingVoices[c], call, group.use);
            group.owners[(size_t) c] = waitingVoices[c];
        }
        group.numOwners = n;
    }

    // The update block's filter goals first: the sections read the smoothed cutoff.
    if (updated)
    {
        // Target rows are packed: only voices with goals waiting get one, in columns 0..m-1, and
        // targetColumns maps each back to its voice column.
        int m = 0;
        int targetColumns[filterLanesMax];
        for (int c = 0; c < n; ++c)
        {
            auto& waiting = *parts[partIndex[c]].filter;
            if (!waiting.targetsWaiting)
                continue;
            gatherTargets (l, m, *waitingVoices[c], waiting.targets);
            waiting.targetsWaiting = false;
            targetColumns[m++] = c;
        }
        kernels.moveTargets (l, plan, m);

        // The filters the sections run take their new settings here, side by
        // side; the others wait for a sample that needs them.
        const auto tuneA = group.use.filter[0], tuneB = group.use.filter[1] && call.updateSetsFilterB;
        // filterB is tuned here only when updateSetsFilterB; otherwise FILT2's retune sets it.
        if (tuneA || tuneB)
        {
            for (int t = 0; t < m; ++t)
            {
                // Each cutoff is limited for the state-variable filter and each resonance kept at
                // 0.01 or more.
                l.tuneCutoff[t] = limitStateVariableCutoff (l.smoothedCutoff[t], call.sampleRate);
                l.tuneResonance[t] = juce::jmax (l.smoothedResonance[t], 0.01f);
            }
            kernels.tuneFilters (l, plan, m);
        }

        for (int t = 0; t < m; ++t)
        {
            const auto c = targetColumns[t];
            auto& voice = *waitingVoices[c];
            // The smoothed values go to the voice; filters tuned side by side are skipped here and
            // set from the tuned rows below.
            setSmoothedFilter (voice, call, l.smoothedCutoff[t], l.smoothedResonance[t], tuneA, tuneB);
            StateVariableFilter* filters[2] = {&voice.filterA, &voice.filterB};
            const bool tuned[2] = {tuneA, tuneB};
            for (int f = 0; f < 2; ++f)
            {
                if (!tuned[f])
                    continue;
                filters[f]->setCutoffAndResonanceWorked (l.tuneCutoff[t], l.tuneResonance[t], l.tuneG[t], l.tuneR2[t],
                                                         l.tuneH[t]);
                // Coefficients are written to the voice's own column c, not the packed target
                // column t.
                putFilterCoefficients (l, f, c, *filters[f]);
            }
        }
    }

    for (int c = 0; c < n; ++c)
        prepareColumn (l, c, *waitingVoices[c], *parts[partIndex[c]].filter, call, group.use, updated, plan.retuneB);

    // The kernels run all n columns through the plan's stages.
    kernels.process (l, plan, n);

    for (int c = 0; c < n; ++c)
    {
        auto& p = parts[partIndex[c]];
        p.x = l.x[c];
        p.filterWaiting = false;
        // filterB takes its retuned coefficients from the rows the kernels wrote, so the voice and
        // its column agree on the next sample.
        if (plan.retuneB && group.use.filter[1])
            waitingVoices[c]->filterB.setCutoffAndResonanceWorked (l.retuneCutoff[c], l.retuneResonance[c],
                                                                   l.svfG[1][c], l.svfR2[1][c], l.svfH[1][c]);
    }
}

//==============================================================================
void SaverFilterGlide::setAt (float cutoff, float q) noexcept
{
    // Jumps to the goal at once and stops any glide. The cutoff must be above 0 for its log2.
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
    // A goal equal to the current values starts no glide.
    gliding = octaves != goalOctaves || resonance != goalResonance;
}

bool SaverFilterGlide::step (float coefficient) noexcept
{
    // The cutoff glides in octaves, so equal steps are equal musical intervals whatever the
    // frequency.
    const auto cutoffNear = glideStep (octaves, goalOctaves, coefficient, 1.0e-4f);
    const auto resonanceNear = glideStep (resonance, goalResonance, coefficient, 1.0e-4f);
    // Until both values are within 1e-4 of their goals the glide goes on and step returns false.
    if (!(cutoffNear && resonanceNear))
        return false;

    // Near enough: both values snap to their goals and the glide ends.
    octaves = goalOctaves;
    resonance = goalResonance;
    gliding = false;
    return true;
}

} // namespace corvessa
