/*
 * Reads a text's leading number with the framework's parser, but first scans past the sign, digits
 * and one point to its exponent, so that an exponent with more than nine significant digits can be
 * replaced before the framework sees it.
 */
#include "NumberText.h"

namespace corvessa
{

double parseNumberText (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    bool point = false;

    for (;; ++p)
    {
        if (p.isDigit())
            continue;

        if (*p == '.' && !point)
        {
            point = true;
            continue;
        }

        break;
    }

    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    const auto digitsStart = p;

    while (*p == '0')
        ++p;

    int significantDigits = 0;

    for (; p.isDigit(); ++p)
        ++significantDigits;

    constexpr int safeDigits = 9;

    if (significantDigits <= safeDigits)
        return text.getDoubleValue();

    // The text up to the exponent digits keeps nine nines: "1e000012345678901" skips four zeros,
    // counts eleven digits, and is read as "1e999999999", which is infinity.
    const auto head = juce::String (text.getCharPointer(), digitsStart);
    return (head + juce::String::repeatedString ("9", safeDigits)).getDoubleValue();
}

double readNumber (const juce::var& value)
{
    if (value.isString())
        return parseNumberText (value.toString());

    return (double) value;
}

} // namespace corvessa
