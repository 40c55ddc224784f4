// The Lfo page: its modules, boxes, knobs and previews where the layout puts
// them, each knob and box bound to its own parameter, the preview following
// the shape box, the timer working only while shown, and the live phase
// marker moving as the LFO runs.
#include "EditorPageSupport.h"

#include "editor/LfoPreview.h"
#include "editor/LfoPreviewTelemetry.h"
#include "editor/pages/LfoPage.h"
#include "processor/PluginProcessor.h"

#include <csignal>
#include <tuple>

namespace
{
using namespace corvessa;
using namespace corvessa::test;
using R = juce::Rectangle<int>;

class LfoPageTest : public EditorTest
{
protected:
    LfoPageTest()
    {
        processor = std::make_unique<CorvessaAudioProcessor>();
        page = std::make_unique<LfoPage> (*processor);
        page->setBounds (0, 0, 1180, 720);
    }

    ~LfoPageTest() override
    {
        page.reset();
        processor.reset();
    }

    // Takes a plain value, not a normalised one: it is converted through the parameter's own range
    // and sent with host notification, so the page's controls hear it as they would host
    // automation. For example, 2.5 for "lfo1Rate" is turned into that parameter's 0 to 1 position
    // before being set.
    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Reads the plain value back from the tree, in the same units that setParameter takes, so a
    // test can compare against the numbers it set.
    float value (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    // The page's timer only acts while the page is showing, so the tests that need a working tick
    // put it in a temporary desktop window first and remove it before they end.
    void showOnDesktop()
    {
        std::signal (SIGPIPE, SIG_IGN); // a late post into the closing message queue must not end the test
        tolerateXErrors();
        page->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        page->setVisible (true);
        ASSERT_TRUE (page->isShowing());
    }

    // LFO 1's preview as the page draws it from the parameters.
    LfoPreviewShaping lfo1Shaping() const
    {
        return {(int) value ("lfo1Shape"), value ("lfo1Phase"), value ("lfo1Smooth"), value ("lfo1Bend"),
                value ("lfo1Bias")};
    }

    std::unique_ptr<CorvessaAudioProcessor> processor;
    std::unique_ptr<LfoPage> page;
};

TEST_F (LfoPageTest, WidgetsWhereTheLayoutPutsThem)
{
    // The first two LFO modules share the top row and are the same size; LFO 3 and the random
    // module share the bottom row, with the random module taking the wider part.
    EXPECT_EQ (page->getLfoModuleArea (0), R (18, 18, 567, 337));
    EXPECT_EQ (page->getLfoModuleArea (1), R (595, 18, 567, 337));
    EXPECT_EQ (page->getLfoModuleArea (2), R (18, 365, 420, 337));
    EXPECT_EQ (page->getRandomModuleArea(), R (448, 365, 714, 337));

    EXPECT_EQ (page->getShapeBox (0).getBounds(), R (85, 81, 170, 26));
    EXPECT_EQ (page->getShapeBox (1).getBounds(), R (662, 81, 170, 26));
    EXPECT_EQ (page->getShapeBox (2).getBounds(), R (58, 427, 180, 26));

    EXPECT_EQ (page->getDisplayArea (0), R (330, 64, 235, 80));
    EXPECT_EQ (page->getDisplayArea (1), R (907, 64, 235, 80));
    EXPECT_EQ (page->getDisplayArea (2), R (282, 435, 138, 227));
    EXPECT_EQ (page->getCurveShapingArea (0), R (322, 151, 251, 192));
    EXPECT_EQ (page->getCurveShapingArea (1), R (899, 151, 251, 192));
    EXPECT_EQ (page->getRandomColumnArea (0), R (460, 407, 223, 283));
    EXPECT_EQ (page->getRandomColumnArea (1), R (693, 407, 223, 283));
    EXPECT_EQ (page->getRandomColumnArea (2), R (926, 407, 224, 283));

    // Rate, Depth, Phase, Smooth, Bend, Bias per LFO; Rate, Depth, Smooth, Bias per generator.
    const R knobs[LfoPage::numKnobs] = {
        {58, 118, 108, 106}, {174, 118, 108, 106}, {369, 173, 74, 81},   {451, 173, 74, 81},  {369, 259, 74, 82},
        {451, 259, 74, 82},  {635, 118, 108, 106}, {751, 118, 108, 106}, {946, 173, 74, 81},  {1028, 173, 74, 81},
        {946, 259, 74, 82},  {1028, 259, 74, 82},  {41, 461, 66, 112},   {115, 461, 66, 112}, {189, 461, 66, 112},
        {41, 578, 66, 112},  {115, 578, 66, 112},  {189, 578, 66, 112},  {487, 426, 80, 130}, {575, 426, 80, 130},
        {487, 560, 80, 130}, {575, 560, 80, 130},  {720, 426, 80, 130},  {808, 426, 80, 130}, {720, 560, 80, 130},
        {808, 560, 80, 130}, {954, 426, 80, 130},  {1042, 426, 80, 130}, {954, 560, 80, 130}, {1042, 560, 80, 130}};

    // Besides checking each knob's bounds against the table above, this checks that its slider is
    // square, which is what the compact knob layout produces.
    for (int k = 0; k < LfoPage::numKnobs; ++k)
    {
        EXPECT_EQ (page->getKnob (k).getBounds(), knobs[k]) << "knob " << k;
        const auto slider = page->getKnob (k).getSlider().getBounds();
        EXPECT_EQ (slider.getWidth(), slider.getHeight()) << "knob " << k << " is not compact";
    }

    saveForReview (snapshot (*page), "lfo-page");
}

TEST_F (LfoPageTest, EachKnobAndBoxReadsItsOwnParameter)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    // Distinct values, so a knob bound to a neighbour's parameter reads wrong.
    const Case cases[LfoPage::numKnobs] = {
        {"lfo1Rate", 2.5f, "2.500 Hz"},  {"lfo1Depth", 0.41f, "41%"},    {"lfo1Phase", 0.12f, "12%"},
        {"lfo1Smooth", 0.05f, "5%"},     {"lfo1Bend", 0.63f, "63%"},     {"lfo1Bias", 0.27f, "27%"},
        {"lfo2Rate", 0.35f, "0.350 Hz"}, {"lfo2Depth", 0.52f, "52%"},    {"lfo2Phase", 0.88f, "88%"},
        {"lfo2Smooth", 0.19f, "19%"},    {"lfo2Bend", 0.71f, "71%"},     {"lfo2Bias", 0.34f, "34%"},
        {"lfo3Rate", 7.0f, "7.000 Hz"},  {"lfo3Depth", 0.66f, "66%"},    {"lfo3Phase", 0.03f, "3%"},
        {"lfo3Smooth", 0.91f, "91%"},    {"lfo3Bend", 0.22f, "22%"},     {"lfo3Bias", 0.77f, "77%"},
        {"rnd1Rate", 0.18f, "0.180 Hz"}, {"rnd1Depth", 0.2f, "20%"},     {"rnd1Smooth", 0.45f, "45%"},
        {"rnd1Bias", 0.55f, "55%"},      {"rnd2Rate", 0.6f, "0.600 Hz"}, {"rnd2Depth", 0.36f, "36%"},
        {"rnd2Smooth", 0.81f, "81%"},    {"rnd2Bias", 0.14f, "14%"},     {"rnd3Rate", 0.06f, "0.060 Hz"},
        {"rnd3Depth", 0.98f, "98%"},     {"rnd3Smooth", 0.09f, "9%"},    {"rnd3Bias", 0.47f, "47%"},
    };

    // Every parameter is set before any knob is read. Because each case uses a different value, a
    // knob bound to the wrong parameter would show that other parameter's text instead of its own.
    for (const auto& c : cases)
        setParameter (c.id, c.value);

    for (int k = 0; k < LfoPage::numKnobs; ++k)
    {
        EXPECT_EQ (LfoPage::getKnobParameterId (k), cases[k].id);
        EXPECT_EQ (page->getKnob (k).getValueText(), cases[k].text) << cases[k].id;
    }

    // Shapes: each box lists the four shapes and follows its own parameter.
    setParameter ("lfo1Shape", 3.0f);
    setParameter ("lfo2Shape", 2.0f);
    setParameter ("lfo3Shape", 1.0f);
    const char* const texts[] = {"Stepped", "Saw", "Triangle"};

    for (int n = 0; n < LfoPage::numLfos; ++n)
    {
        auto& box = page->getShapeBox (n);
        ASSERT_EQ (box.getNumItems(), 4);
        EXPECT_EQ (box.getItemText (0), "Sine");
        EXPECT_EQ (box.getItemText (3), "Stepped");
        EXPECT_EQ (box.getText(), texts[n]) << "LFO " << n + 1;
    }

    page->getShapeBox (1).setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (value ("lfo2Shape"), 0.0f);
}

TEST_F (LfoPageTest, PreviewFollowsTheShapeBox)
{
    // Full depth and no smoothing keep the sine and saw points far apart. The assertion below
    // requires the saw point to sit at least 20 units lower than the sine point before any pixels
    // are compared.
    setParameter ("lfo1Depth", 1.0f);
    setParameter ("lfo1Smooth", 0.0f);
    const auto layout = makeLfoPreviewLayout (page->getDisplayArea (0));

    // A quarter into the cycle the sine is at its top and the saw half-way down.
    const auto pointFor = [&] (int shape)
    {
        auto shaping = lfo1Shaping();
        shaping.shape = shape;
        // Both points are taken at index 40 of the same layout and shaping, so only the shape
        // differs between them.
        return lfoPreviewPoints (layout, shaping, 1.0f)[40];
    };
    const auto sinePoint = pointFor (0), sawPoint = pointFor (2);
    ASSERT_GT (sawPoint.y - sinePoint.y, 20.0f);

    // A pixel counts as curve when its blue is above 150 and its green is above 130.
    const auto isCurve = [] (juce::Colour c) { return c.getBlue() > 150 && c.getGreen() > 130; };

    // Choosing item 1 (sine) must draw the curve at the sine point and not at the saw point; item
    // 3 (saw) must do the reverse.
    for (const auto& [id, on, off] : {std::tuple{1, sinePoint, sawPoint}, std::tuple{3, sawPoint, sinePoint}})
    {
        page->getShapeBox (0).setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (value ("lfo1Shape"), (float) (id - 1));
        const auto image = snapshot (*page);
        EXPECT_TRUE (isCurve (pixelAt (image, on))) << "item " << id << ": " << describe (pixelAt (image, on));
        EXPECT_FALSE (isCurve (pixelAt (image, off))) << "item " << id << ": " << describe (pixelAt (image, off));
    }
}

TEST_F (LfoPageTest, TimerWorksOnlyWhileShown)
{
    // Knob 29 is the last knob in the table ("rnd3Bias"). While the page is hidden, a tick leaves
    // the modulation amount at -0.4; once the page is shown, a tick sets it to 0.0.
    page->getKnob (29).setModulationAmount (-0.4f);
    page->timerCallback();
    EXPECT_EQ (page->getKnob (29).getModulationAmount(), -0.4f);
    EXPECT_TRUE (page->isTimerRunning());

    showOnDesktop();
    page->timerCallback();
    EXPECT_EQ (page->getKnob (29).getModulationAmount(), 0.0f);
    page->removeFromDesktop();
}

// The centre of the marker's white ring inside LFO 1's plot, or nothing.
std::optional<juce::Point<float>> markerCentre (const juce::Image& image, juce::Rectangle<float> plot)
{
    // Averages the centres of near-white pixels, those with every channel above 170. The search
    // covers the plot grown by 6 pixels on each side, so a ring drawn at the plot's edge is still
    // found. The 0.5 added to each coordinate uses pixel centres, and if no pixel qualifies the
    // result is empty.
    double sx = 0.0, sy = 0.0;
    int n = 0;
    const auto search = plot.expanded (6.0f).toNearestInt();

    for (int y = search.getY(); y < search.getBottom(); ++y)
        for (int x = search.getX(); x < search.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) > 170)
            {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }

    if (n == 0)
        return {};

    return juce::Point<float> ((float) (sx / n), (float) (sy / n));
}

TEST_F (LfoPageTest, PhaseMarkerMovesBetweenTimerTicks)
{
    // Skips the test when PublishesLfoPhases reports the processor does not publish the phases,
    // because readLfoPhases would have nothing to read.
    if (!PublishesLfoPhases<CorvessaAudioProcessor>::value)
        GTEST_SKIP() << "the processor does not publish the LFO phases yet";

    setParameter ("lfo1Rate", 5.0f);
    setParameter ("lfo1Depth", 1.0f);
    showOnDesktop();

    // The note-on is placed at sample 0, and the MIDI buffer is cleared after each block, so the
    // note is sent only once across all six blocks.
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

    const auto layout = makeLfoPreviewLayout (page->getDisplayArea (0));
    std::vector<juce::Point<float>> markers;

    // Each tick follows 3 blocks of 512 samples, which is 1536 samples. At 48 kHz that is 0.032 s,
    // and at 5 Hz this gives the 0.16 of a cycle the final check relies on.
    for (int tick = 0; tick < 2; ++tick)
    {
        for (int block = 0; block < 3; ++block)
        {
            processor->processBlock (buffer, midi);
            midi.clear();
        }

        page->timerCallback();
        const auto image = snapshot (*page);
        // The expected marker is computed from the phase the processor reports at this moment, and
        // the drawn ring's centre must lie within 1.5 units of it on each axis.
        const float phase = readLfoPhases (*processor)[0];
        const auto expected = lfoPreviewMarker (layout, lfo1Shaping(), 1.0f, phase);
        const auto found = markerCentre (image, layout.plot);
        ASSERT_TRUE (found.has_value()) << "no marker drawn on tick " << tick;
        EXPECT_NEAR (found->x, expected.x, 1.5f) << "tick " << tick << ", phase " << phase;
        EXPECT_NEAR (found->y, expected.y, 1.5f) << "tick " << tick << ", phase " << phase;
        markers.push_back (*found);
    }

    // 1536 samples at 5 Hz: 0.16 of a cycle, about 34 units across the plot.
    EXPECT_GT (markers[0].getDistanceFrom (markers[1]), 5.0f);
    // Removes the page from the desktop so its window is gone before the fixture destroys the page
    // and the processor.
    page->removeFromDesktop();
}

} // namespace
