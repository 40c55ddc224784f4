/*
 * Tests the voice noise helpers: the xorshift step and its mapping onto -1..1, clock-based
 * seeding, the statistics of white noise, the spectral slope and clamping of pink noise, and
 * determinism for a given state. White and pink noise share one `juce::uint32` state that each
 * call advances in place, and pink noise also carries a three-float filter state that the caller
 * owns and passes back on every call.
 */
#include "engine/voice/Noise.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Average power per FFT bin of a long noise signal (Hann-windowed segments).
std::vector<double> averagePowerSpectrum (juce::uint32 state, int order, int segments)
{
    // Each segment transforms `size` samples, and only the first `size / 2` bins (up to Nyquist)
    // are kept.
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);
    std::array<float, 3> pink{};
    // The buffer is twice the segment length because JUCE's frequency-only transform uses the
    // upper half as working space.
    std::vector<float> buffer ((size_t) (2 * size));
    // Powers are summed over segments, not divided by `segments`. A constant factor shifts every
    // band equally, so dB differences between bands are unchanged.
    std::vector<double> power ((size_t) (size / 2), 0.0);

    for (int i = 0; i < 2000; ++i) // let the slowest pole settle
        corvessa::nextPinkNoise (state, pink);

    for (int s = 0; s < segments; ++s)
    {
        // Clears the upper half, which the previous transform left holding data.
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            buffer[(size_t) i] = corvessa::nextPinkNoise (state, pink);
        window.multiplyWithWindowingTable (buffer.data(), (size_t) size);
        fft.performFrequencyOnlyForwardTransform (buffer.data());
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += (double) buffer[k] * buffer[k];
    }
    return power;
}
} // namespace

// Pins the first two outputs from state 1, and shows that the step returns the new state and also
// stores it.
TEST (NoiseStep, MatchesTheXorshiftSequenceAndMapsDrawsOntoMinusOneToOne)
{
    juce::uint32 state = 1;
    EXPECT_EQ (corvessa::nextXorshift (state), 270369u);
    EXPECT_EQ (state, 270369u);
    EXPECT_EQ (corvessa::nextXorshift (state), 67634689u);

    struct Case
    {
        juce::uint32 draw;
        float value;
    };
    // The high byte of a draw is ignored: 0xFF000000 maps like 0 and 0x12FFFFFF like 0xFFFFFF.
    const Case cases[] = {{0u, -1.0f}, {0xFFFFFFu, 1.0f}, {0xFF000000u, -1.0f}, {0x12FFFFFFu, 1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ (corvessa::bipolarFromDraw (c.draw), c.value) << c.draw;

    // A state of 0 is stuck: it never moves and always reads -1.
    juce::uint32 zero = 0;
    EXPECT_EQ (corvessa::nextBipolar (zero), -1.0f);
    EXPECT_EQ (zero, 0u);
}

// `seedXorshiftState` XORs the clock reading with a constant, but returns the constant itself when
// the reading equals it, so no generator starts at the stuck state 0.
TEST (NoiseSeeds, AClockReadingEqualToTheConstantNeverSeedsZero)
{
    // The clock can read exactly the constant; XOR alone would then give a
    // dead generator.
    const juce::uint32 constants[] = {corvessa::noiseSeedConstant, corvessa::pingSeedConstant,
                                      corvessa::randomSourceSeedConstants[0], corvessa::randomSourceSeedConstants[1],
                                      corvessa::randomSourceSeedConstants[2]};
    for (const auto c : constants)
    {
        EXPECT_EQ (corvessa::seedXorshiftState (c, c), c);
        EXPECT_EQ (corvessa::seedXorshiftState (0x0000FFFFu, c), 0x0000FFFFu ^ c);
    }

    // Five readings, each hitting its own constant, in the panic's order.
    size_t reading = 0;
    // The clock is read once per generator, in the order noise, ping, then the three random
    // sources.
    const auto seeds = corvessa::makeGeneratorSeeds ([&] { return constants[reading++]; });
    EXPECT_EQ (reading, 5u);
    EXPECT_EQ (seeds.noise, corvessa::noiseSeedConstant);
    EXPECT_EQ (seeds.ping, corvessa::pingSeedConstant);
    EXPECT_EQ (seeds.randomSources, corvessa::randomSourceSeedConstants);

    // A clock that stands still still gives five different states.
    const auto still = corvessa::makeGeneratorSeeds ([] { return 123456u; });
    const juce::uint32 all[] = {still.noise, still.ping, still.randomSources[0], still.randomSources[1],
                                still.randomSources[2]};
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = i + 1; j < 5; ++j)
            EXPECT_NE (all[i], all[j]);
}

// Over 400000 draws the mean should be near 0 and the mean square near 1/3. Draws must reach
// within 0.001 of both ends but never pass them.
TEST (WhiteNoise, IsCentredBoundedAndUniform)
{
    juce::uint32 state = corvessa::noiseSeedConstant;
    constexpr int n = 400000;
    double sum = 0.0, sumSquares = 0.0;
    float lowest = 0.0f, highest = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto v = corvessa::nextBipolar (state);
        sum += v;
        sumSquares += (double) v * v;
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }

    EXPECT_NEAR (sum / n, 0.0, 0.005);
    EXPECT_NEAR (sumSquares / n, 1.0 / 3.0, 0.005); // the variance of a uniform -1..1
    EXPECT_GE (lowest, -1.0f);
    EXPECT_LE (highest, 1.0f);
    EXPECT_LT (lowest, -0.999f);
    EXPECT_GT (highest, 0.999f);
}

// Pink noise power density halves per octave, which is 10·log10(0.5) ≈ -3.01 dB for each octave.
TEST (PinkNoise, FallsByThreeDecibelsPerOctave)
{
    constexpr int order = 12;
    constexpr double sampleRate = 44100.0;
    const auto power = averagePowerSpectrum (0x2468ACE1u, order, 300);
    // 44100 / 4096 gives about 10.77 Hz per bin.
    const auto binWidth = sampleRate / (1 << order);

    // Mean power density of octave bands from 110 Hz to 7040 Hz.
    std::vector<double> bandDb;
    for (double low = 110.0; low < 7040.0; low *= 2.0)
    {
        double total = 0.0;
        int bins = 0;
        // For the 110 Hz band, k runs from ceil(10.21) = 11 while k·10.77 < 220, so bins 11..20
        // are used. The bands start at 110, 220, 440, 880, 1760 and 3520 Hz, giving six points.
        for (auto k = (size_t) std::ceil (low / binWidth); (double) k * binWidth < 2.0 * low; ++k, ++bins)
            total += power[k];
        bandDb.push_back (10.0 * std::log10 (total / bins));
    }

    // Least-squares slope over the octaves.
    const auto count = (double) bandDb.size();
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < bandDb.size(); ++i)
    {
        sx += (double) i;
        sy += bandDb[i];
        sxx += (double) i * i;
        sxy += (double) i * bandDb[i];
    }
    // Ordinary least-squares slope with the octave index 0..5 as x, so the result is in dB per
    // octave.
    const auto slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    EXPECT_NEAR (slope, -3.01, 0.5);

    // And no single octave strays far from the line.
    for (size_t i = 1; i < bandDb.size(); ++i)
        EXPECT_NEAR (bandDb[i] - bandDb[i - 1], -3.01, 1.0) << "octave " << i;
}

// A constant ±1 input drives the filter state far past full scale, yet every output must stay
// clamped to [-1, 1].
TEST (PinkNoise, StaysWithinMinusOneToOneWhenTheFilterRunsAway)
{
    for (const auto input : {1.0f, -1.0f})
    {
        std::array<float, 3> pink{};
        float last = 0.0f;
        for (int i = 0; i < 20000; ++i)
        {
            last = corvessa::pinkNoiseStep (pink, input);
            ASSERT_LE (std::abs (last), 1.0f);
        }
        EXPECT_EQ (last, input); // the state alone would reach about 11x full scale
        EXPECT_GT (std::abs (pink[0]), 40.0f);
    }
}

// Equal states must give bit-identical white and pink streams. A state that differs by one bit
// should agree on fewer than 5 of 1000 draws.
TEST (Noise, SameStateGivesTheSameStreams)
{
    juce::uint32 a = 0xCAFEBABEu, b = 0xCAFEBABEu;
    std::array<float, 3> pinkA{}, pinkB{};

    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ (corvessa::nextBipolar (a), corvessa::nextBipolar (b));
        ASSERT_EQ (corvessa::nextPinkNoise (a, pinkA), corvessa::nextPinkNoise (b, pinkB));
    }

    juce::uint32 other = 0xCAFEBABFu;
    int same = 0;
    for (int i = 0; i < 1000; ++i)
        same += corvessa::nextBipolar (a) == corvessa::nextBipolar (other) ? 1 : 0;
    EXPECT_LT (same, 5);
}
