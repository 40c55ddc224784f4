#include "processor/PluginProcessor.h"

// Stands in for source/editor/EditorHook.cpp in builds without the editor's
// sources (CORVESSA_BUILD_EDITOR=OFF): the sanitizer runs check the engine,
// processor and preset code, and a host asking them for an editor gets none.
bool CorvessaAudioProcessor::hasEditor() const { return false; }

juce::AudioProcessorEditor* CorvessaAudioProcessor::createEditor() { return nullptr; }
