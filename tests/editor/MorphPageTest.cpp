// The Morph page: modules, flow display and controls where the layout puts
// them, every control bound, the status line per morph mode and the toggle
// texts, the flow phase advancing only while the page is shown, and the flow
// drawing staying inside its area.
#include "EditorPageSupport.h"

#include "editor/pages/MorphPage.h"
#include "processor/PluginProcessor.h"

#include <map>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace morphPageTest
{

namespace
{
using namespace corvessa;
using namespace corvessa::test;

class MorphPageTest : public PageTest<MorphPage>
{
protected:
    // Puts the page on the desktop as a temporary window, because in JUCE a component counts as
    // showing only on a peer or inside a showing parent, so setVisible alone would leave isShowing
    // false.
    void show()
    {
        tolerateXErrors();
        page->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        page->setVisible (true);
        // A fatal assertion in this helper only returns from show(), so the calling test carries
        // on even when the page failed to show.
        ASSERT_TRUE (page->isShowing());
    }
};

// The knobs' parameter ids, eleven in all: the layout table below lists these plus the two boxes
// and two toggles.
const juce::StringArray knobIds{"auraAmount",      "auraMorph",        "auraRate",        "harmonicGlowAmount",
                                "harmonicTilt",    "airTextureAmount", "airTextureColor", "internalMotion1",
                                "internalMotion2", "internalMotion3",  "slowDriftAmount"};

TEST_F (MorphPageTest, ModulesAndControlsSitWhereTheLayoutPutsThem)
{
    makePage();

    // Keyed by the module enum, so a failing line prints the module as its number.
    const std::map<MorphPage::Module, juce::Rectangle<int>> modules{
        {MorphPage::architecture, {18, 18, 1144, 244}},    {MorphPage::auraLayer, {18, 274, 420, 190}},
        {MorphPage::harmonicGlow, {448, 274, 330, 190}},   {MorphPage::airTexture, {788, 274, 374, 190}},
        {MorphPage::internalMotion, {18, 476, 1144, 226}},
    };
    for (const auto& [module, bounds] : modules)
        EXPECT_EQ (page->getModuleArea (module), bounds) << module;

    EXPECT_EQ (page->getFlowDisplayArea(), juce::Rectangle<int> (264, 60, 652, 190));
    EXPECT_EQ (page->getStatusLabel().getBounds(), juce::Rectangle<int> (936, 124, 212, 48));

    const std::map<juce::String, juce::Rectangle<int>> controls{
        {"morphMode", {42, 73, 192, 26}},          {"infinite", {46, 123, 184, 26}},
        {"breathe", {46, 159, 184, 26}},           {"auraCharacter", {946, 73, 192, 26}},
        {"auraAmount", {43, 314, 118, 140}},       {"auraMorph", {169, 314, 118, 140}},
        {"auraRate", {295, 314, 118, 140}},        {"harmonicGlowAmount", {483, 314, 126, 140}},
        {"harmonicTilt", {617, 314, 126, 140}},    {"airTextureAmount", {845, 314, 126, 140}},
        {"airTextureColor", {979, 314, 126, 140}}, {"internalMotion1", {278, 516, 150, 176}},
        {"internalMotion2", {436, 516, 150, 176}}, {"internalMotion3", {594, 516, 150, 176}},
        {"slowDriftAmount", {752, 516, 150, 176}},
    };
    // Fifteen entries, the knobs plus morphMode, auraCharacter, infinite and breathe. A knob the
    // page gains without a place in this table makes the count differ.
    EXPECT_EQ (controls.size(), (size_t) (MorphPage::numKnobs + 4));

    for (const auto& [id, bounds] : controls)
    {
        // findControl looks a control up by its parameter id and gives nullptr when there is none.
        // The ASSERT then ends the whole test, because the next line would dereference it.
        const auto* widget = page->findControl (id);
        ASSERT_NE (widget, nullptr) << id;
        EXPECT_EQ (widget->getBounds(), bounds) << id;
        EXPECT_TRUE (widget->isVisible()) << id;
    }
}

TEST_F (MorphPageTest, ControlsAreBoundToTheirParameters)
{
    set ("auraCharacter", 2.0f);
    makePage();

    for (const auto& id : knobIds)
    {
        auto& slider = control<PageKnob> (id.toRawUTF8()).getSlider();
        auto* parameter = processor->apvts.getParameter (id);
        // The host sets a normalised 0.25. The slider works in the parameter's own units, so it
        // must show convertFrom0to1 (0.25).
        parameter->setValueNotifyingHost (0.25f);
        EXPECT_NEAR (slider.getValue(), parameter->convertFrom0to1 (0.25f), 1.0e-4) << id;

        // The other direction: the slider's minimum must come back to the parameter as normalised
        // 0.
        slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
        EXPECT_NEAR (parameter->getValue(), 0.0f, 1.0e-6f) << id;
    }

    struct Box
    {
        const char* id;
        juce::StringArray items;
    };
    for (const auto& b : {Box{"morphMode", {"Still", "Drift", "Flow", "Bloom", "Orbit", "Ripple", "Shimmer", "Nexus"}},
                          Box{"auraCharacter", {"Octave Halo", "Subharmonic Veil", "Third Prism", "Fifth Radiance"}}})
    {
        auto& box = control<juce::ComboBox> (b.id);
        ASSERT_EQ (box.getNumItems(), b.items.size()) << b.id;
        for (int i = 0; i < b.items.size(); ++i)
            EXPECT_EQ (box.getItemText (i), b.items[i]) << b.id;

        // Item ids start at 1, so id 2 is the second choice and is stored as index 1.0.
        box.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (raw (b.id), 1.0f) << b.id;
    }

    // The third character was selected before the page was built.
    set ("auraCharacter", 2.0f);
    // Raw index 2 is shown as item id 3. The box follows the host after construction as well.
    EXPECT_EQ (control<juce::ComboBox> ("auraCharacter").getSelectedId(), 3);

    // Both toggles click on their own, light when the host sets 1 and write 0 when turned off.
    for (const char* id : {"infinite", "breathe"})
    {
        auto& button = control<juce::TextButton> (id);
        EXPECT_EQ (button.getComponentID(), "effect-toggle");
        EXPECT_TRUE (button.getClickingTogglesState());
        set (id, 1.0f);
        EXPECT_TRUE (button.getToggleState()) << id;
        button.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (raw (id), 0.0f) << id;
    }
}

// The aura rate at its top, where the knob's placeholder lands when bound.
TEST_F (MorphPageTest, KnobsReadTheirParameterFromTheStart)
{
    set ("auraRate", 0.22f);
    makePage();
    EXPECT_EQ (control<PageKnob> ("auraRate").getValueText(), juce::String ("0.220 Hz"));

    for (const auto& id : knobIds)
    {
        auto& knob = control<PageKnob> (id.toRawUTF8());
        // Each knob's text must equal its own formatting of its slider's value, so no knob is left
        // with text from before it was bound.
        EXPECT_EQ (knob.getValueText(), knob.formatValue (knob.getSlider().getValue())) << id;
    }
}

TEST_F (MorphPageTest, StatusDescribesTheModeAndTogglesNameTheirState)
{
    // Indexed by morph mode: entry n describes raw mode n.
    const char* const expected[] = {
        "STILL | STABLE MORPH FIELD",       "DRIFT | SLOW ORGANIC MOVEMENT",   "FLOW | CONTINUOUS FORWARD MOTION",
        "BLOOM | EXPANDING HARMONIC FIELD", "ORBIT | CYCLICAL SPATIAL MOTION", "RIPPLE | PHASED RESONANT MOVEMENT",
        "SHIMMER | BRIGHT AIRY EVOLUTION",  "NEXUS | FULL MULTI-LAYER MORPH",
    };

    // Mode 3 gives expected[3] ("BLOOM ..."), with infinite on and breathe off, which the toggle
    // texts then name.
    set ("morphMode", 3.0f);
    set ("infinite", 1.0f);
    set ("breathe", 0.0f);
    makePage();
    EXPECT_EQ (page->getStatusText(), expected[3]);
    EXPECT_EQ (control<juce::TextButton> ("infinite").getButtonText(), "INFINITE ON");
    EXPECT_EQ (control<juce::TextButton> ("breathe").getButtonText(), "BREATHE");

    for (int mode = 0; mode < 8; ++mode)
    {
        set ("morphMode", (float) mode);
        page->updateArchitectureStatus();
        EXPECT_EQ (page->getStatusText(), expected[mode]);
    }

    // The line is written only when the mode changes; the toggle texts every time.
    page->getStatusLabel().setText ("kept", juce::dontSendNotification);
    // The loop left the mode at 7 and these sets keep it there, so the status line keeps "kept"
    // while both toggle texts are rewritten.
    set ("infinite", 0.0f);
    set ("breathe", 1.0f);
    page->updateArchitectureStatus();
    EXPECT_EQ (page->getStatusText(), "kept");
    EXPECT_EQ (control<juce::TextButton> ("infinite").getButtonText(), "INFINITE");
    EXPECT_EQ (control<juce::TextButton> ("breathe").getButtonText(), "BREATHE ON");

    // A real change of mode, 7 to 1, rewrites the line over "kept".
    set ("morphMode", 1.0f);
    page->updateArchitectureStatus();
    EXPECT_EQ (page->getStatusText(), expected[1]);
}

TEST_F (MorphPageTest, FlowAdvancesOnlyWhileShownAndKnobsTakeTheLiveAmounts)
{
    set ("auraRate", 0.1f);
    set ("internalMotion2", 0.5f);
    set ("slowDriftAmount", 0.0f);
    makePage();

    // The page is not showing yet, so a tick leaves the phase at 0.
    page->timerCallback();
    EXPECT_EQ (page->getFlowPhase(), 0.0f);

    show();
    // A value no live amount is expected to match, so the check below shows that the ticks
    // replaced it.
    for (const auto& id : knobIds)
        control<PageKnob> (id.toRawUTF8()).setModulationAmount (-0.77f);
    // Only the ticks below apply this mode, as the RIPPLE status after them shows.
    set ("morphMode", 5.0f);

    // The phase grows by a fixed step per shown tick. With the values set above this is 0.012 +
    // 0.34 * 0.1 + 0.03 * 0.5 = 0.061, and two ticks give 0.122.
    const float step = 0.012f + 0.34f * raw ("auraRate") + 0.03f * raw ("internalMotion2");
    page->timerCallback();
    EXPECT_NEAR (page->getFlowPhase(), step, 1.0e-6f);
    page->timerCallback();
    EXPECT_NEAR (page->getFlowPhase(), 2.0f * step, 1.0e-6f);
    EXPECT_EQ (page->getStatusText(), "RIPPLE | PHASED RESONANT MOVEMENT");

    // Each knob takes the processor's LED amount for its parameter, clamped to [-1, 1].
    for (const auto& id : knobIds)
        EXPECT_NEAR (control<PageKnob> (id.toRawUTF8()).getModulationAmount(),
                     juce::jlimit (-1.0f, 1.0f, processor->getModulationLedAmountForParameter (id)), 0.0005f)
            << id;

    // Takes the page off the desktop before the fixture destroys it.
    page->removeFromDesktop();
}

TEST_F (MorphPageTest, FlowDrawingStaysInItsAreaAndNeedsOne)
{
    makePage();
    // Renders only drawFlowDisplay into a 400 x 300 image, with no page painting around it.
    const auto draw = [&] (juce::Rectangle<int> area)
    { return drawing (400, 300, [&] (juce::Graphics& g) { page->drawFlowDisplay (g, area); }); };

    // An area of zero width or zero height draws nothing at all.
    EXPECT_TRUE (isBlank (draw ({20, 20, 0, 200})));
    EXPECT_TRUE (isBlank (draw ({20, 20, 300, 0})));

    // The panel's shadow reaches 2 below; the waves' glow is clipped to nothing
    // beyond a few units of the area.
    const juce::Rectangle<int> area (40, 40, 300, 190);
    const auto image = draw (area);
    EXPECT_FALSE (isBlank (image));
    // Every pixel more than 5 outside the area must be fully transparent. The ASSERT stops at the
    // first stray pixel instead of reporting thousands.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!area.expanded (5).contains (x, y))
            {
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
            }

    // Keeps an image of the whole page for a person to look over.
    saveForReview (snapshot (*page), "morph-page");
}

} // namespace

// In the editor the flow drawing's still parts (what the editor paints behind
// the page, the page's modules, the panel) are one picture, made again only
// when the panel's settings, the size or the page's visibility change.
TEST_F (MorphPageTest, TheFlowsStillPictureShowsWhatLiesBehindItAndOutlivesTicks)
{
    // Paints an opaque gradient, as the editor paints its background.
    struct Backdrop : juce::Component
    {
        // An opaque diagonal gradient, so any mismatch with what lies behind the flow shows up as
        // a colour error.
        void paint (juce::Graphics& g) override
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (6, 16, 28), 0.0f, 0.0f, juce::Colour (60, 24, 28),
                                                     (float) getWidth(), (float) getHeight(), false));
            g.fillAll();
        }
    };

    // Scale 2 checks that the still picture is made at the device scale and not stretched from
    // scale 1.
    for (const float scale : {1.0f, 2.0f})
    {
        Backdrop editor;
        // 52 units of editor above the page's 720, matching the translation given to the page
        // below.
        editor.setSize (juce::roundToInt (1180 * scale), juce::roundToInt (772 * scale));
        makePage();
        editor.addAndMakeVisible (*page);
        page->setTransform (juce::AffineTransform::scale (scale).translated (0.0f, 52.0f * scale));

        // This snapshot goes through the page's cached still picture. made counts how often that
        // picture has been rendered so far.
        const auto painted = snapshot (editor);
        const int made = page->getFlowBackdropRenderCount();

        // The same layers painted one over the other, without the flattening.
        const auto layered = drawing (editor.getWidth(), editor.getHeight(),
                                      [&] (juce::Graphics& g)
                                      {
                                          // The same order as in the editor: background, then the
                                          // page's transform, its modules and the flow panel.
                                          editor.paint (g);
                                          g.addTransform (page->getTransform());
                                          page->paintModules (g);
                                          page->drawFlowDisplay (g, page->getFlowDisplayArea());
                                      });
        // The flow's repaint area is mapped from page coordinates into editor pixels, and only
        // that region is compared.
        const auto flow =
            (page->getFlowRepaintArea().toFloat().transformedBy (page->getTransform())).getSmallestIntegerContainer();
        int largest = 0;

        for (int y = flow.getY(); y < flow.getBottom(); ++y)
            for (int x = flow.getX(); x < flow.getRight(); ++x)
            {
                const auto p = painted.getPixelAt (x, y), q = layered.getPixelAt (x, y);
                largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()),
                                      std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()));
            }

        // At most 2 per colour channel, allowing for rounding where the picture is flattened.
        EXPECT_LE (largest, 2) << scale;

        // Ticks move only the animation; a new panel brightness makes it anew.
        for (int i = 0; i < 3; ++i)
            snapshot (editor);
        // Three more paints reuse the picture: the count does not move.
        EXPECT_EQ (page->getFlowBackdropRenderCount(), made);
        set ("auraAmount", 0.9f);
        snapshot (editor);
        EXPECT_EQ (page->getFlowBackdropRenderCount(), made + 1);
        set ("auraAmount", 0.18f);

        // Detaches the page from this pass's backdrop, which goes out of scope at the end of the
        // loop body while the page is still held by the fixture.
        editor.removeChildComponent (page.get());
    }
}
} // namespace morphPageTest
