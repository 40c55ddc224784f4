// The editor's scaling: one uniform scale centred in any window size, the two
// transforms, where widgets land in window pixels, the size limits at the
// fixed aspect ratio, and the editor's own painting under the transforms.
#include "EditorWindowSupport.h"

#include "editor/VisionCore.h"
#include "editor/pages/MorphPage.h"

namespace
{
using namespace corvessa::test;

struct WindowCase
{
    int width, height;
    float scale, left, top; // worked out by hand from the 1180 x 772 design
};

const WindowCase windowCases[] = {
    {885, 579, 0.75f, 0.0f, 0.0f},  // the minimum
    {2360, 1544, 2.0f, 0.0f, 0.0f}, // the maximum
    {1770, 1158, 1.5f, 0.0f, 0.0f},
    {1500, 772, 1.0f, 160.0f, 0.0f},          // wider than the design: bars left and right
    {1180, 1000, 1.0f, 0.0f, 114.0f},         // taller: bars above and below
    {1000, 1000, 0.847458f, 0.0f, 172.8814f}, // both: 1000 / 1180 wins
    {1180, 772, 1.0f, 0.0f, 0.0f},
};

// A rectangle given in design units (or main-space units, 52 below) as it
// should appear in window pixels.
juce::Rectangle<float> inWindow (const WindowCase& c, juce::Rectangle<float> r, bool mainSpace)
{
    const float yOffset = mainSpace ? 52.0f : 0.0f;
    return {c.left + r.getX() * c.scale, c.top + (r.getY() + yOffset) * c.scale, r.getWidth() * c.scale,
            r.getHeight() * c.scale};
}

void expectPlaced (const juce::Component& widget, juce::Rectangle<float> expected, const std::string& what)
{
    const auto actual = widget.getBoundsInParent().toFloat();
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0f) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0f) << what;
    EXPECT_NEAR (actual.getRight(), expected.getRight(), 1.0f) << what;
    EXPECT_NEAR (actual.getBottom(), expected.getBottom(), 1.0f) << what;
}

class EditorScaling : public EditorWindowTest
{
};

TEST_F (EditorScaling, ScalesUniformlyAndCentresTheDesignInEveryWindowSize)
{
    for (const auto& c : windowCases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        editor->setSize (c.width, c.height);

        EXPECT_NEAR (editor->getGuiScale(), c.scale, 1.0e-5f);

        const auto content = editor->getGuiContentBounds();
        EXPECT_NEAR (content.getX(), c.left, 1.0e-3f);
        EXPECT_NEAR (content.getY(), c.top, 1.0e-3f);
        EXPECT_NEAR (content.getWidth(), 1180.0f * c.scale, 1.0e-3f);
        EXPECT_NEAR (content.getHeight(), 772.0f * c.scale, 1.0e-3f);

        // The design transform takes the design's corners to the content's;
        // the main transform starts 52 design units lower.
        juce::Point<float> p (1180.0f, 772.0f);
        editor->getGuiTransform().transformPoint (p.x, p.y);
        EXPECT_NEAR (p.x, content.getRight(), 1.0e-3f);
        EXPECT_NEAR (p.y, content.getBottom(), 1.0e-3f);

        juce::Point<float> m (0.0f, 0.0f);
        editor->getMainGuiTransform().transformPoint (m.x, m.y);
        EXPECT_NEAR (m.x, c.left, 1.0e-3f);
        EXPECT_NEAR (m.y, c.top + 52.0f * c.scale, 1.0e-3f);

        expectPlaced (Access::tab (*editor, 3), inWindow (c, {455, 15, 132, 30}, false), "Env tab");
        expectPlaced (Access::fluxOrb (*editor), inWindow (c, {18, 55, 450, 390}, true), "Flux orb");
        expectPlaced (Access::performanceButton (*editor, 3), inWindow (c, {980, 32, 92, 27}, true), "ULTRA SAVER");
        expectPlaced (Access::knob (*editor, corvessa::glowKnob), inWindow (c, {309, 514, 72, 82}, true), "GLOW");
        expectPlaced (Access::outputSlider (*editor), inWindow (c, {784, 642, 52, 52}, true), "output");
        expectPlaced (*Access::pages (*editor)[5], inWindow (c, {0, 0, 1180, 720}, true), "Matrix page");
        expectPlaced (Access::aboutOverlay (*editor), {0.0f, 0.0f, (float) c.width, (float) c.height}, "About");
    }
}

TEST_F (EditorScaling, SizeLimitsKeepTheAspectRatio)
{
    auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1180.0 / 772.0);
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 772);

    struct Request
    {
        int width, height, expectedWidth, expectedHeight;
    };

    for (const auto& r : {Request{400, 300, 885, 579}, Request{5000, 4000, 2360, 1544}, Request{1180, 772, 1180, 772},
                          Request{1770, 1158, 1770, 1158}})
    {
        editor->setBoundsConstrained ({0, 0, r.width, r.height});
        EXPECT_EQ (editor->getWidth(), r.expectedWidth) << r.width << "x" << r.height;
        EXPECT_EQ (editor->getHeight(), r.expectedHeight) << r.width << "x" << r.height;
    }

    // Any request ends inside the limits at the design's proportions.
    for (const auto& size : {juce::Point<int> (2000, 1000), juce::Point<int> (900, 1400), juce::Point<int> (100, 5000)})
    {
        editor->setBoundsConstrained ({0, 0, size.x, size.y});
        const int w = editor->getWidth(), h = editor->getHeight();
        EXPECT_TRUE (w >= 885 && w <= 2360 && h >= 579 && h <= 1544) << w << "x" << h;
        EXPECT_NEAR ((double) w / (double) h, 1180.0 / 772.0, 0.005) << w << "x" << h;
    }
}

//==============================================================================
// The editor's own drawing (without its children), at a window size.
class EditorPainting : public EditorWindowTest
{
protected:
    juce::Image paintEditor (int width, int height)
    {
        editor->setSize (width, height);
        return drawing (width, height, [this] (juce::Graphics& g) { editor->paint (g); });
    }
};

TEST_F (EditorPainting, BackgroundFillsTheBarsAndTheTabStripFollowsTheDesign)
{
    // 1500 x 772: the design starts 160 pixels in. The strip's panel spans
    // design x 24..1156 at y 8..52, so window x 184..1316.
    const auto image = paintEditor (1500, 772);
    saveForReview (image, "editor-letterboxed");

    const auto bar = image.getPixelAt (80, 30), strip = image.getPixelAt (260, 30);
    const auto outside = image.getPixelAt (170, 30);
    EXPECT_TRUE (isNear (bar, outside, 3)) << describe (bar) << describe (outside);
    EXPECT_FALSE (isNear (strip, outside, 3)) << describe (strip) << describe (outside);

    // The gradient runs from (6, 16, 28) in the top-left corner to (8, 24, 28) in the bottom-right.
    EXPECT_TRUE (isNear (image.getPixelAt (0, 0), juce::Colour (6, 16, 28), 2)) << describe (image.getPixelAt (0, 0));
    EXPECT_TRUE (isNear (image.getPixelAt (1499, 771), juce::Colour (8, 24, 28), 2))
        << describe (image.getPixelAt (1499, 771));
}

TEST_F (EditorPainting, MainPageBackdropAndOutputMeterOnlyOnTheMainPage)
{
    // Above the Flux orb's centre (243, 100 in main space) lies the lit upper
    // part of the raised backdrop; the output level bar runs from main x 851
    // for 78 v units at y 660..668.
    automate ("output", 1.0f);
    const juce::Point<int> backdrop (243, 152), meter (921, 716);

    const auto mainFull = paintEditor (1180, 772);
    saveForReview (mainFull, "editor-main-backdrop");
    automate ("output", 0.0f);
    const auto mainSilent = paintEditor (1180, 772);

    editor->setActivePage (Page::engine);
    const auto engine = paintEditor (1180, 772);

    const auto raised = mainFull.getPixelAt (backdrop.x, backdrop.y);
    const auto plain = engine.getPixelAt (backdrop.x, backdrop.y);
    EXPECT_GT (brightness (raised), brightness (plain) + 8) << describe (raised) << describe (plain);

    const auto lit = mainFull.getPixelAt (meter.x, meter.y);
    EXPECT_GT (lit.getGreen(), 180) << describe (lit);
    EXPECT_LT (brightness (mainSilent.getPixelAt (meter.x, meter.y)), 40)
        << describe (mainSilent.getPixelAt (meter.x, meter.y));
    EXPECT_LT (brightness (engine.getPixelAt (meter.x, meter.y)), 40);
}

// On the Morph page a tick repaints the flow drawing alone, and the editor
// leaves its background there to the page's opaque picture: that repaint must
// still set every pixel, to what a full repaint shows, at whole-pixel scales
// (where the picture is opaque) and between them (where the editor paints).
TEST_F (EditorPainting, AMorphTickSetsEveryPixelOfTheFlowArea)
{
    editor->setActivePage (Page::morph);
    auto& morph = *dynamic_cast<corvessa::MorphPage*> (Access::pages (*editor)[1]);

    for (const auto& [width, height] : {std::pair<int, int>{1180, 772}, {2360, 1544}, {885, 579}})
    {
        SCOPED_TRACE (width);
        editor->setSize (width, height);
        const auto full = snapshot (*editor);
        const auto flow = (morph.getFlowRepaintArea() + morph.getPosition())
                              .toFloat()
                              .transformedBy (morph.getTransform())
                              .getSmallestIntegerContainer();
        EXPECT_EQ (morph.getOpaqueAreaInParent (1.0f).isEmpty(), width == 885);

        // Whatever was there before the tick must not show through.
        auto ticked = full.createCopy();
        {
            juce::Graphics g (ticked);
            g.setColour (juce::Colours::magenta);
            g.fillRect (flow);
            g.reduceClipRegion (flow);
            editor->paintEntireComponent (g, true);
        }

        // Only strokes cut by the repaint's edge blend its outermost pixels a
        // little otherwise than a full repaint does.
        int magenta = 0;

        for (int y = flow.getY(); y < flow.getBottom(); ++y)
            for (int x = flow.getX(); x < flow.getRight(); ++x)
                magenta += ticked.getPixelAt (x, y) == juce::Colours::magenta ? 1 : 0;

        EXPECT_EQ (magenta, 0);
        EXPECT_TRUE (samePixels (full.getClippedImage (flow.reduced (1)), ticked.getClippedImage (flow.reduced (1))));
    }
}

// On the main page a dial's tick repaints the halo's square alone: what the
// window then shows must be what a full repaint at the new phase shows, at
// whole-pixel scales and between them.
TEST_F (EditorPainting, ADialTickLeavesTheMainPageAsAFullRepaintShowsIt)
{
    auto& dial = Access::visionCore (*editor);
    tolerateXErrors();
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    ASSERT_TRUE (dial.isShowing());

    for (const auto& [width, height] : {std::pair<int, int>{1180, 772}, {2360, 1544}, {885, 579}})
    {
        SCOPED_TRACE (width);
        editor->setSize (width, height);

        for (const int ticks : {1, 7, 40})
        {
            SCOPED_TRACE (ticks);
            const auto before = snapshot (*editor);

            for (int i = 0; i < ticks; ++i)
                dial.timerCallback();

            const auto repainted = (dial.getAnimatedArea() + dial.getPosition()).transformedBy (dial.getTransform());

            auto ticked = before.createCopy();
            {
                juce::Graphics g (ticked);
                g.reduceClipRegion (repainted);
                editor->paintEntireComponent (g, true);
            }

            EXPECT_TRUE (samePixels (snapshot (*editor), ticked));
        }
    }

    editor->removeFromDesktop();
}

TEST (OutputReadout, DecibelsFromTheLevelParameter)
{
    struct Case
    {
        float value;
        const char* text;
    };

    for (const auto& c :
         {Case{1.0f, "3.0 dB"}, Case{36.0f / 39.0f, "0.0 dB"}, Case{0.923f, "0.0 dB"}, Case{0.5f, "-16.5 dB"},
          Case{0.001f, "-36.0 dB"}, Case{0.0f, "-\xe2\x88\x9e dB"}, Case{-0.2f, "-\xe2\x88\x9e dB"}})
        EXPECT_EQ (corvessa::formatOutputLevel (c.value), juce::String (juce::CharPointer_UTF8 (c.text))) << c.value;
}

} // namespace
