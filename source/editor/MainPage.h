#pragma once

#include "editor/PerformanceModeWriter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The main page's data and the pure pieces of its behaviour: the small knobs
// and effect toggles as tables, which widgets the saver modes grey out, the
// output readout and the backdrop behind the orbs.
namespace corvessa
{

//==============================================================================
// Design geometry of the editor: a fixed design of 1180 x 772 units scaled
// uniformly and centred in the window; the top 52 units hold the page tabs,
// the 1180 x 720 main space below them holds the pages and main-page widgets.
constexpr int editorDesignWidth = 1180;
constexpr int editorDesignHeight = 772;
constexpr int editorTabStripHeight = 52;
constexpr int editorMainHeight = editorDesignHeight - editorTabStripHeight;

constexpr int editorMinimumWidth = 885, editorMinimumHeight = 579;
constexpr int editorMaximumWidth = 2360, editorMaximumHeight = 1544;

// Tab i of the strip, in design units.
inline juce::Rectangle<int> getTabButtonBounds (int index) { return {41 + 138 * index, 15, 132, 30}; }

//==============================================================================
// One small macro knob of the main page: caption, accent, bounds in main space
// and the parameter it is bound to. In member order, which is also the order
// of the attachments and of the modulation updates.
struct SmallKnobSpec
{
    const char* name;
    juce::uint8 red, green, blue;
    juce::Rectangle<int> bounds;
    const char* parameterId;

    juce::Colour getColour() const { return juce::Colour (red, green, blue); }
};

constexpr int numSmallMacroKnobs = 13;
extern const std::array<SmallKnobSpec, numSmallMacroKnobs> smallMacroKnobSpecs;

// Positions in that table.
enum SmallKnobIndex
{
    hueKnob = 0,
    swayKnob,
    diveKnob,
    spanKnob,
    auraKnob,
    mistKnob,
    heatKnob,
    chorusKnob,
    ensembleKnob,
    dimensionKnob,
    reverbKnob,
    sparkleKnob,
    glowKnob
};

// The six effect toggles, in member order.
struct EffectToggleSpec
{
    const char* text;
    juce::Rectangle<int> bounds;
    const char* parameterId;
};

constexpr int numEffectToggles = 6;
extern const std::array<EffectToggleSpec, numEffectToggles> effectToggleSpecs;

enum EffectToggleIndex
{
    infiniteToggle = 0,
    breatheToggle,
    chorusToggle,
    ensembleToggle,
    dimensionToggle,
    reverbToggle
};

// The four performance-mode segments, in mode order; each is labelled with
// its mode's name.
extern const std::array<juce::Rectangle<int>, numPerformanceModes> performanceButtonBounds;

//==============================================================================
// How the saver modes show on the main page: CPU Saver and Ultra Saver turn
// off chorus, ensemble, dimension, sparkle and glow (drawn faded); the reverb
// stays usable and fades a little in Ultra Saver only.
struct PerformanceRestriction
{
    bool effectsEnabled;
    float effectsAlpha;
    float reverbAlpha;
};

PerformanceRestriction getPerformanceRestriction (int mode) noexcept;

// The segment of the active mode is drawn fully opaque, the others faded.
inline float getPerformanceSegmentAlpha (bool active) noexcept { return active ? 1.0f : 0.72f; }

//==============================================================================
// The output level as the readout shows it: the parameter's 0..1 mapped to
// -36..+3 dB with one decimal, and silence at 0.
juce::String formatOutputLevel (float value);

// The raised backdrop behind the two orbs and the dial, in main-space units:
// three circle arcs around the orbs' and the dial's centres joined by curves.
juce::Path createMainBackdropPath();

} // namespace corvessa
