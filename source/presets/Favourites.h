#pragma once

#include <juce_core/juce_core.h>

namespace corvessa
{

//==============================================================================
// Favourites: identifiers "F:" + name for a factory preset and "U:" + name for
// a user preset, matched exactly. On disk one identifier per line, UTF-8
// without byte-order mark, CR LF between lines and none after the last.

// The identifier of a preset, in the form a favourites file stores and reads
// back: line breaks in the name become spaces and the whole is trimmed (for
// every ordinary name this is the prefix and the name unchanged).
juce::String makeFavouriteId (const juce::String& name, bool isFactory);

// The identifiers of a favourites file's text: lines split at CR LF, LF or CR;
// empty and blank lines dropped; every entry trimmed. Duplicates stay.
juce::StringArray parseFavouritesText (const juce::String& text);

// The file's text for a list: entries joined by CR LF, no line end after the last.
juce::String formatFavouritesText (const juce::StringArray& favourites);

// Flips one identifier: removes every copy when present (false), else appends
// it (true).
bool toggleFavouriteId (juce::StringArray& favourites, const juce::String& id);

enum class FavouritesFileRead
{
    missing,   // no such file: nothing was stored yet
    read,      // `favourites` holds the file's identifiers
    unreadable // the file exists but could not be read: leave it alone
};

FavouritesFileRead readFavouritesFile (const juce::File& file, juce::StringArray& favourites);

// Rewrites the whole file through a checked temporary sibling; false when the
// write failed (the old file is then unchanged).
bool writeFavouritesFile (const juce::File& file, const juce::StringArray& favourites);

} // namespace corvessa
