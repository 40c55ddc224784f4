#include "engine/voice/Oscillators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace oscillatorTest
{

using namespace corvessa;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
}

TEST (Oscillators, ClassicShapesOverOneCycle)
{
    struct Case
    {
        int waveType;
        double phase;
        float expected;
    };

    const Case cases[] = {
        {0, 0.0, 0.0f},        {0, pi / 2, 1.0f},      {0, 3 * pi / 2, -1.0f},    {1, 0.0, 1.0f},
        {1, pi / 2, 1.0f},     {1, 3 * pi / 2, -1.0f}, {2, 0.0, -1.0f},           {2, pi / 2, 0.0f},
        {2, pi, 1.0f},         {2, 3 * pi / 2, 0.0f},  {3, 0.0, -1.0f},           {3, pi, 0.0f},
        {3, 3 * pi / 2, 0.5f}, {4, 0.1, 1.0f},         {4, 0.99 * 2 * pi, -1.0f}, // width 0.5
        {7, 1.0, 0.0f},        {-1, 1.0, 0.0f},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (classicWaveValue (c.waveType, c.phase, 0.5f), c.expected, 1.0e-5f)
            << "wave " << c.waveType << " phase " << c.phase;

    // The saw approaches +1 at the end of the cycle.
    EXPECT_GT (classicWaveValue (3, 2 * pi - 1.0e-4, 0.5f), 0.9999f);
}

TEST (Oscillators, WrapPhaseKeepsInRangeValuesAndFoldsAnyOther)
{
    const double inRange[] = {0.0, 1.0, pi, 2 * pi - 1.0e-9};
    for (auto p : inRange)
        EXPECT_EQ (wrapPhase (p), p);

    const double outOfRange[] = {-pi, -1000.0, 2 * pi, 7 * pi, 1.0e9, -1.0e9};
    for (auto p : outOfRange)
    {
        const auto w = wrapPhase (p);
        EXPECT_GE (w, 0.0) << p;
        EXPECT_LT (w, 2 * pi) << p;
        EXPECT_NEAR (std::sin (w), std::sin (p), 1.0e-6) << p;
    }
}

TEST (Oscillators, PulseWidthTargetClamps)
{
    EXPECT_FLOAT_EQ (pulseWidthTarget (1.0f, 0.0f), 0.95f);
    EXPECT_FLOAT_EQ (pulseWidthTarget (0.2f, -1.0f), 0.05f);
    EXPECT_FLOAT_EQ (pulseWidthTarget (0.5f, 0.2f), 0.57f);
}

TEST (Oscillators, ShapedIndexMapsWaveChoices)
{
    EXPECT_EQ (shapedIndexForWaveType (0), 0);  // Morph
    EXPECT_EQ (shapedIndexForWaveType (1), 3);  // Square
    EXPECT_EQ (shapedIndexForWaveType (2), 2);  // Tri
    EXPECT_EQ (shapedIndexForWaveType (3), 1);  // Saw
    EXPECT_EQ (shapedIndexForWaveType (4), -1); // Pulse has its own path
}

// Skipped samples move the copies on two at a time; every copy must land where
// the one-copy-at-a-time wrap puts it, whether it stays in the turn, crosses
// it, starts outside it or is not a number, and an odd count must not touch the
// copy after it.
TEST (Oscillators, SkippedSamplesAdvanceEveryCopyLikeTheWrap)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::array<double, 16> starts, steps;
    };

    const Case cases[] = {
        {"inside the turn, some crossing it",
         {0.0, 1.0, 6.28, twoPi - 1.0e-12, 0.5, 6.0, 3.1, 3.0, 0.2, 6.2831, 4.0, twoPi - 1.0e-15, 2.0, 5.9, 0.0, 6.1},
         {0.01, 0.3, 0.01, 0.0, 0.1, 0.5, 6.2, twoPi - 1.0e-15, 6.2, 1.0e-9, 2.0, 1.0e-15, 0.05, 0.4, 0.0, 0.2}},
        {"outside it",
         {0.0, 1.0, 6.28, -0.5, 7.0, 1.0e6, 3.0, 0.2, 6.2831, 4.0, -20.0, 2.0, 5.9, 0.0, 6.1, 1.0},
         {0.01, 0.3, 0.01, 0.1, 0.02, 0.5, 3.5, 6.2, 1.0e-9, 2.0, 0.7, 0.05, 0.4, 0.0, 0.2, 7.0}},
        {"not a number",
         {1.0, nan, 2.0, 3.0, 4.0, 5.0, 6.0, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 0.5, 1.0},
         {0.1, 0.1, 0.1, nan, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}},
    };

    // The pulse width glides once per copy, from afar or from where a step no longer moves it.
    for (const auto& c : cases)
        for (const float startWidth : {0.5f, std::nextafter (0.9f, 0.0f)})
            for (const int count : {1, 2, 7, 16})
            {
                auto phases = c.starts;
                float width = startWidth;
                skipOscillatorSample (phases, c.steps, count, true, width, 0.9f, 0.0025f);

                float expectedWidth = startWidth;
                for (size_t i = 0; i < phases.size(); ++i)
                {
                    const auto expected =
                        (int) i < count ? wrapPhase (wrapPhase (c.starts[i]) + c.steps[i]) : c.starts[i];
                    const auto same = phases[i] == expected || (std::isnan (phases[i]) && std::isnan (expected));
                    EXPECT_TRUE (same) << c.name << ", " << count << " copies, copy " << i << ": " << phases[i]
                                       << " for " << expected;
                    if ((int) i < count)
                        expectedWidth += (0.9f - expectedWidth) * 0.0025f;
                }
                EXPECT_EQ (width, expectedWidth) << c.name << ", " << count;
            }
}
} // namespace oscillatorTest
