/*
 * Passes the processor's voice, modulation, noise and telemetry calls on to the engine it owns and
 * returns the engine's results unchanged. Only the panic does more: it also resets the processor's
 * effects after the engine's voices. The two modulation readouts at the end go to free estimate
 * functions, which read the processor's estimate and macro parameter sets alongside the engine.
 * Every call here dereferences engine, so none of them may run before the engine exists.
 */
#include "PluginProcessor.h"

#include "engine/PadEngine.h"

// The engine's entry points under the names the processor has always given
// them: each passes straight through to the engine (the panic also resets the
// effects, which the processor owns).

void CorvessaAudioProcessor::panicPadVoices()
{
    // The voices stop first, and then the effect state is reset from the running patch, so the
    // tails of the silenced voices do not carry on. takePendingPatch, the classic switch and
    // setStateInformation all go through here.
    engine->panicPadVoices();
    resetEffectState();
}

void CorvessaAudioProcessor::startPadVoice (int key, float velocity) { engine->startPadVoice (key, velocity); }
void CorvessaAudioProcessor::releasePadVoice (int key) { engine->releasePadVoice (key); }
// renderVoicesBetweenEvents calls this with a view over the stretch between two MIDI events, which
// is not necessarily the whole block.
void CorvessaAudioProcessor::renderPadVoices (juce::AudioBuffer<float>& buffer) { engine->renderPadVoices (buffer); }
void CorvessaAudioProcessor::publishEnvelopeTelemetry() { engine->publishEnvelopeTelemetry(); }
void CorvessaAudioProcessor::publishStoppedEngineTelemetry() { engine->publishStoppedEngineTelemetry(); }
void CorvessaAudioProcessor::updateVoicePhaseDelta (PadVoice& voice) { engine->updateVoicePhaseDelta (voice); }
void CorvessaAudioProcessor::syncVoiceFiltersFromPad (bool glide) { engine->syncVoiceFiltersFromPad (glide); }
void CorvessaAudioProcessor::setVoiceFilters (float cutoff, float resonance)
{
    engine->setVoiceFilters (cutoff, resonance);
}

// startVoices is true from processBlock. It is false from processBlockBypassed, where only the
// note state follows the MIDI.
void CorvessaAudioProcessor::handleNoteEvent (const juce::MidiMessage& message, bool startVoices)
{
    engine->handleNoteEvent (message, startVoices);
}

float CorvessaAudioProcessor::getCutTailDecay() const noexcept { return engine->getCutTailDecay(); }
// Mixes in the dying sound left by the last cut-off. processBlock calls it after the mute and
// fade, and the bypassed path calls it into a cleared buffer.
void CorvessaAudioProcessor::addCutTail (juce::AudioBuffer<float>& buffer) { engine->addCutTail (buffer); }

float CorvessaAudioProcessor::renderClassicTambrelOscillator (PadVoice& voice, bool second, float a, float b,
                                                              float pulseMod)
{
    return engine->renderClassicTambrelOscillator (voice, second, a, b, pulseMod);
}

float CorvessaAudioProcessor::renderTambrelOscillator (PadVoice& voice, bool second, float a, float b, float brightness,
                                                       float warmthTone, float morphFlux, float pulseMod)
{
    return engine->renderTambrelOscillator (voice, second, a, b, brightness, warmthTone, morphFlux, pulseMod);
}

float CorvessaAudioProcessor::renderVoiceSample (PadVoice& voice, corvessa::VoiceRenderCall& call,
                                                 const corvessa::SharedModulation& shared, int sampleIndex,
                                                 bool& sounding)
{
    return engine->renderVoiceSample (voice, call, shared, sampleIndex, sounding);
}

void CorvessaAudioProcessor::beginVoiceSample (PadVoice& voice, corvessa::VoiceRenderCall& call,
                                               const corvessa::SharedModulation& shared, int sampleIndex,
                                               bool& sounding, corvessa::VoiceSampleParts& parts)
{
    engine->beginVoiceSample (voice, call, shared, sampleIndex, sounding, parts);
}

corvessa::MacroFrame CorvessaAudioProcessor::buildMacroFrame() const { return engine->buildMacroFrame(); }

corvessa::ModulationCall
CorvessaAudioProcessor::beginModulationCall (const corvessa::MacroFrame& frame, int performanceMode,
                                             bool anyLayerEnabled,
                                             const std::array<float, corvessa::numMatrixRoutes>* heard) const
{
    return engine->beginModulationCall (frame, performanceMode, anyLayerEnabled, heard);
}

corvessa::SharedModulation CorvessaAudioProcessor::stepModulationSources (corvessa::ModulationCall& call,
                                                                          const corvessa::MacroFrame& frame,
                                                                          int sampleIndex)
{
    return engine->stepModulationSources (call, frame, sampleIndex);
}

// Because these are noexcept, an exception thrown by the engine call ends the program instead of
// reaching the caller.
float CorvessaAudioProcessor::getNextWhiteNoiseSample() noexcept { return engine->getNextWhiteNoiseSample(); }
float CorvessaAudioProcessor::getNextPinkNoiseSample() noexcept { return engine->getNextPinkNoiseSample(); }
void CorvessaAudioProcessor::reseedNoiseGenerators() { engine->reseedNoiseGenerators(); }
void CorvessaAudioProcessor::reseedRandomSources() { engine->reseedRandomSources(); }

//==============================================================================
CorvessaAudioProcessor::EnvelopeTelemetrySnapshot CorvessaAudioProcessor::getEnvelopeTelemetrySnapshot() const
{
    return engine->getEnvelopeTelemetrySnapshot();
}

CorvessaAudioProcessor::LfoPhaseSnapshot CorvessaAudioProcessor::getLfoPhaseSnapshot() const
{
    return engine->getLfoPhaseSnapshot();
}

float CorvessaAudioProcessor::getMatrixModulationAmountForParameter (const juce::String& parameterId) const
{
    // Unlike the forwarders above, these readouts also need the processor's own
    // modulationEstimateParameters and macroParameters, so free functions compute them here, given
    // the engine.
    return corvessa::estimateMatrixModulation (modulationEstimateParameters, macroParameters, *engine, parameterId);
}

float CorvessaAudioProcessor::getModulationLedAmountForParameter (const juce::String& parameterId) const
{
    return corvessa::estimateModulationLed (modulationEstimateParameters, macroParameters, *engine, parameterId);
}
