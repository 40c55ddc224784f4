/*
 * Drawing helpers shared by the editor's controls. Font creation and text measurement are switched
 * on the framework's major version, so callers compile against either. Arcs are built as
 * straight-segment polylines and stroked with curved joints and rounded ends. The modulation arc
 * layers three such strokes in a colour chosen by the sign of the amount. The remaining functions
 * cover rotary face geometry, linear gradients with extra stops, sliders set up as invisible value
 * holders, and lines with a shadow beneath.
 */
#include "editor/ControlDrawing.h"

#include "editor/ControlMaths.h"

namespace corvessa
{

juce::Font plainFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    // From version 8 fonts are built from FontOptions; older versions take the height directly.
    return juce::Font (juce::FontOptions (height));
#else
    return juce::Font (height);
#endif
}

float textWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}

// Joins `steps` + 1 points whose angles are evenly spaced from start to end; for example, 0 to 90
// in 3 steps gives 0, 30, 60 and 90. With `steps` of 0 the loop never runs, so the path is just
// its start point and nothing is divided.
juce::Path arcPolyline (juce::Point<float> centre, float radius, float startDegrees, float endDegrees, int steps)
{
    juce::Path path;
    path.startNewSubPath (pointOnCircle (centre, radius, startDegrees));

    for (int i = 1; i <= steps; ++i)
        path.lineTo (
            pointOnCircle (centre, radius, startDegrees + (endDegrees - startDegrees) * (float) i / (float) steps));

    return path;
}

void strokeRounded (juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void strokeRounded (juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour,
                    juce::Path& outline)
{
    // As the framework's strokePath makes the outline, but into `outline`.
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    g.setColour (colour);
    g.fillPath (outline);
}

RotaryFace rotaryFaceWithin (juce::Rectangle<float> bounds, float inset) noexcept
{
    // The face is square, sized from the width alone, while the height only centres it. For
    // example, bounds of 100 x 80 with inset 5 give size 90, centred at (x + 50, y + 40).
    const float size = juce::jmax (bounds.getWidth() - 2.0f * inset, 0.0f);
    return {{bounds.getX() + inset + size / 2.0f,
             bounds.getY() + inset + juce::jmax (bounds.getHeight() - 2.0f * inset, 0.0f) / 2.0f},
            size};
}

juce::Rectangle<float> squareAround (juce::Point<float> centre, float radius) noexcept
{
    // A negative radius becomes an empty square at the centre.
    const float r = juce::jmax (radius, 0.0f);
    return {centre.x - r, centre.y - r, 2.0f * r, 2.0f * r};
}

static juce::ColourGradient linearGradient (juce::Point<float> from, juce::Point<float> to, juce::Colour first,
                                            juce::Colour last, GradientStops stops)
{
    // The first and last colours sit at the two end points, and each stop adds a colour at its
    // proportion between them.
    juce::ColourGradient gradient (first, from, last, to, false);

    for (const auto& [proportion, colour] : stops)
        gradient.addColour (proportion, colour);

    return gradient;
}

juce::ColourGradient diagonalGradient (juce::Rectangle<float> area, juce::Colour first, juce::Colour last,
                                       GradientStops stops)
{
    return linearGradient (area.getTopLeft(), area.getBottomRight(), first, last, stops);
}

juce::ColourGradient verticalGradient (juce::Rectangle<float> area, juce::Colour first, juce::Colour last,
                                       GradientStops stops)
{
    return linearGradient ({area.getCentreX(), area.getY()}, {area.getCentreX(), area.getBottom()}, first, last, stops);
}

juce::Colour modulationArcColour (float amount) noexcept
{
    // Zero counts as positive and takes the dark colour.
    return amount >= 0.0f ? juce::Colour (82, 24, 132) : juce::Colour (222, 148, 255);
}

void drawModulationArc (juce::Graphics& g, juce::Point<float> centre, float radius, float startDegrees,
                        float endDegrees, float amount, const ModulationArcStrokes& strokes)
{
    // Drawn as 42 segments: wide glow first, then the core over it, then the white highlight on
    // top.
    const auto arc = arcPolyline (centre, radius, startDegrees, endDegrees, 42);
    const auto colour = modulationArcColour (amount);
    strokeRounded (g, arc, strokes.glowThickness, colour.withAlpha (strokes.glowAlpha));
    strokeRounded (g, arc, strokes.coreThickness, colour.withAlpha (strokes.coreAlpha));
    strokeRounded (g, arc, strokes.highlightThickness, juce::Colours::white.withAlpha (strokes.highlightAlpha));
}

void configureValueCarrier (juce::Slider& slider, double minimum, double maximum, double interval, double initialValue)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (minimum, maximum, interval);
    // Silently: a notification delivered later would reach the parameter
    // attachment and write this placeholder into the parameter.
    slider.setValue (initialValue, juce::dontSendNotification);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
}

void drawShadowedLine (juce::Graphics& g, juce::Line<float> line, float shadowDrop, float shadowThickness,
                       juce::Colour shadowColour, float thickness, juce::Colour colour)
{
    g.setColour (shadowColour);
    // The shadow goes first, dropped by `shadowDrop`, so that the line is drawn over it.
    g.drawLine ({line.getStart().translated (0.0f, shadowDrop), line.getEnd().translated (0.0f, shadowDrop)},
                shadowThickness);
    g.setColour (colour);
    g.drawLine (line, thickness);
}

} // namespace corvessa
