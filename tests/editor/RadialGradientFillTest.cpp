// The own radial gradient filler must give the pixels the framework gives:
// the same colour table, the same place along it for each pixel, the same
// soft edge, at whole-pixel scales and over part of the area as under a
// small repaint.

#include "EditorTestSupport.h"

#include "editor/RadialGradientFill.h"

namespace corvessa::test
{
namespace
{
struct GradientCase
{
    const char* name;
    float scale;
    juce::Rectangle<float> disc;
    juce::Point<float> centre, edge; // the gradient's centre and a point on its radius
    std::vector<std::pair<double, juce::Colour>> colours;
};

juce::ColourGradient makeGradient (const GradientCase& c)
{
    juce::ColourGradient gradient (c.colours.front().second, c.centre, c.colours.back().second, c.edge, true);

    for (size_t i = 1; i + 1 < c.colours.size(); ++i)
        gradient.addColour (c.colours[i].first, c.colours[i].second);

    return gradient;
}

// A window-sized image at `scale` over an opaque backdrop, clipped to `clip`
// (component coordinates), with the disc filled by `fill`.
juce::Image paintDisc (const GradientCase& c, juce::Rectangle<int> clip,
                       const std::function<void (juce::Graphics&)>& fill)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (200 * c.scale), juce::roundToInt (160 * c.scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (6, 16, 28));
    g.addTransform (juce::AffineTransform::scale (c.scale));
    g.reduceClipRegion (clip);
    fill (g);
    return image;
}

struct Difference
{
    int largest = 0, pixels = 0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference difference;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
            difference.largest = juce::jmax (difference.largest, d);
            difference.pixels += d > 0 ? 1 : 0;
        }

    return difference;
}

const juce::Colour deep (8, 12, 24), teal (52, 226, 198), sky (120, 200, 255);

const GradientCase cases[] = {
    // The dial's body: four colours, centre wandering off the disc's middle.
    {"body at 1x",
     1.0f,
     {20.5f, 12.25f, 128.0f, 128.0f},
     {100.3f, 60.7f},
     {40.2f, 120.9f},
     {{0.0, teal.darker (0.8f).withAlpha (0.94f)},
      {0.27, sky.withAlpha (0.34f)},
      {0.58, teal.withAlpha (0.86f)},
      {1.0, deep.withAlpha (0.985f)}}},
    {"body at 2x",
     2.0f,
     {14.0f, 6.0f, 150.0f, 150.0f},
     {70.1f, 99.4f},
     {150.6f, 30.2f},
     {{0.0, sky}, {0.5, deep.withAlpha (0.5f)}, {1.0, teal}}},
    // Short gradients: the table is three entries a screen pixel long.
    {"short, translucent",
     2.0f,
     {60.0f, 40.0f, 61.0f, 61.0f},
     {90.5f, 70.5f},
     {96.0f, 74.0f},
     {{0.0, juce::Colours::white.withAlpha (0.48f)}, {1.0, sky.withAlpha (0.46f)}}},
    // The centre outside the disc, the radius beyond it on one side.
    {"centre outside",
     1.0f,
     {30.0f, 30.0f, 90.0f, 70.0f},
     {10.0f, 20.0f},
     {180.0f, 150.0f},
     {{0.0, juce::Colours::red}, {0.35, sky.withAlpha (0.26f)}, {0.52, teal.withAlpha (0.84f)}, {1.0, deep}}},
};
// The layers drawn by the framework one after the other: the colour beneath,
// the case's gradient, then each ring.
void drawLayers (juce::Graphics& g, const GradientCase& c, juce::Colour beneathColour, juce::Rectangle<float> beneath,
                 const std::vector<RadialGradientFill::Ring>& rings)
{
    g.setColour (beneathColour);
    g.fillEllipse (beneath);
    g.setGradientFill (makeGradient (c));
    g.fillEllipse (c.disc);

    for (const auto& ring : rings)
    {
        g.setColour (ring.colour);
        g.drawEllipse (ring.circle, ring.thickness);
    }
}
} // namespace

TEST (RadialGradientFillTest, MatchesTheFrameworksPixels)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto gradient = makeGradient (c);
        RadialGradientFill filler;

        for (const auto clip : {juce::Rectangle<int> (0, 0, 200, 160), juce::Rectangle<int> (70, 50, 33, 21)})
        {
            const auto framework = paintDisc (c, clip,
                                              [&] (juce::Graphics& g)
                                              {
                                                  g.setGradientFill (gradient);
                                                  g.fillEllipse (c.disc);
                                              });
            const auto own = paintDisc (c, clip, [&] (juce::Graphics& g) { filler.fillEllipse (g, c.disc, gradient); });

            // A place almost exactly between two table entries may round the
            // other way (single against double precision): one entry apart,
            // up to two levels where the colours change fast, on a few pixels.
            const auto difference = compare (framework, own);
            EXPECT_LE (difference.largest, 2) << difference.pixels << " pixels differ";
            EXPECT_LE (difference.pixels, framework.getWidth() * framework.getHeight() / 200);
        }
    }
}

TEST (RadialGradientFillTest, AColourBeneathBlendedOnceChangesPixelsByTheRoundingAlone)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto gradient = makeGradient (c);
        const auto beneath = c.disc.expanded (16.0f);
        const auto halo = sky.withAlpha (0.18f);
        RadialGradientFill filler;

        for (const auto clip : {juce::Rectangle<int> (0, 0, 200, 160), juce::Rectangle<int> (70, 50, 33, 21)})
        {
            const auto framework =
                paintDisc (c, clip, [&] (juce::Graphics& g) { drawLayers (g, c, halo, beneath, {}); });
            const auto own = paintDisc (
                c, clip, [&] (juce::Graphics& g) { filler.fillEllipseOver (g, c.disc, gradient, halo, beneath); });

            // One blend instead of two rounds once instead of twice.
            EXPECT_LE (compare (framework, own).largest, 2);
        }
    }
}

TEST (RadialGradientFillTest, FallsBackToTheFrameworkBetweenPixelsAndForLinearGradients)
{
    // At 0.75 the image's pixels would not be screen pixels; a linear
    // gradient is not this filler's to draw. Both come out as the framework's.
    auto c = cases[0];
    c.scale = 0.75f;
    auto linear = makeGradient (cases[1]);
    linear.isRadial = false;
    RadialGradientFill filler;

    for (const auto& gradient : {makeGradient (c), linear})
    {
        const auto framework = paintDisc (c, {0, 0, 200, 160},
                                          [&] (juce::Graphics& g)
                                          {
                                              g.setGradientFill (gradient);
                                              g.fillEllipse (c.disc);
                                          });
        const auto own =
            paintDisc (c, {0, 0, 200, 160}, [&] (juce::Graphics& g) { filler.fillEllipse (g, c.disc, gradient); });
        EXPECT_TRUE (samePixels (framework, own));
    }
}

TEST (RadialGradientFillTest, DrawsNothingForAnEmptyOrNonFiniteDisc)
{
    const auto gradient = makeGradient (cases[0]);
    RadialGradientFill filler;

    for (const auto disc : {juce::Rectangle<float> (40.0f, 40.0f, 0.0f, 0.0f),
                            juce::Rectangle<float> (std::numeric_limits<float>::quiet_NaN(), 10.0f, 50.0f, 50.0f)})
    {
        auto c = cases[0];
        c.disc = disc;
        const auto untouched = paintDisc (c, {0, 0, 200, 160}, [] (juce::Graphics&) {});
        const auto own =
            paintDisc (c, {0, 0, 200, 160}, [&] (juce::Graphics& g) { filler.fillEllipse (g, disc, gradient); });
        EXPECT_TRUE (samePixels (untouched, own));
    }
}

// The dial's outline, inner circle and rim around a disc's centre.
std::vector<RadialGradientFill::Ring> ringsAround (juce::Rectangle<float> disc)
{
    const float r = juce::jmin (disc.getWidth(), disc.getHeight()) / 2.0f;
    const auto circle = [&disc] (float radius)
    { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (disc.getCentre()); };
    return {{circle (r), 3.2f, juce::Colours::black.withAlpha (0.36f)},
            {circle (r - 16.0f), 1.0f, juce::Colours::white.withAlpha (0.07f)},
            {circle (r - 2.0f), 2.0f, teal.withAlpha (0.44f)}};
}

TEST (RadialGradientFillTest, RingsComposedWithTheDiscMatchTheLayersDrawnInTurn)
{
    // One filler for every case and clip: the coverage it keeps must follow
    // each new geometry and scale.
    RadialGradientFill filler;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto gradient = makeGradient (c);
        const auto beneath = c.disc.expanded (16.0f);
        const auto halo = sky.withAlpha (0.18f);
        const auto rings = ringsAround (c.disc);

        for (const auto clip : {juce::Rectangle<int> (0, 0, 200, 160), juce::Rectangle<int> (20, 10, 53, 41)})
        {
            const auto layered =
                paintDisc (c, clip, [&] (juce::Graphics& g) { drawLayers (g, c, halo, beneath, rings); });
            bool composed = false;
            const auto own =
                paintDisc (c, clip,
                           [&] (juce::Graphics& g)
                           { composed = filler.fillEllipseOverWithRings (g, c.disc, gradient, halo, beneath, rings); });

            // Each layer is blended onto the one below in the image and the
            // whole onto the screen once: only the rounding of those blends
            // differs, and the rings keep the framework's coverage.
            ASSERT_TRUE (composed);
            const auto difference = compare (layered, own);
            EXPECT_LE (difference.largest, 2) << difference.pixels << " pixels differ";
        }
    }
}

TEST (RadialGradientFillTest, LeavesRingsToTheCallerWhereItCannotComposeThem)
{
    // Between pixels, or with a ring reaching past the ellipse beneath, it
    // draws nothing and says so: the caller draws the layers in turn.
    const auto& c = cases[0];
    const auto gradient = makeGradient (c);
    const auto beneath = c.disc.expanded (16.0f);
    auto outside = ringsAround (c.disc);
    outside[0].circle = c.disc.expanded (16.0f);
    auto between = c;
    between.scale = 0.75f;
    RadialGradientFill filler;

    for (const auto& [scaled, rings] :
         {std::pair<GradientCase, std::vector<RadialGradientFill::Ring>>{between, ringsAround (c.disc)}, {c, outside}})
    {
        bool composed = true;
        const auto untouched = paintDisc (scaled, {0, 0, 200, 160}, [] (juce::Graphics&) {});
        const auto own =
            paintDisc (scaled, {0, 0, 200, 160},
                       [&] (juce::Graphics& g)
                       { composed = filler.fillEllipseOverWithRings (g, c.disc, gradient, sky, beneath, rings); });
        EXPECT_FALSE (composed);
        EXPECT_TRUE (samePixels (untouched, own));
    }
}

} // namespace corvessa::test
