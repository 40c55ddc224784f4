#pragma once

#include "PresetData.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>

namespace corvessa
{

//==============================================================================
// The patch record as one table: every field with its key (the parameter
// identifier and XML attribute name), its kind and where it lives in the
// record, made from the declarations of ParameterList.h. The table is in the
// XML attribute order; writing, reading, installing, capturing and the
// per-block parameter copy all walk it, so a field cannot be forgotten by one of them.

enum class PresetFieldKind
{
    text,    // name, category: free text, no parameter
    seed,    // the 64-bit patch seed, no parameter
    real,    // float parameter in its own units
    integer, // choice index or integer-stepped parameter
    boolean
};

enum class PresetFieldRule
{
    plain,
    route,         // a matrix route field: always kept inside its parameter's range
    legacyZero,    // lfo1Target, lfo2Target: written, but read, synced and captured as 0
    legacyAlwaysOn // lfo2Enabled: the running patch holds true; never installed to its parameter
};

struct PresetField
{
    const char* key;
    PresetFieldKind kind;
    PresetFieldRule rule;

    // Exactly one of these points into the record (route fields: an array and its element).
    juce::String PresetData::*text = nullptr;
    juce::int64 PresetData::*seed = nullptr;
    float PresetData::*real = nullptr;
    int PresetData::*integer = nullptr;
    bool PresetData::*boolean = nullptr;
    std::array<float, numMatrixRoutes> PresetData::*realRoute = nullptr;
    std::array<int, numMatrixRoutes> PresetData::*integerRoute = nullptr;
    int route = -1;

    constexpr bool mirrorsParameter() const noexcept
    {
        return kind == PresetFieldKind::real || kind == PresetFieldKind::integer || kind == PresetFieldKind::boolean;
    }

    float& realIn (PresetData& p) const noexcept { return route >= 0 ? (p.*realRoute)[(size_t) route] : p.*real; }
    int& integerIn (PresetData& p) const noexcept
    {
        return route >= 0 ? (p.*integerRoute)[(size_t) route] : p.*integer;
    }
    bool& booleanIn (PresetData& p) const noexcept { return p.*boolean; }

    float realIn (const PresetData& p) const noexcept { return route >= 0 ? (p.*realRoute)[(size_t) route] : p.*real; }
    int integerIn (const PresetData& p) const noexcept
    {
        return route >= 0 ? (p.*integerRoute)[(size_t) route] : p.*integer;
    }
    bool booleanIn (const PresetData& p) const noexcept { return p.*boolean; }
};

// name, category, seed and the 191 parameter fields.
constexpr int numPresetFields = 194;

// The parameter fields that installing a patch sets: all but the legacy LFO 2 switch.
constexpr int numInstalledPresetFields = 190;

const std::array<PresetField, numPresetFields>& getPresetFields();

// Indices into getPresetFields() in the order installing a patch sets the parameters.
const std::array<int, numInstalledPresetFields>& getPresetFieldInstallOrder();

// The field of a key (parameter identifier or XML attribute name), or nullptr.
const PresetField* findPresetField (juce::StringRef key) noexcept;

//==============================================================================
// A parameter field's value as the parameter holds it: floats unchanged,
// integers as floats, booleans as 0 or 1.
float getPresetFieldParameterValue (const PresetData& preset, const PresetField& field) noexcept;

// What a parameter can hold: the default (real units) and the range.
struct ParameterBounds
{
    float defaultValue = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
};

// Stores a parameter's real value into its field, the way the running patch
// follows the parameters: a non-finite value counts as the parameter's
// default; booleans are value >= 0.5; integers are rounded (halves to even)
// and kept inside the parameter's range; floats pass unchanged except route
// amounts, which stay inside -1..1; the legacy fields take their fixed values
// (LFO targets 0, LFO 2 enabled) whatever the parameter says.
// Allocation-free: the audio thread calls it for every field of every block.
void storePresetFieldParameterValue (PresetData& preset, const PresetField& field, float realValue,
                                     const ParameterBounds& bounds) noexcept;

//==============================================================================
// The XML form: a tree of type "CORVESSA_PRESET" with one property per field,
// in table order. Writing changes nothing (no limits, legacy fields included).
// Reading never fails: it looks properties up by key whatever the tree's type,
// gives missing ones their defaults (category "User"), reads malformed or
// non-finite numbers as 0, clamps the routes, reads the legacy LFO targets as
// 0 and applies the noise limit.
inline constexpr const char* presetXmlTag = "CORVESSA_PRESET";

juce::ValueTree presetToValueTree (const PresetData& preset);
PresetData presetFromValueTree (const juce::ValueTree& tree);

// The XML element of a patch, and its text in the framework's default format
// (UTF-8 declaration, attributes wrapped at 60 columns, CR LF line ends): what
// a preset file holds.
std::unique_ptr<juce::XmlElement> presetToXml (const PresetData& preset);
juce::String presetToXmlText (const PresetData& preset);

// Reads a patch from an element of any name.
PresetData presetFromXml (const juce::XmlElement& element);

// Parses XML text holding one patch element. False (and `result` untouched)
// when the text is not an XML document or not safe to parse (SafeXml.h);
// otherwise `result` is the patch read from its root element.
bool presetFromXmlText (const juce::String& text, PresetData& result);

// The leading decimal integer of a text (optional sign, then digits; no
// digits gives 0; out-of-range values saturate). Reads the 64-bit seed and
// the integer fields.
juce::int64 parsePresetIntegerText (const juce::String& text) noexcept;

} // namespace corvessa
