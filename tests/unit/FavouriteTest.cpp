/*
 * Checks the favourites list kept as a text file in the user preset folder: how reading splits and
 * cleans lines, that a new processor starts with no marks and writes no file, that toggling
 * rewrites the file byte for byte, and how odd names, several instances and failed writes behave.
 * Every test runs in the FavouritesFile fixture, which points HOME at a fresh temporary folder
 * before taking the file path, and builds processors whose factory list holds only two presets.
 * Entries are lines starting with F: for a factory preset or U: for a user one, and the expected
 * files join them with CR LF and no final line break.
 */
#include "presets/Favourites.h"
#include "presets/PresetFolder.h"
#include "processor/PluginProcessor.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace favouriteTest
{

namespace
{
using corvessa::PresetData;

// Sets only the name and category; the name goes through fromUTF8, so tests can pass UTF-8 bytes
// as a plain C string.
PresetData makePreset (const char* name, const char* category)
{
    PresetData p;
    p.name = juce::String::fromUTF8 (name);
    p.category = category;
    return p;
}

// Loads the file as raw bytes so that comparisons see line endings and every stored byte exactly,
// with no decoding to text.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

// HOME in a fresh temporary folder for each test, put back afterwards.
class FavouritesFile : public ::testing::Test
{
protected:
    FavouritesFile()
    {
        // If HOME is unset, savedHome stays empty and the destructor sets HOME to an empty string
        // rather than removing it.
        if (const char* previous = std::getenv ("HOME"))
            savedHome = previous;

        home = corvessa::test::freshTemporaryFolder ("corvessa-favourites-home");
        home.createDirectory();
        // The final argument 1 overwrites any existing HOME value.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // The path is taken only after HOME changes, so any location derived from HOME resolves
        // inside the temporary folder.
        file = corvessa::getUserPresetFolderLocation().getChildFile ("Favourites.txt");
    }

    ~FavouritesFile() override
    {
        // Deletes the folder and then restores HOME, undoing the constructor's steps in reverse
        // order.
        home.deleteRecursively();
        setenv ("HOME", savedHome.c_str(), 1);
    }

    // A processor whose factory list is two presets, whatever the real one holds.
    static std::unique_ptr<CorvessaAudioProcessor> makeProcessor()
    {
        auto p = std::make_unique<CorvessaAudioProcessor>();
        auto& library = p->getPresetLibrary();
        // Assigning a whole new library gives every test the same two factory presets at indices 0
        // and 1. Favourites are loaded after the assignment because loading them first would leave
        // them in the replaced object.
        library =
            corvessa::PresetLibrary ({makePreset ("Amber Morph Pad", "Pads"), makePreset ("Solar Motion", "Motion")});
        library.loadFavouritesFromDisk();
        return p;
    }

    void writeFile (const std::string& bytes) const
    {
        // Clearing the file and appending to the empty file leaves exactly the given bytes, with
        // no added line ending or encoding.
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        file.create();
        file.appendData (bytes.data(), bytes.size());
    }

    // Members are built in declaration order, so JUCE is initialised before the constructor body
    // runs and stays initialised until the members are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    std::string savedHome;
    juce::File home, file;
};
} // namespace

//==============================================================================
TEST_F (FavouritesFile, ReadingSplitsTrimsAndDropsBlankLines)
{
    const struct
    {
        const char* what;
        std::string bytes;
        juce::StringArray expected;
    } cases[] = {
        {"blank line and padded entry", "F:Amber Morph Pad\r\n\r\n  U:Night  ", {"F:Amber Morph Pad", "U:Night"}},
        {"LF, CR and CR LF", "F:A\nF:B\rF:C\r\nF:D\r\n", {"F:A", "F:B", "F:C", "F:D"}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "F:A\r\nU:B",
         {"F:A", "U:B"}},
        {"UTF-8 name",
         "U:N\xC3\xBC"
         "it",
         {juce::String::fromUTF8 ("U:N\xC3\xBCit")}},
        {"duplicates stay", "U:Night\r\nU:Night", {"U:Night", "U:Night"}},
        {"only white space", " \t\r\n\r\n", {}},
        {"empty", "", {}},
    };

    for (const auto& c : cases)
    {
        writeFile (c.bytes);
        // The array starts with one stale entry, so each case shows that reading replaces the
        // contents rather than appending to them.
        juce::StringArray read{"stale"};
        EXPECT_EQ (corvessa::readFavouritesFile (file, read), corvessa::FavouritesFileRead::read) << c.what;
        EXPECT_EQ (read.joinIntoString (" | "), c.expected.joinIntoString (" | ")) << c.what;
        EXPECT_EQ (read.size(), c.expected.size()) << c.what;
    }

    // With no file at all, reading reports missing instead of read, which separates an absent file
    // from an empty one.
    file.deleteFile();
    juce::StringArray none;
    EXPECT_EQ (corvessa::readFavouritesFile (file, none), corvessa::FavouritesFileRead::missing);
}

TEST_F (FavouritesFile, StartsEmptyWithoutMakingTheFile)
{
    auto processor = makeProcessor();
    EXPECT_TRUE (processor->getPresetLibrary().getFavourites().isEmpty());
    // The preset folder exists but the favourites file does not, so loading alone must not create
    // the file.
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
    EXPECT_FALSE (file.exists());
}

TEST_F (FavouritesFile, TogglingWritesTheListByteForByte)
{
    auto processor = makeProcessor();
    const auto nuit = juce::String::fromUTF8 ("N\xC3\xBCit");

    // A patch that is no list entry (an inspired one) counts as a user preset.
    const auto makeCurrent = [&] (int factoryIndex, const juce::String& userName)
    {
        // A negative index stands for a user patch: applying preset data that is not loaded from
        // the factory list makes the current preset a user one named userName.
        if (factoryIndex >= 0)
            processor->loadFactoryPreset (factoryIndex);
        else
            processor->applyPresetData (makePreset (userName.toRawUTF8(), "Pads"));
    };

    // Each step flips one mark and gives the whole file afterwards. Step 3 marks a user patch with
    // the same name as factory 0, adding U:Amber Morph Pad next to F:Amber Morph Pad. Step 4 then
    // removes only the F: line, so the kinds match separately and the remaining lines keep their
    // order. The last step leaves an empty file rather than deleting it.
    const struct
    {
        int factoryIndex; // -1: a user patch named userName
        juce::String userName;
        bool nowFavourite;
        std::string fileAfter;
    } steps[] = {
        {0, {}, true, "F:Amber Morph Pad"},
        {-1, nuit, true, "F:Amber Morph Pad\r\nU:N\xC3\xBCit"},
        {-1, "Amber Morph Pad", true, "F:Amber Morph Pad\r\nU:N\xC3\xBCit\r\nU:Amber Morph Pad"},
        {0, {}, false, "U:N\xC3\xBCit\r\nU:Amber Morph Pad"},
        {-1, "Amber Morph Pad", false, "U:N\xC3\xBCit"},
        {-1, nuit, false, ""},
    };

    for (const auto& s : steps)
    {
        makeCurrent (s.factoryIndex, s.userName);
        const auto what =
            (s.factoryIndex >= 0 ? "factory " + juce::String (s.factoryIndex) : "user " + s.userName).toStdString();
        // The state before the toggle must be the opposite of its result, so each step starts
        // where the previous steps left off.
        EXPECT_EQ (processor->isCurrentPresetFavourite(), !s.nowFavourite) << what;
        EXPECT_EQ (processor->toggleCurrentPresetFavourite(), s.nowFavourite) << what;
        EXPECT_EQ (processor->isCurrentPresetFavourite(), s.nowFavourite) << what;
        // ASSERT stops the step before bytesOf reads a file that does not exist.
        ASSERT_TRUE (file.existsAsFile()) << what;
        EXPECT_EQ (bytesOf (file), s.fileAfter) << what;
    }

    // The kinds stay apart: the factory mark is not the user one of the same name.
    processor->loadFactoryPreset (0);
    processor->toggleCurrentPresetFavourite();
    EXPECT_TRUE (processor->isPresetFavourite ("Amber Morph Pad", true));
    EXPECT_FALSE (processor->isPresetFavourite ("Amber Morph Pad", false));
    // Builds the line form of an entry: a U: prefix for a user name.
    EXPECT_EQ (processor->makePresetFavouriteId ("Amber Morph Pad", false), "U:Amber Morph Pad");
}

TEST_F (FavouritesFile, ToggleOffRemovesEveryCopy)
{
    // The file holds two copies of U:Night; one toggle off must drop both and leave only the
    // factory line, with no trailing line break.
    writeFile ("U:Night\r\nF:Solar Motion\r\nU:Night");
    auto processor = makeProcessor();
    processor->applyPresetData (makePreset ("Night", "Pads"));

    EXPECT_TRUE (processor->isCurrentPresetFavourite());
    EXPECT_FALSE (processor->toggleCurrentPresetFavourite());
    EXPECT_EQ (bytesOf (file), "F:Solar Motion");
}

// Names from shared files or projects can hold what a line of the file cannot:
// each is stored as it reads back, so it can be taken back again, also by the
// next instance, and it never marks another preset.
TEST_F (FavouritesFile, NamesWithLineBreaksOrOuterSpaceToggleBothWays)
{
    // stored is the exact file content expected. Outer spaces and line breaks are trimmed, and
    // each break inside a name becomes one space. So "Evil\nF:Solar Motion" stays one U: line, and
    // "Two\r\nLines" gives two spaces. A leading tab survives because it follows the U: prefix.
    const struct
    {
        const char* name;
        std::string stored;
    } cases[] = {
        {"Pad ", "U:Pad"},
        {"\tDrift\r\n", "U:\tDrift"},
        {"Evil\nF:Solar Motion", "U:Evil F:Solar Motion"},
        {"Two\r\nLines", "U:Two  Lines"},
    };

    for (const auto& c : cases)
    {
        // Each case starts without a file, so the expected bytes hold only that case's entry.
        file.deleteFile();
        auto processor = makeProcessor();
        processor->applyPresetData (makePreset (c.name, "Pads"));

        EXPECT_TRUE (processor->toggleCurrentPresetFavourite()) << c.stored;
        EXPECT_EQ (bytesOf (file), c.stored);
        EXPECT_TRUE (processor->isCurrentPresetFavourite()) << c.stored;
        EXPECT_FALSE (processor->isPresetFavourite ("Solar Motion", true)) << c.stored;

        // A second processor reads the file again; the entry it derives for the same name must
        // match the stored line, or it could not remove the mark.
        auto next = makeProcessor();
        next->applyPresetData (makePreset (c.name, "Pads"));
        EXPECT_TRUE (next->isCurrentPresetFavourite()) << c.stored;
        EXPECT_FALSE (next->toggleCurrentPresetFavourite()) << c.stored;
        EXPECT_EQ (bytesOf (file), "") << c.stored;
    }
}

TEST_F (FavouritesFile, TwoInstancesKeepEachOthersFavourites)
{
    auto first = makeProcessor();
    auto second = makeProcessor();
    first->loadFactoryPreset (0);
    second->loadFactoryPreset (1);

    // The instances mark different presets and the expected file holds both, so one instance's
    // write must not drop the other's entry.
    EXPECT_TRUE (first->toggleCurrentPresetFavourite());
    EXPECT_TRUE (second->toggleCurrentPresetFavourite());
    EXPECT_EQ (bytesOf (file), "F:Amber Morph Pad\r\nF:Solar Motion");

    auto third = makeProcessor();
    EXPECT_TRUE (third->isPresetFavourite ("Amber Morph Pad", true));
    EXPECT_TRUE (third->isPresetFavourite ("Solar Motion", true));

    // Taking one back keeps the other instance's mark.
    EXPECT_FALSE (first->toggleCurrentPresetFavourite());
    // first removes only its own entry, and second's line stays.
    EXPECT_EQ (bytesOf (file), "F:Solar Motion");
}

TEST_F (FavouritesFile, FailedWriteKeepsTheOldFileWholeAndTheChangeInMemory)
{
    writeFile ("F:Solar Motion\r\nU:Night");
    auto processor = makeProcessor();
    const auto first = makePreset ("A rather long name for a favourite", "Pads");
    const auto second = makePreset ("Another long name for a favourite", "Pads");

    // Writes past 20 bytes fail, as on a full disk.
    const auto toggleOnAFullDisk = [&processor]
    {
        // Lowers the soft file-size limit to 20 bytes and ignores SIGXFSZ, whose POSIX default
        // ends the process, so writes past the limit fail with an error instead. The limit and the
        // handler are restored after the toggle.
        rlimit saved{};
        getrlimit (RLIMIT_FSIZE, &saved);
        auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = saved;
        limited.rlim_cur = 20;
        setrlimit (RLIMIT_FSIZE, &limited);

        const auto added = processor->toggleCurrentPresetFavourite();

        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
        return added;
    };

    processor->applyPresetData (first);
    EXPECT_TRUE (toggleOnAFullDisk());
    // The toggle still reports an addition, and the mark holds in memory even though the write
    // failed.
    EXPECT_TRUE (processor->isCurrentPresetFavourite());
    // The old bytes remain and the folder holds exactly one file, so a failed write leaves no
    // second file behind.
    EXPECT_EQ (bytesOf (file), "F:Solar Motion\r\nU:Night");
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    // A second change that cannot be written either keeps the first one.
    processor->applyPresetData (second);
    EXPECT_TRUE (toggleOnAFullDisk());
    // The first name's mark survives the second failed write.
    EXPECT_TRUE (processor->isPresetFavourite (first.name, processor->isCurrentPresetFactory()));
    EXPECT_EQ (bytesOf (file), "F:Solar Motion\r\nU:Night");

    // Once the disk takes it, the whole list in memory is written.
    processor->applyPresetData (first);
    // first is still marked in memory, so this toggle removes it. The write succeeds, and the file
    // gets the two old lines plus second's entry, which until now existed only in memory.
    EXPECT_FALSE (processor->toggleCurrentPresetFavourite());
    const auto secondId = processor->makePresetFavouriteId (second.name, processor->isCurrentPresetFactory());
    EXPECT_EQ (bytesOf (file), "F:Solar Motion\r\nU:Night\r\n" + secondId.toStdString());
}
} // namespace favouriteTest
