// The page frame: module panels (empty areas, alpha scaling, title strip),
// and a small page built the way every page is built: combo boxes filled
// before their attachments select the parameter's choice, toggles bound, and
// the look-and-feels released when the page closes.
#include "EditorTestSupport.h"

#include "editor/HalvaneLookAndFeel.h"
#include "editor/pages/PageFrame.h"
#include "processor/PluginProcessor.h"

namespace
{
using namespace corvessa;
using namespace corvessa::test;

class ModulePanel : public EditorTest
{
protected:
    static juce::Image module (juce::Rectangle<int> area, float alpha)
    {
        return drawing (240, 160,
                        [&] (juce::Graphics& g)
                        { PageFrame::drawModule (g, area, "OSCILLATOR", juce::Colour (200, 40, 40), alpha); });
    }
};

TEST_F (ModulePanel, EmptyAreasDrawNothing)
{
    EXPECT_TRUE (isBlank (module ({20, 20, 0, 100}, 1.0f)));
    EXPECT_TRUE (isBlank (module ({20, 20, 100, 0}, 1.0f)));
    EXPECT_TRUE (isBlank (module ({20, 20, 100, -5}, 1.0f)));
    EXPECT_FALSE (isBlank (module ({20, 20, 1, 1}, 1.0f)));
}

TEST_F (ModulePanel, AlphaScalesEveryLayer)
{
    // Area (20, 20, 200, 120): R = (20.5, 20.5, 199, 119); the shadow alone
    // covers the rows between R's bottom (139.5) and 3 below it.
    const juce::Rectangle<int> area (20, 20, 200, 120);
    const auto full = module (area, 1.0f);
    const auto faded = module (area, 0.38f);
    saveForReview (full, "module-panel");

    EXPECT_NEAR (full.getPixelAt (120, 141).getFloatAlpha(), 0.3f, 0.02f);
    EXPECT_NEAR (faded.getPixelAt (120, 141).getFloatAlpha(), 0.3f * 0.38f, 0.02f);

    // Where the body lies over its shadow, the body's own alpha b and the
    // shadow's 0.3 combine to 1 - (1 - 0.3)(1 - b); faded, both are scaled.
    for (const auto& p : {juce::Point<int> (210, 130), juce::Point<int> (120, 100), juce::Point<int> (40, 60)})
    {
        const float body = 1.0f - (1.0f - full.getPixelAt (p.x, p.y).getFloatAlpha()) / 0.7f;
        const float expected = 1.0f - (1.0f - 0.3f * 0.38f) * (1.0f - body * 0.38f);
        EXPECT_NEAR (faded.getPixelAt (p.x, p.y).getFloatAlpha(), expected, 0.02f) << p.toString();
    }

    EXPECT_TRUE (samePixels (module (area, 1.7f), full));
    EXPECT_TRUE (isBlank (module (area, -1.0f)));
}

TEST_F (ModulePanel, UnderlineInTheModuleColourBelowTheTitle)
{
    // Underline: (R.x + 12, R.y + 25, R.w - 24, 1) in the colour at 0.18 over the body.
    const auto image = drawing (
        240, 160,
        [] (juce::Graphics& g) {
            PageFrame::drawModule (g, {20, 20, 200, 120}, "", juce::Colour (200, 40, 40));
        },
        juce::Colours::black);
    const auto line = image.getPixelAt (120, 45), below = image.getPixelAt (120, 50);
    EXPECT_GT (line.getRed() - line.getGreen(), below.getRed() - below.getGreen() + 10)
        << describe (line) << describe (below);
    EXPECT_LE (image.getPixelAt (25, 45).getRed(),
               image.getPixelAt (25, 50).getRed() + 3); // starts 12 in from the edge
}

//==============================================================================
// A page built in the frame's order, with one knob, one combo and one toggle.
class SamplePage : public PageFrame
{
public:
    explicit SamplePage (CorvessaAudioProcessor& p) : PageFrame (p)
    {
        setOpaque (false);
        configureComboBox (filterMode, {"LP", "BP", "HP"});
        configureToggleButton (chorus, "CHORUS");

        addAndMakeVisible (cutoff);
        addAndMakeVisible (filterMode);
        addAndMakeVisible (chorus);

        attachments.attach (cutoff, "cutoff");
        attachments.attach (chorus, "chorus");
        attachments.attach (filterMode, "filterMode");
        startTimerHz (30);
    }

    ~SamplePage() override { closePage (attachments); }

    void timerCallback() override
    {
        if (!isShowing())
            return;

        updateModulationIndicator (cutoff, "cutoff");
    }

    void paint (juce::Graphics& g) override { paintPageBackground (g, getLocalBounds()); }

    void close() { closePage (attachments); }

    PageKnob cutoff{"Cutoff", juce::Colour (84, 224, 236), PageKnob::frequency};
    juce::ComboBox filterMode;
    juce::TextButton chorus;
    PageAttachments attachments{processor.apvts};
};

class PageFrameTest : public EditorTest
{
protected:
    PageFrameTest() { processor = std::make_unique<CorvessaAudioProcessor>(); }
    ~PageFrameTest() override { processor.reset(); }

    std::unique_ptr<CorvessaAudioProcessor> processor;
};

TEST_F (PageFrameTest, ControlsShowTheParametersOnceBound)
{
    processor->apvts.getParameter ("filterMode")->setValueNotifyingHost (1.0f); // index 2 of 0..2
    processor->apvts.getParameter ("chorus")->setValueNotifyingHost (1.0f);
    auto* cutoff = processor->apvts.getParameter ("cutoff");
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (3200.0f));

    SamplePage page (*processor);
    EXPECT_EQ (page.filterMode.getNumItems(), 3);
    EXPECT_EQ (page.filterMode.getSelectedId(), 3);
    EXPECT_EQ (page.filterMode.getText(), "HP");
    EXPECT_TRUE (page.chorus.getToggleState());
    EXPECT_TRUE (page.chorus.getClickingTogglesState());
    EXPECT_EQ (page.chorus.getComponentID(), "effect-toggle");
    EXPECT_EQ (page.cutoff.getValueText(), "3.20 kHz");
    EXPECT_TRUE (page.isTimerRunning());

    // Widgets drive their parameters through the attachments.
    page.chorus.setToggleState (false, juce::sendNotificationSync);
    EXPECT_LT (processor->apvts.getRawParameterValue ("chorus")->load(), 0.5f);
    page.filterMode.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (processor->apvts.getRawParameterValue ("filterMode")->load(), 1.0f);
}

TEST_F (PageFrameTest, ClosingReleasesAttachmentsTimerAndLookAndFeels)
{
    SamplePage page (*processor);
    EXPECT_EQ (&page.filterMode.getLookAndFeel(), &halvaneComboLookAndFeel);
    EXPECT_EQ (&page.chorus.getLookAndFeel(), &halvaneButtonLookAndFeel);

    page.close();
    EXPECT_FALSE (page.isTimerRunning());
    EXPECT_TRUE (page.attachments.isEmpty());
    EXPECT_NE (&page.filterMode.getLookAndFeel(), &halvaneComboLookAndFeel);
    EXPECT_NE (&page.chorus.getLookAndFeel(), &halvaneButtonLookAndFeel);

    // Unbound, the widgets no longer move the parameters.
    page.filterMode.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (processor->apvts.getRawParameterValue ("filterMode")->load(), 0.0f);
    page.filterMode.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (processor->apvts.getRawParameterValue ("filterMode")->load(), 0.0f);
}

TEST_F (PageFrameTest, HiddenPageTimerDoesNothing)
{
    SamplePage page (*processor);
    page.cutoff.setModulationAmount (0.4f);
    page.timerCallback(); // not showing: the knob keeps its amount
    EXPECT_EQ (page.cutoff.getModulationAmount(), 0.4f);
}

//==============================================================================
// The host may close the window while a knob is still held: the gesture the
// knob's attachment began must end with the page, or the host keeps the
// parameter touched and ignores its automation from then on.
class GestureCount : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCount (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCount() override { parameter.removeListener (this); }

    int begins = 0, ends = 0;

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
};

TEST_F (PageFrameTest, ClosingMidDragEndsTheGesture)
{
    GestureCount cutoff (*processor->apvts.getParameter ("cutoff"));
    auto page = std::make_unique<SamplePage> (*processor);
    page->setBounds (0, 0, 400, 300);
    page->cutoff.setBounds (20, 20, 90, 110);

    auto& slider = page->cutoff.getSlider();
    slider.mouseDown (mouseAt (slider, slider.getLocalBounds().toFloat().getCentre()));
    ASSERT_EQ (cutoff.begins, 1);

    page.reset();
    EXPECT_EQ (cutoff.ends, 1);

    // A knob let go before the page closes ends its gesture once, not twice.
    page = std::make_unique<SamplePage> (*processor);
    auto& again = page->cutoff.getSlider();
    page->cutoff.setBounds (20, 20, 90, 110);
    const auto centre = again.getLocalBounds().toFloat().getCentre();
    again.mouseDown (mouseAt (again, centre));
    again.mouseUp (mouseAt (again, centre));
    page.reset();
    EXPECT_EQ (cutoff.begins, 2);
    EXPECT_EQ (cutoff.ends, 2);
}
} // namespace
