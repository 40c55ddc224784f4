#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvessa
{

// A drawing that changes rarely (panels, gradients, captions), kept as an image
// at the resolution it lands on the screen and drawn again only after
// `invalidate`, or when its area or the pixel scale under it changed. Painting
// it is then a copy of pixels instead of rasterising every path and glyph on
// each repaint.
class CachedDrawing
{
public:
    using DrawFunction = std::function<void (juce::Graphics&)>;

    // Draws the cached image of `area` (in the component's coordinates),
    // first rendering it with `draw` if it is out of date. An `opaque`
    // drawing must cover every pixel: its image is not cleared first.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, const DrawFunction& draw, bool opaque = false);

    void invalidate() noexcept { valid = false; }
    bool isValid() const noexcept { return valid; }

private:
    juce::Image image;
    juce::Rectangle<int> imageArea;
    float imageScale = 0.0f;
    bool valid = false;
};

} // namespace corvessa
