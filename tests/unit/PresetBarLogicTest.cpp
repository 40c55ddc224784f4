// The preset bar's rules apart from its widgets: stepping through a list with
// wrap-around, finding the running preset among repeated names, and turning
// preset names and dialog choices into files that stay where they belong.
#include "editor/PresetBarModel.h"
#include "editor/PresetDialogs.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvessa;

// Item ids are 1-based with 0 meaning no selection, and the result is also an item id;
// fallbackEntry is a 0-based entry index, or -1 when the running patch is not in the list.
TEST (PresetBarStepping, WrapsAtBothEndsAndStartsFromTheRunningPresetWhenNothingIsSelected)
{
    struct Case
    {
        int selectedId, fallbackEntry, delta, count, expected;
        const char* what;
    };

    // Traces: selected 0 with fallback entry 2 starts at item 3, so +1 gives 4; stale id 9 with
    // fallback entry 4 starts at item 5, so +1 wraps to 1; with no selection and fallback -1 the
    // step acts as if item 1 were current, giving 2 for +1 and 5 for -1; an empty list gives 0.
    const Case cases[] = {
        {3, 0, +1, 5, 4, "next entry"},
        {3, 0, -1, 5, 2, "previous entry"},
        {5, 0, +1, 5, 1, "past the last entry wraps to the first"},
        {1, 0, -1, 5, 5, "before the first entry wraps to the last"},
        {0, -1, +1, 5, 2, "generated patch not listed: '>' loads the second entry"},
        {0, -1, -1, 5, 5, "generated patch not listed: '<' loads the last entry"},
        {0, 2, +1, 5, 4, "no item selected: starts from the running preset's entry"},
        {9, 4, +1, 5, 1, "stale id past the list: starts from the running preset's entry"},
        {1, 0, +1, 1, 1, "one entry: stays (the box sees no change and loads nothing)"},
        {0, -1, +1, 0, 0, "empty list: nothing to select"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (steppedPresetItemId (c.selectedId, c.fallbackEntry, c.delta, c.count), c.expected) << c.what;
}

TEST (PresetBarStepping, RunningPresetIsFoundByIndexThenByNameAndKind)
{
    // A user preset named like a factory preset keeps its own line; two user
    // presets of one name are told apart by the running preset's index.
    const std::vector<PresetListEntry> entries = {
        {"Amber Morph Pad", 0, true, false}, {"Solar Motion", 1, true, true}, {"Amber Morph Pad", 280, false, false},
        {"Night", 281, false, false},        {"Night", 282, false, false},
    };

    struct Case
    {
        const char* name;
        bool isFactory;
        int presetIndex;
        int expected;
        const char* what;
    };

    // The result is a 0-based position in entries, or -1 when no line has the name; the index is
    // used only when it points at a line of the same name and kind, otherwise the first line of
    // that name and kind wins, and with no line of that kind the first line of that name does.
    const Case cases[] = {
        {"Amber Morph Pad", true, 0, 0, "factory preset by its index"},
        {"Amber Morph Pad", false, 280, 2, "user preset named like a factory preset"},
        {"Amber Morph Pad", false, -1, 2, "no index: the line of its name and kind"},
        {"Amber Morph Pad", true, 280, 0, "index of the other kind's line: by name and kind"},
        {"Night", false, 282, 4, "repeated user name: the line of the running index"},
        {"Night", false, 281, 3, "repeated user name: the first line when it is the running one"},
        {"Night", false, -1, 3, "repeated user name, no index: the first line"},
        {"Night", false, 280, 3, "index of a line of another name: by name and kind"},
        {"Night", false, 999, 3, "index past the list: by name and kind"},
        {"Night", true, 282, 3, "no factory preset of that name: the first line of that name"},
        {"Inspired 4", false, -1, -1, "generated patch"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (findCurrentPresetEntry (entries, c.name, c.isFactory, c.presetIndex), c.expected) << c.what;

    // Entries 1 and 0 differ only in the fourth flag, and their texts differ only in the prefix
    // placed before the name.
    EXPECT_EQ (presetItemText (entries[1]), juce::String::fromUTF8 ("\xe2\x98\x85 Solar Motion"));
    EXPECT_EQ (presetItemText (entries[0]), juce::String::fromUTF8 ("\xe2\x98\x86 Amber Morph Pad"));
    // Empty filter text maps to the "All Presets" filter.
    EXPECT_EQ (presetFilterFromText (""), "All Presets");
    EXPECT_EQ (presetFilterFromText ("Drones"), "Drones");
}

//==============================================================================
TEST (PresetSaveNames, SuggestedFileStaysADirectChildOfTheFolder)
{
    // The folder is only a path value; this test creates nothing on disk.
    const auto folder = juce::File ("/home/someone/.config/Osmerin Audio/Corvessa - Deep Evolving Synth/Presets");

    struct Case
    {
        const char* presetName;
        const char* expectedFileName;
    };

    // Path separators, leading dots and characters such as : ? < > | * " and control characters
    // are dropped, while commas, # @ ; ^ and ~ stay; a name that ends up empty, like ".." or
    // spaces, takes the default file name.
    const Case cases[] = {
        {"Amber Morph Pad", "Amber Morph Pad.kvpreset"},
        {"../../escape", "escape.kvpreset"},
        {"..\\..\\escape", "escape.kvpreset"},
        {"/etc/passwd", "etcpasswd.kvpreset"},
        {"..", "Corvessa - Deep Evolving Synth Preset.kvpreset"},
        {"", "Corvessa - Deep Evolving Synth Preset.kvpreset"},
        {"   ", "Corvessa - Deep Evolving Synth Preset.kvpreset"},
        {".hidden", "hidden.kvpreset"},
        {"Pad: one? <two>", "Pad one two.kvpreset"},
        {"line\nbreak\ttab", "linebreaktab.kvpreset"},
        {"Factory Idea - Glass Drift 3", "Factory Idea - Glass Drift 3.kvpreset"},
        {"Pad, warm #2 @home; ^up", "Pad, warm #2 @home; ^up.kvpreset"},
        {"a|b*c\"d", "abcd.kvpreset"},
        {"~Sketch", "~Sketch.kvpreset"},
        {"~", "~.kvpreset"},
    };

    for (const auto& c : cases)
    {
        const auto file = suggestPresetSaveFile (folder, c.presetName);
        EXPECT_EQ (file.getParentDirectory(), folder) << c.presetName;
        EXPECT_EQ (file.getFileName(), juce::String (c.expectedFileName)) << c.presetName;
    }

    // A long name is cut to 128 characters, and to 255 bytes with the extension.
    const auto longName = juce::String::repeatedString ("Drift ", 40);
    // "Drift " repeated 40 times is 240 characters; the first 128 are 21 whole "Drift " plus "Dr",
    // so trimEnd removes nothing here.
    EXPECT_EQ (suggestPresetSaveFile (folder, longName).getFileName(),
               longName.substring (0, 128).trimEnd() + ".kvpreset");

    // Each character is 3 bytes in UTF-8: 82 of them are 246 bytes, plus 9 for ".kvpreset" makes
    // exactly 255, while 83 would make 258.
    const auto wideName = juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x97f3), 120);
    const auto wideFile = suggestPresetSaveFile (folder, wideName).getFileName();
    EXPECT_EQ (wideFile, wideName.substring (0, 82) + ".kvpreset");
    EXPECT_LE (wideFile.getNumBytesAsUTF8(), (size_t) 255);
}

TEST (PresetSaveNames, ChosenFileGetsThePresetExtensionAndNamesThePreset)
{
    struct Case
    {
        const char* chosen;
        const char* expectedFile;
        const char* expectedName;
    };

    // Any other extension is replaced by .kvpreset and a .kvpreset one in either case is kept; the
    // preset name is the file name without its last extension, so "v1.2 pad.xml" names "v1.2 pad".
    const Case cases[] = {
        {"/data/pad.txt", "/data/pad.kvpreset", "pad"},
        {"/data/pad", "/data/pad.kvpreset", "pad"},
        {"/data/Dark Choir.KVPRESET", "/data/Dark Choir.KVPRESET", "Dark Choir"},
        {"/data/Dark Choir.kvpreset", "/data/Dark Choir.kvpreset", "Dark Choir"},
        {"/data/v1.2 pad.xml", "/data/v1.2 pad.kvpreset", "v1.2 pad"},
        {"/data/~sketch", "/data/~sketch.kvpreset", "~sketch"},
        {"/data/~pad.txt", "/data/~pad.kvpreset", "~pad"},
    };

    for (const auto& c : cases)
    {
        const auto target = resolvePresetSaveTarget (juce::File (c.chosen));
        EXPECT_EQ (target.file.getFullPathName(), juce::String (c.expectedFile)) << c.chosen;
        EXPECT_EQ (target.name, juce::String (c.expectedName)) << c.chosen;
    }
}

TEST (PresetSaveNames, ReplacingAFileTheDialogDidNotAskAboutNeedsConsent)
{
    // A real folder is used because consent depends on what exists on disk: pad.kvpreset as a file
    // and dir.kvpreset as a folder.
    const auto folder = corvessa::test::freshTemporaryFolder ("corvessa-consent");
    ASSERT_TRUE (folder.createDirectory());

    const auto existing = folder.getChildFile ("pad.kvpreset");
    ASSERT_TRUE (existing.replaceWithText ("<CORVESSA_PRESET name=\"pad\"/>"));
    const auto other = folder.getChildFile ("pad.txt");
    const auto fresh = folder.getChildFile ("new.kvpreset");
    ASSERT_TRUE (folder.getChildFile ("dir.kvpreset").createDirectory());

    struct Case
    {
        juce::File chosen, target;
        bool dialogAsks, expected;
        const char* what;
    };

    // Consent is expected only when the target is an existing file and the dialog did not already
    // ask about that same file.
    const Case cases[] = {
        {existing, existing, true, false, "the dialog asked about this very file"},
        {existing, existing, false, true, "a dialog that never asks"},
        {other, existing, true, true, "another extension was chosen: the dialog asked about pad.txt only"},
        {fresh, fresh, false, false, "nothing to replace"},
        {folder.getChildFile ("dir"), folder.getChildFile ("dir.kvpreset"), true, false,
         "a folder is no file to replace (the write fails)"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (needsReplaceConsent (c.chosen, c.target, c.dialogAsks), c.expected) << c.what;

    // The save dialog itself is asked to confirm replacing the chosen file.
    EXPECT_NE (PresetDialogs::saveDialogFlags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    EXPECT_NE (PresetDialogs::saveDialogFlags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_EQ (PresetDialogs::loadDialogFlags & juce::FileBrowserComponent::saveMode, 0);

    // Removes the folder and everything the test put in it.
    folder.deleteRecursively();
}

} // namespace
