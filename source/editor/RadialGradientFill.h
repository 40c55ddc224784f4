#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvessa
{

// Fills an ellipse with a radial gradient, giving the pixels the framework's
// renderer gives them, at a fraction of its cost for large areas.
//
// The framework takes a square root in double precision for every pixel it
// fills. Here the gradient's colours are worked out into an image four
// pixels at a time, with the same colour table and the same rounding of a
// pixel's place along the gradient, and the ellipse is then filled from that
// image: the edge coverage and the blending stay the framework's. A place
// that falls almost exactly between two table entries may round the other
// way in single precision: one table step, a level or two in a channel, on
// a few pixels.
//
// Only where the component's units land on whole pixels (the image's pixels
// must be screen pixels); elsewhere, and for a linear gradient, the framework
// fills it as before. The image is kept between fills and made anew only when
// the ellipse's size in pixels changes.
class RadialGradientFill
{
public:
    void fillEllipse (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient);

    // Fills the ellipse in `beneathArea` (which should hold most of `area`)
    // with `beneathColour`, then the ellipse in `area` with `gradient` over
    // it. Where both cover whole pixels the gradient's colours are blended
    // over the colour beneath once in the table, and each pixel there is
    // blended once instead of twice: the same colours but for the rounding
    // of that one blend.
    void fillEllipseOver (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
                          juce::Colour beneathColour, juce::Rectangle<float> beneathArea);

private:
    static bool isOwnFill (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient);
    void fill (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
               juce::PixelARGB beneath);

    juce::RectangleList<int> folded; // where the colour beneath is in the table, in units
    juce::Path beneathShape;         // the ellipse beneath less those bands
    juce::Path clipShape;            // the filled ellipse, for the clip
    juce::Image colours;
    juce::HeapBlock<juce::PixelARGB> table;
    int tableSize = 0;
};

} // namespace corvessa
