/*
 * Turns the processor's filtered preset names into the entries, item texts and favourite stars the
 * preset bar and Presets page show. It also maps box text to a filter and computes wrapped
 * stepping ids. The processor stays the only source of preset state.
 */
#include "editor/PresetBarModel.h"

#include "presets/PresetBrowsing.h"
#include "processor/PluginProcessor.h"

namespace corvessa
{

std::vector<PresetListEntry> collectPresetList (const CorvessaAudioProcessor& processor, const juce::String& filter)
{
    const auto names = processor.getFactoryPresetNames (filter);
    const auto factoryCount = processor.getBuiltInFactoryPresetCount();

    std::vector<PresetListEntry> entries;
    entries.reserve ((size_t) names.size());

    for (int j = 0; j < names.size(); ++j)
    {
        PresetListEntry entry;
        entry.name = names[j];
        entry.presetIndex = processor.getPresetListEntryIndex (filter, j);
        // A negative index marks an entry the processor could not resolve: it counts as neither
        // factory nor favourite.
        entry.isFactory = entry.presetIndex >= 0 && entry.presetIndex < factoryCount;
        entry.isFavourite = entry.presetIndex >= 0 && processor.isPresetFavourite (entry.name, entry.isFactory);
        entries.push_back (entry);
    }

    return entries;
}

juce::String presetFilterFromText (const juce::String& boxText)
{
    return boxText.isEmpty() ? juce::String (allPresetsFilter) : boxText;
}

juce::String presetStar (bool isFavourite)
{
    return juce::String::charToString (isFavourite ? (juce::juce_wchar) 0x2605 : (juce::juce_wchar) 0x2606);
}

juce::String presetItemText (const PresetListEntry& entry) { return presetStar (entry.isFavourite) + " " + entry.name; }

// A negative index means the running patch stands in no list, such as a generated patch.
bool isCurrentPresetListed (const CorvessaAudioProcessor& processor) { return processor.getCurrentPresetIndex() >= 0; }

bool toggleListedPresetFavourite (CorvessaAudioProcessor& processor)
{
    if (!isCurrentPresetListed (processor))
        return false;

    processor.toggleCurrentPresetFavourite();
    return true;
}

int steppedPresetItemId (int selectedId, int fallbackEntry, int delta, int count)
{
    if (count <= 0)
        return 0;

    // An out-of-range selection falls back to the running preset's entry, clamped to the first.
    const int from = (selectedId >= 1 && selectedId <= count) ? selectedId : juce::jmax (fallbackEntry, 0) + 1;
    // Adding count before the second modulo keeps it non-negative: from 1, delta -1, count 5 gives
    // -1, then 4, so id 5.
    const int position = ((from - 1 + delta) % count + count) % count;
    return position + 1;
}

} // namespace corvessa
