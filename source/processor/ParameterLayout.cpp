/*
 * Builds the host parameter layout by walking the parameter table once and making one framework
 * parameter per entry, with the maker chosen by the entry's kind. Every maker installs a
 * text-to-value function. Text a host passes in goes through startsWithNumber and parseFiniteOr,
 * and falls back to the entry's default rather than giving NaN, infinity or an overflowed
 * exponent. The choice makers try the choice names first. Matrix source and target parameters
 * share the two name lists, which are fetched once before the loop.
 */
#include "ParameterLayout.h"

#include "MatrixTables.h"
#include "NumberText.h"
#include "ParameterTable.h"

#include <cmath>

namespace
{
using namespace corvessa;

// True when the text opens with a number: an optional sign, then a digit or
// a point followed by a digit.
bool startsWithNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    // A sign and then a point are each skipped at most once, in that order, so "-.5" and "+3"
    // count but ".", "-" and "+-1" do not.
    if (*p == '+' || *p == '-')
        ++p;

    if (*p == '.')
        ++p;

    return juce::CharacterFunctions::isDigit (*p);
}

// Host-entered text gives its leading number, but a text that does not open
// with a finite number ("nan", "inf", "1e999", "", a word) never becomes a
// value: it gives the parameter's default.
float parseFiniteOr (const juce::String& text, float fallback)
{
    const auto trimmed = text.trim();

    // Checking the start first keeps "nan" and "inf", which parseNumberText would read as values,
    // from reaching it.
    if (!startsWithNumber (trimmed))
        return fallback;

    const auto value = (float) parseNumberText (trimmed);
    // "12abc" gives 12, while "1e999" parses to infinity and gives the fallback.
    return std::isfinite (value) ? value : fallback;
}

std::unique_ptr<juce::RangedAudioParameter> makeFloat (const ParameterSpec& s)
{
    // The default is captured by value, so the lambda does not refer back to the spec once the
    // parameter exists.
    const auto fallback = s.defaultValue;
    auto attributes = juce::AudioParameterFloatAttributes().withValueFromStringFunction (
        [fallback] (const juce::String& text) { return parseFiniteOr (text, fallback); });

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{s.id, 0}, s.name,
                                                        juce::NormalisableRange<float> (s.minimum, s.maximum, s.step),
                                                        s.defaultValue, attributes);
}

std::unique_ptr<juce::RangedAudioParameter> makeLfoRate (const ParameterSpec& s)
{
    // The three lambdas ignore their start and end arguments and call the LFO rate curve, so the
    // spec's minimum, maximum and step go unused for this kind.
    juce::NormalisableRange<float> range (
        lfoRateStart, lfoRateEnd, [] (float, float, float normalised) { return lfoRateFromNormalised (normalised); },
        [] (float, float, float value) { return lfoRateToNormalised (value); },
        [] (float, float, float value) { return lfoRateLegalValue (value); });

    const auto fallback = s.defaultValue;
    auto attributes = juce::AudioParameterFloatAttributes().withValueFromStringFunction (
        [fallback] (const juce::String& text) { return parseFiniteOr (text, fallback); });

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{s.id, 0}, s.name, range, s.defaultValue,
                                                        attributes);
}

std::unique_ptr<juce::RangedAudioParameter> makeOutput (const ParameterSpec& s)
{
    // 36/39 (0 dB) is not on the 0.001 grid; it stays a legal value so that a
    // fresh instance plays at exactly unity gain.
    juce::NormalisableRange<float> range (
        0.0f, 1.0f, [] (float, float, float normalised) { return juce::jlimit (0.0f, 1.0f, normalised); },
        [] (float, float, float value) { return juce::jlimit (0.0f, 1.0f, value); },
        [] (float, float, float value)
        {
            // A non-finite value snaps to 0, the bottom of the range, instead of going through the
            // rounding below.
            if (!std::isfinite (value))
                return 0.0f;
            if (std::abs (value - fixedOutputValue) < 1.0e-6f)
                return fixedOutputValue;
            // Any other value goes to the nearest 0.001 step and is clamped: 0.12345 gives 0.123,
            // and 1.0004 gives 1.0.
            return juce::jlimit (0.0f, 1.0f, std::round (value / 0.001f) * 0.001f);
        });
    range.interval = 0.001f;

    auto attributes =
        juce::AudioParameterFloatAttributes()
            .withLabel ("dB")
            .withStringFromValueFunction ([] (float v, int) { return outputLevelToText (v); })
            .withValueFromStringFunction ([] (const juce::String& text) { return outputLevelFromText (text); });

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{s.id, 0}, s.name, range, s.defaultValue,
                                                        attributes);
}

std::unique_ptr<juce::RangedAudioParameter> makeBool (const ParameterSpec& s)
{
    // A bool spec's default counts as on from 0.5 upward, the same threshold applied to numeric
    // text below.
    const bool fallback = s.defaultValue >= 0.5f;
    auto attributes = juce::AudioParameterBoolAttributes().withValueFromStringFunction (
        [fallback] (const juce::String& text)
        {
            const auto t = text.trim().toLowerCase();
            if (t == "on" || t == "yes" || t == "true")
                return true;
            if (t == "off" || t == "no" || t == "false")
                return false;
            // Any other text is read as a number, so "1" or "0.7" gives on and "0" gives off,
            // while a word or "nan" gives the default.
            return parseFiniteOr (t, fallback ? 1.0f : 0.0f) >= 0.5f;
        });

    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID{s.id, 0}, s.name, fallback, attributes);
}

juce::String withoutSpaces (const juce::String& text) { return text.removeCharacters (" \t").toLowerCase(); }

// The choice a host-entered text names: its name in any case and spacing
// ("24dB", "ping pong"); for names that open with a number ("12 dB") that
// number, with or without its unit; otherwise a number is the index, and
// anything else gives the default.
int choiceIndexFromText (const juce::StringArray& texts, const juce::String& text, int fallback)
{
    const auto trimmed = text.trim();
    // An exact, case-sensitive match of the trimmed text wins first.
    const auto index = texts.indexOf (trimmed, true);

    if (index >= 0)
        return index;

    const auto compact = withoutSpaces (trimmed);

    // Next, names are compared with spaces and tabs removed and in lower case, so "ping pong" or
    // "PingPong" finds "Ping Pong".
    for (int i = 0; i < texts.size(); ++i)
        if (withoutSpaces (texts[i]) == compact)
            return i;

    // Only then does a number match a name that opens with the same number: with "12 dB|24 dB",
    // "12" gives index 0 rather than index 12.
    if (startsWithNumber (trimmed))
    {
        const auto number = parseNumberText (trimmed);

        for (int i = 0; i < texts.size(); ++i)
            if (startsWithNumber (texts[i]) && parseNumberText (texts[i]) == number)
                return i;
    }

    // Last, the number is taken as an index, rounded and clamped. With "12 dB|24 dB", "1" matches
    // no name and gives index 1, "7" gives 1 and "-3" gives 0. A text with no finite number gives
    // the default.
    const auto number = parseFiniteOr (trimmed, (float) fallback);
    return juce::jlimit (0, texts.size() - 1, juce::roundToInt (number));
}

std::unique_ptr<juce::RangedAudioParameter> makeChoice (const ParameterSpec& s, const juce::StringArray& texts)
{
    // A choice's default is kept in the spec as a float index and is rounded here.
    const auto fallback = juce::roundToInt (s.defaultValue);
    auto attributes = juce::AudioParameterChoiceAttributes().withValueFromStringFunction (
        [texts, fallback] (const juce::String& text) { return choiceIndexFromText (texts, text, fallback); });

    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{s.id, 0}, s.name, texts, fallback,
                                                         attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout corvessa::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto sourceNames = getMatrixSourceNames();
    const auto targetNames = getMatrixTargetNames();

    // Parameters enter the layout in table order, and that order is the one hosts see.
    for (const auto& spec : getParameterSpecs())
    {
        switch (spec.kind)
        {
            case ParameterKind::floatRange:
                layout.add (makeFloat (spec));
                break;
            case ParameterKind::lfoRate:
                layout.add (makeLfoRate (spec));
                break;
            case ParameterKind::outputLevel:
                layout.add (makeOutput (spec));
                break;
            case ParameterKind::boolean:
                layout.add (makeBool (spec));
                break;
            case ParameterKind::choice:
                layout.add (makeChoice (spec, getChoiceTexts (spec)));
                break;
            case ParameterKind::matrixSource:
                layout.add (makeChoice (spec, sourceNames));
                break;
            case ParameterKind::matrixTarget:
                layout.add (makeChoice (spec, targetNames));
                break;
        }
    }

    return layout;
}
