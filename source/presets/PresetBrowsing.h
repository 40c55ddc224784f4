#pragma once

#include "processor/PresetData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace corvessa
{

//==============================================================================
// Browsing the combined preset list: the factory presets (combined indices
// 0..F-1), then the user presets (F..F+U-1).

inline constexpr const char* allPresetsFilter = "All Presets";
inline constexpr const char* allPadsFilter = "All Pads";
inline constexpr const char* favouritesFilter = "Favourites";
inline constexpr const char* userFilter = "User";

// Whether a preset is listed under a filter. "All Presets" and "All Pads" list
// every preset; "User" every user preset and any preset of category "User";
// "Favourites" the presets marked as favourites of their own kind; any other
// text the presets whose category equals it exactly.
bool presetPassesFilter (const juce::String& filter, const juce::String& category, bool isFactory, bool isFavourite);

// The browser's list for a filter as combined indices: the passing favourites
// first, then the other passing presets, each part factory before user and in
// list order. Names may repeat; position k of this list is position k of the
// name list the editor shows.
std::vector<int> orderPresetList (const std::vector<PresetData>& factory, const std::vector<PresetData>& user,
                                  const juce::StringArray& favourites, const juce::String& filter);

// The category menu: "All Presets", "Favourites", "User", then every category
// of the factory presets and then of the user presets, each once, in order of
// first appearance.
juce::StringArray collectPresetCategories (const std::vector<PresetData>& factory, const std::vector<PresetData>& user);

} // namespace corvessa
