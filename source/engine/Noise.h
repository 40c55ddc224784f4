#pragma once

#include <juce_core/juce_core.h>

namespace corvessa
{

// A xorshift state seeded from a clock reading: counter XOR constant, or the
// constant itself when that comes out 0 (a zero state would never move again).
inline juce::uint32 seedXorshiftState (juce::uint32 counter, juce::uint32 constant) noexcept
{
    const auto seed = counter ^ constant;
    return seed != 0 ? seed : constant;
}

} // namespace corvessa
