#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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

    // The outline of a circle, as Graphics::drawEllipse draws it.
    struct Ring
    {
        juce::Rectangle<float> circle;
        float thickness;
        juce::Colour colour;
    };

    // As fillEllipseOver, then `rings` drawn over both in order, all in one
    // step: where the ellipses cover whole pixels the colour beneath, the
    // gradient and the rings are composed in the image, and the screen takes
    // the image once under the ellipse beneath. The rings' coverage is the
    // framework's own, worked out once for a size. The colours differ from
    // blending each layer onto the screen in turn only by the rounding of
    // those blends. Returns false, drawing nothing, where it cannot do so.
    bool fillEllipseOverWithRings (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
                                   juce::Colour beneathColour, juce::Rectangle<float> beneathArea,
                                   const std::vector<Ring>& rings);

private:
    static bool isOwnFill (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient);
    void fill (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
               juce::PixelARGB beneath);
    void prepareImage (juce::Rectangle<int> box, int pixelsPerUnit);
    // Makes the gradient's colour table for `scale` pixels to a unit, with the
    // colours over `beneath` after it when `withBeneath`; returns its length.
    int makeTable (const juce::ColourGradient& gradient, float scale, juce::PixelARGB beneath, bool withBeneath);
    // Draws the image of `box` within `ellipse`.
    void drawWithin (juce::Graphics& g, juce::Rectangle<float> ellipse, juce::Rectangle<int> box, float ppu);

    juce::RectangleList<int> folded; // where the colour beneath is in the table, in units
    juce::Path beneathShape;         // the ellipse beneath less those bands
    juce::Path clipShape;            // the filled ellipse, for the clip
    juce::Image colours;
    juce::HeapBlock<juce::PixelARGB> table;
    int tableSize = 0;

    // The pixels' coverage by the ellipses and rings of the last
    // fillEllipseOverWithRings, for the geometry it was worked out for.
    struct Cover
    {
        struct Span
        {
            int first, end;
        };

        juce::Rectangle<int> box;
        int pixelsPerUnit = 0;
        juce::Rectangle<float> area, beneathArea;
        std::vector<juce::Rectangle<float>> ringShapes; // each ring's corner, diameter and thickness
        int width = 0;
        std::vector<juce::uint8> area8;              // the gradient's ellipse, a byte a pixel
        std::vector<std::vector<juce::uint8>> rings; // each ring's, a byte a pixel
        std::vector<Span> beneathRows, areaRows;     // each row's covered pixels
        // For the gradient's edge and then each ring, each row's runs of
        // pixels that it covers in part (the edge) or at all (a ring).
        std::vector<std::vector<std::vector<Span>>> layerRows;
    };

    void updateCover (juce::Rectangle<int> box, int pixelsPerUnit, juce::Rectangle<float> area,
                      juce::Rectangle<float> beneathArea, const std::vector<Ring>& rings);

    Cover cover;
    std::vector<juce::PixelARGB> ringColours; // the rings' colours for this fill
};

} // namespace corvessa
