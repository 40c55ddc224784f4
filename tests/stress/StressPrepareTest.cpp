// Hosts prepare again whenever the rate or block size changes, with or without
// releasing first, often while notes sound.
#include "StressSupport.h"

#include <gtest/gtest.h>

using namespace corvessa::test;

namespace
{
struct Setting
{
    double rate;
    int block;
};

class Reprepare : public testing::TestWithParam<bool>
{
protected:
    ProcessorHarness harness;
};

TEST_P (Reprepare, AnyOrderOfRatesAndBlocksStaysFinite)
{
    const bool releaseFirst = GetParam();
    auto& p = *harness.processor;
    AutomationStorm storm (p, 7);

    const Setting settings[] = {{44100.0, 512},   {192000.0, 1}, {22050.0, 4096}, {96000.0, 63},
                                {192000.0, 4096}, {22050.0, 1},  {44100.0, 2},    {96000.0, 512}};

    OutputCheck check;
    for (const auto& s : settings)
    {
        if (releaseFirst)
            p.releaseResources();
        harness.prepare (s.rate, s.block);

        // Played at the prepared size and at every smaller one a host may send.
        for (const int n : {s.block, juce::jmax (1, s.block / 3), 1})
        {
            juce::AudioBuffer<float> buffer (2, n);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + n % 30, 0.9f), 0);
            for (int b = 0; b < juce::jmax (4, (int) (0.05 * s.rate) / n); ++b)
            {
                storm.nextBlock();
                p.processBlock (buffer, midi);
                midi.clear();
                check.add (buffer);
            }
        }
    }

    EXPECT_EQ (check.nonFinite, 0);
    EXPECT_EQ (check.subnormal, 0);
    EXPECT_LT (check.peak, outputBound);
}

std::string orderName (const testing::TestParamInfo<bool>& info) { return info.param ? "ReleasedFirst" : "Directly"; }

INSTANTIATE_TEST_SUITE_P (Stress, Reprepare, testing::Bool(), orderName);
} // namespace
