/*
 * Tests the XML text and ValueTree conversions of PresetData. makeFullPatch builds a record in
 * which every parameter differs from its default. expectIdentical compares two records field by
 * field and compares floats bit for bit. readXmlText parses text into a record whose name starts
 * as a marker. The tests cover exact round trips, attribute order and text forms, defaults for
 * missing attributes, indifference to the root tag, tolerant parsing of malformed numbers, integer
 * parsing for the seed, and rejection of text that is not XML.
 */
#include "processor/NoiseLimit.h"
#include "processor/PresetFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace corvessa;

namespace
{
// Every field differs from its default; floats are awkward binary fractions,
// with a few values outside the parameter ranges and in exponent notation.
PresetData makeFullPatch()
{
    const PresetData defaults;
    PresetData p;
    const auto& fields = getPresetFields();

    for (size_t i = 0; i < fields.size(); ++i)
    {
        const auto& f = fields[i];
        switch (f.kind)
        {
            case PresetFieldKind::text:
            case PresetFieldKind::seed:
                break;
            case PresetFieldKind::real:
            {
                // A real field at table index i gets (i + 1) / 3001, computed in double and then
                // narrowed, a fraction with no exact binary form; index 2, for example, gives
                // 3/3001, about 0.0010.
                auto v = (float) ((double) (i + 1) / 3001.0);
                // If the fraction happens to equal the default, nextafter moves it one float step
                // towards 1.0 so the field still differs.
                if (v == f.realIn (defaults))
                    v = std::nextafter (v, 1.0f);
                f.realIn (p) = v;
                break;
            }
            case PresetFieldKind::integer:
            {
                // Integers cycle through 1 to 5 by index, and a value equal to its default is
                // raised by one.
                auto v = (int) (i % 5) + 1;
                if (v == f.integerIn (defaults))
                    ++v;
                f.integerIn (p) = v;
                break;
            }
            case PresetFieldKind::boolean:
                // Each boolean is the inverse of its default.
                f.booleanIn (p) = !f.booleanIn (defaults);
                break;
        }
    }

    // The name mixes XML special characters with a two-byte UTF-8 sequence, so the writer has to
    // escape and encode it.
    p.name = juce::String::fromUTF8 ("Glass <Choir> & \"Dust\" \xc3\xbc");
    p.category = "Drones";
    // The int64 minimum is the one value whose magnitude has no positive counterpart, which tests
    // sign handling in the writer and reader.
    p.seed = std::numeric_limits<juce::int64>::min();
    // These overrides push floats beyond parameter ranges and into magnitudes, 1.0e-7 and
    // 1234567.875, that the writer prints in exponent form.
    p.cutoff = 50000.0f;
    p.gain = -0.75f;
    p.noiseFilterCutoff = 1.0e-7f;
    p.release = 1234567.875f;
    p.osc1Coarse = -12;
    // The legacy LFO targets get non-zero values, which shows they are written even though reading
    // drops them.
    p.lfo1Target = 5;
    p.lfo2Target = 9;

    for (size_t r = 0; r < (size_t) numMatrixRoutes; ++r)
    {
        // Route r gets source 13 + r, target 60 + r and amount -(r + 1) / 13. The limit applied on
        // reading leaves these targets alone, so the routes survive the round trip.
        p.matrixSource[r] = 13 + (int) r;
        p.matrixTarget[r] = 60 + (int) r;
        p.matrixAmount[r] = -(float) (r + 1) / 13.0f;
    }

    return p;
}

// Field by field through the table, floats compared bit for bit.
void expectIdentical (const PresetData& actual, const PresetData& expected)
{
    for (const auto& f : getPresetFields())
    {
        switch (f.kind)
        {
            case PresetFieldKind::text:
                EXPECT_EQ (actual.*f.text, expected.*f.text) << f.key;
                break;
            case PresetFieldKind::seed:
                EXPECT_EQ (actual.*f.seed, expected.*f.seed) << f.key;
                break;
            case PresetFieldKind::real:
            {
                const auto a = f.realIn (actual), e = f.realIn (expected);
                // memcmp compares the bit patterns, so it tells apart values that == treats as
                // equal, such as 0.0 and -0.0, and it lets identical NaNs match.
                EXPECT_EQ (0, std::memcmp (&a, &e, sizeof (float))) << f.key << ": " << a << " vs " << e;
                break;
            }
            case PresetFieldKind::integer:
                EXPECT_EQ (f.integerIn (actual), f.integerIn (expected)) << f.key;
                break;
            case PresetFieldKind::boolean:
                EXPECT_EQ (f.booleanIn (actual), f.booleanIn (expected)) << f.key;
                break;
        }
    }
}

PresetData readXmlText (const juce::String& text)
{
    PresetData result;
    // The marker shows whether the reader rebuilds the whole record: a missing name comes back as
    // the default name, not as this marker.
    result.name = "untouched";
    EXPECT_TRUE (presetFromXmlText (text, result)) << text;
    return result;
}

PresetData defaultsAsRead()
{
    PresetData expected;
    // Reading with no category attribute gives "User", so the expectation sets it.
    expected.category = "User";
    // Reading applies the noise limit, which clears route index 7 of the default patch.
    enforcePresetNoiseAmountLimit (expected);
    return expected;
}
} // namespace

TEST (PresetXml, RoundTripOfAFullPatchIsExact)
{
    const auto original = makeFullPatch();
    const PresetData defaults;

    for (const auto& f : getPresetFields())
        if (f.mirrorsParameter())
        {
            // Every mirrored field must differ from its default; otherwise a reader that ignored
            // an attribute would still pass the round trip.
            EXPECT_NE (getPresetFieldParameterValue (original, f), getPresetFieldParameterValue (defaults, f)) << f.key;
        }

    // The legacy LFO targets are written but always read back as 0.
    auto expected = original;
    expected.lfo1Target = 0;
    expected.lfo2Target = 0;

    const auto text = presetToXmlText (original);
    EXPECT_TRUE (text.contains ("lfo1Target=\"5\"")) << text;
    EXPECT_TRUE (text.contains ("lfo2Target=\"9\"")) << text;

    expectIdentical (readXmlText (text), expected);
    // The ValueTree path must give the same record as the XML text path, legacy targets read as 0
    // included.
    expectIdentical (presetFromValueTree (presetToValueTree (original)), expected);
}

TEST (PresetXml, WritesAttributesInTableOrderWithTheirTextForms)
{
    auto patch = makeFullPatch();
    patch.halvane = 0.35f;
    patch.cutoff = 3200.0f;
    patch.attack = 0.0f;
    patch.morphMode = 7;
    patch.chorus = true;
    patch.reverb = false;

    const auto text = presetToXmlText (patch);
    // The text opens with the XML declaration and uses CRLF line endings.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\n")) << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "CORVESSA_PRESET");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    const auto& fields = getPresetFields();
    // The attribute count equals the table size, and names match index by index, so each field,
    // the three non-parameter ones included, is written once and in table order.
    ASSERT_EQ (xml->getNumAttributes(), (int) fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ (xml->getAttributeName ((int) i), fields[i].key) << i;

    EXPECT_EQ (xml->getAttributeName (0), "name");
    EXPECT_EQ (xml->getAttributeName (40), "seed");
    EXPECT_EQ (xml->getAttributeName (193), "filter3Mode");

    struct Case
    {
        const char* key;
        const char* text;
    };

    // Reals are written with enough digits to read back the same float. Integral values keep a
    // trailing ".0", and very small or very large magnitudes switch to exponent form. Integers and
    // booleans are plain digits, the seed keeps its full int64 range, and the name comes back
    // unescaped after parsing.
    const Case cases[] = {
        {"halvane", "0.3499999940395355"}, // the float widened to double, not the decimal 0.35
        {"cutoff", "3200.0"},
        {"attack", "0.0"},
        {"gain", "-0.75"},
        {"noiseFilterCutoff", "1.000000011686097e-7"},
        {"release", "1.234567875e6"},
        {"morphMode", "7"},
        {"osc1Coarse", "-12"},
        {"chorus", "1"},
        {"reverb", "0"},
        {"seed", "-9223372036854775808"},
        {"name", "Glass <Choir> & \"Dust\" \xc3\xbc"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (xml->getStringAttribute (c.key), juce::String::fromUTF8 (c.text)) << c.key;
}

TEST (PresetXml, MissingAttributesKeepTheirDefaults)
{
    // No attributes at all: the default patch, saved by the user, route 8
    // dropped by the noise limit.
    expectIdentical (presetFromValueTree (juce::ValueTree ("CORVESSA_PRESET")), defaultsAsRead());
    expectIdentical (readXmlText ("<CORVESSA_PRESET/>"), defaultsAsRead());

    auto expected = defaultsAsRead();
    expected.cutoff = 100.0f;
    expected.name = "";
    // An empty name attribute stays empty rather than becoming the default name, and an unknown
    // attribute is ignored.
    expectIdentical (readXmlText ("<CORVESSA_PRESET name=\"\" cutoff=\"100\" unknownKey=\"3\"/>"), expected);
}

TEST (PresetXml, AnyRootNameReadsTheSame)
{
    const auto text = presetToXmlText (makeFullPatch());
    const auto expected = readXmlText (text);

    // Renaming the root and adding a child element and text content must not change the result;
    // the child's cutoff is ignored, so only the root's attributes are read.
    auto renamed = text.replace ("<CORVESSA_PRESET", "<SOMETHING_ELSE");
    renamed = renamed.replace ("/>", "><child cutoff=\"1\"/>text</SOMETHING_ELSE>");
    // Guards against replace matching nothing, which would make the comparison pass without
    // testing anything.
    ASSERT_NE (renamed, text);

    expectIdentical (readXmlText (renamed), expected);
}

TEST (PresetXml, MalformedAndExtremeValuesReadWithoutFailing)
{
    struct Case
    {
        const char* key;
        juce::String text;
        float expected; // the field as a parameter value
    };

    // Unreadable or non-finite real text becomes 0, not the parameter default, and finite text is
    // read from its leading number, even when the exponent has many digits. Route targets and
    // amounts are clamped to their ranges. Other integers saturate at the int limits, so
    // "-4294967296" for osc2Coarse gives int minimum, not its -24 floor. Integer text stops at the
    // decimal point, so "3.9" gives 3. A leading plus sign makes an integer 0. Noise amounts and
    // noise routes pass through the limit after reading.
    const Case cases[] = {
        {"cutoff", "abc", 0.0f},
        {"cutoff", "", 0.0f},
        {"cutoff", "nan", 0.0f},
        {"cutoff", "NaN", 0.0f},
        {"cutoff", "inf", 0.0f},
        {"cutoff", "-inf", 0.0f},
        {"cutoff", "1e400", 0.0f},        // no double holds it
        {"cutoff", "1e39", 0.0f},         // no float holds it
        {"cutoff", "1e4294967296", 0.0f}, // nor this, whose exponent no int holds
        {"cutoff", "2e-00000000000000000002", 0.02f},
        {"cutoff", " 123.5xyz", 123.5f}, // a leading number counts
        {"gain", "-3.5", -3.5f},         // only routes are clamped
        {"matrix3Target", "200", 122.0f},
        {"matrix3Target", "99999999999999999999", 122.0f}, // integers saturate
        {"matrix3Target", "-99999999999999999999", 0.0f},
        {"osc2Coarse", "-4294967296", (float) std::numeric_limits<int>::min()},
        {"osc2Coarse", "-7", -7.0f},
        {"osc2Coarse", "+5", 0.0f}, // only a minus sign counts, as in the framework's conversion
        {"osc2Coarse", " +5", 0.0f},
        {"matrix1Source", "-4", 0.0f},
        {"matrix5Amount", "2.5", 1.0f},
        {"matrix5Amount", "-7", -1.0f},
        {"matrix5Amount", "nan", 0.0f},
        {"matrix6Target", "16", 0.0f}, // a noise route is dropped on reading
        {"whiteNoiseMix", "0.4", 0.05f},
        {"whiteNoiseMix", "inf", 0.0f},
        {"lfo1Target", "5", 0.0f},
        {"lfo2Enabled", "1", 1.0f},
        {"morphMode", "3.9", 3.0f},
        {"morphMode", "junk", 0.0f},
        {"infinite", "true", 1.0f},
        {"infinite", "garbage", 0.0f},
        {"chorus", "0", 0.0f},
    };

    for (const auto& c : cases)
    {
        // Each case writes a single attribute through juce::XmlElement, so the text is escaped the
        // way the writer escapes it, and then reads it back.
        juce::XmlElement element ("CORVESSA_PRESET");
        element.setAttribute (c.key, c.text);
        const auto preset = readXmlText (element.toString());
        const auto* field = findPresetField (c.key);
        ASSERT_NE (field, nullptr) << c.key;
        // Texts are cut to 40 characters in the message, which keeps long inputs readable.
        EXPECT_EQ (getPresetFieldParameterValue (preset, *field), c.expected)
            << c.key << "=\"" << c.text.substring (0, 40) << "\"";
    }

    // Thousands of digits: whatever the number parser makes of them is finite.
    juce::XmlElement element ("CORVESSA_PRESET");
    // 5000 nines overflow both double and int: morphMode must saturate at the int maximum, and
    // cutoff only has to be finite.
    element.setAttribute ("cutoff", juce::String::repeatedString ("9", 5000));
    element.setAttribute ("morphMode", juce::String::repeatedString ("9", 5000));
    const auto preset = readXmlText (element.toString());
    EXPECT_TRUE (std::isfinite (preset.cutoff));
    EXPECT_EQ (preset.morphMode, std::numeric_limits<int>::max());
}

TEST (PresetXml, SeedAndTextFields)
{
    struct Case
    {
        juce::String text;
        juce::int64 expected;
    };

    // Integer text may start with spaces and an optional sign, and a plus sign is accepted here,
    // unlike for the parameter integers. Digits are read up to the first non-digit and saturate at
    // the int64 limits. Text without digits gives 0, and "1e9" stops at the e and gives 1.
    const Case cases[] = {
        {"letters", 0},
        {"", 0},
        {"-", 0},
        {"+42", 42},
        {"  17abc", 17},
        {"-9223372036854775808", std::numeric_limits<juce::int64>::min()},
        {"9223372036854775807", std::numeric_limits<juce::int64>::max()},
        {"99999999999999999999999", std::numeric_limits<juce::int64>::max()},
        {"-99999999999999999999999", std::numeric_limits<juce::int64>::min()},
        {juce::String::repeatedString ("7", 5000), std::numeric_limits<juce::int64>::max()},
        {"1e9", 1},
    };

    for (const auto& c : cases)
    {
        // parsePresetIntegerText is checked on its own and through the seed attribute, and both
        // must agree.
        EXPECT_EQ (parsePresetIntegerText (c.text), c.expected) << c.text.substring (0, 40);

        juce::XmlElement element ("CORVESSA_PRESET");
        element.setAttribute ("seed", c.text);
        EXPECT_EQ (readXmlText (element.toString()).seed, c.expected) << c.text.substring (0, 40);
    }

    // A long name survives; a missing name is the default one.
    const auto longName = juce::String::repeatedString ("Pad ", 50000);
    // A name of 200000 characters must come back whole.
    juce::XmlElement element ("CORVESSA_PRESET");
    element.setAttribute ("name", longName);
    EXPECT_EQ (readXmlText (element.toString()).name, longName);
    // A root tag named just P is accepted too. A missing name resets to the default name, while an
    // empty category stays empty instead of becoming the "User" given for a missing one.
    EXPECT_EQ (readXmlText ("<P category=\"\"/>").name, "Ethereal Horizons");
    EXPECT_EQ (readXmlText ("<P category=\"\"/>").category, "");
}

TEST (PresetXml, TextThatIsNotXmlLeavesTheResultAlone)
{
    // Empty text, plain words and a lone declaration without a root element all fail to parse.
    for (const auto& text : {juce::String(), juce::String ("not xml at all"), juce::String ("<?xml version=\"1.0\"?>")})
    {
        PresetData result;
        result.name = "untouched";
        EXPECT_FALSE (presetFromXmlText (text, result)) << text;
        // On failure the record passed in is left unchanged.
        EXPECT_EQ (result.name, "untouched");
    }
}
