// The page knob drawn into images: the value arc's extent, the pointer, the
// live modulation arc and its thresholds, the disabled alphas, the type
// selectors' position dots, and the layout of captions and knob area.
#include "EditorTestSupport.h"

#include "editor/PageKnob.h"
#include "editor/pages/PageFrame.h"
#include "support/ParameterTreeHost.h"

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace pageKnobSnapshotTest
{

namespace
{
using namespace corvessa;
using namespace corvessa::test;

const juce::Colour accent (255, 80, 40);

// A 100 x 130 knob: captions take 16 rows above and 15 below, so the slider
// is (2, 18, 96, 95), S = 88, the centre (50, 65.5) and the track radius 0.37 S.
const juce::Point<float> centre (50.0f, 65.5f);
constexpr float size = 88.0f;
constexpr float trackRadius = 0.37f * size;

bool isAccent (juce::Colour c) { return c.getRed() > 150 && c.getRed() > c.getGreen() + 60; }
bool isViolet (juce::Colour c) { return c.getBlue() > c.getGreen() + 30 && c.getBlue() > c.getRed() + 10; }

class PageKnobSnapshot : public EditorTest
{
protected:
    juce::Image paintAt (double value, float modulation = 0.0f, bool enabled = true)
    {
        knob.getSlider().setValue (value, juce::sendNotificationSync);
        knob.setModulationAmount (modulation);
        knob.setEnabled (enabled);
        return snapshot (knob);
    }

    PageKnob knob{"Cutoff", accent, PageKnob::percent};

    void SetUp() override { knob.setBounds (0, 0, 100, 130); }
};

TEST_F (PageKnobSnapshot, GeometryFollowsTheSliderBounds)
{
    EXPECT_EQ (knob.getSlider().getBounds(), juce::Rectangle<int> (2, 18, 96, 95));
}

TEST_F (PageKnobSnapshot, ValueArcRunsFromTheScaleStartToThePosition)
{
    // The core stroke is 3.6 wide with round caps: it reaches 1.8 beyond each end.
    const float cap = degreesFor (1.8f, trackRadius), pixel = degreesFor (1.0f, trackRadius);

    for (const double value : {0.25, 0.5, 0.9})
    {
        const auto image = paintAt (value);
        saveForReview (image, "page-knob-" + juce::String (value));
        const auto extent = extentOnCircle (image, centre, trackRadius, 100.0f, 440.0f, isAccent);
        ASSERT_TRUE (extent.has_value()) << value;
        EXPECT_NEAR (extent->first, 132.0f - cap, pixel) << value;
        EXPECT_NEAR (extent->last, 132.0f + 276.0f * (float) value + cap, pixel) << value;
    }

    EXPECT_FALSE (extentOnCircle (paintAt (0.0), centre, trackRadius, 100.0f, 440.0f, isAccent).has_value());
}

TEST_F (PageKnobSnapshot, PointerShowsThePosition)
{
    struct Case
    {
        double value;
        float degrees;
    };

    // The pointer runs from 0.18 to 0.78 of 0.25 S; its middle is 10.6 from the centre.
    for (const auto& c : {Case{0.0, 132.0f}, Case{0.5, 270.0f}, Case{1.0, 408.0f}})
    {
        const auto image = paintAt (c.value);
        EXPECT_GT (brightness (pixelAt (image, onCircle (centre, 10.6f, c.degrees))), 180) << c.value;
        EXPECT_LT (brightness (pixelAt (image, onCircle (centre, 10.6f, c.degrees + 90.0f))), 100) << c.value;
    }
}

TEST_F (PageKnobSnapshot, ModulationArcRunsFromThePositionByTheAmount)
{
    const float cap = degreesFor (2.0f, trackRadius), pixel = degreesFor (1.0f, trackRadius);

    const auto up = paintAt (0.5, 0.25f);
    saveForReview (up, "page-knob-modulated");
    const auto rising = extentOnCircle (up, centre, trackRadius, 100.0f, 440.0f, isViolet);
    ASSERT_TRUE (rising.has_value());
    EXPECT_NEAR (rising->last, 270.0f + 0.25f * 276.0f + cap, pixel);
    EXPECT_GE (rising->first, 270.0f - cap - pixel);

    // Downwards the arc is pale lilac, drawn back over the value arc.
    const auto down = paintAt (0.5, -0.25f);
    const auto lilacAt = pixelAt (down, onCircle (centre, trackRadius, 230.0f));
    EXPECT_GT (lilacAt.getBlue(), pixelAt (paintAt (0.5, 0.0f), onCircle (centre, trackRadius, 230.0f)).getBlue() + 60)
        << describe (lilacAt);
}

TEST_F (PageKnobSnapshot, SmallOrEmptyModulationDrawsNothing)
{
    const auto plain = paintAt (0.5, 0.0f);
    EXPECT_TRUE (samePixels (plain, paintAt (0.5, 0.003f)));

    const auto full = paintAt (1.0, 0.0f);
    EXPECT_TRUE (samePixels (full, paintAt (1.0, 0.5f))); // the arc would be empty at the end of the scale
}

TEST_F (PageKnobSnapshot, DisabledKnobDimsItsArcAndPointer)
{
    const auto arcPoint = onCircle (centre, trackRadius, 200.0f);
    const auto pointerPoint = onCircle (centre, 10.6f, 270.0f);
    const auto enabled = paintAt (0.5, 0.0f, true);
    const auto disabled = paintAt (0.5, 0.0f, false);

    EXPECT_GT (pixelAt (enabled, arcPoint).getRed(), pixelAt (disabled, arcPoint).getRed() + 80);
    EXPECT_GT (brightness (pixelAt (enabled, pointerPoint)), brightness (pixelAt (disabled, pointerPoint)) + 80);
    EXPECT_EQ (knob.getSlider().getBounds(), juce::Rectangle<int> (2, 18, 96, 95)); // same layout
}

TEST_F (PageKnobSnapshot, TypeSelectorsMarkTheSelectedPosition)
{
    PageKnob selector ("Type", accent, PageKnob::reverbType);
    selector.setBounds (0, 0, 100, 130);
    selector.getSlider().setRange (0.0, 5.0, 1.0);
    selector.getSlider().setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (selector.getValueText(), "HALL");

    const auto image = snapshot (selector);
    saveForReview (image, "page-knob-reverb-type");
    const float dotRadius = trackRadius + 7.0f;

    for (int i = 0; i <= 5; ++i)
    {
        const auto dot = pixelAt (image, onCircle (centre, dotRadius, 132.0f + 276.0f * (float) i / 5.0f));

        if (i == 2)
            EXPECT_TRUE (isNear (dot, accent, 30)) << describe (dot);
        else
            EXPECT_FALSE (isAccent (dot)) << i << " " << describe (dot);
    }
}

TEST_F (PageKnobSnapshot, ReadoutFollowsTheValue)
{
    EXPECT_EQ (knob.getValueText(), "50%"); // a new knob, before any attachment

    PageKnob decimal ("Amount", accent, PageKnob::decimal);
    EXPECT_EQ (decimal.getValueText(), "0.50");

    knob.getSlider().setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (knob.getValueText(), "25%");
}

//==============================================================================
TEST_F (PageKnobSnapshot, TuningKnobsSitFiveRowsLower)
{
    for (const char* name : {"Coarse", "Fine"})
    {
        PageKnob tuning (name, accent, PageKnob::semitones);
        tuning.setBounds (0, 0, 100, 130);
        const auto other = knob.getSlider().getBounds(), shifted = tuning.getSlider().getBounds();
        EXPECT_EQ (shifted.getY(), other.getY() + 5) << name;
        EXPECT_EQ (shifted.getHeight(), other.getHeight() - 5) << name;
        EXPECT_EQ (shifted.getWidth(), other.getWidth()) << name;
    }
}

TEST_F (PageKnobSnapshot, CompactLayoutCentresASquareKnob)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> slider;
    };

    // Area between the captions: (0, 16, w, h - 31); side = min(w - 4, h - 31 - 2).
    const Case cases[] = {
        {100, 130, {2, 17, 96, 96}}, // area 100 x 99: the width decides
        {120, 90, {32, 17, 57, 57}}, // area 120 x 59: the height decides
        {4, 40, {2, 20, 0, 0}},      // too narrow: an empty square in the middle
    };

    for (const auto& c : cases)
    {
        PageKnob compact ("Rate", accent, PageKnob::rate);
        compact.setCompactLayout (true);
        compact.setBounds (0, 0, c.width, c.height);
        EXPECT_EQ (compact.getSlider().getBounds(), c.slider) << c.width << " x " << c.height;
    }
}

//==============================================================================
// A knob bound through the page frame's attachments takes the parameter's
// range and value, and the modulation threshold holds for its setter.
TEST_F (PageKnobSnapshot, BoundKnobReadsTheParameter)
{
    ParameterTreeHost plugin;
    auto* parameter = plugin.tree.getParameter ("cutoff");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (12500.0f));

    PageKnob cutoff ("Cutoff", accent, PageKnob::frequency);
    PageAttachments attachments (plugin.tree);
    attachments.attach (cutoff, "cutoff");

    EXPECT_EQ (cutoff.getValueText(), "12.5 kHz");
    EXPECT_DOUBLE_EQ (cutoff.getSlider().getMaximum(), 20000.0);

    cutoff.setModulationAmount (0.2f);
    cutoff.setModulationAmount (0.2004f);
    EXPECT_EQ (cutoff.getModulationAmount(), 0.2f);
    cutoff.setModulationAmount (1.7f);
    EXPECT_EQ (cutoff.getModulationAmount(), 1.0f);
}

} // namespace
} // namespace pageKnobSnapshotTest
