// A cached picture must land on the screen exactly as the drawing it keeps:
// copied in part under a small repaint, kept without alpha when opaque, and
// copied only inside given parts for a mostly empty picture.

#include "EditorTestSupport.h"

#include "editor/CachedDrawing.h"

namespace corvessa::test
{
namespace
{
// Something with soft edges, a gradient and translucent parts, over (3, 5)
// to (93, 65) of a component 100 x 70.
void drawSample (juce::Graphics& g)
{
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (20, 40, 60), 3.0f, 5.0f, juce::Colour (200, 120, 30), 93.0f, 65.0f, false));
    g.fillRoundedRectangle (3.5f, 5.5f, 90.0f, 60.0f, 9.0f);
    g.setColour (juce::Colours::cyan.withAlpha (0.4f));
    g.drawEllipse (30.3f, 12.7f, 41.0f, 37.0f, 2.6f);
}

void drawOpaqueSample (juce::Graphics& g)
{
    g.fillAll (juce::Colour (4, 10, 16));
    drawSample (g);
}

// Paints into a window-sized image at `scale` over an opaque grey, clipped to
// `clip` (component coordinates), as a window repaints part of a component.
juce::Image paintAt (float scale, juce::Rectangle<int> clip, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (100 * scale), juce::roundToInt (70 * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (90, 90, 90));
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (clip);
    paint (g);
    return image;
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()));
        }

    return largest;
}
} // namespace

TEST (CachedDrawingTest, APictureCopiedInPartMatchesTheWholeOne)
{
    struct Case
    {
        float scale;
        bool opaque;
        juce::Rectangle<int> clip;
    };
    const juce::Rectangle<int> whole (0, 0, 100, 70);
    const Case cases[] = {
        {1.0f, false, whole},          {1.0f, false, {40, 20, 13, 9}}, {2.0f, false, {7, 31, 50, 12}},
        {1.0f, true, {61, 3, 30, 60}}, {2.0f, true, {40, 20, 13, 9}},
    };

    for (const auto& c : cases)
    {
        const auto draw = c.opaque ? drawOpaqueSample : drawSample;
        CachedDrawing picture;

        // A whole paint makes the picture; a small repaint copies part of it:
        // inside the repaint the pixels of the whole, outside it nothing.
        const auto wholePaint =
            paintAt (c.scale, whole, [&] (juce::Graphics& g) { picture.draw (g, whole, draw, c.opaque); });
        const auto partPaint =
            paintAt (c.scale, c.clip, [&] (juce::Graphics& g) { picture.draw (g, whole, draw, c.opaque); });
        EXPECT_EQ (picture.getRenderCount(), 1);

        const auto inside = (c.clip.toFloat() * c.scale).getSmallestIntegerContainer();
        int wrong = 0;

        for (int y = 0; y < partPaint.getHeight(); ++y)
            for (int x = 0; x < partPaint.getWidth(); ++x)
                if (partPaint.getPixelAt (x, y) !=
                    (inside.contains (x, y) ? wholePaint.getPixelAt (x, y) : juce::Colour (90, 90, 90)))
                    ++wrong;

        EXPECT_EQ (wrong, 0) << c.scale << (c.opaque ? " opaque " : " ") << c.clip.toString();

        // And within blending of the drawing done directly.
        EXPECT_LE (largestDifference (paintAt (c.scale, whole, draw), wholePaint), 2)
            << c.scale << (c.opaque ? " opaque" : "");
    }
}

TEST (CachedDrawingTest, PartsAreCopiedOnceAndNothingOutsideThem)
{
    const juce::Rectangle<int> whole (0, 0, 100, 70);
    juce::RectangleList<int> parts;
    parts.add ({10, 10, 30, 20});
    parts.add ({30, 20, 40, 30}); // overlaps the first: kept apart by the list
    parts.add ({80, 50, 15, 15});

    for (const float scale : {1.0f, 2.0f, 0.75f})
    {
        CachedDrawing picture;
        const auto partsOnly =
            paintAt (scale, whole, [&] (juce::Graphics& g) { picture.drawParts (g, whole, parts, drawSample); });
        CachedDrawing reference;
        const auto clipped = paintAt (scale, whole,
                                      [&] (juce::Graphics& g)
                                      {
                                          g.reduceClipRegion (parts);
                                          reference.draw (g, whole, drawSample);
                                      });

        EXPECT_TRUE (samePixels (partsOnly, clipped)) << scale;
    }
}

} // namespace corvessa::test
