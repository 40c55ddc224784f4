/*
 * Lays an ADSR curve out in a component, tells which corner or segment the mouse is on, turns a
 * drag back into a parameter value, and places voice dots on the curve. makeEnvelopeGraphGeometry
 * builds the record that the hit-testing, drag and placement functions all read. The three Bezier
 * segments and the flat sustain line come from that record's points, so hit-testing and voice
 * placement follow the drawn shape. solveEnvelopeDrag inverts the same width sharing that the
 * layout applies.
 */
#include "editor/EnvelopeGraphMaths.h"

#include <cmath>
#include <limits>

namespace corvessa
{

namespace
{
using Point = juce::Point<float>;

// Floor for the three drawn times, so the later divisions by attackTime, decayTime and releaseTime
// never divide by zero.
constexpr float minimumDrawnTime = 0.001f;
constexpr float handleReach = 15.0f;
constexpr float segmentReach = 12.0f;
constexpr int curveChords = 36;

// Projects p onto the line a–b and limits the projection to 0..1, so a point beyond an end is
// measured to that end. Example: a (0,0), b (10,0), p (15,3) gives t 1.5, limited to 1, so the
// distance to (10,0) is about 5.83.
float distanceToChord (Point p, Point a, Point b) noexcept
{
    const auto ab = b - a;
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;

    if (lengthSquared <= 0.0001f)
        return p.getDistanceFrom (a);

    const float t = juce::jlimit (0.0f, 1.0f, ((p - a).x * ab.x + (p - a).y * ab.y) / lengthSquared);
    return p.getDistanceFrom (a + ab * t);
}

float distanceToCurve (Point p, Point p0, Point p1, Point p2, Point p3) noexcept
{
    // The curve is measured as 36 chords through t = 0, 1/36, …, 1, so the result is close to the
    // true distance but not exact.
    float nearest = std::numeric_limits<float>::max();
    auto previous = p0;

    for (int step = 1; step <= curveChords; ++step)
    {
        const auto next = cubicBezierPoint (p0, p1, p2, p3, (float) step / (float) curveChords);
        nearest = juce::jmin (nearest, distanceToChord (p, previous, next));
        previous = next;
    }

    return nearest;
}

// Index of the smallest of four distances, ties to the earlier; -1 when it is
// beyond `reach`.
int nearestWithin (const std::array<float, 4>& distances, float reach) noexcept
{
    int best = 0;

    for (int k = 1; k < 4; ++k)
        if (distances[(size_t) k] < distances[(size_t) best])
            best = k;

    return distances[(size_t) best] <= reach ? best : -1;
}
} // namespace

// Zero or negative seconds give 0.18, 0.25 s about 0.55, 1 s about 1.21 and 1.8 s about 1.62, so
// long times widen their segment slowly.
float envelopeTimeWeight (float seconds) noexcept { return std::log1p (1.8f * juce::jmax (seconds, 0.0f)) + 0.18f; }

float secondsFromEnvelopeTimeWeight (float weight) noexcept
{
    // Weights below 0.18 are raised to it, so no weight yields a negative time; weight 1.21 gives
    // (e^1.03 − 1) / 1.8, about 1 s.
    return juce::jmax ((std::exp (juce::jmax (weight, 0.18f) - 0.18f) - 1.0f) / 1.8f, 0.0f);
}

EnvelopeGraphGeometry makeEnvelopeGraphGeometry (juce::Rectangle<int> localBounds, EnvelopeShape shape) noexcept
{
    EnvelopeGraphGeometry g;
    g.bounds = {(float) localBounds.getX() + 0.5f, (float) localBounds.getY() + 0.5f,
                (float) juce::jmax (localBounds.getWidth() - 1, 0),
                (float) juce::jmax (localBounds.getHeight() - 1, 0)};

    if (g.isEmpty())
        return g;

    // The plot, with the title strip cut from its foot.
    juce::Rectangle<float> area (g.bounds.getX() + 18.0f, g.bounds.getY() + 15.0f,
                                 juce::jmax (g.bounds.getWidth() - 36.0f, 0.0f),
                                 juce::jmax (g.bounds.getHeight() - 30.0f, 0.0f));
    // Example: a 200-high component has bounds 199 and area 169. The label strip is 18 high at
    // area top + 156, and the plot keeps 151 less a 3-unit gap, 148. The jmins keep short
    // components from going negative.
    const float e = area.getHeight();
    const float f = juce::jmin (e, 18.0f);
    g.labelArea = {area.getX(), area.getY() + e - f + 5.0f, area.getWidth(), f};
    area.setHeight ((e - f) - juce::jmin (e - f, 3.0f));
    g.area = area;

    g.attackTime = juce::jmax (shape.attack, minimumDrawnTime);
    g.decayTime = juce::jmax (shape.decay, minimumDrawnTime);
    g.sustainLevel = juce::jlimit (0.0f, 1.0f, shape.sustain);
    g.releaseTime = juce::jmax (shape.release, minimumDrawnTime);

    const float wA = envelopeTimeWeight (g.attackTime);
    const float wD = envelopeTimeWeight (g.decayTime);
    const float wR = envelopeTimeWeight (g.releaseTime);
    // With the default shape (weights about 0.55, 0.91, 1.15 and 1.62, total 4.24) and a 300-wide
    // plot, attackX is left + 39, decayX left + 104 and sustainEndX left + 185.
    const float total = wA + wD + envelopeSustainWeight + wR;
    const float width = area.getWidth();

    g.left = area.getX();
    g.attackX = g.left + width * wA / total;
    g.decayX = g.attackX + width * wD / total;
    g.sustainEndX = g.decayX + width * envelopeSustainWeight / total;
    g.right = g.left + width;
    g.top = area.getY();
    g.bottom = area.getY() + area.getHeight();
    g.sustainY = g.bottom + g.sustainLevel * (g.top - g.bottom);

    g.start = {g.left, g.bottom};
    g.attackControl1 = {g.left + 0.34f * (g.attackX - g.left), g.bottom};
    g.attackControl2 = {g.left + 0.72f * (g.attackX - g.left), g.top};
    g.attackPeak = {g.attackX, g.top};
    g.decayControl1 = {g.attackX + 0.28f * (g.decayX - g.attackX), g.top};
    g.decayControl2 = {g.attackX + 0.72f * (g.decayX - g.attackX), g.sustainY};
    g.decayEnd = {g.decayX, g.sustainY};
    g.sustainEnd = {g.sustainEndX, g.sustainY};
    g.releaseControl1 = {g.sustainEndX + 0.28f * (g.right - g.sustainEndX), g.sustainY};
    g.releaseControl2 = {g.sustainEndX + 0.76f * (g.right - g.sustainEndX), g.bottom};
    g.releaseEnd = {g.right, g.bottom};
    return g;
}

juce::Point<float> cubicBezierPoint (Point p0, Point p1, Point p2, Point p3, float t) noexcept
{
    t = juce::jlimit (0.0f, 1.0f, t);
    const float s = 1.0f - t;
    return p0 * (s * s * s) + p1 * (3.0f * s * s * t) + p2 * (3.0f * s * t * t) + p3 * (t * t * t);
}

EnvelopeDragTarget findEnvelopeDragTarget (Point p, const EnvelopeGraphGeometry& g) noexcept
{
    if (g.isEmpty())
        return EnvelopeDragTarget::none;

    const std::array<float, 4> toHandles{p.getDistanceFrom (g.attackPeak), p.getDistanceFrom (g.decayEnd),
                                         p.getDistanceFrom (g.sustainEnd), p.getDistanceFrom (g.releaseEnd)};

    // Corners are tested first, so a corner within reach wins over a nearer segment; index k
    // becomes enum value k + 1.
    if (const int handle = nearestWithin (toHandles, handleReach); handle >= 0)
        return (EnvelopeDragTarget) (handle + 1);

    // Segment k leads to corner k, so dragging a segment acts like dragging its corner; the
    // sustain stretch is a straight chord.
    const std::array<float, 4> toSegments{
        distanceToCurve (p, g.start, g.attackControl1, g.attackControl2, g.attackPeak),
        distanceToCurve (p, g.attackPeak, g.decayControl1, g.decayControl2, g.decayEnd),
        distanceToChord (p, g.decayEnd, g.sustainEnd),
        distanceToCurve (p, g.sustainEnd, g.releaseControl1, g.releaseControl2, g.releaseEnd)};

    if (const int segment = nearestWithin (toSegments, segmentReach); segment >= 0)
        return (EnvelopeDragTarget) (segment + 1);

    return EnvelopeDragTarget::none;
}

float solveEnvelopeDrag (const EnvelopeGraphGeometry& g, EnvelopeDragTarget target, Point startPosition, Point position,
                         float lo, float hi) noexcept
{
    const float low = juce::jmin (lo, hi), high = juce::jmax (lo, hi);
    const auto& a = g.area;

    if (target == EnvelopeDragTarget::sustain)
    {
        // The level comes from the mouse's height, not from the drag distance. Example: plot top
        // 15, height 148, mouse y 89 gives 1 − 74/148 = 0.5.
        const float level = a.getHeight() > 0.0f ? 1.0f - (position.y - a.getY()) / a.getHeight() : g.sustainLevel;
        return juce::jlimit (low, high, juce::jlimit (0.0f, 1.0f, level));
    }

    const float wA = envelopeTimeWeight (g.attackTime);
    const float wD = envelopeTimeWeight (g.decayTime);
    const float wR = envelopeTimeWeight (g.releaseTime);
    const float margin = juce::jmax (0.018f * a.getWidth(), 7.0f);
    // Only horizontal movement since mouse-down counts, added to the boundary's position then, so
    // grabbing a corner off-centre does not make it jump.
    const float dx = position.x - startPosition.x;

    // The moved boundary stops a margin short of its neighbours; when they are
    // closer than two margins the lower bound wins.
    const auto boundary = [&] (float from, float lower, float upper)
    { return juce::jmax (lower, juce::jmin (from + dx, upper)); };

    float x = 0.0f;

    switch (target)
    {
        case EnvelopeDragTarget::attack:
            x = boundary (g.attackX, g.left + margin, g.decayX - margin);
            break;
        case EnvelopeDragTarget::decay:
            x = boundary (g.decayX, g.attackX + margin, g.sustainEndX - margin);
            break;
        case EnvelopeDragTarget::release:
            // Release moves sustainEndX, where the release curve starts: dragging right shortens
            // the release.
            x = boundary (g.sustainEndX, g.decayX + margin, g.right - margin);
            break;
        case EnvelopeDragTarget::none:
        case EnvelopeDragTarget::sustain:
        default:
            return low;
    }

    // f: the boundary's share of the plot width.
    const float f = a.getWidth() > 0.0f ? juce::jlimit (0.001f, 0.999f, (x - g.left) / a.getWidth()) : 0.5f;
    // Each formula solves f = (weights left of the boundary) / total for the one weight that
    // changes. Example: default shape, 300-wide plot, attack dragged to left + 60: f 0.2, weight
    // 3.69 × 0.2 / 0.8 ≈ 0.92, about 0.61 s.
    float weight = 0.0f;

    if (target == EnvelopeDragTarget::attack)
        weight = (wD + envelopeSustainWeight + wR) * f / (1.0f - f);
    else if (target == EnvelopeDragTarget::decay)
        weight = (wR + envelopeSustainWeight) * f / (1.0f - f) - wA;
    else
        weight = (1.0f - f) * (wA + wD + envelopeSustainWeight) / f;

    // The weight is first kept between the range ends' weights, then the seconds are kept within
    // the range itself.
    const float weightLow = envelopeTimeWeight (lo), weightHigh = envelopeTimeWeight (hi);
    weight = juce::jlimit (juce::jmin (weightLow, weightHigh), juce::jmax (weightLow, weightHigh), weight);
    return juce::jlimit (low, high, secondsFromEnvelopeTimeWeight (weight));
}

juce::Point<float> envelopeVoicePosition (const EnvelopeGraphGeometry& g, bool releasing, float age, float releaseTime,
                                          int note, int index) noexcept
{
    // Time since release as a share of the drawn release time; past the end, the limit keeps the
    // dot at releaseEnd.
    if (releasing)
        return cubicBezierPoint (g.sustainEnd, g.releaseControl1, g.releaseControl2, g.releaseEnd,
                                 juce::jlimit (0.0f, 1.0f, releaseTime / g.releaseTime));

    if (age < g.attackTime)
        return cubicBezierPoint (g.start, g.attackControl1, g.attackControl2, g.attackPeak,
                                 juce::jlimit (0.0f, 1.0f, age / g.attackTime));

    if (age < g.attackTime + g.decayTime)
        return cubicBezierPoint (g.attackPeak, g.decayControl1, g.decayControl2, g.decayEnd,
                                 juce::jlimit (0.0f, 1.0f, (age - g.attackTime) / g.decayTime));

    // Held voices are spread over the middle of the sustain stretch so that a
    // chord shows as several dots rather than one.
    const int k = (juce::jmax (note, 0) + 7 * index) % 19;
    // k runs 0..18 and maps onto 12% to 88% of the sustain stretch. Example: note 60 in slot 2
    // gives (60 + 14) mod 19 = 17, about 84% of the way from decayX.
    return {g.decayX + (g.sustainEndX - g.decayX) * (0.12f + 0.76f * (float) k / 18.0f), g.sustainY};
}

juce::Colour envelopeVoiceColour (int note, int index) noexcept
{
    // Each slot adds the golden-ratio fraction 0.618034, so neighbouring slots land far apart on
    // the hue circle, and subtracting the floor wraps the hue into 0..1. Example: note 0, slot 1
    // gives about 0.70.
    const float hue = (float) juce::jmax (note, 0) * 0.007f + 0.618034f * (float) index + 0.08f;
    return juce::Colour::fromHSV (hue - std::floor (hue), 0.48f, 1.0f, 1.0f);
}

float envelopeVoiceStrength (float level) noexcept
{
    // Level 0 or below gives 0.42, level 0.5 gives 0.78, and any level from about 0.81 up reaches
    // 1.
    const float s = level >= 0.0f ? 0.42f + 0.72f * juce::jmin (level, 1.0f) : 0.42f;
    return juce::jlimit (0.34f, 1.0f, s);
}

} // namespace corvessa
