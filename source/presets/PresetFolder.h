#pragma once

#include "processor/PresetData.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace corvessa
{

//==============================================================================
// The per-user folder that holds the user presets and the favourites list, and
// the file handling shared by both. Preset files come from anywhere (other
// machines, downloads), so they are read as untrusted input: bounded in size
// and parsed from memory, never letting the text name another file to open.

inline constexpr const char* presetFileExtension = ".kvpreset";
inline constexpr const char* favouritesFileName = "Favourites.txt";

// A preset is a few kilobytes; anything past this is not one of ours.
inline constexpr std::size_t maxPresetFileBytes = 1024 * 1024;

// <user application data>/Osmerin Audio/Corvessa - Deep Evolving Synth/Presets,
// without creating it.
juce::File getUserPresetFolderLocation();

// True when the file name ends in the preset extension in any letter case, so a
// file saved as NAME.KVPRESET on a case-sensitive file system is still found.
bool hasPresetFileExtension (const juce::File& file);

// Where a save writes: the file itself when it already has the preset extension
// (any case), otherwise the file with its extension replaced or added.
juce::File presetFileForSaving (const juce::File& chosen);

// Reads a whole file into memory when it holds at most maxBytes. False when it
// cannot be opened or is larger; `data` is then unspecified.
bool readFileWithLimit (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data);

// Replaces the file's whole content. The bytes go to a hidden sibling first,
// are read back and compared, and only then is the sibling renamed over the
// target, so a failed, short or interrupted write leaves the old file as it
// was. The sibling's name never ends in the preset extension: a leftover from
// a crash is not taken for a preset. An empty block writes an empty file.
bool replaceFileContent (const juce::File& target, const void* data, std::size_t numBytes);

// Parses XML text held in memory. A document type declaration is refused: it
// could name an external file for the parser to open, or define entities that
// expand without bound, and no preset file carries one. Text cut short
// (not ending in '>') is refused as well.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

// Reads one preset file: bounded read, parse, patch from the root element's
// attributes (whatever its name). An empty name becomes the file name without
// its extension, an empty category "User". False when the file cannot be read
// or parsed; `result` is then left alone.
bool readPresetFile (const juce::File& file, PresetData& result);

} // namespace corvessa
