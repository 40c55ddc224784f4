// The Fx page against a real processor: every knob and toggle with its
// caption, readout style, parameter and place, and the performance modes
// greying out what the engine does not run, applied by the timer only while
// the page is shown.
#include "EditorPageSupport.h"

#include "editor/HalvaneLookAndFeel.h"
#include "editor/pages/FxPage.h"

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace fxPageTest
{

namespace
{
using namespace corvessa;
using namespace corvessa::test;

// A component keeps its alpha in 8 bits.
constexpr float alphaStep = 1.0f / 255.0f;

// How a control reacts to the performance modes: 'f' blocked in the saver
// modes, 's' the reverb switch, 't' the reverb type, 'r' the other reverb knobs.
struct KnobRow
{
    const char* caption;
    const char* parameter;
    const char* readsHalfAs; // the readout for the value 0.5
    juce::Rectangle<int> bounds;
    char group;
};

const KnobRow knobTable[] = {
    {"Amount", "chorusAmount", "50%", {30, 82, 173, 117}, 'f'},
    {"Rate", "chorusRate", "0.500 Hz", {207, 82, 173, 117}, 'f'},
    {"Depth", "chorusDepth", "50%", {30, 203, 173, 118}, 'f'},
    {"Mix", "chorusMix", "50%", {207, 203, 173, 118}, 'f'},
    {"Amount", "ensembleAmount", "50%", {414, 82, 114, 117}, 'f'},
    {"Rate", "ensembleRate", "0.500 Hz", {532, 82, 114, 117}, 'f'},
    {"Depth", "ensembleDepth", "50%", {650, 82, 114, 117}, 'f'},
    {"Spread", "ensembleSpread", "50%", {414, 203, 173, 118}, 'f'},
    {"Mix", "ensembleMix", "50%", {591, 203, 173, 118}, 'f'},
    {"Amount", "dimensionAmount", "50%", {798, 82, 114, 117}, 'f'},
    {"Rate", "dimensionRate", "0.500 Hz", {916, 82, 114, 117}, 'f'},
    {"Depth", "dimensionDepth", "50%", {1034, 82, 116, 117}, 'f'},
    {"Spread", "dimensionSpread", "50%", {798, 203, 114, 118}, 'f'},
    {"Tone", "dimensionTone", "50%", {916, 203, 114, 118}, 'f'},
    {"Mix", "dimensionMix", "50%", {1034, 203, 116, 118}, 'f'},
    {"Type", "delayType", "STEREO", {30, 429, 173, 117}, 'f'},
    {"Time", "delayTime", "500 ms", {207, 429, 173, 117}, 'f'},
    {"Feedback", "delayFeedback", "50%", {30, 550, 173, 118}, 'f'},
    {"Mix", "delayMix", "50%", {207, 550, 173, 118}, 'f'},
    {"Type", "reverbType", "ROOM", {414, 429, 114, 117}, 't'},
    {"Amount", "reverbAmount", "50%", {532, 429, 114, 117}, 'r'},
    {"Size", "reverbSize", "50%", {650, 429, 114, 117}, 'r'},
    {"Damp", "reverbDamp", "50%", {414, 550, 173, 118}, 'r'},
    {"Mix", "reverbMix", "50%", {591, 550, 173, 118}, 'r'},
    {"Sparkle", "sparkleAmount", "50%", {798, 429, 85, 117}, 'f'},
    {"Color", "sparkleColor", "50%", {887, 429, 85, 117}, 'f'},
    {"Motion", "sparkleMotion", "50%", {976, 429, 85, 117}, 'f'},
    {"S Mix", "sparkleMix", "50%", {1065, 429, 85, 117}, 'f'},
    {"Glow", "glowAmount", "50%", {798, 550, 85, 118}, 'f'},
    {"Warmth", "glowWarmth", "50%", {887, 550, 85, 118}, 'f'},
    {"Bloom", "glowBloom", "50%", {976, 550, 85, 118}, 'f'},
    {"G Mix", "glowMix", "50%", {1065, 550, 85, 118}, 'f'},
};

struct ToggleRow
{
    const char* text;
    const char* parameter;
    juce::Rectangle<int> bounds;
    char group;
};

const ToggleRow toggleTable[] = {
    {"CHORUS", "chorus", {268, 52, 112, 26}, 'f'},
    {"ENSEMBLE", "ensemble", {652, 52, 112, 26}, 'f'},
    {"DIMENSION", "dimension", {1038, 52, 112, 26}, 'f'},
    {"DELAY", "delayEnabled", {268, 399, 112, 26}, 'f'},
    {"REVERB", "reverb", {652, 399, 112, 26}, 's'},
    {"SPARKLE/GLOW", "sparkleGlowEnabled", {1018, 399, 132, 26}, 'f'},
};

juce::String captionOf (PageKnob& knob)
{
    // A knob's children: the slider, the caption, the readout.
    auto* caption = dynamic_cast<juce::Label*> (knob.getChildComponent (1));
    return caption != nullptr ? caption->getText() : juce::String();
}

class FxPageTest : public EditorTest
{
protected:
    FxPageTest() { processor = std::make_unique<CorvessaAudioProcessor>(); }

    ~FxPageTest() override
    {
        page.reset();
        processor.reset();
    }

    void setNormalised (const juce::String& id, float normalised)
    {
        processor->apvts.getParameter (id)->setValueNotifyingHost (normalised);
    }

    void setMode (int mode) { setNormalised ("performanceMode", mode / 3.0f); }

    FxPage& open()
    {
        page = std::make_unique<FxPage> (*processor);
        page->setBounds (0, 0, 1180, 720);
        return *page;
    }

    // Every control of the page with the restriction group the tables give it.
    template <typename Check> void forEachControl (FxPage& fx, Check check)
    {
        for (int i = 0; i < 6; ++i)
            check (static_cast<juce::Component&> (fx.getToggle (i)), toggleTable[i].group, toggleTable[i].text);

        for (int i = 0; i < 32; ++i)
            check (static_cast<juce::Component&> (fx.getKnob (i)), knobTable[i].group, knobTable[i].parameter);
    }

    std::unique_ptr<CorvessaAudioProcessor> processor;
    std::unique_ptr<FxPage> page;
};

//==============================================================================
TEST_F (FxPageTest, EveryKnobHasItsCaptionStyleParameterAndPlace)
{
    auto& fx = open();

    for (int i = 0; i < 32; ++i)
    {
        const auto& row = knobTable[i];
        SCOPED_TRACE (row.parameter);
        auto& knob = fx.getKnob (i);

        EXPECT_EQ (captionOf (knob), row.caption);
        EXPECT_EQ (knob.formatValue (0.5), row.readsHalfAs);
        EXPECT_EQ (knob.getBounds(), row.bounds);

        // Compact: the knob is a square centred between caption and readout.
        EXPECT_EQ (knob.getSlider().getWidth(), knob.getSlider().getHeight());

        // Bound both ways to its own parameter.
        auto* parameter = processor->apvts.getParameter (row.parameter);
        setNormalised (row.parameter, 0.2f);
        EXPECT_NEAR (knob.getSlider().getValue(), parameter->convertFrom0to1 (0.2f), 1e-4);
        knob.getSlider().setValue (parameter->convertFrom0to1 (0.8f), juce::sendNotificationSync);
        EXPECT_NEAR (parameter->getValue(), 0.8f, 1e-3);
    }

    // The type knobs read their choice by name.
    setNormalised ("delayType", 2.0f / 5.0f);
    setNormalised ("reverbType", 4.0f / 5.0f);
    EXPECT_EQ (fx.getKnob (15).getValueText(), "PING PONG");
    EXPECT_EQ (fx.getKnob (19).getValueText(), "CATHEDRAL");
}

TEST_F (FxPageTest, EveryToggleHasItsTextParameterAndPlace)
{
    auto& fx = open();

    for (int i = 0; i < 6; ++i)
    {
        const auto& row = toggleTable[i];
        SCOPED_TRACE (row.text);
        auto& toggle = fx.getToggle (i);

        EXPECT_EQ (toggle.getButtonText(), row.text);
        EXPECT_EQ (toggle.getComponentID(), "effect-toggle");
        EXPECT_TRUE (toggle.getClickingTogglesState());
        EXPECT_EQ (&toggle.getLookAndFeel(), &halvaneButtonLookAndFeel);
        EXPECT_EQ (toggle.getBounds(), row.bounds);

        for (const bool on : {true, false})
        {
            setNormalised (row.parameter, on ? 1.0f : 0.0f);
            EXPECT_EQ (toggle.getToggleState(), on);
        }

        toggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_GE (processor->apvts.getRawParameterValue (row.parameter)->load(), 0.5f);
    }
}

//==============================================================================
TEST_F (FxPageTest, PerformanceModesGreyOutWhatTheEngineDoesNotRun)
{
    struct Expected
    {
        bool enabled;
        float alpha;
    };
    struct Case
    {
        int mode;
        Expected blockedInSavers, reverbSwitch, reverbType, reverbSetting;
    };
    const Case cases[] = {
        {0, {true, 1.0f}, {true, 1.0f}, {true, 1.0f}, {true, 1.0f}},     // Full
        {1, {true, 1.0f}, {true, 1.0f}, {true, 1.0f}, {true, 1.0f}},     // Optimal
        {2, {false, 0.3f}, {true, 1.0f}, {true, 1.0f}, {true, 1.0f}},    // CPU Saver
        {3, {false, 0.3f}, {true, 0.68f}, {false, 0.3f}, {true, 0.68f}}, // Ultra Saver
        {1, {true, 1.0f}, {true, 1.0f}, {true, 1.0f}, {true, 1.0f}},     // and back
    };

    auto& fx = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        setMode (c.mode);
        fx.updatePerformanceModeRestrictions();

        forEachControl (fx,
                        [&] (juce::Component& control, char group, const char* name)
                        {
                            SCOPED_TRACE (name);
                            const auto expected = group == 'f'   ? c.blockedInSavers
                                                  : group == 's' ? c.reverbSwitch
                                                  : group == 't' ? c.reverbType
                                                                 : c.reverbSetting;
                            EXPECT_EQ (control.isEnabled(), expected.enabled);
                            EXPECT_NEAR (control.getAlpha(), expected.alpha, alphaStep);
                        });
    }
}

TEST_F (FxPageTest, BlockedControlsKeepFollowingTheirParameters)
{
    auto& fx = open();
    setMode (2);
    fx.updatePerformanceModeRestrictions();
    ASSERT_FALSE (fx.getKnob (0).isEnabled());

    setNormalised ("chorusAmount", 0.7f);
    EXPECT_EQ (fx.getKnob (0).getValueText(), "70%");
    setNormalised ("chorus", 1.0f);
    EXPECT_TRUE (fx.getToggle (0).getToggleState());
}

TEST_F (FxPageTest, RestrictionsWaitForATickWhileShownOrForTheEditor)
{
    setMode (2);
    auto& fx = open();

    // Opening applies nothing.
    forEachControl (fx,
                    [] (juce::Component& control, char, const char* name)
                    {
                        SCOPED_TRACE (name);
                        EXPECT_TRUE (control.isEnabled());
                        EXPECT_NEAR (control.getAlpha(), 1.0f, alphaStep);
                    });

    EXPECT_TRUE (fx.isTimerRunning());
    EXPECT_EQ (fx.getTimerInterval(), 33);

    // Hidden, a tick leaves every control as it was.
    fx.timerCallback();
    EXPECT_TRUE (fx.getKnob (0).isEnabled());

    tolerateXErrors();
    fx.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    fx.setVisible (true);
    ASSERT_TRUE (fx.isShowing());

    fx.timerCallback();
    EXPECT_FALSE (fx.getKnob (0).isEnabled());
    EXPECT_NEAR (fx.getToggle (0).getAlpha(), 0.3f, alphaStep);

    // Host automation back to Full: the next tick frees the controls.
    setMode (0);
    fx.timerCallback();
    EXPECT_TRUE (fx.getKnob (0).isEnabled());
    EXPECT_NEAR (fx.getToggle (0).getAlpha(), 1.0f, alphaStep);

    fx.removeFromDesktop();
}

//==============================================================================
TEST_F (FxPageTest, ModulePanels)
{
    const auto draw = [] (juce::Rectangle<int> area)
    {
        return drawing (400, 360,
                        [area] (juce::Graphics& g)
                        { FxPage::drawModule (g, area, "CHORUS", "CLASSIC MODULATION", juce::Colour (72, 178, 255)); });
    };

    EXPECT_TRUE (isBlank (draw ({10, 10, 0, 300})));
    EXPECT_TRUE (isBlank (draw ({10, 10, 374, 0})));

    // No underline below the header, unlike the other pages' panels: the rows
    // about 25 below the top look like the body just beneath them.
    const auto panel = draw ({10, 10, 374, 337});
    for (int y = 30; y <= 40; ++y)
        EXPECT_TRUE (isNear (panel.getPixelAt (200, y), panel.getPixelAt (200, 44), 6)) << y;

    auto& fx = open();
    saveForReview (snapshot (fx), "fx-page");
}

} // namespace
} // namespace fxPageTest
