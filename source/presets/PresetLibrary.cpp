#include "PresetLibrary.h"

#include "Evolve.h"
#include "FactoryPresets.h"
#include "Favourites.h"
#include "Inspire.h"
#include "PresetBrowsing.h"
#include "PresetFolder.h"
#include "processor/PresetFields.h"

namespace corvessa
{

PresetLibrary::PresetLibrary (std::vector<PresetData> factoryList) : factoryPresets (std::move (factoryList)) {}

//==============================================================================
void PresetLibrary::ensureFactoryPresetsBuilt() const
{
    // The factory list is a cache: it is built on first use and never changes.
    if (!factoryPresets.empty())
        return;

    factoryPresets = generateFactoryPresets();
}

const std::vector<PresetData>& PresetLibrary::getFactoryPresets() const
{
    ensureFactoryPresetsBuilt();
    return factoryPresets;
}

int PresetLibrary::getFactoryPresetCount() const { return (int) getFactoryPresets().size(); }

//==============================================================================
juce::File PresetLibrary::getUserPresetDirectory() const
{
    auto folder = getUserPresetFolderLocation();

    // A folder that cannot be made shows up later as failed reads and writes.
    folder.createDirectory();
    return folder;
}

void PresetLibrary::reloadUserPresetsFromDisk()
{
    userPresets.clear();
    userPresetFiles.clear();

    // Every file is listed and its extension compared without regard to case:
    // the framework's wildcard is case-sensitive here.
    const auto files =
        getUserPresetDirectory().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes);

    for (const auto& file : files)
    {
        PresetData patch;

        // An unreadable, oversized or malformed file is skipped; the rest still load.
        if (hasPresetFileExtension (file) && readPresetFile (file, patch))
        {
            userPresets.push_back (patch);
            userPresetFiles.push_back (file);
        }
    }
}

int PresetLibrary::storeUserPreset (const PresetData& patch, const juce::File& file)
{
    // Keyed by file, not by name: two files holding the same name stay two
    // entries, as they will be at the next start, and neither hides the other.
    for (size_t i = 0; i < userPresetFiles.size(); ++i)
    {
        if (userPresetFiles[i] == file)
        {
            userPresets[i] = patch;
            return (int) i;
        }
    }

    userPresets.push_back (patch);
    userPresetFiles.push_back (file);
    return (int) userPresets.size() - 1;
}

juce::File PresetLibrary::writeUserPresetFile (const PresetData& patch, const juce::File& chosen) const
{
    const auto target = presetFileForSaving (chosen);
    const auto text = presetToXmlText (patch);

    if (text.isEmpty() || !replaceFileContent (target, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return {};

    return target;
}

bool PresetLibrary::readUserPresetFile (const juce::File& file, PresetData& patch) const
{
    return file.existsAsFile() && readPresetFile (file, patch);
}

//==============================================================================
juce::File PresetLibrary::getFavouritesFile() const
{
    return getUserPresetDirectory().getChildFile (favouritesFileName);
}

void PresetLibrary::loadFavouritesFromDisk()
{
    favourites.clear();
    readFavouritesFile (getFavouritesFile(), favourites);
}

bool PresetLibrary::saveFavouritesToDisk() const
{
    // A failed write keeps the old file whole; the list in memory keeps the change.
    return writeFavouritesFile (getFavouritesFile(), favourites);
}

bool PresetLibrary::isFavourite (const juce::String& name, bool isFactory) const
{
    return favourites.contains (makeFavouriteId (name, isFactory));
}

bool PresetLibrary::toggleFavourite (const juce::String& name, bool isFactory)
{
    const auto id = makeFavouriteId (name, isFactory);
    const auto file = getFavouritesFile();

    // Another instance (a second plug-in in the same project) may have changed
    // the file since this one read it: toggle what the file holds now, so that
    // rewriting it keeps the other's change. After a failed write the list in
    // memory is the newer one and is toggled as it stands (re-reading the file
    // would drop the change that could not be written).
    auto stored = FavouritesFileRead::read;
    if (!favouritesUnwritten)
        stored = readFavouritesFile (file, favourites);

    const auto added = toggleFavouriteId (favourites, id);

    // A file that exists but cannot be read is never overwritten by a list
    // that may not hold its entries.
    if (stored != FavouritesFileRead::unreadable)
        favouritesUnwritten = !saveFavouritesToDisk();

    return added;
}

//==============================================================================
int PresetLibrary::getPresetCount() const { return getFactoryPresetCount() + (int) userPresets.size(); }

bool PresetLibrary::isPresetIndex (int index) const { return index >= 0 && index < getPresetCount(); }

const PresetData& PresetLibrary::presetAt (int index) const
{
    // The caller has checked that the index is in range.
    const auto factoryCount = getFactoryPresetCount();
    return index < factoryCount ? factoryPresets[(size_t) index] : userPresets[(size_t) (index - factoryCount)];
}

std::vector<int> PresetLibrary::listPresetIndices (const juce::String& filter) const
{
    return orderPresetList (getFactoryPresets(), userPresets, favourites, filter);
}

PresetData PresetLibrary::getPresetData (int index) const
{
    if (!isPresetIndex (index))
        return {};

    return presetAt (index);
}

juce::StringArray PresetLibrary::getCategories() const
{
    return collectPresetCategories (getFactoryPresets(), userPresets);
}

juce::StringArray PresetLibrary::getPresetNames (const juce::String& filter) const
{
    juce::StringArray names;

    for (const auto index : listPresetIndices (filter))
        names.add (presetAt (index).name);

    return names;
}

int PresetLibrary::findPresetIndex (const juce::String& filter, const juce::String& name) const
{
    // The first list entry of that name, under the same rule that built the list.
    for (const auto index : listPresetIndices (filter))
        if (presetAt (index).name == name)
            return index;

    return -1;
}

int PresetLibrary::getPresetListEntryIndex (const juce::String& filter, int entry) const
{
    const auto indices = listPresetIndices (filter);
    return entry >= 0 && entry < (int) indices.size() ? indices[(size_t) entry] : -1;
}

//==============================================================================
PresetData PresetLibrary::createRandomPadPreset (const juce::String& category)
{
    auto patch = createInspiredPreset (makeInspireSeed(), category, generatedNameCounter);
    ++generatedNameCounter;
    return patch;
}

PresetData PresetLibrary::evolvePreset (const PresetData& current, bool classicMode)
{
    auto patch = corvessa::evolvePreset (current, classicMode, juce::Random::getSystemRandom(), generatedNameCounter);
    ++generatedNameCounter;
    return patch;
}

} // namespace corvessa
