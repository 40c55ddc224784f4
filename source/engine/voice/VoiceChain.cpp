#include "VoiceChain.h"

#include "FilterSection.h"
#include "MorphBank.h"
#include "MorphLayerSteps.h"
#include "Oscillators.h"
#include "VoicePitch.h"
#include "VoiceRenderer.h"
#include "engine/EffectMath.h"
#include "engine/EngineRate.h"
#include "engine/PadEngine.h"
#include "engine/dsp/EffectVectorMath.h"
#include "engine/dsp/FastMath.h"
#include "engine/modulation/ModulationSources.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace corvessa
{

namespace
{
constexpr float negligibleLevel = 0.0005f;

struct RemovalThresholds
{
    float level, envelope;
    double releaseLimit;
};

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
    return EngineMath::reference ? (float) std::sin (radians) : fast::sin (radians);
}
} // namespace

VoiceChainCall makeVoiceChainCall (const PresetData& patch, const MacroFrame& frame, int performanceMode,
                                   double sampleRate) noexcept
{
    const auto mode = juce::jlimit (0, 3, performanceMode);
    const auto full = mode <= 1;

    VoiceChainCall c;
    c.sampleRate = sampleRate;
    c.secondsPerSample = 1.0 / sampleRate;
    c.radiansPerHz = twoPi / sampleRate;
    c.saver = !full;
    c.classic = frame.classic;
    c.hiddenOn = full && !frame.classic;
    c.runEngines = !frame.classic && mode != 3;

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
    c.shimmerRatio = shimmerPull < 0.0f ? 1.5f : 1.5f + 0.5f * juce::jmin (1.0f, shimmerPull);

    c.layerPatch = makeMorphLayerPatch (patch);
    const auto lf = makeMorphLayerFrame (frame);
    const auto& lp = c.layerPatch;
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
    c.textureMotionOn = c.subOn || c.shimmerOn || c.textureNoiseOn || c.anyLayerOn || frame.breathe;

    c.tideShaped = shapedTide (frame.tide);
    c.swayShaped = shapedSway (frame.sway);
    c.wobbleDepth = frame.classic ? 0.03f * frame.engineSway + 0.024f * frame.engineMotion
                                  : 0.01f + 0.012f * c.tideShaped + 0.014f * c.swayShaped;
    c.textureRateExtra = frame.infinite ? 0.022f : 0.0f;

    c.engineModes = {juce::jlimit (0, 4, patch.engine1Mode), juce::jlimit (0, 4, patch.engine2Mode),
                     juce::jlimit (0, 4, patch.engine3Mode)};
    c.engineMixes = {clamp01 (patch.engine1Mix), clamp01 (patch.engine2Mix), clamp01 (patch.engine3Mix)};
    c.sourceRead = !c.runEngines || c.engineModes[0] == 0 || c.engineModes[0] == 4 || c.engineModes[1] == 0;
    c.subSineRead = c.engineModes[1] == 4;
    c.engineShares = makeEngineMixTable (c.engineModes);
    c.generatorNeeds = makeGeneratorNeedsTable (c.engineModes);
    c.wavetableRate = 0.5f + 0.36f * frame.hue + 0.24f * frame.mist;
    c.wavetableLevel =
        0.42f * juce::jmin (1.0f, 0.22f + 0.48f * frame.fluxBase + 0.16f * frame.dive + 0.08f * frame.mist);
    c.inharmonicLevel =
        clamp01 (0.14f * patch.internalMotion1 + 0.16f + 0.38f * frame.hueBase + 0.16f * frame.dive) * 0.54f;
    c.detunedLevel = clamp01 (0.12f * patch.internalMotion2 + 0.08f + 0.2f * frame.hueBase + 0.15f * frame.mist) * 0.4f;
    c.inharmonicSemitones = 14.0f * (frame.hueBase - 0.5f);
    c.detunedCents = 34.0f * (frame.hueBase - 0.5f);

    c.noiseCoefficient = onePoleCoefficient (patch.noiseFilterCutoff, sampleRate);
    c.saverPitchRatio = std::pow (2.0, patch.osc1Coarse / 12.0);

    const auto& removal = removalByMode[mode];
    c.removalLevel = removal.level;
    c.removalEnvelope = removal.envelope;
    c.releaseLimit = removal.releaseLimit;

    const auto sr = juce::jmax (sampleRate, 1.0);
    c.attackCoefficient = (float) juce::jlimit (0.0008, 1.0, 1.0 / (sr * (0.0055 - 0.0037 * frame.tideBase)));
    c.fallCoefficient = (float) juce::jlimit (0.0008, 1.0, 1.0 / (sr * 0.0065));
    c.layerSmoothing = frame.classic ? 1.0f : (float) juce::jlimit (0.00025, 1.0, 1.0 / (0.01 * sr));
    c.onsetStep = (float) juce::jlimit (0.0002, 1.0, 1.0 / (0.0035 * sr));

    const auto ratio = tuningSamplesPerSample (sampleRate);
    c.dcPole = decayForRate (0.995f, ratio);
    c.stealCarryDecay = decayForRate (0.97f, ratio);
    c.saverLayerDecay = decayForRate (0.96f, ratio);
    c.slowNoiseKeep = decayForRate (0.9965f, ratio);
    c.slowNoiseStep = stepForRate (0.0035f, ratio) * noiseGainForRate (ratio);
    return c;
}

EngineMixTable makeEngineMixTable (const std::array<int, 3>& modes) noexcept
{
    // The engines are linear in the generators: a generator's share is what an
    // engine puts out when that generator alone stands at 1.
    EngineMixTable table;
    for (int e = 0; e < 3; ++e)
        for (int k = 0; k < EngineGenerator::count; ++k)
        {
            float unit[EngineGenerator::count] = {};
            unit[k] = 1.0f;
            const EngineGenerators g{unit[EngineGenerator::source], unit[EngineGenerator::wavetable],
                                     unit[EngineGenerator::inharmonic], unit[EngineGenerator::detuned],
                                     unit[EngineGenerator::sub]};
            table.shares[e][k] = engineOutput (e, modes[(size_t) e], g);
        }
    for (const auto& shares : table.shares)
        for (int k = 0; k < EngineGenerator::count; ++k)
            table.reads[k] = table.reads[k] || shares[k] != 0.0f;
    return table;
}

GeneratorNeedsTable makeGeneratorNeedsTable (const std::array<int, 3>& modes) noexcept
{
    // One set of weights for each way the comparisons can fall: a weight
    // above the threshold, one above zero but not the threshold, or zero.
    constexpr float above = 1.0f, belowThreshold = 0.5f * engineGeneratorThreshold;
    GeneratorNeedsTable table{};
    for (unsigned way = 0; way < table.size(); ++way)
    {
        const auto weightOf = [way] (unsigned positiveBit, unsigned thresholdBit)
        { return (way & thresholdBit) != 0 ? above : ((way & positiveBit) != 0 ? belowThreshold : 0.0f); };
        // The third weight is only ever compared with the threshold.
        const auto needs = generatorsNeeded (modes, {weightOf (1u, 4u), weightOf (2u, 8u), weightOf (16u, 16u)});
        table[way] =
            (std::uint8_t) ((needs.s ? 1u : 0u) | (needs.w ? 2u : 0u) | (needs.m ? 4u : 0u) | (needs.u ? 8u : 0u));
    }
    return table;
}

float mixEngineLane (const EngineLanes& lanes, const EngineMixTable& table, int lane) noexcept
{
    const auto& level = lanes.sineLevels;
    const auto sine = [&lanes, lane] (int k) { return std::sin ((float) lanes.phases[k][lane]); };

    float g[EngineGenerator::count] = {};
    const auto* reads = table.reads;
    if (reads[EngineGenerator::source])
        g[EngineGenerator::source] = lanes.source[lane];
    if (reads[EngineGenerator::wavetable])
        g[EngineGenerator::wavetable] =
            lanes.wavetableLevel[lane] *
            readMorphWavetableBank (morphBankForReading(), lanes.wavetablePhase[lane], lanes.wavetablePosition[lane]);
    if (reads[EngineGenerator::inharmonic])
        g[EngineGenerator::inharmonic] = level[EngineSine::inharmonic1][lane] * sine (EngineSine::inharmonic1) +
                                         level[EngineSine::inharmonic2][lane] * sine (EngineSine::inharmonic2) +
                                         level[EngineSine::inharmonic3][lane] * sine (EngineSine::inharmonic3);
    if (reads[EngineGenerator::detuned])
        g[EngineGenerator::detuned] = level[EngineSine::detuned][lane] * sine (EngineSine::detuned);
    if (reads[EngineGenerator::sub])
        g[EngineGenerator::sub] = level[EngineSine::sub][lane] * sine (EngineSine::sub);

    float mix = 0.0f;
    for (int e = 0; e < 3; ++e)
    {
        float out = 0.0f;
        for (int k = 0; k < EngineGenerator::count; ++k)
            out += table.shares[e][k] * g[k];
        mix += lanes.weights[e][lane] * out;
    }
    return (mix + lanes.noise[lane]) * 1.1f;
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
    const auto c = voice.level < goal ? call.attackCoefficient : call.fallCoefficient;
    voice.level = clamp01 (voice.level + (goal - voice.level) * c);
}

bool isVoiceDoneEarly (const PadVoice& voice, float ampEnvelope, const VoiceChainCall& call) noexcept
{
    if (!voice.gate && voice.level < call.removalLevel && ampEnvelope < call.removalEnvelope)
        return true;

    return call.saver && voice.releasing && voice.releaseAge > call.releaseLimit;
}

float layerCompressionFactor (float layers, float tails, float dive, float driveAmount) noexcept
{
    const auto loudness =
        (0.74f * std::abs (layers) + 0.62f * std::abs (tails)) * (0.12f + 0.1f * dive + 0.06f * driveAmount);
    return juce::jlimit (0.48f, 1.0f, 1.0f / (1.0f + loudness));
}

float blockVoiceDc (PadVoice& voice, float x, float pole) noexcept
{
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

//==============================================================================
// The voice chain's stages, in the order runVoiceChain takes them. Each reads
// and writes only what its arguments name; the noise generators, the pitch
// update and the oscillators stay with the processor that owns them.

// The resting copies move on by the steps they summed while no engine mode
// read them, and the pulse width catches up with the glide steps it skipped.
CORVESSA_FAST_INLINE void wakeRestingCopies (PadVoice& voice, const PresetData& patch,
                                             const VoiceModulation& vm) noexcept
{
    moveRestingCopiesOn (voice);
    if (voice.restingPulseSteps > 0.0)
        voice.pulseWidth = glidePulseWidthBy (voice.pulseWidth, pulseWidthTarget (patch.pulseWidth, vm.pulseModulation),
                                              voice.restingPulseSteps);
    voice.clearRestingOscillators();
}

// The three engines' weights this sample: the patch mixes moved by the LFOs,
// the random generators, the morph envelope and the voice's routes.
CORVESSA_FAST_INLINE std::array<float, 3> weighEngines (const PadVoice& voice, const VoiceChainCall& chain,
                                                        const SharedModulation& shared,
                                                        const VoiceModulation& vm) noexcept
{
    const auto morphEnvelope = juce::jlimit (0.0f, 1.0f, voice.smoothedMorphEnvelope);
    const auto& offsets = vm.engineWeightOffsets;
    return normaliseEngineWeights (
        {chain.engineMixes[0] + 0.03f * shared.lfo[0] + 0.08f * shared.dRandom[0] + 0.02f * morphEnvelope + offsets[0],
         chain.engineMixes[1] + 0.03f * shared.dLfo2 + 0.072f * shared.dRandom[1] + 0.016f * morphEnvelope + offsets[1],
         chain.engineMixes[2] + 0.03f * shared.lfo3Motion + 0.072f * shared.dRandom[2] + 0.02f * morphEnvelope +
             offsets[2]});
}

// The savers' source: one sine at oscillator 1's coarse pitch. It moves on even
// when no engine mode reads it, so it is in phase when one does again.
CORVESSA_FAST_INLINE float stepSaverSine (PadVoice& voice, const VoiceChainCall& chain, double frequency) noexcept
{
    auto& phase = voice.layerPhases[LayerPhaseSlot::saverSine];
    advancePhase (phase, chain.saverPitchRatio * frequency * chain.radiansPerHz);
    return chain.sourceRead ? 0.42f * sineOf (phase) : 0.0f;
}

// No engine listens to the oscillator pair this sample: its copies only move
// on, and stand still while no engine mode reads them at all (summing, for
// an unspread copy, how far they would have moved; the width's glide is
// counted in steps as long as at 48 kHz).
CORVESSA_FAST_INLINE void passOscillatorSample (PadVoice& voice, const PresetData& patch, const VoiceModulation& vm,
                                                int unisonCopies, bool oscillatorsRun, double rateRatio,
                                                float pulseWidthStep) noexcept
{
    const auto mix = vm.oscMix;
    if (!oscillatorsRun && voice.restingCopies != 0)
    {
        const auto n = (double) juce::jlimit (1, PadVoice::maxUnison, unisonCopies);
        const auto pulseSteps = n * rateRatio;
        ++voice.restingSamples;
        if (mix < 0.995f)
        {
            voice.restingTurns1 += voice.restingStep1;
            if (patch.waveType == 4)
                voice.restingPulseSteps += pulseSteps;
        }
        if (mix > 0.005f)
        {
            voice.restingTurns2 += voice.restingStep2;
            if (patch.osc2WaveType == 4)
                voice.restingPulseSteps += pulseSteps;
        }
    }
    else
    {
        const auto n = juce::jlimit (1, PadVoice::maxUnison, unisonCopies);
        const auto pulse2 = patch.osc2WaveType == 4, pulse1 = patch.waveType == 4;
        const auto target = pulseWidthTarget (patch.pulseWidth, vm.pulseModulation);
        if (mix < 0.995f)
            skipOscillatorSample (voice.oscPhases1, voice.phaseIncrements1, n, pulse1, voice.pulseWidth, target,
                                  pulseWidthStep);
        if (mix > 0.005f)
            skipOscillatorSample (voice.oscPhases2, voice.phaseIncrements2, n, pulse2, voice.pulseWidth, target,
                                  pulseWidthStep);
    }
}

// One voice's engines as they wait in lane `lane`: the sub sine's and the
// wavetable's phases after this sample's advance, the sub's and the
// wavetable's factors in their generators (0 for a generator not heard), the
// source and the weights (the wavetable's position is left by runEngines when
// it moves on). The inharmonic and detuned sines follow in
// recordEngineSineLanes once their steps are taken.
CORVESSA_FAST_INLINE void recordEngineLane (EngineLanes& lanes, int lane,
                                            const std::array<double, LayerPhaseSlot::count>& phases,
                                            const VoiceChainCall& chain, const std::array<float, 3>& w,
                                            const GeneratorNeeds& needs, const EngineGenerators& g) noexcept
{
    lanes.phases[EngineSine::sub][lane] = phases[LayerPhaseSlot::sub];
    lanes.sineLevels[EngineSine::sub][lane] = chain.subSineRead ? 1.0f : 0.0f;
    lanes.wavetablePhase[lane] = phases[LayerPhaseSlot::wavetable];
    lanes.wavetableLevel[lane] = needs.w ? chain.wavetableLevel : 0.0f;
    for (int e = 0; e < 3; ++e)
        lanes.weights[e][lane] = w[(size_t) e];
    lanes.source[lane] = g.s;
}

// The inharmonic sines (when `inharmonic`) and the detuned sine (when
// `detuned`) move on by their steps: the pitch factors (powers of two) times
// the voice's frequency. mKeep is left with the inharmonic sines' shares
// below half the sample rate (all whole but at the top of the keyboard).
CORVESSA_FAST_INLINE void advanceEngineSines (PadVoice& voice, const VoiceChainCall& chain, bool inharmonic,
                                              bool detuned, float inharmonicPower, float detunedPower, double f,
                                              float (&mKeep)[3]) noexcept
{
    const auto radiansPerHz = chain.radiansPerHz;
    const auto& walks = voice.randomWalks;
    auto& phases = voice.layerPhases;
    if (inharmonic)
    {
        const auto step = inharmonicPower * f * radiansPerHz;
        const double steps[3] = {step, (1.507 + 0.022 * walks[RandomWalkSlot::firstValue]) * step,
                                 (2.273 + 0.028 * walks[RandomWalkSlot::secondValue]) * step};
        advancePhase (phases[LayerPhaseSlot::inharmonic1], steps[0]);
        advancePhase (phases[LayerPhaseSlot::inharmonic2], steps[1]);
        advancePhase (phases[LayerPhaseSlot::inharmonic3], steps[2]);
        if (!partialsClearOfFade (std::max (steps[1], steps[2]) * (1.0 / twoPi)))
            for (int k = 0; k < 3; ++k)
                mKeep[k] = partialKeep (steps[k] * (1.0 / twoPi));
    }
    if (detuned)
        advancePhase (phases[LayerPhaseSlot::detuned], detunedPower * f * radiansPerHz);
}

// A waiting voice's inharmonic and detuned sines move on by the powers in
// its lane, and their phases and factors join the lane.
CORVESSA_FAST_INLINE void stepEngineSineLanes (PadVoice& voice, const VoiceChainCall& chain, EngineLanes& lanes,
                                               int lane) noexcept
{
    const auto inharmonic = lanes.stepsInharmonic[lane], detuned = lanes.stepsDetuned[lane];
    float mKeep[3] = {1.0f, 1.0f, 1.0f};
    advanceEngineSines (voice, chain, inharmonic, detuned, lanes.stepPowers[lane],
                        lanes.stepPowers[engineLanesMax + lane], voice.currentFrequency, mKeep);

    const auto& phases = voice.layerPhases;
    const auto level = inharmonic ? chain.inharmonicLevel : 0.0f;
    constexpr float inharmonicShares[3] = {0.64f, 0.24f, 0.16f};
    for (int k = 0; k < 3; ++k)
    {
        lanes.phases[EngineSine::inharmonic1 + k][lane] = phases[LayerPhaseSlot::inharmonic1 + (size_t) k];
        lanes.sineLevels[EngineSine::inharmonic1 + k][lane] = inharmonicShares[k] * mKeep[k] * level;
    }
    lanes.phases[EngineSine::detuned][lane] = phases[LayerPhaseSlot::detuned];
    lanes.sineLevels[EngineSine::detuned][lane] = detuned ? chain.detunedLevel : 0.0f;
}

// The generators the weighting hears besides the source (W, M, U and Z), then
// the three engines' mix of them: the voice's shaped source. The sweep's pitch
// factor is shared by every voice in a sample: the first voice to need it in
// sample `sampleIndex` works it out into wavetablePitch / wavetablePitchSample.
// With `waiting`, the phases still move on, but the sines, the wavetable read
// and the mix are left in lane `lane` for the side-by-side pass (which adds
// the noise lane to them): then 0 is returned.
CORVESSA_FAST_INLINE float runEngines (PadVoice& voice, const VoiceChainCall& chain, const MacroFrame& frame,
                                       const SharedModulation& shared, const std::array<float, 3>& w,
                                       const GeneratorNeeds& needs, EngineGenerators& g, double f, int sampleIndex,
                                       float& wavetablePitch, int& wavetablePitchSample, EngineLanes* waiting,
                                       int lane) noexcept
{
    const auto radiansPerHz = chain.radiansPerHz;
    const auto motion = shared.lfo3Motion;
    const auto& walks = voice.randomWalks;
    auto& phases = voice.layerPhases;

    if (needs.w)
    {
        const auto position =
            juce::jlimit (0.0f, 1.0f, 0.22f + shared.positionMotion + 0.1f * voice.velocity * voice.velocityToFilter);
        // The sweep's pitch follows LFO 3 alone: the same for every voice in a sample.
        if (wavetablePitchSample != sampleIndex)
        {
            wavetablePitch = std::exp2 ((0.08f + 0.1f * frame.fluxBase) * motion / 12.0f);
            wavetablePitchSample = sampleIndex;
        }
        advancePhase (phases[LayerPhaseSlot::wavetable], f * chain.wavetableRate * wavetablePitch * radiansPerHz);
        if (waiting != nullptr)
            waiting->wavetablePosition[lane] = position;
        else
            g.w = sampleMorphWavetableBank (phases[LayerPhaseSlot::wavetable], position) * chain.wavetableLevel;
    }

    // The inharmonic sines' and the detuned sine's pitch factors as powers of
    // two; while the engines wait, the powers are taken with the other
    // voices' and the sines move on then.
    float inharmonicExponent = 0.0f, detunedExponent = 0.0f;
    if (needs.m)
    {
        const auto semitones = chain.inharmonicSemitones + 2.4f * walks[RandomWalkSlot::firstValue] +
                               (0.06f + 0.08f * chain.swayShaped) * motion;
        inharmonicExponent = semitones / 12.0f;
    }
    if (needs.u)
    {
        const auto cents =
            18.0f * walks[RandomWalkSlot::secondValue] + (9.0f + 6.0f * chain.swayShaped) * motion + chain.detunedCents;
        detunedExponent = cents / 1200.0f;
    }

    if (waiting != nullptr)
    {
        recordEngineLane (*waiting, lane, phases, chain, w, needs, g);
        waiting->stepExponents[lane] = inharmonicExponent;
        waiting->stepExponents[engineLanesMax + lane] = detunedExponent;
        waiting->stepsInharmonic[lane] = needs.m;
        waiting->stepsDetuned[lane] = needs.u;
        return 0.0f;
    }

    float mKeep[3] = {1.0f, 1.0f, 1.0f};
    advanceEngineSines (voice, chain, needs.m, needs.u, needs.m ? std::exp2 (inharmonicExponent) : 0.0f,
                        needs.u ? std::exp2 (detunedExponent) : 0.0f, f, mKeep);

    if (needs.m && needs.u && !EngineMath::reference)
    {
        float sines[4];
        vec::sinOf4 (phases[LayerPhaseSlot::inharmonic1], phases[LayerPhaseSlot::inharmonic2],
                     phases[LayerPhaseSlot::inharmonic3], phases[LayerPhaseSlot::detuned], sines);
        g.m = (0.64f * mKeep[0] * sines[0] + 0.24f * mKeep[1] * sines[1] + 0.16f * mKeep[2] * sines[2]) *
              chain.inharmonicLevel;
        g.u = sines[3] * chain.detunedLevel;
    }
    else
    {
        if (needs.m)
            g.m = (0.64f * mKeep[0] * sineOf (phases[LayerPhaseSlot::inharmonic1]) +
                   0.24f * mKeep[1] * sineOf (phases[LayerPhaseSlot::inharmonic2]) +
                   0.16f * mKeep[2] * sineOf (phases[LayerPhaseSlot::inharmonic3])) *
                  chain.inharmonicLevel;
        if (needs.u)
            g.u = sineOf (phases[LayerPhaseSlot::detuned]) * chain.detunedLevel;
    }

    if (chain.subSineRead)
        g.z = sineOf (phases[LayerPhaseSlot::sub]);
    return w[0] * engineOutput (0, chain.engineModes[0], g) + w[1] * engineOutput (1, chain.engineModes[1], g) +
           w[2] * engineOutput (2, chain.engineModes[2], g);
}

// The voice noise `white + pink` through its own colour low-pass: a soft
// hiss that noiseColor brightens (0 while the sum is all but silent). The
// low-pass takes the call's fixed coefficient unless a route moves its cutoff.
CORVESSA_FAST_INLINE float colourVoiceNoise (PadVoice& voice, float whitePlusPink, const VoiceModulation& vm,
                                             bool cutoffModulated, float fixedCoefficient, double sampleRate) noexcept
{
    if (!(std::abs (whitePlusPink) > 0.000001f))
        return 0.0f;

    const auto colour = vm.noiseColor;
    const auto k = colour < 0.0f ? 0.25f : 0.25f + 1.5f * juce::jmin (1.0f, colour);
    const auto c = cutoffModulated
                       ? onePoleCoefficient (juce::jlimit (20.0f, 20000.0f, vm.noiseFilterCutoff), sampleRate)
                       : fixedCoefficient;
    auto& lowPass = voice.auxState[AuxStateSlot::voiceNoiseLowPass];
    lowPass += (whitePlusPink * k - lowPass) * c;
    return lowPass < -1.0f ? -0.09f : 0.09f * juce::jmin (1.0f, lowPass);
}

// The amplitude stage: the level follows the velocity-scaled envelope and
// marks the voice as sounding; returns whether the voice is done early.
CORVESSA_FAST_INLINE bool stepAmplitudeStage (PadVoice& voice, const VoiceChainCall& chain, float ampEnvelope,
                                              bool& sounding) noexcept
{
    stepVoiceLevel (voice, (voice.velocity * voice.velocityToAmp + 1.0f - voice.velocityToAmp) * ampEnvelope, chain);
    if (voice.level > 0.0008f || voice.ampEnvelope.isActive())
        sounding = true;

    return isVoiceDoneEarly (voice, ampEnvelope, chain);
}

// The tails' phases (sub an octave down, shimmer above), the slow texture
// motion and the slow texture noise move on. Returns the shimmer's step in
// radians (0 while it is off), which sets how much of it fades at the top.
CORVESSA_FAST_INLINE double advanceTailPhases (PadVoice& voice, const VoiceChainCall& chain,
                                               const SharedModulation& shared, const VoiceModulation& vm, double f,
                                               double sampleRate) noexcept
{
    if (chain.subOn)
        advancePhase (voice.layerPhases[LayerPhaseSlot::sub], f * juce::MathConstants<double>::pi / sampleRate);
    double shimmerStep = 0.0;
    if (chain.shimmerOn)
    {
        shimmerStep = f * chain.shimmerRatio * (1.0 + 0.006 * shared.driftScaled) * chain.radiansPerHz;
        advancePhase (voice.layerPhases[LayerPhaseSlot::shimmer], shimmerStep);
    }
    if (chain.textureMotionOn)
    {
        const auto rate = 0.009f * clamp01 (vm.internalMotion3) + 0.006f * vm.auraRate +
                          0.005f * clamp01 (vm.internalMotion2) + 0.005f + 0.02f * chain.tideShaped +
                          0.012f * chain.swayShaped + chain.textureRateExtra;
        advanceSlowMotionAngle (voice.auxPhases[AuxPhaseSlot::textureMotion],
                                (1.0f + 0.35f * voice.variationD) * rate * chain.radiansPerHz);
    }
    if (chain.textureNoiseOn || chain.airTextureOn)
    {
        auto& slowNoise = voice.auxState[AuxStateSlot::slowTextureNoise];
        slowNoise = chain.slowNoiseKeep * slowNoise + chain.slowNoiseStep * nextBipolar (voice.noiseSeed);
    }
    return shimmerStep;
}

// The voice's last sines of the sample, in this order: the wobble's sway, the
// shimmer, the texture swell and the breathing. On the fast path of Full and
// Optimal all four are taken at once; otherwise each is taken where it is used.
enum TailSine
{
    swaySine,
    shimmerSine,
    swellSine,
    breathingSine
};

CORVESSA_FAST_INLINE double swayAngle (const PadVoice& voice) noexcept
{
    return (double) voice.randomWalks[RandomWalkSlot::phaseOffset] + voice.auxPhases[AuxPhaseSlot::textureMotion];
}

CORVESSA_FAST_INLINE double swellAngle (const PadVoice& voice) noexcept
{
    return 0.43 * voice.auxPhases[AuxPhaseSlot::textureMotion] + 2.0;
}

CORVESSA_FAST_INLINE double breathingAngle (const PadVoice& voice, double driftPhase) noexcept
{
    return 0.42 * driftPhase + voice.auxPhases[AuxPhaseSlot::breathing];
}

CORVESSA_FAST_INLINE void takeTailSines (const PadVoice& voice, double driftPhase, float (&sines)[4]) noexcept
{
    vec::sinOf4 (swayAngle (voice), voice.layerPhases[LayerPhaseSlot::shimmer], swellAngle (voice),
                 breathingAngle (voice, driftPhase), sines);
}

// The tails under the voice: 0.82 shimmer + sub + 0.68 texture noise.
CORVESSA_FAST_INLINE float renderTails (const PadVoice& voice, const VoiceChainCall& chain, bool batch,
                                        const float (&sines)[4], double shimmerStep) noexcept
{
    const auto sub =
        chain.subOn ? triangleShape (voice.layerPhases[LayerPhaseSlot::sub] / twoPi) * chain.subLevel : 0.0f;
    float shimmer = 0.0f;
    if (chain.shimmerOn)
    {
        const auto p = voice.layerPhases[LayerPhaseSlot::shimmer];
        const auto sine = batch ? sines[shimmerSine] : sineOf (p);
        // At the top of the keyboard the sine and the soft saw's partials that
        // reach half the sample rate fade out.
        const auto cycles = shimmerStep * (1.0 / twoPi);
        float sineKeep = 1.0f;
        AdditiveKeep overtoneKeep;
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
        const auto swell = batch ? sines[swellSine] : sineOfDouble (swellAngle (voice));
        textureNoise = voice.auxState[AuxStateSlot::slowTextureNoise] * chain.textureNoiseLevel * (0.7f + 0.3f * swell);
    }
    return 0.82f * shimmer + sub + 0.68f * textureNoise;
}

// The tails as far as they go without their sines and triangles, which wait
// in `tail` (finishTails ends them). The same steps as renderTails.
CORVESSA_FAST_INLINE void recordTailStep (const PadVoice& voice, const VoiceChainCall& chain, double driftPhase,
                                          float wobbleDepth, double shimmerStep, TailStep& tail) noexcept
{
    const auto p = voice.layerPhases[LayerPhaseSlot::shimmer];
    const auto overtone = 0.503 * p + 0.9;
    tail.angles[TailStep::sway] = swayAngle (voice);
    tail.angles[TailStep::shimmer] = p;
    tail.angles[TailStep::swell] = swellAngle (voice);
    tail.angles[TailStep::breathing] = breathingAngle (voice, driftPhase);
    tail.angles[TailStep::overtone] = overtone;
    tail.angles[TailStep::overtoneCosine] = overtone + 0.5 * juce::MathConstants<double>::pi;

    tail.wobbleDepth = wobbleDepth;
    tail.triangleAngles[TailStep::subTriangle] = voice.layerPhases[LayerPhaseSlot::sub];
    tail.triangleAngles[TailStep::shimmerTriangle] = 2.01 * p + 1.7;
    if (chain.shimmerOn)
    {
        const auto cycles = shimmerStep * (1.0 / twoPi);
        tail.shimmerSineKeep = 1.0f;
        tail.overtoneKeep = AdditiveKeep{};
        if (!partialsClearOfFade (4.0 * 0.503 * cycles))
        {
            tail.shimmerSineKeep = partialKeep (cycles);
            tail.overtoneKeep = additiveKeepAt (0.503 * cycles);
        }
    }
    tail.textureNoise =
        chain.textureNoiseOn ? voice.auxState[AuxStateSlot::slowTextureNoise] * chain.textureNoiseLevel : 0.0f;
}

// The wobble, the breathing and the tails from a tail step whose sines and
// triangles have been taken.
CORVESSA_FAST_INLINE void finishTails (const VoiceChainCall& chain, const MacroFrame& frame,
                                       VoiceSampleParts& parts) noexcept
{
    const auto& tail = parts.tail;
    const auto* sines = tail.sines;
    if (frame.breathe)
        parts.breathing = 0.91f + 0.09f * sines[TailStep::breathing];
    parts.wobble = 1.0f + sines[TailStep::sway] * tail.wobbleDepth;

    float shimmer = 0.0f;
    if (chain.shimmerOn)
        shimmer = (0.1f * tail.triangles[TailStep::shimmerTriangle] +
                   0.62f * tail.shimmerSineKeep * sines[TailStep::shimmer] +
                   0.22f * additiveFromSinCos (sines[TailStep::overtone], sines[TailStep::overtoneCosine],
                                               tail.overtoneKeep)) *
                  chain.shimmerLevel;
    const auto textureNoise = chain.textureNoiseOn ? tail.textureNoise * (0.7f + 0.3f * sines[TailStep::swell]) : 0.0f;
    const auto sub = chain.subOn ? tail.triangles[TailStep::subTriangle] * chain.subLevel : 0.0f;
    parts.tails = 0.82f * shimmer + sub + 0.68f * textureNoise;
    parts.tailsWaiting = false;
}

// What the layers read of the voice this sample.
CORVESSA_FAST_INLINE MorphLayerVoice makeLayerVoice (const PadVoice& voice, const VoiceChainCall& chain,
                                                     const SharedModulation& shared, double f,
                                                     double sampleRate) noexcept
{
    MorphLayerVoice lv;
    lv.currentFrequency = f;
    lv.sampleRate = sampleRate;
    lv.radiansPerHz = chain.radiansPerHz;
    lv.driftScaled = shared.driftScaled;
    lv.randomPhaseOffset = voice.randomWalks[RandomWalkSlot::phaseOffset];
    lv.slowDrift = voice.slowDrift;
    lv.variationC = voice.variationC;
    lv.variationD = voice.variationD;
    lv.brightnessFollower = voice.brightnessFollower;
    lv.auraFollower = voice.auraFollower;
    return lv;
}

// The hidden layers: the aura, the glow and the air texture, each with its
// gain from how far the voice's routes move it from the patch. With readLater
// the aura and the glow move on now and their reads wait for the other
// voices'; else both run here at once.
CORVESSA_FAST_INLINE void runHiddenLayers (PadVoice& voice, const VoiceChainCall& chain, const MorphLayerSettings& ls,
                                           const MorphLayerVoice& lv, const VoiceModulation& vm,
                                           const PresetData& patch, bool readLater, VoiceSampleParts& parts) noexcept
{
    auto& phases = voice.layerPhases;
    parts.readsWaiting = readLater;
    parts.auraOn = chain.auraOn;
    if (chain.auraOn)
    {
        parts.auraGain =
            juce::jlimit (0.0f, 2.4f,
                          1.0f + 1.2f * vm.auraSum + 0.8f * (vm.auraAmount - patch.auraAmount) +
                              0.45f * (vm.auraMorph - patch.auraMorph) + 1.6f * (vm.auraRate - patch.auraRate));
        if (parts.readsWaiting && parts.auraLanes != nullptr)
            stepHiddenWavetableAuraInto (*parts.auraLanes, parts.lane, ls, lv, phases[LayerPhaseSlot::auraA],
                                         phases[LayerPhaseSlot::auraB], phases[LayerPhaseSlot::auraMotion]);
        else
            parts.auraValue =
                renderHiddenWavetableAura (ls, lv, phases[LayerPhaseSlot::auraA], phases[LayerPhaseSlot::auraB],
                                           phases[LayerPhaseSlot::auraMotion]);
    }
    // The lane whose memory this voice's layers move on this sample, and
    // what the harmonic layer and the glow read of the voice there.
    if (readLater && parts.lanes != nullptr)
    {
        parts.lanes->voiceAt[(size_t) parts.lane] = &voice;
        putLayerVoice (parts.lanes->voice, parts.lane, lv, phases[LayerPhaseSlot::auraMotion]);
    }
    parts.glowOn = chain.glowOn;
    if (chain.glowOn)
    {
        parts.glowGain =
            juce::jlimit (0.0f, 2.2f,
                          1.0f + 1.1f * vm.glowSum + 0.8f * (vm.harmonicGlowAmount - patch.harmonicGlowAmount) +
                              0.45f * (vm.harmonicTilt - patch.harmonicTilt));
        if (parts.readsWaiting && parts.lanes != nullptr)
            putGlowSettings (parts.lanes->glow, parts.lane, ls, lv);
        else if (parts.readsWaiting)
            parts.glow =
                stepHiddenHarmonicGlow (ls, lv, phases[LayerPhaseSlot::glow], phases[LayerPhaseSlot::auraMotion]);
        else
            parts.glowValue =
                renderHiddenHarmonicGlow (ls, lv, phases[LayerPhaseSlot::glow], phases[LayerPhaseSlot::auraMotion]);
    }

    parts.airTextureOn = chain.airTextureOn;
    parts.airTextureWaiting = false;
    if (chain.airTextureOn)
    {
        const auto gain = juce::jlimit (
            0.0f, 2.2f,
            1.0f + 1.1f * vm.airSum + 0.8f * (vm.airTextureAmount - patch.airTextureAmount) +
                0.42f * (vm.airTextureColor - patch.airTextureColor) + 0.22f * (vm.env3Amount - patch.env3Amount));
        parts.airTextureWaiting = parts.readsWaiting && parts.lanes != nullptr;
        if (parts.airTextureWaiting)
        {
            parts.airTextureGain = gain;
            drawAirTextureInto (parts.lanes->noise, parts.lane, ls, voice.noiseSeed);
        }
        else
        {
            parts.airTexture =
                gain * renderAirTextureLayer (ls, lv, voice.auxState[AuxStateSlot::airTextureFirst],
                                              voice.auxState[AuxStateSlot::airTextureSecond],
                                              voice.auxState[AuxStateSlot::slowTextureNoise],
                                              voice.auxPhases[AuxPhaseSlot::textureMotion], voice.noiseSeed);
        }
    }
}

// The morph layers (core, harmonic, granular, texture) and the air layer,
// silent with the classic engine, and the voice's layer motion factor. With
// readLater the core, harmonic and granular layers move on now and their reads
// wait for the other voices'.
CORVESSA_FAST_INLINE void runMorphLayers (PadVoice& voice, const VoiceChainCall& chain, const MacroFrame& frame,
                                          const MorphLayerSettings& ls, const MorphLayerVoice& lv,
                                          const VoiceModulation& vm, bool readLater, VoiceSampleParts& parts) noexcept
{
    float morph = 0.0f, air = 0.0f;
    auto* const lanes = readLater ? parts.lanes : nullptr;
    parts.coreWaiting = false;
    parts.harmonicWaiting = false;
    parts.granularWaiting = false;
    parts.textureWaiting = false;
    parts.airWaiting = false;
    // The texture's, air's and air texture's filters move on in the lanes;
    // each voice hands them its draws and what they read of it.
    if (lanes != nullptr && (chain.textureOn || chain.airOn || chain.airTextureOn))
        putNoiseLayerVoice (lanes->noise, parts.lane, ls, lv, voice.auxPhases[AuxPhaseSlot::textureMotion],
                            voice.auxState[AuxStateSlot::slowTextureNoise]);
    if (!frame.classic)
    {
        auto& phases = voice.layerPhases;
        auto& state = voice.auxState;
        if (lanes != nullptr)
        {
            parts.coreWaiting = true;
            stepMorphWavetableCoreInto (lanes->core, parts.lane, ls, lv, phases[LayerPhaseSlot::wavetable]);
            parts.harmonicWaiting = chain.harmonicOn;
            if (chain.harmonicOn)
                putHarmonicSettings (lanes->harmonic, parts.lane, ls, lv);
        }
        else
        {
            morph = renderMorphWavetableCore (ls, lv, phases[LayerPhaseSlot::wavetable],
                                              phases[LayerPhaseSlot::auraMotion]);
            if (chain.harmonicOn)
                morph += renderMorphHarmonicLayer (ls, lv, phases[LayerPhaseSlot::harmonic],
                                                   phases[LayerPhaseSlot::auraMotion]);
        }
        if (chain.granularOn)
        {
            // The grains draw from the voice's noise before the texture does, in either form.
            if (lanes != nullptr)
            {
                parts.granularWaiting = true;
                stepMorphGranularLayerInto (lanes->granular, parts.lane, ls, lv, voice.auxPosition,
                                            voice.auxRandom[GrainSlot::grainA], voice.auxRandom[GrainSlot::grainB],
                                            voice.fluxSpread[GrainSlot::grainA], voice.fluxSpread[GrainSlot::grainB],
                                            voice.noiseSeed);
            }
            else
            {
                morph += renderMorphGranularLayer (
                    ls, lv, voice.auxPosition, voice.auxRandom[GrainSlot::grainA], voice.auxRandom[GrainSlot::grainB],
                    voice.fluxSpread[GrainSlot::grainA], voice.fluxSpread[GrainSlot::grainB], voice.noiseSeed);
            }
        }
        if (chain.textureOn && lanes != nullptr)
        {
            parts.textureWaiting = true;
            drawMorphTextureInto (lanes->noise, parts.lane, ls, voice.noiseSeed);
        }
        else if (chain.textureOn)
        {
            morph += renderMorphTextureLayer (ls, lv, state[AuxStateSlot::textureSlow],
                                              state[AuxStateSlot::textureBand], voice.auxPhase3, voice.noiseSeed);
        }
        if (chain.airOn && lanes != nullptr)
        {
            parts.airWaiting = true;
            drawMorphAirInto (lanes->noise, parts.lane, ls, voice.noiseSeed);
        }
        else if (chain.airOn)
        {
            air = renderMorphAirLayer (ls, lv, state[AuxStateSlot::airFirst], state[AuxStateSlot::airSecond],
                                       voice.auxPhases[AuxPhaseSlot::textureMotion], voice.noiseSeed);
        }
    }
    parts.morph = morph;
    parts.air = air;
    parts.motion = juce::jlimit (0.0f, 2.0f, 1.0f + 0.85f * vm.motionSum + 0.25f * (vm.dive - frame.dive));
}
} // namespace

} // namespace corvessa

//==============================================================================
void corvessa::PadEngine::beginVoiceSample (PadVoice& voice, corvessa::VoiceRenderCall& call,
                                            const corvessa::SharedModulation& shared, int sampleIndex, bool& sounding,
                                            corvessa::VoiceSampleParts& parts)
{
    runVoiceChain (voice, call, shared, sampleIndex, sounding, parts, true);
}

float corvessa::PadEngine::renderVoiceSample (PadVoice& voice, corvessa::VoiceRenderCall& call,
                                              const corvessa::SharedModulation& shared, int sampleIndex, bool& sounding)
{
    // Both stages inline here, so the parts need not pass through memory.
    corvessa::VoiceSampleParts parts;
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

    // Modulation, glide and the update block.
    const auto& vm = stepVoiceModulation (voice, call.modulation, shared, patch, frame);

    // While no engine mode reads the oscillator pair its copies rest (below)
    // and need no increments; a glide moves every copy's increment each
    // sample, so the copies run one by one while it lasts.
    const auto glidedFrom = voice.currentFrequency;
    const auto gliding = stepGlide (voice, sr);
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

    // The filter section (with the update block's filter goals) runs at the
    // end of this step, or waits to run side by side with the other voices'.
    const auto updateDue = !call.saver && (sampleIndex & call.filter.updateMask) == 0;
    const auto filterLater = readLater && call.filterLater;
    if (filterLater)
        parts.filter->targetsWaiting = updateDue;
    if (updateDue)
        runVoiceUpdateBlock (voice, call.filter, vm, shared, driftPhase, call.unisonCopies, oscillatorsRun,
                             filterLater ? &parts.filter->targets : nullptr);

    if (voice.restingSamples > 0 && oscillatorsRun)
        wakeRestingCopies (voice, patch, vm);

    const auto f = voice.currentFrequency;
    const auto ampEnvelope = voice.envelopeLevels[EnvelopeSlot::amp];

    // The engines' weights, and so which generators are heard this sample
    // (without the engines, the source alone).
    std::array<float, 3> w{};
    GeneratorNeeds needs;
    needs.s = true;
    if (chain.runEngines)
    {
        w = weighEngines (voice, chain, shared, vm);
        needs = lookUpGeneratorNeeds (chain.generatorNeeds, w);
    }

    // Source: the oscillator pair (or the saver sine), shaped by the engines.
    EngineGenerators g;
    parts.oscillatorsWaiting = false;
    if (chain.saver)
    {
        g.s = stepSaverSine (voice, chain, f);
    }
    else
    {
        const auto mix = vm.oscMix;
        const auto pulse = vm.pulseModulation;
        float o1 = 0.0f, o2 = 0.0f;

        if (!needs.s && !EngineMath::reference)
        {
            passOscillatorSample (voice, patch, vm, call.unisonCopies, oscillatorsRun, rateRatio, pulseWidthStep);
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
            // With the engines waiting, the pair's copies wait as well, to be
            // read side by side with the other voices' (readWaitingOscillators).
            const auto read1 = mix<0.995f, read2 = mix> 0.005f;
            const auto pairWaits = filterLater && call.enginesLater && parts.engines != nullptr;
            parts.oscillatorsWaiting =
                renderTambrelPair (voice, read1, read2, frame.brightness, frame.warmthTone, frame.morphFlux, pulse, o1,
                                   o2, pairWaits ? &parts.oscillators : nullptr);
            parts.oscillators.mix = mix;
        }

        g.s = (o2 * mix + (1.0f - mix) * o1) * 0.85f;
    }

    // With the filter section waiting, the engines' sines and mix wait as well.
    auto* const enginesWaiting = filterLater && call.enginesLater ? parts.engines : nullptr;
    const auto source = chain.runEngines
                            ? runEngines (voice, chain, frame, shared, w, needs, g, f, sampleIndex, call.wavetablePitch,
                                          call.wavetablePitchSample, enginesWaiting, parts.lane)
                            : g.s;

    // Voice noise through its own colour low-pass, and the breath.
    float noise = 0.0f, breath = 0.0f;
    if (!chain.saver)
    {
        float n = 0.0f;
        if (vm.whiteNoiseMix > 0.00001f)
            n += vm.whiteNoiseMix * getNextWhiteNoiseSample();
        if (vm.pinkNoiseMix > 0.00001f)
            n += vm.pinkNoiseMix * getNextPinkNoiseSample();
        noise = colourVoiceNoise (voice, n, vm, call.modulation.noiseFilterModulated, chain.noiseCoefficient, sr);

        if (chain.breathOn)
        {
            const auto white = getNextWhiteNoiseSample();
            breath = (0.56f * white + 0.44f * getNextPinkNoiseSample()) * chain.breathLevel;
        }
    }

    auto filterInput = (source + noise + breath) * 1.1f;
    if (enginesWaiting != nullptr)
        enginesWaiting->noise[parts.lane] = noise + breath;
    const auto x = filterLater ? 0.0f : processFilterSection (voice, filterInput, call.filter, vm, shared, updateDue);

    parts.filterWaiting = false;
    parts.enginesWaiting = false;
    parts.removed = stepAmplitudeStage (voice, chain, ampEnvelope, sounding);
    if (parts.removed)
    {
        // Its output goes unheard, but what the reset keeps (the filters'
        // settings) moves on as it would have.
        if (filterLater)
        {
            if (parts.filter->targetsWaiting)
                finishFilterTargets (voice, call.filter, parts.filter->targets);
            if (enginesWaiting != nullptr)
            {
                auto& powers = enginesWaiting->stepPowers;
                powers[parts.lane] = std::exp2 (enginesWaiting->stepExponents[parts.lane]);
                powers[engineLanesMax + parts.lane] =
                    std::exp2 (enginesWaiting->stepExponents[engineLanesMax + parts.lane]);
                stepEngineSineLanes (voice, chain, *enginesWaiting, parts.lane);
                readWaitingOscillatorPair (parts, unisonKernels, *enginesWaiting);
                filterInput = mixEngineLane (*enginesWaiting, chain.engineShares, parts.lane);
            }
            processFilterSection (voice, filterInput, call.filter, vm, shared, updateDue);
        }
        voice.reset();
        return;
    }
    parts.filterWaiting = filterLater;
    parts.enginesWaiting = enginesWaiting != nullptr;
    if (filterLater)
        recordWaitingFilterSection (*parts.filter, voice, filterInput, call.filter, vm, shared, updateDue);

    const auto shimmerStep = advanceTailPhases (voice, chain, shared, vm, f, sr);

    parts.x = x;
    parts.ampEnvelope = ampEnvelope;
    parts.layered = !chain.saver;
    parts.readsWaiting = false;

    const auto tailBatch = !chain.saver && !EngineMath::reference;
    const auto depth = chain.wobbleDepth + (frame.classic ? 0.0f : 0.01f * vm.internalMotion1);
    parts.tailsWaiting = tailBatch && readLater && call.tailsLater;
    if (parts.tailsWaiting)
    {
        recordTailStep (voice, chain, driftPhase, depth, shimmerStep, parts.tail);
    }
    else
    {
        float tailSines[4] = {};
        if (tailBatch)
            takeTailSines (voice, driftPhase, tailSines);
        if (frame.breathe)
            parts.breathing = 0.91f + 0.09f * (tailBatch ? tailSines[breathingSine]
                                                         : sineOfDouble (breathingAngle (voice, driftPhase)));

        if (chain.saver)
        {
            voice.smoothedLayerSum *= chain.saverLayerDecay;
            return;
        }

        const auto sway = tailBatch ? tailSines[swaySine] : sineOfDouble (swayAngle (voice));
        parts.wobble = 1.0f + sway * depth;
        parts.tails = renderTails (voice, chain, tailBatch, tailSines, shimmerStep);
    }

    // Hidden and morph layers, on the voice's own macros: the call's frame with
    // the voice's macros (makeVoiceMacroFrame), only the fields the layers read.
    const auto lf = layerFrameFrom (vm, frame);
    const auto& ls = morphLayerSettings (call.chain.layerPatch, lf, sr);
    const auto lv = makeLayerVoice (voice, chain, shared, f, sr);
    const auto layersLater = readLater && call.layersLater;
    runHiddenLayers (voice, chain, ls, lv, vm, patch, layersLater, parts);
    runMorphLayers (voice, chain, frame, ls, lv, vm, layersLater, parts);
}

//==============================================================================
namespace corvessa
{
namespace
{
CORVESSA_FAST_INLINE float finishVoice (PadVoice& voice, const VoiceChainCall& chain, const MacroFrame& frame,
                                        VoiceSampleParts& parts) noexcept
{
    if (parts.removed)
        return 0.0f;

    float layers = 0.0f, wobble = 1.0f;
    if (parts.layered)
    {
        if (parts.tailsWaiting)
            finishTails (chain, frame, parts);
        wobble = parts.wobble;

        float hidden = 0.0f;
        if (parts.auraOn)
            hidden += parts.auraGain * parts.auraValue;
        if (parts.glowOn)
            hidden += parts.glowGain * parts.glowValue;
        if (parts.airTextureOn)
            hidden += parts.airTexture;

        const auto layerPart = parts.ampEnvelope * parts.morph + parts.air;
        const auto tailPart = parts.ampEnvelope * parts.tails + hidden;
        const auto compression = layerCompressionFactor (layerPart, tailPart, frame.dive, frame.driveAmount);
        const auto target = parts.motion * (layerPart + tailPart) * compression;

        voice.smoothedLayerSum += (target - voice.smoothedLayerSum) * chain.layerSmoothing;
        layers = frame.classic ? target : voice.smoothedLayerSum;
    }

    // Onset ramp, level, breathing, the carry of a stolen note, DC blocker.
    voice.onsetGain = clamp01 (voice.onsetGain + chain.onsetStep);

    auto out = (chain.saver ? 0.92f * parts.x : parts.x * wobble + layers) * voice.level;
    if (frame.breathe)
        out *= parts.breathing;
    out *= voice.onsetGain;

    if (std::abs (voice.stealCarry) > 0.000001f)
    {
        out += voice.stealCarry;
        voice.stealCarry *= chain.stealCarryDecay;
    }

    const auto y = blockVoiceDc (voice, out, chain.dcPole) * voiceSideGain;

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

namespace
{
// The engines' source of a pair its read has left sums in: the copies' mean
// level, the two oscillators mixed.
void putOscillatorSource (const VoiceSampleParts& part, EngineLanes& lanes) noexcept
{
    const auto& pair = part.oscillators;
    const auto scale = std::sqrt ((float) pair.copies);
    const auto o1 = pair.sums[0] / scale, o2 = pair.sums[1] / scale;
    lanes.source[part.lane] = (o2 * pair.mix + (1.0f - pair.mix) * o1) * 0.85f;
}
} // namespace

void readWaitingOscillatorPair (VoiceSampleParts& part, const UnisonKernels& kernels, EngineLanes& lanes) noexcept
{
    if (!part.oscillatorsWaiting)
        return;
    part.oscillatorsWaiting = false;
    auto& pair = part.oscillators;
    kernels.readShapedPair (pair.reads, pair.copies, pair.sums);
    putOscillatorSource (part, lanes);
}

void readWaitingOscillators (VoiceSampleParts* parts, int count, const UnisonKernels& kernels,
                             EngineLanes& lanes) noexcept
{
    // Every waiting pair in one call of the kernel, then each source into its lane.
    std::array<UnisonPairRead*, engineLanesMax> waiting;
    int numWaiting = 0;
    for (int k = 0; k < count; ++k)
        if (parts[k].oscillatorsWaiting)
            waiting[(size_t) numWaiting++] = &parts[k].oscillators;
    kernels.readShapedPairs (waiting.data(), numWaiting);
    for (int k = 0; k < count; ++k)
        if (parts[k].oscillatorsWaiting)
        {
            parts[k].oscillatorsWaiting = false;
            putOscillatorSource (parts[k], lanes);
        }
}

void stepWaitingEngineSines (PadVoice* const* voices, VoiceSampleParts* parts, int count, const EngineKernels& kernels,
                             EngineLanes& lanes, const VoiceChainCall& chain) noexcept
{
    kernels.exp2Of (lanes.stepExponents, lanes.stepPowers, count);
    kernels.exp2Of (lanes.stepExponents + engineLanesMax, lanes.stepPowers + engineLanesMax, count);
    for (int k = 0; k < count; ++k)
        if (parts[k].enginesWaiting)
            stepEngineSineLanes (*voices[k], chain, lanes, parts[k].lane);
}

void mixWaitingEngines (VoiceSampleParts* parts, int count, const EngineKernels& kernels, EngineLanes& lanes,
                        const EngineMixTable& table) noexcept
{
    kernels.mixEngines (lanes, table, morphBankForReading()[0].data(), count);
    for (int k = 0; k < count; ++k)
        if (parts[k].enginesWaiting)
            parts[k].filter->input = lanes.filterInput[parts[k].lane];
}

void takeWaitingTailSines (VoiceSampleParts* parts, int count, const TailKernels& kernels) noexcept
{
    constexpr int perVoice = TailStep::count, trianglesPerVoice = TailStep::triangleCount;
    constexpr int maxVoices = 32;
    alignas (64) double angles[maxVoices * perVoice];
    alignas (64) float sines[maxVoices * perVoice];
    alignas (64) double triangleAngles[maxVoices * trianglesPerVoice];
    alignas (64) float triangles[maxVoices * trianglesPerVoice];

    // Every voice's angles one after another, at most 32 voices a call. On
    // the side-by-side path all but the voices freed this sample wait: taking
    // those few sines as well (of angles left from an earlier sample, or 0)
    // costs less than sorting them out.
    for (int first = 0; first < count; first += maxVoices)
    {
        const auto n = juce::jmin (count - first, maxVoices);
        for (int i = 0; i < n; ++i)
        {
            const auto& tail = parts[first + i].tail;
            std::copy_n (tail.angles, perVoice, angles + i * perVoice);
            std::copy_n (tail.triangleAngles, trianglesPerVoice, triangleAngles + i * trianglesPerVoice);
        }

        kernels.sinesOf (angles, sines, n * perVoice);
        kernels.trianglesOf (triangleAngles, triangles, n * trianglesPerVoice);

        for (int i = 0; i < n; ++i)
        {
            auto& tail = parts[first + i].tail;
            std::copy_n (sines + i * perVoice, perVoice, tail.sines);
            std::copy_n (triangles + i * trianglesPerVoice, trianglesPerVoice, tail.triangles);
        }
    }
}

namespace
{
// The layers' memory of lane k into the lanes (the noise layers' filters and
// the texture's phase, the harmonic layer's and the glow's phases), and back
// into its voice.
void loadLayerColumn (LayerLaneSet& lanes, size_t k, const PadVoice& voice) noexcept
{
    const auto& state = voice.auxState;
    auto& l = lanes.noise;
    l.textureSlow[k] = state[AuxStateSlot::textureSlow];
    l.textureBand[k] = state[AuxStateSlot::textureBand];
    l.airFirst[k] = state[AuxStateSlot::airFirst];
    l.airSecond[k] = state[AuxStateSlot::airSecond];
    l.airTextureFirst[k] = state[AuxStateSlot::airTextureFirst];
    l.airTextureSecond[k] = state[AuxStateSlot::airTextureSecond];
    l.texturePhase[k] = voice.auxPhase3;
    lanes.harmonic.phase[k] = voice.layerPhases[LayerPhaseSlot::harmonic];
    lanes.glow.phase[k] = voice.layerPhases[LayerPhaseSlot::glow];
}

void storeLayerColumn (const LayerLaneSet& lanes, size_t k, PadVoice& voice) noexcept
{
    auto& state = voice.auxState;
    const auto& l = lanes.noise;
    state[AuxStateSlot::textureSlow] = l.textureSlow[k];
    state[AuxStateSlot::textureBand] = l.textureBand[k];
    state[AuxStateSlot::airFirst] = l.airFirst[k];
    state[AuxStateSlot::airSecond] = l.airSecond[k];
    state[AuxStateSlot::airTextureFirst] = l.airTextureFirst[k];
    state[AuxStateSlot::airTextureSecond] = l.airTextureSecond[k];
    voice.auxPhase3 = l.texturePhase[k];
    voice.layerPhases[LayerPhaseSlot::harmonic] = lanes.harmonic.phase[k];
    voice.layerPhases[LayerPhaseSlot::glow] = lanes.glow.phase[k];
}

// The owners' memory back into those of them that still run (a voice freed
// meanwhile keeps its reset state); the lanes then hold no one's.
void releaseLayerLanes (LayerLaneSet& l) noexcept
{
    for (int c = 0; c < l.numOwners; ++c)
        if (auto* voice = static_cast<PadVoice*> (l.owners[(size_t) c]); voice != nullptr && voice->active)
            storeLayerColumn (l, (size_t) c, *voice);
    l.numOwners = 0;
}

// Makes lane k hold the memory of the voice parts[k] stepped this sample. A
// voice freed in its pass stepped nothing: its lane is no one's.
void holdLayerLanes (LayerLaneSet& l, const VoiceSampleParts* parts, int count) noexcept
{
    const auto voiceOf = [&] (int k) { return parts[k].removed ? nullptr : l.voiceAt[(size_t) k]; };
    bool same = count == l.numOwners;
    for (int k = 0; k < count && same; ++k)
        same = voiceOf (k) == l.owners[(size_t) k];
    if (same)
        return;

    releaseLayerLanes (l);
    for (int k = 0; k < count; ++k)
    {
        auto* voice = voiceOf (k);
        l.owners[(size_t) k] = voice;
        if (voice != nullptr)
            loadLayerColumn (l, (size_t) k, *static_cast<const PadVoice*> (voice));
    }
    l.numOwners = count;
}

// The reads waiting in the lanes: every layer's, the glow's with them.
void readLayerLanes (VoiceSampleParts* parts, int count, const LayerKernels& kernels, LayerLaneSet& lanes) noexcept
{
    // Which lanes some voice waits on this sample.
    bool anyCore = false, anyHarmonic = false, anyGranular = false, anyGlow = false;
    bool anyTexture = false, anyAir = false, anyAirTexture = false;
    for (int i = 0; i < count; ++i)
    {
        const auto& p = parts[i];
        if (!p.readsWaiting)
            continue;
        anyGlow = anyGlow || (p.glowOn && p.lanes != nullptr);
        anyCore = anyCore || p.coreWaiting;
        anyHarmonic = anyHarmonic || p.harmonicWaiting;
        anyGranular = anyGranular || p.granularWaiting;
        anyTexture = anyTexture || p.textureWaiting;
        anyAir = anyAir || p.airWaiting;
        anyAirTexture = anyAirTexture || p.airTextureWaiting;
    }

    const auto* bank = morphBankForReading()[0].data();
    float cores[layerLanesMax], harmonics[layerLanesMax], grains[layerLanesMax], glows[layerLanesMax];
    float textures[layerLanesMax], airs[layerLanesMax], airTextures[layerLanesMax];
    const auto anyNoise = anyTexture || anyAir || anyAirTexture;
    if (anyHarmonic || anyGlow || anyNoise)
        holdLayerLanes (lanes, parts, count);
    if (anyCore)
    {
        lanes.core.count = count;
        kernels.readCore (lanes.core, lanes.voice, bank, cores);
    }
    if (anyHarmonic)
    {
        lanes.harmonic.count = count;
        kernels.stepHarmonic (lanes.harmonic, lanes.voice, harmonics);
    }
    if (anyGranular)
    {
        lanes.granular.count = count;
        kernels.readGranular (lanes.granular, lanes.voice, bank, grains);
    }
    if (anyGlow)
    {
        lanes.glow.count = count;
        kernels.stepGlow (lanes.glow, lanes.voice, glows);
    }
    if (anyNoise)
    {
        auto& noise = lanes.noise;
        noise.count = count;
        noise.texture = anyTexture;
        noise.air = anyAir;
        noise.airTexture = anyAirTexture;
        kernels.stepNoiseLayers (noise, textures, airs, airTextures);
    }

    // The morph layers add in their one-by-one order: core, harmonic, granular, texture.
    for (int i = 0; i < count; ++i)
    {
        auto& p = parts[i];
        if (!p.readsWaiting)
            continue;
        if (p.glowOn && p.lanes != nullptr)
            p.glowValue = glows[i];
        if (p.coreWaiting || p.harmonicWaiting || p.granularWaiting || p.textureWaiting)
        {
            const auto core = p.coreWaiting ? cores[i] : 0.0f;
            const auto harmonic = p.harmonicWaiting ? harmonics[i] : 0.0f;
            const auto grain = p.granularWaiting ? grains[i] : 0.0f;
            const auto texture = p.textureWaiting ? textures[i] : 0.0f;
            p.morph = (((core + harmonic) + grain) + texture) + p.morph;
        }
        if (p.airWaiting)
            p.air = airs[i];
        if (p.airTextureWaiting)
            p.airTexture = p.airTextureGain * airTextures[i];
    }
}

// The aura's steps and reads waiting in its lanes, all voices at once; the
// lanes of voices that do not wait are silenced first, and the sounding
// voices' phases written back. A voice freed this sample stepped nothing: its
// lane and its part still hold an earlier sample's, whose phase pointers may
// now lead to another voice.
void readAuraLanes (VoiceSampleParts* parts, int count, SimdLevel level, AuraLanes& aura) noexcept
{
    static_assert (auraLanesMax >= layerLanesMax);
    const auto waits = [] (const VoiceSampleParts& p) { return p.readsWaiting && p.auraOn && !p.removed; };
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        const auto& p = parts[i];
        if (waits (p))
            any = true;
        else
            aura.amount[(size_t) i] = 0.0f;
    }
    if (!any)
        return;

    if (aura.kernels == nullptr || aura.kernels->level != level)
        aura.kernels = &getAuraKernels (level);
    float values[layerLanesMax];
    aura.count = count;
    aura.kernels->stepAndRead (aura, values);
    for (int i = 0; i < count; ++i)
    {
        const auto k = (size_t) i;
        if (aura.amount[k] > 0.0f)
        {
            *aura.phaseAAt[k] = aura.phaseA[k];
            *aura.phaseBAt[k] = aura.phaseB[k];
        }
        if (waits (parts[i]))
            parts[i].auraValue = values[i];
    }
}
} // namespace

void storeLayerLanes (LayerLaneSet& lanes) noexcept
{
    releaseLayerLanes (lanes);
    // The next call's settings count their generations afresh.
    lanes.noise.generation.fill (0u);
    lanes.core.generation.fill (0u);
    lanes.granular.generation.fill (0u);
    lanes.harmonic.generation.fill (0u);
    lanes.glow.generation.fill (0u);
    lanes.aura.generation.fill (0u);
}

void readWaitingLayers (VoiceSampleParts* parts, int count, const LayerKernels& kernels, LayerLaneSet& lanes) noexcept
{
    count = juce::jmin (count, layerLanesMax);

    // The layers of all the voices at once, where they wait in lanes (the
    // parts of a sample either all have lanes or none has); the glow's read
    // with them.
    const auto inLanes = count > 0 && parts[0].lanes != nullptr;
    if (inLanes)
        readLayerLanes (parts, count, kernels, lanes);
    if (count > 0 && parts[0].auraLanes != nullptr)
        readAuraLanes (parts, count, kernels.level, *parts[0].auraLanes);

    // The glow's steps where no lanes were given, in groups of four; a silent
    // step reads 0 and takes no lane.
    const auto readAll = [parts, count] (auto on, auto step, auto value, auto read4)
    {
        using Step = std::remove_reference_t<decltype (step (parts[0]))>;
        const Step* steps[4] = {};
        float* values[4] = {};
        float read[4] = {};
        int n = 0;
        const auto flush = [&]
        {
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

    // The glow's steps wait here only where no lanes were given.
    if (!inLanes)
        readAll ([] (VoiceSampleParts& p) { return p.glowOn && p.lanes == nullptr; },
                 [] (VoiceSampleParts& p) -> GlowStep& { return p.glow; },
                 [] (VoiceSampleParts& p) -> float& { return p.glowValue; },
                 [] (const GlowStep* const(&s)[4], int n, float (&v)[4]) { readHiddenHarmonicGlow4 (s, n, v); });

    for (int i = 0; i < count; ++i)
        parts[i].readsWaiting = false;
}
} // namespace corvessa
