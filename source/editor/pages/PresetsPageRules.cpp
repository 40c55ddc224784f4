/*
 * Decides which presets the Presets page lists and where its rectangles go, without touching any
 * widget. The source box's text becomes a PresetSource, which picks both the filter string for the
 * processor's list (presetListFilter) and the per-row test (presetRowPasses), applied together
 * with the normalised search text. layOutPresetsPage splits the page into two columns of framed
 * modules and places the controls inside them. The caption, count-line and row helpers work from
 * the same browser rectangle and the same insets, so they stay aligned with those controls.
 */
#include "editor/pages/PresetsPageRules.h"

#include "presets/PresetBrowsing.h"

namespace corvessa
{

// Comparisons are exact and case-sensitive, so "factory" or " User" falls through to all.
PresetSource presetSourceFromText (const juce::String& text)
{
    if (text == "Factory")
        return PresetSource::factory;
    if (text == "User")
        return PresetSource::user;
    if (text == "Favourites")
        return PresetSource::favourites;
    return PresetSource::all;
}

juce::String presetListFilter (PresetSource source, const juce::String& categoryText)
{
    // The favourites source ignores the category box; factory and user still pass the category
    // text on and narrow by kind only in presetRowPasses.
    if (source == PresetSource::favourites)
        return favouritesFilter;

    return categoryText.isEmpty() ? juce::String (allPresetsFilter) : categoryText;
}

juce::String normalisePresetSearch (const juce::String& text) { return text.trim().toLowerCase(); }

// `normalisedSearch` must already be lower case, since only the name and category are lowered
// here.
bool presetRowPasses (PresetSource source, bool isFactory, bool isFavourite, const juce::String& name,
                      const juce::String& category, const juce::String& normalisedSearch)
{
    // The all source passes every row here, so only the search can drop it.
    if ((source == PresetSource::factory && !isFactory) || (source == PresetSource::user && isFactory) ||
        (source == PresetSource::favourites && !isFavourite))
        return false;

    // Matching the joined text lets a search span the seam: name "Pad" with category "Ambient"
    // passes "pad amb".
    return normalisedSearch.isEmpty() || (name + " " + category).toLowerCase().contains (normalisedSearch);
}

//==============================================================================
namespace
{
// Places `widths` from the left of `row` with `gap` between them; the last
// piece takes at most its width of what is left, every piece at most what is
// left.
template <size_t count>
void placeRow (juce::Rectangle<int> row, const std::array<int, count>& widths, int gap,
               juce::Rectangle<int>* const* targets)
{
    // Rectangle::removeFromLeft never takes more than is left, so when the widths run out the
    // later pieces come out narrower or empty.
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            row.removeFromLeft (gap);

        *targets[i] = row.removeFromLeft (widths[i]);
    }
}
} // namespace

PresetsPageLayout layOutPresetsPage (juce::Rectangle<int> localBounds)
{
    PresetsPageLayout layout;

    // The 22 and 20 page margins; a page smaller than twice these leaves an empty area and every
    // rectangle below it empty too.
    auto area = localBounds.reduced (22, 20);

    // Left column: the browser 470 tall, a 14 gap, then the actions module takes whatever height
    // remains.
    auto left = area.removeFromLeft (640);
    layout.browser = left.removeFromTop (470);
    left.removeFromTop (14);
    layout.actions = left;

    // Right column starts 14 past the left one: summary 286 tall, gap 14, snapshot below.
    area.removeFromLeft (14);
    layout.summary = area.removeFromTop (286);
    area.removeFromTop (14);
    layout.snapshot = area;

    // The filter row: captions in its top 22 (painted), the controls below.
    auto browserContent = layout.browser.reduced (18, 52);
    auto filterRow = browserContent.removeFromTop (56);
    filterRow.removeFromTop (22);
    filterRow = filterRow.removeFromTop (34);
    // 132 and 178 are repeated in presetFilterCaptionBounds so each caption sits over its box.
    layout.sourceBox = filterRow.removeFromLeft (132);
    filterRow.removeFromLeft (10);
    layout.categoryBox = filterRow.removeFromLeft (178);
    filterRow.removeFromLeft (10);
    layout.searchBox = filterRow;

    browserContent.removeFromTop (10);
    // Keeps the list clear of the count line drawn in the browser's bottom margin.
    browserContent.removeFromBottom (18);
    layout.presetList = browserContent;

    auto actionContent = layout.actions.reduced (18, 52);
    auto& b = layout.buttons;
    juce::Rectangle<int>* const firstRow[] = {&b[0], &b[1], &b[2]};
    juce::Rectangle<int>* const secondRow[] = {&b[3], &b[4], &b[5], &b[6]};

    // Row widths 130+130+160 plus two gaps is 440 and 142+126+144+132 plus three gaps is 574, both
    // within the 604 that a full 640 module leaves after its 18 side insets.
    placeRow (actionContent.removeFromTop (32), std::array<int, 3>{130, 130, 160}, 10, firstRow);
    actionContent.removeFromTop (12);
    placeRow (actionContent.removeFromTop (32), std::array<int, 4>{142, 126, 144, 132}, 10, secondRow);

    return layout;
}

std::array<juce::Rectangle<int>, 3> presetFilterCaptionBounds (juce::Rectangle<int> browser)
{
    // The strip starts at y+50 and is up to 24 tall, covering the 22 caption rows that
    // layOutPresetsPage leaves at y+52, with 2 to spare above.
    auto strip =
        juce::Rectangle<int> (browser.getX() + 18, browser.getY() + 50, juce::jmax (browser.getWidth() - 36, 0),
                              juce::jmin (juce::jmax (browser.getHeight() - 100, 0), 24));
    std::array<juce::Rectangle<int>, 3> captions;
    juce::Rectangle<int>* const targets[] = {&captions[0], &captions[1], &captions[2]};
    // Passing the strip's full width as the last width makes the search caption take all that is
    // left.
    placeRow (strip, std::array<int, 3>{132, 178, strip.getWidth()}, 10, targets);
    return captions;
}

juce::Rectangle<int> presetCountLineBounds (juce::Rectangle<int> browser)
{
    auto area = browser.withTrimmedLeft (18).withTrimmedRight (18).withTrimmedBottom (12);
    // A 22-high line ending 12 above the browser's foot, inside its 52 bottom margin; a browser
    // under 46 tall gets a shorter line.
    return area.removeFromBottom (juce::jmin (juce::jmax (browser.getHeight() - 24, 0), 22));
}

// Worked at width 400: inner 384, spare 364, badge 74, star 28, category 126, gap 6, so the name
// runs from 92 for 130 and the category starts at 228.
PresetRowColumns layOutPresetRow (int width)
{
    // Below width 36 inner stays 20, spare is 0 and every column except the name's start collapses
    // to zero width.
    const int inner = juce::jmax (width - 16, 20);
    const int spare = inner - 20;
    const int badge = juce::jmin (spare, 74);
    const int star = juce::jmin (spare - badge, 28);
    const int rest = spare - badge - star;
    const int category = juce::jmin (rest, 126);
    // The name gets only what the badge, star, category and this gap leave; at width 200 that is
    // 0.
    const int gap = juce::jmin (rest - category, 6);

    return {18,  badge, 18 + badge, rest - category - gap, inner - 2 - star - category, category, inner - star - 2,
            star};
}

} // namespace corvessa
