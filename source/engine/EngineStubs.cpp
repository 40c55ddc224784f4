// Engine operations not built yet: each is replaced by its own source file.
#include "processor/PluginProcessor.h"

void CorvessaAudioProcessor::renderPadVoices (juce::AudioBuffer<float>&) {}
void CorvessaAudioProcessor::publishEnvelopeTelemetry() {}

// Effect stages not built yet: each passes the signal through unchanged.
void CorvessaAudioProcessor::processEnsemble (juce::AudioBuffer<float>&, const corvessa::EffectFrame&) {}
void CorvessaAudioProcessor::processDimension (juce::AudioBuffer<float>&, const corvessa::EffectFrame&) {}
void CorvessaAudioProcessor::processSparkleGlow (juce::AudioBuffer<float>&, const corvessa::EffectFrame&) {}
void CorvessaAudioProcessor::processDelay (juce::AudioBuffer<float>&, const corvessa::EffectFrame&) {}

// The modulation estimate for the editor is not built yet: nothing shows as modulated.
float CorvessaAudioProcessor::getModulationLedAmountForParameter (const juce::String&) const { return 0.0f; }
