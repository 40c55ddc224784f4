// The arithmetic of the rotary controls: pointing, lit ticks and segments, the
// live modulation threshold and arc, the dial's animation and palette, and the
// button faces chosen by component identifier.
#include "editor/ControlMaths.h"
#include "editor/HalvaneLookAndFeel.h"
#include "editor/VisionPalette.h"
#include "support/ParameterTreeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace corvessa;

juce::Point<float> offsetAt (float degrees, float distance = 50.0f) { return pointOnCircle ({}, distance, degrees); }

//==============================================================================
struct MoveCase
{
    float stored, incoming;
    bool moved;
};

TEST (ModulationIndicator, RepaintsOnlyWhenTheAmountMovesByTheThreshold)
{
    const MoveCase cases[] = {
        {0.2f, 0.2004f, false},
        {0.2f, 0.2005f, true}, // a decimal step of exactly 0.0005 counts in single precision
        {0.2005f, 0.2f, true},
        {0.0f, 0.0005f, true},
        {0.0f, 0.00049f, false},
        {-0.3f, -0.3005f, true},
        {0.9995f, 1.0f, true},
        {0.85f, 0.85f, false},
        {0.5f, std::numeric_limits<float>::quiet_NaN(), true},
    };

    for (const auto& c : cases)
        EXPECT_EQ (modulationAmountMoved (c.stored, c.incoming), c.moved) << c.stored << " -> " << c.incoming;
}

TEST (ModulationIndicator, StoresTheClampedAmount)
{
    struct Case
    {
        float stored, incoming;
        bool changed;
        float after;
    };
    const Case cases[] = {
        {0.0f, 1.7f, true, 1.0f},     {0.0f, -3.0f, true, -1.0f},
        {1.0f, 1.7f, false, 1.0f}, // already at the limit: no repaint
        {0.2f, 0.2004f, false, 0.2f}, {0.2f, 0.25f, true, 0.25f},
    };

    for (const auto& c : cases)
    {
        float stored = c.stored;
        EXPECT_EQ (updateModulationAmount (stored, c.incoming), c.changed) << c.stored << " -> " << c.incoming;
        EXPECT_EQ (stored, c.after);
    }
}

TEST (ModulationIndicator, ArcShowsOnlyForVisibleAmountsAndSpans)
{
    struct Case
    {
        float position, amount;
        std::optional<float> end;
    };
    const Case cases[] = {
        {0.5f, 0.003f, std::nullopt},                             // amount below the drawing threshold
        {0.5f, 0.0036f, 0.5036f},     {1.0f, 0.5f, std::nullopt}, // already at the end of the scale: an empty arc
        {0.999f, 0.5f, std::nullopt},                             // clamped span of 0.001 is too short
        {0.5f, 0.2f, 0.7f},           {0.5f, -0.8f, 0.0f},
        {0.3f, 2.0f, 1.0f}, // the amount is limited to 1 first
    };

    for (const auto& c : cases)
    {
        const auto end = modulationArcEnd (c.position, c.amount);
        ASSERT_EQ (end.has_value(), c.end.has_value()) << c.position << " + " << c.amount;

        if (end)
        {
            EXPECT_NEAR (*end, *c.end, 1.0e-6f);
        }
    }
}

//==============================================================================
TEST (Pointing, AngleAroundTheCentreGivesTheScalePosition)
{
    struct Case
    {
        float degrees;
        double position;
    };
    const Case cases[] = {
        {90.0f, 1.0},                                    // straight down: in the gap, reads as the end
        {60.0f, 1.0},           {124.01f, 0.01 / 292.0}, // just past the start of the scale, lower left
        {125.0f, 1.0 / 292.0},                           // about 0.0034
        {180.0f, 56.0 / 292.0}, {270.0f, 0.5},           // straight up
        {0.0f, 236.0 / 292.0},  {56.0f, 1.0},            // end of the scale, lower right
    };

    for (const auto& c : cases)
    {
        const auto position = pointedScalePosition (offsetAt (c.degrees));
        ASSERT_TRUE (position.has_value()) << c.degrees;
        EXPECT_NEAR (*position, c.position, 1.0e-5) << c.degrees;
    }
}

TEST (Pointing, NothingHappensWithinTwelveUnitsOfTheCentre)
{
    EXPECT_FALSE (pointedScalePosition ({}).has_value());
    EXPECT_FALSE (pointedScalePosition (offsetAt (200.0f, 11.9f)).has_value());
    EXPECT_TRUE (pointedScalePosition (offsetAt (200.0f, 12.0f)).has_value());
}

// A drag follows the pointer from where the press put it: past an end of the
// scale the value waits at that end, and it never leaps across the bottom gap
// to the other end, however far the pointer goes on.
TEST (Pointing, DragsStopAtTheEndsOfTheScale)
{
    constexpr float centre = -1.0f; // a pointer inside the dead zone
    const auto at = [] (float degrees) { return (degrees - 124.0) / 292.0; };

    struct Step
    {
        float degrees;
        double position;
    };
    struct Case
    {
        const char* what;
        float pressed;       // degrees, or `centre`
        double heldPosition; // the control's position before the press
        std::vector<Step> drag;
    };
    const Case cases[] = {
        {"past the start into the gap and on round",
         140.0f,
         0.5,
         {{130.0f, at (130.0f)},
          {120.0f, 0.0},
          {90.0f, 0.0},
          {56.0f, 0.0},
          {0.0f, 0.0},
          {300.0f, 0.0},
          {200.0f, 0.0},
          {150.0f, 0.0},
          {123.0f, 0.0},
          {130.0f, at (130.0f)}}}, // picked up again where the scale starts
        {"back from far beyond the start",
         130.0f,
         0.5,
         {{90.0f, 0.0}, {0.0f, 0.0}, {300.0f, 0.0}, {0.0f, 0.0}, {60.0f, 0.0}, {120.0f, 0.0}, {140.0f, at (140.0f)}}},
        {"past the end into the gap",
         40.0f,
         0.5,
         {{50.0f, at (410.0f)},
          {60.0f, 1.0},
          {90.0f, 1.0},
          {130.0f, 1.0},
          {270.0f, 1.0},
          {180.0f, 1.0},
          {90.0f, 1.0},
          {40.0f, at (400.0f)}}},
        {"pressed in the gap", 90.0f, 0.5, {{130.0f, 1.0}, {50.0f, at (410.0f)}}},
        {"from the dead zone at the start", centre, 0.0, {{120.0f, 0.0}, {130.0f, at (130.0f)}}},
        {"from the dead zone at the end", centre, 1.0, {{130.0f, 1.0}, {40.0f, at (400.0f)}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PointedDrag drag;
        double position = c.heldPosition;

        if (c.pressed == centre)
        {
            EXPECT_FALSE (drag.press ({3.0f, 4.0f}).has_value());
        }
        else
        {
            // The press reads the pointer as pointedScalePosition does.
            position = drag.press (offsetAt (c.pressed)).value_or (-1.0);
            EXPECT_DOUBLE_EQ (position, *pointedScalePosition (offsetAt (c.pressed)));
        }

        for (const auto& step : c.drag)
        {
            position = drag.drag (offsetAt (step.degrees), position).value_or (-1.0);
            EXPECT_NEAR (position, step.position, 1.0e-6) << step.degrees;
        }
    }

    // Inside the dead zone a drag changes nothing.
    PointedDrag drag;
    drag.press (offsetAt (200.0f));
    EXPECT_FALSE (drag.drag ({5.0f, 5.0f}, 0.3).has_value());
}

TEST (Pointing, MorphModesRoundHalvesToEven)
{
    struct Case
    {
        double position;
        int mode;
    };
    const Case cases[] = {
        {0.0, 0}, {1.0 / 14.0, 0}, {3.0 / 14.0, 2}, {0.5, 4}, {1.0, 7}, {6.0 / 7.0, 6},
    };

    for (const auto& c : cases)
        EXPECT_EQ (morphModeForScalePosition (c.position), c.mode) << c.position;

    // Pointing straight down, at the scale's start and straight up. (Exactly
    // 124 degrees is the edge of the bottom gap, which reads as the far end.)
    EXPECT_EQ (morphModeForScalePosition (*pointedScalePosition (offsetAt (90.0f))), 7);
    EXPECT_EQ (morphModeForScalePosition (*pointedScalePosition (offsetAt (124.5f))), 0);
    EXPECT_EQ (morphModeForScalePosition (*pointedScalePosition (offsetAt (270.0f))), 4);
}

TEST (Pointing, ModeMarksAndTicksSpanTheScale)
{
    EXPECT_FLOAT_EQ (morphModeAngle (0), 124.0f);
    EXPECT_FLOAT_EQ (morphModeAngle (7), 416.0f);
    EXPECT_FLOAT_EQ (orbTickAngle (0), 124.0f);
    EXPECT_FLOAT_EQ (orbTickAngle (orbTickCount - 1), 416.0f);
    EXPECT_FLOAT_EQ (pageKnobAngle (0.0f), 132.0f);
    EXPECT_FLOAT_EQ (pageKnobAngle (1.0f), 408.0f);
}

//==============================================================================
TEST (MacroOrb, LitTicksRoundHalvesAwayFromZero)
{
    struct Case
    {
        double value;
        int lit;
    };
    const Case cases[] = {
        {0.0, 0}, {0.007, 0}, {0.0072, 1}, {0.5, 35}, {0.75, 53}, {1.0, 70}, {1.5, 70}, {-0.2, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ (orbLitTickCount (c.value), c.lit) << c.value;
}

TEST (MacroOrb, FluxAndTideDifferOnlyAtTheEndsOfTheScale)
{
    EXPECT_EQ (orbTickColour (0, true), juce::Colour (40, 210, 188));
    EXPECT_EQ (orbTickColour (0, false), juce::Colour (84, 224, 132));
    EXPECT_EQ (orbTickColour (69, true), juce::Colour (122, 238, 168));
    EXPECT_EQ (orbTickColour (69, false), juce::Colour (35, 236, 210));

    // Between the second and the fourth stop both orbs share their colours.
    for (int tick = 18; tick <= 51; ++tick)
        EXPECT_EQ (orbTickColour (tick, true), orbTickColour (tick, false)) << tick;

    // Every eighth tick is a major one.
    int majors = 0;
    for (int tick = 0; tick < orbTickCount; ++tick)
        majors += isMajorOrbTick (tick) ? 1 : 0;
    EXPECT_EQ (majors, 9);
}

TEST (SmallMacroKnob, SegmentsLitByValue)
{
    struct Case
    {
        double value;
        int segments;
    };
    const Case cases[] = {
        {0.0, 0}, {0.001, 1}, {1.0 / 96.0, 1}, {0.5, 48}, {0.5001, 49}, {1.0, 96},
    };

    for (const auto& c : cases)
        EXPECT_EQ (smallKnobSegmentCount (c.value), c.segments) << c.value;
}

TEST (SmallMacroKnob, SegmentColourRunsFromGreenThroughTheAccentToCyan)
{
    const juce::Colour accent (200, 60, 120);
    EXPECT_EQ (smallKnobSegmentColour (accent, 0), accent.interpolatedWith (juce::Colour (74, 230, 176), 0.34f));
    EXPECT_EQ (smallKnobSegmentColour (accent, 48), accent.brighter (0.22f));

    const auto last = smallKnobSegmentColour (accent, 95);
    const auto cyanEnd = accent.interpolatedWith (juce::Colour (52, 224, 255), 0.4f);
    EXPECT_NEAR (last.getRed(), cyanEnd.getRed(), 4);
    EXPECT_NEAR (last.getGreen(), cyanEnd.getGreen(), 4);
    EXPECT_NEAR (last.getBlue(), cyanEnd.getBlue(), 4);
}

//==============================================================================
TEST (MorphModeDial, PhaseWrapsAfterSixteenTurns)
{
    EXPECT_FLOAT_EQ (advanceVisionPhase (0.0f), 0.045f);
    EXPECT_FLOAT_EQ (advanceVisionPhase (100.4f), 100.445f);
    EXPECT_EQ (advanceVisionPhase (100.5f), 0.0f);
}

TEST (MorphModeDial, SwitchedOffEffectsDoNotColourThePalette)
{
    VisionPaletteInputs off;
    off.chorus = false;
    off.chorusAmount = 1.0f;
    off.reverb = false;
    off.reverbAmount = 1.0f;
    off.ensemble = false;
    off.ensembleAmount = 1.0f;
    off.dimension = false;
    off.dimensionAmount = 1.0f;

    VisionPaletteInputs silent = off;
    silent.chorus = silent.reverb = silent.ensemble = silent.dimension = true;
    silent.chorusAmount = silent.reverbAmount = silent.ensembleAmount = silent.dimensionAmount = 0.0f;

    const auto a = computeVisionPalette (off), b = computeVisionPalette (silent);
    EXPECT_EQ (a.a, b.a);
    EXPECT_EQ (a.b, b.b);
    EXPECT_EQ (a.c, b.c);

    // With the effects on, their amounts do move the palette.
    VisionPaletteInputs on = off;
    on.chorus = on.reverb = true;
    EXPECT_NE (computeVisionPalette (on).c, a.c);
}

TEST (MorphModeDial, MixesStayBetweenThePaletteColours)
{
    const VisionPalette palette{juce::Colour (255, 0, 0), juce::Colour (0, 255, 0), juce::Colour (0, 0, 255)};
    const float halfPi = juce::MathConstants<float>::halfPi;

    // sin u = -1: all A; b + 0.25 sin s = 0: no C.
    EXPECT_EQ (visionMix (palette, -halfPi, 0.25f, -halfPi), juce::Colour (255, 0, 0));
    // sin u = 1: all B; b + 0.25 sin s beyond 1 is limited to all C.
    EXPECT_EQ (visionMix (palette, halfPi, 0.9f, halfPi), juce::Colour (0, 0, 255));
    EXPECT_EQ (visionMix (palette, halfPi, 0.0f, 0.0f), juce::Colour (0, 255, 0));
}

// A tree that holds none of the palette's parameters.
juce::AudioProcessorValueTreeState::ParameterLayout unrelatedParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"unrelated", 1}, "Unrelated", 0.0f, 1.0f, 0.9f));
    return layout;
}

TEST (MorphModeDial, PaletteReadsTheTreeWithFallbacks)
{
    juce::ScopedJuceInitialiser_GUI gui;

    {
        test::ParameterTreeHost bare (unrelatedParameterLayout());
        const auto in = readVisionPaletteInputs (bare.tree);
        const VisionPaletteInputs fallbacks;
        EXPECT_EQ (in.air, fallbacks.air);
        EXPECT_EQ (in.chorusAmount, 0.64f);
        EXPECT_TRUE (in.chorus);
        EXPECT_TRUE (in.reverb);
        EXPECT_FALSE (in.ensemble);
        EXPECT_FALSE (in.dimension);
        EXPECT_EQ (in.ensembleAmount, 0.0f);
    }

    // The plug-in's own parameters.
    test::ParameterTreeHost plugin;
    plugin.tree.getParameter ("ensemble")->setValueNotifyingHost (1.0f);
    plugin.tree.getParameter ("warmth")->setValueNotifyingHost (0.9f);
    plugin.tree.getParameter ("reverb")->setValueNotifyingHost (0.0f);
    plugin.tree.getParameter ("air")->setValueNotifyingHost (0.3f);

    const auto in = readVisionPaletteInputs (plugin.tree);
    EXPECT_TRUE (in.ensemble);
    EXPECT_FALSE (in.reverb);
    EXPECT_NEAR (in.warmth, 0.9f, 1.0e-6f);
    EXPECT_NEAR (in.air, 0.3f, 1.0e-6f); // the parameter, not the fallback
}

//==============================================================================
TEST (ButtonFaces, ChosenByWholeCaseSensitiveIdentifier)
{
    struct Case
    {
        const char* id;
        ButtonFace face;
    };
    const Case cases[] = {
        {"tab-button", ButtonFace::tab},
        {"mode-switch", ButtonFace::modeSwitch},
        {"effect-toggle", ButtonFace::effectToggle},
        {"primary-action", ButtonFace::primaryAction},
        {"secondary-action", ButtonFace::secondaryAction},
        {"", ButtonFace::plain},
        {"Tab-button", ButtonFace::plain},
        {"effect-toggle ", ButtonFace::plain},
        {"primary", ButtonFace::plain},
    };

    for (const auto& c : cases)
        EXPECT_EQ (getButtonFace (c.id), c.face) << '"' << c.id << '"';
}

} // namespace
