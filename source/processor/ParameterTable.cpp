/*
 * Builds the host parameter table at compile time from the macro lists of patch fields, global
 * parameters and matrix routes, putting each entry at its 1-based host position, and refuses to
 * compile if any position stays empty. Lookup by identifier and choice splitting read that one
 * static table. The remaining functions are stateless conversions: the output level between its
 * stored 0..1 value, gain and dB text, the LFO rate between hertz and its square-law normalised
 * value, and half-even rounding.
 */
#include "ParameterTable.h"

#include "MatrixTables.h"
#include "NumberText.h"
#include "ParameterList.h"

#include <cmath>

namespace corvessa
{

namespace
{
// The host's parameter list, each parameter put at its declared position.
constexpr std::array<ParameterSpec, numParameters> makeParameterSpecs()
{
    // Value-initialised, so every position no macro writes keeps a null id, which the check below
    // catches.
    std::array<ParameterSpec, numParameters> specs{};

#define CORVESSA_IGNORE(...)
#define CORVESSA_FIELD(type, member, defaultValue, xml, install, parameter, rule, kind, name, minimum, maximum, step,  \
                       choices)                                                                                        \
    specs[parameter - 1] = {#member, name, ParameterKind::kind, minimum, maximum, step, (float) defaultValue, choices};
#define CORVESSA_GLOBAL(id, parameter, kind, name, minimum, maximum, step, defaultValue, choices)                      \
    specs[parameter - 1] = {#id, name, ParameterKind::kind, minimum, maximum, step, defaultValue, choices};
// Route n takes three consecutive host positions starting at 1-based position
// firstRouteParameterPosition + 3 (n - 1): source, then target, then amount. Route 1 therefore
// fills firstRouteParameterPosition and the two positions after it.
#define CORVESSA_ROUTE(n)                                                                                              \
    specs[firstRouteParameterPosition + 3 * (n - 1) - 1] = {"matrix" #n "Source",                                      \
                                                            "Matrix " #n " Source",                                    \
                                                            ParameterKind::matrixSource,                               \
                                                            0.0f,                                                      \
                                                            (float) (numMatrixSources - 1),                            \
                                                            1.0f,                                                      \
                                                            (float) defaultMatrixSources[n - 1],                       \
                                                            nullptr};                                                  \
    specs[firstRouteParameterPosition + 3 * (n - 1)] = {"matrix" #n "Target",                                          \
                                                        "Matrix " #n " Target",                                        \
                                                        ParameterKind::matrixTarget,                                   \
                                                        0.0f,                                                          \
                                                        (float) (numMatrixTargets - 1),                                \
                                                        1.0f,                                                          \
                                                        (float) defaultMatrixTargets[n - 1],                           \
                                                        nullptr};                                                      \
    specs[firstRouteParameterPosition + 3 * (n - 1) + 1] = {"matrix" #n "Amount",                                      \
                                                            "Matrix " #n " Amount",                                    \
                                                            ParameterKind::floatRange,                                 \
                                                            -1.0f,                                                     \
                                                            1.0f,                                                      \
                                                            0.001f,                                                    \
                                                            defaultMatrixAmounts[n - 1],                               \
                                                            nullptr};

    // Only the slot given CORVESSA_FIELD writes entries; the patch-field list's other three slots
    // expand to nothing here.
    CORVESSA_PATCH_FIELDS (CORVESSA_IGNORE, CORVESSA_IGNORE, CORVESSA_FIELD, CORVESSA_IGNORE)
    CORVESSA_GLOBAL_PARAMETERS (CORVESSA_GLOBAL)
    CORVESSA_MATRIX_ROUTES (CORVESSA_ROUTE)

#undef CORVESSA_IGNORE
#undef CORVESSA_FIELD
#undef CORVESSA_GLOBAL
#undef CORVESSA_ROUTE

    return specs;
}

// Evaluated at compile time, so the table exists before any lookup and the check below can inspect
// it.
constexpr auto parameterSpecs = makeParameterSpecs();

// A position counts as filled when its id is non-null.
static_assert (isEveryPositionFilled (parameterSpecs, [] (const ParameterSpec& spec) { return spec.id != nullptr; }),
               "every host position holds exactly one parameter");
} // namespace

const std::array<ParameterSpec, numParameters>& getParameterSpecs() { return parameterSpecs; }

const ParameterSpec* findParameterSpec (juce::StringRef id)
{
    // Linear scan over all numParameters entries; the first match is returned, and an unknown id
    // gives nullptr.
    for (auto& spec : parameterSpecs)
        if (id == juce::StringRef (spec.id))
            return &spec;

    return nullptr;
}

// Splits on '|' with no quote characters; a spec without choices gives an empty list.
juce::StringArray getChoiceTexts (const ParameterSpec& spec)
{
    if (spec.choices == nullptr)
        return {};

    return juce::StringArray::fromTokens (spec.choices, "|", "");
}

float outputLevelToGain (float storedValue)
{
    if (!std::isfinite (storedValue))
        return 0.0f;

    const auto v = juce::jlimit (0.0f, 1.0f, storedValue);

    if (v <= 0.0f)
        return 0.0f;

    // Inverse of outputLevelFromText. For example, 0.5 gives -16.5 dB and a gain of about 0.150;
    // fixedOutputValue gives 0 dB and a gain of 1; 1 gives +3 dB and about 1.41.
    const auto dB = 39.0f * v - 36.0f;
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

juce::String outputLevelToText (float storedValue)
{
    // Written negated so that NaN, zero and negatives all read "-inf". Other values are not
    // clamped and print with one decimal, so 0.5 reads "-16.5".
    if (!(storedValue > 0.0f))
        return "-inf";

    return juce::String (39.0f * storedValue - 36.0f, 1, false);
}

float outputLevelFromText (const juce::String& text)
{
    if (text.containsIgnoreCase ("inf"))
        return 0.0f;

    // Any text containing "inf", "-inf" included, was already mapped to silence above.
    const auto dB = (float) parseNumberText (text);

    // A number beyond the float range is held like any other: the top or the
    // bottom of the range.
    if (std::isnan (dB))
        return 0.0f;

    // "0" gives 36/39, the value fixedOutputValue holds; "-40" falls below 0 and is clamped to
    // silence.
    return juce::jlimit (0.0f, 1.0f, (dB + 36.0f) / 39.0f);
}

float lfoRateFromNormalised (float normalised)
{
    const auto c = juce::jlimit (0.0f, 1.0f, std::isfinite (normalised) ? normalised : 0.0f);
    // Non-finite input counts as 0. For example, 0.5 gives 0.001 + 19.999 * 0.25 ≈ 5.00075 Hz.
    return lfoRateStart + (lfoRateEnd - lfoRateStart) * (c * c);
}

float lfoRateToNormalised (float rate)
{
    const auto v = juce::jlimit (lfoRateStart, lfoRateEnd, std::isfinite (rate) ? rate : lfoRateStart);
    // Inverse of lfoRateFromNormalised, so 5.00075 Hz gives 0.5; a non-finite rate gives 0.
    return std::sqrt ((v - lfoRateStart) / (lfoRateEnd - lfoRateStart));
}

float lfoRateLegalValue (float rate)
{
    // Snaps to a 0.0001 Hz grid; the second clamp keeps the rounded product inside the range at
    // either end.
    const auto v = juce::jlimit (lfoRateStart, lfoRateEnd, std::isfinite (rate) ? rate : lfoRateStart);
    // std::round sends halves away from zero, as the rate grid wants.
    return juce::jlimit (lfoRateStart, lfoRateEnd, std::round (v / 0.0001f) * 0.0001f);
}

int roundHalfEven (double value)
{
    if (!std::isfinite (value))
        return 0;

    // The clamp keeps the cast inside int range. nearbyint follows the current rounding mode,
    // which by default sends halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int> (std::nearbyint (juce::jlimit (-2.0e9, 2.0e9, value)));
}

} // namespace corvessa
