#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The arithmetic behind the editor's rotary controls: where a value sits on a
// dial, which value a pointing gesture means, when a live modulation reading is
// worth a repaint. Angles are degrees clockwise from the positive x axis in
// screen coordinates (y grows downwards).
namespace corvessa
{

//==============================================================================
// Live modulation display

// A control repaints its modulation arc only when the amount moved this much.
constexpr float modulationRepaintThreshold = 0.0005f;

// An arc shorter than this (in scale positions) or driven by less than the
// amount threshold is not drawn.
constexpr float modulationArcMinimumAmount = 0.0035f;
constexpr float modulationArcMinimumSpan = 0.002f;

// The amount as the controls store it: limited to -1..1.
float clampModulationAmount (float amount) noexcept;

// True when `incoming` is far enough from `stored` to be stored and repainted:
// a difference not below the threshold, allowing for a few ulps of rounding in
// the two single-precision readings (0.2000 -> 0.2005 counts as a move). A
// difference that is not a number counts as a move as well.
bool modulationAmountMoved (float stored, float incoming) noexcept;

// The controls' and timers' update rule: stores `incoming`, limited to -1..1,
// in `stored` when it moved by the threshold, and says whether it did (and so
// whether the control needs a repaint).
bool updateModulationAmount (float& stored, float incoming) noexcept;

// The scale position at which a modulation arc starting at `position` ends, or
// nothing when no arc is drawn.
std::optional<float> modulationArcEnd (float position, float amount) noexcept;

//==============================================================================
// Geometry

juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float degrees) noexcept;

// Pointing controls (the macro orb, the morph-mode dial) run their scale from
// 124 degrees (lower left) 292 degrees clockwise over the top.
constexpr double pointingScaleStart = 124.0;
constexpr double pointingScaleSweep = 292.0;
constexpr double pointingDeadZone = 12.0;

// The scale position 0..1 that a mouse at `offset` from the control's centre
// points at, or nothing inside the dead zone around the centre. The gap at the
// bottom (56..124 degrees) reads as the end of the scale.
std::optional<double> pointedScalePosition (juce::Point<float> offset) noexcept;

// One press-drag-release of a pointing control. The press reads the pointer
// as pointedScalePosition does. A drag then follows the pointer round the
// centre from where it was, turn by turn, so the value moves only as far as
// the pointer does: past either end of the scale it stays at that end until
// the pointer comes back, and never leaps across the bottom gap to the other
// end.
class PointedDrag
{
public:
    // The position a press at `offset` sets, or nothing in the dead zone.
    std::optional<double> press (juce::Point<float> offset) noexcept;

    // The position a drag to `offset` sets, or nothing in the dead zone.
    // `heldPosition` (0..1) is the control's position now: a drag that began
    // in the dead zone is followed from there.
    std::optional<double> drag (juce::Point<float> offset, double heldPosition) noexcept;

private:
    // The pointer's angle, counted on past a full turn (not reduced to
    // 0..360). It is kept within half a turn beyond the ends of the scale: the
    // value is at the end there all the same, and from the far limit the
    // pointer's half turn back lands exactly on that end, so it is picked up
    // again without a jump however long the pointer wandered beyond.
    std::optional<double> followedAngle;
};

//==============================================================================
// Page knob: 276 degrees from 132 (lower left) through the top.
constexpr float pageKnobScaleStart = 132.0f;
constexpr float pageKnobScaleSweep = 276.0f;

inline float pageKnobAngle (float position) noexcept { return pageKnobScaleStart + pageKnobScaleSweep * position; }

//==============================================================================
// Macro orb: 70 ticks over the pointing scale.
constexpr int orbTickCount = 70;

float orbTickAngle (int tick) noexcept;
inline float orbAngle (double value) noexcept { return (float) (pointingScaleStart + pointingScaleSweep * value); }

// Ticks lit for a value 0..1 (70 v rounded, halves away from zero).
int orbLitTickCount (double value) noexcept;

// Major ticks (every eighth) run the full depth of the tick ring.
inline bool isMajorOrbTick (int tick) noexcept { return tick % 8 == 0; }

// The tick colour along the scale; the FLUX orb starts and ends on its own greens.
juce::Colour orbTickColour (int tick, bool fluxColours) noexcept;

//==============================================================================
// Small macro knob: a full circle from the bottom, lit in 96 segments.
constexpr int smallKnobSegmentTotal = 96;

inline float smallKnobAngle (double value) noexcept { return (float) (90.0 + 360.0 * value); }

// Segments lit for a value 0..1: segment j (1-based) is lit while v > (j - 1) / 96.
int smallKnobSegmentCount (double value) noexcept;

// The colour of segment `segment` (0-based), from the knob's accent.
juce::Colour smallKnobSegmentColour (juce::Colour accent, int segment) noexcept;

//==============================================================================
// Morph-mode dial
constexpr int numMorphModes = 8;

// The mode (0..7) a pointing position selects: 7 v rounded, halves to even.
int morphModeForScalePosition (double position) noexcept;

inline float morphModeAngle (int mode) noexcept
{
    return (float) (pointingScaleStart + pointingScaleSweep * mode / (numMorphModes - 1));
}

// One animation tick: the swirl's phase advances and wraps after 16 turns.
float advanceVisionPhase (float phase) noexcept;

} // namespace corvessa
