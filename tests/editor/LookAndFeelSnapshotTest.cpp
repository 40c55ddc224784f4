// Button faces and popup items of the two module-wide look-and-feels, drawn
// into images: the face follows the component identifier and the toggle
// state, the effect lamp, tab underline and switch pill sit where the faces
// put them, and favourites are tinted in popup lists.
#include "EditorTestSupport.h"

#include "editor/HalvaneLookAndFeel.h"

namespace
{
using namespace corvessa;
using namespace corvessa::test;

class ButtonFaceSnapshot : public EditorTest
{
protected:
    juce::Image paint (const juce::String& componentId, bool on, int width = 120, int height = 36)
    {
        juce::TextButton button ("Label");
        button.setComponentID (componentId);
        button.setToggleState (on, juce::dontSendNotification);
        button.setLookAndFeel (&halvaneButtonLookAndFeel);
        button.setBounds (0, 0, width, height);
        auto image = snapshot (button);
        button.setLookAndFeel (nullptr);
        return image;
    }
};

TEST_F (ButtonFaceSnapshot, EffectToggleLampShowsTheState)
{
    // B is the bounds inset by 0.8: the lamp sits 16 left of B's right edge.
    const juce::Point<float> lamp (120.0f - 0.8f - 16.0f, 18.0f);
    const auto on = paint ("effect-toggle", true);
    saveForReview (on, "effect-toggle-on");

    EXPECT_TRUE (isNear (pixelAt (on, lamp), juce::Colour (64, 236, 214), 20)) << describe (pixelAt (on, lamp));
    EXPECT_LT (pixelAt (paint ("effect-toggle", false), lamp).getGreen(), 100);

    // Without the identifier there is no lamp and no accent.
    const auto plain = paint ("", true);
    EXPECT_LT (saturation (pixelAt (plain, lamp)), 20) << describe (pixelAt (plain, lamp));
    EXPECT_LT (saturation (pixelAt (paint ("unknown-style", true), lamp)), 20);
}

TEST_F (ButtonFaceSnapshot, ActionFacesCarryTheirAccentRings)
{
    // Near the top-left corner the body's gradient starts in the accent, over
    // the accent rings.
    const juce::Point<float> ring (6.0f, 6.0f);
    const auto primary = pixelAt (paint ("primary-action", false), ring);
    const auto secondary = pixelAt (paint ("secondary-action", false), ring);
    const auto plain = pixelAt (paint ("", false), ring);

    EXPECT_GT (primary.getBlue(), primary.getRed() + 40) << describe (primary);
    EXPECT_GT (secondary.getGreen(), secondary.getRed() + 20) << describe (secondary);
    EXPECT_GT (secondary.getGreen(), secondary.getBlue()) << describe (secondary);
    EXPECT_LT (saturation (plain), 15) << describe (plain);
}

TEST_F (ButtonFaceSnapshot, TabUnderlineOnlyWhenOn)
{
    // Underline: from B.x + 10 to B.right - 10, rows B.bottom - 3 .. B.bottom - 1.
    const auto on = paint ("tab-button", true, 132, 30);
    saveForReview (on, "tab-button-on");
    const float underlineY = 30.0f - 0.8f - 2.0f;

    EXPECT_TRUE (isNear (pixelAt (on, {66.0f, underlineY}), juce::Colour (84, 224, 236), 30))
        << describe (pixelAt (on, {66.0f, underlineY}));
    EXPECT_TRUE (isNear (pixelAt (on, {12.0f, underlineY}), juce::Colour (84, 224, 236), 30));
    EXPECT_FALSE (isNear (pixelAt (on, {9.0f, underlineY}), juce::Colour (84, 224, 236), 30));
    EXPECT_LT (pixelAt (paint ("tab-button", false, 132, 30), {66.0f, underlineY}).getGreen(), 80);
}

TEST_F (ButtonFaceSnapshot, ModeSwitchPillSitsInTheActiveWell)
{
    // 160 x 40: B = (0.8, 0.8, 158.4, 38.4); wells 70.2 wide at x 8.8 and 81, from y 5.8.
    // Sample near the top of each well, clear of the centred labels.
    const juce::Point<float> left (30.0f, 9.0f), right (102.0f, 9.0f);
    const auto on = paint ("mode-switch", true, 160, 40);
    const auto off = paint ("mode-switch", false, 160, 40);
    saveForReview (on, "mode-switch-on");

    EXPECT_GT (brightness (pixelAt (on, right)), brightness (pixelAt (on, left)) + 30);
    EXPECT_GT (brightness (pixelAt (off, left)), brightness (pixelAt (off, right)) + 30);

    // The lit pill takes the side's colour: green on the right, blue on the left.
    EXPECT_GT (pixelAt (on, right).getGreen(), pixelAt (on, right).getBlue());
    EXPECT_GT (pixelAt (off, left).getBlue(), pixelAt (off, left).getGreen());
}

TEST_F (ButtonFaceSnapshot, NarrowButtonsStillPaint)
{
    // Wells and pill collapse to nothing; the labels get zero-width areas.
    const auto narrow = paint ("mode-switch", true, 12, 30);
    EXPECT_EQ (narrow.getWidth(), 12);
    EXPECT_EQ (paint ("effect-toggle", true, 20, 12).getWidth(), 20);
}

//==============================================================================
class PopupSnapshot : public EditorTest
{
protected:
    juce::Image item (const juce::String& text, bool highlighted, bool active = true)
    {
        return drawing (
            200, 24,
            [&] (juce::Graphics& g)
            {
                halvaneComboLookAndFeel.drawPopupMenuItem (g, {0, 0, 200, 24}, false, active, highlighted, true, false,
                                                           text, {}, nullptr, nullptr);
            },
            juce::Colours::black);
    }
};

TEST_F (PopupSnapshot, FavouritesAreTintedEvenWhenNotHighlighted)
{
    const auto star = juce::String::fromUTF8 ("\xe2\x98\x85");
    const juce::Point<float> rowEdge (6.0f, 12.0f); // inside the row, left of the text

    const auto favourite = pixelAt (item (star + " Deep Drift", false), rowEdge);
    EXPECT_GT (favourite.getGreen(), favourite.getRed() + 8) << describe (favourite);

    EXPECT_EQ (pixelAt (item ("Deep Drift", false), rowEdge), juce::Colour (0, 0, 0));
    EXPECT_GT (brightness (pixelAt (item ("Deep Drift", true), rowEdge)), 10);

    // Outside the row (its top row of pixels) nothing is drawn.
    EXPECT_EQ (pixelAt (item (star + " Deep Drift", true), {100.0f, 0.5f}), juce::Colour (0, 0, 0));
}

TEST_F (PopupSnapshot, ItemTextIsDrawnAndInactiveItemsAreDimmer)
{
    const auto brightest = [] (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 12; x < 100; ++x)
                best = juce::jmax (best, brightness (image.getPixelAt (x, y)));
        return best;
    };

    const int active = brightest (item ("Deep Drift", false));
    const int inactive = brightest (item ("Deep Drift", false, false));
    EXPECT_GT (active, 150);
    EXPECT_LT (inactive, active - 60);
}

TEST_F (PopupSnapshot, BackgroundDarkensDownwardsWithAFaintOutline)
{
    const auto image =
        drawing (120, 200, [] (juce::Graphics& g) { halvaneComboLookAndFeel.drawPopupMenuBackground (g, 120, 200); });
    const auto top = image.getPixelAt (60, 2), bottom = image.getPixelAt (60, 197), edge = image.getPixelAt (0, 100);

    EXPECT_TRUE (isNear (top, juce::Colour (10, 24, 36), 3)) << describe (top);
    EXPECT_TRUE (isNear (bottom, juce::Colour (5, 12, 20), 3)) << describe (bottom);
    EXPECT_GT (brightness (edge), brightness (image.getPixelAt (3, 100)));
    EXPECT_EQ (halvaneComboLookAndFeel.getPopupMenuFont().getHeight(), 13.0f);
}

} // namespace
