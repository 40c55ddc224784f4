/*
 * Forwards the preset operations to PresetLibrary and adds the steps only the processor can take:
 * capturing the live patch, installing a patch into the parameters and recording which list entry
 * is current. Changes to the user list and to the current-preset record happen under the audio
 * callback lock. The current-preset getters read under the same lock, so another thread sees
 * either the old preset or the new one, never a mix. Combined indices place each user preset after
 * the factory count.
 */
#include "PluginProcessor.h"

#include "presets/Favourites.h"

// The processor's preset operations: the library does the file work and the
// browsing; the processor installs patches and keeps the current preset.

//==============================================================================
void CorvessaAudioProcessor::loadPresetFavouritesFromDisk() { presetLibrary.loadFavouritesFromDisk(); }

void CorvessaAudioProcessor::reloadUserPresetsFromDisk() { presetLibrary.reloadUserPresetsFromDisk(); }

void CorvessaAudioProcessor::ensureFactoryPresetsBuilt() const { presetLibrary.ensureFactoryPresetsBuilt(); }

//==============================================================================
juce::File CorvessaAudioProcessor::getUserPresetDirectory() const { return presetLibrary.getUserPresetDirectory(); }

bool CorvessaAudioProcessor::saveCurrentPresetToFile (const juce::File& file, const juce::String& name,
                                                      const juce::String& category)
{
    // Captured from the live parameters, so the file holds what is heard, including edits made
    // since the last load.
    auto patch = captureCurrentPresetData();
    // An empty name or category falls back to a default, so the file and its list entry are never
    // unnamed.
    patch.name = name.isNotEmpty() ? name : juce::String ("User Drift");
    patch.category = category.isNotEmpty() ? category : juce::String ("User");

    // The file is written before the lock is taken, keeping disk work outside the callback lock; a
    // default File means failure and leaves the list and current preset untouched.
    const auto written = presetLibrary.writeUserPresetFile (patch, file);

    if (written == juce::File())
        return false;

    // A host restoring its state on another thread reads the user list under
    // this lock: the list changes only while it is held.
    const juce::ScopedLock lock (getCallbackLock());
    // storeUserPreset gives the entry's position in the user list; adding the factory count makes
    // the combined index, so 280 factory presets and position 3 give index 283.
    const auto position = presetLibrary.storeUserPreset (patch, written);
    installPresetListEntry (patch, getBuiltInFactoryPresetCount() + position, false);
    return true;
}

bool CorvessaAudioProcessor::loadUserPresetFromFile (const juce::File& file)
{
    PresetData patch;

    // A file that cannot be read returns false before any lock is taken or any list is changed.
    if (!presetLibrary.readUserPresetFile (file, patch))
        return false;

    const juce::ScopedLock lock (getCallbackLock());
    // Same step as the save: the user-list position plus the factory count gives the combined
    // index.
    const auto position = presetLibrary.storeUserPreset (patch, file);
    installPresetListEntry (patch, getBuiltInFactoryPresetCount() + position, false);
    return true;
}

//==============================================================================
juce::File CorvessaAudioProcessor::getPresetFavouritesFile() const { return presetLibrary.getFavouritesFile(); }

bool CorvessaAudioProcessor::savePresetFavouritesToDisk() const { return presetLibrary.saveFavouritesToDisk(); }

juce::String CorvessaAudioProcessor::makePresetFavouriteId (const juce::String& name, bool isFactory) const
{
    return corvessa::makeFavouriteId (name, isFactory);
}

bool CorvessaAudioProcessor::isPresetFavourite (const juce::String& name, bool isFactory) const
{
    return presetLibrary.isFavourite (name, isFactory);
}

bool CorvessaAudioProcessor::isCurrentPresetFavourite() const
{
    return isPresetFavourite (getCurrentPresetName(), isCurrentPresetFactory());
}

bool CorvessaAudioProcessor::toggleCurrentPresetFavourite()
{
    return presetLibrary.toggleFavourite (getCurrentPresetName(), isCurrentPresetFactory());
}

//==============================================================================
int CorvessaAudioProcessor::getBuiltInFactoryPresetCount() const { return presetLibrary.getFactoryPresetCount(); }

CorvessaAudioProcessor::PresetData CorvessaAudioProcessor::getPresetData (int index) const
{
    return presetLibrary.getPresetData (index);
}

juce::StringArray CorvessaAudioProcessor::getFactoryCategories() const { return presetLibrary.getCategories(); }

juce::StringArray CorvessaAudioProcessor::getFactoryPresetNames (const juce::String& filter) const
{
    return presetLibrary.getPresetNames (filter);
}

int CorvessaAudioProcessor::findFactoryPresetIndex (const juce::String& filter, const juce::String& name) const
{
    return presetLibrary.findPresetIndex (filter, name);
}

int CorvessaAudioProcessor::getPresetListEntryIndex (const juce::String& filter, int entry) const
{
    return presetLibrary.getPresetListEntryIndex (filter, entry);
}

void CorvessaAudioProcessor::loadFactoryPreset (int index)
{
    // Indices the library does not hold are ignored, leaving the current preset as it was.
    if (!presetLibrary.isPresetIndex (index))
        return;

    // Factory status follows from position alone: below the factory count is factory, the rest are
    // user presets.
    installPresetListEntry (getPresetData (index), index, index < getBuiltInFactoryPresetCount());
}

void CorvessaAudioProcessor::installPresetListEntry (const PresetData& patch, int index, bool isFactory)
{
    // Re-entrant: applyPresetData takes the same lock inside.
    const juce::ScopedLock lock (getCallbackLock());

    // The patch is applied before the index and flag change, all under one lock, so no reader
    // pairs a new index with the old sound.
    applyPresetData (patch);
    currentPresetIndex = index;
    currentPresetIsFactory = isFactory;
}

//==============================================================================
juce::String CorvessaAudioProcessor::getCurrentPresetName() const
{
    // Read under the callback lock, so a caller on any thread gets a value that an install wrote
    // whole.
    const juce::ScopedLock lock (getCallbackLock());
    return currentPresetName;
}

juce::String CorvessaAudioProcessor::getCurrentPresetCategory() const
{
    const juce::ScopedLock lock (getCallbackLock());
    return currentPresetCategory;
}

bool CorvessaAudioProcessor::isCurrentPresetFactory() const
{
    const juce::ScopedLock lock (getCallbackLock());
    return currentPresetIsFactory;
}

int CorvessaAudioProcessor::getCurrentPresetIndex() const
{
    const juce::ScopedLock lock (getCallbackLock());
    return currentPresetIndex;
}

//==============================================================================
CorvessaAudioProcessor::PresetData CorvessaAudioProcessor::createRandomPadPreset (const juce::String& category)
{
    return presetLibrary.createRandomPadPreset (category);
}

CorvessaAudioProcessor::PresetData CorvessaAudioProcessor::evolveCurrentPadPreset()
{
    // Starts from the live parameters, not the stored preset, so evolving builds on any unsaved
    // edits.
    const auto current = captureCurrentPresetData();

    // The classic switch is a global setting, not part of the patch.
    const bool classic = tambrelModeParameter != nullptr && tambrelModeParameter->load() >= 0.5f;

    // A missing classic parameter counts as off, and 0.5 splits the switch's two states.
    return presetLibrary.evolvePreset (current, classic);
}
