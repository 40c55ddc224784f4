// The envelope graph's arithmetic: where the corners sit, which corner or
// segment a click lands on, which value a drag means (inside each parameter's
// range), and where a sounding voice's dot rides on the curve.
#include "editor/EnvelopeGraphMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace
{
using namespace corvessa;
using Point = juce::Point<float>;
using Target = EnvelopeDragTarget;

// A graph 437 x 200: bounds (0.5, 0.5, 436, 199), plot (18.5, 15.5, 400, 148).
const juce::Rectangle<int> graphBounds (0, 0, 437, 200);
// These match the plot rectangle that the geometry reports for graphBounds, and g.area is compared
// against them below.
constexpr float plotLeft = 18.5f, plotTop = 15.5f, plotWidth = 400.0f, plotHeight = 148.0f;

// The default shape lays out an attack of 0.25 s, a decay of 0.6 s, a sustain of 0.7 and a release
// of 1.8 s.
EnvelopeGraphGeometry defaultGeometry() { return makeEnvelopeGraphGeometry (graphBounds, {}); }

TEST (EnvelopeGraphGeometryTest, TimeWeightsAndCornerPositions)
{
    // log1p(1.8 t) + 0.18 for the graph's fallback times.
    EXPECT_NEAR (envelopeTimeWeight (0.25f), 0.5516f, 1e-4f);
    // log1p(1.8 × 0.6) = ln 2.08 ≈ 0.7324, and adding 0.18 gives 0.9124.
    EXPECT_NEAR (envelopeTimeWeight (0.6f), 0.9124f, 1e-4f);
    EXPECT_NEAR (envelopeTimeWeight (1.8f), 1.6246f, 1e-4f);
    // Negative times count as zero, so only the 0.18 floor remains.
    EXPECT_FLOAT_EQ (envelopeTimeWeight (-3.0f), 0.18f);

    // The inverse must return the input within a tolerance that grows with the number of seconds.
    for (const float seconds : {0.001f, 0.25f, 1.8f, 12.0f, 20.0f})
        EXPECT_NEAR (secondsFromEnvelopeTimeWeight (envelopeTimeWeight (seconds)), seconds, 1e-4f * (1.0f + seconds));

    EXPECT_EQ (secondsFromEnvelopeTimeWeight (0.0f), 0.0f); // weights below the floor read as no time

    // Total weight 4.2385 over a 400-wide plot.
    const auto g = defaultGeometry();
    EXPECT_EQ (g.area, juce::Rectangle<float> (plotLeft, plotTop, plotWidth, plotHeight));
    EXPECT_EQ (g.labelArea, juce::Rectangle<float> (plotLeft, 171.5f, plotWidth, 18.0f));
    // The sustain stretch weighs a fixed 1.15, so the total is 0.5516 + 0.9124 + 1.15 + 1.6246 =
    // 4.2385. The attack corner sits at 400 × 0.5516 / 4.2385 ≈ 52.05, the decay corner at 400 ×
    // 1.464 / 4.2385 ≈ 138.16, and the sustain end at about 246.68.
    EXPECT_NEAR (g.attackX - plotLeft, 52.05f, 0.01f);
    EXPECT_NEAR (g.decayX - plotLeft, 138.16f, 0.01f);
    EXPECT_NEAR (g.sustainEndX - plotLeft, 246.68f, 0.01f);
    EXPECT_FLOAT_EQ (g.right, plotLeft + plotWidth);
    EXPECT_FLOAT_EQ (g.sustainY, plotTop + 0.3f * plotHeight);
    EXPECT_EQ (g.attackPeak, Point (g.attackX, plotTop));
    EXPECT_EQ (g.releaseEnd, Point (g.right, plotTop + plotHeight));

    // An attack of 0 is laid out as 1 ms; a level above 1 as 1.
    const auto zero = makeEnvelopeGraphGeometry (graphBounds, {0.0f, 0.6f, 1.4f, 1.8f});
    const auto milli = makeEnvelopeGraphGeometry (graphBounds, {0.001f, 0.6f, 1.0f, 1.8f});
    // The clamped time is stored as well as used for placing the corner.
    EXPECT_FLOAT_EQ (zero.attackTime, 0.001f);
    EXPECT_FLOAT_EQ (zero.attackX, milli.attackX);
    // A sustain of 1.4 puts the sustain line at the plot's top edge.
    EXPECT_FLOAT_EQ (zero.sustainY, plotTop);

    // A component without width or height gets bounds only and no targets.
    const auto empty = makeEnvelopeGraphGeometry ({0, 0, 1, 200}, {});
    EXPECT_TRUE (empty.isEmpty());
    EXPECT_TRUE (empty.area.isEmpty());
    // With no plot there is nothing to hit, so any click yields none.
    EXPECT_EQ (findEnvelopeDragTarget ({0.5f, 100.0f}, empty), Target::none);
}

TEST (EnvelopeGraphGeometryTest, ClicksFindTheNearestCornerThenTheNearestSegment)
{
    const auto g = defaultGeometry();
    // Halfway along the sustain line, far from both of its corners, so only the segment can be
    // hit.
    const float sustainMiddle = 0.5f * (g.decayX + g.sustainEndX);

    struct Case
    {
        const char* name;
        Point position;
        Target expected;
    };

    // Corners catch clicks at least 14 away. Segments catch clicks 5 to 9 away but not 13.
    const Case cases[] = {
        {"on the attack peak", g.attackPeak, Target::attack},
        {"14 left of the decay corner", g.decayEnd.translated (-14.0f, 0.0f), Target::decay},
        {"10 above the sustain end", g.sustainEnd.translated (0.0f, -10.0f), Target::sustain},
        {"10 inside the release end", g.releaseEnd.translated (-10.0f, 0.0f), Target::release},
        {"on the sustain line away from its ends", {sustainMiddle, g.sustainY + 5.0f}, Target::sustain},
        {"beside the middle of the attack curve",
         cubicBezierPoint (g.start, g.attackControl1, g.attackControl2, g.attackPeak, 0.5f).translated (8.0f, 0.0f),
         Target::attack},
        {"beside the middle of the release curve",
         cubicBezierPoint (g.sustainEnd, g.releaseControl1, g.releaseControl2, g.releaseEnd, 0.5f)
             .translated (0.0f, 9.0f),
         Target::release},
        {"13 below the sustain line", {sustainMiddle, g.sustainY + 13.0f}, Target::none},
        {"low under the sustain stretch", {sustainMiddle, g.bottom - 5.0f}, Target::none},
    };

    for (const auto& c : cases)
        EXPECT_EQ (findEnvelopeDragTarget (c.position, g), c.expected) << c.name;

    // 14 from the sustain end and 14 from the release end at once: the earlier wins.
    auto tie = g;
    // The two corners are 28 apart on one row, so the click at 314 is exactly 14 from each. The
    // sustain end is tested before the release end.
    tie.sustainEnd = {300.0f, 100.0f};
    tie.releaseEnd = {328.0f, 100.0f};
    EXPECT_EQ (findEnvelopeDragTarget ({314.0f, 100.0f}, tie), Target::sustain);
}

//==============================================================================
// Drags against the geometry at mouse-down, with the parameters' ranges.
struct Range
{
    float lo, hi;
};
// The ranges that each drag's result is clamped into.
constexpr Range attackRange{0.001f, 12.0f}, decayRange{0.001f, 12.0f}, sustainRange{0.0f, 1.0f},
    releaseRange{0.01f, 20.0f};

// Any target other than attack, decay or sustain maps to the release range.
Range rangeOf (Target target)
{
    return target == Target::attack    ? attackRange
           : target == Target::decay   ? decayRange
           : target == Target::sustain ? sustainRange
                                       : releaseRange;
}

// Works on the copy taken by value. The reference picks which of its fields is replaced.
EnvelopeShape withValue (EnvelopeShape shape, Target target, float value)
{
    auto& field = target == Target::attack    ? shape.attack
                  : target == Target::decay   ? shape.decay
                  : target == Target::sustain ? shape.sustain
                                              : shape.release;
    field = value;
    return shape;
}

// Targets other than attack and decay give the sustain end, because a release drag moves where the
// release begins.
float boundaryOf (const EnvelopeGraphGeometry& g, Target target)
{
    return target == Target::attack ? g.attackX : target == Target::decay ? g.decayX : g.sustainEndX;
}

TEST (EnvelopeGraphDragTest, DragsGiveValuesInsideTheParameterRanges)
{
    const auto g = defaultGeometry();
    // The margin is 0.018 × 400 = 7.2, which is above the 7-pixel floor.
    const float m = 7.2f; // max(0.018 x 400, 7)

    struct Case
    {
        const char* name;
        Target target;
        Point delta;
        // Where the moved boundary must land when the new value is laid out
        // with the other three unchanged, or the value itself.
        std::function<float (const EnvelopeGraphGeometry&)> boundary;
        std::optional<float> value;
    };

    // The sustain handle sits at 59.9 (15.5 + 0.3 × 148), so the sustain deltas move it to
    // absolute heights. 37 is a quarter of 148, which gives 0.75. Moving the release handle left
    // lengthens the release because the release end is pinned to the right edge.
    const Case cases[] = {
        {"attack 30 right", Target::attack, {30.0f, 5.0f}, [] (const auto& s) { return s.attackX + 30.0f; }, {}},
        {"attack past the decay corner stops a margin before it",
         Target::attack,
         {500.0f, 0.0f},
         [m] (const auto& s) { return s.decayX - m; },
         {}},
        {"attack to the far left is the shortest attack", Target::attack, {-500.0f, 0.0f}, {}, attackRange.lo},
        {"decay 20 left", Target::decay, {-20.0f, 0.0f}, [] (const auto& s) { return s.decayX - 20.0f; }, {}},
        // A margin before the sustain end the decay would weigh 3.59, 16 s: more than the range holds.
        {"decay past the sustain end is the longest decay", Target::decay, {500.0f, 0.0f}, {}, decayRange.hi},
        {"decay onto the attack corner is the shortest decay", Target::decay, {-500.0f, 0.0f}, {}, decayRange.lo},
        {"release handle 60 left lengthens the release",
         Target::release,
         {-60.0f, 0.0f},
         [] (const auto& s) { return s.sustainEndX - 60.0f; },
         {}},
        {"release handle far left is the longest release", Target::release, {-500.0f, 0.0f}, {}, releaseRange.hi},
        {"release handle to the right edge is the shortest release",
         Target::release,
         {500.0f, 0.0f},
         {},
         releaseRange.lo},
        {"sustain to the plot top", Target::sustain, {0.0f, plotTop - 59.9f}, {}, 1.0f},
        {"sustain far above the plot", Target::sustain, {40.0f, -200.0f}, {}, 1.0f},
        {"sustain below the plot", Target::sustain, {0.0f, 150.0f}, {}, 0.0f},
        {"sustain to a quarter down", Target::sustain, {-30.0f, plotTop + 37.0f - 59.9f}, {}, 0.75f},
    };

    for (const auto& c : cases)
    {
        // Each drag starts at the handle that findEnvelopeDragTarget would report for that target.
        const auto handle = c.target == Target::attack    ? g.attackPeak
                            : c.target == Target::decay   ? g.decayEnd
                            : c.target == Target::sustain ? g.sustainEnd
                                                          : g.releaseEnd;
        const auto range = rangeOf (c.target);
        // The geometry is the one from mouse-down, and the start and current mouse positions are
        // passed separately.
        const float value = solveEnvelopeDrag (g, c.target, handle, handle + c.delta, range.lo, range.hi);

        EXPECT_GE (value, range.lo) << c.name;
        EXPECT_LE (value, range.hi) << c.name;

        if (c.value)
        {
            // The tolerance is relative, so 12 s is checked to about 0.013 and 0 to 0.001.
            EXPECT_NEAR (value, *c.value, 1e-3f * (1.0f + *c.value)) << c.name;
        }

        if (c.boundary)
        {
            // The solved weight puts the boundary at the mouse's share of the
            // plot while the other weights stay: re-lay the curve and look.
            const auto after = makeEnvelopeGraphGeometry (graphBounds, withValue ({}, c.target, value));
            EXPECT_NEAR (boundaryOf (after, c.target), c.boundary (g), 0.05f) << c.name;
        }
    }
}

TEST (EnvelopeGraphDragTest, CrowdedNeighboursLetTheLowerBoundWin)
{
    // 100 wide plot, margin 7; 1 ms attack and decay put the decay corner only
    // 11.6 from the left edge, so the attack cannot keep 7 from both sides.
    const juce::Rectangle<int> narrow (0, 0, 137, 200);
    // 137 wide leaves a 100-wide plot, as 437 leaves 400. The margin is max(0.018 × 100, 7) = 7.
    const auto g = makeEnvelopeGraphGeometry (narrow, {0.001f, 0.001f, 0.7f, 1.8f});
    // Attack and decay each weigh about 0.1818, so the corner sits at 100 × 0.3636 / 3.1382 ≈
    // 11.59.
    ASSERT_NEAR (g.decayX - g.left, 11.59f, 0.01f);

    for (const float dx : {-40.0f, 0.0f, 40.0f})
    {
        // The upper limit, 11.59 − 7 = 4.59, lies left of the lower limit of 7, so every mouse
        // position resolves to the lower limit. The weight 0.2225 becomes expm1(0.2225 − 0.18) /
        // 1.8 ≈ 0.0241 s.
        const float value =
            solveEnvelopeDrag (g, Target::attack, g.attackPeak, g.attackPeak.translated (dx, 0.0f), 0.001f, 12.0f);
        // Boundary at left + 7: f = 0.07, wA = (0.1818 + 1.15 + 1.6246) 0.07 / 0.93.
        EXPECT_NEAR (value, 0.02413f, 1e-4f) << dx;
    }
}

// The range ends are passed high first, and the results must still clamp to the far ends.
TEST (EnvelopeGraphDragTest, RangeEndsMayComeInEitherOrder)
{
    const auto g = defaultGeometry();
    const auto far = g.releaseEnd.translated (-500.0f, 0.0f);
    EXPECT_NEAR (solveEnvelopeDrag (g, Target::release, g.releaseEnd, far, 20.0f, 0.01f), 20.0f, 1e-3f);
    EXPECT_FLOAT_EQ (solveEnvelopeDrag (g, Target::sustain, g.sustainEnd, {0.0f, 500.0f}, 1.0f, 0.0f), 0.0f);
}

//==============================================================================
TEST (EnvelopeGraphVoiceTest, DotsRideOnTheCurveWhereTheirEnvelopeIs)
{
    const auto g = defaultGeometry(); // attack 0.25, decay 0.6, release 1.8
    // A cubic Bézier evaluated at t = 0.5.
    const auto middleOf = [] (Point p0, Point p1, Point p2, Point p3)
    { return (p0 + p1 * 3.0f + p2 * 3.0f + p3) / 8.0f; };
    // Held voices spread over the middle 76% of the sustain stretch, starting 12% in, at one of 19
    // slots k from 0 to 18 chosen from the note and the slot index.
    const auto onSustain = [&] (int k)
    { return Point (g.decayX + (g.sustainEndX - g.decayX) * (0.12f + 0.76f * (float) k / 18.0f), g.sustainY); };

    struct Case
    {
        const char* name;
        bool releasing;
        float age, releaseTime;
        int note, index;
        Point expected;
    };

    // A voice halfway through a stage in time sits at the stage curve's Bézier midpoint. An age of
    // 0.125 is half of the 0.25 s attack, and 0.55 is 0.25 + 0.3, half of the 0.6 s decay.
    // Negative ages stay at the start, and release times past 1.8 s stay at the end.
    const Case cases[] = {
        {"half-way through the attack", false, 0.125f, 0.0f, 60, 0,
         middleOf (g.start, g.attackControl1, g.attackControl2, g.attackPeak)},
        {"not yet started", false, -1.0f, 0.0f, 60, 0, g.start},
        {"half-way through the decay", false, 0.55f, 0.0f, 60, 0,
         middleOf (g.attackPeak, g.decayControl1, g.decayControl2, g.decayEnd)},
        {"held: note 60 in slot 0 is k = 3", false, 5.0f, 0.0f, 60, 0, onSustain (3)},
        {"held: no note in slot 2 is k = 14", false, 5.0f, 0.0f, -1, 2, onSustain (14)},
        {"held: note 127 in slot 31 is k = 2", false, 50.0f, 0.0f, 127, 31, onSustain (2)},
        {"half-way through the release", true, 9.0f, 0.9f, 60, 0,
         middleOf (g.sustainEnd, g.releaseControl1, g.releaseControl2, g.releaseEnd)},
        {"past its release time", true, 9.0f, 5.0f, 60, 0, g.releaseEnd},
    };

    for (const auto& c : cases)
    {
        const auto p = envelopeVoicePosition (g, c.releasing, c.age, c.releaseTime, c.note, c.index);
        EXPECT_NEAR (p.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR (p.y, c.expected.y, 1e-3f) << c.name;
    }
}

TEST (EnvelopeGraphVoiceTest, ColourAndStrength)
{
    struct ColourCase
    {
        int note, index;
        float hue;
    };

    // frac(0.007 max(note, 0) + 0.618034 index + 0.08)
    for (const auto& c : {ColourCase{60, 0, 0.5f}, ColourCase{0, 1, 0.698034f}, ColourCase{-5, 1, 0.698034f},
                          ColourCase{200, 3, 0.334102f}})
    {
        // Note 200 at index 3 gives 1.4 + 1.854102 + 0.08 = 3.334102, whose fraction is 0.334102.
        // Note −5 counts as note 0.
        const auto colour = envelopeVoiceColour (c.note, c.index);
        EXPECT_NEAR (colour.getHue(), c.hue, 0.005f) << c.note << " " << c.index;
        EXPECT_NEAR (colour.getSaturation(), 0.48f, 0.01f);
        EXPECT_EQ (colour.getAlpha(), 255);
    }

    // Hue 0.5 at saturation 0.48 and full brightness gives 255 × 0.52 ≈ 133 for red.
    EXPECT_EQ (envelopeVoiceColour (60, 0), juce::Colour (133, 255, 255));

    struct StrengthCase
    {
        float level, strength;
    };

    // A level of 0 gives 0.42 and a level of 0.5 gives 0.78. A level of 2 caps at 1, while
    // negative and NaN levels fall back to the 0.42 floor.
    for (const auto& c : {StrengthCase{0.0f, 0.42f}, StrengthCase{0.5f, 0.78f}, StrengthCase{2.0f, 1.0f},
                          StrengthCase{-0.3f, 0.42f}, StrengthCase{std::nanf (""), 0.42f}})
        EXPECT_FLOAT_EQ (envelopeVoiceStrength (c.level), c.strength) << c.level;
}

} // namespace
