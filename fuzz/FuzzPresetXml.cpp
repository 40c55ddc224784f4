// Feeds arbitrary text to the preset XML reader. Nothing may crash; text the
// safety check lets through must parse; a patch read, written and read again
// must come back the same.
#include "processor/PresetFields.h"
#include "processor/SafeXml.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
void check (bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A zero-terminated copy: the framework's string decoding relies on the terminator.
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const auto text = juce::String::fromUTF8 (bytes.c_str(), (int) bytes.size());

    if (corvessa::isSafeXmlText (text.toRawUTF8()))
        check (juce::parseXML (text) != nullptr);

    corvessa::PresetData patch;

    if (!corvessa::presetFromXmlText (text, patch))
        return 0;

    const auto written = corvessa::presetToXmlText (patch);
    corvessa::PresetData again;
    check (corvessa::presetFromXmlText (written, again));
    check (corvessa::presetToXmlText (again) == written);
    return 0;
}
