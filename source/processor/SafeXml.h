#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace corvessa
{

//==============================================================================
// Reading XML that comes from outside (a host's saved state, a preset file).
// The framework's parser expands entities declared in a DOCTYPE (and can be
// pointed at files through them), recurses once per nesting level and pools
// every element and attribute name, so a hostile document can overflow the
// stack or take minutes. The text is therefore checked first against a plain
// shape that the framework parses in the same way: no DOCTYPE or other
// declarations, no processing instructions inside elements (one followed by
// text makes the parser loop for ever), only the five named entities and
// numeric character references, bounded size, nesting and counts. What fails
// the check is not parsed at all.

// Far above any state or preset this system writes (about 15 kB, nesting 2,
// some 200 elements and 600 attributes).
constexpr int maxSafeXmlBytes = 1 << 20;
constexpr int maxSafeXmlDepth = 32;
constexpr int maxSafeXmlNodes = 4096;      // elements, comments, CDATA sections, processing instructions
constexpr int maxSafeXmlAttributes = 8192; // over the whole document

// True when `utf8` (zero-terminated, at most maxSafeXmlBytes before the zero)
// is valid UTF-8 and its first element has the checked shape. Anything after
// the first element is not examined, as the parser ignores it too.
bool isSafeXmlText (const char* utf8) noexcept;

// The document element of `text`, or nullptr when the text fails the check or
// does not parse.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

// The document element of `numBytes` bytes of UTF-8 (not necessarily
// zero-terminated; reading stops at a zero byte), or nullptr.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* utf8, size_t numBytes);

} // namespace corvessa
