/*
 * Implements the dial arithmetic that the header declares. Modulation readings are clamped to
 * -1..1 and stored only when they move past a repaint threshold, with a small allowance for float
 * rounding. A pointer offset becomes an angle, that angle is read from the start of the scale, and
 * the result becomes a 0..1 position. PointedDrag is the only part that keeps state between calls:
 * an unwrapped angle that press resets and each drag carries forward. The tick, segment, mode and
 * phase helpers map values to counts, angles and colours without shared state.
 */
#include "editor/ControlMaths.h"

#include "processor/ParameterTable.h"

#include <cmath>
#include <limits>

namespace corvessa
{

float clampModulationAmount (float amount) noexcept { return juce::jlimit (-1.0f, 1.0f, amount); }

bool modulationAmountMoved (float stored, float incoming) noexcept
{
    const float difference = std::abs (incoming - stored);

    // A NaN difference fails every comparison, so without this check it would read as no move.
    if (std::isnan (difference))
        return true;

    // Both readings carry up to half an ulp of rounding each, so a step that is
    // exactly the threshold in decimal may land a few ulps below it in floats.
    const float slack =
        4.0f * std::numeric_limits<float>::epsilon() * std::max (std::abs (stored), std::abs (incoming));
    // Example: stored 0.2 and incoming 0.2005 give a slack of about 4 × 1.19e-7 × 0.2005 ≈ 9.6e-8,
    // so a float difference a few ulps short of 0.0005 still passes.
    return difference >= modulationRepaintThreshold - slack;
}

bool updateModulationAmount (float& stored, float incoming) noexcept
{
    // Clamping comes before the comparison, so an incoming 1.3 against a stored 1.0 compares 1.0
    // with 1.0 and reports no move.
    const float clamped = clampModulationAmount (incoming);

    if (!modulationAmountMoved (stored, clamped))
        return false;

    stored = clamped;
    return true;
}

std::optional<float> modulationArcEnd (float position, float amount) noexcept
{
    const float m = clampModulationAmount (amount);

    // Written as a negated greater-than so that a NaN amount, which stays NaN through the clamp,
    // also gives no arc.
    if (!(std::abs (m) > modulationArcMinimumAmount))
        return std::nullopt;

    // The end is held on the scale: from 0.9 with amount 0.5 it ends at 1.0. From position 1.0
    // with any positive amount the span is 0, and the next check drops it.
    const float end = juce::jlimit (0.0f, 1.0f, position + m);

    if (!(std::abs (end - position) > modulationArcMinimumSpan))
        return std::nullopt;

    return end;
}

juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float degrees) noexcept
{
    // With y growing downwards, 90 degrees lands straight below the centre and 270 straight above
    // it.
    const float radians = juce::degreesToRadians (degrees);
    return {centre.x + radius * std::cos (radians), centre.y + radius * std::sin (radians)};
}

namespace
{
// The pointer's angle around the centre, 0..360, or nothing in the dead zone.
std::optional<double> pointerAngle (juce::Point<float> offset) noexcept
{
    const double dx = offset.x, dy = offset.y;

    if (std::hypot (dx, dy) < pointingDeadZone)
        return std::nullopt;

    const double angle = juce::radiansToDegrees (std::atan2 (dy, dx));
    // atan2 gives -180..180, so negative angles are moved up a turn: straight up (-90) reads 270.
    return angle < 0.0 ? angle + 360.0 : angle;
}

double scalePositionAtAngle (double angle) noexcept
{
    // Example: 270 degrees gives (270 - 124) / 292 = 0.5. Angles past 416 clamp to 1, and angles
    // below 124 clamp to 0.
    return juce::jlimit (0.0, 1.0, (angle - pointingScaleStart) / pointingScaleSweep);
}

// A pressed angle read from the start of the scale round: the bottom gap
// comes after the end.
double angleFromScaleStart (double angle) noexcept { return angle < pointingScaleStart ? angle + 360.0 : angle; }
} // namespace

std::optional<double> pointedScalePosition (juce::Point<float> offset) noexcept
{
    // Example: 90 degrees (straight down, in the gap) becomes 450, which is past 416 and reads
    // 1.0. 130 degrees stays 130 and reads about 0.021.
    if (const auto angle = pointerAngle (offset))
        return scalePositionAtAngle (angleFromScaleStart (*angle));

    return std::nullopt;
}

std::optional<double> PointedDrag::press (juce::Point<float> offset) noexcept
{
    // Cleared first so that a press in the dead zone leaves no angle, and the next drag starts
    // from the held position instead.
    followedAngle.reset();

    if (const auto angle = pointerAngle (offset))
    {
        followedAngle = angleFromScaleStart (*angle);
        return scalePositionAtAngle (*followedAngle);
    }

    return std::nullopt;
}

std::optional<double> PointedDrag::drag (juce::Point<float> offset, double heldPosition) noexcept
{
    const auto angle = pointerAngle (offset);

    if (!angle)
        return std::nullopt;

    // Without a followed angle, the held position is turned back into its angle: 0.5 gives 124 +
    // 146 = 270.
    const double from = followedAngle ? *followedAngle
                                      : pointingScaleStart + pointingScaleSweep * juce::jlimit (0.0, 1.0, heldPosition);

    // Between two events the pointer turns by less than half a turn: of the
    // angle's turns, the one nearest where it was.
    const double turned = *angle + 360.0 * std::round ((from - *angle) / 360.0);

    // Example: following from 416 (the scale end), a pointer at 60 degrees gives 60 + 360 ×
    // round(356 / 360) = 420, which reads 1.0. The limits -56..596 keep the angle from piling up
    // turns.
    followedAngle = juce::jlimit (pointingScaleStart - 180.0, pointingScaleStart + pointingScaleSweep + 180.0, turned);
    return scalePositionAtAngle (*followedAngle);
}

float orbTickAngle (int tick) noexcept
{
    // The division is done in double, so tick 69 gives exactly 124 + 292 = 416 and tick 0 gives
    // 124.
    return (float) (pointingScaleStart + pointingScaleSweep * tick / (orbTickCount - 1));
}

int orbLitTickCount (double value) noexcept
{
    // std::lround sends halves away from zero.
    return (int) std::lround (juce::jlimit (0.0, (double) orbTickCount, orbTickCount * value));
}

juce::Colour orbTickColour (int tick, bool fluxColours) noexcept
{
    // Five stops span four equal segments of the scale; only the first and last depend on
    // fluxColours.
    const juce::Colour stops[] = {fluxColours ? juce::Colour (40, 210, 188) : juce::Colour (84, 224, 132),
                                  juce::Colour (62, 196, 255), juce::Colour (48, 146, 238), juce::Colour (65, 220, 255),
                                  fluxColours ? juce::Colour (122, 238, 168) : juce::Colour (35, 236, 210)};

    // Example: tick 35 gives t = 35 / 69 × 4 ≈ 2.03, so segment 2 blends about 3% toward stop 3.
    // Tick 69 gives t = 4, which jmin keeps in segment 3 at its far end.
    const float t = juce::jlimit (0.0f, 1.0f, (float) tick / (float) (orbTickCount - 1)) * 4.0f;
    const int segment = juce::jmin (3, (int) t);
    return stops[segment].interpolatedWith (stops[segment + 1], t - (float) segment);
}

int smallKnobSegmentCount (double value) noexcept
{
    int count = 0;

    // Value 0 lights none, and any value above 0 lights at least one. Value 0.5 lights 48, since
    // 0.5 > 47/96 but not > 48/96.
    while (count < smallKnobSegmentTotal && value > (double) count / smallKnobSegmentTotal)
        ++count;

    return count;
}

juce::Colour smallKnobSegmentColour (juce::Colour accent, int segment) noexcept
{
    const float f = (float) segment / (float) smallKnobSegmentTotal;
    const auto bright = accent.brighter (0.22f);
    const auto cyanEnd = accent.interpolatedWith (juce::Colour (52, 224, 255), 0.4f);
    const auto greenStart = accent.interpolatedWith (juce::Colour (74, 230, 176), 0.34f);

    // Segments below the middle run from greenStart to bright, the rest from bright to cyanEnd.
    // Segment 48 gives f = 0.5, which is exactly bright.
    if (f < 0.5f)
        return greenStart.interpolatedWith (bright, 2.0f * f);

    return bright.interpolatedWith (cyanEnd, 2.0f * (f - 0.5f));
}

int morphModeForScalePosition (double position) noexcept
{
    // Example: position 0.5 gives 3.5, which rounds to the even mode 4.
    return juce::jlimit (0, numMorphModes - 1, roundHalfEven ((numMorphModes - 1) * position));
}

float advanceVisionPhase (float phase) noexcept
{
    // 32π radians is 16 turns, which takes about 2234 ticks at 0.045 each. The phase then restarts
    // at 0 rather than carrying the overshoot.
    constexpr float wrap = 32.0f * juce::MathConstants<float>::pi;
    phase += 0.045f;
    return phase > wrap ? 0.0f : phase;
}

} // namespace corvessa
