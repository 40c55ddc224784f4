#pragma once

#include "editor/PageKnob.h"

#include <array>

// The Fx page's tables and the rules that need no widgets: which controls the
// performance modes grey out, and where every widget of the page goes.
namespace corvessa
{

// Modules, in declaration, paint and layout order: chorus, ensemble,
// dimension (top row), delay, reverb, sparkle and glow (bottom row).
constexpr int numFxEffects = 6;
constexpr int numFxKnobs = 32;

struct FxRgb
{
    juce::uint8 red, green, blue;
    juce::Colour toColour() const noexcept { return juce::Colour (red, green, blue); }
};

// How a control reacts to the performance mode. The saver modes run only the
// reverb: everything else is blocked there. Ultra Saver's substitute reverb
// has no room type, so that knob is blocked too, and the rest of the reverb is
// dimmed to show it is the cheap one.
enum class FxRestriction
{
    fullModesOnly, // the toggle and knobs of chorus, ensemble, dimension, delay, sparkle and glow
    reverbSwitch,  // the reverb toggle
    reverbType,    // the reverb's room type
    reverbSetting  // the reverb's amount, size, damping and mix
};

struct FxKnobSpec
{
    const char* label;
    FxRgb colour;
    PageKnob::ValueStyle style;
    const char* parameterId;
    FxRestriction restriction;
};

struct FxToggleSpec
{
    const char* text;
    const char* parameterId;
    FxRestriction restriction;
};

struct FxModuleSpec
{
    const char* title;
    const char* subtitle;
    FxRgb colour;
    int knobsInTopRow, knobsInBottomRow;
    int toggleWidth;
};

// The 32 knobs in declaration order, grouped by effect in module order.
const std::array<FxKnobSpec, numFxKnobs>& getFxKnobSpecs();

// Element i belongs to module i.
const std::array<FxToggleSpec, numFxEffects>& getFxToggleSpecs();
const std::array<FxModuleSpec, numFxEffects>& getFxModuleSpecs();

struct FxControlState
{
    bool enabled;
    float alpha;
};

// Performance mode: 0 Full, 1 Optimal, 2 CPU Saver, 3 Ultra Saver.
FxControlState getFxControlState (FxRestriction restriction, int performanceMode) noexcept;

//==============================================================================
struct FxPageLayout
{
    std::array<juce::Rectangle<int>, numFxEffects> modules;
    std::array<juce::Rectangle<int>, numFxEffects> toggles;
    std::array<juce::Rectangle<int>, numFxKnobs> knobs;
};

// Three modules over three, each with its toggle in the header and two rows
// of knobs.
FxPageLayout computeFxPageLayout (juce::Rectangle<int> bounds) noexcept;

struct FxModuleHeader
{
    juce::Rectangle<int> title, subtitle;
};

// The title may use the whole header; the subtitle sits at its right end, at
// most half of it and never wider than 250.
FxModuleHeader computeFxModuleHeader (juce::Rectangle<int> module) noexcept;

} // namespace corvessa
