#pragma once

#include "processor/PresetData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace corvessa
{

//==============================================================================
// The preset library: the generated factory presets, the user presets read
// from and saved to the user folder, the favourites list with its file, the
// browsing queries over the combined list and the two patch generators.
//
// One combined list: the factory presets (indices 0..F-1), then the user
// presets (F..F+U-1). Filters are "All Presets", "All Pads", "Favourites",
// "User" or a category.
//
// The library knows nothing of parameters or of what is playing: installing a
// patch and remembering the current preset belong to the processor, which
// hands the library the patch to save and installs what the library loads.
// Message thread only, without a lock of its own; the processor holds its
// callback lock around the changes a host's state restore may read.
class PresetLibrary
{
public:
    // The generated factory list (built on first use) and the user folder.
    PresetLibrary() = default;

    // A library over a given factory list instead of the generated one.
    explicit PresetLibrary (std::vector<PresetData> factoryList);

    //==============================================================================
    // Factory presets: a cache built once; asking again returns at once.
    void ensureFactoryPresetsBuilt() const;
    const std::vector<PresetData>& getFactoryPresets() const;
    int getFactoryPresetCount() const;

    //==============================================================================
    // User presets: the folder is created on every call (failure shows up as
    // failed reads and writes later).
    juce::File getUserPresetDirectory() const;
    const std::vector<PresetData>& getUserPresets() const noexcept { return userPresets; }

    // Rebuilds the user list from the folder; unreadable files are skipped.
    void reloadUserPresetsFromDisk();

    // Writes `patch` (already named) as a preset file: the file written (the
    // chosen one with the preset extension), or no file when the write failed
    // (an existing file is then unchanged). Does not list the patch.
    juce::File writeUserPresetFile (const PresetData& patch, const juce::File& chosen) const;

    // Reads a preset file: false when it is missing or unreadable (`patch` is
    // then left alone). Does not list the patch.
    bool readUserPresetFile (const juce::File& file, PresetData& patch) const;

    // Lists a patch as the entry of `file`: replaces the entry read from or
    // saved to that file, else appends one. Returns its user-list position.
    int storeUserPreset (const PresetData& patch, const juce::File& file);

    //==============================================================================
    // Favourites
    juce::File getFavouritesFile() const;
    const juce::StringArray& getFavourites() const noexcept { return favourites; }
    void loadFavouritesFromDisk();
    bool saveFavouritesToDisk() const; // false when the file could not be written
    bool isFavourite (const juce::String& name, bool isFactory) const;

    // Flips a preset's favourite state, rewrites the file and returns the new state.
    bool toggleFavourite (const juce::String& name, bool isFactory);

    //==============================================================================
    // Browsing the combined list
    int getPresetCount() const;
    bool isPresetIndex (int index) const;

    // A copy of combined entry `index`, or the default patch outside the list.
    PresetData getPresetData (int index) const;
    juce::StringArray getCategories() const;
    juce::StringArray getPresetNames (const juce::String& filter) const;
    int findPresetIndex (const juce::String& filter, const juce::String& name) const;

    // The preset behind entry `entry` of getPresetNames (filter): its combined
    // index, or -1 outside the list. Unlike a look-up by name it stays right
    // when names repeat.
    int getPresetListEntryIndex (const juce::String& filter, int entry) const;

    //==============================================================================
    // Generators: each builds a patch (the caller installs it) and numbers its
    // name from one counter they share.
    PresetData createRandomPadPreset (const juce::String& category);
    PresetData evolvePreset (const PresetData& current, bool classicMode);

private:
    std::vector<int> listPresetIndices (const juce::String& filter) const;
    const PresetData& presetAt (int index) const;

    mutable std::vector<PresetData> factoryPresets; // filled once by ensureFactoryPresetsBuilt
    std::vector<PresetData> userPresets;
    // The file each user preset was read from or saved to, parallel to
    // userPresets: saving or loading a file replaces that file's entry only.
    std::vector<juce::File> userPresetFiles;
    juce::StringArray favourites;
    bool favouritesUnwritten = false; // the last toggle could not be written: memory is ahead of the file
    int generatedNameCounter = 1;
};

} // namespace corvessa
