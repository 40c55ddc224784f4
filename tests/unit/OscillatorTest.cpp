#include "engine/Oscillators.h"

#include <gtest/gtest.h>

#include <cmath>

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
        { 0, 0.0, 0.0f },         { 0, pi / 2, 1.0f },         { 0, 3 * pi / 2, -1.0f },
        { 1, 0.0, 1.0f },         { 1, pi / 2, 1.0f },         { 1, 3 * pi / 2, -1.0f },
        { 2, 0.0, -1.0f },        { 2, pi / 2, 0.0f },         { 2, pi, 1.0f },          { 2, 3 * pi / 2, 0.0f },
        { 3, 0.0, -1.0f },        { 3, pi, 0.0f },             { 3, 3 * pi / 2, 0.5f },
        { 4, 0.1, 1.0f },         { 4, 0.99 * 2 * pi, -1.0f }, // width 0.5
        { 7, 1.0, 0.0f },         { -1, 1.0, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (classicWaveValue (c.waveType, c.phase, 0.5f), c.expected, 1.0e-5f)
            << "wave " << c.waveType << " phase " << c.phase;

    // The saw approaches +1 at the end of the cycle.
    EXPECT_GT (classicWaveValue (3, 2 * pi - 1.0e-4, 0.5f), 0.9999f);
}

TEST (Oscillators, WrapPhaseKeepsInRangeValuesAndFoldsAnyOther)
{
    const double inRange[] = { 0.0, 1.0, pi, 2 * pi - 1.0e-9 };
    for (auto p : inRange)
        EXPECT_EQ (wrapPhase (p), p);

    const double outOfRange[] = { -pi, -1000.0, 2 * pi, 7 * pi, 1.0e9, -1.0e9 };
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
    EXPECT_EQ (shapedIndexForWaveType (0), 0); // Morph
    EXPECT_EQ (shapedIndexForWaveType (1), 3); // Square
    EXPECT_EQ (shapedIndexForWaveType (2), 2); // Tri
    EXPECT_EQ (shapedIndexForWaveType (3), 1); // Saw
    EXPECT_EQ (shapedIndexForWaveType (4), -1); // Pulse has its own path
}
