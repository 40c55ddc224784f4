#include "Favourites.h"

#include "PresetFolder.h"

namespace corvessa
{

juce::String makeFavouriteId (const juce::String& name, bool isFactory)
{
    // The identifier as the file gives it back: a line break inside a name
    // would split it into two entries (the second one a stray identifier), and
    // reading trims every entry, so a name with white space at its end would
    // never match its own entry again and could not be taken back.
    return ((isFactory ? "F:" : "U:") + name).replaceCharacters ("\r\n", "  ").trim();
}

juce::StringArray parseFavouritesText (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);

    juce::StringArray result;

    for (const auto& line : lines)
        if (line.trim().isNotEmpty())
            result.add (line.trim());

    return result;
}

juce::String formatFavouritesText (const juce::StringArray& favourites) { return favourites.joinIntoString ("\r\n"); }

bool toggleFavouriteId (juce::StringArray& favourites, const juce::String& id)
{
    if (favourites.contains (id))
    {
        favourites.removeString (id);
        return false;
    }

    favourites.add (id);
    return true;
}

FavouritesFileRead readFavouritesFile (const juce::File& file, juce::StringArray& favourites)
{
    if (!file.existsAsFile())
        return FavouritesFileRead::missing;

    juce::FileInputStream in (file);

    if (!in.openedOk())
        return FavouritesFileRead::unreadable;

    // Decodes UTF-8 with or without a byte-order mark.
    const auto text = in.readEntireStreamAsString();

    if (in.getStatus().failed())
        return FavouritesFileRead::unreadable;

    favourites = parseFavouritesText (text);
    return FavouritesFileRead::read;
}

bool writeFavouritesFile (const juce::File& file, const juce::StringArray& favourites)
{
    const auto text = formatFavouritesText (favourites);
    return replaceFileContent (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace corvessa
