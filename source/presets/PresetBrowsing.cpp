#include "PresetBrowsing.h"

#include "Favourites.h"
#include "processor/PluginProcessor.h"

namespace corvessa
{

bool presetPassesFilter (const juce::String& filter, const juce::String& category, bool isFactory, bool isFavourite)
{
    if (filter == allPresetsFilter || filter == allPadsFilter)
        return true;

    if (filter == userFilter && !isFactory)
        return true;

    if (filter == favouritesFilter)
        return isFavourite;

    return category == filter;
}

std::vector<int> orderPresetList (const std::vector<PresetData>& factory, const std::vector<PresetData>& user,
                                  const juce::StringArray& favourites, const juce::String& filter)
{
    std::vector<int> marked, others;

    const auto walk = [&] (const std::vector<PresetData>& presets, bool isFactory, int firstIndex)
    {
        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto& preset = presets[i];
            const auto isFavourite = favourites.contains (makeFavouriteId (preset.name, isFactory));

            if (presetPassesFilter (filter, preset.category, isFactory, isFavourite))
                (isFavourite ? marked : others).push_back (firstIndex + (int) i);
        }
    };

    walk (factory, true, 0);
    walk (user, false, (int) factory.size());

    marked.insert (marked.end(), others.begin(), others.end());
    return marked;
}

juce::StringArray collectPresetCategories (const std::vector<PresetData>& factory, const std::vector<PresetData>& user)
{
    juce::StringArray categories{allPresetsFilter, favouritesFilter, userFilter};

    for (const auto* presets : {&factory, &user})
        for (const auto& preset : *presets)
            categories.addIfNotAlreadyThere (preset.category);

    return categories;
}

} // namespace corvessa

namespace
{
// Combined entry `index`, which the caller has checked is in range.
const corvessa::PresetData& presetAt (const std::vector<corvessa::PresetData>& factory,
                                      const std::vector<corvessa::PresetData>& user, int index)
{
    const auto factoryCount = (int) factory.size();
    return index < factoryCount ? factory[(size_t) index] : user[(size_t) (index - factoryCount)];
}
} // namespace

//==============================================================================
const std::vector<CorvessaAudioProcessor::PresetData>& CorvessaAudioProcessor::getFactoryPresetList() const
{
    // Built at construction, so asking again returns at once.
    ensureFactoryPresetsBuilt();
    return factoryPresets;
}

std::vector<int> CorvessaAudioProcessor::listPresetIndices (const juce::String& filter) const
{
    return corvessa::orderPresetList (getFactoryPresetList(), userPresets, favourites, filter);
}

int CorvessaAudioProcessor::getBuiltInFactoryPresetCount() const { return (int) getFactoryPresetList().size(); }

CorvessaAudioProcessor::PresetData CorvessaAudioProcessor::getPresetData (int index) const
{
    const auto& factory = getFactoryPresetList();

    if (index < 0 || index >= (int) (factory.size() + userPresets.size()))
        return {};

    return presetAt (factory, userPresets, index);
}

juce::StringArray CorvessaAudioProcessor::getFactoryCategories() const
{
    return corvessa::collectPresetCategories (getFactoryPresetList(), userPresets);
}

juce::StringArray CorvessaAudioProcessor::getFactoryPresetNames (const juce::String& filter) const
{
    juce::StringArray names;

    for (const auto index : listPresetIndices (filter))
        names.add (presetAt (getFactoryPresetList(), userPresets, index).name);

    return names;
}

int CorvessaAudioProcessor::findFactoryPresetIndex (const juce::String& filter, const juce::String& name) const
{
    // The first list entry of that name, under the same rule that built the list.
    for (const auto index : listPresetIndices (filter))
        if (presetAt (getFactoryPresetList(), userPresets, index).name == name)
            return index;

    return -1;
}

int CorvessaAudioProcessor::getPresetListEntryIndex (const juce::String& filter, int entry) const
{
    const auto indices = listPresetIndices (filter);
    return entry >= 0 && entry < (int) indices.size() ? indices[(size_t) entry] : -1;
}

void CorvessaAudioProcessor::loadFactoryPreset (int index)
{
    const auto factoryCount = getBuiltInFactoryPresetCount();

    if (index < 0 || index >= factoryCount + (int) userPresets.size())
        return;

    installPresetListEntry (getPresetData (index), index, index < factoryCount);
}

void CorvessaAudioProcessor::installPresetListEntry (const PresetData& patch, int index, bool isFactory)
{
    // Re-entrant: applyPresetData takes the same lock inside.
    const juce::ScopedLock lock (getCallbackLock());

    applyPresetData (patch);
    currentPresetIndex = index;
    currentPresetIsFactory = isFactory;
}

juce::String CorvessaAudioProcessor::getCurrentPresetName() const
{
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
