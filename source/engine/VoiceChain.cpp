/*
 * Renders one voice for one sample. makeVoiceChainCall works out once per block what depends only
 * on the patch, the macro frame, the performance mode and the rate: levels, which generators and
 * layers run, coefficients and removal thresholds. runVoiceChain then steps modulation, glide, the
 * update block, oscillators and engines, noise, filter, level, early removal, tail phases and
 * layers, and leaves the results in VoiceSampleParts. finishVoice mixes them, applies onset,
 * breathing, steal carry and the DC blocker, and resets a finished voice. renderVoiceSample does
 * both stages at once. Otherwise the order is beginVoiceSample for every voice, then
 * readWaitingLayers over all their parts, then finishVoiceSample for each, so the aura and glow
 * reads can be batched four voices at a time.
 */
#include "VoiceChain.h"

#include "EffectMath.h"
#include "EffectVectorMath.h"
#include "EngineRate.h"
#include "FastMath.h"
#include "FilterSection.h"
#include "ModulationSources.h"
#include "MorphBank.h"
#include "Oscillators.h"
#include "VoicePitch.h"
#include "VoiceRenderer.h"
#include "engine/PadEngine.h"

#include <cmath>
#include <type_traits>

namespace corvessa
{

namespace
{
// A tail level at or below this turns that generator off for the block.
constexpr float negligibleLevel = 0.0005f;

struct RemovalThresholds
{
    float level, envelope;
    double releaseLimit;
};

// One row per performance mode (full, optimal, CPU saver, ultra saver). releaseLimit is in seconds
// of release and only applies in the saver modes. For example, ultra saver drops a releasing voice
// after 0.62 s.
constexpr RemovalThresholds removalByMode[4] = {
    {0.00035f, 0.00025f, 0.0},
    {0.00035f, 0.00025f, 0.0},
    {0.004f, 0.003f, 1.1},
    {0.0065f, 0.0048f, 0.62},
};

// The engine's sines are single precision of the (double) phase: the library's
// single-precision sine is also the quickest form there is here.
forcedinline float sineOf (double radians) noexcept { return std::sin ((float) radians); }

forcedinline float sineOfDouble (double radians) noexcept
{
    // The reference form uses the double-precision sine, and the fast form uses fast::sin.
    return EngineMath::reference ? (float) std::sin (radians) : fast::sin (radians);
}
} // namespace

VoiceChainCall makeVoiceChainCall (const PresetData& patch, const MacroFrame& frame, int performanceMode,
                                   double sampleRate) noexcept
{
    const auto mode = juce::jlimit (0, 3, performanceMode);
    // Modes 0 and 1 count as full; modes 2 and 3 are the savers.
    const auto full = mode <= 1;

    VoiceChainCall c;
    c.sampleRate = sampleRate;
    c.secondsPerSample = 1.0 / sampleRate;
    c.radiansPerHz = twoPi / sampleRate;
    c.saver = !full;
    c.classic = frame.classic;
    // Hidden layers need a full mode outside classic. The engines run outside classic in every
    // mode but ultra saver.
    c.hiddenOn = full && !frame.classic;
    c.runEngines = !frame.classic && mode != 3;

    // Example: heat, dive and mist all 0 give 0.03; all 1 give 0.135 × 0.78 ≈ 0.105.
    c.subLevel = (0.03f + 0.07f * frame.heat + 0.035f * frame.dive) * (1.0f - 0.22f * frame.mist);
    c.shimmerLevel = (0.45f + 0.55f * patch.auraAmount + 0.22f * frame.glow) *
                     (0.01f + 0.036f * frame.mist + 0.022f * frame.flux + 0.012f * frame.aura + 0.01f * frame.tide +
                      0.018f * frame.glow);
    const auto fluxUp = juce::jmax (frame.fluxBipolar, 0.0f);
    c.textureNoiseLevel = (0.42f + 0.58f * patch.airTextureAmount) *
                          (0.006f + 0.04f * frame.mistEnergy + 0.012f * frame.sway + 0.01f * fluxUp);
    c.breathLevel = (0.052f * frame.mistEnergy + 0.014f * fluxUp) * (0.5f + 0.5f * frame.sway);
    c.subOn = full && c.subLevel > negligibleLevel;
    c.shimmerOn = full && c.shimmerLevel > negligibleLevel;
    c.textureNoiseOn = c.hiddenOn && c.textureNoiseLevel > negligibleLevel;
    c.breathOn = c.hiddenOn && c.breathLevel > negligibleLevel;

    const auto shimmerPull = 0.55f * frame.mist + 0.45f * frame.flux;
    // The shimmer sits a fifth (1.5) up, rising towards 2 with the pull; a pull of 0.6 gives 1.8.
    c.shimmerRatio = shimmerPull < 0.0f ? 1.5f : 1.5f + 0.5f * juce::jmin (1.0f, shimmerPull);

    c.layerPatch = makeMorphLayerPatch (patch);
    const auto lf = makeMorphLayerFrame (frame);
    const auto& lp = c.layerPatch;
    // A layer runs only when hidden layers are on and its amount passes morphLayerThreshold.
    const auto enabled = [&c] (float amount) { return c.hiddenOn && amount > morphLayerThreshold; };
    c.harmonicOn = enabled (harmonicLayerAmount (lf, lp));
    c.granularOn = enabled (granularLayerAmount (lf, lp));
    c.textureOn = enabled (textureLayerAmount (lf, lp));
    c.airOn = enabled (airLayerAmount (lf, lp));
    c.auraOn = enabled (auraLayerAmount (lf, lp, patch.voiceVariation));
    c.glowOn = enabled (harmonicGlowLayerAmount (lf, lp));
    c.airTextureOn = enabled (airTextureLayerAmount (lf, lp));
    c.slowDriftLayerOn = c.harmonicOn || c.granularOn || c.textureOn || c.airOn || c.auraOn || c.glowOn;
    c.anyLayerOn = c.slowDriftLayerOn || c.airTextureOn;
    // The slow motion angle also runs whenever breathing is on, because the breathing sine reads a
    // voice phase.
    c.textureMotionOn = c.subOn || c.shimmerOn || c.textureNoiseOn || c.anyLayerOn || frame.breathe;

    c.tideShaped = shapedTide (frame.tide);
    c.swayShaped = shapedSway (frame.sway);
    c.wobbleDepth = frame.classic ? 0.03f * frame.engineSway + 0.024f * frame.engineMotion
                                  : 0.01f + 0.012f * c.tideShaped + 0.014f * c.swayShaped;
    c.textureRateExtra = frame.infinite ? 0.022f : 0.0f;

    c.engineModes = {juce::jlimit (0, 4, patch.engine1Mode), juce::jlimit (0, 4, patch.engine2Mode),
                     juce::jlimit (0, 4, patch.engine3Mode)};
    c.engineMixes = {clamp01 (patch.engine1Mix), clamp01 (patch.engine2Mix), clamp01 (patch.engine3Mix)};
    // The oscillator pair is read when the engines are off, when engine 1 is in mode 0 or 4, or
    // when engine 2 is in mode 0.
    c.sourceRead = !c.runEngines || c.engineModes[0] == 0 || c.engineModes[0] == 4 || c.engineModes[1] == 0;
    c.subSineRead = c.engineModes[1] == 4;
    c.wavetableRate = 0.5f + 0.36f * frame.hue + 0.24f * frame.mist;
    c.wavetableLevel =
        0.42f * juce::jmin (1.0f, 0.22f + 0.48f * frame.fluxBase + 0.16f * frame.dive + 0.08f * frame.mist);
    c.inharmonicLevel =
        clamp01 (0.14f * patch.internalMotion1 + 0.16f + 0.38f * frame.hueBase + 0.16f * frame.dive) * 0.54f;
    c.detunedLevel = clamp01 (0.12f * patch.internalMotion2 + 0.08f + 0.2f * frame.hueBase + 0.15f * frame.mist) * 0.4f;
    // A hue of 0.5 leaves the inharmonic sines unshifted. The range is ±7 semitones, and the
    // detuned sine's is ±17 cents.
    c.inharmonicSemitones = 14.0f * (frame.hueBase - 0.5f);
    c.detunedCents = 34.0f * (frame.hueBase - 0.5f);

    c.noiseCoefficient = onePoleCoefficient (patch.noiseFilterCutoff, sampleRate);
    // The saver sine follows oscillator 1's coarse tune: +12 doubles the pitch and -12 halves it.
    c.saverPitchRatio = std::pow (2.0, patch.osc1Coarse / 12.0);

    const auto& removal = removalByMode[mode];
    c.removalLevel = removal.level;
    c.removalEnvelope = removal.envelope;
    c.releaseLimit = removal.releaseLimit;

    const auto sr = juce::jmax (sampleRate, 1.0);
    // The attack time runs from 5.5 ms (tideBase 0) down to 1.8 ms (tideBase 1). At 48 kHz, 5.5 ms
    // is 264 samples, so the coefficient is about 0.0038; 0.0008 is the floor.
    c.attackCoefficient = (float) juce::jlimit (0.0008, 1.0, 1.0 / (sr * (0.0055 - 0.0037 * frame.tideBase)));
    // At 48 kHz the 6.5 ms fall is 312 samples, a coefficient of about 0.0032.
    c.fallCoefficient = (float) juce::jlimit (0.0008, 1.0, 1.0 / (sr * 0.0065));
    // Classic takes the layer target at once; otherwise it moves over about 10 ms.
    c.layerSmoothing = frame.classic ? 1.0f : (float) juce::jlimit (0.00025, 1.0, 1.0 / (0.01 * sr));
    // The onset gain climbs linearly from 0 to 1 in 3.5 ms, which is 168 samples at 48 kHz.
    c.onsetStep = (float) juce::jlimit (0.0002, 1.0, 1.0 / (0.0035 * sr));

    const auto ratio = tuningSamplesPerSample (sampleRate);
    c.dcPole = decayForRate (0.995f, ratio);
    c.stealCarryDecay = decayForRate (0.97f, ratio);
    c.saverLayerDecay = decayForRate (0.96f, ratio);
    c.slowNoiseKeep = decayForRate (0.9965f, ratio);
    c.slowNoiseStep = stepForRate (0.0035f, ratio) * noiseGainForRate (ratio);
    return c;
}

namespace
{
// The layers' frame: the eight macros from `macros` (the call's frame, or a
// voice's own modulated macros), the rest from the call's frame.
template <typename Macros> MorphLayerFrame layerFrameFrom (const Macros& macros, const MacroFrame& frame) noexcept
{
    MorphLayerFrame f;
    f.flux = macros.flux;
    f.tide = macros.tide;
    f.hue = macros.hue;
    f.sway = macros.sway;
    f.dive = macros.dive;
    f.aura = macros.aura;
    f.mist = macros.mist;
    f.heat = macros.heat;
    f.glow = frame.glow;
    f.mistEnergy = frame.mistEnergy;
    f.classic = frame.classic;
    return f;
}
} // namespace

MorphLayerFrame makeMorphLayerFrame (const MacroFrame& frame) noexcept { return layerFrameFrom (frame, frame); }

//==============================================================================
//==============================================================================
void stepVoiceLevel (PadVoice& voice, float goal, const VoiceChainCall& call) noexcept
{
    // A rising level uses the attack coefficient and a falling one the fall coefficient; the
    // result is held to 0..1.
    const auto c = voice.level < goal ? call.attackCoefficient : call.fallCoefficient;
    voice.level = clamp01 (voice.level + (goal - voice.level) * c);
}

bool isVoiceDoneEarly (const PadVoice& voice, float ampEnvelope, const VoiceChainCall& call) noexcept
{
    // Early removal happens when the gate is closed and both the level and the envelope have
    // dropped under the mode's thresholds. In the saver modes only, a release that has run past
    // releaseLimit seconds also removes the voice.
    if (!voice.gate && voice.level < call.removalLevel && ampEnvelope < call.removalEnvelope)
        return true;

    return call.saver && voice.releasing && voice.releaseAge > call.releaseLimit;
}

float layerCompressionFactor (float layers, float tails, float dive, float driveAmount) noexcept
{
    // Example: layers 1, tails 0 and dive and drive 0 give a loudness of 0.0888 and a factor of
    // about 0.918. The factor never goes below 0.48.
    const auto loudness =
        (0.74f * std::abs (layers) + 0.62f * std::abs (tails)) * (0.12f + 0.1f * dive + 0.06f * driveAmount);
    return juce::jlimit (0.48f, 1.0f, 1.0f / (1.0f + loudness));
}

float blockVoiceDc (PadVoice& voice, float x, float pole) noexcept
{
    // A one-pole DC blocker: y = x - previous x + pole × previous y, with its memory in the voice.
    const auto y = pole * voice.lastOutput + x - voice.dcInput;
    voice.dcInput = x;
    voice.lastOutput = y;
    return y;
}

namespace
{
// The last stage of a voice's sample (finishVoiceSample), inline for the voice
// chain's own one-pass form.
float finishVoice (PadVoice& voice, const VoiceChainCall& chain, const MacroFrame& frame,
                   VoiceSampleParts& parts) noexcept;
} // namespace

} // namespace corvessa

//==============================================================================
void corvessa::PadEngine::beginVoiceSample (PadVoice& voice, corvessa::VoiceRenderCall& call,
                                            const corvessa::SharedModulation& shared, int sampleIndex, bool& sounding,
                                            corvessa::VoiceSampleParts& parts)
{
    // readLater is true, so the aura and glow only step here, and their values come later from
    // readWaitingLayers.
    runVoiceChain (voice, call, shared, sampleIndex, sounding, parts, true);
}

float corvessa::PadEngine::renderVoiceSample (PadVoice& voice, corvessa::VoiceRenderCall& call,
                                              const corvessa::SharedModulation& shared, int sampleIndex, bool& sounding)
{
    // Both stages inline here, so the parts need not pass through memory.
    corvessa::VoiceSampleParts parts;
    // readLater is false, so every part is complete and can go straight to finishVoice.
    runVoiceChain (voice, call, shared, sampleIndex, sounding, parts, false);
    return corvessa::finishVoice (voice, call.chain, call.frame, parts);
}

CORVESSA_FAST_INLINE void corvessa::PadEngine::runVoiceChain (PadVoice& voice, corvessa::VoiceRenderCall& call,
                                                              const corvessa::SharedModulation& shared, int sampleIndex,
                                                              bool& sounding, corvessa::VoiceSampleParts& parts,
                                                              bool readLater)
{
    using namespace corvessa;

    const auto& frame = call.frame;
    const auto& chain = call.chain;
    const auto& patch = currentPad;
    const auto sr = currentSampleRate;
    const auto radiansPerHz = chain.radiansPerHz;

    // Modulation, glide and the update block.
    const auto& vm = stepVoiceModulation (voice, call.modulation, shared, patch, frame);

    // While no engine mode reads the oscillator pair its copies rest (below)
    // and need no increments; a glide moves every copy's increment each
    // sample, so the copies run one by one while it lasts.
    const auto glidedFrom = voice.currentFrequency;
    const auto gliding = stepGlide (voice, sr);
    // The copies run while something reads them, during a glide, or always in reference mode.
    const auto oscillatorsRun = chain.sourceRead || gliding || EngineMath::reference;
    if (gliding)
    {
        // Where the update block runs, the increments follow the glide with
        // the pitch offsets, hue shift and spread of its last run (recomputing
        // them without those would pull a gliding note off its pitch between
        // runs); the savers keep the increments of the note's start.
        if (call.saver || glidedFrom <= 0.0)
            updateVoicePhaseDelta (voice);
        else
            scaleVoiceIncrements (voice, voice.currentFrequency / glidedFrom);
    }

    // With a mask of 15, the update runs on samples 0, 16, 32 and so on, and never in the saver
    // modes.
    const auto updateDue = !call.saver && (sampleIndex & call.filter.updateMask) == 0;
    if (updateDue)
        runVoiceUpdateBlock (voice, call.filter, vm, shared, driftPhase, call.unisonCopies, oscillatorsRun);

    // The copies run again: they first move on by what they have summed.
    if (voice.restingSamples > 0 && oscillatorsRun)
    {
        moveRestingCopiesOn (voice);
        if (voice.restingPulseSteps > 0.0)
            voice.pulseWidth =
                glidePulseWidthBy (voice.pulseWidth, pulseWidthTarget (currentPad.pulseWidth, vm.pulseModulation),
                                   voice.restingPulseSteps);
        voice.clearRestingOscillators();
    }

    const auto f = voice.currentFrequency;
    const auto ampEnvelope = voice.envelopeLevels[0];

    // The engines' weights, and so which generators are heard this sample.
    std::array<float, 3> w{};
    GeneratorNeeds needs;
    // With the engines off, the source is always needed.
    needs.s = true;
    if (chain.runEngines)
    {
        const auto morphEnvelope = juce::jlimit (0.0f, 1.0f, voice.smoothedMorphEnvelope);
        const auto& offsets = vm.engineWeightOffsets;
        // Each weight is the engine's mix plus small LFO, random, morph-envelope and voice
        // offsets, normalised together.
        w = normaliseEngineWeights ({chain.engineMixes[0] + 0.03f * shared.lfo[0] + 0.08f * shared.dRandom[0] +
                                         0.02f * morphEnvelope + offsets[0],
                                     chain.engineMixes[1] + 0.03f * shared.dLfo2 + 0.072f * shared.dRandom[1] +
                                         0.016f * morphEnvelope + offsets[1],
                                     chain.engineMixes[2] + 0.03f * shared.lfo3Motion + 0.072f * shared.dRandom[2] +
                                         0.02f * morphEnvelope + offsets[2]});
        needs = generatorsNeeded (chain.engineModes, w);
    }

    // Source: the oscillator pair (or the saver sine), shaped by the engines.
    EngineGenerators g;
    if (chain.saver)
    {
        // The sine moves on even when no engine mode reads it.
        advancePhase (voice.layerPhases[0], chain.saverPitchRatio * f * radiansPerHz);
        if (chain.sourceRead)
            g.s = 0.42f * sineOf (voice.layerPhases[0]);
    }
    else
    {
        const auto mix = vm.oscMix;
        const auto pulse = vm.pulseModulation;
        float o1 = 0.0f, o2 = 0.0f;

        // When no engine reads the source this sample, the oscillators are skipped or only moved
        // on, and o1 and o2 stay 0.
        if (!needs.s && !EngineMath::reference)
        {
            // No engine listens this sample: the copies only move on, and
            // stand still while no engine mode reads them at all.
            if (!oscillatorsRun && voice.restingCopies != 0)
            {
                // As the copies would have moved, summed for an unspread copy;
                // the width's glide is counted in steps as long as at 48 kHz.
                const auto n = (double) juce::jlimit (1, PadVoice::maxUnison, call.unisonCopies);
                // Each resting sample counts n × rateRatio width-glide steps per pulse oscillator
                // heard.
                const auto pulseSteps = n * rateRatio;
                ++voice.restingSamples;
                // Oscillator 1 is silent above a mix of 0.995, and oscillator 2 below 0.005, so
                // neither moves then.
                if (mix < 0.995f)
                {
                    voice.restingTurns1 += voice.restingStep1;
                    if (currentPad.waveType == 4)
                        voice.restingPulseSteps += pulseSteps;
                }
                if (mix > 0.005f)
                {
                    voice.restingTurns2 += voice.restingStep2;
                    if (currentPad.osc2WaveType == 4)
                        voice.restingPulseSteps += pulseSteps;
                }
            }
            else
            {
                const auto n = juce::jlimit (1, PadVoice::maxUnison, call.unisonCopies);
                const auto pulse2 = currentPad.osc2WaveType == 4, pulse1 = currentPad.waveType == 4;
                const auto target = pulseWidthTarget (currentPad.pulseWidth, vm.pulseModulation);
                if (mix < 0.995f)
                    skipOscillatorSample (voice.oscPhases1, voice.phaseIncrements1, n, pulse1, voice.pulseWidth, target,
                                          pulseWidthStep);
                if (mix > 0.005f)
                    skipOscillatorSample (voice.oscPhases2, voice.phaseIncrements2, n, pulse2, voice.pulseWidth, target,
                                          pulseWidthStep);
            }
        }
        else if (frame.classic)
        {
            if (mix < 0.995f)
                o1 = renderClassicTambrelOscillator (voice, false, 0.0f, 0.0f, pulse);
            if (mix > 0.005f)
                o2 = renderClassicTambrelOscillator (voice, true, 0.0f, 0.0f, pulse);
        }
        else
        {
            if (mix < 0.995f)
                o1 = renderTambrelOscillator (voice, false, 0.0f, 0.0f, frame.brightness, frame.warmthTone,
                                              frame.morphFlux, pulse);
            if (mix > 0.005f)
                o2 = renderTambrelOscillator (voice, true, 0.0f, 0.0f, frame.brightness, frame.warmthTone,
                                              frame.morphFlux, pulse);
        }

        // A crossfade of the two oscillators by mix, scaled by 0.85.
        g.s = (o2 * mix + (1.0f - mix) * o1) * 0.85f;
    }

    auto source = g.s;

    if (chain.runEngines)
    {
        const auto motion = shared.lfo3Motion;
        const auto& walks = voice.randomWalks;

        if (needs.w)
        {
            const auto position = juce::jlimit (
                0.0f, 1.0f, 0.22f + shared.positionMotion + 0.1f * voice.velocity * voice.velocityToFilter);
            // The sweep's pitch follows LFO 3 alone: the same for every voice in a sample.
            if (call.wavetablePitchSample != sampleIndex)
            {
                // Example: motion 1 with fluxBase 0 gives 2^(0.08/12) ≈ 1.0046.
                call.wavetablePitch = std::exp2 ((0.08f + 0.1f * frame.fluxBase) * motion / 12.0f);
                call.wavetablePitchSample = sampleIndex;
            }
            advancePhase (voice.layerPhases[4], f * chain.wavetableRate * call.wavetablePitch * radiansPerHz);
            g.w = sampleMorphWavetableBank (voice.layerPhases[4], position) * chain.wavetableLevel;
        }

        // The inharmonic sines' shares below half the sample rate (all whole
        // but at the top of the keyboard).
        float mKeep[3] = {1.0f, 1.0f, 1.0f};
        if (needs.m)
        {
            const auto semitones =
                chain.inharmonicSemitones + 2.4f * walks[0] + (0.06f + 0.08f * chain.swayShaped) * motion;
            const auto step = std::exp2 (semitones / 12.0f) * f * radiansPerHz;
            // The three partials sit near 1, 1.507 and 2.273 times the first, nudged by the random
            // walks.
            const double steps[3] = {step, (1.507 + 0.022 * walks[0]) * step, (2.273 + 0.028 * walks[2]) * step};
            advancePhase (voice.layerPhases[8], steps[0]);
            advancePhase (voice.layerPhases[9], steps[1]);
            advancePhase (voice.layerPhases[10], steps[2]);
            // Each partial's share is worked out only when the highest step fails
            // partialsClearOfFade; otherwise all three stay 1.
            if (!partialsClearOfFade (std::max (steps[1], steps[2]) * (1.0 / twoPi)))
                for (int k = 0; k < 3; ++k)
                    mKeep[k] = partialKeep (steps[k] * (1.0 / twoPi));
        }

        if (needs.u)
        {
            const auto cents = 18.0f * walks[2] + (9.0f + 6.0f * chain.swayShaped) * motion + chain.detunedCents;
            advancePhase (voice.layerPhases[11], std::exp2 (cents / 1200.0f) * f * radiansPerHz);
        }

        // When both the inharmonic and the detuned sines are needed, the four sines are taken in
        // one batch.
        if (needs.m && needs.u && !EngineMath::reference)
        {
            const auto& phases = voice.layerPhases;
            float sines[4];
            vec::sinOf4 (phases[8], phases[9], phases[10], phases[11], sines);
            g.m = (0.64f * mKeep[0] * sines[0] + 0.24f * mKeep[1] * sines[1] + 0.16f * mKeep[2] * sines[2]) *
                  chain.inharmonicLevel;
            g.u = sines[3] * chain.detunedLevel;
        }
        else
        {
            if (needs.m)
                g.m = (0.64f * mKeep[0] * sineOf (voice.layerPhases[8]) +
                       0.24f * mKeep[1] * sineOf (voice.layerPhases[9]) +
                       0.16f * mKeep[2] * sineOf (voice.layerPhases[10])) *
                      chain.inharmonicLevel;
            if (needs.u)
                g.u = sineOf (voice.layerPhases[11]) * chain.detunedLevel;
        }

        // layerPhases[3] moves only while the sub tail is on (below).
        if (chain.subSineRead)
            g.z = sineOf (voice.layerPhases[3]);
        // The engine mix replaces the raw source.
        source = w[0] * engineOutput (0, chain.engineModes[0], g) + w[1] * engineOutput (1, chain.engineModes[1], g) +
                 w[2] * engineOutput (2, chain.engineModes[2], g);
    }

    // Voice noise through its own colour low-pass, and the breath.
    float noise = 0.0f, breath = 0.0f;
    if (!chain.saver)
    {
        float n = 0.0f;
        if (vm.whiteNoiseMix > 0.00001f)
            n += vm.whiteNoiseMix * getNextWhiteNoiseSample();
        if (vm.pinkNoiseMix > 0.00001f)
            n += vm.pinkNoiseMix * getNextPinkNoiseSample();

        if (std::abs (n) > 0.000001f)
        {
            const auto colour = vm.noiseColor;
            // Colour sets the noise gain from 0.25 (colour 0 or below) to 1.75 (colour 1 or
            // above).
            const auto k = colour < 0.0f ? 0.25f : 0.25f + 1.5f * juce::jmin (1.0f, colour);
            // The coefficient is computed per sample only while the cutoff is modulated; otherwise
            // the block's constant is used.
            const auto c = call.modulation.noiseFilterModulated
                               ? onePoleCoefficient (juce::jlimit (20.0f, 20000.0f, vm.noiseFilterCutoff), sr)
                               : chain.noiseCoefficient;
            auto& lowPass = voice.auxState[1];
            lowPass += (n * k - lowPass) * c;
            // The noise is held to ±0.09.
            noise = lowPass < -1.0f ? -0.09f : 0.09f * juce::jmin (1.0f, lowPass);
        }

        if (chain.breathOn)
        {
            const auto white = getNextWhiteNoiseSample();
            breath = (0.56f * white + 0.44f * getNextPinkNoiseSample()) * chain.breathLevel;
        }
    }

    auto x = processFilterSection (voice, (source + noise + breath) * 1.1f, call.filter, vm, shared, updateDue);

    // Amplitude stage and early removal.
    stepVoiceLevel (voice, (voice.velocity * voice.velocityToAmp + 1.0f - voice.velocityToAmp) * ampEnvelope, chain);
    // sounding is only ever set here, never cleared, so the caller can collect it across voices.
    if (voice.level > 0.0008f || voice.ampEnvelope.isActive())
        sounding = true;

    parts.removed = isVoiceDoneEarly (voice, ampEnvelope, chain);
    if (parts.removed)
    {
        // A removed voice is reset at once; finishVoice then returns 0 for it.
        voice.reset();
        return;
    }

    // Tail phases and the slow texture noise.
    if (chain.subOn)
        advancePhase (voice.layerPhases[3], f * juce::MathConstants<double>::pi / sr);
    double shimmerStep = 0.0;
    if (chain.shimmerOn)
    {
        shimmerStep = f * chain.shimmerRatio * (1.0 + 0.006 * shared.driftScaled) * radiansPerHz;
        advancePhase (voice.layerPhases[2], shimmerStep);
    }
    if (chain.textureMotionOn)
    {
        const auto rate = 0.009f * clamp01 (vm.internalMotion3) + 0.006f * vm.auraRate +
                          0.005f * clamp01 (vm.internalMotion2) + 0.005f + 0.02f * chain.tideShaped +
                          0.012f * chain.swayShaped + chain.textureRateExtra;
        advanceSlowMotionAngle (voice.auxPhases[0], (1.0f + 0.35f * voice.variationD) * rate * radiansPerHz);
    }
    // The slow noise is a leaky one-pole walk shared by the texture noise and the air texture.
    if (chain.textureNoiseOn || chain.airTextureOn)
        voice.auxState[0] =
            chain.slowNoiseKeep * voice.auxState[0] + chain.slowNoiseStep * nextBipolar (voice.noiseSeed);

    parts.x = x;
    parts.ampEnvelope = ampEnvelope;
    // Only the non-saver path fills wobble, tails and layers; finishVoice reads them only when
    // this is true.
    parts.layered = !chain.saver;
    parts.readsWaiting = false;

    // The voice's last sines of the sample (wobble, shimmer, texture swell,
    // breathing), four at once on the fast path of Full and Optimal.
    const auto tailBatch = !chain.saver && !EngineMath::reference;
    float tailSines[4] = {};
    if (tailBatch)
    {
        // The lanes are wobble, shimmer, texture swell and breathing, in that order, matching the
        // single-sine forms below.
        vec::sinOf4 ((double) voice.randomWalks[4] + voice.auxPhases[0], voice.layerPhases[2],
                     0.43 * voice.auxPhases[0] + 2.0, 0.42 * driftPhase + voice.auxPhases[1], tailSines);
    }

    if (frame.breathe)
        parts.breathing =
            0.91f + 0.09f * (tailBatch ? tailSines[3] : sineOfDouble (0.42 * driftPhase + voice.auxPhases[1]));

    if (chain.saver)
    {
        // The saver returns here. Its smoothed layer sum decays towards 0, and finishVoice uses
        // only x.
        voice.smoothedLayerSum *= chain.saverLayerDecay;
        return;
    }

    const auto depth = chain.wobbleDepth + (frame.classic ? 0.0f : 0.01f * vm.internalMotion1);
    const auto sway = tailBatch ? tailSines[0] : sineOfDouble ((double) voice.randomWalks[4] + voice.auxPhases[0]);
    // The wobble scales the filtered signal around 1.
    parts.wobble = 1.0f + sway * depth;

    // Tails.
    const auto sub = chain.subOn ? triangleShape (voice.layerPhases[3] / twoPi) * chain.subLevel : 0.0f;
    float shimmer = 0.0f;
    if (chain.shimmerOn)
    {
        const auto p = voice.layerPhases[2];
        const auto sine = tailBatch ? tailSines[1] : sineOf (p);
        // At the top of the keyboard the sine and the soft saw's partials that
        // reach half the sample rate fade out.
        const auto cycles = shimmerStep * (1.0 / twoPi);
        float sineKeep = 1.0f;
        AdditiveKeep overtoneKeep;
        // Only near the top of the keyboard are the sine and the soft saw's overtones thinned.
        if (!partialsClearOfFade (4.0 * 0.503 * cycles))
        {
            sineKeep = partialKeep (cycles);
            overtoneKeep = additiveKeepAt (0.503 * cycles);
        }
        shimmer = (0.1f * triangleShape ((2.01 * p + 1.7) / twoPi) + 0.62f * sineKeep * sine +
                   0.22f * additiveShapeFast (0.503 * p + 0.9, overtoneKeep)) *
                  chain.shimmerLevel;
    }
    float textureNoise = 0.0f;
    if (chain.textureNoiseOn)
    {
        const auto swell = tailBatch ? tailSines[2] : sineOfDouble (0.43 * voice.auxPhases[0] + 2.0);
        textureNoise = voice.auxState[0] * chain.textureNoiseLevel * (0.7f + 0.3f * swell);
    }
    // The tails are later scaled by the amp envelope in finishVoice.
    parts.tails = 0.82f * shimmer + sub + 0.68f * textureNoise;

    // Hidden and morph layers, on the voice's own macros.
    // The call's frame with the voice's macros (makeVoiceMacroFrame), only the fields the layers read.
    const auto lf = layerFrameFrom (vm, frame);
    const auto& ls = morphLayerSettings (call.chain.layerPatch, lf, sr);
    MorphLayerVoice lv;
    lv.currentFrequency = f;
    lv.sampleRate = sr;
    lv.radiansPerHz = radiansPerHz;
    lv.driftScaled = shared.driftScaled;
    lv.randomWalk4 = voice.randomWalks[4];
    lv.slowDrift = voice.slowDrift;
    lv.variationC = voice.variationC;
    lv.variationD = voice.variationD;
    lv.brightnessFollower = voice.brightnessFollower;
    lv.auraFollower = voice.auraFollower;

    // The aura and the glow: with readLater they move on now and their reads
    // wait for the other voices'; else both run here at once.
    parts.readsWaiting = readLater && (chain.auraOn || chain.glowOn);
    parts.auraOn = chain.auraOn;
    if (chain.auraOn)
    {
        // The gain is 1 plus how far the voice's aura modulation sits from the patch values, held
        // to 0..2.4.
        parts.auraGain =
            juce::jlimit (0.0f, 2.4f,
                          1.0f + 1.2f * vm.auraSum + 0.8f * (vm.auraAmount - patch.auraAmount) +
                              0.45f * (vm.auraMorph - patch.auraMorph) + 1.6f * (vm.auraRate - patch.auraRate));
        if (parts.readsWaiting)
            parts.aura =
                stepHiddenWavetableAura (ls, lv, voice.layerPhases[0], voice.layerPhases[6], voice.layerPhases[7]);
        else
            parts.auraValue =
                renderHiddenWavetableAura (ls, lv, voice.layerPhases[0], voice.layerPhases[6], voice.layerPhases[7]);
    }
    parts.glowOn = chain.glowOn;
    if (chain.glowOn)
    {
        // The same pattern for the glow, held to 0..2.2.
        parts.glowGain =
            juce::jlimit (0.0f, 2.2f,
                          1.0f + 1.1f * vm.glowSum + 0.8f * (vm.harmonicGlowAmount - patch.harmonicGlowAmount) +
                              0.45f * (vm.harmonicTilt - patch.harmonicTilt));
        if (parts.readsWaiting)
            parts.glow = stepHiddenHarmonicGlow (ls, lv, voice.layerPhases[1], voice.layerPhases[7]);
        else
            parts.glowValue = renderHiddenHarmonicGlow (ls, lv, voice.layerPhases[1], voice.layerPhases[7]);
    }

    parts.airTextureOn = chain.airTextureOn;
    if (chain.airTextureOn)
    {
        const auto gain = juce::jlimit (
            0.0f, 2.2f,
            1.0f + 1.1f * vm.airSum + 0.8f * (vm.airTextureAmount - patch.airTextureAmount) +
                0.42f * (vm.airTextureColor - patch.airTextureColor) + 0.22f * (vm.env3Amount - patch.env3Amount));
        parts.airTexture = gain * renderAirTextureLayer (ls, lv, voice.auxState[2], voice.auxState[3],
                                                         voice.auxState[0], voice.auxPhases[0], voice.noiseSeed);
    }

    float morph = 0.0f, air = 0.0f;
    // Classic has no morph or air layers.
    if (!frame.classic)
    {
        morph = renderMorphWavetableCore (ls, lv, voice.layerPhases[4], voice.layerPhases[7]);
        if (chain.harmonicOn)
            morph += renderMorphHarmonicLayer (ls, lv, voice.layerPhases[5], voice.layerPhases[7]);
        if (chain.granularOn)
            morph += renderMorphGranularLayer (ls, lv, voice.auxPosition, voice.auxRandom[0], voice.auxRandom[1],
                                               voice.fluxSpread[0], voice.fluxSpread[1], voice.noiseSeed);
        if (chain.textureOn)
            morph += renderMorphTextureLayer (ls, lv, voice.auxState[4], voice.auxState[5], voice.auxPhase3,
                                              voice.noiseSeed);
        if (chain.airOn)
            air =
                renderMorphAirLayer (ls, lv, voice.auxState[6], voice.auxState[7], voice.auxPhases[0], voice.noiseSeed);
    }
    parts.morph = morph;
    parts.air = air;
    // The motion gain is held to 0..2 and also grows as the voice's dive exceeds the frame's.
    parts.motion = juce::jlimit (0.0f, 2.0f, 1.0f + 0.85f * vm.motionSum + 0.25f * (vm.dive - frame.dive));
}

//==============================================================================
namespace corvessa
{
namespace
{
CORVESSA_FAST_INLINE float finishVoice (PadVoice& voice, const VoiceChainCall& chain, const MacroFrame& frame,
                                        VoiceSampleParts& parts) noexcept
{
    // The voice was already reset in runVoiceChain.
    if (parts.removed)
        return 0.0f;

    float layers = 0.0f, wobble = 1.0f;
    if (parts.layered)
    {
        wobble = parts.wobble;

        float hidden = 0.0f;
        if (parts.auraOn)
            hidden += parts.auraGain * parts.auraValue;
        if (parts.glowOn)
            hidden += parts.glowGain * parts.glowValue;
        if (parts.airTextureOn)
            hidden += parts.airTexture;

        // Morph and tails follow the amp envelope; the air and hidden layers carry their own
        // levels.
        const auto layerPart = parts.ampEnvelope * parts.morph + parts.air;
        const auto tailPart = parts.ampEnvelope * parts.tails + hidden;
        const auto compression = layerCompressionFactor (layerPart, tailPart, frame.dive, frame.driveAmount);
        const auto target = parts.motion * (layerPart + tailPart) * compression;

        // In classic the smoothing coefficient is 1, so the sum equals the target.
        voice.smoothedLayerSum += (target - voice.smoothedLayerSum) * chain.layerSmoothing;
        layers = frame.classic ? target : voice.smoothedLayerSum;
    }

    // Onset ramp, level, breathing, the carry of a stolen note, DC blocker.
    voice.onsetGain = clamp01 (voice.onsetGain + chain.onsetStep);

    // The saver path takes 0.92 of the filtered signal with no wobble or layers.
    auto out = (chain.saver ? 0.92f * parts.x : parts.x * wobble + layers) * voice.level;
    if (frame.breathe)
        out *= parts.breathing;
    out *= voice.onsetGain;

    // A stolen note's last output fades in this voice by stealCarryDecay per sample.
    if (std::abs (voice.stealCarry) > 0.000001f)
    {
        out += voice.stealCarry;
        voice.stealCarry *= chain.stealCarryDecay;
    }

    const auto y = blockVoiceDc (voice, out, chain.dcPole) * voiceSideGain;

    // With both envelopes idle and the level near 0, the voice is freed; otherwise its ages
    // advance in seconds.
    if (!voice.ampEnvelope.isActive() && !voice.filterEnvelope.isActive() && std::abs (voice.level) < 0.0005f)
    {
        voice.reset();
    }
    else
    {
        voice.age += chain.secondsPerSample;
        if (voice.releasing)
            voice.releaseAge += chain.secondsPerSample;
    }

    return y;
}
} // namespace

float finishVoiceSample (PadVoice& voice, const VoiceChainCall& chain, const MacroFrame& frame,
                         VoiceSampleParts& parts) noexcept
{
    return finishVoice (voice, chain, frame, parts);
}

// Expects the parts of voices that went through beginVoiceSample this sample. It fills every
// waiting aura and glow value, batching lanes four at a time.
void readWaitingLayers (VoiceSampleParts* parts, int count) noexcept
{
    // Each layer's steps in groups of four; a silent step reads 0 and takes no lane.
    const auto readAll = [parts, count] (auto on, auto step, auto value, auto read4)
    {
        using Step = std::remove_reference_t<decltype (step (parts[0]))>;
        const Step* steps[4] = {};
        float* values[4] = {};
        float read[4] = {};
        int n = 0;
        const auto flush = [&]
        {
            // The last flush may carry fewer than four lanes, and n tells the reader how many.
            read4 (steps, n, read);
            for (int k = 0; k < n; ++k)
                *values[k] = read[k];
            n = 0;
        };
        for (int i = 0; i < count; ++i)
        {
            auto& p = parts[i];
            if (!p.readsWaiting || !on (p))
                continue;
            // A silent step gets 0 directly, without taking a lane.
            if (step (p).silent)
            {
                value (p) = 0.0f;
                continue;
            }
            steps[n] = &step (p);
            values[n] = &value (p);
            if (++n == 4)
                flush();
        }
        if (n > 0)
            flush();
    };

    readAll ([] (VoiceSampleParts& p) { return p.auraOn; }, [] (VoiceSampleParts& p) -> AuraStep& { return p.aura; },
             [] (VoiceSampleParts& p) -> float& { return p.auraValue; },
             [] (const AuraStep* const(&s)[4], int n, float (&v)[4]) { readHiddenWavetableAura4 (s, n, v); });
    readAll ([] (VoiceSampleParts& p) { return p.glowOn; }, [] (VoiceSampleParts& p) -> GlowStep& { return p.glow; },
             [] (VoiceSampleParts& p) -> float& { return p.glowValue; },
             [] (const GlowStep* const(&s)[4], int n, float (&v)[4]) { readHiddenHarmonicGlow4 (s, n, v); });

    // Cleared so that a second call, or the next finishVoice, does not see stale waits.
    for (int i = 0; i < count; ++i)
        parts[i].readsWaiting = false;
}
} // namespace corvessa
