/*
 * Runs the pad's effect chain on each audio block and resets its state. resolveEffectParameters
 * looks up the raw parameter values once; buildEffectFrame reads them every block, falling back to
 * the current pad's stored values when a pointer is null, and merges them with the modulation
 * sources into one frame that the stages read. processPadEffects then runs saturation, chorus, the
 * stereo-only stages, the delay and the reverb in that order. resetEffectState empties every
 * stage's buffers and phases and reseeds the smoothed values from the current pad, so smoothing
 * starts at the pad's settings instead of gliding from the defaults.
 */
#include "EffectMath.h"
#include "PadEngine.h"
#include "Reverb.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
// A null pointer, meaning the ID was not found in the state, yields the pad's stored value
// instead.
float readRaw (const std::atomic<float>* parameter, float fallback) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : fallback;
}

// Switches are stored as floats and count as on from 0.5 up: 0.5 gives true and 0.49 gives false.
bool readRawSwitch (const std::atomic<float>* parameter, bool fallback) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) >= 0.5f : fallback;
}

// Fills in place without resizing, so clearing a buffer never allocates.
template <typename Vector> void zeroFill (Vector& v) { std::fill (v.begin(), v.end(), 0.0f); }

constexpr double pi = juce::MathConstants<double>::pi;
} // namespace

// Each ID is looked up only here, so the per-block reads need no string lookup. An ID missing from
// the state leaves its pointer null.
corvessa::EffectParameterPointers
CorvessaAudioProcessor::resolveEffectParameters (juce::AudioProcessorValueTreeState& state)
{
    corvessa::EffectParameterPointers p;
    p.chorusAmount = state.getRawParameterValue ("chorusAmount");
    p.ensembleAmount = state.getRawParameterValue ("ensembleAmount");
    p.dimensionAmount = state.getRawParameterValue ("dimensionAmount");
    p.reverbAmount = state.getRawParameterValue ("reverbAmount");
    p.chorus = state.getRawParameterValue ("chorus");
    p.ensemble = state.getRawParameterValue ("ensemble");
    p.dimension = state.getRawParameterValue ("dimension");
    p.reverb = state.getRawParameterValue ("reverb");
    return p;
}

// `mode` is passed straight through to deriveEffectFrame. processPadEffects supplies it from
// getPerformanceMode.
corvessa::EffectFrame CorvessaAudioProcessor::buildEffectFrame (int mode) const
{
    const auto& p = effectParameters;

    corvessa::EffectRawSettings raw;
    raw.chorusAmount = readRaw (p.chorusAmount, currentPad.chorusAmount);
    raw.ensembleAmount = readRaw (p.ensembleAmount, currentPad.ensembleAmount);
    raw.dimensionAmount = readRaw (p.dimensionAmount, currentPad.dimensionAmount);
    raw.reverbAmount = readRaw (p.reverbAmount, currentPad.reverbAmount);
    raw.chorus = readRawSwitch (p.chorus, currentPad.chorus);
    raw.ensemble = readRawSwitch (p.ensemble, currentPad.ensemble);
    raw.dimension = readRawSwitch (p.dimension, currentPad.dimension);
    raw.reverb = readRawSwitch (p.reverb, currentPad.reverb);

    // The voices are scanned only when a route asks for one of their sources.
    corvessa::EffectVoiceSources voiceSources;
    if (corvessa::effectRoutesNeedVoices (currentPad))
        voiceSources = engine->getEffectVoiceSources();

    // Each source value comes from the engine's LFO phases, random values and drift phase.
    // sumEffectRoutes then totals the route amounts before deriveEffectFrame combines them with
    // the raw settings.
    const auto sources = corvessa::computeEffectSourceValues (
        currentPad, engine->getLfoPhases(), engine->getRandomSourceValues(), engine->getDriftPhase(), voiceSources);
    return corvessa::deriveEffectFrame (mode, raw, currentPad, corvessa::sumEffectRoutes (currentPad, sources));
}

void CorvessaAudioProcessor::processPadEffects (juce::AudioBuffer<float>& buffer)
{
    // An empty buffer returns before the frame is built, so no effect state advances.
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return;

    const auto frame = buildEffectFrame (getPerformanceMode());
    // Mono buffers get only chorus, delay and reverb. Saturation, ensemble, dimension and
    // sparkle/glow all need two channels.
    const auto stereo = buffer.getNumChannels() >= 2;

    if (stereo && corvessa::isSaturationWanted (frame))
        applyEffectSaturation (buffer);

    processEffectChorus (buffer, frame);

    if (stereo)
    {
        processEnsemble (buffer, frame);
        processDimension (buffer, frame);
        processSparkleGlow (buffer, frame);
    }

    // While rich effects are off, this runs every block. Ensemble and dimension mixes and all
    // sparkle/glow state restart from zero when rich effects come back.
    if (!frame.rules.richEffects)
        resetSaverEffectState();

    // A delay switched off (or dropped by a saver mode) starts from silence when it returns.
    // Switched off, it first runs on while its echoes fade out; a saver mode drops it at once.
    const auto delayAudible = delayState.glideWet > 0.001f;
    // Example: the delay is switched off while glideWet is 0.3 under rich effects, so it keeps
    // running. Once glideWet drops to 0.001 or below, delayRuns turns false and the lines are
    // cleared. Under a saver mode delayRuns simply follows delayOn.
    const auto delayRuns = frame.delayOn || (frame.rules.richEffects && delayState.wasOn && delayAudible);
    // Clearing happens once, on the block where the delay stops running, not on every block while
    // it stays off.
    if (!delayRuns && delayState.wasOn)
        clearDelayState();
    delayState.wasOn = delayRuns;

    // Processing needs either a target wet above 0.001 or a glide still audible.
    if (delayRuns && (frame.delayWet > 0.001f || delayAudible))
        processDelay (buffer, frame);
    else if (delayRuns)
        delayState.skipped = true; // on at a mix near 0: the lines keep their echoes

    // Reverb comes last and is called on every non-empty block, mono or stereo.
    processEffectReverb (buffer, frame);
}

// Resets the lines, the wow and glide values and the filter state; resumeProgress goes to 1. wasOn
// is left to the caller.
void CorvessaAudioProcessor::clearDelayState()
{
    for (auto& line : delayLines)
        line.reset();

    delayState.wowPhase = 0.0;
    delayState.glideSamples = 0.0;
    delayState.glideSamplesB = 0.0;
    delayState.glideWow = 0.0f;
    delayState.glideWet = 0.0f;
    delayState.lastPushed.fill (0.0f);
    delayState.resumeProgress = 1.0f;
    delayState.skipped = false;
    delayState.state.fill (0.0f);
}

// Only the ensemble and dimension mixes plus sparkle/glow state and phases are reset; delay
// buffers and smoothed parameters are kept. phaseB restarts 0.29 pi ahead of phaseA.
void CorvessaAudioProcessor::resetSaverEffectState()
{
    ensemble.smoothedMix = 0.0f;
    dimension.smoothedMix = 0.0f;

    sparkleGlow.sparkleMix = 0.0f;
    sparkleGlow.glowMix = 0.0f;
    sparkleGlow.state.fill (0.0f);
    sparkleGlow.phaseA = 0.0;
    sparkleGlow.phaseB = 0.29 * pi;
}

void CorvessaAudioProcessor::resetEffectState()
{
    // chorusBlendNow is set to -1, a value outside the 0 to 1 range.
    chorus.reset();
    chorusRan = chorusStale = false;
    chorusBlendNow = -1.0f;
    saturationLow.fill (0.0f);
    saturationMid.fill (0.0f);

    zeroFill (ensemble.bufferL);
    zeroFill (ensemble.bufferR);
    ensemble.writeIndex = 0;
    ensemble.phaseA = 0.0;
    // The ensemble's second phase starts 0.37 pi ahead of its first, and the dimension's (below)
    // starts 0.61 pi ahead.
    ensemble.phaseB = 0.37 * pi;
    ensemble.extra = 0.0;
    ensemble.smoothedRate = currentPad.ensembleRate;
    ensemble.smoothedDepth = currentPad.ensembleDepth;
    ensemble.smoothedSpread = currentPad.ensembleSpread;
    ensemble.smoothedMix = 0.0f;
    ensemble.state.fill (0.0f);

    zeroFill (dimension.bufferA);
    zeroFill (dimension.bufferB);
    dimension.writeIndex = 0;
    dimension.phaseA = 0.0;
    dimension.phaseB = 0.61 * pi;
    dimension.smoothedRate = currentPad.dimensionRate;
    dimension.smoothedDepth = currentPad.dimensionDepth;
    dimension.smoothedSpread = currentPad.dimensionSpread;
    dimension.smoothedTone = currentPad.dimensionTone;
    dimension.smoothedMix = 0.0f;
    dimension.state.fill (0.0f);

    sparkleGlow.sparkleAmount = currentPad.sparkleAmount;
    sparkleGlow.sparkleColor = currentPad.sparkleColor;
    sparkleGlow.sparkleMotion = currentPad.sparkleMotion;
    sparkleGlow.glowAmount = currentPad.glowAmount;
    sparkleGlow.glowWarmth = currentPad.glowWarmth;
    sparkleGlow.glowBloom = currentPad.glowBloom;
    // Mixes, sparkle/glow state and phases go through the same reset used for saver modes.
    resetSaverEffectState();

    clearDelayState();
    // With wasOn false, the next processPadEffects sees no on-to-off change and does not clear the
    // lines a second time.
    delayState.wasOn = false;

    corvessa::clearPreReverbState (preReverb);
    preReverb.fullReverbRan = false;
    reverb.reset();
}
