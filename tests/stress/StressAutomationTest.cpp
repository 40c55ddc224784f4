// The engine driven as no demo drives it: every parameter automated to random
// values (ends included) every block, all routes at full depth, in every
// performance mode, at the sample rates and block sizes hosts use.
#include "StressSupport.h"

#include <gtest/gtest.h>

using namespace corvessa::test;

namespace
{
struct StormCase
{
    int mode;
    double sampleRate;
    int block;
};

// Half a second of release and the default effects (reverb off) fade below
// -60 dBFS well within this.
constexpr double tailSeconds = 3.0;
constexpr float silence = 0.001f;

std::string caseName (const testing::TestParamInfo<StormCase>& info)
{
    static const char* const modes[] = {"Full", "Optimal", "CpuSaver", "UltraSaver"};
    return std::string (modes[info.param.mode]) + "_" + std::to_string ((int) info.param.sampleRate) + "Hz_block" +
           std::to_string (info.param.block);
}

std::vector<StormCase> allCases()
{
    std::vector<StormCase> cases;
    for (int mode = 0; mode < 4; ++mode)
        for (const double rate : {22050.0, 44100.0, 96000.0, 192000.0})
            for (const int block : {1, 2, 63, 512, 4096})
                cases.push_back ({mode, rate, block});
    return cases;
}

class HostileAutomation : public testing::TestWithParam<StormCase>
{
protected:
    ProcessorHarness harness;
};

TEST_P (HostileAutomation, StaysFiniteBoundedAndFallsSilent)
{
    const auto [mode, rate, block] = GetParam();
    auto& p = *harness.processor;
    setParameter (p, "performanceMode", (float) mode);
    // A voice takes its envelope times when it starts: the keys go down
    // before the storm with a short release, so the tail has a known length.
    setParameter (p, "release", 0.5f);
    harness.prepare (rate, block);

    AutomationStorm storm (p, 1000 * mode + block + (int) rate);
    ASSERT_EQ (storm.routeCount(), (size_t) numRoutes);

    juce::AudioBuffer<float> buffer (2, block);
    OutputCheck check;

    // More keys than any mode holds, so stealing runs under the storm too.
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * i, 0.2f + 0.04f * (float) i), juce::jmin (i, block - 1));

    const auto stormBlocks = juce::jmin ((int) (0.5 * rate / block) + 1, 3000);
    for (int b = 0; b < stormBlocks; ++b)
    {
        if (b > 0)
            storm.nextBlock();
        p.processBlock (buffer, midi);
        midi.clear();
        check.add (buffer);
    }

    // The storm stops, the automation returns to the defaults and every key
    // is released: within the release the output falls silent.
    for (int i = 0; i < 20; ++i)
        midi.addEvent (juce::MidiMessage::noteOff (1, 36 + 3 * i), 0);
    storm.restoreDefaults();
    // The reverb's own tail outlasts a short test; what is checked is that
    // nothing before it keeps sounding.
    setParameter (p, "reverb", 0.0f);

    const auto tailBlocks = (int) (tailSeconds * rate) / block;
    const auto lastBlocks = juce::jmax (1, (int) (0.1 * rate) / block);
    float endPeak = 0.0f;
    for (int b = 0; b < tailBlocks; ++b)
    {
        p.processBlock (buffer, midi);
        midi.clear();
        check.add (buffer);
        if (b >= tailBlocks - lastBlocks)
            endPeak = std::max (endPeak, buffer.getMagnitude (0, block));
    }

    EXPECT_EQ (check.nonFinite, 0);
    EXPECT_EQ (check.subnormal, 0);
    EXPECT_LT (check.peak, outputBound);
    EXPECT_LT (endPeak, silence) << "still sounding " << tailSeconds << " s after the last note off";
}

INSTANTIATE_TEST_SUITE_P (Stress, HostileAutomation, testing::ValuesIn (allCases()), caseName);
} // namespace
