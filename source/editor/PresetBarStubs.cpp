// Placeholder definitions of the preset bar's operations, which are not built
// yet: the bar is drawn but does nothing. Building an operation for real
// means deleting its definition here.
#include "editor/PluginEditor.h"

void CorvessaAudioProcessorEditor::refreshPresetControls() {}
void CorvessaAudioProcessorEditor::updatePresetFavouriteButton() {}
void CorvessaAudioProcessorEditor::stepVisiblePreset (int) {}
void CorvessaAudioProcessorEditor::loadSelectedPreset() {}
void CorvessaAudioProcessorEditor::saveCurrentPreset() {}
void CorvessaAudioProcessorEditor::loadPresetFromDisk() {}
