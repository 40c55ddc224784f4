/*
 * Tests how the preset library lists, filters, finds and loads factory and user presets through
 * combined indices: the factory presets take 0 to 3 and the user presets follow from 4 in the
 * order they were stored. One fixture points HOME at a fresh temporary folder that also holds the
 * user preset files, builds the library and marks favourites. A derived fixture puts that library
 * into a processor to check what loading installs. Favourites are written as text lines with an F:
 * or U: prefix for their kind, then read back from disk before any check relies on them.
 */
#include "presets/PresetBrowsing.h"
#include "processor/PluginProcessor.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using corvessa::PresetData;

PresetData makePreset (const char* name, const char* category, float cutoff)
{
    PresetData p;
    p.name = name;
    p.category = category;
    p.cutoff = cutoff;
    return p;
}

juce::String joined (const juce::StringArray& names) { return names.joinIntoString (" | "); }

// A small library with the awkward cases: a factory preset in category "User",
// user presets named like factory presets, and two user presets of one name.
// Each preset has its own cutoff, so an installed patch shows which one it was.
class BrowsingLibrary : public ::testing::Test
{
protected:
    BrowsingLibrary()
    {
        // Kept so the destructor can put the caller's HOME back once the test is done.
        if (const char* previous = std::getenv ("HOME"))
            savedHome = previous;

        home = corvessa::test::freshTemporaryFolder ("corvessa-browsing-home");
        home.createDirectory();
        // The last argument 1 makes setenv overwrite a HOME that is already set.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        library = corvessa::PresetLibrary ({makePreset ("Amber Morph Pad", "Pads", 1000.0f), // 0
                                            makePreset ("Solar Motion", "Motion", 1100.0f),  // 1
                                            makePreset ("Glass", "User", 1200.0f),           // 2
                                            makePreset ("Night", "Pads", 1300.0f)});         // 3

        // Stored after the four factory presets, these take combined indices 4 to 7 in this order;
        // each goes to its own file, so the two Dust presets stay two presets.
        const PresetData user[] = {makePreset ("Night", "User", 2000.0f),           // 4
                                   makePreset ("Amber Morph Pad", "User", 2100.0f), // 5
                                   makePreset ("Dust", "Drones", 2200.0f),          // 6
                                   makePreset ("Dust", "Drones", 2300.0f)};         // 7
        int fileNumber = 0;
        for (const auto& patch : user)
            library.storeUserPreset (patch, home.getChildFile ("user" + juce::String (fileNumber++) + ".kvpreset"));

        // One favourite of each kind: the factory Solar Motion and the user Night, not the factory
        // Night.
        writeFavourites ({"F:Solar Motion", "U:Night"}, library);
    }

    ~BrowsingLibrary() override
    {
        // Removes the user preset files with the folder before HOME is restored.
        home.deleteRecursively();
        setenv ("HOME", savedHome.c_str(), 1);
    }

    // Favourites as a favourites file holds them, read back by a library.
    static void writeFavourites (const juce::StringArray& favourites, corvessa::PresetLibrary& target)
    {
        // The favourites are written as CRLF-separated lines; a failed ASSERT here returns only
        // from this helper, so the calling test goes on.
        ASSERT_TRUE (target.getFavouritesFile().replaceWithText (favourites.joinIntoString ("\r\n")));
        target.loadFavouritesFromDisk();
        ASSERT_EQ (target.getFavourites(), favourites);
    }

    // Every entry of a filter's list resolved to its combined index.
    static std::vector<int> listedIndices (const corvessa::PresetLibrary& lists, const juce::String& filter)
    {
        std::vector<int> indices;
        // Rows are counted from the name list, so every row is resolved, repeated names included.
        const auto count = lists.getPresetNames (filter).size();
        for (int entry = 0; entry < count; ++entry)
            indices.push_back (lists.getPresetListEntryIndex (filter, entry));
        return indices;
    }

    std::string savedHome;
    juce::File home;
    corvessa::PresetLibrary library;
};

// The same library in a processor, which installs what it loads.
class Browsing : public BrowsingLibrary
{
protected:
    Browsing()
    {
        processor = std::make_unique<CorvessaAudioProcessor>();
        // Assigns the fixture's library over the processor's own, so the combined indices in the
        // table comments above hold for the processor too.
        processor->getPresetLibrary() = library;
    }

    // The processor is released first, while the JUCE GUI initialiser is still alive and before
    // the base class deletes the temporary HOME.
    ~Browsing() override { processor.reset(); }

    void setFavourites (const juce::StringArray& favourites)
    {
        writeFavourites (favourites, processor->getPresetLibrary());
    }

    float installedCutoff() const { return processor->getFloatParameter ("cutoff", -1.0f); }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<CorvessaAudioProcessor> processor;
};
} // namespace

//==============================================================================
TEST (BrowsingFilter, WhichPresetsAFilterLists)
{
    // The rows pin these rules: both All filters pass everything; Favourites passes only marked
    // presets, whatever their category; User passes every user preset and the factory presets
    // filed under User; a category filter matches the category case-sensitively; an unknown filter
    // passes nothing.
    const struct
    {
        const char* filter;
        const char* category;
        bool isFactory, isFavourite, passes;
    } cases[] = {
        {"All Presets", "Pads", true, false, true},
        {"All Presets", "Drones", false, false, true},
        {"All Pads", "Leads", true, false, true},
        {"Favourites", "Pads", true, true, true},
        {"Favourites", "Pads", false, true, true},
        {"Favourites", "Pads", true, false, false},
        {"Favourites", "Favourites", false, false, false},
        {"User", "Pads", false, false, true},
        {"User", "User", true, false, true},
        {"User", "Pads", true, true, false},
        {"Pads", "Pads", true, false, true},
        {"Pads", "Pads", false, true, true},
        {"Pads", "pads", true, false, false},
        {"Pads", "Leads", true, true, false},
        {"No Such Category", "Pads", true, true, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (corvessa::presetPassesFilter (c.filter, c.category, c.isFactory, c.isFavourite), c.passes)
            << c.filter << " / " << c.category << (c.isFactory ? " factory" : " user")
            << (c.isFavourite ? " favourite" : "");
}

TEST_F (BrowsingLibrary, CategoriesAreTheFixedThreeThenEachNewCategoryOnce)
{
    // With four factory presets, user presets start at combined index 4. The factory Glass in User
    // adds no second User entry, and the other categories follow in the order they are first seen.
    EXPECT_EQ (library.getFactoryPresetCount(), 4);
    EXPECT_EQ (joined (library.getCategories()), "All Presets | Favourites | User | Pads | Motion | Drones");
}

TEST_F (BrowsingLibrary, NameListsPutFavouritesFirstAndResolveEveryEntry)
{
    const struct
    {
        const char* filter;
        const char* names;
        // Favourites lead each list, and the other presets that pass follow by combined index; for
        // example, User lists 4 first as a favourite, then 2, 5, 6 and 7.
        std::vector<int> indices;
    } cases[] = {
        {"All Presets",
         "Solar Motion | Night | Amber Morph Pad | Glass | Night | Amber Morph Pad | Dust | Dust",
         {1, 4, 0, 2, 3, 5, 6, 7}},
        {"All Pads",
         "Solar Motion | Night | Amber Morph Pad | Glass | Night | Amber Morph Pad | Dust | Dust",
         {1, 4, 0, 2, 3, 5, 6, 7}},
        {"Favourites", "Solar Motion | Night", {1, 4}},
        {"User", "Night | Glass | Amber Morph Pad | Dust | Dust", {4, 2, 5, 6, 7}},
        {"Pads", "Amber Morph Pad | Night", {0, 3}},
        {"Drones", "Dust | Dust", {6, 7}},
        {"Leads", "", {}},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (joined (library.getPresetNames (c.filter)), c.names) << c.filter;
        EXPECT_EQ (listedIndices (library, c.filter), c.indices) << c.filter;
        // Rows before the first one and at the row count resolve to -1, even for the empty Leads
        // list.
        EXPECT_EQ (library.getPresetListEntryIndex (c.filter, -1), -1) << c.filter;
        EXPECT_EQ (library.getPresetListEntryIndex (c.filter, (int) c.indices.size()), -1) << c.filter;

        // Where a name occurs once in a list, the look-up by name agrees.
        const auto names = library.getPresetNames (c.filter);
        for (int entry = 0; entry < names.size(); ++entry)
        {
            // A name counts as unique when no case-sensitive match follows it and its first match
            // is this row; the repeated Night, Amber Morph Pad and Dust rows are skipped.
            if (names.indexOf (names[entry], false, entry + 1) < 0 && names.indexOf (names[entry]) == entry)
            {
                EXPECT_EQ (library.findPresetIndex (c.filter, names[entry]), c.indices[(size_t) entry])
                    << c.filter << ": " << names[entry];
            }
        }
    }

    EXPECT_EQ (library.findPresetIndex ("Pads", "Solar Motion"), -1);
    EXPECT_EQ (library.findPresetIndex ("All Presets", "Nobody"), -1);
    // With two Dust rows, the look-up by name returns the first one, index 6.
    EXPECT_EQ (library.findPresetIndex ("User", "Dust"), 6);
}

TEST_F (Browsing, EveryEntryOfARepeatedNameLoadsItsOwnPreset)
{
    // A user preset saved under a factory preset's name, and two user files of
    // one name: each list row loads the preset it stands for.
    const struct
    {
        const char* filter;
        int entry;
        int index;
        bool isFactory;
        float cutoff;
    } cases[] = {
        {"All Presets", 2, 0, true, 1000.0f},  // Amber Morph Pad, factory
        {"All Presets", 5, 5, false, 2100.0f}, // Amber Morph Pad, user
        {"All Presets", 1, 4, false, 2000.0f}, // Night, the user favourite
        {"All Presets", 4, 3, true, 1300.0f},  // Night, factory
        {"Drones", 0, 6, false, 2200.0f},      {"Drones", 1, 7, false, 2300.0f},
    };

    for (const auto& c : cases)
    {
        // List rows resolve to combined indices, and loadFactoryPreset takes a combined index, so
        // it loads user presets as well.
        const auto index = processor->getPresetListEntryIndex (c.filter, c.entry);
        ASSERT_EQ (index, c.index) << c.filter << " entry " << c.entry;
        processor->loadFactoryPreset (index);
        EXPECT_EQ (processor->getCurrentPresetIndex(), c.index);
        EXPECT_EQ (processor->isCurrentPresetFactory(), c.isFactory);
        // A tolerance of 0.5 lets the stored float differ slightly while staying far below the gap
        // of 100 between any two cutoffs in the library.
        EXPECT_NEAR (installedCutoff(), c.cutoff, 0.5f) << c.filter << " entry " << c.entry;
    }

    // Under "Favourites" a preset passes only as a favourite of its own kind:
    // the user preset marked there is the one listed and found, not the
    // unmarked factory preset of the same name.
    setFavourites ({"U:Amber Morph Pad"});
    // setFavourites replaces the whole list, so Solar Motion and Night are no longer favourites
    // from here on.
    EXPECT_EQ (joined (processor->getFactoryPresetNames ("Favourites")), "Amber Morph Pad");
    EXPECT_EQ (processor->getPresetListEntryIndex ("Favourites", 0), 5);
    EXPECT_EQ (processor->findFactoryPresetIndex ("Favourites", "Amber Morph Pad"), 5);

    // Nothing is hidden: the full list names every preset exactly once.
    const auto all = listedIndices (processor->getPresetLibrary(), "All Presets");
    // Compared as a set, the list must reach all eight indices from 0 to 7.
    EXPECT_EQ (std::set<int> (all.begin(), all.end()), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F (Browsing, LoadByIndexAndOutOfRangeQueries)
{
    processor->loadFactoryPreset (1);
    EXPECT_EQ (processor->getCurrentPresetIndex(), 1);
    EXPECT_TRUE (processor->isCurrentPresetFactory());
    EXPECT_EQ (processor->getCurrentPresetName(), "Solar Motion");
    EXPECT_EQ (processor->getCurrentPresetCategory(), "Motion");

    processor->loadFactoryPreset (4);
    EXPECT_EQ (processor->getCurrentPresetIndex(), 4);
    EXPECT_FALSE (processor->isCurrentPresetFactory());
    EXPECT_EQ (processor->getCurrentPresetName(), "Night");
    EXPECT_EQ (processor->getCurrentPresetCategory(), "User");

    // -1 lies below the range, 8 is one past the last of the eight presets and 5000 is far beyond
    // it; each load is ignored, which leaves preset 4 and its cutoff of 2000 in place.
    for (const int outside : {-1, 8, 5000})
    {
        processor->loadFactoryPreset (outside);
        EXPECT_EQ (processor->getCurrentPresetIndex(), 4) << outside;
        EXPECT_NEAR (installedCutoff(), 2000.0f, 0.5f) << outside;

        // The default patch, without the noise limit applied.
        EXPECT_EQ (corvessa::presetToXmlText (processor->getPresetData (outside)),
                   corvessa::presetToXmlText (PresetData()))
            << outside;
    }

    // getPresetData also reads by combined index: 6 is the first user Dust, and 3 is the factory
    // Night rather than the user Night at 4.
    EXPECT_EQ (processor->getPresetData (6).cutoff, 2200.0f);
    EXPECT_EQ (processor->getPresetData (3).name, "Night");
}
