// The Lfo page's preview as a pure function: the drawn cycle for a set of
// shape, bend, bias, smoothing and phase values, its place in a panel, the
// live marker and the caption.
#include "editor/LfoPreview.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace corvessa;

enum Shape
{
    sine = 0,
    triangle = 1,
    saw = 2,
    stepped = 3
};

TEST (LfoPreviewTest, CurveValuesForShapeBendBiasSmoothAndPhase)
{
    struct Expected
    {
        int index; // point i of 160 lies at phase + i / 159
        float value;
    };

    struct Case
    {
        const char* name;
        LfoPreviewShaping shaping; // shape, phase, smooth, bend, bias
        std::vector<Expected> points;
    };

    // Indices 53 and 106 lie a third and two thirds through the cycle.
    const Case cases[] = {
        {"plain saw ramps and resets on the last point",
         {saw, 0.0f, 0.0f, 0.5f, 0.5f},
         {{0, -1.0f}, {53, -1.0f / 3.0f}, {106, 1.0f / 3.0f}, {158, 2.0f * 158.0f / 159.0f - 1.0f}, {159, -1.0f}}},
        {"triangle from a quarter phase",
         {triangle, 0.25f, 0.0f, 0.5f, 0.5f},
         // q = 0.25, 0.5833, 0.9167: 1 - 4 |q - 0.5|
         {{0, 0.0f}, {53, 2.0f / 3.0f}, {106, -2.0f / 3.0f}, {159, 0.0f}}},
        {"bend 1 raises u to the fifth power",
         {sine, 0.25f, 0.0f, 1.0f, 0.5f},
         // q = 0.25: u = 1 stays 1; q = 0.5833: sin = -0.5, u = 0.25, 0.25^5 = 0.000977
         {{0, 1.0f}, {53, -0.998047f}}},
        {"bend 0 mirrors it towards the upper side",
         {sine, 0.0f, 0.0f, 0.0f, 0.5f},
         // q = 0: u = 0.5, 1 - 0.5^5 = 0.96875; q = 1/3: sin = 0.866, 1 - 0.067^5
         {{0, 0.9375f}, {53, 0.999997f}}},
        {"stepped with full bias is lifted by 0.6 and clipped",
         {stepped, 0.1f, 0.0f, 0.5f, 1.0f},
         // q = 0.1: step 1, sin(2 pi / 16) = 0.3827; q = 0.4333: step 6, sin(135 deg) + 0.6 > 1
         {{0, 0.982683f}, {53, 1.0f}}},
        {"bias 0 lowers the sine by 0.6",
         {sine, 0.0f, 0.0f, 0.5f, 0.0f},
         // q = 0, 1/3, 2/3: 0, 0.866, -0.866 less 0.6
         {{0, -0.6f}, {53, 0.266025f}, {106, -1.0f}}},
        {"full smoothing: each point moves 14 % of the way",
         {saw, 0.0f, 1.0f, 0.5f, 0.5f},
         // y1 = -1 + 0.14 (2/159); settled, a ramp of slope 2/159 lags by slope (1 - k) / k = 0.0773,
         // so the saw's reset is rounded off: y159 = y158 - 0.14 (y158 + 1)
         {{0, -1.0f}, {1, -0.998239f}, {158, 0.910153f}, {159, 0.642731f}}},
        {"out-of-range controls are limited",
         {saw, 1.5f, -1.0f, 0.5f, 0.5f}, // phase 1 is phase 0 again; smooth -1 is 0
         {{0, -1.0f}, {53, -1.0f / 3.0f}}},
        {"no shape selected previews the sine", {-1, 0.0f, 0.0f, 0.5f, 0.5f}, {{0, 0.0f}, {53, 0.866025f}}},
        {"shapes past the end preview the steps", {9, 0.1f, 0.0f, 2.0f, 0.5f}, {{0, -0.684141f}}}, // 2 (0.6913^5) - 1
    };

    for (const auto& c : cases)
    {
        const auto curve = lfoPreviewCurve (c.shaping);

        for (const auto& p : c.points)
            EXPECT_NEAR (curve[(size_t) p.index], p.value, 2e-5f) << c.name << ", point " << p.index;
    }
}

TEST (LfoPreviewTest, PointsAndMarkerInThePanel)
{
    // Panel (10, 20, 235, 80): inner 215 x 66, caption strip 16, plot
    // (22, 29, 211, 46) with its centre line at 52.
    const auto layout = makeLfoPreviewLayout ({10, 20, 235, 80});
    EXPECT_EQ (layout.plot, juce::Rectangle<float> (22.0f, 29.0f, 211.0f, 46.0f));
    EXPECT_FLOAT_EQ (layout.centreY, 52.0f);
    EXPECT_EQ (layout.caption, juce::Rectangle<int> (20, 77, 215, 16));

    const LfoPreviewShaping saw{Shape::saw, 0.0f, 0.0f, 0.5f, 0.5f};
    const auto points = lfoPreviewPoints (layout, saw, 1.0f);
    EXPECT_FLOAT_EQ (points[0].x, 22.0f);
    EXPECT_FLOAT_EQ (points[0].y, 52.0f + 0.42f * 46.0f); // -1 at full depth
    EXPECT_FLOAT_EQ (points[159].x, 233.0f);
    EXPECT_NEAR (points[106].y, 52.0f - 0.42f * 46.0f / 3.0f, 1e-4f);
    EXPECT_NEAR (lfoPreviewPoints (layout, saw, 0.5f)[0].y, 52.0f + 0.21f * 46.0f, 1e-4f);

    // Depth 0 (or less) lays curve and marker on the centre line.
    for (const auto& p : lfoPreviewPoints (layout, saw, -0.2f))
        EXPECT_FLOAT_EQ (p.y, 52.0f);
    EXPECT_FLOAT_EQ (lfoPreviewMarker (layout, saw, 0.0f, 0.3f).y, 52.0f);

    // The marker ignores smoothing: a quarter into a smoothed saw it sits on
    // the shaped value -0.5, off the lagging curve; phases wrap.
    const LfoPreviewShaping smoothed{Shape::saw, 0.0f, 1.0f, 0.5f, 0.5f};
    for (const float live : {0.25f, 1.25f, -0.75f})
    {
        const auto marker = lfoPreviewMarker (layout, smoothed, 1.0f, live);
        EXPECT_NEAR (marker.x, 22.0f + 0.25f * 211.0f, 1e-4f) << live;
        EXPECT_NEAR (marker.y, 52.0f + 0.5f * 0.42f * 46.0f, 1e-4f) << live;
    }

    // The live phase counts from the LFO's start phase.
    const LfoPreviewShaping shifted{Shape::saw, 0.5f, 0.0f, 0.5f, 0.5f};
    EXPECT_NEAR (lfoPreviewMarkerValue (shifted, 0.25f), 0.5f, 1e-6f);

    // A panel too small for a plot.
    const auto tiny = makeLfoPreviewLayout ({10, 20, 15, 10});
    EXPECT_TRUE (tiny.plot.isEmpty());
    EXPECT_TRUE (tiny.caption.isEmpty());
}

TEST (LfoPreviewTest, Caption)
{
    struct Case
    {
        const char* label;
        int shape;
        float depth;
        const char* expected;
    };

    const Case cases[] = {
        {"LFO 1", sine, 0.5f, "LFO 1 / SINE / AMP 50%"},        {"LFO 2", saw, 1.0f, "LFO 2 / SAW / AMP 100%"},
        {"LFO 3", triangle, 0.0f, "LFO 3 / TRIANGLE / AMP 0%"}, {"LFO 1", -1, 0.08f, "LFO 1 / SINE / AMP 8%"},
        {"LFO 1", 7, 0.125f, "LFO 1 / STEPPED / AMP 12%"}, // halves to the even neighbour
        {"LFO 2", stepped, 1.6f, "LFO 2 / STEPPED / AMP 100%"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (lfoPreviewCaption (c.label, c.shape, c.depth), juce::String (c.expected));
}

} // namespace
