// The Matrix page against a real processor: what the boxes offer, how the
// hand-bound target boxes follow and correct the parameters (reserved targets
// set back to "Off" on opening and on every tick, shown or not), what the
// route buttons write, and what reaches the host: every write one gesture,
// nothing sent when nothing changes.
#include "EditorWindowSupport.h"

#include "editor/HalvaneLookAndFeel.h"
#include "editor/pages/MatrixPage.h"

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace matrixPageTest
{

namespace
{
using namespace corvessa;
using namespace corvessa::test;

// A component keeps its alpha in 8 bits.
constexpr float alphaStep = 1.0f / 255.0f;

// Everything the host hears from the processor.
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
    {
        changed.add (idOf (p, index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        begun.add (idOf (p, index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        ended.add (idOf (p, index));
    }

    static juce::String idOf (juce::AudioProcessor* p, int index)
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (p->getParameters()[index])->paramID;
    }

    // Each write of `ids`, once each, as a whole gesture, and nothing else.
    void expectGestureWrites (const juce::StringArray& ids) const
    {
        EXPECT_EQ (changed, ids);
        EXPECT_EQ (begun, ids);
        EXPECT_EQ (ended, ids);
    }

    void clear()
    {
        changed.clear();
        begun.clear();
        ended.clear();
    }

    juce::StringArray changed, begun, ended;
};

juce::String routeId (int route, const char* field) { return "matrix" + juce::String (route) + field; }

class MatrixPageTest : public EditorTest
{
protected:
    MatrixPageTest() { processor = std::make_unique<CorvessaAudioProcessor>(); }

    ~MatrixPageTest() override
    {
        page.reset();
        processor->removeListener (&host);
        processor.reset();
    }

    // A value in the parameter's own units, as host automation sets it.
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setRoute (int route, float source, float target, float amount)
    {
        set (routeId (route, "Source"), source);
        set (routeId (route, "Target"), target);
        set (routeId (route, "Amount"), amount);
    }

    float raw (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    MatrixPage& open()
    {
        page = std::make_unique<MatrixPage> (*processor);
        page->setBounds (0, 0, 1180, 720);
        return *page;
    }

    // From here on, what the host hears is recorded.
    void listen() { processor->addListener (&host); }

    std::unique_ptr<CorvessaAudioProcessor> processor;
    std::unique_ptr<MatrixPage> page;
    HostRecorder host;
};

//==============================================================================
TEST_F (MatrixPageTest, BoxesOfferTheSourcesAndEveryTargetButTheReservedOnes)
{
    auto& matrix = open();
    const auto sources = CorvessaAudioProcessor::getMatrixSourceNames();

    for (int route = 0; route < 12; ++route)
    {
        SCOPED_TRACE (route + 1);
        auto& row = matrix.getRow (route);

        ASSERT_EQ (row.sourceBox.getNumItems(), 28);
        for (int i = 0; i < 28; ++i)
        {
            EXPECT_EQ (row.sourceBox.getItemId (i), i + 1);
            EXPECT_EQ (row.sourceBox.getItemText (i), sources[i]);
        }

        ASSERT_EQ (row.targetBox.getNumItems(), 121);
        EXPECT_EQ (row.targetBox.indexOfItemId (24), -1);
        EXPECT_EQ (row.targetBox.indexOfItemId (25), -1);
        EXPECT_EQ (row.targetBox.getItemText (0), "Off");
        EXPECT_EQ (row.targetBox.getItemText (22), "Voice Variation (Note-On)");
        EXPECT_EQ (row.targetBox.getItemId (22), 23);
        EXPECT_EQ (row.targetBox.getItemText (23), "Amp Attack (Note-On)");
        EXPECT_EQ (row.targetBox.getItemId (23), 26);
        EXPECT_EQ (row.targetBox.getItemText (120), "LFO3 Bias");
        EXPECT_EQ (row.targetBox.getItemId (120), 123);

        // Every offered item names the target its id stands for.
        for (int i = 0; i < row.targetBox.getNumItems(); ++i)
            EXPECT_EQ (row.targetBox.getItemText (i),
                       CorvessaAudioProcessor::getMatrixTargetName (row.targetBox.getItemId (i) - 1));

        EXPECT_EQ (row.routeToggleButton.getButtonText(), "M" + juce::String (route + 1));
        EXPECT_EQ (row.routeToggleButton.getComponentID(), "primary-action");
        EXPECT_FALSE (row.routeToggleButton.getClickingTogglesState());
        EXPECT_EQ (&row.routeToggleButton.getLookAndFeel(), &halvaneButtonLookAndFeel);
        EXPECT_EQ (&row.targetBox.getLookAndFeel(), &halvaneComboLookAndFeel);
    }
}

TEST_F (MatrixPageTest, BoxesAndKnobsShowTheStoredRoutes)
{
    setRoute (4, 13, 90, -0.6f);
    setRoute (11, 27, 122, 1.0f);
    auto& matrix = open();

    EXPECT_EQ (matrix.getRow (3).sourceBox.getText(), "Key Track");
    EXPECT_EQ (matrix.getRow (3).targetBox.getText(), "Delay Time");
    EXPECT_EQ (matrix.getRow (3).amountKnob.getValueText(), "-60%");
    EXPECT_EQ (matrix.getRow (10).sourceBox.getText(), "Macro Glow");
    EXPECT_EQ (matrix.getRow (10).targetBox.getText(), "LFO3 Bias");
    EXPECT_EQ (matrix.getRow (10).amountKnob.getValueText(), "+100%");

    // The source boxes and knobs are bound both ways.
    matrix.getRow (3).sourceBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (raw ("matrix4Source"), 1.0f);
    matrix.getRow (3).amountKnob.getSlider().setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("matrix4Amount"), 0.25f);
}

TEST_F (MatrixPageTest, OpeningResetsReservedTargetsWithOneGestureEach)
{
    set ("matrix3Target", 23.0f);
    set ("matrix8Target", 24.0f);
    set ("matrix5Target", 40.0f);
    listen();

    auto& matrix = open();

    EXPECT_EQ (raw ("matrix3Target"), 0.0f);
    EXPECT_EQ (raw ("matrix8Target"), 0.0f);
    EXPECT_EQ (raw ("matrix5Target"), 40.0f);
    host.expectGestureWrites ({"matrix3Target", "matrix8Target"});
    EXPECT_EQ (matrix.getRow (2).targetBox.getSelectedId(), 1);
    EXPECT_EQ (matrix.getRow (7).targetBox.getSelectedId(), 1);
    EXPECT_EQ (matrix.getRow (4).targetBox.getSelectedId(), 41);
}

TEST_F (MatrixPageTest, EveryTickFollowsTheHostAndResetsReservedTargetsEvenWhileHidden)
{
    struct Case
    {
        int route;
        float hostTarget;
        float stored;    // after the tick
        int shownId;     // in the route's box after the tick
        bool pageWrites; // one gesture back to "Off"
    };
    const Case cases[] = {
        {1, 10.0f, 10.0f, 11, false},    {3, 23.0f, 0.0f, 1, true},    {12, 24.0f, 0.0f, 1, true},
        {6, 22.0f, 22.0f, 23, false},    {7, 25.0f, 25.0f, 26, false}, {9, 0.0f, 0.0f, 1, false},
        {2, 122.0f, 122.0f, 123, false},
    };

    auto& matrix = open();
    EXPECT_FALSE (matrix.isShowing());
    EXPECT_TRUE (matrix.isTimerRunning());
    EXPECT_EQ (matrix.getTimerInterval(), 50);

    listen();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.route);
        host.clear();
        const auto id = routeId (c.route, "Target");
        set (id, c.hostTarget);
        host.clear(); // only what the page sends from here on

        matrix.timerCallback();
        EXPECT_EQ (raw (id), c.stored);
        EXPECT_EQ (matrix.getRow (c.route - 1).targetBox.getSelectedId(), c.shownId);
        host.expectGestureWrites (c.pageWrites ? juce::StringArray (id) : juce::StringArray());

        // A second tick finds nothing to do.
        host.clear();
        matrix.timerCallback();
        host.expectGestureWrites ({});
    }
}

TEST_F (MatrixPageTest, ChoosingATargetWritesItOnceAndTheStoredOneNotAtAll)
{
    auto& matrix = open();
    listen();
    auto& box = matrix.getRow (1).targetBox;

    box.setSelectedId (26, juce::sendNotificationSync); // "Amp Attack (Note-On)"
    EXPECT_EQ (raw ("matrix2Target"), 25.0f);
    host.expectGestureWrites ({"matrix2Target"});

    // The host moved the target on; before the next tick the person picks the
    // value that is already stored.
    set ("matrix2Target", 30.0f);
    host.clear();
    box.setSelectedId (31, juce::sendNotificationSync);
    host.expectGestureWrites ({});

    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (raw ("matrix2Target"), 0.0f);
    host.expectGestureWrites ({"matrix2Target"});

    // Re-reading the parameters into the boxes writes nothing back.
    host.clear();
    set ("matrix2Target", 50.0f);
    host.clear();
    matrix.syncTargetComboBoxesFromParameters();
    EXPECT_EQ (box.getSelectedId(), 51);
    host.expectGestureWrites ({});
}

// A choice from a box's menu reaches the page later, from the message queue
// (the box posts its change): a tick that comes first writes the choice
// instead of putting the old target back, and the late change writes nothing.
TEST_F (MatrixPageTest, AChoiceStillOnItsWayWhenATickComesIsWritten)
{
    auto& matrix = open();
    listen();
    auto& box = matrix.getRow (1).targetBox;

    box.setSelectedId (26); // as the menu sets it
    matrix.timerCallback();
    EXPECT_EQ (box.getSelectedId(), 26);
    EXPECT_EQ (raw ("matrix2Target"), 25.0f);
    host.expectGestureWrites ({"matrix2Target"});

    host.clear();
    dispatchPendingMessages();
    EXPECT_EQ (raw ("matrix2Target"), 25.0f);
    host.expectGestureWrites ({});

    // The host's own changes are still followed.
    set ("matrix2Target", 40.0f);
    host.clear();
    matrix.timerCallback();
    EXPECT_EQ (box.getSelectedId(), 41);
    host.expectGestureWrites ({});
}

TEST_F (MatrixPageTest, WritingATargetSendsReservedOnesAsOffAndClampsTheRoute)
{
    auto& matrix = open();
    listen();

    struct Case
    {
        int route, target;
        const char* id;
        float stored;
    };
    const Case cases[] = {
        {4, 60, "matrix5Target", 60.0f},     {4, 24, "matrix5Target", 0.0f}, {-3, 70, "matrix1Target", 70.0f},
        {40, 500, "matrix12Target", 122.0f}, {0, 23, "matrix1Target", 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.route) + " " + juce::String (c.target));
        host.clear();
        matrix.setMatrixTargetParameter (c.route, c.target);
        EXPECT_EQ (raw (c.id), c.stored);
        host.expectGestureWrites (juce::StringArray (c.id));
    }
}

//==============================================================================
TEST_F (MatrixPageTest, RouteButtonSilencesOrRestoresTheDepth)
{
    struct Case
    {
        const char* what;
        float source, target, amount;
        float amountAfter;
        bool writes, lit;
    };
    const Case cases[] = {
        {"active, negative depth", 1, 10, -0.6f, 0.0f, true, false},
        {"active, positive depth", 5, 90, 0.5f, 0.0f, true, false},
        {"silent", 2, 10, 0.0f, 0.24f, true, true},
        {"smallest depth", 7, 12, 0.001f, 0.0f, true, false},
        {"no source", 0, 10, 0.5f, 0.5f, false, false},
        {"no target", 3, 0, -0.4f, -0.4f, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setRoute (6, c.source, c.target, c.amount);
        auto& matrix = open();
        auto& button = matrix.getRow (5).routeToggleButton;
        button.setToggleState (false, juce::dontSendNotification);
        listen();
        host.clear();

        button.onClick();
        EXPECT_FLOAT_EQ (raw ("matrix6Amount"), c.amountAfter);
        host.expectGestureWrites (c.writes ? juce::StringArray ("matrix6Amount") : juce::StringArray());
        EXPECT_EQ (button.getToggleState(), c.lit);

        processor->removeListener (&host);
        page.reset();
    }
}

TEST_F (MatrixPageTest, SwitchingBackOnGivesTheSwitchOnDepthNotThePreviousOne)
{
    setRoute (2, 4, 44, -0.6f);
    auto& matrix = open();
    auto& button = matrix.getRow (1).routeToggleButton;

    button.onClick();
    EXPECT_EQ (raw ("matrix2Amount"), 0.0f);
    button.onClick();
    EXPECT_FLOAT_EQ (raw ("matrix2Amount"), 0.24f);
    EXPECT_EQ (matrix.getRow (1).amountKnob.getValueText(), "+24%");
}

TEST_F (MatrixPageTest, RowsShowWhetherTheirRouteSounds)
{
    struct Case
    {
        int route;
        float source, target, amount;
        bool active;
    };
    const Case cases[] = {
        {1, 1, 10, 0.5f, true},  {2, 0, 10, 0.5f, false},   {3, 6, 0, 0.5f, false},
        {4, 6, 30, 0.0f, false}, {5, 27, 122, -1.0f, true}, {12, 12, 75, 0.001f, true},
    };

    for (const auto& c : cases)
        setRoute (c.route, c.source, c.target, c.amount);

    auto& matrix = open();

    // Wrong states on purpose: painting puts every row right.
    for (int i = 0; i < 12; ++i)
        matrix.getRow (i).routeToggleButton.setToggleState (i % 2 == 0, juce::dontSendNotification);

    saveForReview (snapshot (matrix), "matrix-page");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.route);
        auto& row = matrix.getRow (c.route - 1);
        EXPECT_EQ (row.routeToggleButton.getToggleState(), c.active);
        EXPECT_NEAR (row.sourceBox.getAlpha(), c.active ? 1.0f : 0.38f, alphaStep);
        EXPECT_NEAR (row.targetBox.getAlpha(), c.active ? 1.0f : 0.38f, alphaStep);
        EXPECT_NEAR (row.amountKnob.getAlpha(), c.active ? 1.0f : 0.38f, alphaStep);
        EXPECT_NEAR (row.routeToggleButton.getAlpha(), c.active ? 1.0f : 0.58f, alphaStep);
    }

    // An active row's panel carries its accent bar; an inactive one barely shows.
    const auto image = snapshot (matrix);
    const auto activeBar = image.getPixelAt (34, 82 + 48);
    const auto inactiveBar = image.getPixelAt (34, 184 + 48);
    EXPECT_GT (brightness (activeBar), brightness (inactiveBar) + 100)
        << describe (activeBar) << describe (inactiveBar);
}

// Collects the areas of the page marked for repainting.
struct RepaintProbe : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        dirty.add (bounds);
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Rectangle<int> bounds;
    juce::RectangleList<int> dirty;
};

// The row panels are the page's own drawing: the widgets repaint only
// themselves, so a route switched on or off by its source, target or depth
// must have its whole panel redrawn, or it keeps the old accent bar, caption
// and shading around its controls.
TEST_F (MatrixPageTest, ARouteSwitchedOnOrOffRedrawsItsWholePanel)
{
    struct Case
    {
        const char* what;
        const char* id;
        float value;
        bool redraws;
    };
    const Case cases[] = {
        {"depth to zero", "matrix1Amount", 0.0f, true},   {"depth back", "matrix1Amount", 0.4f, true},
        {"depth changed", "matrix1Amount", -0.7f, false}, {"source off", "matrix1Source", 0.0f, true},
        {"source back", "matrix1Source", 3.0f, true},     {"target off", "matrix1Target", 0.0f, true},
        {"target back", "matrix1Target", 40.0f, true},
    };

    setRoute (1, 3, 40, 0.4f);
    auto& matrix = open();
    matrix.setVisible (true);
    auto* probe = new RepaintProbe;
    probe->bounds = matrix.getLocalBounds();
    matrix.setCachedComponentImage (probe);
    matrix.timerCallback();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (c.id, c.value);
        dispatchPendingMessages();
        probe->dirty.clear();

        matrix.timerCallback();
        EXPECT_EQ (probe->dirty.containsRectangle (matrix.getRow (0).rowArea), c.redraws);
    }
}

TEST_F (MatrixPageTest, KnobsShowNoModulationEvenAfterTicks)
{
    auto& matrix = open();
    matrix.timerCallback();

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (matrix.getRow (i).amountKnob.getModulationAmount(), 0.0f);
}

//==============================================================================
TEST_F (MatrixPageTest, WidgetsFollowTheLayoutTable)
{
    // Row panels 539 x 96; inside each, the same offsets from the row's corner.
    const int columnX[] = {32, 609};
    const int rowY[] = {82, 184, 286, 388, 490, 592};
    auto& matrix = open();

    for (int route = 0; route < 12; ++route)
    {
        SCOPED_TRACE (route + 1);
        const int x = columnX[route / 6], y = rowY[route % 6];
        auto& row = matrix.getRow (route);
        EXPECT_EQ (row.rowArea, juce::Rectangle<int> (x, y, 539, 96));
        EXPECT_EQ (row.routeToggleButton.getBounds(), juce::Rectangle<int> (x + 13, y + 8, 46, 24));
        EXPECT_EQ (row.sourceBox.getBounds(), juce::Rectangle<int> (x + 70, y + 26, 178, 28));
        EXPECT_EQ (row.targetBox.getBounds(), juce::Rectangle<int> (x + 260, y + 26, 179, 28));
        EXPECT_EQ (row.amountKnob.getBounds(), juce::Rectangle<int> (x + 451, y + 19, 74, 58));
    }

    // Route 1 as the table gives it.
    EXPECT_EQ (matrix.getRow (0).sourceBox.getBounds(), juce::Rectangle<int> (102, 108, 178, 28));
    EXPECT_EQ (matrix.getRow (0).amountKnob.getBounds(), juce::Rectangle<int> (483, 101, 74, 58));
}

} // namespace
} // namespace matrixPageTest
