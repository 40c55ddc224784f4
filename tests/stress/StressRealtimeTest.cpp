// After prepare, the audio callback allocates nothing: not for notes, not for
// stealing, not for release tails, in any performance mode. The scenarios are
// the benchmark's.
#include "AllocationCounter.h"
#include "ScopedSimdLevel.h"
#include "StressSupport.h"

#include <gtest/gtest.h>

using namespace corvessa::test;
using corvessa::getSimdLevelName;

namespace
{
TEST (AllocationCounter, SeesEveryKindOfAllocation)
{
    if (!ScopedAllocationCount::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    ScopedAllocationCount counter;
    auto* volatile i = new int (1);
    void* volatile m = std::malloc (16);
    std::vector<float> v (100);
    juce::HeapBlock<float> h (100);
    juce::ignoreUnused (v.data(), h.get());
    const auto seen = counter.count();
    delete i;
    std::free (m);
    EXPECT_EQ (seen, 4);
}

struct Scenario
{
    const char* name;
    int mode;
    int notes; // 0 = as many as the mode holds
};

constexpr int heldLimit[] = {16, 8, 5, 3};

std::vector<Scenario> benchmarkScenarios()
{
    std::vector<Scenario> all;
    for (int mode = 0; mode < 4; ++mode)
        for (const auto& [name, notes] : {std::pair{"OneNote", 1}, {"Chord8", 8}, {"ModeLimit", 0}})
            all.push_back ({name, mode, notes});
    return all;
}

class RealtimeSafety : public testing::TestWithParam<Scenario>
{
protected:
    ProcessorHarness harness;
};

TEST_P (RealtimeSafety, ProcessBlockAllocatesNothing)
{
    if (!ScopedAllocationCount::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    const auto s = GetParam();
    auto& p = *harness.processor;
    setParameter (p, "performanceMode", (float) s.mode);
    setParameter (p, "unisonVoices", 16.0f);
    setParameter (p, "glideTime", 0.3f);
    constexpr int block = 256;
    harness.prepare (48000.0, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096); // the host's buffer, filled outside the count
    long allocations = 0;
    auto process = [&] (bool bypassed = false)
    {
        ScopedAllocationCount counter;
        if (bypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        allocations += counter.count();
        midi.clear();
    };

    // Full mode at its limit: 16 notes played and released first, so release
    // tails and held notes sound together and new notes steal.
    if (s.notes == 0 && s.mode == 0)
    {
        for (int i = 0; i < 16; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 30 + i, 0.8f), i);
        process();
        for (int i = 0; i < 16; ++i)
            midi.addEvent (juce::MidiMessage::noteOff (1, 30 + i), i);
        process();
    }

    const auto notes = s.notes > 0 ? s.notes : heldLimit[s.mode] + 2; // two more than it holds: stealing
    for (int i = 0; i < notes; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (i * 7) % 40, 0.8f), i * 3);

    // Blocks 60 to 89 run as the host's bypass, a note struck and the first
    // held one let go meanwhile; the chord comes back after it.
    for (int b = 0; b < 200; ++b)
    {
        if (b == 70)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 90, 0.8f), 5);
            midi.addEvent (juce::MidiMessage::noteOff (1, 48), 9);
        }
        if (b == 150)
            for (int i = 0; i < notes; ++i)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (i * 7) % 40), i);
        process (b >= 60 && b < 90);
    }

    EXPECT_EQ (allocations, 0);
}

std::string scenarioName (const testing::TestParamInfo<Scenario>& info)
{
    static const char* const modes[] = {"Full", "Optimal", "CpuSaver", "UltraSaver"};
    return std::string (modes[info.param.mode]) + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P (Stress, RealtimeSafety, testing::ValuesIn (benchmarkScenarios()), scenarioName);

// The storm too: every parameter and route moving each block goes through the
// parameter objects and the engine's caches without a single allocation.
TEST (RealtimeSafety, AutomationStormAllocatesNothing)
{
    if (!ScopedAllocationCount::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    for (int mode = 0; mode < 4; ++mode)
    {
        ProcessorHarness harness;
        auto& p = *harness.processor;
        setParameter (p, "performanceMode", (float) mode);
        harness.prepare (44100.0, 128);
        AutomationStorm storm (p, 11 + mode);

        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        for (int i = 0; i < 20; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * i, 0.7f), i);

        long inCallback = 0;
        for (int b = 0; b < 300; ++b)
        {
            storm.nextBlock(); // the host's side: not counted
            ScopedAllocationCount counter;
            p.processBlock (buffer, midi);
            midi.clear();
            inCallback += counter.count();
        }
        EXPECT_EQ (inCallback, 0) << "mode " << mode;
    }
}
} // namespace

// The oscillator pair heard with 16 copies, at every instruction-set level
// this machine runs: the wide kernels allocate nothing either.
TEST (RealtimeSafetyPerLevel, UnisonCopiesAllocateNothing)
{
    if (!ScopedAllocationCount::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    for (const auto level : supportedSimdLevels())
    {
        const ScopedSimdLevel simd (getSimdLevelName (level));
        ProcessorHarness h;
        auto& p = *h.processor;
        ASSERT_EQ (p.getSimdLevel(), level);
        setParameter (p, "performanceMode", 0.0f);
        setParameter (p, "unisonVoices", 16.0f);
        setParameter (p, "engine1Mode", 0.0f);
        h.prepare (48000.0, 256);

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        for (int i = 0; i < 8; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 7 * i, 0.8f), i);

        long allocations = 0;
        for (int b = 0; b < 40; ++b)
        {
            ScopedAllocationCount counter;
            p.processBlock (buffer, midi);
            allocations += counter.count();
            midi.clear();
        }
        EXPECT_EQ (allocations, 0) << getSimdLevelName (level);
    }
}
