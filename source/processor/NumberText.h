#pragma once

#include <juce_core/juce_core.h>

namespace corvessa
{

// The framework's reading of a text's leading number (whitespace, sign,
// digits with one point, an exponent; "nan" and "inf" too; trailing text
// ignored; no number gives 0), made safe for any text. The framework keeps
// the exponent in an int that overflows on ten or more significant digits;
// such an exponent is read as 999999999, which gives the same infinity or
// zero its true value has.
double parseNumberText (const juce::String& text);

// A property's value as a double: text through parseNumberText, any other
// kind as the framework converts it.
double readNumber (const juce::var& value);

} // namespace corvessa
