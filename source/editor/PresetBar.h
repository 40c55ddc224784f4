#pragma once

#include "editor/PresetBarModel.h"
#include "editor/PresetDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class CorvessaAudioProcessor;

namespace corvessa
{

// Shows a favourite star (the bar's or the Presets page's) in use when the
// running patch is listed; otherwise it is disabled and faded.
void showFavouriteStarUsable (juce::Component& star, bool usable);

// The preset bar at the bottom of the main page: "<" and ">" step through the
// shown list, a category box filters it, the preset box loads the chosen
// preset, the star marks the running preset as a favourite, and SAVE and LOAD
// open the file dialogs. The editor paints the panel, slot outlines and
// captions behind it; the bar itself draws nothing but its widgets.
//
// The bar keeps no preset state: every refresh rebuilds both boxes from the
// processor. It is refreshed by its own actions, by the Presets page and by
// the editor after the host restores a state; the editor does not otherwise
// poll the running preset.
class PresetBar : public juce::Component
{
public:
    explicit PresetBar (CorvessaAudioProcessor& processor);
    ~PresetBar() override;

    // The bar's bounds in main space below the subtitle label, whose bottom
    // edge is `subtitleBottom`: the widgets span x 185..733 and the bar's
    // local origin is the top of the stepper buttons.
    static juce::Rectangle<int> getBoundsBelow (int subtitleBottom) noexcept;
    void placeBelow (int subtitleBottom) { setBounds (getBoundsBelow (subtitleBottom)); }

    void resized() override;

    // Rebuilds both boxes from the processor (keeping the category while it is
    // still offered), selects the running preset when it is listed (else shows
    // the first entry without loading it), updates the star, then calls
    // onListsChanged.
    void refresh();

    // Shows the running preset's favourite mark on the star button.
    void updateFavouriteButton();

    // Moves the preset box by one entry (delta -1 or +1), wrapping, and loads it.
    void stepVisiblePreset (int delta);

    // Loads the preset of the preset box's selected entry, then refreshes.
    void loadSelectedPreset();

    // The asynchronous save and load dialogs.
    void saveCurrentPreset() { dialogs.openSaveDialog(); }
    void loadPresetFromDisk() { dialogs.openLoadDialog(); }

    // Shows `text` in the preset box without loading anything (a generated
    // patch that stands in no list).
    void showUnlistedPatch (const juce::String& text);

    // The filter the bar browses: the category box's text, "All Presets" when empty.
    juce::String getCurrentCategory() const;

    // Called at the end of every refresh; the editor refreshes the Presets page here.
    std::function<void()> onListsChanged;

    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::ComboBox& getCategoryBox() noexcept { return categoryBox; }
    juce::ComboBox& getPresetBox() noexcept { return presetBox; }
    juce::TextButton& getFavouriteButton() noexcept { return favouriteButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    PresetDialogs& getDialogs() noexcept { return dialogs; }

    // The entries behind the preset box's items: item id k is entry k - 1.
    const std::vector<PresetListEntry>& getShownEntries() const noexcept { return shownEntries; }

private:
    void styleButton (juce::TextButton& button, const juce::String& text);
    void styleBox (juce::ComboBox& box);

    CorvessaAudioProcessor& processor;

    juce::TextButton previousButton, nextButton, favouriteButton, saveButton, loadButton;
    juce::ComboBox categoryBox, presetBox;
    std::vector<PresetListEntry> shownEntries;
    PresetDialogs dialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};

} // namespace corvessa
