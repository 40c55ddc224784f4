#include "engine/effects/Saturation.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace corvessa;

TEST (Saturation, BandSplitFollowsTheSampleRateWithinItsLimits)
{
    struct Case
    {
        double sampleRate;
        float low, mid;
    };

    const Case cases[] = {
        {44100.0, 0.0036281179f, 0.047619048f},
        {22050.0, 0.0072562358f, 0.095238095f},
        {192000.0, 0.0012f, 0.0109375f}, // the low split is held at its floor
        {3000.0, 0.045f, 0.16f},         // both held at their ceilings
    };

    for (const auto& c : cases)
    {
        const auto k = makeSaturationCoefficients (c.sampleRate);
        EXPECT_NEAR (k.low, c.low, 1.0e-8f) << c.sampleRate;
        EXPECT_NEAR (k.mid, c.mid, 1.0e-7f) << c.sampleRate;
    }
}

TEST (Saturation, ImpulseResponseWorkedFromTheBands)
{
    // At 44.1 kHz an impulse lands almost wholly in the high band, which is
    // driven hardest; the next samples carry only the bands' small recovery.
    float low = 0.0f, mid = 0.0f;
    const auto k = makeSaturationCoefficients (44100.0);
    const float expected[] = {0.93852202f, -0.00033505183f, -0.00033047356f};

    float x = 1.0f;
    for (auto e : expected)
    {
        EXPECT_NEAR (saturateSample (x, low, mid, k), e, 2.0e-6f);
        x = 0.0f;
    }
}

TEST (Saturation, SteadyLevelSettlesInTheLowBand)
{
    // A constant level ends up entirely in the low band: the mid and high
    // bands decay to nothing, so the output is the low band's soft clip blend.
    float low = 0.0f, mid = 0.0f;
    std::vector<float> dc (44100, 0.5f);
    processSaturation (dc.data(), (int) dc.size(), low, mid, makeSaturationCoefficients (44100.0));

    EXPECT_NEAR (low, 0.5f, 1.0e-5f);
    EXPECT_NEAR (mid, 0.0f, 1.0e-5f);
    EXPECT_NEAR (dc.back(), 0.66f * 0.5f + 0.34f * 0.98f * std::tanh (1.12f * 0.5f), 1.0e-5f);
}

TEST (Saturation, LoudInputIsSoftenedAndStaysFinite)
{
    float low = 0.0f, mid = 0.0f;
    const auto k = makeSaturationCoefficients (48000.0);
    constexpr float ceiling = 0.34f * (0.98f + 0.96f + 0.84f); // every band's clipper at its limit

    for (int n = 0; n < 48000; ++n)
    {
        const auto x = 8.0f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * n / 48000.0);
        const auto y = saturateSample (x, low, mid, k);
        ASSERT_TRUE (std::isfinite (y));
        ASSERT_LE (std::abs (y - 0.66f * x), ceiling + 1.0e-4f) << n;
    }
}

TEST (Saturation, BlocksMatchSampleBySampleAcrossStretches)
{
    // Blocks run the band split over stretches and the clippers over each
    // stretch at once; the states must carry over between stretches and
    // blocks exactly as one sample at a time does.
    const auto k = makeSaturationCoefficients (48000.0);
    std::vector<float> input (1000);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = 1.6f * (float) std::sin (0.031 * (double) n) + 0.7f * (float) std::sin (0.53 * (double) n);

    for (const int block : {1, 3, 64, 65, 250, 1000})
    {
        float lowA = 0.0f, midA = 0.0f, lowB = 0.0f, midB = 0.0f;
        auto blocks = input;
        for (int start = 0; start < (int) blocks.size(); start += block)
            processSaturation (blocks.data() + start, std::min (block, (int) blocks.size() - start), lowA, midA, k);

        for (size_t n = 0; n < input.size(); ++n)
            ASSERT_NEAR (blocks[n], saturateSample (input[n], lowB, midB, k), 1.0e-6f)
                << "block " << block << ", " << n;
        EXPECT_EQ (lowA, lowB);
        EXPECT_EQ (midA, midB);
    }
}
