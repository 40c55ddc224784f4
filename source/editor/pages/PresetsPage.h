#pragma once

#include "editor/pages/PageShell.h"

class CorvessaAudioProcessorEditor;

namespace corvessa
{

// The Presets page (still a shell). It works with the editor's preset bar,
// hence the editor reference.
class PresetsPage : public PageShell
{
public:
    PresetsPage (CorvessaAudioProcessorEditor& editorToUse, CorvessaAudioProcessor& owner)
        : PageShell (owner, "PRESETS"), editor (editorToUse)
    {
    }

    // The editor calls these two, then repaints the page, whenever the preset
    // list may have changed and when the page is shown.
    void refreshCategories() {}
    void rebuildPresetList (bool reselectCurrent) { juce::ignoreUnused (reselectCurrent); }

private:
    [[maybe_unused]] CorvessaAudioProcessorEditor& editor;
};

} // namespace corvessa
