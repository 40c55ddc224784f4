// The preset bar against a real processor with its own user folder: stepping
// through a filtered list, the favourite star, the save and load dialogs'
// result handlers (the dialogs themselves are not driven), a user preset that
// shares a factory preset's name, and two user presets that share one name.
#include "EditorTestSupport.h"
#include "support/TestProcessor.h"

#include "editor/PresetBar.h"
#include "presets/PresetFolder.h"
#include "processor/PresetFields.h"

namespace
{
using namespace corvessa;
using namespace corvessa::test;

const juce::String amber ("Amber Morph Pad"); // factory preset 0, category "Pads"

class PresetBarTest : public EditorTest
{
protected:
    // Runs before every test. `placeBelow (634)` puts the bar at y 653, as the first test checks,
    // and `refresh` fills the boxes so that the running preset is shown.
    PresetBarTest()
    {
        bar.placeBelow (634);
        bar.refresh();

        // No test expects a question unless it sets its own answer.
        bar.getDialogs().askToReplace = [] (const juce::File& file, std::function<void (bool)> answer)
        {
            // The handler still answers, with a refusal, so that the save handler finishes and
            // keeps the existing file while the unexpected question is reported.
            ADD_FAILURE() << "unexpected question about replacing " << file.getFullPathName();
            answer (false);
        };
    }

    // A category chosen by the user: the box's change handler runs.
    void chooseCategory (const juce::String& category)
    {
        // Sending the notification synchronously runs the change handler before `setText` returns.
        // The handler may install a preset, so tests can check the processor straight after this
        // call.
        bar.getCategoryBox().setText (category, juce::sendNotificationSync);
    }

    // Combo ids are the entry plus one, because id 0 means nothing is selected: entry 0 is id 1.
    // `selectedEntry` undoes this and gives -1 when no item is selected.
    void chooseEntry (int entry) { bar.getPresetBox().setSelectedId (entry + 1, juce::sendNotificationSync); }

    int selectedEntry() { return bar.getPresetBox().getSelectedId() - 1; }

    // The entry the bar shows for the preset `index` of the combined list.
    int entryOf (int presetIndex) const
    {
        // Searches the entries the current category shows, by their index into the combined list.
        // It returns -1 when that preset is not listed here, which callers guard with `ASSERT_GE`.
        const auto& entries = bar.getShownEntries();

        for (size_t j = 0; j < entries.size(); ++j)
            if (entries[j].presetIndex == presetIndex)
                return (int) j;

        return -1;
    }

    // Reads the processor's float parameter with a fallback of 0. Tests use the cutoff as a
    // fingerprint to tell which preset, or which unsaved edit, is live.
    float cutoff() const { return processor->getFloatParameter ("cutoff", 0.0f); }

    // A user preset named like factory preset 0, in its category, with its
    // own cutoff; afterwards another factory preset is running.
    int addUserTwinOfAmber()
    {
        // The odd cutoff makes the twin distinguishable from factory preset 0 once it is loaded.
        setParameter (*processor, "cutoff", 777.0f);
        EXPECT_TRUE (processor->saveCurrentPresetToFile (folder.getChildFile ("twin.kvpreset"), amber, "Pads"));
        // User presets follow the factory ones in the combined list, so the first user preset's
        // index is the factory count.
        const auto userIndex = processor->getBuiltInFactoryPresetCount();
        // Loading another factory preset first leaves the running preset as neither of the twins.
        processor->loadFactoryPreset (5);
        // Without this refresh the bar's lists would not yet include the file just saved.
        bar.refresh();
        return userIndex;
    }

    juce::File writeFile (const juce::File& file, const juce::String& text)
    {
        // The nested paths the tests use, such as `Downloads/` or `One/`, do not exist in a fresh
        // home, so the folder is created before writing.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // Members are built in declaration order, so the temporary home exists before the processor,
    // the bar and the folder location are created. Moving it lower would create them outside the
    // private home.
    ScopedTemporaryHome privateHome;
    std::unique_ptr<CorvessaAudioProcessor> processor = std::make_unique<CorvessaAudioProcessor>();
    PresetBar bar{*processor};
    const juce::File folder = getUserPresetFolderLocation();
};

TEST_F (PresetBarTest, WidgetsSitInTheirSlotsBelowTheSubtitle)
{
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (185, 653, 548, 30));

    // Child bounds are local to the bar, so adding the bar's position gives main-window space. The
    // previous button at local (0, 0) becomes (185, 653).
    const auto inMainSpace = [this] (juce::Component& c) { return c.getBounds() + bar.getPosition(); };
    EXPECT_EQ (inMainSpace (bar.getPreviousButton()), juce::Rectangle<int> (185, 653, 30, 30));
    EXPECT_EQ (inMainSpace (bar.getNextButton()), juce::Rectangle<int> (225, 653, 30, 30));
    // Both boxes are 20 tall, starting 10 below the bar's top, so their bottoms line up with the
    // 30-high buttons at 683.
    EXPECT_EQ (inMainSpace (bar.getCategoryBox()), juce::Rectangle<int> (268, 663, 108, 20));
    EXPECT_EQ (inMainSpace (bar.getPresetBox()), juce::Rectangle<int> (386, 663, 200, 20));
    EXPECT_EQ (inMainSpace (bar.getFavouriteButton()), juce::Rectangle<int> (595, 653, 26, 30));
    EXPECT_EQ (inMainSpace (bar.getSaveButton()), juce::Rectangle<int> (629, 653, 48, 30));
    EXPECT_EQ (inMainSpace (bar.getLoadButton()), juce::Rectangle<int> (685, 653, 48, 30));

    // A new bar starts on "All Presets" with the running preset selected.
    EXPECT_EQ (bar.getCurrentCategory(), "All Presets");
    // Box text is the star glyph, a space, then the name.
    EXPECT_EQ (bar.getPresetBox().getText(), presetStar (false) + " " + amber);
}

//==============================================================================
TEST_F (PresetBarTest, StepsThroughTheFilteredListAndWrapsAtItsEnds)
{
    // Choosing "Pads" loads its first entry, which is why entry 0 is selected before any step.
    chooseCategory ("Pads");
    const auto names = processor->getFactoryPresetNames ("Pads");
    const int n = names.size();
    // More than two entries keep the wrapped positions n - 1 and n - 2 distinct from entries 0 and
    // 1.
    ASSERT_GT (n, 2);
    ASSERT_EQ (selectedEntry(), 0);

    struct Step
    {
        int delta, expectedEntry;
    };

    // Traced from entry 0: +1 gives 1, -1 gives 0, -1 wraps to n - 1, -1 gives n - 2, +1 gives n -
    // 1, and +1 wraps back to 0.
    const Step steps[] = {{+1, 1}, {-1, 0}, {-1, n - 1}, {-1, n - 2}, {+1, n - 1}, {+1, 0}};

    for (const auto& step : steps)
    {
        bar.stepVisiblePreset (step.delta);
        EXPECT_EQ (selectedEntry(), step.expectedEntry);
        // With no user presets, the Pads entries follow the order of `getFactoryPresetNames
        // ("Pads")`, so names can be compared by position.
        EXPECT_EQ (processor->getCurrentPresetName(), names[step.expectedEntry]) << step.expectedEntry;
        EXPECT_TRUE (processor->isCurrentPresetFactory());
    }

    // The buttons step the same way.
    bar.getNextButton().onClick();
    EXPECT_EQ (processor->getCurrentPresetName(), names[1]);
}

// Choosing a category installs a preset at once: the category's first entry,
// or the running preset again, its edits dropped, when the category lists it.
TEST_F (PresetBarTest, ChoosingACategoryLoadsItsFirstPreset)
{
    struct Case
    {
        const char* category;
        bool listsTheRunningPreset;
    };

    // The running preset changes with each case, so the order matters. "All Presets" reloads
    // whatever the "Drones" case installed, while the other categories do not list the preset
    // running before them.
    for (const auto& c : {Case{"Leads", false}, Case{"Drones", false}, Case{"All Presets", true}, Case{"Pads", false}})
    {
        SCOPED_TRACE (c.category);
        const auto running = processor->getCurrentPresetIndex();
        // The edit is made anew each round, so the cutoff check below shows that the install
        // replaced it.
        setParameter (*processor, "cutoff", 1234.0f); // an unsaved edit

        chooseCategory (c.category);

        const auto& entries = bar.getShownEntries();
        ASSERT_FALSE (entries.empty());
        const auto expected = c.listsTheRunningPreset ? running : entries.front().presetIndex;
        EXPECT_EQ (processor->getCurrentPresetIndex(), expected);
        EXPECT_EQ (processor->getCurrentPresetName(), processor->getPresetData (expected).name);
        EXPECT_NEAR (cutoff(), processor->getPresetData (expected).cutoff, 0.5f);
        EXPECT_EQ (selectedEntry(), entryOf (expected));
    }
}

TEST_F (PresetBarTest, AfterAGeneratedPatchSteppingStartsFromTheListHead)
{
    chooseCategory ("Pads");
    const auto names = processor->getFactoryPresetNames ("Pads");

    // After a generated patch nothing is selected, and stepping acts as if from entry 0: +1 lands
    // on entry 1 and -1 wraps to the last entry.
    for (const auto& [delta, expected] : {std::pair<int, int>{+1, 1}, {-1, names.size() - 1}})
    {
        processor->applyPresetData (processor->createRandomPadPreset ("Pads"));
        // An unlisted patch leaves the preset box with id 0, that is, no entry selected.
        bar.showUnlistedPatch ("Inspired Sound");
        ASSERT_EQ (bar.getPresetBox().getSelectedId(), 0);

        bar.stepVisiblePreset (delta);
        EXPECT_EQ (processor->getCurrentPresetName(), names[expected]) << delta;
    }
}

TEST_F (PresetBarTest, AnEmptyListStepsAndLoadsNothing)
{
    // A fresh home has no favourites file, so this category is empty and choosing it installs
    // nothing.
    chooseCategory ("Favourites"); // no favourites yet
    EXPECT_EQ (bar.getPresetBox().getNumItems(), 0);

    setParameter (*processor, "cutoff", 1234.0f);

    for (const auto delta : {-1, +1})
        bar.stepVisiblePreset (delta);

    // Both steps must be no-ops: the name is still the one from startup and the edited cutoff
    // survives.
    EXPECT_EQ (processor->getCurrentPresetName(), amber);
    EXPECT_FLOAT_EQ (cutoff(), 1234.0f); // nothing was installed over the edit
}

//==============================================================================
TEST_F (PresetBarTest, StarTogglesTheShownPresetsFavourite)
{
    const auto favouritesFile = folder.getChildFile ("Favourites.txt");

    bar.getFavouriteButton().onClick();
    EXPECT_TRUE (processor->isCurrentPresetFavourite());
    EXPECT_EQ (bar.getFavouriteButton().getButtonText(), presetStar (true));
    EXPECT_EQ (bar.getFavouriteButton().findColour (juce::TextButton::textColourOffId), juce::Colour (255, 190, 82));
    // Each favourites entry is a prefix plus a name, "F:" for a factory preset and "U:" for a user
    // one, as later checks show.
    EXPECT_EQ (favouritesFile.loadFileAsString(), "F:" + amber);
    EXPECT_EQ (bar.getPresetBox().getText(), presetStar (true) + " " + amber);

    chooseCategory ("Favourites");
    EXPECT_EQ (bar.getPresetBox().getNumItems(), 1);

    // Unmarking while the Favourites category is shown also empties its list, and the file becomes
    // empty.
    bar.getFavouriteButton().onClick();
    EXPECT_FALSE (processor->isCurrentPresetFavourite());
    EXPECT_EQ (bar.getFavouriteButton().getButtonText(), presetStar (false));
    EXPECT_EQ (favouritesFile.loadFileAsString(), "");
    EXPECT_EQ (bar.getPresetBox().getNumItems(), 0);
}

// A generated patch stands in no list: its star can mark nothing until the
// patch is saved, and shows no mark that a listed preset of its name holds.
TEST_F (PresetBarTest, TheStarWaitsUntilAGeneratedPatchIsSaved)
{
    const auto favouritesFile = folder.getChildFile ("Favourites.txt");
    auto& star = bar.getFavouriteButton();

    const auto install = [this] (PresetData patch)
    {
        processor->applyPresetData (patch);
        bar.showUnlistedPatch ("Inspired Sound");
        bar.updateFavouriteButton(); // as INSPIRE and EVOLVE do
    };

    // A marked user preset "Night", then a generated patch of the same name.
    ASSERT_EQ (bar.getDialogs().handleSaveResult (folder.getChildFile ("Night.kvpreset")),
               PresetDialogs::Result::installed);
    star.onClick();
    ASSERT_EQ (favouritesFile.loadFileAsString(), "U:Night");

    auto namesake = processor->createRandomPadPreset ("Pads");
    namesake.name = "Night";

    // One patch shares the marked preset's name and one does not. Neither may borrow the "Night"
    // mark or be marked itself.
    for (const auto& patch : {namesake, processor->createRandomPadPreset ("Pads")})
    {
        SCOPED_TRACE (patch.name);
        install (patch);
        EXPECT_FALSE (star.isEnabled());
        // The tolerance is one step in 255.
        EXPECT_NEAR (star.getAlpha(), 0.3f, 1.0f / 255.0f);
        EXPECT_EQ (star.getButtonText(), presetStar (false));

        // Calling `onClick` directly skips the button's enabled check, so an unchanged file shows
        // that the handler itself refuses to mark an unlisted patch.
        star.onClick();
        EXPECT_EQ (favouritesFile.loadFileAsString(), "U:Night");
        EXPECT_EQ (bar.getPresetBox().getText(), "Inspired Sound");
        EXPECT_EQ (bar.getPresetBox().getSelectedId(), 0); // no list entry shown beside a star
    }

    // Saved, the patch is a user preset like any other.
    ASSERT_EQ (bar.getDialogs().handleSaveResult (folder.getChildFile ("kept.kvpreset")),
               PresetDialogs::Result::installed);
    EXPECT_TRUE (star.isEnabled());
    EXPECT_EQ (star.getAlpha(), 1.0f);

    star.onClick();
    EXPECT_EQ (star.getButtonText(), presetStar (true));
    // Marks are kept in the order they were made, one per line, separated by CRLF.
    EXPECT_EQ (favouritesFile.loadFileAsString(), "U:Night\r\nU:kept");
    EXPECT_EQ (bar.getPresetBox().getText(), presetStar (true) + " kept");
}

//==============================================================================
TEST_F (PresetBarTest, SaveWritesIntoTheFolderAndShowsTheUserList)
{
    const auto suggested = bar.getDialogs().getSuggestedSaveFile();
    // The suggestion is the running preset's name plus the `.kvpreset` extension, inside the user
    // folder.
    EXPECT_EQ (suggested, folder.getChildFile (amber + ".kvpreset"));

    EXPECT_EQ (bar.getDialogs().handleSaveResult (suggested), PresetDialogs::Result::installed);
    EXPECT_TRUE (suggested.existsAsFile());
    EXPECT_EQ (bar.getCategoryBox().getText(), "User");
    EXPECT_FALSE (processor->isCurrentPresetFactory());
    // The saved file becomes the first user preset, so its index is the factory count.
    EXPECT_EQ (selectedEntry(), entryOf (processor->getBuiltInFactoryPresetCount()));

    // A cancelled dialog and a folder that cannot be written change nothing.
    chooseCategory ("Pads");
    // An empty `File` stands for a dismissed dialog, and a path whose parent folders do not exist
    // cannot be written. Neither result changes the shown category.
    EXPECT_EQ (bar.getDialogs().handleSaveResult (juce::File()), PresetDialogs::Result::cancelled);
    EXPECT_EQ (bar.getDialogs().handleSaveResult (privateHome.getFolder().getChildFile ("missing/dir/x.kvpreset")),
               PresetDialogs::Result::failed);
    EXPECT_EQ (bar.getCategoryBox().getText(), "Pads");
}

TEST_F (PresetBarTest, HostilePresetNamesSaveInsideTheFolder)
{
    // These names cover relative climbs with either separator, an absolute path, a bare "..", a
    // leading dot, an empty name and a leading tilde.
    const char* const names[] = {"../../escape", "..\\..\\escape", "/tmp/absolute", "..", ".hidden", "", "~escape"};

    // Some of these names suggest the same file; the user agrees to replace it.
    bar.getDialogs().askToReplace = [] (const juce::File&, std::function<void (bool)> answer) { answer (true); };

    for (const auto* name : names)
    {
        auto patch = processor->captureCurrentPresetData();
        patch.name = name;
        processor->applyPresetData (patch);

        const auto suggested = bar.getDialogs().getSuggestedSaveFile();
        EXPECT_EQ (suggested.getParentDirectory(), folder) << name;
        EXPECT_FALSE (suggested.getFileName().startsWithChar ('.')) << name;
        EXPECT_EQ (bar.getDialogs().handleSaveResult (suggested), PresetDialogs::Result::installed) << name;
    }

    // Everything written under the private home lies in the preset folder.
    for (const auto& file : privateHome.getFolder().findChildFiles (juce::File::findFiles, true, "*"))
        EXPECT_TRUE (file.isAChildOf (folder)) << file.getFullPathName();

    EXPECT_FALSE (privateHome.getFolder().getChildFile ("escape").exists());
}

TEST_F (PresetBarTest, AnExistingFileIsReplacedOnlyWithConsent)
{
    // Any change to these contents shows that the file was replaced.
    const juce::String original = "<CORVESSA_PRESET name=\"Keep Me\"/>";
    // When the platform dialog already asked before replacing, the third case is written without a
    // second question. Otherwise the handler asks, and the refusal declines the save.
    const bool dialogAsked = PresetDialogs::dialogAsksBeforeReplacing();

    struct Case
    {
        const char* chosenName;
        bool reply;
        bool expectAsked, expectReplaced;
        const char* what;
    };

    const Case cases[] = {
        {"pad.txt", false, true, false, "pad.txt becomes pad.kvpreset, which the dialog never asked about: refused"},
        {"pad.txt", true, true, true, "the same with the user's consent"},
        {"pad.kvpreset", false, !dialogAsked, dialogAsked, "the file chosen in the dialog itself"},
        {"fresh.kvpreset", false, false, true, "nothing to replace"},
    };

    for (const auto& c : cases)
    {
        // Each case starts the same way: the target file is restored, `fresh.kvpreset` is removed,
        // and factory preset 0 runs in "Pads".
        const auto target = folder.getChildFile ("pad.kvpreset");
        writeFile (target, original);
        folder.getChildFile ("fresh.kvpreset").deleteFile();
        processor->loadFactoryPreset (0);
        chooseCategory ("Pads");

        bool asked = false;
        bar.getDialogs().askToReplace = [&] (const juce::File& file, std::function<void (bool)> answer)
        {
            asked = true;
            EXPECT_EQ (file, target) << c.what;
            answer (c.reply);
        };

        const auto result = bar.getDialogs().handleSaveResult (folder.getChildFile (c.chosenName));
        EXPECT_EQ (result, c.expectReplaced ? PresetDialogs::Result::installed : PresetDialogs::Result::declined)
            << c.what;

        // The written file can differ from the chosen one, since `pad.txt` is saved as
        // `pad.kvpreset`, so contents are read from the resolved target.
        const auto written = resolvePresetSaveTarget (folder.getChildFile (c.chosenName)).file;
        EXPECT_EQ (asked, c.expectAsked) << c.what;
        EXPECT_EQ (written.loadFileAsString() != original, c.expectReplaced) << c.what;
        // Only an installed save turns the running preset into a user preset and switches the box
        // to "User".
        EXPECT_EQ (processor->isCurrentPresetFactory(), !c.expectReplaced) << c.what;
        EXPECT_EQ (bar.getCategoryBox().getText(), c.expectReplaced ? "User" : "Pads") << c.what;
    }
}

TEST_F (PresetBarTest, LoadInstallsAFileFromAnywhereAndRefusesOthers)
{
    PresetData gift;
    gift.name = "Gift";
    // The file names its category "Textures", yet once loaded the bar shows the "User" list.
    gift.category = "Textures";
    const auto elsewhere =
        writeFile (privateHome.getFolder().getChildFile ("Downloads/gift.kvpreset"), presetToXmlText (gift));
    const auto junk = writeFile (privateHome.getFolder().getChildFile ("Downloads/junk.kvpreset"), "not a preset");

    chooseCategory ("Pads");
    // A file that does not parse fails and an empty `File` is a cancel. Both leave the category
    // and the running preset as they were.
    EXPECT_EQ (bar.getDialogs().handleLoadResult (junk), PresetDialogs::Result::failed);
    EXPECT_EQ (bar.getDialogs().handleLoadResult (juce::File()), PresetDialogs::Result::cancelled);
    EXPECT_EQ (bar.getCategoryBox().getText(), "Pads");
    EXPECT_EQ (processor->getCurrentPresetName(), amber);

    EXPECT_EQ (bar.getDialogs().handleLoadResult (elsewhere), PresetDialogs::Result::installed);
    EXPECT_EQ (processor->getCurrentPresetName(), "Gift");
    EXPECT_EQ (bar.getCategoryBox().getText(), "User");
    EXPECT_EQ (bar.getPresetBox().getText(), presetStar (false) + " Gift");
}

//==============================================================================
TEST_F (PresetBarTest, AUserPresetNamedLikeAFactoryPresetLoadsFromItsOwnEntry)
{
    const auto userIndex = addUserTwinOfAmber();
    const auto factoryCutoff = processor->getPresetData (0).cutoff;
    // The two cutoffs must differ, or the reads below could not tell which twin was loaded.
    ASSERT_NE (factoryCutoff, 777.0f);

    chooseCategory ("Pads");
    const auto userEntry = entryOf (userIndex);
    const auto factoryEntry = entryOf (0);
    ASSERT_GE (userEntry, 0);
    ASSERT_GE (factoryEntry, 0);
    // The user entry carries exactly the factory preset's name, so only its index separates it
    // from the factory entry.
    ASSERT_EQ (bar.getShownEntries()[(size_t) userEntry].name, amber);

    chooseEntry (userEntry);
    EXPECT_FALSE (processor->isCurrentPresetFactory());
    EXPECT_NEAR (cutoff(), 777.0f, 0.5f);
    EXPECT_EQ (selectedEntry(), userEntry); // the box shows the entry that was loaded

    // Its star is its own: marking it leaves the factory entry unmarked.
    bar.getFavouriteButton().onClick();
    EXPECT_TRUE (bar.getShownEntries()[(size_t) entryOf (userIndex)].isFavourite);
    EXPECT_FALSE (bar.getShownEntries()[(size_t) entryOf (0)].isFavourite);
    bar.getFavouriteButton().onClick();

    chooseEntry (entryOf (0));
    EXPECT_TRUE (processor->isCurrentPresetFactory());
    EXPECT_NEAR (cutoff(), factoryCutoff, 0.5f);

    // Stepping from the user entry moves on from it, not from its namesake.
    chooseEntry (entryOf (userIndex));
    const auto names = processor->getFactoryPresetNames ("Pads");
    bar.stepVisiblePreset (+1);
    EXPECT_EQ (selectedEntry(), (userEntry + 1) % names.size());
}

TEST_F (PresetBarTest, TwoUserPresetsOfOneNameEachKeepTheirOwnEntry)
{
    // Two files named "Pad" from two folders, each followed by another preset:
    // the user list reads Pad, X, Pad, Y.
    const auto load = [this] (const juce::String& path, const juce::String& name, float cutoffValue)
    {
        PresetData patch;
        patch.name = name;
        patch.category = "Pads";
        patch.cutoff = cutoffValue;
        const auto file = writeFile (privateHome.getFolder().getChildFile (path), presetToXmlText (patch));
        EXPECT_EQ (bar.getDialogs().handleLoadResult (file), PresetDialogs::Result::installed) << path;
    };

    // Loading from two folders yields two user files that share the name "Pad". Each load switches
    // the bar to "User", so the list reads Pad, X, Pad, Y.
    load ("One/pad.kvpreset", "Pad", 500.0f);
    load ("One/x.kvpreset", "X", 600.0f);
    load ("Two/pad.kvpreset", "Pad", 900.0f);
    // Selection follows the file just loaded, not the first entry of that name.
    EXPECT_EQ (selectedEntry(), 2); // the file just loaded, not its namesake
    load ("Two/y.kvpreset", "Y", 1000.0f);

    ASSERT_EQ (bar.getCategoryBox().getText(), "User");
    ASSERT_EQ (bar.getShownEntries().size(), 4u);
    ASSERT_EQ (bar.getShownEntries()[0].name, "Pad");
    ASSERT_EQ (bar.getShownEntries()[2].name, "Pad");

    chooseEntry (2);
    EXPECT_NEAR (cutoff(), 900.0f, 0.5f);
    EXPECT_EQ (selectedEntry(), 2);

    struct Step
    {
        int delta, expectedEntry;
        float expectedCutoff;
    };

    // Traced from entry 2: +1 gives 3 (1000), -1 gives 2 (900), -1 gives 1 (600), +1 gives 2, +1
    // gives 3. The first "Pad", with 500, is never reached.
    const Step steps[] = {{+1, 3, 1000.0f}, {-1, 2, 900.0f}, {-1, 1, 600.0f}, {+1, 2, 900.0f}, {+1, 3, 1000.0f}};

    for (const auto& step : steps)
    {
        bar.stepVisiblePreset (step.delta);
        EXPECT_EQ (selectedEntry(), step.expectedEntry) << step.expectedEntry;
        EXPECT_NEAR (cutoff(), step.expectedCutoff, 0.5f) << step.expectedEntry;
    }
}

} // namespace
