#include "NoiseLimit.h"
#include "NumberText.h"
#include "PluginProcessor.h"
#include "PresetFields.h"
#include "SafeXml.h"

#include <cmath>
#include <limits>

namespace corvessa
{

namespace
{
// A float widened to double: the text form carries enough digits for the
// float to come back bit-exact. A non-finite value never reaches a file.
juce::var realToVar (float value) { return std::isfinite (value) ? (double) value : 0.0; }

// The framework's number conversions (made safe for any text), except that
// what does not fit a float (NaN, infinity, 1e400, 1e39) is malformed and
// reads as 0, like any other text that is not a number.
float readReal (const juce::var& value)
{
    const auto d = readNumber (value);

    if (!std::isfinite (d) || std::abs (d) > (double) std::numeric_limits<float>::max())
        return 0.0f;

    return (float) d;
}

int saturateToInt (juce::int64 value)
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}

// Text reads its leading integer ("7.9" gives 7, "junk" 0) and saturates
// instead of wrapping; a double property (a tree built in memory) is
// truncated the same way, without the undefined conversion of NaN or huge values.
// As in the framework's conversion, only a minus sign counts: "+5" is no
// number and reads as 0.
int readInteger (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString();
        if (*text.getCharPointer().findEndOfWhitespace() == '+')
            return 0;

        return saturateToInt (parsePresetIntegerText (text));
    }

    if (value.isDouble())
    {
        const auto d = (double) value;
        return std::isfinite (d) ? (int) juce::jlimit (-2147483648.0, 2147483647.0, d) : 0;
    }

    if (value.isInt64())
        return saturateToInt ((juce::int64) value);

    return (int) value;
}
} // namespace

juce::int64 parsePresetIntegerText (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // The magnitude of the most negative value is one more than the largest.
    const juce::uint64 limit = negative ? (juce::uint64) std::numeric_limits<juce::int64>::max() + 1u
                                        : (juce::uint64) std::numeric_limits<juce::int64>::max();
    juce::uint64 magnitude = 0;

    for (; p.isDigit(); ++p)
    {
        const auto digit = (juce::uint64) (*p - '0');

        if (magnitude > (limit - digit) / 10u)
        {
            magnitude = limit;
            break;
        }

        magnitude = magnitude * 10u + digit;
    }

    if (!negative)
        return (juce::int64) magnitude;

    return magnitude == 0 ? 0 : -(juce::int64) (magnitude - 1u) - 1;
}

juce::ValueTree presetToValueTree (const PresetData& preset)
{
    juce::ValueTree tree (presetXmlTag);

    for (const auto& field : getPresetFields())
    {
        const juce::Identifier key (field.key);

        switch (field.kind)
        {
            case PresetFieldKind::text:
                tree.setProperty (key, preset.*field.text, nullptr);
                break;
            case PresetFieldKind::seed:
                tree.setProperty (key, juce::String (preset.*field.seed), nullptr);
                break;
            case PresetFieldKind::real:
                tree.setProperty (key, realToVar (field.realIn (preset)), nullptr);
                break;
            case PresetFieldKind::integer:
                tree.setProperty (key, field.integerIn (preset), nullptr);
                break;
            case PresetFieldKind::boolean:
                tree.setProperty (key, field.booleanIn (preset), nullptr);
                break;
        }
    }

    return tree;
}

PresetData presetFromValueTree (const juce::ValueTree& tree)
{
    PresetData preset;

    // A patch that names no category was saved by the user.
    preset.category = "User";

    for (const auto& field : getPresetFields())
    {
        if (field.rule == PresetFieldRule::legacyZero)
        {
            field.integerIn (preset) = 0;
            continue;
        }

        const auto* value = tree.getPropertyPointer (juce::Identifier (field.key));

        if (value == nullptr)
            continue;

        switch (field.kind)
        {
            case PresetFieldKind::text:
                preset.*field.text = value->toString();
                break;
            case PresetFieldKind::seed:
                preset.*field.seed = parsePresetIntegerText (value->toString());
                break;
            case PresetFieldKind::real:
                field.realIn (preset) = readReal (*value);
                break;
            case PresetFieldKind::integer:
                field.integerIn (preset) = readInteger (*value);
                break;
            case PresetFieldKind::boolean:
                field.booleanIn (preset) = (bool) *value;
                break;
        }
    }

    for (size_t r = 0; r < (size_t) numMatrixRoutes; ++r)
    {
        preset.matrixSource[r] = clampMatrixSource (preset.matrixSource[r]);
        preset.matrixTarget[r] = clampMatrixTarget (preset.matrixTarget[r]);
        preset.matrixAmount[r] = juce::jlimit (-1.0f, 1.0f, preset.matrixAmount[r]);
    }

    enforcePresetNoiseAmountLimit (preset);
    return preset;
}

std::unique_ptr<juce::XmlElement> presetToXml (const PresetData& preset)
{
    return presetToValueTree (preset).createXml();
}

juce::String presetToXmlText (const PresetData& preset)
{
    if (auto xml = presetToXml (preset))
        return xml->toString();

    return {};
}

PresetData presetFromXml (const juce::XmlElement& element)
{
    // Only the attributes matter: the element's name and children are not examined.
    juce::ValueTree tree (presetXmlTag);

    for (int i = 0; i < element.getNumAttributes(); ++i)
        tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);

    return presetFromValueTree (tree);
}

bool presetFromXmlText (const juce::String& text, PresetData& result)
{
    // Preset files come from anywhere: parsed only when safe to parse.
    const auto xml = parseXmlSafely (text);

    if (xml == nullptr)
        return false;

    result = presetFromXml (*xml);
    return true;
}

} // namespace corvessa

//==============================================================================
juce::ValueTree CorvessaAudioProcessor::presetDataToValueTree (const PresetData& preset) const
{
    return corvessa::presetToValueTree (preset);
}

CorvessaAudioProcessor::PresetData CorvessaAudioProcessor::valueTreeToPresetData (const juce::ValueTree& tree) const
{
    return corvessa::presetFromValueTree (tree);
}
