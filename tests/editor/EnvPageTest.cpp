// The Env page: its modules, graphs and knobs where the layout puts them, each
// knob bound to its own parameter, graphs and knobs editing the same values,
// the timer working only while the page is shown, and a held note showing up
// as a dot on the graphs.
#include "EditorWindowSupport.h"

#include "editor/EnvelopeGraphTelemetry.h"
#include "editor/pages/EnvPage.h"
#include "processor/PluginProcessor.h"

#include <csignal>
#include <functional>
#include <vector>

namespace
{
using namespace corvessa;
using namespace corvessa::test;

class EnvPageTest : public EditorTest
{
protected:
    EnvPageTest()
    {
        processor = std::make_unique<CorvessaAudioProcessor>();
        page = std::make_unique<EnvPage> (*processor);
        page->setBounds (0, 0, 1180, 720);
    }

    ~EnvPageTest() override
    {
        page.reset();
        processor.reset();
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float value (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    void showOnDesktop()
    {
        // The framework's message queue closes its socket pair one end at a
        // time at shutdown; a late post from its timer thread must not end
        // the test with SIGPIPE.
        std::signal (SIGPIPE, SIG_IGN);
        tolerateXErrors();
        page->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        page->setVisible (true);
        ASSERT_TRUE (page->isShowing());
    }

    std::unique_ptr<CorvessaAudioProcessor> processor;
    std::unique_ptr<EnvPage> page;
};

TEST_F (EnvPageTest, WidgetsWhereTheLayoutPutsThem)
{
    using R = juce::Rectangle<int>;
    EXPECT_EQ (page->getModuleArea (0), R (18, 18, 1144, 221));
    EXPECT_EQ (page->getModuleArea (1), R (18, 249, 1144, 221));
    EXPECT_EQ (page->getModuleArea (2), R (18, 480, 1144, 222));
    EXPECT_EQ (page->getGraph (0).getBounds(), R (32, 60, 502, 167));
    EXPECT_EQ (page->getGraph (1).getBounds(), R (32, 291, 502, 167));
    EXPECT_EQ (page->getGraph (2).getBounds(), R (32, 522, 502, 168));

    const R knobs[EnvPage::numKnobs] = {// amp: one row
                                        {574, 58, 106, 171},
                                        {686, 58, 106, 171},
                                        {798, 58, 106, 171},
                                        {910, 58, 106, 171},
                                        {1022, 58, 106, 171},
                                        // filter: rows of 85 and 86
                                        {626, 289, 108, 85},
                                        {740, 289, 108, 85},
                                        {854, 289, 108, 85},
                                        {968, 289, 108, 85},
                                        {626, 374, 108, 86},
                                        {740, 374, 108, 86},
                                        {854, 374, 108, 86},
                                        {968, 374, 108, 86},
                                        // morph: four, then two centred
                                        {626, 520, 108, 86},
                                        {740, 520, 108, 86},
                                        {854, 520, 108, 86},
                                        {968, 520, 108, 86},
                                        {740, 606, 108, 86},
                                        {854, 606, 108, 86}};

    for (int k = 0; k < EnvPage::numKnobs; ++k)
    {
        EXPECT_EQ (page->getKnob (k).getBounds(), knobs[k]) << "knob " << k;

        // The amp knobs fill their area; the others are square (compact).
        const auto slider = page->getKnob (k).getSlider().getBounds();
        EXPECT_EQ (slider.getWidth() == slider.getHeight(), k >= 5) << "knob " << k << " " << slider.toString();
    }

    EXPECT_EQ (page->getGraph (0).getTitle(), "OUTPUT LEVEL ADSR");
    EXPECT_EQ (page->getGraph (1).getTitle(), "FILTER CUTOFF ADSR");
    EXPECT_EQ (page->getGraph (2).getTitle(), "MORPH MODULATION ADSR");

    saveForReview (snapshot (*page), "env-page");
}

TEST_F (EnvPageTest, EachKnobReadsItsOwnParameter)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    // Distinct values, so a knob bound to a neighbour's parameter reads wrong.
    const Case cases[EnvPage::numKnobs] = {
        {"attack", 0.25f, "250 ms"},       {"decay", 1.5f, "1.50 s"},          {"sustain", 0.86f, "86%"},
        {"release", 3.2f, "3.20 s"},       {"velocityToAmp", 0.11f, "11%"},    {"env2Attack", 0.04f, "40 ms"},
        {"env2Decay", 2.25f, "2.25 s"},    {"env2Sustain", 0.72f, "72%"},      {"env2Release", 12.5f, "12.50 s"},
        {"filterEnvAmount", 0.12f, "12%"}, {"velocityToFilter", 0.33f, "33%"}, {"env2Amount", 0.37f, "37%"},
        {"env2Rate", 0.58f, "58%"},        {"env3Attack", 1.2f, "1.20 s"},     {"env3Decay", 0.9f, "900 ms"},
        {"env3Sustain", 0.66f, "66%"},     {"env3Release", 29.0f, "29.00 s"},  {"env3Amount", 0.44f, "44%"},
        {"env3Rate", 0.07f, "7%"},
    };

    for (const auto& c : cases)
        setParameter (c.id, c.value);

    for (int k = 0; k < EnvPage::numKnobs; ++k)
    {
        EXPECT_EQ (EnvPage::getKnobParameterId (k), cases[k].id);
        EXPECT_EQ (page->getKnob (k).getValueText(), cases[k].text) << cases[k].id;
    }

    // A knob turned by hand moves its parameter.
    page->getKnob (11).getSlider().setValue (0.8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value ("env2Amount"), 0.8f);
}

TEST_F (EnvPageTest, GraphsAndKnobsEditTheSameValues)
{
    // Dragging the filter graph's sustain line to the top moves the filter
    // "Sustain" knob; the other graphs' parameters stay.
    const float ampSustain = value ("sustain"), morphSustain = value ("env3Sustain");
    auto& filterGraph = page->getGraph (1);
    const auto g = filterGraph.createGeometry();
    const juce::Point<float> onLine (0.5f * (g.decayX + g.sustainEndX), g.sustainY);
    filterGraph.mouseDown (mouseAt (filterGraph, onLine));
    filterGraph.mouseDrag (mouseAt (filterGraph, onLine.translated (0.0f, -200.0f)));
    filterGraph.mouseUp (mouseAt (filterGraph, onLine.translated (0.0f, -200.0f)));

    EXPECT_FLOAT_EQ (value ("env2Sustain"), 1.0f);
    EXPECT_EQ (page->getKnob (7).getValueText(), "100%");
    EXPECT_EQ (value ("sustain"), ampSustain);
    EXPECT_EQ (value ("env3Sustain"), morphSustain);

    // Turning the morph "Release" knob reshapes the morph graph.
    const float before = page->getGraph (2).createGeometry().sustainEndX;
    page->getKnob (16).getSlider().setValue (20.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (page->getGraph (2).createGeometry().releaseTime, 20.0f);
    EXPECT_LT (page->getGraph (2).createGeometry().sustainEndX, before);
}

TEST_F (EnvPageTest, TimerWorksOnlyWhileShown)
{
    // Hidden: the knob keeps the amount it was given.
    page->getKnob (0).setModulationAmount (0.4f);
    page->timerCallback();
    EXPECT_EQ (page->getKnob (0).getModulationAmount(), 0.4f);
    EXPECT_TRUE (page->isTimerRunning());

    // Shown: every knob is polled (nothing is modulated, so 0).
    showOnDesktop();
    page->timerCallback();
    EXPECT_EQ (page->getKnob (0).getModulationAmount(), 0.0f);
    page->removeFromDesktop();
}

// Counts the paints of the component it covers: a child is painted whenever
// its parent is over the child's area.
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// The graphs draw the sounding voices from the telemetry, which they are not
// told about: the page's tick has them repainted while it is shown, and
// nothing else does.
TEST_F (EnvPageTest, TimerRepaintsTheGraphsWhileVoicesSound)
{
    if (!PublishesEnvelopeTelemetry<CorvessaAudioProcessor>::value)
        GTEST_SKIP() << "the processor does not publish envelope telemetry yet";

    showOnDesktop();
    page->stopTimer(); // ticks come from the test only

    PaintProbe probes[EnvPage::numGraphs];
    for (int i = 0; i < EnvPage::numGraphs; ++i)
    {
        page->getGraph (i).addAndMakeVisible (probes[i]);
        probes[i].setBounds (page->getGraph (i).getLocalBounds());
    }

    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    processor->processBlock (buffer, midi);
    midi.clear();

    const auto totalPaints = [&]
    {
        int total = 0;
        for (const auto& probe : probes)
            total += probe.paints;
        return total;
    };

    // The window paints from the message loop: first let it finish what is
    // due (the first showing), then count what the action brings.
    const auto paintsAfter = [&] (const std::function<void()>& action)
    {
        // Two quiet rounds in a row: on a loaded machine a paint of the
        // showing can arrive after one round without any.
        for (int quietRounds = 0, round = 0; quietRounds < 2 && round < 40; ++round)
        {
            const auto before = totalPaints();
            runMessageLoop (150);
            quietRounds = totalPaints() == before ? quietRounds + 1 : 0;
        }

        for (auto& probe : probes)
            probe.paints = 0;

        processor->processBlock (buffer, midi); // the voice moves on
        action();
        runMessageLoop (200);

        std::vector<int> paints;
        for (const auto& probe : probes)
            paints.push_back (probe.paints);
        return paints;
    };

    const std::vector<int> none (EnvPage::numGraphs, 0);
    EXPECT_EQ (paintsAfter ([] {}), none);

    for (const auto paints : paintsAfter ([this] { page->timerCallback(); }))
        EXPECT_GT (paints, 0);

    page->setVisible (false);
    EXPECT_EQ (paintsAfter ([this] { page->timerCallback(); }), none);
    page->removeFromDesktop();
}

TEST_F (EnvPageTest, HeldNoteShowsAsADotOnTheGraphs)
{
    if (!PublishesEnvelopeTelemetry<CorvessaAudioProcessor>::value)
        GTEST_SKIP() << "the processor does not publish envelope telemetry yet";

    showOnDesktop();

    auto& ampGraph = page->getGraph (0);
    page->timerCallback();
    const auto silent = snapshot (ampGraph);

    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    processor->processBlock (buffer, midi);
    page->timerCallback();
    const auto playing = snapshot (ampGraph);
    saveForReview (playing, "env-graph-voice");

    // The one sounding voice, as the graph reads it.
    const auto voices = readEnvelopeGraphVoices (*processor);
    int active = -1;
    for (int i = 0; i < (int) voices.size(); ++i)
        if (voices[(size_t) i].active)
            active = i;
    ASSERT_GE (active, 0) << "no voice sounds after the note-on";
    const auto& voice = voices[(size_t) active];
    EXPECT_EQ (voice.note, 60);

    const auto expected = envelopeVoicePosition (ampGraph.createGeometry(), voice.releasing, voice.age,
                                                 voice.releaseTime, voice.note, active);

    // Everything that changed lies in the dot's 20-unit halo around that point.
    juce::Rectangle<int> changed;
    for (int y = 0; y < playing.getHeight(); ++y)
        for (int x = 0; x < playing.getWidth(); ++x)
            if (playing.getPixelAt (x, y) != silent.getPixelAt (x, y))
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({x, y, 1, 1});

    ASSERT_FALSE (changed.isEmpty()) << "no dot drawn";
    EXPECT_NEAR (changed.toFloat().getCentreX(), expected.x, 2.0f) << changed.toString();
    EXPECT_NEAR (changed.toFloat().getCentreY(), expected.y, 2.0f) << changed.toString();
    EXPECT_LE (changed.getWidth(), 22);
    EXPECT_LE (changed.getHeight(), 22);
    page->removeFromDesktop();
}

} // namespace
