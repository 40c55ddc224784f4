#include "PluginProcessor.h"
#include "engine/PadEngine.h"

// The processor's side of the effects: the frame each block's chain hears,
// read from the parameters, the running patch, the modulation sources and the
// sounding voices, and the hand-over to the chain.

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

corvessa::EffectFrame CorvessaAudioProcessor::buildEffectFrame (int mode) const
{
    const auto& p = effectParameters;

    corvessa::EffectRawSettings raw;
    raw.chorusAmount = corvessa::readOr (p.chorusAmount, currentPad.chorusAmount);
    raw.ensembleAmount = corvessa::readOr (p.ensembleAmount, currentPad.ensembleAmount);
    raw.dimensionAmount = corvessa::readOr (p.dimensionAmount, currentPad.dimensionAmount);
    raw.reverbAmount = corvessa::readOr (p.reverbAmount, currentPad.reverbAmount);
    raw.chorus = corvessa::readFlagOr (p.chorus, currentPad.chorus);
    raw.ensemble = corvessa::readFlagOr (p.ensemble, currentPad.ensemble);
    raw.dimension = corvessa::readFlagOr (p.dimension, currentPad.dimension);
    raw.reverb = corvessa::readFlagOr (p.reverb, currentPad.reverb);

    // The voices are scanned only when a route asks for one of their sources.
    corvessa::EffectVoiceSources voiceSources;
    if (corvessa::effectRoutesNeedVoices (currentPad))
        voiceSources = engine->getEffectVoiceSources();

    const auto sources = corvessa::computeEffectSourceValues (
        currentPad, engine->getLfoPhases(), engine->getRandomSourceValues(), engine->getDriftPhase(), voiceSources);
    return corvessa::deriveEffectFrame (mode, raw, currentPad, corvessa::sumEffectRoutes (currentPad, sources));
}

void CorvessaAudioProcessor::processPadEffects (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return;

    effects.process (buffer, buildEffectFrame (getPerformanceMode()), currentPad, engine->getPingState());
}

void CorvessaAudioProcessor::resetEffectState() { effects.reset (currentPad); }
