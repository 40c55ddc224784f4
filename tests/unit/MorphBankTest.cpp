/*
 * Checks the morph wavetable bank and the shaped-wave helpers against independent double-precision
 * formulas and hand-traced values. The reference tables come from rawTableValue through
 * referenceTable, and the interpolation test uses labelledBank, whose samples encode their own
 * table and index so each expected value can be worked out by hand. Further tests check that the
 * shared bank is one cached instance matching a fresh build, and that waveByType returns known
 * values and clamps its index. The last test uses componentAt, a single-bin DFT, to show that
 * fadeAdditivePartials removes partials that would fold back past half the sample rate.
 */
#include "engine/voice/MorphBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace morphBankTest
{

namespace
{

using namespace corvessa;

constexpr double pi = 3.141592653589793238462643383279502884;
constexpr double twoPi = 2.0 * pi;

// The four table formulas in double precision, written out independently of the
// code under test, each normalised by its own peak.
double tri (double z) { return 1.0 - 4.0 * std::abs (z - std::floor (z) - 0.5); }

double add (double q)
{
    return 0.58 * std::sin (q) + 0.12 * std::sin (2 * q) + 0.16 / 3 * std::sin (3 * q) + 0.025 * std::sin (4 * q);
}

// Table numbers 0 to 2 select their own formula, and any other number falls to the default, which
// the tests reach only with 3.
double rawTableValue (int table, double y)
{
    switch (table)
    {
        case 0:
            return 0.84 * std::sin (y) + 0.18 * std::sin (2 * y) + 0.08 * std::sin (3 * y);
        case 1:
            return 0.82 * add (y) + 0.22 * tri ((2 * y + 0.35) / twoPi);
        case 2:
            return 0.58 * std::tanh ((std::sin (y) - 0.42 * std::sin (y + 0.34 * pi)) * 1.7) +
                   0.3 * add (0.5 * y + 0.2) + 0.12 * std::sin (3 * y + 0.6);
        default:
            return std::tanh (0.1 * tri ((7 * y + 0.7) / twoPi) + 0.32 * std::sin (y) +
                              0.28 * (0.58 * std::sin (2 * y) + 0.12 * std::sin (4 * y) + 0.16 / 3 * std::sin (6 * y) +
                                      0.025 * std::sin (8 * y)) +
                              0.14 * std::sin (5 * y));
    }
}

std::vector<double> referenceTable (int table)
{
    std::vector<double> values (256);
    // Starting at 0.001 rather than 0 keeps the division below finite even if a formula came out
    // all zero.
    double peak = 0.001;
    for (int n = 0; n < 256; ++n)
    {
        // Sample n sits at phase 2πn/256, so sample 64 is at π/2 and sample 128 is at π.
        values[static_cast<size_t> (n)] = rawTableValue (table, twoPi * n / 256.0);
        peak = std::max (peak, std::abs (values[static_cast<size_t> (n)]));
    }
    for (auto& value : values)
        value /= peak;
    return values;
}

TEST (MorphBankTest, TablesHaveTheirSizeAndUnitPeak)
{
    const auto bank = makeMorphWavetableBank();
    ASSERT_EQ (bank.size(), 4u);

    for (const auto& table : bank)
    {
        ASSERT_EQ (table.size(), 256u);
        float peak = 0.0f;
        for (const float value : table)
        {
            ASSERT_TRUE (std::isfinite (value));
            peak = std::max (peak, std::abs (value));
        }
        // Exact equality holds because the bank scales each table so that its largest sample
        // becomes exactly 1.0f.
        EXPECT_EQ (peak, 1.0f);
    }
}

TEST (MorphBankTest, SamplesMatchTheTableFormulas)
{
    const auto bank = makeMorphWavetableBank();

    for (int table = 0; table < 4; ++table)
    {
        const auto expected = referenceTable (table);
        // The indices cover both ends of the cycle and points between them, and the tolerance
        // allows for the bank being stored in float.
        for (const int n : {0, 1, 37, 64, 128, 191, 200, 255})
            EXPECT_NEAR (bank[static_cast<size_t> (table)][static_cast<size_t> (n)], expected[static_cast<size_t> (n)],
                         2.0e-5)
                << "table " << table << ", sample " << n;
    }
}

// A bank whose values name their place: table k, sample n holds 1000 k + n.
MorphWavetableBank labelledBank()
{
    MorphWavetableBank bank{};
    for (size_t k = 0; k < bank.size(); ++k)
        for (size_t n = 0; n < bank[k].size(); ++n)
            bank[k][n] = static_cast<float> (1000 * k + n);
    return bank;
}

double phaseOfIndex (double index) { return twoPi * index / 256.0; }

TEST (MorphBankTest, ReadsInterpolateAlongTheCycleAndBetweenTables)
{
    struct Case
    {
        const char* what;
        double phase;
        float position;
        float expected;
    };
    // The position runs over three gaps between four tables, so 1/6 lands halfway between tables 0
    // and 1: (10 + 1010) / 2 = 510. Index 255.5 wraps between sample 255 and sample 0, so table 0
    // gives 127.5. The "both at once" case blends table 1's 1127.5 with table 2's 2127.5, which
    // gives 1627.5.
    const Case cases[] = {
        {"exact sample", phaseOfIndex (10.0), 0.0f, 10.0f},
        {"between samples", phaseOfIndex (10.25), 0.0f, 10.25f},
        {"last sample leans towards the first", phaseOfIndex (255.5), 0.0f, 127.5f},
        {"negative phase folds into the cycle", -phaseOfIndex (0.5), 0.0f, 127.5f},
        {"many cycles on", twoPi * 1000.0 + phaseOfIndex (10.25), 0.0f, 10.25f},
        {"many cycles back", -twoPi * 7.0 + phaseOfIndex (10.25), 0.0f, 10.25f},
        {"a third reads table 1 alone", phaseOfIndex (10.0), 1.0f / 3.0f, 1010.0f},
        {"a sixth blends tables 0 and 1", phaseOfIndex (10.0), 1.0f / 6.0f, 510.0f},
        {"a half blends tables 1 and 2", phaseOfIndex (10.0), 0.5f, 1510.0f},
        {"one reads table 3 alone", phaseOfIndex (10.0), 1.0f, 3010.0f},
        {"above one clamps", phaseOfIndex (10.0), 1.7f, 3010.0f},
        {"below zero clamps", phaseOfIndex (10.0), -0.3f, 10.0f},
        {"both at once", phaseOfIndex (255.5), 0.5f, 1627.5f},
    };

    const auto bank = labelledBank();
    for (const auto& c : cases)
        EXPECT_NEAR (readMorphWavetableBank (bank, c.phase, c.position), c.expected, 2.0e-3f) << c.what;
}

TEST (MorphBankTest, SharedBankIsBuiltOnceAndReadThroughSample)
{
    const auto& bank = ensureMorphBankBuilt();
    // Getting the same address twice shows that the second call reused the bank built by the
    // first.
    EXPECT_EQ (&bank, &ensureMorphBankBuilt());
    EXPECT_EQ (bank, makeMorphWavetableBank());

    // Negative phases and fractional positions are included so that the wrapping and blending
    // paths are both compared.
    for (const double phase : {0.0, 1.234, 5.9, -2.0})
        for (const float position : {0.0f, 0.2f, 0.61f, 1.0f})
            EXPECT_EQ (sampleMorphWavetableBank (phase, position), readMorphWavetableBank (bank, phase, position));
}

TEST (MorphBankTest, ShapesHaveTheirValuesAtKnownPhases)
{
    struct Case
    {
        int index;
        double phase;
        float a, b, c;
        float expected;
    };
    const Case cases[] = {
        {0, 0.0, 0.0f, 0.0f, 0.0f, -0.23625124f},   // morph: only the triangle's -1 at the cycle start
        {1, pi / 2, 0.0f, 0.0f, 0.0f, 0.38973333f}, // saw, darkest
        {1, pi / 2, 1.0f, 0.0f, 0.0f, 0.57933333f}, // saw, brightest
        {2, 0.0, 0.0f, 0.0f, 0.0f, -0.82f},         {2, pi, 0.0f, 1.0f, 0.0f, 1.04f},
        {2, pi / 2, 0.0f, 0.5f, 0.0f, 0.0f},        {3, 0.0, 0.0f, 0.0f, 0.0f, -0.30756278f},
        {3, pi / 2, 0.0f, 1.0f, 1.0f, 0.81244739f}, {4, 0.0, 0.0f, 0.0f, 0.0f, -0.15864850f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (waveByType (c.index, c.phase, c.a, c.b, c.c), c.expected, 2.0e-6f)
            << "shape " << c.index << " at " << c.phase;

    // Out-of-range indices fall back to the nearest shape.
    for (const double phase : {0.3, 2.0, 4.4})
    {
        // Index -3 behaves like 0 and index 9 behaves like 4, so the valid shapes are 0 to 4.
        EXPECT_EQ (waveByType (-3, phase, 0.4f, 0.5f, 0.6f), waveByType (0, phase, 0.4f, 0.5f, 0.6f));
        EXPECT_EQ (waveByType (9, phase, 0.4f, 0.5f, 0.6f), waveByType (4, phase, 0.4f, 0.5f, 0.6f));
    }

    // The triangle folds negative positions like positive ones.
    EXPECT_FLOAT_EQ (triangleShape (-0.25), 0.0f);
    // Position -0.5 has fractional part 0.5, which is the triangle's peak, and 3.0 has fractional
    // part 0, which is its trough.
    EXPECT_FLOAT_EQ (triangleShape (-0.5), 1.0f);
    EXPECT_FLOAT_EQ (triangleShape (3.0), -1.0f);
}

} // namespace

namespace
{
// Correlates the signal with a complex exponential at one frequency and divides by the length; for
// a real sine that completes whole cycles in the signal, the result is half its amplitude.
double componentAt (const std::vector<float>& signal, double cyclesPerSample)
{
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        re += signal[n] * std::cos (twoPi * cyclesPerSample * (double) n);
        im -= signal[n] * std::sin (twoPi * cyclesPerSample * (double) n);
    }
    return std::hypot (re, im) / (double) signal.size();
}

// The soft saw read at 0.3 cycles a sample: its second, third and fourth
// partials (0.6, 0.9, 1.2) would fold to 0.4, 0.1 and 0.2; they fade out
// instead, in the library form and the fast one. At 0.1 cycles a sample (the
// fourth partial at 0.4) the fading forms are the plain ones bit for bit.
TEST (MorphBankTest, SoftSawPartialsPastHalfTheSampleRateFadeOut)
{
    const auto render = [] (double cycles, bool fast)
    {
        // Builds shape 1 with the same three parameters that the library path below passes to
        // waveByType.
        auto wave = makeShapedWave (1, 0.6f, 0.3f, 0.5f);
        // Given the read rate in cycles per sample, this fades the partials whose frequency would
        // reach half the sample rate or more.
        fadeAdditivePartials (wave, cycles);
        // In 4000 samples, each tested frequency (0.1, 0.2, 0.3 and 0.4) completes a whole number
        // of cycles, so the bins do not leak into one another.
        std::vector<float> out (4000);
        for (size_t n = 0; n < out.size(); ++n)
        {
            // fmod keeps the phase in [0, 2π) even though the raw product grows to about 7500 by
            // the end.
            const auto phase = std::fmod (twoPi * cycles * (double) n, twoPi);
            out[n] = fast ? readShapedWave (wave, phase) : waveByType (1, phase, 0.6f, 0.3f, 0.5f, cycles);
        }
        return out;
    };

    for (const bool fast : {false, true})
    {
        const auto high = render (0.3, fast);
        const auto heard = componentAt (high, 0.3);
        // Requiring a strong fundamental first keeps the relative limit below from passing on a
        // signal that is nearly silent.
        ASSERT_GT (heard, 0.2) << fast;
        for (const double folded : {0.4, 0.1, 0.2})
            EXPECT_LT (componentAt (high, folded), 1.0e-5 * heard) << folded << (fast ? " fast" : " library");
    }

    const auto plain = makeShapedWave (1, 0.6f, 0.3f, 0.5f);
    auto clear = plain;
    fadeAdditivePartials (clear, 0.1);
    // At 0.1 cycles a sample, the fourth partial reaches only 0.4, so nothing is faded and the
    // flag stays false.
    EXPECT_FALSE (clear.additiveKeep.faded);
    for (int n = 0; n < 1000; ++n)
    {
        const auto phase = twoPi * n / 1000.0;
        for (int index = 0; index < 5; ++index)
            ASSERT_EQ (waveByType (index, phase, 0.6f, 0.3f, 0.5f, 0.1), waveByType (index, phase, 0.6f, 0.3f, 0.5f))
                << index;
        ASSERT_EQ (readShapedWave (clear, phase), readShapedWave (plain, phase));
    }
}
} // namespace
} // namespace morphBankTest
