#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <utility>

// Small drawing helpers shared by the editor's controls and pages.
namespace corvessa
{

// A plain font of the given height in the default sans-serif typeface.
juce::Font plainFont (float height);

// The width of `text` set on one line in `font`.
float textWidth (const juce::Font& font, const juce::String& text);

// A polyline on a circle from `startDegrees` to `endDegrees` (clockwise from
// the positive x axis) made of its start point and `steps` equal steps.
juce::Path arcPolyline (juce::Point<float> centre, float radius, float startDegrees, float endDegrees, int steps);

// Strokes `path` with curved joints and rounded end caps.
void strokeRounded (juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour);

// The same, building the stroke's outline in `outline`, whose storage is kept
// from one call to the next: for paths stroked on every animation tick.
void strokeRounded (juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour,
                    juce::Path& outline);

// The face of a rotary control drawn inside `bounds` with `inset` on every
// side: its size (the inner width) and its centre (the inner area's middle).
struct RotaryFace
{
    juce::Point<float> centre;
    float size;
};
RotaryFace rotaryFaceWithin (juce::Rectangle<float> bounds, float inset) noexcept;

juce::Rectangle<float> squareAround (juce::Point<float> centre, float radius) noexcept;

using GradientStops = std::initializer_list<std::pair<double, juce::Colour>>;

// A linear gradient from the top-left corner of `area` to its bottom-right corner.
juce::ColourGradient diagonalGradient (juce::Rectangle<float> area, juce::Colour first, juce::Colour last,
                                       GradientStops stops = {});

// A linear gradient from the top edge of `area` to its bottom edge.
juce::ColourGradient verticalGradient (juce::Rectangle<float> area, juce::Colour first, juce::Colour last,
                                       GradientStops stops = {});

// The three strokes of a live modulation arc: a wide glow, a core and a thin
// white highlight, each with its own thickness and alpha.
struct ModulationArcStrokes
{
    float glowThickness, glowAlpha;
    float coreThickness, coreAlpha;
    float highlightThickness, highlightAlpha;
};

// Upward modulation is drawn deep violet, downward modulation pale lilac.
juce::Colour modulationArcColour (float amount) noexcept;

// Draws the modulation arc from `startDegrees` to `endDegrees` in 42 steps.
void drawModulationArc (juce::Graphics& g, juce::Point<float> centre, float radius, float startDegrees,
                        float endDegrees, float amount, const ModulationArcStrokes& strokes);

// A slider that only carries a value for its parameter attachment and the
// mouse; its owner draws the control. Every colour of the framework's drawing
// is transparent on it, and that drawing still strokes its arcs and thumb
// pixel by pixel on each repaint of the control, so it paints nothing at all.
class ValueCarrierSlider : public juce::Slider
{
public:
    void paint (juce::Graphics&) override {}
};

// Sets up a slider that only carries a value for its parameter attachment: a
// rotary, dragged horizontally or vertically, with no text box and with every
// colour of its own drawing transparent (its owner draws the control).
void configureValueCarrier (juce::Slider& slider, double minimum, double maximum, double interval, double initialValue);

// A pointer line with a shadow one unit below it.
void drawShadowedLine (juce::Graphics& g, juce::Line<float> line, float shadowDrop, float shadowThickness,
                       juce::Colour shadowColour, float thickness, juce::Colour colour);

} // namespace corvessa
