#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace corvessa
{

//==============================================================================
// The state blob a host keeps for each instance is the framework's
// XML-in-binary envelope: this magic number and the byte count of the text
// (both 32-bit little-endian), the UTF-8 text, a terminating zero.
constexpr juce::uint32 stateBlobMagic = 0x21324356;

// Written into every saved state; 1 or none marks the older layout whose
// gain, glide time and output level used other scales.
constexpr int currentStateVersion = 2;

// The XML inside a state blob, or nullptr when the blob is unreadable: too
// short, another magic number, a length of 0 or beyond the data, text that is
// not UTF-8 or not safe to parse (see SafeXml.h), or malformed XML.
std::unique_ptr<juce::XmlElement> readStateBlobXml (const void* data, int sizeInBytes);

// Stored numbers that are not finite as a float ("nan", "inf", "1e39") are
// taken as missing: the "value" of the root's children (so the parameter
// takes its default) and the numeric patch attributes of the stored patch (so
// the field takes its default). The framework's parameter clamping lets NaN
// through to the audio. A "value" kept as text is replaced by the number it
// reads as (parseNumberText), so the framework never parses stored text.
void dropNonFiniteStateValues (juce::ValueTree& state);

// Carries `gain`, `glideTime` and `output` of a state older than version 2
// over to today's scales; a child without a value takes the old default.
void migrateLegacyStateValues (juce::ValueTree& state);

} // namespace corvessa
