#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The Matrix page's rules that need no widgets: when a route counts as
// active, what its one-click button writes, which target a box may store, and
// where every widget of the page goes.
namespace corvessa
{

constexpr int matrixRoutesPerModule = 6;

// Depths closer to zero than this count as "off" for the look and the button.
constexpr float matrixRouteActiveThreshold = 0.0005f;

// A route switched back on always gets this depth, whatever it had before.
constexpr float matrixRouteSwitchOnAmount = 0.24f;

// A route sounds when it names a source and a target and has a depth.
bool isMatrixRouteActive (int source, int target, float amount) noexcept;

// The depth the route's button writes: off when it had one, else the
// switch-on depth.
float toggledMatrixRouteAmount (float amount) noexcept;

// The target a route may hold: a hidden (reserved) target becomes "Off", any
// other index is limited to the table.
int storableMatrixTarget (int target) noexcept;

// The target index a raw parameter value names (nearest, halves to even,
// limited to the table).
int matrixTargetFromRawValue (float rawValue) noexcept;

// Only a change larger than this is sent to the host.
bool isMatrixParameterChange (float currentNormalised, float newNormalised) noexcept;

//==============================================================================
struct MatrixRowLayout
{
    juce::Rectangle<int> row, toggleButton, sourceBox, targetBox, amountKnob;
};

struct MatrixColumnCaptions
{
    juce::Rectangle<int> slot, source, target, depth;
};

struct MatrixPageLayout
{
    juce::Rectangle<int> leftModule, rightModule;
    std::array<MatrixRowLayout, 12> rows; // element n - 1 is route n
};

// Two modules side by side, six route rows in each.
MatrixPageLayout computeMatrixPageLayout (juce::Rectangle<int> bounds) noexcept;

// The button, the two boxes and the depth knob inside one row panel.
MatrixRowLayout computeMatrixRowLayout (juce::Rectangle<int> row) noexcept;

// The four column captions over a module's rows.
MatrixColumnCaptions computeMatrixColumnCaptions (juce::Rectangle<int> module) noexcept;

} // namespace corvessa
