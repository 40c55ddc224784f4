#include "PresetFolder.h"
#include "processor/PluginProcessor.h"

juce::File CorvessaAudioProcessor::getUserPresetDirectory() const
{
    auto folder = corvessa::getUserPresetFolderLocation();

    // A folder that cannot be made shows up later as failed reads and writes.
    folder.createDirectory();
    return folder;
}

void CorvessaAudioProcessor::reloadUserPresetsFromDisk()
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
        if (corvessa::hasPresetFileExtension (file) && corvessa::readPresetFile (file, patch))
        {
            userPresets.push_back (patch);
            userPresetFiles.push_back (file);
        }
    }
}

int CorvessaAudioProcessor::storeUserPreset (const PresetData& patch, const juce::File& file)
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

bool CorvessaAudioProcessor::saveCurrentPresetToFile (const juce::File& file, const juce::String& name,
                                                      const juce::String& category)
{
    auto patch = captureCurrentPresetData();
    patch.name = name.isNotEmpty() ? name : juce::String ("User Drift");
    patch.category = category.isNotEmpty() ? category : juce::String ("User");

    const auto target = corvessa::presetFileForSaving (file);
    const auto text = corvessa::presetToXmlText (patch);

    if (text.isEmpty() || !corvessa::replaceFileContent (target, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;

    // A host restoring its state on another thread reads the user list under
    // this lock: the list changes only while it is held.
    const juce::ScopedLock lock (getCallbackLock());
    const auto position = storeUserPreset (patch, target);
    installPresetListEntry (patch, getBuiltInFactoryPresetCount() + position, false);
    return true;
}

bool CorvessaAudioProcessor::loadUserPresetFromFile (const juce::File& file)
{
    PresetData patch;

    if (!file.existsAsFile() || !corvessa::readPresetFile (file, patch))
        return false;

    const juce::ScopedLock lock (getCallbackLock());
    const auto position = storeUserPreset (patch, file);
    installPresetListEntry (patch, getBuiltInFactoryPresetCount() + position, false);
    return true;
}
