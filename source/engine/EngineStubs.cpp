// Engine operations not built yet: each is replaced by its own source file.
#include "processor/PluginProcessor.h"

void CorvessaAudioProcessor::renderPadVoices (juce::AudioBuffer<float>&) {}
void CorvessaAudioProcessor::publishEnvelopeTelemetry() {}

// The modulation estimate for the editor is not built yet: nothing shows as modulated.
float CorvessaAudioProcessor::getModulationLedAmountForParameter (const juce::String&) const { return 0.0f; }
