// The update block's pitch arithmetic: the two-lane power of two that gives
// oscillator 1's pitch and oscillator 2's interval, and the unison copies'
// increments at every instruction-set level this machine runs, each against
// the library's powers.
#include "engine/dsp/PitchKernels.h"
#include "ScopedSimdLevel.h"
#include "engine/dsp/PairMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace pitchKernelsTest
{
namespace
{
using namespace corvessa;

double pairExp2 (double x)
{
    double out[2];
    pair::store (out, pair::exp2 (pair::make (x, -x)));
    return out[0];
}

// Whole octaves come out exact, from the smallest normal power to the
// largest; values beyond that range are held to it.
TEST (PairMath, Exp2IsExactOnWholeOctavesAndHeldToTheNormalRange)
{
    for (int n = -1022; n <= 1023; ++n)
        EXPECT_EQ (pairExp2 ((double) n), std::ldexp (1.0, n)) << n;

    EXPECT_EQ (pairExp2 (5000.0), std::ldexp (1.0, 1023));
    EXPECT_EQ (pairExp2 (-5000.0), std::ldexp (1.0, -1022));
}

// Between whole octaves, both lanes follow the library within about one
// rounding: on the table's rows and half-way between them (where the rest is
// largest), just either side of whole numbers, and at pitches of every size.
TEST (PairMath, Exp2FollowsTheLibraryWithinARounding)
{
    std::vector<double> xs;
    for (int k = -128; k <= 128; ++k)
        for (const double nudge : {0.0, 1.0 / 128.0, -1.0 / 128.0, 1.0e-12})
            xs.push_back (k / 64.0 + nudge);
    for (const double x : {-1021.7, -700.123, -3.0 - 1.0e-15, 0.6931, 7.37 / 12.0, 19.99 / 12.0, 640.000001, 1022.9})
        xs.push_back (x);

    for (const auto x : xs)
    {
        double out[2];
        pair::store (out, pair::exp2 (pair::make (x, x / 3.0)));
        const auto expected0 = std::exp2 ((long double) x), expected1 = std::exp2 ((long double) (x / 3.0));
        EXPECT_LE (std::abs ((out[0] - expected0) / expected0), 2.5e-16) << x;
        EXPECT_LE (std::abs ((out[1] - expected1) / expected1), 2.5e-16) << x / 3.0;
    }
}

// Each copy's place in the spread as the voice keeps it: copy j of n at
// 2j / (n - 1) - 1, zeros past the last copy.
std::array<double, 16> placesOf (int copies)
{
    std::array<double, 16> places{};
    for (int j = 0; j < copies; ++j)
        places[(size_t) j] = copies >= 2 ? 2.0 * j / (double) (copies - 1) - 1.0 : 0.0;
    return places;
}

// Every level against the scalar form with the library's pow, for lanes
// partly and wholly filled, spreads up to the kernels' limit either way and
// pitches eight octaves either way; the entries past the copies stay untouched.
TEST (PitchKernels, CopyIncrementsFollowTheLibraryAtEveryLevel)
{
    constexpr double sr = 48000.0, frequency = 311.127, osc2Ratio = 0.74915;
    const auto radiansPerHz = 6.283185307179586476925286766559 / sr;

    struct Case
    {
        float semitones, spreadCents;
    };
    const Case cases[] = {{0.0f, 0.0f},    {7.37f, 23.0f},  {-30.2f, 60.0f},
                          {0.01f, -41.0f}, {-96.5f, 42.0f}, {88.0f, 14.0f}};

    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getPitchKernels (level);
        ASSERT_EQ (kernels.level, level);

        for (const auto& c : cases)
            for (const int copies : {1, 3, 5, 8, 13, 16})
            {
                const auto places = placesOf (copies);
                CopyIncrementsCall call;
                call.places = places.data();
                call.copies = copies;
                call.spreadCents = c.spreadCents;
                call.centreSemitones = c.semitones;
                call.centreStep = frequency * std::exp2 ((double) c.semitones / 12.0) * radiansPerHz;
                call.osc2Ratio = osc2Ratio;

                std::array<double, 16> increments1, increments2;
                increments1.fill (-1.0);
                increments2.fill (-1.0);
                kernels.copyIncrements (call, increments1.data(), increments2.data());

                for (int j = 0; j < 16; ++j)
                {
                    const auto where = ::testing::Message() << getSimdLevelName (level) << ", " << c.semitones << " / "
                                                            << c.spreadCents << ", " << copies << ", copy " << j;
                    if (j >= copies)
                    {
                        EXPECT_EQ (increments1[(size_t) j], -1.0) << where;
                        EXPECT_EQ (increments2[(size_t) j], -1.0) << where;
                        continue;
                    }
                    const auto semitones = (float) (places[(size_t) j] * c.spreadCents / 1200.0) + c.semitones;
                    const auto expected = frequency * std::pow (2.0, (double) semitones / 12.0) * radiansPerHz;
                    EXPECT_NEAR (increments1[(size_t) j], expected, expected * 2.0e-15) << where;
                    EXPECT_NEAR (increments2[(size_t) j], expected * osc2Ratio, expected * osc2Ratio * 2.0e-15)
                        << where;
                }
            }
    }
}
} // namespace
} // namespace pitchKernelsTest
