// What the pages' timers repaint: on a tick nothing that still shows what it
// showed is painted again, and what changed is repainted over its own bounds,
// not over the whole page.

#include "EditorPageSupport.h"

#include "editor/LfoPreview.h"
#include "editor/LfoPreviewTelemetry.h"
#include "editor/pages/EnvPage.h"
#include "editor/pages/FxPage.h"
#include "editor/pages/LfoPage.h"
#include "editor/pages/MorphPage.h"
#include "processor/PluginProcessor.h"

#include <csignal>

namespace corvessa::test
{
namespace
{
template <typename PageType> class PageRepaintTest : public PageTest<PageType>
{
protected:
    void SetUp() override
    {
        auto& shown = this->makePage();

        // The timers work only while the page shows; on the desktop it does.
        std::signal (SIGPIPE, SIG_IGN);
        tolerateXErrors();
        shown.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        shown.setVisible (true);
        ASSERT_TRUE (shown.isShowing());

        // The page owns the recorder from here on.
        recorder = new RepaintRecorder();
        shown.setCachedComponentImage (recorder);
    }

    void TearDown() override
    {
        this->page->setCachedComponentImage (nullptr);
        this->page->removeFromDesktop();
    }

    // One tick, and what it asked to repaint.
    const RepaintRecorder& tick()
    {
        recorder->clear();
        this->page->timerCallback();
        return *recorder;
    }

    // Renders `blocks` blocks of a held note, so that the LFOs and envelopes move.
    void play (int blocks)
    {
        if (!prepared)
        {
            this->processor->prepareToPlay (48000.0, 512);
            prepared = true;
        }

        juce::AudioBuffer<float> buffer (2, 512);

        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;

            if (!noteStarted)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

            noteStarted = true;
            this->processor->processBlock (buffer, midi);
        }
    }

    static bool liesWithin (const juce::RectangleList<int>& areas, juce::Rectangle<int> bounds)
    {
        for (const auto& area : areas)
            if (!bounds.contains (area))
                return false;

        return true;
    }

    RepaintRecorder* recorder = nullptr;
    bool prepared = false, noteStarted = false;
};

using FxPageRepaint = PageRepaintTest<FxPage>;
using LfoPageRepaint = PageRepaintTest<LfoPage>;
using MorphPageRepaint = PageRepaintTest<MorphPage>;
using EnvPageRepaint = PageRepaintTest<EnvPage>;

TEST_F (FxPageRepaint, ASteadyTickRepaintsNothingAndAModeChangeOnlyTheControlsItGreys)
{
    tick(); // the first tick applies the restrictions of the current mode
    EXPECT_TRUE (tick().isEmpty()) << tick().areas.getBounds().toString();

    // CPU Saver greys out every effect but the reverb: the reverb's controls
    // and the module panels stay as they were painted.
    set ("performanceMode", 2.0f);
    const auto& repainted = tick();
    ASSERT_FALSE (repainted.isEmpty());
    EXPECT_FALSE (repainted.wholeComponent);

    juce::RectangleList<int> greyed;

    for (int k = 0; k < numFxKnobs; ++k)
        if (k < 19 || k > 23) // knobs 20..24 belong to the reverb
            greyed.add (page->getKnob (k).getBounds());

    for (int t = 0; t < numFxEffects; ++t)
        if (t != 4)
            greyed.add (page->getToggle (t).getBounds());

    for (const auto& area : repainted.areas)
        EXPECT_TRUE (greyed.containsRectangle (area)) << area.toString();

    for (int k = 20; k <= 23; ++k)
        EXPECT_FALSE (repainted.areas.intersectsRectangle (page->getKnob (k).getBounds())) << "reverb knob " << k;

    EXPECT_TRUE (tick().isEmpty());
}

TEST_F (LfoPageRepaint, OnlyAMovingMarkerIsRepaintedAndOnlyWhereItWasAndIs)
{
    tick();
    EXPECT_TRUE (tick().isEmpty()) << "nothing plays: the markers rest";

    if (!PublishesLfoPhases<CorvessaAudioProcessor>::value)
        GTEST_SKIP() << "the processor does not publish the LFO phases yet";

    set ("lfo1Rate", 5.0f);
    set ("lfo1Depth", 1.0f);
    tick(); // the deeper curve: the whole first preview
    play (3);
    const auto& repainted = tick();
    ASSERT_FALSE (repainted.isEmpty()) << "the first LFO runs: its marker moves";

    // Halos where markers were and are, each in its preview; the panels and
    // curves are not painted again. (The other LFOs run too.)
    const auto preview = page->getPreviewRepaintArea (0);
    EXPECT_TRUE (repainted.areas.intersectsRectangle (preview));

    for (const auto& area : repainted.areas)
    {
        EXPECT_LE (area.getWidth() * area.getHeight(), 21 * 21) << area.toString();
        EXPECT_TRUE (preview.expanded (10).contains (area) ||
                     page->getPreviewRepaintArea (1).expanded (10).contains (area) ||
                     page->getPreviewRepaintArea (2).expanded (10).contains (area))
            << area.toString();
    }

    // Turning a knob reshapes the curve: that preview is repainted whole.
    set ("lfo1Bend", 0.9f);
    EXPECT_TRUE (tick().areas.containsRectangle (preview));
}

TEST_F (MorphPageRepaint, ATickRepaintsTheFlowDrawingAlone)
{
    tick();
    const auto& repainted = tick();

    // The flow moves on every tick; nothing else on the page does.
    ASSERT_FALSE (repainted.isEmpty());
    EXPECT_EQ (repainted.areas.getBounds(), page->getFlowRepaintArea());
    EXPECT_TRUE (page->getFlowRepaintArea().contains (page->getFlowDisplayArea()));
}

TEST_F (EnvPageRepaint, GraphsRepaintOnlyWhenTheirVoicesOrCurvesMove)
{
    tick();
    EXPECT_TRUE (tick().isEmpty()) << "no voice sounds and no value moved";

    // A new value for the amp attack reshapes that graph alone.
    set ("attack", 3.0f);
    const auto& reshaped = tick();
    EXPECT_TRUE (reshaped.areas.containsRectangle (page->getGraph (0).getBounds()));
    EXPECT_FALSE (reshaped.areas.intersectsRectangle (page->getGraph (1).getBounds()));
    EXPECT_FALSE (reshaped.areas.intersectsRectangle (page->getGraph (2).getBounds()));

    // A note's dot climbs the slow attack: the graph repaints where the dot
    // was and where it is, not its whole panel and curve.
    play (2);
    tick();
    play (2);
    const auto& moved = tick();
    EXPECT_TRUE (moved.areas.intersectsRectangle (page->getGraph (0).getBounds()));
    EXPECT_FALSE (moved.wholeComponent);

    for (const auto& area : moved.areas)
    {
        EXPECT_LE (area.getWidth(), 23) << area.toString();
        EXPECT_LE (area.getHeight(), 23) << area.toString();
    }
}

} // namespace
} // namespace corvessa::test
