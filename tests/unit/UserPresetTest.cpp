/*
 * Tests how the processor saves, lists and loads user preset files. Each test gets a fresh
 * temporary HOME, so the user preset folder is fresh too, and processors are made only after HOME
 * is set. Saves are checked for extension handling, exact file bytes, full round trips, in-place
 * replacement and leaving everything unchanged when a write fails. Folder scans and single loads
 * are checked against malformed, oversized, linked, deeply nested and entity-bearing files.
 * FileSizeLimit imitates a full disk by capping the process's file size and ignoring the signal
 * that would otherwise end it.
 */
#include "presets/PresetFolder.h"
#include "processor/PluginProcessor.h"
#include "support/PatchHandOver.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
using corvessa::PresetData;

// Each test runs with HOME in a fresh temporary folder, so the user folder is
// its own; HOME is put back afterwards.
class UserPresetFiles : public ::testing::Test
{
protected:
    // Order matters here: HOME must be replaced before the preset folder location is computed and
    // before any processor is made, because the folder location follows HOME.
    UserPresetFiles()
    {
        // When HOME is unset, savedHome stays empty and the destructor sets HOME to the empty
        // string.
        if (const char* previous = std::getenv ("HOME"))
            savedHome = previous;

        // Only the home folder is created here; the preset folder beneath it is left absent, so a
        // test can see that a processor makes it.
        home = corvessa::test::freshTemporaryFolder ("corvessa-userpresets-home");
        home.createDirectory();
        // The final argument 1 overwrites any existing HOME value.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // This only computes a path; FolderLiesUnderHomeAndIsMadeAtStart checks that nothing
        // exists there yet.
        folder = corvessa::getUserPresetFolderLocation();
    }

    // The temporary home is deleted before HOME is restored, so the next test starts with no
    // leftover preset files.
    ~UserPresetFiles() override
    {
        home.deleteRecursively();
        setenv ("HOME", savedHome.c_str(), 1);
    }

    // Each call builds a separate processor, and each one reads the user folder as it is at that
    // moment; tests rely on this to see files saved by an earlier instance.
    static std::unique_ptr<CorvessaAudioProcessor> makeProcessor()
    {
        return std::make_unique<CorvessaAudioProcessor>();
    }

    // Writes the exact bytes of `text`, with no byte-order mark and no line-end conversion, so
    // tests can place malformed or hostile content in the folder.
    juce::File writePresetFile (const juce::String& fileName, const juce::String& text) const
    {
        // Creates the preset folder if needed, so files can be placed before any processor has
        // made it.
        folder.createDirectory();
        auto file = folder.getChildFile (fileName);
        // Deleting first matters because appendData adds to an existing file; without it,
        // rewriting a name would concatenate old and new text.
        file.deleteFile();
        file.create();
        file.appendData (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return file;
    }

    // Members are constructed before the constructor body runs, so the framework is initialised
    // before any processor exists and shut down only after the destructor body.
    juce::ScopedJuceInitialiser_GUI gui;
    std::string savedHome;
    juce::File home, folder;
};

// Builds a default patch with only the name and category set, serialised the same way a save
// serialises it.
juce::String presetText (const juce::String& name, const juce::String& category)
{
    PresetData p;
    p.name = name;
    p.category = category;
    return corvessa::presetToXmlText (p);
}

// Reads the whole file so that saved files can be compared byte for byte.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Keeps the library's order; callers sort the result before comparing.
juce::StringArray namesOf (const std::vector<PresetData>& presets)
{
    juce::StringArray names;
    for (const auto& p : presets)
        names.add (p.name);
    return names;
}

// Every parameter of the patch away from its default, on the parameter's own grid.
PresetData makeDistinctPatch (const CorvessaAudioProcessor& processor)
{
    // Used to read each field's default so that the chosen value can be moved off it.
    const PresetData defaults;
    PresetData patch;
    // Counts only the fields that have a parameter, so skipped fields don't shift the sequence of
    // values.
    int n = 0;

    for (const auto& f : corvessa::getPresetFields())
    {
        // Fields that mirror no parameter, or whose key the state has no parameter for, are left
        // at their defaults.
        auto* parameter = f.mirrorsParameter() ? processor.apvts.getParameter (f.key) : nullptr;

        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto defaultValue = corvessa::getPresetFieldParameterValue (defaults, f);
        // The normalised position cycles within [0.2, 0.8] and avoids both ends. For n = 0 it is
        // 0.2; for n = 1, 37 % 100 = 37 gives 0.2 + 0.6 × 0.37 = 0.422; for n = 3, 111 % 100 = 11
        // gives 0.266. Snapping keeps the value on the parameter's own steps.
        auto value = range.snapToLegalValue (range.convertFrom0to1 (0.2f + 0.6f * (float) ((n++ * 37) % 100) / 100.0f));

        // If the snapped value still equals the default, it is pushed to the far side of the
        // range: 0.95 when the default lies below the middle, otherwise 0.05.
        if (value == defaultValue)
            value = range.snapToLegalValue (
                range.convertFrom0to1 (defaultValue < range.convertFrom0to1 (0.5f) ? 0.95f : 0.05f));

        switch (f.kind)
        {
            case corvessa::PresetFieldKind::real:
                f.realIn (patch) = value;
                break;
            case corvessa::PresetFieldKind::integer:
                // The value is already snapped to the parameter's grid before it is truncated to
                // int.
                f.integerIn (patch) = (int) value;
                break;
            case corvessa::PresetFieldKind::boolean:
                // Boolean fields ignore the computed value and take the opposite of their default.
                f.booleanIn (patch) = !f.booleanIn (defaults);
                break;
            // The loop leaves text and seed fields alone; the seed is set explicitly below.
            case corvessa::PresetFieldKind::text:
            case corvessa::PresetFieldKind::seed:
                break;
        }
    }

    patch.seed = 0x0123456789ABCDEFLL;
    return patch;
}

// Makes every write of this process past `bytes` fail while alive (the way a
// full disk does), without the signal that would end the process.
struct FileSizeLimit
{
    // Steps run in a fixed order. The old limits are saved, then SIGXFSZ is ignored so that
    // exceeding the cap fails the write instead of ending the process, and only then is the soft
    // limit lowered. The hard limit is kept, so the destructor can raise the soft limit back.
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    // Restores the limit before the signal handler, the reverse of setup, so no write can meet the
    // cap while the signal is live.
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    // Value-initialised in case getrlimit fails, so the restore never uses indeterminate values.
    rlimit saved{};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

//==============================================================================
TEST_F (UserPresetFiles, FolderLiesUnderHomeAndIsMadeAtStart)
{
    // The full path expected below the temporary home, fixed by the plugin's folder layout.
    const auto expected = home.getChildFile (".config/Osmerin Audio/Corvessa - Deep Evolving Synth/Presets");
    EXPECT_EQ (folder, expected);
    // Merely computing the location must not create the folder.
    EXPECT_FALSE (expected.exists());

    // Building a processor creates the folder.
    auto processor = makeProcessor();
    EXPECT_TRUE (expected.isDirectory());
    EXPECT_EQ (processor->getUserPresetDirectory(), expected);
    EXPECT_EQ (processor->getPresetFavouritesFile(), expected.getChildFile ("Favourites.txt"));
}

TEST_F (UserPresetFiles, SavedFileLoadsBackWithEveryField)
{
    auto writer = makeProcessor();
    // Moves almost every parameter off its default, so that an equal round trip shows that each
    // field was really stored and read.
    writer->applyPresetData (makeDistinctPatch (*writer));

    // A chosen name with another extension is saved with the preset extension.
    ASSERT_TRUE (writer->saveCurrentPresetToFile (folder.getChildFile ("Glass Choir.xml"), "Glass Choir", "Drones"));
    // After a save, the current patch carries the name and category given to it.
    const auto saved = writer->captureCurrentPresetData();
    EXPECT_EQ (saved.name, "Glass Choir");
    EXPECT_EQ (saved.category, "Drones");

    // ".xml" is replaced with the preset extension; the test case below shows that other
    // extensions are too.
    const auto file = folder.getChildFile ("Glass Choir.kvpreset");
    EXPECT_FALSE (folder.getChildFile ("Glass Choir.xml").exists());
    ASSERT_TRUE (file.existsAsFile());

    // The file holds the framework's default XML text of the patch: declaration
    // first, no byte-order mark, CR LF line ends.
    const auto expectedText = corvessa::presetToXmlText (saved);
    // Byte-for-byte equality, so any byte-order mark, trailing data or line-end change would fail
    // here.
    EXPECT_EQ (fileBytes (file), juce::MemoryBlock (expectedText.toRawUTF8(), expectedText.getNumBytesAsUTF8()));
    EXPECT_TRUE (expectedText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (expectedText.contains ("\r\n"));
    // Once every CR LF pair is removed, no lone CR or LF may remain, so every line ends in CR LF.
    EXPECT_FALSE (expectedText.replace ("\r\n", {}).containsAnyOf ("\r\n"));

    // The patch really differs from the default in (nearly) every field.
    const PresetData defaults;
    int differing = 0;
    for (const auto& f : corvessa::getPresetFields())
        if (f.mirrorsParameter() &&
            corvessa::getPresetFieldParameterValue (saved, f) != corvessa::getPresetFieldParameterValue (defaults, f))
            ++differing;
    // Guards the round trip against passing trivially because both sides hold default values.
    EXPECT_GT (differing, 170);

    // A new instance finds it in the folder, and installing it gives the same sound.
    auto reader = makeProcessor();
    // This processor is built after the file exists, so its construction-time scan lists the file.
    ASSERT_EQ (reader->getPresetLibrary().getUserPresets().size(), 1u);
    EXPECT_EQ (corvessa::presetToXmlText (reader->getPresetLibrary().getUserPresets().front()), expectedText);

    // Loading a file that is already listed installs it without adding a second entry, as the next
    // check shows.
    ASSERT_TRUE (reader->loadUserPresetFromFile (file));
    EXPECT_EQ (corvessa::presetToXmlText (reader->captureCurrentPresetData()), expectedText);
    EXPECT_EQ (reader->getPresetLibrary().getUserPresets().size(), 1u);
}

TEST (UserPresetFileNames, SaveTargetKeepsOrGetsThePresetExtension)
{
    // Only File paths are compared; nothing is created under this directory.
    const auto dir = juce::File ("/presets");
    const struct
    {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"Dark Choir.xml", "Dark Choir.kvpreset"},      {"Dark Choir", "Dark Choir.kvpreset"},
        {"Dark Choir.kvpreset", "Dark Choir.kvpreset"}, {"Dark Choir.KVPRESET", "Dark Choir.KVPRESET"},
        {"Dark Choir.KvPreset", "Dark Choir.KvPreset"}, {"Dark.Choir.txt", "Dark.Choir.kvpreset"},
    };

    // Cases cover the rules: any other extension is replaced, a missing one is added, and the
    // preset extension in any letter case is kept as written. Only the last extension counts, so
    // "Dark.Choir.txt" becomes "Dark.Choir.kvpreset".
    for (const auto& c : cases)
    {
        EXPECT_EQ (corvessa::presetFileForSaving (dir.getChildFile (c.chosen)), dir.getChildFile (c.written))
            << c.chosen;
        EXPECT_TRUE (corvessa::hasPresetFileExtension (dir.getChildFile (c.written))) << c.written;
    }

    // The extension must be the last one; a trailing ".part" disqualifies the name.
    EXPECT_FALSE (corvessa::hasPresetFileExtension (dir.getChildFile ("Dark Choir.kvpreset.part")));
    // A bare name equal to the extension text, with no dot, has no extension.
    EXPECT_FALSE (corvessa::hasPresetFileExtension (dir.getChildFile ("kvpreset")));
}

TEST_F (UserPresetFiles, SavingNamesListsAndInstallsThePreset)
{
    auto processor = makeProcessor();
    // Without prepareToPlay, nextBlockStartsAfresh would have no prepared block in which to show
    // the newly installed patch.
    processor->prepareToPlay (48000.0, 64); // so that a block can show the installation
    const auto factoryCount = processor->getBuiltInFactoryPresetCount();
    // Computed rather than assumed to be zero, so the index arithmetic below holds however many
    // user presets are already listed.
    const auto startUserCount = (int) processor->getPresetLibrary().getUserPresets().size();

    // An empty name and category give the fallbacks; the saved preset becomes
    // the current user entry and is installed again.
    ASSERT_TRUE (processor->saveCurrentPresetToFile (folder.getChildFile ("First"), {}, {}));
    EXPECT_EQ (processor->getCurrentPresetName(), "User Drift");
    EXPECT_EQ (processor->getCurrentPresetCategory(), "User");
    EXPECT_FALSE (processor->isCurrentPresetFactory());
    EXPECT_TRUE (corvessa::test::nextBlockStartsAfresh (*processor));
    // User entries come after all factory presets, so the new entry's index is factoryCount +
    // startUserCount.
    const auto firstIndex = factoryCount + startUserCount;
    EXPECT_EQ (processor->getCurrentPresetIndex(), firstIndex);
    EXPECT_EQ (processor->getPresetData (firstIndex).name, "User Drift");

    // Saving to the same file again replaces that entry in place.
    processor->setFloatParameter ("cutoff", 777.0f);
    ASSERT_TRUE (processor->saveCurrentPresetToFile (folder.getChildFile ("First.kvpreset"), {}, {}));
    EXPECT_EQ ((int) processor->getPresetLibrary().getUserPresets().size(), startUserCount + 1);
    EXPECT_EQ (processor->getCurrentPresetIndex(), firstIndex);
    EXPECT_EQ (processor->getPresetData (firstIndex).cutoff, processor->getFloatParameter ("cutoff", 0.0f));

    // Another file with the same name is another preset: both stay listed, as
    // both will be at the next start.
    const auto firstPatch = processor->getPresetData (firstIndex);
    ASSERT_TRUE (processor->saveCurrentPresetToFile (folder.getChildFile ("Second.kvpreset"), "User Drift", "Pads"));
    EXPECT_EQ ((int) processor->getPresetLibrary().getUserPresets().size(), startUserCount + 2);
    // A different file is appended as a new entry, even though the name matches an existing one.
    EXPECT_EQ (processor->getCurrentPresetIndex(), firstIndex + 1);
    EXPECT_EQ (corvessa::presetToXmlText (processor->getPresetData (firstIndex)),
               corvessa::presetToXmlText (firstPatch));
    EXPECT_EQ (processor->getPresetData (firstIndex + 1).category, "Pads");
}

// A name the file system takes for the preset itself must also leave room for
// the temporary file the save writes first.
TEST_F (UserPresetFiles, SavesUnderTheLongestNameTheFolderTakes)
{
    auto processor = makeProcessor();
    folder.createDirectory();

    // 246 'a' bytes plus the 9 bytes of ".kvpreset" give a 255-byte file name.
    const auto target = folder.getChildFile (juce::String::repeatedString ("a", 246) + ".kvpreset");
    ASSERT_EQ (target.getFileName().getNumBytesAsUTF8(), 255u);
    // A probe: if the file system refuses 255-byte names, the test stops here rather than blaming
    // the save.
    ASSERT_TRUE (target.create()) << "the folder's file system takes 255-byte names";
    target.deleteFile();

    ASSERT_TRUE (processor->saveCurrentPresetToFile (target, "Long", "Pads"));
    PresetData loaded;
    ASSERT_TRUE (corvessa::readPresetFile (target, loaded));
    EXPECT_EQ (loaded.name, "Long");
    // A temporary sibling would match "*.part"; none may remain after the save succeeds.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.part", juce::File::FollowSymlinks::no).size(),
               0);
}

TEST_F (UserPresetFiles, FailedSaveChangesNothing)
{
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->saveCurrentPresetToFile (folder.getChildFile ("Keep.kvpreset"), "Keep", "Pads"));
    const auto keep = folder.getChildFile ("Keep.kvpreset");
    const auto keptBytes = fileBytes (keep);
    const auto userCount = processor->getPresetLibrary().getUserPresets().size();
    const auto index = processor->getCurrentPresetIndex();
    // A directory bearing the preset extension, so a save to this path cannot write a file there.
    folder.getChildFile ("A Folder.kvpreset").createDirectory();

    // Makes the current patch differ from Keep's, so any write that reached Keep would change its
    // bytes.
    processor->setFloatParameter ("cutoff", 321.0f);

    const struct
    {
        const char* what;
        juce::File target;
        rlim_t sizeLimit; // 0: none
    } cases[] = {
        {"missing folder", folder.getChildFile ("No Such Folder/Pad.kvpreset"), 0},
        {"target is a folder", folder.getChildFile ("A Folder.kvpreset"), 0},
        // The disk fills up part way: the old file must stay whole, not cut short.
        {"write cut short", keep, 64},
    };

    for (const auto& c : cases)
    {
        bool saved = true;
        {
            // Scoped so that the cap is lifted before the checks and later cases, and never
            // outlives the save.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.sizeLimit > 0)
                limit = std::make_unique<FileSizeLimit> (c.sizeLimit);
            saved = processor->saveCurrentPresetToFile (c.target, "Changed", "Leads");
        }

        // Each check below also requires that a failed save neither adds an entry nor renames or
        // moves the current preset.
        EXPECT_FALSE (saved) << c.what;
        EXPECT_EQ (processor->getPresetLibrary().getUserPresets().size(), userCount) << c.what;
        EXPECT_EQ (processor->getCurrentPresetIndex(), index) << c.what;
        EXPECT_EQ (processor->getCurrentPresetName(), "Keep") << c.what;
        EXPECT_EQ (processor->getCurrentPresetCategory(), "Pads") << c.what;
        // With the 64-byte cap, the write stops part way through; Keep's old bytes must still be
        // whole.
        EXPECT_EQ (fileBytes (keep), keptBytes) << c.what;
    }

    // No half-written sibling is left behind, and nothing that looks like a preset.
    juce::StringArray left;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        left.add (f.getFileName());
    // A case-sensitive sort, so the joined string has a fixed order.
    left.sort (false);
    EXPECT_EQ (left.joinIntoString (" | "), "A Folder.kvpreset | Keep.kvpreset");
}

TEST_F (UserPresetFiles, FolderScanListsGoodFilesAndSkipsTheRest)
{
    const auto good = presetText ("Good One", "Pads");
    writePresetFile ("Good One.kvpreset", good);
    writePresetFile ("Shout.KVPRESET", presetText ("Shout", "Leads"));
    // An empty name falls back to the file name, and an empty category to "User", as the category
    // check below expects.
    writePresetFile ("Nameless.kvpreset", "<CORVESSA_PRESET name=\"\" category=\"\"/>");
    // Valid preset content under another extension is not listed by the scan.
    writePresetFile ("Notes.txt", presetText ("Notes", "Pads"));
    // Half of valid text, so the XML is left unclosed.
    writePresetFile ("Broken.kvpreset", good.substring (0, good.length() / 2));
    writePresetFile ("Empty.kvpreset", {});
    // Structures that crash or hang the framework's own parser.
    writePresetFile ("Deep.kvpreset",
                     juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000));
    // Both this and the deeply nested file above must be skipped by the scan, not passed to a
    // parser that may crash or hang on them.
    writePresetFile ("Instruction.kvpreset", "<CORVESSA_PRESET name=\"PI\"><?x?>text</CORVESSA_PRESET>");
    // A directory with the preset extension must not be taken for a file.
    folder.getChildFile ("Folder.kvpreset").createDirectory();
    // A link whose target does not exist, named like a preset.
    ASSERT_EQ (symlink ("/nonexistent/target.kvpreset",
                        folder.getChildFile ("Dangling.kvpreset").getFullPathName().toRawUTF8()),
               0);

    // Size: a file of exactly the limit is read, one byte more is not.
    const auto padded = [] (const juce::String& text, size_t size)
    { return text + juce::String::repeatedString (" ", (int) (size - (size_t) text.getNumBytesAsUTF8())); };
    // Spaces after the root element pad the text up to the byte size; the size must be at least
    // the text's own length.
    writePresetFile ("At Limit.kvpreset", padded (presetText ("At Limit", "Pads"), corvessa::maxPresetFileBytes));
    const auto huge =
        writePresetFile ("Huge.kvpreset", padded (presetText ("Huge", "Pads"), corvessa::maxPresetFileBytes + 1));
    // Confirms that the over-limit file really is exactly one byte past the limit.
    ASSERT_EQ (huge.getSize(), (juce::int64) corvessa::maxPresetFileBytes + 1);

    // A document type naming a file elsewhere: that file must never be read.
    const auto outside = home.getChildFile ("outside.dtd");
    // Lies outside the preset folder, so reading it would show that a preset can pull in other
    // files.
    outside.replaceWithText ("<!ENTITY secret \"LEAKED\">");
    const auto external = writePresetFile ("External.kvpreset",
                                           "<?xml version=\"1.0\"?>\n<!DOCTYPE CORVESSA_PRESET SYSTEM \"" +
                                               outside.getFullPathName() + "\">\n<CORVESSA_PRESET name=\"&secret;\"/>");

    // The fixture is a real hazard: the framework's own file parser opens it.
    const auto leaked = juce::parseXML (external);
    ASSERT_NE (leaked, nullptr);
    ASSERT_EQ (leaked->getStringAttribute ("name"), "LEAKED");

    // Built after every file exists; the explicit reload below makes the scan happen again under
    // test.
    auto processor = makeProcessor();
    const auto nameBefore = processor->getCurrentPresetName();
    processor->getPresetLibrary().reloadUserPresetsFromDisk();

    auto names = namesOf (processor->getPresetLibrary().getUserPresets());
    names.sort (false);
    // Of all the files, only these four are listed: valid XML of at most the size limit, with the
    // preset extension in any case.
    EXPECT_EQ (names.joinIntoString (" | "), "At Limit | Good One | Nameless | Shout");

    for (const auto& p : processor->getPresetLibrary().getUserPresets())
        EXPECT_EQ (p.category, p.name == "Nameless" ? "User" : p.name == "Shout" ? "Leads" : "Pads") << p.name;

    // Scanning installs nothing.
    EXPECT_EQ (processor->getCurrentPresetName(), nameBefore);

    // The same files are refused when loaded one by one.
    for (const auto* name :
         {"External.kvpreset", "Huge.kvpreset", "Broken.kvpreset", "Empty.kvpreset", "Dangling.kvpreset"})
    {
        // A single load refuses these files just as the scan does, and leaves the current preset
        // as it was.
        EXPECT_FALSE (processor->loadUserPresetFromFile (folder.getChildFile (name))) << name;
    }
    EXPECT_EQ (processor->getCurrentPresetName(), nameBefore);
}

// Loads accept any path and extension. An empty name falls back to the file's stem ("Dusk"), while
// a missing name attribute keeps "Ethereal Horizons". Non-XML text and nested entity definitions
// are refused.
TEST_F (UserPresetFiles, LoadingFilesFromAnywhere)
{
    const struct
    {
        const char* fileName;
        const char* text;
        bool loads;
        const char* name;
        const char* category;
    } cases[] = {
        {"Dusk.kvpreset", "<CORVESSA_PRESET name=\"\" category=\"Pads\"/>", true, "Dusk", "Pads"},
        {"Unnamed.kvpreset", "<CORVESSA_PRESET category=\"Pads\"/>", true, "Ethereal Horizons", "Pads"},
        // Neither the root's name nor the extension matters.
        {"other.xml", "<SOMETHING_ELSE/>", true, "Ethereal Horizons", "User"},
        {"Text.kvpreset", "not xml at all", false, "", ""},
        {"Entities.kvpreset",
         "<!DOCTYPE x [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><CORVESSA_PRESET name=\"&b;\"/>", false,
         "", ""},
    };

    // A folder outside the user preset folder, to show that loading is not limited to it.
    const auto elsewhere = home.getChildFile ("Downloads");
    elsewhere.createDirectory();
    auto processor = makeProcessor();
    const auto factoryCount = processor->getBuiltInFactoryPresetCount();

    for (const auto& c : cases)
    {
        const auto file = elsewhere.getChildFile (c.fileName);
        file.replaceWithText (c.text);
        const auto countBefore = processor->getPresetLibrary().getUserPresets().size();
        const auto nameBefore = processor->getCurrentPresetName();

        EXPECT_EQ (processor->loadUserPresetFromFile (file), c.loads) << c.fileName;

        if (c.loads)
        {
            EXPECT_EQ (processor->getCurrentPresetName(), c.name) << c.fileName;
            EXPECT_EQ (processor->getCurrentPresetCategory(), c.category) << c.fileName;
            EXPECT_FALSE (processor->isCurrentPresetFactory());
            // Each load is appended after the factory presets and every user entry listed before
            // it.
            EXPECT_EQ (processor->getCurrentPresetIndex(), factoryCount + (int) countBefore) << c.fileName;
            EXPECT_EQ (processor->getPresetLibrary().getUserPresets().size(), countBefore + 1) << c.fileName;
        }
        else
        {
            // A refused load changes neither the current preset nor the list.
            EXPECT_EQ (processor->getCurrentPresetName(), nameBefore) << c.fileName;
            EXPECT_EQ (processor->getPresetLibrary().getUserPresets().size(), countBefore) << c.fileName;
        }
    }

    // The default patch read from a bare element has its noisy route cleared.
    EXPECT_EQ (processor->captureCurrentPresetData().matrixTarget[7], 0);
    // A file that does not exist is refused.
    EXPECT_FALSE (processor->loadUserPresetFromFile (elsewhere.getChildFile ("missing.kvpreset")));

    // Loading a file again replaces its own entry; a different file holding an
    // existing name is added beside it and hides nothing.
    const auto countBefore = processor->getPresetLibrary().getUserPresets().size();
    // Dusk was the first file loaded into an empty user folder, so it sits at factoryCount;
    // loading it again reuses that entry.
    ASSERT_TRUE (processor->loadUserPresetFromFile (elsewhere.getChildFile ("Dusk.kvpreset")));
    EXPECT_EQ (processor->getPresetLibrary().getUserPresets().size(), countBefore);
    EXPECT_EQ (processor->getCurrentPresetIndex(), factoryCount);

    elsewhere.getChildFile ("Dusk Copy.kvpreset")
        .replaceWithText ("<CORVESSA_PRESET name=\"Dusk\" category=\"Leads\"/>");
    ASSERT_TRUE (processor->loadUserPresetFromFile (elsewhere.getChildFile ("Dusk Copy.kvpreset")));
    EXPECT_EQ (processor->getPresetLibrary().getUserPresets().size(), countBefore + 1);
    // The earlier Dusk entry keeps its category; the copy is a separate entry at the end.
    EXPECT_EQ (processor->getPresetData (factoryCount).category, "Pads");
    EXPECT_EQ (processor->getPresetData (factoryCount + (int) countBefore).category, "Leads");
}
