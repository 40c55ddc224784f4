/*
 * Builds the Presets tab's widgets, wires their callbacks and acts as the list box model for the
 * preset browser. Every change of source, category or search, and every load, favourite toggle or
 * generated patch, ends in rebuildPresetList, which refills `rows` from the processor's preset
 * list and may reselect the running preset. While it does so `rebuildingList` is set, so that
 * reselection loads nothing. After a load or favourite toggle, refreshAfterPresetChange lets the
 * connected preset bar refresh first and uses `syncCount` to avoid a second sync. An 8 Hz timer
 * repaints only the two live panels when the running patch changes, and paint draws everything
 * from the layout stored by resized.
 */
#include "editor/pages/PresetsPage.h"

#include "editor/ControlDrawing.h"
#include "editor/HalvaneLookAndFeel.h"
#include "editor/PresetBar.h"
#include "editor/PresetBarModel.h"
#include "editor/pages/PresetsPanels.h"
#include "presets/PresetBrowsing.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFields.h"

namespace corvessa
{

namespace
{
const juce::Colour factoryAccent{84, 224, 236};
const juce::Colour userAccent{104, 232, 174};
const juce::Colour favouriteGold{255, 190, 82};

// Fills the box with ids 1..n and selects the first; an empty item list returns before any
// styling, so such a box keeps its default colours and look-and-feel.
void configureBrowserBox (juce::ComboBox& box, const juce::StringArray& items)
{
    box.clear (juce::dontSendNotification);
    box.addItemList (items, 1);

    if (items.isEmpty())
        return;

    box.setSelectedId (1, juce::dontSendNotification);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::white.withAlpha (0.13f));
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (0.82f));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white.withAlpha (0.64f));
    // The destructor resets this look-and-feel to null for both browser boxes before they are
    // destroyed.
    box.setLookAndFeel (&halvaneComboLookAndFeel);
}

// Single-line search field: Return does not insert a newline, and the placeholder shows in faint
// white while the text is empty.
void configureTextEditor (juce::TextEditor& editor, const juce::String& placeholder)
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setScrollbarsShown (false);
    editor.setJustification (juce::Justification::centredLeft);
    editor.setFont (plainFont (13.0f));
    editor.setTextToShowWhenEmpty (placeholder, juce::Colours::white.withAlpha (0.34f));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::white.withAlpha (0.12f));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, factoryAccent.withAlpha (0.48f));
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white.withAlpha (0.84f));
    editor.setColour (juce::TextEditor::highlightColourId, factoryAccent.withAlpha (0.28f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
}

// Text, component id, colours and the shared button look-and-feel; the destructor resets that
// look-and-feel for all seven buttons.
void configureButton (juce::TextButton& button, const juce::String& text, const juce::String& componentId)
{
    button.setButtonText (text);
    button.setComponentID (componentId);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black.withAlpha (0.2f));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.8f));
    button.setLookAndFeel (&halvaneButtonLookAndFeel);
}

// Categories under which a generated idea keeps its own category.
bool isListFilterName (const juce::String& category)
{
    // Compared with the category box text in createInspiredPreset; a match with any of the four
    // filter names means the box shows a list filter rather than a real category.
    return category == allPresetsFilter || category == allPadsFilter || category == userFilter ||
           category == favouritesFilter;
}
} // namespace

// Order: configure widgets and callbacks, add them as children, then fill categories and rows, and
// only then start the timer.
PresetsPage::PresetsPage (CorvessaAudioProcessor& owner) : PageFrame (owner)
{
    setOpaque (false);

    // The chosen text is mapped back to a source by presetSourceFromText in handleSourceChange and
    // rebuildPresetList.
    configureBrowserBox (sourceBox, {"All", "Factory", "User", "Favourites"});
    sourceBox.onChange = [this] { handleSourceChange(); };

    // Seeded with allPresetsFilter alone; refreshCategories at the end of construction replaces
    // the items with the processor's categories.
    configureBrowserBox (categoryBox, {allPresetsFilter});
    // Category and search edits rebuild with reselectCurrent true, so the running preset stays
    // highlighted while it is still listed.
    categoryBox.onChange = [this] { rebuildPresetList (true); };

    configureTextEditor (searchBox, "Search preset name or category...");
    searchBox.onTextChange = [this] { rebuildPresetList (true); };

    // The page itself supplies the row count, row painting and selection handling through the
    // ListBoxModel overrides below.
    presetList.setModel (this);
    presetList.setRowHeight (34);
    presetList.setMultipleSelectionEnabled (false);
    // Clicking an already selected row keeps it selected instead of toggling it off.
    presetList.setClickingTogglesRowSelection (false);
    presetList.setOutlineThickness (0);
    presetList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    presetList.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);

    configureButton (loadSelectedButton, "LOAD SELECTED", "primary-action");
    configureButton (favouriteButton, presetStar (true) + "  FAVOURITE", "secondary-action");
    configureButton (saveUserButton, "SAVE USER PRESET", "secondary-action");
    configureButton (loadFileButton, "LOAD FROM FILE", "secondary-action");
    configureButton (inspireButton, "INSPIRE", "primary-action");
    configureButton (evolveButton, "EVOLVE", "secondary-action");
    configureButton (factoryIdeaButton, "FACTORY IDEA", "primary-action");

    // getSelectedRow gives -1 when nothing is selected, which loadPresetRow rejects.
    loadSelectedButton.onClick = [this] { loadPresetRow (presetList.getSelectedRow()); };
    favouriteButton.onClick = [this] { toggleFavourite(); };
    // presetBar is a SafePointer, so the null check also covers a bar destroyed after it was
    // connected.
    saveUserButton.onClick = [this]
    {
        if (presetBar != nullptr)
            presetBar->saveCurrentPreset();
    };
    loadFileButton.onClick = [this]
    {
        if (presetBar != nullptr)
            presetBar->loadPresetFromDisk();
    };
    inspireButton.onClick = [this] { createInspiredPreset (false, false); };
    evolveButton.onClick = [this] { createInspiredPreset (true, false); };
    factoryIdeaButton.onClick = [this] { createInspiredPreset (false, true); };

    for (auto* child : std::initializer_list<juce::Component*>{
             &sourceBox, &categoryBox, &searchBox, &presetList, &loadSelectedButton, &favouriteButton, &saveUserButton,
             &loadFileButton, &inspireButton, &evolveButton, &factoryIdeaButton})
        addAndMakeVisible (*child);

    // Categories are filled before the first rebuild because rebuildPresetList reads the category
    // box text for its filter; reselectCurrent false leaves nothing selected at start.
    refreshCategories();
    rebuildPresetList (false);
    // Eight ticks per second for timerCallback's comparison of the running patch.
    startTimerHz (8);
}

// The timer stops and the list model is detached before members are destroyed, so no tick or list
// callback reaches a half-destroyed page; then the look-and-feels set by configureBrowserBox and
// configureButton are released.
PresetsPage::~PresetsPage()
{
    stopTimer();
    presetList.setModel (nullptr);

    for (auto* child : std::initializer_list<juce::Component*>{&loadSelectedButton, &favouriteButton, &saveUserButton,
                                                               &loadFileButton, &inspireButton, &evolveButton,
                                                               &factoryIdeaButton, &sourceBox, &categoryBox})
        child->setLookAndFeel (nullptr);
}

void PresetsPage::connectPresetBar (PresetBar& bar)
{
    // Connecting again replaces whatever onListsChanged callback the bar held; the captured
    // SafePointer makes a call after this page is destroyed do nothing.
    presetBar = &bar;
    bar.onListsChanged = [page = juce::Component::SafePointer<PresetsPage> (this)]
    {
        if (page != nullptr)
            page->syncFromProcessor();
    };
}

//==============================================================================
void PresetsPage::syncFromProcessor()
{
    ++syncCount;
    refreshCategories();
    rebuildPresetList (true);
    repaint();
}

void PresetsPage::refreshAfterPresetChange()
{
    // E.g. syncCount is 5; if the bar's refresh fires onListsChanged it becomes 6 and the page
    // skips its own sync, otherwise it stays 5 and the page syncs itself.
    const auto before = syncCount;

    if (presetBar != nullptr)
        presetBar->refresh();

    // Unless the bar's refresh already brought this page up to date.
    if (syncCount == before)
        syncFromProcessor();
}

void PresetsPage::refreshCategories()
{
    // The current filter is read before the items are cleared, because clearing the box empties
    // its text.
    const auto keep = presetFilterFromText (categoryBox.getText());
    const auto categories = processor.getFactoryCategories();

    categoryBox.clear (juce::dontSendNotification);
    categoryBox.addItemList (categories, 1);
    // A kept filter no longer among the processor's categories falls back to allPresetsFilter; no
    // notification is sent, so categoryBox.onChange does not start another rebuild.
    categoryBox.setText (categories.contains (keep) ? keep : juce::String (allPresetsFilter),
                         juce::dontSendNotification);
}

void PresetsPage::rebuildPresetList (bool reselectCurrent)
{
    // Source, category text and normalised search together decide which entries become rows.
    const auto source = presetSourceFromText (sourceBox.getText());
    const auto filter = presetListFilter (source, categoryBox.getText());
    const auto search = normalisePresetSearch (searchBox.getText());

    rows.clear();

    // Each line keeps the preset it was listed for: names may repeat.
    for (const auto& entry : collectPresetList (processor, filter))
    {
        // Entries with a negative index have no stored preset and are skipped.
        if (entry.presetIndex < 0)
            continue;

        // Name and category shown come from the processor's stored data for that index, not from
        // the list entry.
        const auto patch = processor.getPresetData (entry.presetIndex);

        if (presetRowPasses (source, entry.isFactory, entry.isFavourite, patch.name, patch.category, search))
            rows.push_back ({entry.presetIndex, patch.name, patch.category, entry.isFactory, entry.isFavourite});
    }

    // rebuildingList stays true until this function returns, when the ScopedValueSetter restores
    // it, so selections made or cleared below reach selectedRowsChanged without loading a preset.
    const juce::ScopedValueSetter<bool> quiet (rebuildingList, true);
    // Must follow the refill of rows, since the list asks getNumRows for the new count.
    presetList.updateContent();

    // The running preset is looked up by name, factory flag and index among the new rows; -1, also
    // when reselection was not asked for, clears the selection.
    const auto current =
        reselectCurrent ? findCurrentPresetEntry (rows, processor.getCurrentPresetName(),
                                                  processor.isCurrentPresetFactory(), processor.getCurrentPresetIndex())
                        : -1;
    if (current >= 0)
        presetList.selectRow (current);
    else
        presetList.deselectAllRows();

    presetList.repaint();

    // Only a listed preset can be marked, as on the bar's star.
    showFavouriteStarUsable (favouriteButton, isCurrentPresetListed (processor));
}

void PresetsPage::loadPresetRow (int row)
{
    // Rejects -1 (no selection) and indices past the current rows.
    if (row < 0 || row >= (int) rows.size())
        return;

    // Loads by the row's stored combined index, so rows sharing a name still load the preset they
    // were listed for.
    processor.loadFactoryPreset (rows[(size_t) row].presetIndex);
    refreshAfterPresetChange();
}

void PresetsPage::toggleFavourite()
{
    if (toggleListedPresetFavourite (processor))
        refreshAfterPresetChange();
}

void PresetsPage::handleSourceChange()
{
    // The Favourites source pins the category box to favouritesFilter and disables it; other
    // sources re-enable it and swap a leftover favouritesFilter for allPresetsFilter, so that
    // filter never outlives its source.
    if (presetSourceFromText (sourceBox.getText()) == PresetSource::favourites)
    {
        categoryBox.setText (favouritesFilter, juce::dontSendNotification);
        categoryBox.setEnabled (false);
    }
    else
    {
        categoryBox.setEnabled (true);

        if (categoryBox.getText() == favouritesFilter)
            categoryBox.setText (allPresetsFilter, juce::dontSendNotification);
    }

    // The box text is set without notification, so this is the only rebuild per source change.
    rebuildPresetList (true);
}

void PresetsPage::createInspiredPreset (bool evolve, bool factoryIdea)
{
    // Read before anything else, since refreshCategories below may replace the box text.
    const auto category = categoryBox.getText();
    // EVOLVE derives from the running patch; INSPIRE and FACTORY IDEA draw a random pad patch for
    // the box text, which may be a list filter name rather than a category.
    auto patch = evolve ? processor.evolveCurrentPadPreset() : processor.createRandomPadPreset (category);

    if (factoryIdea)
    {
        // The box category is stamped on the patch only when it is a real category; with a list
        // filter shown, the generator's own category stays.
        if (category.isNotEmpty() && !isListFilterName (category))
            patch.category = category;

        // E.g. a generated patch named "Drift" becomes "Factory Idea - Drift".
        patch.name = "Factory Idea - " + patch.name;
    }

    // Installed, not saved: the patch stands in no list until the user saves it.
    processor.applyPresetData (patch);

    if (presetBar != nullptr)
    {
        // Gives the bar a label naming the generator that made the patch, then updates its
        // favourite button.
        presetBar->showUnlistedPatch (factoryIdea ? "Factory Idea" : evolve ? "Evolved Drift" : "Inspired Sound");
        presetBar->updateFavouriteButton();
    }

    // Deselects first; the rebuild reselects only if the new patch matches a listed row, and with
    // rebuildingList set that reselection loads nothing.
    presetList.deselectAllRows();
    refreshCategories();
    rebuildPresetList (true);
    repaint();
}

//==============================================================================
int PresetsPage::getNumRows() { return (int) rows.size(); }

void PresetsPage::selectedRowsChanged (int lastRowSelected)
{
    // The list's own re-selection after a rebuild loads nothing.
    if (lastRowSelected < 0 || rebuildingList || lastRowSelected >= (int) rows.size())
        return;

    // A selection by the user loads its preset at once; LOAD SELECTED loads the selected row
    // again.
    loadPresetRow (lastRowSelected);
}

void PresetsPage::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool selected)
{
    // Row numbers outside the current rows paint nothing.
    if (rowNumber < 0 || rowNumber >= (int) rows.size())
        return;

    const auto& row = rows[(size_t) rowNumber];
    // Inset 8 units at each side and 3 at top and bottom, clamped at zero: at the 34-unit row
    // height and width 300 the card is 284 by 28.
    const juce::Rectangle<float> card (8.0f, 3.0f, (float) juce::jmax (width - 16, 0),
                                       (float) juce::jmax (height - 6, 0));
    const auto accent = row.isFactory ? factoryAccent : userAccent;

    if (selected)
    {
        // Diagonal gradient from the factory or user accent to near-black with a stop at 0.55; the
        // outline is inset half a unit so the 1.1 stroke lies along the card's edge.
        g.setGradientFill (diagonalGradient (card, accent.withAlpha (0.24f), juce::Colours::black.withAlpha (0.1f),
                                             {{0.55, juce::Colour (12, 36, 44).withAlpha (0.68f)}}));
        g.fillRoundedRectangle (card, 8.0f);
        g.setColour (accent.withAlpha (0.48f));
        g.drawRoundedRectangle (
            {8.5f, 3.5f, juce::jmax (card.getWidth() - 1.0f, 0.0f), juce::jmax (card.getHeight() - 1.0f, 0.0f)}, 8.0f,
            1.1f);
    }
    else
    {
        // Unselected cards alternate 0.03 and 0.05 white by row parity, striping the list.
        g.setColour (juce::Colours::white.withAlpha (rowNumber % 2 == 0 ? 0.03f : 0.05f));
        g.fillRoundedRectangle (card, 8.0f);
    }

    // Badge, name, category and star columns come from layOutPresetRow for this width; each spans
    // the card's height from y 3.
    const auto columns = layOutPresetRow (width);
    const auto cardHeight = juce::jmax (height - 6, 0);
    const auto column = [cardHeight] (int x, int columnWidth)
    { return juce::Rectangle<int> (x, 3, columnWidth, cardHeight); };

    g.setFont (plainFont (10.2f));
    g.setColour (accent.withAlpha (selected ? 0.95f : 0.66f));
    g.drawFittedText (row.isFactory ? "FACTORY" : "USER", column (columns.badgeX, columns.badgeWidth),
                      juce::Justification::centredLeft, 1);

    g.setFont (plainFont (13.2f));
    g.setColour (juce::Colours::white.withAlpha (selected ? 0.94f : 0.78f));
    g.drawFittedText (row.name, column (columns.nameX, columns.nameWidth), juce::Justification::centredLeft, 1);

    g.setFont (plainFont (11.4f));
    g.setColour (juce::Colours::white.withAlpha (selected ? 0.68f : 0.45f));
    g.drawFittedText (row.category, column (columns.categoryX, columns.categoryWidth),
                      juce::Justification::centredRight, 1);

    // The star column is drawn only for favourites, in the gold accent.
    if (row.isFavourite)
    {
        g.setFont (plainFont (16.0f));
        g.setColour (favouriteGold.withAlpha (0.92f));
        g.drawFittedText (presetStar (true), column (columns.starX, columns.starWidth), juce::Justification::centred,
                          1);
    }
}

//==============================================================================
void PresetsPage::timerCallback()
{
    if (!isShowing())
        return;

    // Only the two live panels follow the running patch, and only when it
    // changed since they were last repainted.
    const auto patch =
        presetToXmlText (processor.captureCurrentPresetData()) + (processor.isCurrentPresetFactory() ? "F" : "U");

    // The XML text plus "F" or "U" is the comparison key, so switching between a factory and a
    // user preset with identical data still repaints.
    if (patch != panelsPatch)
    {
        panelsPatch = patch;
        // Only these two areas, grown by 4 units, are marked dirty; the rest of the page is not
        // repainted.
        repaint (layout.summary.expanded (4));
        repaint (layout.snapshot.expanded (4));
    }
}

void PresetsPage::resized()
{
    // Stored, because paint and the timer reuse its rectangles between resizes.
    layout = layOutPresetsPage (getLocalBounds());

    sourceBox.setBounds (layout.sourceBox);
    categoryBox.setBounds (layout.categoryBox);
    searchBox.setBounds (layout.searchBox);
    presetList.setBounds (layout.presetList);

    // Paired with layout.buttons by index: generators first, then load, favourite, save and file.
    juce::TextButton* const buttons[] = {&inspireButton,   &evolveButton,   &factoryIdeaButton, &loadSelectedButton,
                                         &favouriteButton, &saveUserButton, &loadFileButton};

    for (size_t i = 0; i < layout.buttons.size(); ++i)
        buttons[i]->setBounds (layout.buttons[i]);
}

void PresetsPage::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (diagonalGradient (bounds, juce::Colour (5, 14, 24), juce::Colour (5, 20, 22),
                                         {{0.52, juce::Colour (7, 16, 27)}}));
    g.fillRect (bounds);

    drawPresetsModule (g, layout.browser, "Preset browser", "factory, user, favourites, categories and search",
                       factoryAccent);
    drawPresetsModule (g, layout.actions, "Preset actions", "main tab preset system remains the fast browser",
                       userAccent);

    // One capture of the running patch serves both panels; it takes the audio
    // lock, so it is skipped when neither panel is being repainted.
    if (g.clipRegionIntersects (layout.summary) || g.clipRegionIntersects (layout.snapshot))
    {
        const auto patch = processor.captureCurrentPresetData();
        const auto isFactory = processor.isCurrentPresetFactory();
        drawCurrentPresetSummary (g, layout.summary, patch, isFactory);
        drawEngineSnapshot (g, layout.snapshot, patch);
    }

    g.setFont (plainFont (10.5f));
    g.setColour (juce::Colours::white.withAlpha (0.42f));
    // The three caption rectangles pair by index with the three texts above the source, category
    // and search fields.
    const auto captions = presetFilterCaptionBounds (layout.browser);
    const char* const captionTexts[] = {"SOURCE", "CATEGORY", "SEARCH"};

    for (size_t i = 0; i < captions.size(); ++i)
        g.drawFittedText (captionTexts[i], captions[i], juce::Justification::centredLeft, 1);

    // The list's own background and outline are transparent, so the page draws its darker rounded
    // backdrop 1 unit outside the list.
    const auto backdrop = presetList.getBounds().expanded (1).toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    g.fillRoundedRectangle (backdrop, 10.0f);
    g.setColour (juce::Colours::white.withAlpha (0.11f));
    g.drawRoundedRectangle (backdrop, 10.0f, 1.0f);

    g.setFont (plainFont (11.0f));
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    // Counts the rows after filtering, e.g. 12 rows read "12 visible presets".
    g.drawFittedText (juce::String ((int) rows.size()) + " visible presets", presetCountLineBounds (layout.browser),
                      juce::Justification::centredLeft, 1);
}

} // namespace corvessa
