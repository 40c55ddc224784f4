#include "SafeXml.h"

#include <cstring>

namespace corvessa
{

namespace
{
// The framework's name characters, restricted to ASCII; a name with anything
// else is refused rather than risk reading it differently from the parser.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '.' || c == '-';
}

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int digitValue (char c, int base) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

// Strict UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool isValidUtf8 (const unsigned char* s, size_t n) noexcept
{
    size_t i = 0;

    while (i < n)
    {
        const auto b = s[i];

        if (b < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (b >= 0xc2 && b <= 0xdf)
            length = 2;
        else if (b >= 0xe0 && b <= 0xef)
        {
            length = 3;
            low = b == 0xe0 ? 0xa0 : 0x80;
            high = b == 0xed ? 0x9f : 0xbf;
        }
        else if (b >= 0xf0 && b <= 0xf4)
        {
            length = 4;
            low = b == 0xf0 ? 0x90 : 0x80;
            high = b == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (n - i < length || s[i + 1] < low || s[i + 1] > high)
            return false;

        for (size_t k = 2; k < length; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xbf)
                return false;

        i += length;
    }

    return true;
}

// Walks the text the way the framework's parser does and refuses at the
// first thing the parser would read differently, expand, or fail on.
class XmlShapeCheck
{
public:
    explicit XmlShapeCheck (const char* text) noexcept : p (text) {}

    bool run() noexcept
    {
        for (;;)
        {
            while (isSpace (*p))
                ++p;

            if (startsWith ("<!--"))
            {
                if (!skipMarkup (4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (!skipMarkup (2, "?>"))
                    return false;
            }
            else
                break;
        }

        // A DOCTYPE (the only way to declare entities) is refused here.
        return p[0] == '<' && isNameChar (p[1]) && element (1);
    }

private:
    const char* p;
    int nodes = 0;
    int attributes = 0;

    bool startsWith (const char* s) const noexcept { return std::strncmp (p, s, std::strlen (s)) == 0; }

    bool countNode() noexcept { return ++nodes <= maxSafeXmlNodes; }

    bool skipMarkup (size_t openLength, const char* terminator) noexcept
    {
        p += openLength;
        const auto* end = std::strstr (p, terminator);

        if (end == nullptr || !countNode())
            return false;

        p = end + std::strlen (terminator);
        return true;
    }

    // At '&': only &amp; &lt; &gt; &quot; &apos; and numeric references to a
    // real character; any other name would be looked up as an entity.
    bool reference() noexcept
    {
        ++p;

        for (const auto* named : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        {
            if (startsWith (named))
            {
                p += std::strlen (named);
                return true;
            }
        }

        if (*p != '#')
            return false;

        ++p;
        const int base = (*p == 'x' || *p == 'X') ? 16 : 10;

        if (base == 16)
            ++p;

        const int maxDigits = base == 16 ? 6 : 7;
        juce::uint32 code = 0;
        int digits = 0;

        for (; *p != ';'; ++p)
        {
            const int d = digitValue (*p, base);

            if (d < 0 || ++digits > maxDigits)
                return false;

            code = code * (juce::uint32) base + (juce::uint32) d;
        }

        ++p;
        return digits > 0 && code > 0 && code <= 0x10ffff;
    }

    // At '<' followed by a name character.
    bool element (int depth) noexcept
    {
        if (depth > maxSafeXmlDepth || !countNode())
            return false;

        ++p;

        while (isNameChar (*p))
            ++p;

        for (;;)
        {
            while (isSpace (*p))
                ++p;

            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                return content (depth);
            }

            if (!isNameChar (*p))
                return false;

            while (isNameChar (*p))
                ++p;

            while (isSpace (*p))
                ++p;

            if (*p++ != '=')
                return false;

            while (isSpace (*p))
                ++p;

            const char quote = *p++;

            if ((quote != '"' && quote != '\'') || ++attributes > maxSafeXmlAttributes)
                return false;

            while (*p != quote)
            {
                if (*p == 0)
                    return false;

                if (*p == '&')
                {
                    if (!reference())
                        return false;
                }
                else
                    ++p;
            }

            ++p;
        }
    }

    // After the '>' of an opening tag, up to and including its closing tag.
    bool content (int depth) noexcept
    {
        for (;;)
        {
            if (*p == 0)
                return false;

            if (*p == '&')
            {
                if (!reference())
                    return false;

                continue;
            }

            if (*p != '<')
            {
                ++p;
                continue;
            }

            if (startsWith ("<!--"))
            {
                if (!skipMarkup (4, "-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (!skipMarkup (9, "]]>"))
                    return false;
            }
            else if (p[1] == '/')
            {
                // The parser ends the element at the next '>', whatever the name says.
                const auto* close = std::strchr (p, '>');

                if (close == nullptr)
                    return false;

                p = close + 1;
                return true;
            }
            else if (!isNameChar (p[1]) || !element (depth + 1))
                return false; // also a processing instruction: one among text sends the parser round in circles
        }
    }
};
} // namespace

bool isSafeXmlText (const char* utf8) noexcept
{
    if (utf8 == nullptr)
        return false;

    size_t length = 0;

    while (utf8[length] != 0)
        if (++length > (size_t) maxSafeXmlBytes)
            return false;

    if (!isValidUtf8 (reinterpret_cast<const unsigned char*> (utf8), length))
        return false;

    return XmlShapeCheck (utf8).run();
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t) maxSafeXmlBytes || !isSafeXmlText (text.toRawUTF8()))
        return nullptr;

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr)
        return nullptr;

    const auto* zero = static_cast<const char*> (std::memchr (utf8, 0, numBytes));
    const auto length = zero != nullptr ? (size_t) (zero - utf8) : numBytes;

    if (length == 0 || length > (size_t) maxSafeXmlBytes ||
        !isValidUtf8 (reinterpret_cast<const unsigned char*> (utf8), length))
        return nullptr;

    return parseXmlSafely (juce::String::fromUTF8 (utf8, (int) length));
}

} // namespace corvessa
