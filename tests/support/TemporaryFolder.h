#pragma once

#include <juce_core/juce_core.h>

namespace corvessa::test
{

// A folder of its own under the system's temporary folder, not yet created.
// Tests run as parallel processes: a fixed name only checked for existence
// could be picked by two of them at once, and the first to finish would
// delete the other's files, so the name carries a random part.
inline juce::File freshTemporaryFolder (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNonexistentChildFile (
            prefix + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), "");
}

} // namespace corvessa::test
