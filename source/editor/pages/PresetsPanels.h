#pragma once

#include "processor/PresetData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

// The Presets page's framed modules and its two read-only panels describing
// the patch that plays now. The panels draw a record handed to them, so one
// capture of the running patch serves both.
namespace corvessa
{

//==============================================================================
// Names of stored choice values. A record read from a file may hold any
// integer, so each look-up limits the value to its table first.
juce::String getMorphModeName (int value);  // Still .. Nexus, the morph modes' order
juce::String getEngineModeName (int value); // one list for all three engines
juce::String getReverbTypeName (int value);
juce::String getDelayTypeName (int value);
juce::String getWaveName (int value); // the panel's own wave names, not the parameter's choices

// "0%" .. "100%": the amount limited to 0..1, rounded half away from zero.
juce::String formatPercent (float amount);

// A linear gain in decibels with one decimal: floored at 0.0001 (-80 dB), and
// never below -100.
juce::String formatDb (float gain);

//==============================================================================
// One text row of a panel: a caption and its value.
struct PanelRow
{
    juce::String label, value;
};

// One level bar of the engine snapshot.
struct PanelBar
{
    juce::String label;
    float value; // drawn limited to 0..1
    juce::Colour colour;
};

// The summary's info line under the preset name.
juce::String describePresetOrigin (const PresetData& patch, bool isFactory);

// The summary's rows: macros, motion, atmosphere, voice, gain.
std::vector<PanelRow> describeCurrentPreset (const PresetData& patch);

// The engine snapshot's six bars and its four rows.
std::array<PanelBar, 6> describeEngineLevels (const PresetData& patch);
std::vector<PanelRow> describeEngine (const PresetData& patch);

//==============================================================================
// A framed module of this page: shadow, gradient body, outline, inner line and
// a header block with title and subtitle.
void drawPresetsModule (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title,
                        const juce::String& subtitle, juce::Colour accent);

// "Current preset": the record's name, origin, category and morph mode, then
// its rows. `isFactory` is the running preset's factory flag.
void drawCurrentPresetSummary (juce::Graphics& g, juce::Rectangle<int> bounds, const PresetData& patch, bool isFactory);

// "Engine snapshot": six level bars, four rows and a note.
void drawEngineSnapshot (juce::Graphics& g, juce::Rectangle<int> bounds, const PresetData& patch);

} // namespace corvessa
