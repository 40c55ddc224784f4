/*
 * Filters and orders the combined factory-then-user list for the browser and builds its category
 * menu. A favourite is recognised by rebuilding its identifier from name and kind, so renaming a
 * preset drops its mark.
 */
#include "PresetBrowsing.h"

#include "Favourites.h"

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

    // Favourites come first. For example, factory [A, B] and user [C] with B and C marked give [1,
    // 2, 0].
    marked.insert (marked.end(), others.begin(), others.end());
    return marked;
}

juce::StringArray collectPresetCategories (const std::vector<PresetData>& factory, const std::vector<PresetData>& user)
{
    juce::StringArray categories{allPresetsFilter, favouritesFilter, userFilter};

    // addIfNotAlreadyThere compares case-sensitively, so "Pads" and "pads" both appear, while a
    // preset category "User" or "Favourites" is not added twice.
    for (const auto* presets : {&factory, &user})
        for (const auto& preset : *presets)
            categories.addIfNotAlreadyThere (preset.category);

    return categories;
}

} // namespace corvessa
