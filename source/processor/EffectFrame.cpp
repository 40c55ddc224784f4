/*
 * Builds, once per block, the settings the effects chain runs on. resolveEffectParameters looks up
 * the eight raw parameter slots once, and buildEffectFrame reads them, falling back on the running
 * patch, together with the engine's modulation sources. processPadEffects hands the frame to the
 * effects object along with the engine's ping state, and resetEffectState restarts that object
 * from the running patch.
 */
#include "PluginProcessor.h"
#include "engine/PadEngine.h"

// The processor's side of the effects: the frame each block's chain hears,
// read from the parameters, the running patch, the modulation sources and the
// sounding voices, and the hand-over to the chain.

corvessa::EffectParameterPointers
CorvessaAudioProcessor::resolveEffectParameters (juce::AudioProcessorValueTreeState& state)
{
    // A pointer stays null when the state has no parameter of that id, and buildEffectFrame then
    // reads the patch's field instead.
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

corvessa::EffectFrame corvessa::buildEffectFrame (int mode, const EffectParameterPointers& p, const PresetData& patch,
                                                  const PadEngine& engine)
{
    EffectRawSettings raw;
    raw.chorusAmount = readOr (p.chorusAmount, patch.chorusAmount);
    raw.ensembleAmount = readOr (p.ensembleAmount, patch.ensembleAmount);
    raw.dimensionAmount = readOr (p.dimensionAmount, patch.dimensionAmount);
    raw.reverbAmount = readOr (p.reverbAmount, patch.reverbAmount);
    raw.chorus = readFlagOr (p.chorus, patch.chorus);
    raw.ensemble = readFlagOr (p.ensemble, patch.ensemble);
    raw.dimension = readFlagOr (p.dimension, patch.dimension);
    raw.reverb = readFlagOr (p.reverb, patch.reverb);

    // The voices are scanned only when a route asks for one of their sources.
    EffectVoiceSources voiceSources;
    // effectRoutesNeedVoices decides from the patch alone; when it is false, voiceSources keeps
    // its default values.
    if (effectRoutesNeedVoices (patch))
        voiceSources = engine.getEffectVoiceSources();

    const auto sources = computeEffectSourceValues (patch, engine.getLfoPhases(), engine.getRandomSourceValues(),
                                                    engine.getDriftPhase(), voiceSources);
    // The routes are summed from the source values computed just above, so the frame follows this
    // block's LFO phases, random values and drift.
    return deriveEffectFrame (mode, raw, patch, sumEffectRoutes (patch, sources));
}

void CorvessaAudioProcessor::processPadEffects (juce::AudioBuffer<float>& buffer)
{
    // An empty buffer, or one with no channels, leaves the effect state untouched.
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return;

    const auto frame = corvessa::buildEffectFrame (getPerformanceMode(), effectParameters, currentPad, *engine);
    effects.process (buffer, frame, currentPad, engine->getPingState());
}

void CorvessaAudioProcessor::resetEffectState() { effects.reset (currentPad); }
