#include "FilterSection.h"

#include "Filters.h"
#include "VoicePitch.h"
#include "engine/EffectMath.h"
#include "engine/EngineRate.h"
#include "engine/dsp/FastMath.h"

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
    return call;
}

FilterTargets computeFilterTargets (const PadVoice& voice, const FilterSectionCall& call, const VoiceModulation& vm,
                                    const SharedModulation& shared, double driftPhase) noexcept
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
    const auto keyTracking = std::exp2 ((float) (voice.note - 60) * vm.filterKeyTrack / 12.0f);
    const auto brightness =
        1.0f + voice.brightnessFollower * vm.env2Amount * (0.18f + 0.18f * vm.hue + 0.08f * vm.mist);

    const auto base = (1.0f + voice.variationB) * (1.0f + 4.0f * vm.filterEnvAmount * filterEnvelope) *
                      cutoffMotionFactor (vm, shared) * call.patchCutoff * call.cutoffColour * keyTracking * brightness;

    FilterTargets targets;
    targets.cutoff = modulation * (1.0f + 0.06f * morphEnvelope + shared.dRandom[0]) * velocity *
                     (1.0f + 0.3f * voice.velocity * call.fluxBase) * base;

    const auto R = call.resonanceCeiling;
    const auto b = juce::jlimit (0.0f, 1.0f,
                                 ((vm.resonanceFactor + shared.resonanceWobble) * call.patchResonance - 0.01f) / 1.99f);
    const auto d = vm.drive;
    const auto driveDamping = d < 0.0f ? 1.0f : 1.0f - 0.14f * juce::jmin (1.0f, d);
    targets.resonance = 0.01f + (R - 0.01f) * driveDamping * std::pow (b, 0.78f);
    return targets;
}

void runVoiceUpdateBlock (PadVoice& voice, const FilterSectionCall& call, const VoiceModulation& vm,
                          const SharedModulation& shared, double driftPhase, int copies, bool oscillatorsRun) noexcept
{
    const auto osc1Base = (float) call.osc1Coarse + call.osc1Fine / 100.0f;
    const auto osc2Base = (float) call.osc2Coarse + call.osc2Fine / 100.0f;
    const auto p1 = vm.osc1PitchOffset, p2 = vm.osc2PitchOffset;
    const auto pitch = osc1Base + p1 + voice.detuneCents / 100.0f + shared.pitchWobble;
    const auto interval = (double) ((osc2Base + p2) - (osc1Base + p1)) / 12.0;
    const auto ratio2 = (EngineMath::reference ? std::pow (2.0, interval) : fast::exp2d (interval)) * call.osc2HueShift;
    if (oscillatorsRun)
        updateVoiceIncrements (voice, copies, pitch, ratio2, vm.unisonSpread, call.sampleRate);
    else
        setRestingOscillatorSteps (voice, copies, pitch, ratio2, vm.unisonSpread, call.sampleRate);

    const auto targets = computeFilterTargets (voice, call, vm, shared, driftPhase);
    const auto R = call.resonanceCeiling;

    voice.smoothedCutoff += (juce::jlimit (20.0f, 20000.0f, targets.cutoff) - voice.smoothedCutoff) * call.smoothing;
    voice.smoothedCutoff = juce::jlimit (20.0f, 20000.0f, voice.smoothedCutoff);
    voice.smoothedResonance += (juce::jlimit (0.01f, R, targets.resonance) - voice.smoothedResonance) * call.smoothing;
    voice.smoothedResonance = juce::jlimit (0.01f, R, voice.smoothedResonance);

    deferStateVariableFilter (voice.filterA, voice.smoothedCutoff, voice.smoothedResonance, call.sampleRate);
    if (call.updateSetsFilterB)
        deferStateVariableFilter (voice.filterB, voice.smoothedCutoff, voice.smoothedResonance, call.sampleRate);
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
