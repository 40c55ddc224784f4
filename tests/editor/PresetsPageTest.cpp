// The Presets page against a real processor with its own user folder, tied to
// a preset bar as the editor ties them: the browser's source, category and
// search, loading rows (user presets sharing a factory preset's name or each
// other's included), the generators, and the two live panels drawn from
// records with any stored values.
#include "EditorPageSupport.h"
#include "support/TestProcessor.h"

#include "editor/PresetBar.h"
#include "editor/pages/PresetsPage.h"
#include "editor/pages/PresetsPanels.h"
#include "presets/PresetFolder.h"

#include <limits>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace presetsPageTest
{

namespace
{
using namespace corvessa;
using namespace corvessa::test;

const juce::String amber ("Amber Morph Pad"); // factory preset 0, category "Pads"

class PresetsPageTest : public EditorTest
{
protected:
    PresetsPageTest()
    {
        page.setBounds (0, 0, 1180, 720);
        bar.placeBelow (634);
        page.connectPresetBar (bar);
        bar.refresh();
    }

    int rowOf (int presetIndex) const
    {
        const auto& rows = page.getRows();

        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].presetIndex == presetIndex)
                return (int) r;

        return -1;
    }

    int selectedRow() { return page.getPresetList().getSelectedRow(); }

    float cutoff() const { return processor->getFloatParameter ("cutoff", 0.0f); }

    // A user preset named like factory preset 0, in its category, with its
    // own cutoff; afterwards another factory preset is running.
    int addUserTwinOfAmber()
    {
        setParameter (*processor, "cutoff", 777.0f);
        EXPECT_TRUE (processor->saveCurrentPresetToFile (folder.getChildFile ("twin.kvpreset"), amber, "Pads"));
        processor->loadFactoryPreset (5);
        page.syncFromProcessor();
        return processor->getBuiltInFactoryPresetCount();
    }

    void chooseSource (const juce::String& text) { page.getSourceBox().setText (text, juce::sendNotificationSync); }
    void chooseCategory (const juce::String& text) { page.getCategoryBox().setText (text, juce::sendNotificationSync); }

    // Typing: the editor posts its change message, which the test delivers at once.
    void searchFor (const juce::String& text)
    {
        page.getSearchBox().setText (text, false);
        page.getSearchBox().onTextChange();
    }

    ScopedTemporaryHome privateHome;
    std::unique_ptr<CorvessaAudioProcessor> processor = std::make_unique<CorvessaAudioProcessor>();
    PresetBar bar{*processor};
    PresetsPage page{*processor};
    const juce::File folder = getUserPresetFolderLocation();
};

//==============================================================================
TEST_F (PresetsPageTest, AUserPresetNamedLikeAFactoryPresetLoadsFromItsOwnRow)
{
    const auto userIndex = addUserTwinOfAmber();
    const auto factoryCutoff = processor->getPresetData (0).cutoff;
    ASSERT_GE (rowOf (userIndex), 0);
    ASSERT_EQ (page.getRows()[(size_t) rowOf (userIndex)].name, amber);

    page.loadPresetRow (rowOf (userIndex));
    EXPECT_FALSE (processor->isCurrentPresetFactory());
    EXPECT_NEAR (cutoff(), 777.0f, 0.5f);
    EXPECT_EQ (selectedRow(), rowOf (userIndex)); // re-selected after the rebuild, not its namesake
    EXPECT_EQ (bar.getShownEntries()[(size_t) (bar.getPresetBox().getSelectedId() - 1)].presetIndex, userIndex);

    // A click on the factory row loads the factory preset.
    page.getPresetList().selectRow (rowOf (0));
    EXPECT_TRUE (processor->isCurrentPresetFactory());
    EXPECT_NEAR (cutoff(), factoryCutoff, 0.5f);
    EXPECT_EQ (selectedRow(), rowOf (0));

    // Only the user preset marked: the Favourites source lists it, and it loads.
    page.loadPresetRow (rowOf (userIndex));
    page.getFavouriteButton().onClick();
    processor->loadFactoryPreset (0);
    chooseSource ("Favourites");
    ASSERT_EQ (page.getRows().size(), 1u);
    EXPECT_EQ (page.getRows()[0].presetIndex, userIndex);
    page.loadPresetRow (0);
    EXPECT_FALSE (processor->isCurrentPresetFactory());
    EXPECT_NEAR (cutoff(), 777.0f, 0.5f);
}

TEST_F (PresetsPageTest, TwoUserPresetsOfOneNameEachKeepTheirOwnRow)
{
    // Two files named "Pad" from two folders: the user rows read Pad, X, Pad.
    struct File
    {
        const char* path;
        const char* name;
        float cutoff;
    };

    const File files[] = {
        {"One/pad.kvpreset", "Pad", 500.0f}, {"One/x.kvpreset", "X", 600.0f}, {"Two/pad.kvpreset", "Pad", 900.0f}};

    for (const auto& f : files)
    {
        PresetData patch;
        patch.name = f.name;
        patch.cutoff = f.cutoff;
        const auto file = privateHome.getFolder().getChildFile (f.path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (presetToXmlText (patch)));
        ASSERT_TRUE (processor->loadUserPresetFromFile (file));
    }

    chooseSource ("User");
    ASSERT_EQ (page.getRows().size(), 3u);
    ASSERT_EQ (page.getRows()[0].name, "Pad");
    ASSERT_EQ (page.getRows()[2].name, "Pad");

    page.loadPresetRow (2);
    EXPECT_NEAR (cutoff(), 900.0f, 0.5f);
    EXPECT_EQ (selectedRow(), 2);

    // LOAD SELECTED loads the row that is shown selected, the second "Pad".
    page.getLoadSelectedButton().onClick();
    EXPECT_NEAR (cutoff(), 900.0f, 0.5f);
    EXPECT_EQ (selectedRow(), 2);
}

TEST_F (PresetsPageTest, ActionsOnEitherSideRefreshTheOther)
{
    // The page's star marks the running preset and the bar shows it.
    page.getFavouriteButton().onClick();
    EXPECT_TRUE (processor->isCurrentPresetFavourite());
    EXPECT_EQ (bar.getFavouriteButton().getButtonText(), presetStar (true));
    EXPECT_TRUE (page.getRows()[(size_t) rowOf (0)].isFavourite);

    // A preset stepped to in the bar is the page's selected row.
    bar.stepVisiblePreset (+1);
    const auto loaded = bar.getShownEntries()[(size_t) (bar.getPresetBox().getSelectedId() - 1)].presetIndex;
    EXPECT_EQ (selectedRow(), rowOf (loaded));

    // A row loaded on the page is the bar's selected entry.
    page.loadPresetRow (rowOf (7));
    EXPECT_EQ (bar.getShownEntries()[(size_t) (bar.getPresetBox().getSelectedId() - 1)].presetIndex, 7);
}

TEST_F (PresetsPageTest, ReselectingTheRunningPresetDoesNotLoadItAgain)
{
    page.loadPresetRow (rowOf (3));
    setParameter (*processor, "cutoff", 1234.0f);

    page.rebuildPresetList (true);
    page.syncFromProcessor();

    EXPECT_EQ (selectedRow(), rowOf (3));
    EXPECT_NEAR (cutoff(), 1234.0f, 0.5f); // the edit survives
}

//==============================================================================
TEST_F (PresetsPageTest, SourceCategoryAndSearchFilterTheRows)
{
    PresetData night;
    night.name = "Night";
    night.category = "Amber Lights";
    const auto file = folder.getChildFile ("night.kvpreset");
    ASSERT_TRUE (file.replaceWithText (presetToXmlText (night)));
    ASSERT_TRUE (processor->loadUserPresetFromFile (file));
    page.syncFromProcessor();

    const auto factoryCount = processor->getBuiltInFactoryPresetCount();
    EXPECT_EQ ((int) page.getRows().size(), factoryCount + 1);

    chooseSource ("Favourites");
    EXPECT_FALSE (page.getCategoryBox().isEnabled());
    EXPECT_EQ (page.getCategoryBox().getText(), "Favourites");
    EXPECT_TRUE (page.getRows().empty());

    chooseSource ("All");
    EXPECT_TRUE (page.getCategoryBox().isEnabled());
    EXPECT_EQ (page.getCategoryBox().getText(), "All Presets");

    chooseSource ("User");
    ASSERT_EQ (page.getRows().size(), 1u);
    EXPECT_EQ (page.getRows()[0].name, "Night");

    chooseSource ("Factory");
    EXPECT_EQ ((int) page.getRows().size(), factoryCount);

    // Trimmed and lower-cased, matched against name and category.
    chooseSource ("All");
    searchFor ("  AMBER ");
    ASSERT_FALSE (page.getRows().empty());

    for (const auto& row : page.getRows())
        EXPECT_TRUE ((row.name + " " + row.category).toLowerCase().contains ("amber")) << row.name;

    EXPECT_GE (rowOf (0), 0);
    EXPECT_GE (rowOf (factoryCount), 0); // Night, by its category

    searchFor ("");
    chooseCategory ("Drones");

    for (const auto& row : page.getRows())
        EXPECT_EQ (row.category, "Drones");
}

TEST_F (PresetsPageTest, GeneratedPatchesStandInNoListUntilSaved)
{
    page.createInspiredPreset (false, false);
    EXPECT_EQ (selectedRow(), -1);
    EXPECT_EQ (bar.getPresetBox().getText(), "Inspired Sound");
    EXPECT_EQ (bar.getPresetBox().getSelectedId(), 0);

    page.createInspiredPreset (true, false);
    EXPECT_EQ (bar.getPresetBox().getText(), "Evolved Drift");

    chooseCategory ("Drones");
    page.createInspiredPreset (false, true);
    EXPECT_TRUE (processor->getCurrentPresetName().startsWith ("Factory Idea - "));
    EXPECT_EQ (processor->getCurrentPresetCategory(), "Drones");
    EXPECT_EQ (bar.getPresetBox().getText(), "Factory Idea");

    chooseCategory ("All Presets");
    page.createInspiredPreset (false, true);
    EXPECT_TRUE (processor->getCurrentPresetName().startsWith ("Factory Idea - "));
    EXPECT_NE (processor->getCurrentPresetCategory(), "All Presets");
    EXPECT_FALSE (processor->isCurrentPresetFactory());

    // Unsaved, a generated patch can be no favourite: the page's star is out
    // of use, and pressing it writes nothing.
    const auto favouritesFile = folder.getChildFile ("Favourites.txt");
    const auto favouritesBefore = favouritesFile.loadFileAsString();
    EXPECT_FALSE (page.getFavouriteButton().isEnabled());
    page.getFavouriteButton().onClick();
    EXPECT_EQ (favouritesFile.loadFileAsString(), favouritesBefore);
    EXPECT_FALSE (processor->isCurrentPresetFavourite());

    page.loadPresetRow (rowOf (2));
    EXPECT_TRUE (page.getFavouriteButton().isEnabled());
}

// INSPIRE and FACTORY IDEA draw from the page's own category box, whatever
// the bar's box says.
TEST_F (PresetsPageTest, IdeasFollowThePagesCategory)
{
    bar.getCategoryBox().setText ("Leads", juce::sendNotificationSync);

    struct Case
    {
        const char* category;
        juce::TextButton& button;
        const char* namePrefix;
    };
    const Case cases[] = {
        {"Drones", page.getInspireButton(), "Drones Inspired "},
        {"Textures", page.getInspireButton(), "Textures Inspired "},
        {"Drones", page.getFactoryIdeaButton(), "Factory Idea - Drones Inspired "},
        {"Bells & Mallets", page.getFactoryIdeaButton(), "Factory Idea - Bells & Mallets Inspired "},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.namePrefix);
        chooseCategory (c.category);
        c.button.onClick();
        EXPECT_TRUE (processor->getCurrentPresetName().startsWith (c.namePrefix)) << processor->getCurrentPresetName();
        EXPECT_EQ (processor->getCurrentPresetCategory(), c.category);
    }
}

//==============================================================================
// A record as a file may hold it: choice values far outside their tables and
// amounts that are no number.
PresetData strayRecord()
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    PresetData p;
    p.name = "Stray";
    p.morphMode = 1000;
    p.waveType = -7;
    p.osc2WaveType = std::numeric_limits<int>::max();
    p.engine1Mode = -1;
    p.engine2Mode = 5;
    p.engine3Mode = std::numeric_limits<int>::min();
    p.reverbType = 6;
    p.delayType = -100;
    p.unisonVoices = -3;
    p.oscMix = nan;
    p.cutoff = -500.0f;
    p.reverbMix = 40.0f;
    p.delayMix = -1.0f;
    p.gain = nan;
    p.halvane = std::numeric_limits<float>::infinity();
    return p;
}

TEST_F (PresetsPageTest, PanelsDrawAnyStoredRecord)
{
    const auto record = strayRecord();

    for (const auto& bounds : {juce::Rectangle<int> (0, 0, 482, 380), juce::Rectangle<int> (0, 0, 60, 40),
                               juce::Rectangle<int> (0, 0, 0, 0), juce::Rectangle<int> (10, 10, 3, 500)})
    {
        const auto image = drawing (500, 520,
                                    [&] (juce::Graphics& g)
                                    {
                                        drawCurrentPresetSummary (g, bounds, record, false);
                                        drawEngineSnapshot (g, bounds, record);
                                    });
        EXPECT_EQ (isBlank (image), bounds.isEmpty()) << bounds.toString();
    }

    // The panels draw the record they are given and read nothing else, so the
    // page's one capture per repaint is all the audio lock sees.
    const auto summaryOf = [] (const PresetData& p) {
        return drawing (482, 286, [&] (juce::Graphics& g) { drawCurrentPresetSummary (g, {0, 0, 482, 286}, p, true); });
    };
    const auto first = summaryOf (record);
    processor->loadFactoryPreset (9);
    EXPECT_TRUE (samePixels (summaryOf (record), first));

    auto other = record;
    other.halvane = 0.2f;
    EXPECT_FALSE (samePixels (summaryOf (other), first));

    // The whole page with a stray running patch.
    processor->applyPresetData (record);
    page.syncFromProcessor();
    saveForReview (snapshot (page), "presets-page");
    SUCCEED();
}

} // namespace
} // namespace presetsPageTest
