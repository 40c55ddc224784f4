#pragma once

#include "editor/pages/PageFrame.h"
#include "editor/pages/PresetsPageRules.h"

#include <vector>

class CorvessaAudioProcessor;

namespace corvessa
{

class PresetBar;

// The "Presets" tab: a filterable, searchable browser of every factory and
// user preset, buttons to load, mark, save and import presets, the three
// generators, and two live panels describing the patch that plays now.
//
// The page keeps no preset state: every list is rebuilt from the processor
// after every action. The save and load dialogs, and the refresh of the main
// page's preset box and star, belong to the preset bar; connectPresetBar ties
// the two together (each then refreshes the other after its actions).
class PresetsPage : public PageFrame, private juce::ListBoxModel
{
public:
    explicit PresetsPage (CorvessaAudioProcessor& processor);
    ~PresetsPage() override;

    // The bar this page drives and that refreshes this page; may be left
    // unconnected (then the page only refreshes itself, and its save and load
    // buttons do nothing).
    void connectPresetBar (PresetBar& bar);

    // refreshCategories, rebuildPresetList (true), repaint.
    void syncFromProcessor();

    // Refills the category box, keeping its text while it is still offered.
    void refreshCategories();

    // Rebuilds the rows from the processor for the source, category and
    // search; with `reselectCurrent` the running preset's row is selected
    // (without loading it again).
    void rebuildPresetList (bool reselectCurrent);

    // Loads the preset of `row` and refreshes everything.
    void loadPresetRow (int row);

    // INSPIRE (false, false), EVOLVE (true, false), FACTORY IDEA (false, true):
    // installs a new patch without saving it.
    void createInspiredPreset (bool evolve, bool factoryIdea);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // One browser line and the preset it stands for.
    struct PresetRow
    {
        int presetIndex = -1; // combined index: factory presets first
        juce::String name, category;
        bool isFactory = false;
        bool isFavourite = false;
    };

    const std::vector<PresetRow>& getRows() const noexcept { return rows; }
    const PresetsPageLayout& getLayout() const noexcept { return layout; }

    juce::ComboBox& getSourceBox() noexcept { return sourceBox; }
    juce::ComboBox& getCategoryBox() noexcept { return categoryBox; }
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    juce::ListBox& getPresetList() noexcept { return presetList; }
    juce::TextButton& getLoadSelectedButton() noexcept { return loadSelectedButton; }
    juce::TextButton& getFavouriteButton() noexcept { return favouriteButton; }
    juce::TextButton& getSaveUserButton() noexcept { return saveUserButton; }
    juce::TextButton& getLoadFileButton() noexcept { return loadFileButton; }
    juce::TextButton& getInspireButton() noexcept { return inspireButton; }
    juce::TextButton& getEvolveButton() noexcept { return evolveButton; }
    juce::TextButton& getFactoryIdeaButton() noexcept { return factoryIdeaButton; }

private:
    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void handleSourceChange();
    void toggleFavourite();

    // After an action that changed the running preset or the favourites: the
    // bar (which refreshes this page through its callback), or this page alone.
    void refreshAfterPresetChange();

    juce::ComboBox sourceBox, categoryBox;
    juce::TextEditor searchBox;
    juce::ListBox presetList{"Preset Browser"};
    juce::TextButton loadSelectedButton, favouriteButton, saveUserButton, loadFileButton, inspireButton, evolveButton,
        factoryIdeaButton;

    std::vector<PresetRow> rows;
    PresetsPageLayout layout;
    bool rebuildingList = false;

    // The running patch as the live panels were last repainted for (its XML
    // form and factory flag); a tick repaints them only when it changed.
    juce::String panelsPatch;
    int syncCount = 0; // syncFromProcessor calls, to tell whether the bar's refresh reached this page

    juce::Component::SafePointer<PresetBar> presetBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsPage)
};

} // namespace corvessa
