// The longest sound the engine makes after its last key: the longest amp
// release with the largest reverb. It must end, and within a known time.
#include "StressSupport.h"

#include <gtest/gtest.h>

using namespace corvessa::test;

namespace
{
TEST (LongestTail, EndsInSilence)
{
    ProcessorHarness harness;
    auto& p = *harness.processor;
    setParameter (p, "release", 20.0f);
    setParameter (p, "reverb", 1.0f);
    setParameter (p, "reverbSize", 1.0f);
    setParameter (p, "reverbMix", 1.0f);
    setParameter (p, "delayEnabled", 0.0f);
    constexpr double rate = 22050.0;
    constexpr int block = 4096;
    harness.prepare (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    OutputCheck check;
    const int keys[] = {36, 48, 60, 67, 72, 79, 84, 96};
    for (const int key : keys)
        midi.addEvent (juce::MidiMessage::noteOn (1, key, 1.0f), 0);

    // Two seconds held, then released. Measured: the release (its longest, 18 s
    // in the engine) and the reverb reach -80 dBFS about 24 s after the keys
    // go up; then only the sparkle stage's designed floor (near -100 dBFS).
    const int second = (int) rate / block + 1;
    const int total = 2 * second + 30 * second;
    float lastSecond = 0.0f;
    for (int b = 0; b < total; ++b)
    {
        if (b == 2 * second)
            for (const int key : keys)
                midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
        p.processBlock (buffer, midi);
        midi.clear();
        check.add (buffer);
        if (b >= total - second)
            lastSecond = std::max (lastSecond, buffer.getMagnitude (0, block));
    }

    EXPECT_EQ (check.nonFinite, 0);
    EXPECT_EQ (check.subnormal, 0);
    EXPECT_LT (check.peak, outputBound);
    EXPECT_LT (lastSecond, 1.0e-4f);
}
} // namespace
