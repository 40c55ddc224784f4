#include "editor/CachedDrawing.h"

namespace corvessa
{

float CachedDrawing::update (juce::Graphics& g, juce::Rectangle<int> area, const DrawFunction& drawFunction,
                             bool opaque)
{
    // The pixels one unit of `area` covers on the screen: the display's scale
    // times any transform the component is drawn with.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // A scale reached through other transforms (a picture drawn into another
    // picture) may differ in its last bits: that is the same scale.
    if (!valid || area != imageArea || std::abs (scale - imageScale) > 1.0e-4f * imageScale)
    {
        const auto pixels = (area.withZeroOrigin().toFloat() * scale).getSmallestIntegerContainer();
        // Drawn in ARGB, so that everything blends onto the same pixel format
        // as the window's and comes out exactly as drawn directly.
        image = juce::Image (juce::Image::ARGB, juce::jmax (pixels.getWidth(), 1), juce::jmax (pixels.getHeight(), 1),
                             !opaque);

        {
            juce::Graphics imageGraphics (image);
            imageGraphics.addTransform (
                juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
            drawFunction (imageGraphics);
        }

        // An opaque picture has nothing to blend: kept without alpha, copying
        // it is a plain copy of its colours, which are the same either way.
        if (opaque)
            image = image.convertedToFormat (juce::Image::RGB);

        imageArea = area;
        imageScale = scale;
        valid = true;
        ++renderCount;
    }

    return scale;
}

void CachedDrawing::copyPart (juce::Graphics& g, juce::Rectangle<int> part) const
{
    // The picture's pixels under `part`, drawn where they lie in the whole
    // picture, so that each lands on the same screen pixel as before. Where
    // that place falls between pixels (a scale like 0.75) the picture is
    // resampled: a margin keeps the neighbours the filter reads, and the clip
    // keeps what it draws to `part`.
    const auto pixels = ((part - imageArea.getPosition()).toFloat() * imageScale)
                            .getSmallestIntegerContainer()
                            .expanded (2)
                            .getIntersection (image.getBounds());

    if (pixels.isEmpty())
        return;

    // Images are drawn with the opacity of the current colour: the picture
    // keeps its own alphas.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image.getClippedImage (pixels),
                            juce::AffineTransform::translation ((float) pixels.getX(), (float) pixels.getY())
                                .scaled (1.0f / imageScale)
                                .translated ((float) imageArea.getX(), (float) imageArea.getY()));
}

bool CachedDrawing::isPixelAligned (juce::Graphics& g)
{
    return isWholeScale (g.getInternalContext().getPhysicalPixelScaleFactor());
}

bool CachedDrawing::isWholeScale (float scale) noexcept
{
    return std::abs (scale - std::round (scale)) <= 1.0e-4f * scale;
}

void CachedDrawing::draw (juce::Graphics& g, juce::Rectangle<int> area, const DrawFunction& drawFunction, bool opaque)
{
    if (area.isEmpty())
        return;

    update (g, area, drawFunction, opaque);
    copyPart (g, g.getClipBounds().getIntersection (area));
}

void CachedDrawing::drawParts (juce::Graphics& g, juce::Rectangle<int> area, const juce::RectangleList<int>& parts,
                               const DrawFunction& drawFunction)
{
    if (area.isEmpty())
        return;

    update (g, area, drawFunction, false);
    const auto clip = g.getClipBounds().getIntersection (area);

    if (!isPixelAligned (g))
    {
        // Between pixels a part's edge is partly covered, and parts that touch
        // would both blend it: one clip for all of them.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (parts);
        copyPart (g, parts.getBounds().getIntersection (clip));
        return;
    }

    for (const auto& part : parts)
    {
        // Each part alone: the parts may overlap, and a pixel copied twice
        // would be blended twice.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (part);
        copyPart (g, part.getIntersection (clip));
    }
}

} // namespace corvessa
