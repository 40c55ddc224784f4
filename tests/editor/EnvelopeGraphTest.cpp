// The envelope graph as a control: drags change only their own parameter,
// inside its range, inside exactly one change gesture; clicks off the curve,
// unknown parameters and stray mouse events change nothing; the cursor tells
// which way a handle moves; the curve is drawn where its geometry lies.
#include "EditorTestSupport.h"

#include "editor/EnvelopeGraph.h"
#include "processor/PluginProcessor.h"

#include <map>

namespace
{
using namespace corvessa;
using namespace corvessa::test;
using Target = EnvelopeGraph::DragTarget;
using Point = juce::Point<float>;

const char* const ampIds[] = {"attack", "decay", "sustain", "release"};

// Counts change gestures and value changes per parameter identifier.
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorValueTreeState& tree)
    {
        for (auto* parameter : tree.processor.getParameters())
        {
            parameter->addListener (this);
            watched.push_back (parameter);
        }
    }

    ~GestureCounter() override
    {
        for (auto* parameter : watched)
            parameter->removeListener (this);
    }

    struct Counts
    {
        int begins = 0, ends = 0, changes = 0;
    };

    Counts of (const juce::String& id) const
    {
        const auto found = counts.find (id);
        return found != counts.end() ? found->second : Counts{};
    }

    int totalBegins() const
    {
        int n = 0;
        for (const auto& entry : counts)
            n += entry.second.begins;
        return n;
    }

    int totalChanges() const
    {
        int n = 0;
        for (const auto& entry : counts)
            n += entry.second.changes;
        return n;
    }

private:
    juce::String idOf (int index) const
    {
        auto* parameter = watched[(size_t) index];
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        return withId != nullptr ? withId->paramID : juce::String();
    }

    void parameterValueChanged (int index, float) override { ++counts[idOf (index)].changes; }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& c = counts[idOf (index)];
        ++(starting ? c.begins : c.ends);
    }

    std::vector<juce::AudioProcessorParameter*> watched;
    std::map<juce::String, Counts> counts;
};

class EnvelopeGraphControl : public EditorTest
{
protected:
    EnvelopeGraphControl()
    {
        processor = std::make_unique<CorvessaAudioProcessor>();
        graph = makeGraph ("attack");
    }

    ~EnvelopeGraphControl() override
    {
        graph.reset();
        processor.reset();
    }

    std::unique_ptr<EnvelopeGraph> makeGraph (const char* attackId)
    {
        // 437 x 200: the plot is (18.5, 15.5, 400, 148).
        auto g = std::make_unique<EnvelopeGraph> (*processor, "OUTPUT LEVEL ADSR", juce::Colour (78, 214, 244),
                                                  EnvelopeGraph::amp, attackId, "decay", "sustain", "release");
        g->setBounds (0, 0, 437, 200);
        return g;
    }

    float value (const char* id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    void drag (EnvelopeGraph& g, Point from, std::initializer_list<Point> path)
    {
        g.mouseDown (mouseAt (g, from));
        for (const auto& p : path)
            g.mouseDrag (mouseAt (g, p));
        g.mouseUp (mouseAt (g, *(path.end() - 1)));
    }

    std::unique_ptr<CorvessaAudioProcessor> processor;
    std::unique_ptr<EnvelopeGraph> graph;
};

TEST_F (EnvelopeGraphControl, EachDragIsOneGestureOnItsOwnParameterInsideItsRange)
{
    struct Case
    {
        const char* name;
        Target target;
        // The drag from the grabbed point, in two steps.
        Point firstStep, lastStep;
        const char* parameter;
        // The value at the end when the drag hits an end of the range.
        std::optional<float> expected;
    };

    const Case cases[] = {
        {"attack dragged far left", Target::attack, {-20.0f, 0.0f}, {-400.0f, 3.0f}, "attack", 0.001f},
        {"decay dragged 25 right", Target::decay, {10.0f, 0.0f}, {25.0f, -4.0f}, "decay", {}},
        // The "R" handle moves the sustain end; the release end stays at the right edge.
        {"release handle dragged far left", Target::release, {-30.0f, 0.0f}, {-400.0f, 0.0f}, "release", 20.0f},
        {"release handle dragged to the right edge", Target::release, {30.0f, 0.0f}, {400.0f, 0.0f}, "release", 0.01f},
        {"sustain line dragged above the plot", Target::sustain, {0.0f, -10.0f}, {0.0f, -300.0f}, "sustain", 1.0f},
        {"sustain line dragged below the plot", Target::sustain, {0.0f, 10.0f}, {0.0f, 300.0f}, "sustain", 0.0f},
    };

    for (const auto& c : cases)
    {
        processor->apvts.getParameter ("decay")->setValueNotifyingHost (
            processor->apvts.getParameter ("decay")->convertTo0to1 (1.2f));
        const auto before = graph->createGeometry();
        const Point grab = c.target == Target::attack  ? before.attackPeak
                           : c.target == Target::decay ? before.decayEnd
                           : c.target == Target::release
                               ? before.releaseEnd
                               : Point (0.5f * (before.decayX + before.sustainEndX), before.sustainY);
        std::map<juce::String, float> untouched;
        for (const char* id : ampIds)
            untouched[id] = value (id);

        GestureCounter counter (processor->apvts);
        graph->mouseDown (mouseAt (*graph, grab));
        EXPECT_EQ (graph->getDragTarget(), c.target) << c.name;
        graph->mouseDrag (mouseAt (*graph, grab + c.firstStep));
        EXPECT_EQ (counter.of (c.parameter).begins, 1) << c.name;
        EXPECT_EQ (counter.of (c.parameter).ends, 0) << c.name;
        graph->mouseDrag (mouseAt (*graph, grab + c.lastStep));
        graph->mouseUp (mouseAt (*graph, grab + c.lastStep));

        EXPECT_EQ (counter.of (c.parameter).begins, 1) << c.name;
        EXPECT_EQ (counter.of (c.parameter).ends, 1) << c.name;
        EXPECT_EQ (counter.totalBegins(), 1) << c.name;
        EXPECT_EQ (graph->getDragTarget(), Target::none) << c.name;

        auto* parameter = processor->apvts.getParameter (c.parameter);
        const auto& range = parameter->getNormalisableRange();
        EXPECT_GE (value (c.parameter), range.start) << c.name;
        EXPECT_LE (value (c.parameter), range.end) << c.name;

        if (c.expected)
        {
            EXPECT_NEAR (value (c.parameter), *c.expected, 1e-4f) << c.name;
        }

        for (const char* id : ampIds)
        {
            if (juce::String (id) != c.parameter)
            {
                EXPECT_EQ (value (id), untouched[id]) << c.name << ": " << id;
            }
        }
    }

    // The decay drag put the decay corner under the mouse (25 right of where
    // it was, with the parameter's 1 ms steps).
    processor->apvts.getParameter ("decay")->setValueNotifyingHost (
        processor->apvts.getParameter ("decay")->convertTo0to1 (1.2f));
    const auto before = graph->createGeometry();
    drag (*graph, before.decayEnd, {before.decayEnd.translated (25.0f, 0.0f)});
    EXPECT_NEAR (graph->createGeometry().decayX, before.decayX + 25.0f, 0.1f);
}

TEST_F (EnvelopeGraphControl, ClicksAndEventsThatChangeNothing)
{
    const auto g = graph->createGeometry();
    GestureCounter counter (processor->apvts);

    // Low under the sustain stretch: nothing to grab.
    const Point empty (0.5f * (g.decayX + g.sustainEndX), g.bottom - 5.0f);
    drag (*graph, empty, {empty.translated (0.0f, -100.0f)});

    // Drags and releases without a mouse-down on the curve.
    graph->mouseDrag (mouseAt (*graph, g.attackPeak));
    graph->mouseUp (mouseAt (*graph, g.sustainEnd));

    // A graph whose attack identifier the tree does not know: the curve is
    // laid out with the 0.25 s fallback and its attack cannot be dragged.
    auto unknown = makeGraph ("noSuchAttack");
    const auto fallback = unknown->createGeometry();
    EXPECT_FLOAT_EQ (fallback.attackTime, 0.25f);
    drag (*unknown, fallback.attackPeak, {fallback.attackPeak.translated (-60.0f, 0.0f)});
    EXPECT_EQ (unknown->getDragTarget(), Target::none);

    EXPECT_EQ (counter.totalBegins(), 0);
    EXPECT_EQ (counter.totalChanges(), 0);

    // Its decay still drags.
    drag (*unknown, fallback.decayEnd, {fallback.decayEnd.translated (20.0f, 0.0f)});
    EXPECT_EQ (counter.of ("decay").begins, 1);
    EXPECT_EQ (counter.of ("decay").ends, 1);
}

TEST_F (EnvelopeGraphControl, RemovingTheGraphMidDragEndsTheGesture)
{
    GestureCounter counter (processor->apvts);
    const auto g = graph->createGeometry();
    graph->mouseDown (mouseAt (*graph, g.releaseEnd));
    graph->mouseDrag (mouseAt (*graph, g.releaseEnd.translated (-40.0f, 0.0f)));
    EXPECT_EQ (counter.of ("release").begins, 1);
    EXPECT_EQ (counter.of ("release").ends, 0);

    graph.reset();
    EXPECT_EQ (counter.of ("release").ends, 1);
}

// A press while a handle is held (its release lost) moves the drag to what it
// presses and leaves no gesture open.
TEST_F (EnvelopeGraphControl, APressDuringADragLeavesNoGestureOpen)
{
    GestureCounter counter (processor->apvts);
    const auto g = graph->createGeometry();
    graph->mouseDown (mouseAt (*graph, g.attackPeak));
    graph->mouseDown (mouseAt (*graph, g.releaseEnd));
    graph->mouseUp (mouseAt (*graph, g.releaseEnd));
    graph->mouseUp (mouseAt (*graph, g.attackPeak));

    EXPECT_EQ (counter.of ("attack").begins, 1);
    EXPECT_EQ (counter.of ("attack").ends, 1);
    EXPECT_EQ (counter.of ("release").begins, 1);
    EXPECT_EQ (counter.of ("release").ends, 1);
}

TEST_F (EnvelopeGraphControl, CursorAndHoverFollowTheMouse)
{
    const auto g = graph->createGeometry();
    const Point onSustain (0.5f * (g.decayX + g.sustainEndX), g.sustainY);
    const Point nowhere (0.5f * (g.decayX + g.sustainEndX), g.bottom - 5.0f);

    struct Case
    {
        Point position;
        Target hover;
        juce::MouseCursor::StandardCursorType cursor;
    };

    for (const auto& c : {Case{onSustain, Target::sustain, juce::MouseCursor::UpDownResizeCursor},
                          Case{g.attackPeak, Target::attack, juce::MouseCursor::LeftRightResizeCursor},
                          Case{g.releaseEnd, Target::release, juce::MouseCursor::LeftRightResizeCursor},
                          Case{nowhere, Target::none, juce::MouseCursor::NormalCursor}})
    {
        graph->mouseMove (mouseAt (*graph, c.position));
        EXPECT_EQ (graph->getHoverTarget(), c.hover);
        EXPECT_TRUE (graph->getMouseCursor() == c.cursor) << (int) c.hover;
    }

    // While dragging the hover stays on the dragged handle.
    graph->mouseDown (mouseAt (*graph, g.decayEnd));
    graph->mouseMove (mouseAt (*graph, nowhere));
    graph->mouseExit (mouseAt (*graph, nowhere));
    EXPECT_EQ (graph->getHoverTarget(), Target::decay);
    EXPECT_TRUE (graph->getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);
    graph->mouseUp (mouseAt (*graph, g.decayEnd));

    graph->mouseExit (mouseAt (*graph, nowhere));
    EXPECT_EQ (graph->getHoverTarget(), Target::none);
    EXPECT_TRUE (graph->getMouseCursor() == juce::MouseCursor::NormalCursor);
}

TEST_F (EnvelopeGraphControl, CurveIsDrawnWhereItsGeometryLies)
{
    const auto g = graph->createGeometry();
    const auto image = snapshot (*graph);
    saveForReview (image, "envelope-graph");

    // The 1.8-wide curve in (78, 214, 244) on the sustain stretch; 12 below it
    // only the faint fill.
    const Point onLine (0.5f * (g.decayX + g.sustainEndX), g.sustainY);
    const auto line = pixelAt (image, onLine), below = pixelAt (image, onLine.translated (0.0f, 12.0f));
    EXPECT_GT (line.getBlue(), 150) << describe (line);
    EXPECT_LT (below.getBlue(), 80) << describe (below);

    // Moving the sustain parameter moves the line.
    processor->apvts.getParameter ("sustain")->setValueNotifyingHost (0.2f);
    const auto moved = snapshot (*graph);
    EXPECT_LT (pixelAt (moved, onLine).getBlue(), 80);
    EXPECT_GT (pixelAt (moved, {onLine.x, graph->createGeometry().sustainY}).getBlue(), 150);

    // A graph with no width or height draws nothing.
    graph->setBounds (0, 0, 1, 200);
    EXPECT_TRUE (isBlank (snapshot (*graph, juce::Colours::transparentBlack)));
}

} // namespace
