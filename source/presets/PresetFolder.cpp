#include "PresetFolder.h"

#include "processor/PresetFields.h"
#include "processor/SafeXml.h"

#include <cstring>

namespace corvessa
{

juce::File getUserPresetFolderLocation()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Osmerin Audio")
        .getChildFile ("Corvessa - Deep Evolving Synth")
        .getChildFile ("Presets");
}

bool hasPresetFileExtension (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (presetFileExtension);
}

juce::File presetFileForSaving (const juce::File& chosen)
{
    if (chosen == juce::File() || hasPresetFileExtension (chosen))
        return chosen;

    // The file's name up to its last dot, as the framework's withFileExtension
    // takes it, put back into the same folder behind "./": withFileExtension
    // would read a name that starts with '~' as the home folder.
    auto stem = chosen.getFileName();
    const auto lastDot = stem.lastIndexOfChar ('.');
    if (lastDot >= 0)
        stem = stem.substring (0, lastDot);

    return chosen.getParentDirectory().getChildFile ("./" + stem + presetFileExtension);
}

bool readFileWithLimit (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data)
{
    juce::FileInputStream in (file);

    if (!in.openedOk())
        return false;

    // One byte past the limit tells a file that is too long from one of
    // exactly the limit, whatever length the file system reports.
    data.reset();
    const auto read = in.readIntoMemoryBlock (data, (juce::pointer_sized_int) (maxBytes + 1));
    return read <= maxBytes && !in.getStatus().failed();
}

bool replaceFileContent (const juce::File& target, const void* data, std::size_t numBytes)
{
    const auto folder = target.getParentDirectory();

    if (target.isDirectory() || !folder.isDirectory())
        return false;

    // A unique name, so two instances saving at once never share a sibling,
    // and a short one of fixed length, so that every name the folder allows
    // for the target also leaves room for its sibling.
    const juce::TemporaryFile sibling (target, folder.getChildFile (".corvessa-" + juce::Uuid().toString() + ".part"));

    {
        juce::FileOutputStream out (sibling.getFile());

        if (!out.openedOk())
            return false;

        if (numBytes > 0 && !out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A short write is not always reported by the stream: check what landed.
    juce::MemoryBlock written;

    if (!readFileWithLimit (sibling.getFile(), numBytes, written) || written.getSize() != numBytes ||
        (numBytes > 0 && std::memcmp (written.getData(), data, numBytes) != 0))
        return false;

    return sibling.overwriteTargetFileWithTemporary();
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    // A whole document ends with '>'. The framework's parser accepts a root
    // start tag that was cut short, so a file truncated by a failed copy or
    // download would otherwise load as a different sound under its name.
    if (!text.trimEnd().endsWithChar ('>'))
        return nullptr;

    // The safe parser refuses document types, entity definitions and
    // structures deep or large enough to exhaust the framework's parser, and
    // never opens a file.
    return parseXmlSafely (text);
}

bool readPresetFile (const juce::File& file, PresetData& result)
{
    juce::MemoryBlock data;

    if (!readFileWithLimit (file, maxPresetFileBytes, data))
        return false;

    // Decodes UTF-8 with or without a byte-order mark, and UTF-16 with one.
    const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    const auto xml = parseUntrustedXml (text);

    if (xml == nullptr)
        return false;

    auto patch = presetFromXml (*xml);

    if (patch.name.isEmpty())
        patch.name = file.getFileNameWithoutExtension();

    if (patch.category.isEmpty())
        patch.category = "User";

    result = patch;
    return true;
}

} // namespace corvessa
