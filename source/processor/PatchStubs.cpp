// Patch and preset operations not built yet: each is replaced by its own source file.
#include "PluginProcessor.h"

void CorvessaAudioProcessor::syncParametersToCurrentPad() {}
void CorvessaAudioProcessor::applyPresetData (const PresetData& preset)
{
    const juce::ScopedLock lock (getCallbackLock());
    currentPad = preset;
    pendingSeed = preset.seed;
    patchResetPending.store (true);
}
void CorvessaAudioProcessor::loadPresetFavouritesFromDisk() {}
void CorvessaAudioProcessor::reloadUserPresetsFromDisk() {}
void CorvessaAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void CorvessaAudioProcessor::setStateInformation (const void*, int) {}

CorvessaAudioProcessor::PresetData CorvessaAudioProcessor::captureCurrentPresetData() const { return currentPad; }
juce::ValueTree CorvessaAudioProcessor::presetDataToValueTree (const PresetData&) const { return juce::ValueTree ("CORVESSA_PRESET"); }
CorvessaAudioProcessor::PresetData CorvessaAudioProcessor::valueTreeToPresetData (const juce::ValueTree&) const { return {}; }
float CorvessaAudioProcessor::getFloatParameter (const juce::String&, float fallback) const { return fallback; }
bool CorvessaAudioProcessor::getBoolParameter (const juce::String&, bool fallback) const { return fallback; }
void CorvessaAudioProcessor::setFloatParameter (const juce::String&, float) {}
void CorvessaAudioProcessor::setBoolParameter (const juce::String&, bool) {}

#include "NoiseLimit.h"
void corvessa::enforcePresetNoiseAmountLimit (PresetData&) {}
