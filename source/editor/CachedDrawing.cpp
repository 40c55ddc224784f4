#include "editor/CachedDrawing.h"

namespace corvessa
{

void CachedDrawing::draw (juce::Graphics& g, juce::Rectangle<int> area, const DrawFunction& drawFunction, bool opaque)
{
    if (area.isEmpty())
        return;

    // The pixels one unit of `area` covers on the screen: the display's scale
    // times any transform the component is drawn with.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (!valid || area != imageArea || scale != imageScale)
    {
        const auto pixels = (area.withZeroOrigin().toFloat() * scale).getSmallestIntegerContainer();
        // Always ARGB: an opaque drawing blends onto the same pixel format as
        // the window's, so its pixels come out exactly as drawn directly.
        image = juce::Image (juce::Image::ARGB, juce::jmax (pixels.getWidth(), 1), juce::jmax (pixels.getHeight(), 1),
                             !opaque);

        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (
            juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
        drawFunction (imageGraphics);

        imageArea = area;
        imageScale = scale;
        valid = true;
    }

    // Images are drawn with the opacity of the current colour: the picture
    // keeps its own alphas.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (
        image, juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY()));
}

} // namespace corvessa
