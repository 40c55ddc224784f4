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
    // Only the part of the picture inside the clip is copied, so a small
    // repaint over a large picture costs what it covers.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, const DrawFunction& draw, bool opaque = false);

    // As `draw`, but copies the picture only inside `parts` (component
    // coordinates): for a picture that is mostly empty.
    void drawParts (juce::Graphics& g, juce::Rectangle<int> area, const juce::RectangleList<int>& parts,
                    const DrawFunction& draw);

    // Whether a unit of the component's coordinates is a whole number of
    // pixels, so that its pictures' pixels land on screen pixels unresampled.
    static bool isPixelAligned (juce::Graphics& g);

    // Whether `pixelScale` screen pixels to a unit is a whole number.
    static bool isWholeScale (float pixelScale) noexcept;

    void invalidate() noexcept { valid = false; }
    bool isValid() const noexcept { return valid; }

    // How many times the picture was drawn anew: a still drawing keeps this.
    int getRenderCount() const noexcept { return renderCount; }

private:
    // Renders the picture if it is out of date; returns the pixel scale.
    float update (juce::Graphics& g, juce::Rectangle<int> area, const DrawFunction& draw, bool opaque);
    void copyPart (juce::Graphics& g, juce::Rectangle<int> part) const;

    juce::Image image;
    juce::Rectangle<int> imageArea;
    float imageScale = 0.0f;
    bool valid = false;
    int renderCount = 0;
};

// A component's picture kept as an image, as `setBufferedToImage` keeps it,
// but drawn only within the part of the component that its drawing can
// cover. A large, mostly empty component beneath an animation (an orb's
// corners under the dial, a caption's empty ends) then costs nothing where
// the animation repaints over its empty part: the framework would blend its
// whole transparent picture there on every frame.
class CachedImageWithin : public juce::CachedComponentImage
{
public:
    // `getDrawnArea` gives the part of `owner` (in its coordinates) outside
    // of which its drawing leaves every pixel transparent.
    CachedImageWithin (juce::Component& owner, std::function<juce::Rectangle<int>()> getDrawnArea);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    std::function<juce::Rectangle<int>()> getDrawnArea;
    juce::Image image;
    juce::RectangleList<int> validArea;
};

} // namespace corvessa
