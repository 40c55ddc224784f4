#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class CorvessaAudioProcessor;

// The preset lists as the preset bar and the Presets page show them, and the
// rules of stepping through them, apart from any widget.
namespace corvessa
{

// One line of a filtered preset list and the preset it stands for. Names can
// repeat (a user preset may share a factory preset's name), so a line is
// tied to its preset by position, never looked up again by name.
struct PresetListEntry
{
    juce::String name;
    int presetIndex = -1; // combined index: factory presets first, then user presets
    bool isFactory = false;
    bool isFavourite = false;
};

// The list for `filter` in the processor's order (favourites first).
std::vector<PresetListEntry> collectPresetList (const CorvessaAudioProcessor& processor, const juce::String& filter);

// A box's text as a filter: an empty box means "All Presets".
juce::String presetFilterFromText (const juce::String& boxText);

// The star marks of the lists: filled for a favourite, hollow otherwise.
juce::String presetStar (bool isFavourite);

// A preset box item: the star, a space and the name.
juce::String presetItemText (const PresetListEntry& entry);

// Where the running patch stands in a list of entries or rows (anything with
// `name`, `presetIndex` and `isFactory`): the entry of its combined index
// `presetIndex` when that entry has its name and kind, else the first entry of
// its name and kind (factory or user), else the first entry of its name, else
// -1. The index tells apart user presets that share a name; the name and kind
// check keeps a stale index from marking another preset, and matching the kind
// keeps a user preset named like a factory preset on its own line.
template <typename Entry>
int findCurrentPresetEntry (const std::vector<Entry>& entries, const juce::String& name, bool isFactory,
                            int presetIndex)
{
    int firstOfKind = -1;
    int firstOfName = -1;

    for (size_t j = 0; j < entries.size(); ++j)
    {
        if (entries[j].name != name)
            continue;

        if (entries[j].isFactory == isFactory)
        {
            if (presetIndex >= 0 && entries[j].presetIndex == presetIndex)
                return (int) j;

            if (firstOfKind < 0)
                firstOfKind = (int) j;
        }
        else if (firstOfName < 0)
        {
            firstOfName = (int) j;
        }
    }

    return firstOfKind >= 0 ? firstOfKind : firstOfName;
}

// Whether the running patch is a preset of the lists (factory or user), which
// a favourite mark can name. A generated patch (INSPIRE, EVOLVE, FACTORY IDEA)
// stands in none until it is saved.
bool isCurrentPresetListed (const CorvessaAudioProcessor& processor);

// The stars' action: toggles the running preset's favourite mark when it is
// listed, and says whether it did. A mark for an unlisted patch would name a
// preset that no list shows.
bool toggleListedPresetFavourite (CorvessaAudioProcessor& processor);

// The item a step of `delta` (-1 or +1) lands on in a box with items 1..count,
// wrapping at both ends. It starts from `selectedId`, or, when that is no item
// (a generated patch's text is shown), from entry `fallbackEntry` (-1 counts as
// the first entry). 0 for an empty list.
int steppedPresetItemId (int selectedId, int fallbackEntry, int delta, int count);

} // namespace corvessa
