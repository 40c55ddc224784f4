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

//==============================================================================
CachedImageWithin::CachedImageWithin (juce::Component& ownerToDraw, std::function<juce::Rectangle<int>()> drawnArea)
    : owner (ownerToDraw), getDrawnArea (std::move (drawnArea))
{
}

void CachedImageWithin::paint (juce::Graphics& g)
{
    const auto drawn = getDrawnArea().getIntersection (owner.getLocalBounds());

    if (drawn.isEmpty() || !g.clipRegionIntersects (drawn))
        return;

    // The picture as the framework's own cached image keeps it: the whole
    // component at the screen's pixels, its invalid parts painted again.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const auto imageBounds = bounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB,
                             juce::jmax (1, imageBounds.getWidth()), juce::jmax (1, imageBounds.getHeight()),
                             !owner.isOpaque());
        validArea.clear();
    }

    if (!validArea.containsRectangle (bounds))
    {
        juce::Graphics imageGraphics (image);
        auto& context = imageGraphics.getInternalContext();
        context.addTransform (juce::AffineTransform::scale (scale));

        for (const auto& valid : validArea)
            context.excludeClipRectangle (valid);

        if (!owner.isOpaque())
        {
            context.setFill (juce::Colours::transparentBlack);
            context.fillRect (bounds, true);
            context.setFill (juce::Colours::black);
        }

        owner.paintEntireComponent (imageGraphics, true);
    }

    validArea = bounds;

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (drawn);
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale ((float) bounds.getWidth() / (float) imageBounds.getWidth(),
                                                          (float) bounds.getHeight() / (float) imageBounds.getHeight()),
                            false);
}

bool CachedImageWithin::invalidateAll()
{
    validArea.clear();
    return true;
}

bool CachedImageWithin::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

void CachedImageWithin::releaseResources() { image = {}; }

} // namespace corvessa
