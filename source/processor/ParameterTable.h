#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace corvessa
{

// How a parameter is built and how its value maps to and from text.
enum class ParameterKind
{
    floatRange,  // linear float snapped to its step
    lfoRate,     // 0.001..20 Hz with the square-law rate mapping
    outputLevel, // 0..1 stored, shown as -36..+3 dB
    boolean,
    choice,       // texts in `choices`, separated by '|'
    matrixSource, // the matrix source names
    matrixTarget  // the matrix target display names
};

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float step;
    float defaultValue; // natural units; the index for choices, 0/1 for booleans
    const char* choices;
};

constexpr int numParameters = 195;

// The output level that reads 0.0 dB.
constexpr float fixedOutputValue = 36.0f / 39.0f;

// Every automatable parameter in the order the host lists them.
const std::array<ParameterSpec, numParameters>& getParameterSpecs();

// The description of a parameter identifier, or nullptr.
const ParameterSpec* findParameterSpec (juce::StringRef id);

juce::StringArray getChoiceTexts (const ParameterSpec& spec);

//==============================================================================
// Output level: stored 0..1, 39 v - 36 dB, 0 is silence.
float outputLevelToGain (float storedValue);
juce::String outputLevelToText (float storedValue);
float outputLevelFromText (const juce::String& text);

// LFO rate: 0.001..20 Hz, square law over the normalised value.
constexpr float lfoRateStart = 0.001f;
constexpr float lfoRateEnd = 20.0f;
float lfoRateFromNormalised (float normalised);
float lfoRateToNormalised (float rate);
float lfoRateLegalValue (float rate);

// Rounds to the nearest integer, halves to the even neighbour.
int roundHalfEven (double value);

} // namespace corvessa
