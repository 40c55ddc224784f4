#include "editor/PresetBar.h"

#include "editor/HalvaneLookAndFeel.h"
#include "presets/PresetBrowsing.h"
#include "processor/PluginProcessor.h"

namespace corvessa
{

namespace
{
// Main-space left edge of the bar and the offset of its top below the subtitle.
constexpr int barLeft = 185;
constexpr int barTopBelowSubtitle = 19;
constexpr int barWidth = 733 - barLeft;
constexpr int barHeight = 30;

// Local bounds: (x, y, width, height) relative to the bar's top-left corner.
const juce::Rectangle<int> previousBounds{0, 0, 30, 30};
const juce::Rectangle<int> nextBounds{40, 0, 30, 30};
const juce::Rectangle<int> categoryBounds{83, 10, 108, 20};
const juce::Rectangle<int> presetBounds{201, 10, 200, 20};
const juce::Rectangle<int> favouriteBounds{410, 0, 26, 30};
const juce::Rectangle<int> saveBounds{444, 0, 48, 30};
const juce::Rectangle<int> loadBounds{500, 0, 48, 30};

const juce::Colour favouriteGold{255, 190, 82};
} // namespace

PresetBar::PresetBar (CorvessaAudioProcessor& owner) : processor (owner), dialogs (owner)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, true);

    styleButton (previousButton, "<");
    styleButton (nextButton, ">");
    styleButton (favouriteButton, presetStar (false));
    styleButton (saveButton, "SAVE");
    styleButton (loadButton, "LOAD");
    styleBox (categoryBox);
    styleBox (presetBox);

    previousButton.onClick = [this] { stepVisiblePreset (-1); };
    nextButton.onClick = [this] { stepVisiblePreset (+1); };

    // Choosing a category always installs a preset: the running one again when
    // the category lists it, else the category's first entry.
    categoryBox.onChange = [this]
    {
        refresh();
        loadSelectedPreset();
    };
    presetBox.onChange = [this] { loadSelectedPreset(); };

    favouriteButton.onClick = [this]
    {
        if (!toggleListedPresetFavourite (processor))
            return;

        updateFavouriteButton();
        refresh();
    };
    saveButton.onClick = [this] { saveCurrentPreset(); };
    loadButton.onClick = [this] { loadPresetFromDisk(); };

    // A saved or loaded file is a user preset: show it in the User list.
    dialogs.onPresetInstalled = [this]
    {
        categoryBox.setText (userFilter, juce::dontSendNotification);
        refresh();
    };

    for (auto* child : std::initializer_list<juce::Component*>{&previousButton, &nextButton, &favouriteButton,
                                                               &saveButton, &loadButton, &categoryBox, &presetBox})
        addAndMakeVisible (*child);
}

PresetBar::~PresetBar()
{
    for (auto* child : std::initializer_list<juce::Component*>{&previousButton, &nextButton, &favouriteButton,
                                                               &saveButton, &loadButton, &categoryBox, &presetBox})
        child->setLookAndFeel (nullptr);
}

void PresetBar::styleButton (juce::TextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black.withAlpha (0.2f));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.78f));
    button.setLookAndFeel (&halvaneButtonLookAndFeel);
}

void PresetBar::styleBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::white.withAlpha (0.1f));
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (0.78f));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white.withAlpha (0.62f));
    box.setJustificationType (juce::Justification::centred);
    box.setLookAndFeel (&halvaneComboLookAndFeel);
}

void showFavouriteStarUsable (juce::Component& star, bool usable)
{
    star.setEnabled (usable);
    star.setAlpha (usable ? 1.0f : 0.3f);
}

juce::Rectangle<int> PresetBar::getBoundsBelow (int subtitleBottom) noexcept
{
    return {barLeft, subtitleBottom + barTopBelowSubtitle, barWidth, barHeight};
}

void PresetBar::resized()
{
    previousButton.setBounds (previousBounds);
    nextButton.setBounds (nextBounds);
    categoryBox.setBounds (categoryBounds);
    presetBox.setBounds (presetBounds);
    favouriteButton.setBounds (favouriteBounds);
    saveButton.setBounds (saveBounds);
    loadButton.setBounds (loadBounds);
}

//==============================================================================
juce::String PresetBar::getCurrentCategory() const { return presetFilterFromText (categoryBox.getText()); }

void PresetBar::refresh()
{
    const auto wanted = getCurrentCategory();
    const auto categories = processor.getFactoryCategories();

    categoryBox.clear (juce::dontSendNotification);
    categoryBox.addItemList (categories, 1);

    const auto category = categories.contains (wanted) ? wanted : juce::String (allPresetsFilter);
    categoryBox.setText (category, juce::dontSendNotification);

    presetBox.clear (juce::dontSendNotification);
    shownEntries = collectPresetList (processor, category);

    for (size_t j = 0; j < shownEntries.size(); ++j)
        presetBox.addItem (presetItemText (shownEntries[j]), (int) j + 1);

    // The running preset when listed, else the first entry, shown but not loaded.
    auto shown = findCurrentPresetEntry (shownEntries, processor.getCurrentPresetName(),
                                         processor.isCurrentPresetFactory(), processor.getCurrentPresetIndex());

    if (shown < 0 && !shownEntries.empty())
        shown = 0;

    if (shown >= 0)
        presetBox.setSelectedId (shown + 1, juce::dontSendNotification);

    updateFavouriteButton();

    if (onListsChanged != nullptr)
        onListsChanged();
}

void PresetBar::updateFavouriteButton()
{
    // A generated patch can be no favourite until it is saved: the star is
    // hollow and out of use, whatever an old mark of its name says.
    const auto listed = isCurrentPresetListed (processor);
    const auto favourite = listed && processor.isCurrentPresetFavourite();
    favouriteButton.setButtonText (presetStar (favourite));
    favouriteButton.setColour (juce::TextButton::textColourOffId,
                               favourite ? favouriteGold : juce::Colours::white.withAlpha (0.7f));
    showFavouriteStarUsable (favouriteButton, listed);
    favouriteButton.repaint();
}

void PresetBar::stepVisiblePreset (int delta)
{
    const auto names = processor.getFactoryPresetNames (getCurrentCategory());

    if (names.isEmpty())
        return;

    const auto id = steppedPresetItemId (presetBox.getSelectedId(), names.indexOf (processor.getCurrentPresetName()),
                                         delta, names.size());

    // The box's onChange loads the entry, and only when the id changes: with a
    // one-entry list a step does nothing.
    presetBox.setSelectedId (id, juce::sendNotificationSync);
}

void PresetBar::loadSelectedPreset()
{
    // Item id k is entry k - 1 of the list; the entry, not its name, says which
    // preset it is, so a user preset named like a factory preset still loads.
    const auto index = processor.getPresetListEntryIndex (getCurrentCategory(), presetBox.getSelectedId() - 1);

    if (index < 0)
        return;

    processor.loadFactoryPreset (index);
    refresh();
}

void PresetBar::showUnlistedPatch (const juce::String& text) { presetBox.setText (text, juce::dontSendNotification); }

} // namespace corvessa
