#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The Presets page's rules that need no widgets: which presets the browser
// lists for a source and a search text, and where everything goes.
namespace corvessa
{

// The source box's choices, in item order (ids 1..4).
enum class PresetSource
{
    all,
    factory,
    user,
    favourites
};

// The source named by the box's text; "All" for an empty or unknown text.
PresetSource presetSourceFromText (const juce::String& text);

// The processor filter the list is drawn from: "Favourites" for that source,
// else the category box's text ("All Presets" when empty).
juce::String presetListFilter (PresetSource source, const juce::String& categoryText);

// The search box's text as it is matched: trimmed, lower case.
juce::String normalisePresetSearch (const juce::String& text);

// Whether a listed preset stays in the browser: it is of the source's kind,
// and its name and category (joined by a space, in lower case) contain the
// normalised search text when there is one.
bool presetRowPasses (PresetSource source, bool isFactory, bool isFavourite, const juce::String& name,
                      const juce::String& category, const juce::String& normalisedSearch);

//==============================================================================
// The page's rectangles for its local bounds (every size limited at 0).
struct PresetsPageLayout
{
    juce::Rectangle<int> browser, actions, summary, snapshot;

    juce::Rectangle<int> sourceBox, categoryBox, searchBox, presetList;

    // INSPIRE, EVOLVE, FACTORY IDEA, then LOAD SELECTED, FAVOURITE, SAVE USER
    // PRESET, LOAD FROM FILE.
    std::array<juce::Rectangle<int>, 7> buttons;
};

PresetsPageLayout layOutPresetsPage (juce::Rectangle<int> localBounds);

// The captions SOURCE, CATEGORY and SEARCH above the filter row.
std::array<juce::Rectangle<int>, 3> presetFilterCaptionBounds (juce::Rectangle<int> browser);

// The "N visible presets" line at the browser's foot.
juce::Rectangle<int> presetCountLineBounds (juce::Rectangle<int> browser);

// The columns of a browser row of `width`, as x offsets and widths; every
// text runs from y 3 over the card's height.
struct PresetRowColumns
{
    int badgeX, badgeWidth;
    int nameX, nameWidth;
    int categoryX, categoryWidth;
    int starX, starWidth;
};

PresetRowColumns layOutPresetRow (int width);

} // namespace corvessa
