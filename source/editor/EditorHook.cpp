#include "PluginEditor.h"
#include "processor/PluginProcessor.h"

// The processor's way to its editor lives beside the editor, so that a build
// without the editor's sources (the sanitizer runs) only swaps this file.
bool CorvessaAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* CorvessaAudioProcessor::createEditor() { return new CorvessaAudioProcessorEditor (*this); }
