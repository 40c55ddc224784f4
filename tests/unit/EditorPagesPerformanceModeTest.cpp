// The performance mode as the editor reads, steps and writes it, on parameter
// trees with and without the choice and the older flag: what is read, which
// mode a cycling click selects, and exactly what reaches the host (one change
// gesture around the choice, the flag kept equal to "a saver mode").
#include "editor/PerformanceModeWriter.h"
#include "support/ParameterTreeHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace corvessa;

// A tree that holds only the parameters a case asks for.
juce::AudioProcessorValueTreeState::ParameterLayout modeTreeLayout (bool withMode, bool withLegacy)
{
    // Builds a small tree for each case: the cutoff parameter is always there, the older flag and
    // the choice only when asked for, so readers and writers can be tried with either one missing
    // or both.
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"cutoff", 1}, "Cutoff", 20.0f, 20000.0f,
                                                        3200.0f));
    if (withLegacy)
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"cpuSaver", 1}, "CPU Saver", false));
    // Four choices with index 1, "Optimal", as the default; a case that sets no mode value on a
    // tree with the choice still has to set it explicitly to get index 0.
    if (withMode)
        l.add (std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID{"performanceMode", 1}, "Performance Mode",
            juce::StringArray{"Full", "Optimal", "CPU Saver", "Ultra Saver"}, 1));
    return l;
}

// What the host hears, in order: "begin:<id>", "end:<id>", "<id>=<value>".
class HostLog : public juce::AudioProcessorListener
{
public:
    // The listener is attached on construction and detached on destruction, so it logs only what
    // happens while it exists; the tests build it after their setup writes so that those writes
    // stay out of the log.
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // The value is the normalised one, printed with two decimals, so choice index 1 of 0..3
        // shows as "0.33" and a true flag as "1.00".
        events.push_back (idOf (index) + "=" + juce::String (value, 2).toStdString());
    }
    // Required by the listener interface; processor-wide changes are not part of the log.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin:" + idOf (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end:" + idOf (index));
    }

    std::vector<std::string> events;

private:
    // Turns the listener's parameter index back into its ID through the processor's parameter
    // list, so the log does not depend on where each parameter sits in the layout; a parameter
    // without an ID shows as "?".
    std::string idOf (int index)
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return p != nullptr ? p->paramID.toStdString() : "?";
    }

    juce::AudioProcessor& processor;
};

struct CycleCase
{
    bool withMode, withLegacy;
    // The mode value is an index and is converted to 0..1 before it is set, while the flag's 0 or
    // 1 is already normalised and is set as it stands.
    float modeValue, legacyValue; // raw: the choice index and the flag
    int read;
    const char* name;
    int next;
    std::vector<std::string> written; // what one cycling click sends to the host
};

// Gives each instantiated case a readable label in failure output, such as "mode 3, flag 0", in
// place of the struct's raw bytes.
void PrintTo (const CycleCase& c, std::ostream* os)
{
    *os << (c.withMode ? "mode " + std::to_string ((int) c.modeValue) : std::string ("no mode")) << ", "
        << (c.withLegacy ? "flag " + std::to_string ((int) c.legacyValue) : std::string ("no flag"));
}

class PerformanceModeCycle : public ::testing::TestWithParam<CycleCase>
{
protected:
    // Keeps JUCE's GUI side initialised for the whole of each test, before the tree in the test
    // body is built.
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_P (PerformanceModeCycle, ReadsNamesAndWritesTheNextMode)
{
    const auto& c = GetParam();
    test::ParameterTreeHost processor (modeTreeLayout (c.withMode, c.withLegacy));
    auto& tree = processor.tree;

    // Each write is skipped when its parameter is absent from this case's tree.
    if (auto* mode = tree.getParameter ("performanceMode"))
        mode->setValueNotifyingHost (mode->convertTo0to1 (c.modeValue));
    if (auto* legacy = tree.getParameter ("cpuSaver"))
        legacy->setValueNotifyingHost (c.legacyValue);

    EXPECT_EQ (readPerformanceMode (tree), c.read);
    EXPECT_EQ (getPerformanceModeName (readPerformanceMode (tree)), c.name);

    // Cycling runs from 0 up to 3 and then wraps, so ULTRA SAVER (3) steps back to FULL (0).
    const int next = nextPerformanceMode (readPerformanceMode (tree));
    EXPECT_EQ (next, c.next);

    // From here on, the log holds only what writePerformanceMode itself sends.
    HostLog log (processor);
    writePerformanceMode (tree, next);
    EXPECT_EQ (log.events, c.written);

    // With the choice present, what was written reads back as the new mode.
    if (c.withMode)
    {
        // Only the choice can read back the exact mode: on a flag-only tree, writing mode 3 sets
        // the flag to 1, which reads back as 2.
        EXPECT_EQ (readPerformanceMode (tree), c.next);
    }
    if (c.withLegacy)
    {
        // The flag is raw 1 exactly for modes 2 and 3; for example, a next mode of 1 must leave it
        // at 0.
        EXPECT_EQ (tree.getRawParameterValue ("cpuSaver")->load(), c.next >= 2 ? 1.0f : 0.0f);
    }
}

// The choice's normalised values are index / 3.
INSTANTIATE_TEST_SUITE_P (
    Cases, PerformanceModeCycle,
    ::testing::Values (
        CycleCase{true,
                  true,
                  0,
                  0,
                  0,
                  "FULL",
                  1,
                  {"begin:performanceMode", "performanceMode=0.33", "end:performanceMode", "cpuSaver=0.00"}},
        CycleCase{true,
                  true,
                  1,
                  0,
                  1,
                  "OPTIMAL",
                  2,
                  {"begin:performanceMode", "performanceMode=0.67", "end:performanceMode", "cpuSaver=1.00"}},
        CycleCase{true,
                  true,
                  2,
                  1,
                  2,
                  "CPU SAVER",
                  3,
                  {"begin:performanceMode", "performanceMode=1.00", "end:performanceMode", "cpuSaver=1.00"}},
        CycleCase{true,
                  true,
                  3,
                  1,
                  3,
                  "ULTRA SAVER",
                  0,
                  {"begin:performanceMode", "performanceMode=0.00", "end:performanceMode", "cpuSaver=0.00"}},
        // A stale flag is ignored while the choice exists, and put right by the write.
        CycleCase{true,
                  true,
                  3,
                  0,
                  3,
                  "ULTRA SAVER",
                  0,
                  {"begin:performanceMode", "performanceMode=0.00", "end:performanceMode", "cpuSaver=0.00"}},
        CycleCase{true,
                  true,
                  0,
                  1,
                  0,
                  "FULL",
                  1,
                  {"begin:performanceMode", "performanceMode=0.33", "end:performanceMode", "cpuSaver=0.00"}},
        // Older trees: the flag alone says CPU SAVER or OPTIMAL; without either, OPTIMAL.
        CycleCase{false, true, 0, 1, 2, "CPU SAVER", 3, {"cpuSaver=1.00"}},
        CycleCase{false, true, 0, 0, 1, "OPTIMAL", 2, {"cpuSaver=1.00"}},
        CycleCase{false, false, 0, 0, 1, "OPTIMAL", 2, {}},
        CycleCase{true,
                  false,
                  2,
                  0,
                  2,
                  "CPU SAVER",
                  3,
                  {"begin:performanceMode", "performanceMode=1.00", "end:performanceMode"}}));

class PerformanceModeWrite : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    // Every test gets a fresh tree that holds both the choice and the flag.
    test::ParameterTreeHost processor{modeTreeLayout (true, true)};
};

TEST_F (PerformanceModeWrite, OutOfRangeModesAreLimitedButTheFlagFollowsTheRequest)
{
    struct Case
    {
        int requested, stored;
        float flag;
    };

    // The cases share one tree and run in order, each write replacing the last; 7 is stored as
    // index 3 and -2 as index 0, yet the flag follows the number requested, so 7 sets it and -2
    // clears it.
    for (const auto& c : {Case{7, 3, 1.0f}, Case{-2, 0, 0.0f}, Case{2, 2, 1.0f}, Case{1, 1, 0.0f}})
    {
        writePerformanceMode (processor.tree, c.requested);
        // The raw value of a choice parameter is its index as a float, so it is compared with the
        // stored index.
        EXPECT_EQ (processor.tree.getRawParameterValue ("performanceMode")->load(), (float) c.stored) << c.requested;
        EXPECT_EQ (processor.tree.getRawParameterValue ("cpuSaver")->load(), c.flag) << c.requested;
    }
}

TEST_F (PerformanceModeWrite, RewritingTheCurrentModeStillSendsAGesture)
{
    writePerformanceMode (processor.tree, 2);
    HostLog log (processor);
    // Mode 2 is already set, yet the write sends the full gesture, the value 2/3 and the flag
    // again.
    writePerformanceMode (processor.tree, 2);
    EXPECT_EQ (log.events, (std::vector<std::string>{"begin:performanceMode", "performanceMode=0.67",
                                                     "end:performanceMode", "cpuSaver=1.00"}));
}

TEST (PerformanceModeNames, OutOfRangeModesNameTheNearestMode)
{
    // Names are limited to the four modes, so -1 names the first and 4 the last.
    EXPECT_EQ (getPerformanceModeName (-1), "FULL");
    EXPECT_EQ (getPerformanceModeName (4), "ULTRA SAVER");
}

} // namespace
