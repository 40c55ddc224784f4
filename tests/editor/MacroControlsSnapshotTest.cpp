// The main page's macro orb, small macro knob and morph-mode dial drawn into
// images and driven by pointing: lit ticks and segments, arcs, marks and needle
// where the geometry puts them, and the dial's animation only while shown.
#include "EditorTestSupport.h"

#include "editor/ControlMaths.h"
#include "editor/MacroControls.h"
#include "editor/VisionCore.h"
#include "support/ParameterTreeHost.h"

#include <functional>
#include <vector>

namespace
{
using namespace corvessa;
using namespace corvessa::test;

// The modulation arcs' violet and lilac: red and blue well above green, unlike
// every tick, segment and accent colour of these controls.
bool isViolet (juce::Colour c) { return c.getRed() > c.getGreen() + 15 && c.getBlue() > c.getGreen() + 40; }

//==============================================================================
// A 300 x 300 orb: side 322 is not reached, so the slider is 216 square at
// (42, 42); S = 200, centre (150, 150), core radius k = 74, ticks from 110 to
// 122, middle radius 116.
// How many pixels `draw` sets outside `areas` (in units) of a `width` x
// `height` component drawn at `scale` screen pixels a unit.
int countPixelsDrawnOutside (int width, int height, float scale, const juce::RectangleList<int>& areas,
                             const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) height * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        draw (g);
    }

    int outside = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0 &&
                !areas.containsPoint (
                    juce::Point<int> ((int) std::floor ((float) x / scale), (int) std::floor ((float) y / scale))))
                ++outside;

    return outside;
}

class MacroOrbSnapshot : public EditorTest
{
protected:
    void SetUp() override
    {
        flux.setBounds (0, 0, 300, 300);
        tide.setBounds (0, 0, 300, 300);
    }

    static juce::Image paintAt (MacroOrb& orb, double value, float modulation = 0.0f)
    {
        orb.getSlider().setValue (value, juce::sendNotificationSync);
        orb.setModulationAmount (modulation);
        return snapshot (orb);
    }

    int countLitTicks (const juce::Image& image) const
    {
        int lit = 0;
        for (int i = 0; i < orbTickCount; ++i)
            lit += brightness (pixelAt (image, onCircle (centre, 116.0f, orbTickAngle (i)))) > 140 ? 1 : 0;
        return lit;
    }

    const juce::Point<float> centre{150.0f, 150.0f};
    MacroOrb flux{"FLUX", juce::Colour (84, 224, 236)};
    MacroOrb tide{"TIDE", juce::Colour (106, 232, 168)};
};

TEST_F (MacroOrbSnapshot, GeometryFromTheSliderBounds)
{
    EXPECT_EQ (flux.getSlider().getBounds(), juce::Rectangle<int> (42, 42, 216, 216));
    const auto geometry = flux.getGeometry();
    EXPECT_EQ (geometry.centre, centre);
    EXPECT_FLOAT_EQ (geometry.coreRadius, 74.0f);
    EXPECT_FLOAT_EQ (geometry.tickInnerRadius, 110.0f);
    EXPECT_FLOAT_EQ (geometry.tickOuterRadius, 122.0f);

    // Clicks reach the orb up to k + 56 from its centre.
    EXPECT_TRUE (flux.hitTest (150 + 130, 150));
    EXPECT_FALSE (flux.hitTest (150 + 131, 150));
    EXPECT_FALSE (flux.hitTest (1, 1));
}

TEST_F (MacroOrbSnapshot, LightsTheTicksUpToTheValue)
{
    const struct
    {
        double value;
        int lit;
    } cases[] = {{0.0, 0}, {0.008, 1}, {0.5, 35}, {0.75, 53}, {1.0, 70}};

    for (const auto& c : cases)
        EXPECT_EQ (countLitTicks (paintAt (flux, c.value)), c.lit) << c.value;
}

TEST_F (MacroOrbSnapshot, MajorTicksSpanTheWholeRing)
{
    // Tick 8 is major (ri to ro), tick 9 minor (inset 0.8 at each end).
    const auto image = paintAt (flux, 1.0);
    const auto along = [&] (int tick, float radius)
    { return brightness (pixelAt (image, onCircle (centre, radius, orbTickAngle (tick)))); };

    EXPECT_GT (along (8, 110.5f), 140);
    EXPECT_GT (along (8, 121.5f), 140);
    EXPECT_LT (along (8, 108.5f), 100);
    EXPECT_LT (along (8, 123.5f), 100);
    EXPECT_LT (along (9, 110.2f), along (8, 110.2f));
}

TEST_F (MacroOrbSnapshot, FluxAndTideStartOnTheirOwnColours)
{
    const auto first = [&] (MacroOrb& orb) { return pixelAt (paintAt (orb, 1.0), onCircle (centre, 116.0f, 124.0f)); };
    const auto fluxStart = first (flux), tideStart = first (tide);
    EXPECT_TRUE (isNear (fluxStart, juce::Colour (40, 210, 188), 20)) << describe (fluxStart);
    EXPECT_TRUE (isNear (tideStart, juce::Colour (84, 224, 132), 20)) << describe (tideStart);
}

TEST_F (MacroOrbSnapshot, ModulationArcOnTheTickRing)
{
    const auto image = paintAt (flux, 0.5, 0.2f);
    saveForReview (image, "macro-orb-modulated");
    const auto extent = extentOnCircle (image, centre, 116.0f, 100.0f, 440.0f, isViolet);
    ASSERT_TRUE (extent.has_value());

    // The 4.2-wide core reaches 2.1 beyond its ends; the glow is too faint to count.
    const float pixel = degreesFor (1.0f, 116.0f), cap = degreesFor (2.1f, 116.0f);
    EXPECT_NEAR (extent->first, 270.0f - cap, pixel);
    EXPECT_NEAR (extent->last, 270.0f + 0.2f * 292.0f + cap, pixel);

    EXPECT_FALSE (extentOnCircle (paintAt (flux, 0.5, 0.003f), centre, 116.0f, 100.0f, 440.0f, isViolet).has_value());
}

// The orb's picture is drawn only within its drawn area: nothing of the
// drawing may lie outside it, whatever the value, modulation, size or scale.
TEST_F (MacroOrbSnapshot, DrawsNothingOutsideItsDrawnArea)
{
    for (const auto& bounds : {juce::Rectangle<int> (0, 0, 300, 300), juce::Rectangle<int> (18, 55, 450, 390)})
    {
        flux.setBounds (bounds);

        for (const float scale : {1.0f, 2.0f, 0.75f})
            for (const double value : {0.0, 0.5, 1.0})
                for (const float modulation : {-1.0f, 1.0f})
                {
                    SCOPED_TRACE (bounds.toString() + " scale " + juce::String (scale) + " value " +
                                  juce::String (value) + " modulation " + juce::String (modulation));
                    flux.getSlider().setValue (value, juce::sendNotificationSync);
                    flux.setModulationAmount (modulation);
                    EXPECT_EQ (countPixelsDrawnOutside (bounds.getWidth(), bounds.getHeight(), scale,
                                                        flux.getDrawnArea(),
                                                        [this] (juce::Graphics& g) { flux.paint (g); }),
                               0);
                }
    }
}

TEST_F (MacroOrbSnapshot, PointingSetsTheValue)
{
    struct Case
    {
        juce::Point<float> mouse;
        double value;
    };
    const Case cases[] = {
        {{150.0f, 100.0f}, 0.5},                              // straight up
        {{150.0f, 200.0f}, 1.0},                              // straight down, in the gap
        {onCircle ({150.0f, 150.0f}, 60.0f, 125.0f), 0.0034}, // just past the start
        {{155.0f, 146.0f}, 0.0034},                           // within 12 of the centre: unchanged
    };

    for (const auto& c : cases)
    {
        flux.mouseDown (mouseAt (flux, c.mouse));
        EXPECT_NEAR (flux.getSlider().getValue(), c.value, 0.0006) << c.mouse.toString();
    }

    flux.mouseDrag (mouseAt (flux, {150.0f, 100.0f}));
    EXPECT_NEAR (flux.getSlider().getValue(), 0.5, 0.0006);
}

// Turning FLUX down past its start while it plays: the value rests at 0 as the
// pointer runs on into the gap, and picks up again when it comes back.
TEST_F (MacroOrbSnapshot, ADragPastEitherEndStopsThere)
{
    const auto drag = [this] (MacroOrb& orb, float degrees)
    {
        orb.mouseDrag (mouseAt (orb, onCircle (centre, 60.0f, degrees)));
        return orb.getSlider().getValue();
    };

    flux.mouseDown (mouseAt (flux, onCircle (centre, 60.0f, 140.0f)));
    EXPECT_NEAR (flux.getSlider().getValue(), 16.0 / 292.0, 0.0006);

    for (const float degrees : {125.0f, 120.0f, 90.0f, 60.0f})
        EXPECT_NEAR (drag (flux, degrees), degrees > 124.0f ? 0.003 : 0.0, 0.0006) << degrees;

    for (const float degrees : {90.0f, 120.0f, 180.0f})
        drag (flux, degrees);
    EXPECT_NEAR (flux.getSlider().getValue(), 56.0 / 292.0, 0.0006);
    flux.mouseUp (mouseAt (flux, onCircle (centre, 60.0f, 180.0f)));

    // Up at the end, the same: no leap to the start across the gap.
    tide.mouseDown (mouseAt (tide, onCircle (centre, 60.0f, 50.0f)));
    for (const float degrees : {60.0f, 90.0f, 120.0f, 130.0f})
        EXPECT_EQ (drag (tide, degrees), 1.0) << degrees;
    tide.mouseUp (mouseAt (tide, onCircle (centre, 60.0f, 130.0f)));
}

//==============================================================================
// An 80 x 110 small knob: its slider is 72 square at (4, 29); S = 64, centre
// (40, 65), track radius 0.45 S.
class SmallMacroKnobSnapshot : public EditorTest
{
protected:
    void SetUp() override { knob.setBounds (0, 0, 80, 110); }

    juce::Image paintAt (double value, float modulation = 0.0f)
    {
        knob.getSlider().setValue (value, juce::sendNotificationSync);
        knob.setModulationAmount (modulation);
        return snapshot (knob);
    }

    // Lit segments are drawn nearly opaque over a dark track.
    static bool isLit (juce::Colour c) { return brightness (c) > 120; }

    const juce::Point<float> centre{40.0f, 65.0f};
    const float trackRadius = 0.45f * 64.0f;
    SmallMacroKnob knob{"HUE", juce::Colour (255, 120, 60)};
};

TEST_F (SmallMacroKnobSnapshot, ValueArcStartsAtTheBottom)
{
    EXPECT_EQ (knob.getSlider().getBounds(), juce::Rectangle<int> (4, 29, 72, 72));

    const auto quarter = paintAt (0.25);
    saveForReview (quarter, "small-macro-knob");
    const float pixel = degreesFor (1.0f, trackRadius), cap = degreesFor (2.3f, trackRadius);
    const auto extent = extentOnCircle (quarter, centre, trackRadius, 45.0f, 270.0f, isLit);
    ASSERT_TRUE (extent.has_value());
    EXPECT_NEAR (extent->first, 90.0f - cap, pixel);
    EXPECT_NEAR (extent->last, 180.0f + cap, pixel);

    // Pointer towards 180 degrees (left).
    EXPECT_GT (brightness (pixelAt (quarter, onCircle (centre, 10.0f, 180.0f))), 180);
}

TEST_F (SmallMacroKnobSnapshot, EmptyAndFullRings)
{
    EXPECT_FALSE (extentOnCircle (paintAt (0.0), centre, trackRadius, 0.0f, 360.0f, isLit).has_value());

    const auto full = paintAt (1.0);
    saveForReview (full, "small-macro-knob-full");
    for (float a = 0.0f; a < 360.0f; a += 5.0f)
        EXPECT_TRUE (isLit (pixelAt (full, onCircle (centre, trackRadius, a)))) << a;
}

TEST_F (SmallMacroKnobSnapshot, ModulationArcFollowsTheValue)
{
    const auto image = paintAt (0.25, 0.25f);
    const auto extent = extentOnCircle (image, centre, trackRadius, 45.0f, 450.0f, isViolet);
    ASSERT_TRUE (extent.has_value());
    EXPECT_NEAR (extent->last, 270.0f + degreesFor (2.3f, trackRadius), degreesFor (1.0f, trackRadius));
}

//==============================================================================
// A 300 x 300 dial: centre (150, 150), core radius (300 - 24) / 2 = 138.
class VisionCoreSnapshot : public EditorTest
{
protected:
    void SetUp() override
    {
        parameters = std::make_unique<ParameterTreeHost>();
        dial = std::make_unique<VisionCore> (parameters->tree);
        dial->setBounds (0, 0, 300, 300);
    }

    void TearDown() override
    {
        dial.reset();
        parameters.reset();
    }

    juce::Colour needleColour (const juce::Image& image, int mode) const
    {
        return pixelAt (image, onCircle (centre, 0.36f * radius, morphModeAngle (mode)));
    }

    juce::Colour markColour (const juce::Image& image, int mode) const
    {
        return pixelAt (image, onCircle (centre, 0.66f * radius, morphModeAngle (mode)));
    }

    // Sizes and screen scales the dial's areas must hold at.
    struct Size
    {
        int width, height;
        float scale;
    };
    static constexpr Size sizes[] = {{300, 300, 1.0f}, {280, 320, 1.0f}, {280, 320, 2.0f}, {210, 240, 0.75f}};

    // How many pixels `draw` sets outside `areas` (in units) at `size`.
    static int countDrawnOutside (const Size& size, const juce::RectangleList<int>& areas,
                                  const std::function<void (juce::Graphics&)>& draw)
    {
        return countPixelsDrawnOutside (size.width, size.height, size.scale, areas, draw);
    }

    std::unique_ptr<ParameterTreeHost> parameters; // the plug-in's parameters alone
    std::unique_ptr<VisionCore> dial;
    const juce::Point<float> centre{150.0f, 150.0f};
    const float radius = 138.0f;
};

TEST_F (VisionCoreSnapshot, ShowsNexusUntilBound)
{
    EXPECT_EQ (dial->getSelectedMode(), 7);
    EXPECT_EQ (dial->getModeLabelText(), "Nexus");
    EXPECT_EQ (VisionCore::getModeName (-3), "Still");
    EXPECT_EQ (VisionCore::getModeColour (12), juce::Colour (118, 226, 238));

    const auto image = snapshot (*dial);
    saveForReview (image, "morph-mode-dial");

    // Needle and selected mark in the mode's colour; the other marks are dimmed.
    EXPECT_TRUE (isNear (needleColour (image, 7), VisionCore::getModeColour (7), 24))
        << describe (needleColour (image, 7));
    EXPECT_TRUE (isNear (markColour (image, 7), VisionCore::getModeColour (7), 16)) << describe (markColour (image, 7));
    EXPECT_FALSE (isNear (markColour (image, 0), VisionCore::getModeColour (0), 40))
        << describe (markColour (image, 0));
}

// The mode label's picture is drawn only around the name: every name must
// lie inside that area, at every size and scale.
TEST_F (VisionCoreSnapshot, EveryModeNameLiesInsideItsLabelsDrawnArea)
{
    auto& label = dial->getModeLabel();

    for (const auto& size : sizes)
        for (int mode = 0; mode < numMorphModes; ++mode)
        {
            SCOPED_TRACE (juce::String (size.width) + " scale " + juce::String (size.scale) + " mode " +
                          juce::String (mode));
            dial->setBounds (0, 0, size.width, size.height);
            dial->getSlider().setValue (mode, juce::sendNotificationSync);
            ASSERT_EQ (dial->getModeLabelText(), VisionCore::getModeName (mode));
            EXPECT_EQ (countPixelsDrawnOutside (
                           label.getWidth(), label.getHeight(), size.scale, dial->getModeNameArea(),
                           [&label] (juce::Graphics& g) { static_cast<juce::Component&> (label).paint (g); }),
                       0);
        }
}

TEST_F (VisionCoreSnapshot, PointingSelectsAMode)
{
    struct Case
    {
        juce::Point<float> mouse;
        int mode;
        const char* name;
    };
    const Case cases[] = {
        {{150.0f, 60.0f}, 4, "Orbit"},                            // straight up: round(3.5) = 4
        {onCircle ({150.0f, 150.0f}, 80.0f, 124.5f), 0, "Still"}, // start of the scale
        {{158.0f, 155.0f}, 0, "Still"},                           // within 12 of the centre: unchanged
        {{150.0f, 240.0f}, 7, "Nexus"},                           // straight down
        {onCircle ({150.0f, 150.0f}, 80.0f, morphModeAngle (2)), 2, "Flow"},
    };

    for (const auto& c : cases)
    {
        dial->mouseDown (mouseAt (*dial, c.mouse));
        EXPECT_EQ (dial->getSelectedMode(), c.mode) << c.mouse.toString();
        EXPECT_EQ (dial->getModeLabelText(), c.name);
    }

    const auto image = snapshot (*dial);
    EXPECT_TRUE (isNear (needleColour (image, 2), VisionCore::getModeColour (2), 24))
        << describe (needleColour (image, 2));
    EXPECT_FALSE (isNear (markColour (image, 7), VisionCore::getModeColour (7), 40));
}

TEST_F (VisionCoreSnapshot, ADragPastEitherEndStopsAtTheFirstOrLastMode)
{
    struct Case
    {
        float pressed;
        int modePressed;
        std::vector<float> drag;
        int modeAfter;
    };
    const Case cases[] = {
        {130.0f, 0, {120.0f, 100.0f, 70.0f}, 0}, // past Still into the gap
        {40.0f, 7, {60.0f, 100.0f, 130.0f}, 7},  // past Nexus, on beyond Still
        {270.0f, 4, {200.0f, 130.0f}, 0},        // an ordinary drag still selects
    };

    for (const auto& c : cases)
    {
        dial->mouseDown (mouseAt (*dial, onCircle (centre, 80.0f, c.pressed)));
        EXPECT_EQ (dial->getSelectedMode(), c.modePressed) << c.pressed;

        for (const auto degrees : c.drag)
            dial->mouseDrag (mouseAt (*dial, onCircle (centre, 80.0f, degrees)));

        EXPECT_EQ (dial->getSelectedMode(), c.modeAfter) << c.pressed;
        dial->mouseUp (mouseAt (*dial, onCircle (centre, 80.0f, c.drag.back())));
    }
}

// The caption's letters sit inside the dial's bounds, which clip them, at the
// editor's smallest, design and largest scales. The dial has its main-page
// size here.
TEST_F (VisionCoreSnapshot, TheCaptionKeepsItsTopRow)
{
    dial->setBounds (0, 0, 280, 320);
    juce::Label* caption = nullptr;

    for (auto* child : dial->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "MORPH MODE")
            caption = label;

    ASSERT_NE (caption, nullptr);

    for (const float scale : {885.0f / 1180.0f, 1.0f, 2.0f})
    {
        // The label on its own, unclipped, at the scale.
        const auto image = drawing (juce::roundToInt ((float) caption->getWidth() * scale),
                                    juce::roundToInt ((float) caption->getHeight() * scale),
                                    [&] (juce::Graphics& g)
                                    {
                                        g.addTransform (juce::AffineTransform::scale (scale));
                                        caption->paintEntireComponent (g, false);
                                    });

        int topRow = -1;
        for (int y = 0; y < image.getHeight() && topRow < 0; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    topRow = y;
                    break;
                }

        ASSERT_GE (topRow, 0) << scale;
        // The dial's top edge, in the label's pixels: nothing may lie above it.
        const float dialTop = -(float) caption->getY() * scale;
        EXPECT_GE ((float) topRow, dialTop) << scale;
    }

    saveForReview (snapshot (*dial), "morph-mode-dial-main");
}

TEST_F (VisionCoreSnapshot, TakesClicksOnlyNearTheCore)
{
    EXPECT_TRUE (dial->hitTest (150 + 146, 150));
    EXPECT_FALSE (dial->hitTest (150 + 147, 150));
    EXPECT_FALSE (dial->hitTest (2, 2));
}

TEST_F (VisionCoreSnapshot, AnimatesOnlyWhileShowing)
{
    dial->timerCallback();
    EXPECT_EQ (dial->getAnimationPhase(), 0.0f);

    tolerateXErrors();
    dial->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    dial->setVisible (true);
    ASSERT_TRUE (dial->isShowing());
    dial->timerCallback();
    EXPECT_FLOAT_EQ (dial->getAnimationPhase(), 0.045f);

    // The swirl moves between ticks; the marks and needle stay put.
    const auto before = snapshot (*dial);
    dial->timerCallback();
    dial->timerCallback();
    const auto after = snapshot (*dial);
    EXPECT_NE (pixelAt (before, onCircle (centre, 0.55f * radius, 200.0f)),
               pixelAt (after, onCircle (centre, 0.55f * radius, 200.0f)));
    dial->removeFromDesktop();
}

// The swirl moves on every tick while the marks, names and needle hold still:
// their picture is made once per mode and only copied while the core turns.
TEST_F (VisionCoreSnapshot, TicksLeaveTheMarksPictureAlone)
{
    tolerateXErrors();
    dial->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    dial->setVisible (true);

    const auto first = snapshot (*dial);
    const int made = dial->getModeMarksRenderCount();
    EXPECT_EQ (made, 1);

    for (int i = 0; i < 4; ++i)
    {
        dial->timerCallback();
        const auto frame = snapshot (*dial);
        EXPECT_EQ (markColour (frame, 7), markColour (first, 7));
    }
    EXPECT_EQ (dial->getModeMarksRenderCount(), made);

    dial->getSlider().setValue (2, juce::sendNotificationSync);
    const auto moved = snapshot (*dial);
    EXPECT_EQ (dial->getModeMarksRenderCount(), made + 1);
    EXPECT_TRUE (isNear (markColour (moved, 2), VisionCore::getModeColour (2), 16)) << describe (markColour (moved, 2));
    dial->removeFromDesktop();
}

// The marks' picture is copied only within the mark areas: nothing of the
// marks, names or needle may lie outside them, whatever mode is selected, at
// any size or screen scale.
TEST_F (VisionCoreSnapshot, MarkAreasHoldEveryMarkNameAndNeedle)
{
    for (const auto& size : sizes)
    {
        dial->setBounds (0, 0, size.width, size.height);

        for (int mode = 0; mode < 8; ++mode)
        {
            dial->getSlider().setValue (mode, juce::sendNotificationSync);
            EXPECT_EQ (countDrawnOutside (size, dial->getModeMarkAreas(),
                                          [this] (juce::Graphics& g) { dial->paintModeMarks (g); }),
                       0)
                << size.width << " x " << size.height << " at " << size.scale << ", mode " << mode;
        }
    }
}

// A tick repaints the halo's square alone: all the dial draws lies in it but
// for the marks' picture, which a tick leaves as it was.
TEST_F (VisionCoreSnapshot, ATickRepaintsTheHaloSquareWhereAllThatMovesLies)
{
    for (const auto& size : sizes)
    {
        dial->setBounds (0, 0, size.width, size.height);
        juce::RectangleList<int> drawnAreas (dial->getAnimatedArea());
        drawnAreas.add (dial->getModeMarkAreas());

        EXPECT_EQ (countDrawnOutside (size, drawnAreas, [this] (juce::Graphics& g) { dial->paint (g); }), 0)
            << size.width << " x " << size.height << " at " << size.scale;
    }

    tolerateXErrors();
    dial->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    dial->setVisible (true);
    auto* recorder = new RepaintRecorder();
    dial->setCachedComponentImage (recorder); // the dial owns it from here on
    recorder->clear();
    dial->timerCallback();

    EXPECT_FALSE (recorder->wholeComponent);
    EXPECT_EQ (recorder->areas.getBounds(), dial->getAnimatedArea());
    EXPECT_EQ (recorder->areas.getNumRectangles(), 1);

    dial->setCachedComponentImage (nullptr);
    dial->removeFromDesktop();
}

TEST_F (VisionCoreSnapshot, PaletteFollowsTheParameters)
{
    // A heart pixel changes colour when the macros and effects change, though no
    // shape moves.
    const auto heart = [&] { return pixelAt (snapshot (*dial), centre.translated (0.0f, -0.45f * radius)); };
    const auto before = heart();

    for (const char* id : {"warmth", "space", "motion", "depth", "tone", "glowAmount"})
        parameters->tree.getParameter (id)->setValueNotifyingHost (0.0f);
    parameters->tree.getParameter ("chorus")->setValueNotifyingHost (0.0f);

    EXPECT_NE (heart(), before);
}

} // namespace
