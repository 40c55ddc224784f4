// The unison copies' wide kernels at every instruction-set level this machine
// runs, against the scalar shapes copy by copy, and the choice of a level.
#include "engine/dsp/UnisonKernels.h"
#include "ScopedSimdLevel.h"
#include "engine/voice/MorphBank.h"
#include "engine/voice/Oscillators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace corvessa;

// A null or empty request gives the processor's best level. A known lower-case name at or below
// the best is honoured, while a level above the best or an unknown name falls back to the best and
// sets the flag.
TEST (SimdLevelChoice, RequestsAreMetOrFallBackToTheBest)
{
    struct Case
    {
        const char* request;
        SimdLevel best, expected;
        bool fellBack;
    };
    const Case cases[] = {
        {nullptr, SimdLevel::avx512, SimdLevel::avx512, false},
        {"", SimdLevel::avx2, SimdLevel::avx2, false},
        {"sse2", SimdLevel::avx512, SimdLevel::sse2, false},
        {"avx2", SimdLevel::avx512, SimdLevel::avx2, false},
        {"avx512", SimdLevel::avx512, SimdLevel::avx512, false},
        {"avx512", SimdLevel::avx2, SimdLevel::avx2, true}, // the processor lacks it
        {"avx2", SimdLevel::sse2, SimdLevel::sse2, true},
        {"AVX2", SimdLevel::avx512, SimdLevel::avx512, true}, // not a level's name
        {"neon", SimdLevel::sse2, SimdLevel::sse2, true},
    };
    for (const auto& c : cases)
    {
        // The flag starts at the opposite of the expected value, so the check proves that
        // chooseSimdLevel wrote it.
        bool fellBack = !c.fellBack;
        EXPECT_EQ (chooseSimdLevel (c.request, c.best, fellBack), c.expected) << (c.request ? c.request : "(none)");
        EXPECT_EQ (fellBack, c.fellBack) << (c.request ? c.request : "(none)");
    }

    // Each level this machine supports must give a kernel table of exactly that level, not a
    // fallback.
    for (const auto level : test::supportedSimdLevels())
        EXPECT_EQ (getUnisonKernels (level).level, level);
}

// Sixteen copies' phases spread over the turn, some outside it (read wrapped),
// and copies past the count set to values that must not add.
UnisonPhases spreadPhases (int count)
{
    // Copies sit 2.3 rad apart, folded into [0, 2π) by fmod. Copy 2 is then made negative and copy
    // 13 is put three turns plus 0.2 out, to exercise the wrap.
    UnisonPhases phases{};
    for (size_t k = 0; k < phases.size(); ++k)
        phases[k] = std::fmod (0.7 + 2.3 * (double) k, twoPi);
    phases[2] = -1.3;
    phases[13] = 3.0 * twoPi + 0.2;
    // Copies at and past the count get 1e30, so any kernel that read them would throw the sum far
    // off.
    for (size_t k = (size_t) count; k < phases.size(); ++k)
        phases[k] = 1.0e30;
    return phases;
}

// The counts sit on and next to multiples of four and eight, and include 1 and the full 16.
const int copyCounts[] = {1, 3, 4, 5, 8, 9, 15, 16};

TEST (UnisonKernels, SumsFollowTheScalarShapesAtEveryLevel)
{
    const float controls[][3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, -0.4f, 0.8f}};

    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getUnisonKernels (level);
        const auto name = getSimdLevelName (level);

        for (const int n : copyCounts)
        {
            // Many phase sets: shift the spread along the turn.
            double worstShape = 0.0, worstSine = 0.0, worstPulse = 0.0;
            int squareMisses = 0;
            // 200 shifts of 0.0314 rad move the in-turn copies about one full turn in all, since
            // 200 × 0.0314 = 6.28.
            for (int shift = 0; shift < 200; ++shift)
            {
                auto phases = spreadPhases (n);
                for (int k = 0; k < n; ++k)
                    if (phases[(size_t) k] >= 0.0 && phases[(size_t) k] < twoPi)
                        phases[(size_t) k] = wrapPhase (phases[(size_t) k] + 0.0314 * shift);

                // Shape indices 0 to 4 are each tried with three control sets: all zeros, all
                // ones, and one with a negative middle control.
                for (int index = 0; index <= 4; ++index)
                    for (const auto& k : controls)
                    {
                        const auto wave = makeShapedWave (index, k[0], k[1], k[2]);
                        float expected = 0.0f;
                        for (int c = 0; c < n; ++c)
                            expected += waveByType (index, wrapPhase (phases[(size_t) c]), k[0], k[1], k[2]);
                        worstShape = std::max (worstShape,
                                               (double) std::abs (kernels.sumShapedWave (wave, phases, n) - expected));
                    }

                float sines = 0.0f, squares = 0.0f, pulses = 0.0f;
                std::array<float, unisonCopiesMax> widths{};
                for (int c = 0; c < n; ++c)
                {
                    const auto p = wrapPhase (phases[(size_t) c]);
                    // Widths rise from copy to copy, from 0.05 for copy 0 up to 0.95 for copy 15.
                    widths[(size_t) c] = 0.05f + 0.06f * (float) c;
                    sines += classicWaveValue (0, p, 0.5f);
                    squares += classicWaveValue (1, p, 0.5f);
                    pulses += shapedPulseValue (p, widths[(size_t) c], 0.7f, 0.3f);
                }
                worstSine = std::max (worstSine, (double) std::abs (kernels.sumClassicSine (phases, n) - sines));
                // Squares must match exactly, and every mismatch across the shifts is counted.
                squareMisses += kernels.sumClassicSquare (phases, n) != squares;
                // The kernel's pulse level is built from the same 0.7 and 0.3 that the scalar
                // pulses get: 0.62 + 0.084 + 0.036 = 0.74.
                const auto pulseLevel = 0.62f + 0.12f * 0.7f + 0.12f * 0.3f;
                worstPulse = std::max (
                    worstPulse, (double) std::abs (kernels.sumShapedPulse (phases, widths, n, pulseLevel) - pulses));
            }
            // Per copy the scalar shapes' own fast forms allow 2e-6.
            EXPECT_LT (worstShape, 2.0e-6 * n) << name << ", " << n << " copies";
            // Each bound scales with n, since the error of each copy can add to the sum.
            EXPECT_LT (worstSine, 5.0e-7 * n) << name << ", " << n << " copies";
            EXPECT_LT (worstPulse, 1.0e-6 * n) << name << ", " << n << " copies";
            EXPECT_EQ (squareMisses, 0) << name << ", " << n << " copies";
        }
    }
}

TEST (UnisonKernels, PhasesMoveOnBitForBitAtEveryLevel)
{
    // Steps that keep copies in the turn, carry them across its end, and a
    // step back and a huge one that the wrap must catch.
    for (const auto level : test::supportedSimdLevels())
        for (const int n : copyCounts)
        {
            auto phases = spreadPhases (n);
            UnisonPhases increments{};
            // Steps grow by 0.37 rad per copy, so later copies cross the end of the turn within a
            // step or two.
            for (size_t k = 0; k < increments.size(); ++k)
                increments[k] = 0.01 + 0.37 * (double) k;
            // A backward step tests wrapping below 0, and a 40 rad step, over six turns, tests a
            // wrap of many turns at once.
            increments[5] = -0.2;
            increments[11] = 40.0;

            // Lanes at and past n are never advanced in the reference, so the all-lane comparison
            // below also proves the kernel left them alone.
            auto expected = phases;
            for (int step = 0; step < 50; ++step)
            {
                getUnisonKernels (level).advancePhases (phases, increments, n);
                for (int k = 0; k < n; ++k)
                    expected[(size_t) k] = wrapPhase (wrapPhase (expected[(size_t) k]) + increments[(size_t) k]);
            }
            for (int k = 0; k < unisonCopiesMax; ++k)
                EXPECT_EQ (phases[(size_t) k], expected[(size_t) k])
                    << getSimdLevelName (level) << ", " << n << " copies, copy " << k;
        }
}
} // namespace

namespace
{
TEST (UnisonKernels, PairReadsAndMovesOnAsTheTwoStepsAtEveryLevel)
{
    // Each oscillator heard or not, with shapes that read the triangle at
    // either scale, the sines alone or the saturated soft square; the steps
    // carry copies across the turn's end, back, and far past it.
    struct Case
    {
        int index1, index2; // -1: the oscillator is not heard
    };
    // The cases cover both oscillators heard with different shapes, the same shape twice, and each
    // oscillator heard alone.
    const Case cases[] = {{0, 2}, {4, 3}, {1, -1}, {-1, 0}, {2, 2}};

    for (const auto level : test::supportedSimdLevels())
        for (const int n : copyCounts)
            for (const auto& c : cases)
            {
                auto phases1 = spreadPhases (n), phases2 = spreadPhases (n);
                // The second oscillator's phases below 2π are offset by 1.1 rad so the pair's two
                // reads differ, while the far-out and unread lanes keep their values.
                for (auto& p : phases2)
                    p = p < twoPi ? wrapPhase (p + 1.1) : p;
                UnisonPhases steps1{}, steps2{};
                for (size_t k = 0; k < steps1.size(); ++k)
                {
                    steps1[k] = 0.01 + 0.37 * (double) k;
                    steps2[k] = 0.03 + 0.29 * (double) k;
                }
                // The first oscillator gets one backward step and the second one step of 40 rad.
                steps1[5] = -0.2;
                steps2[11] = 40.0;

                // An unheard oscillator still gets a wave built at index 0, but its read is never
                // set.
                const auto wave1 = makeShapedWave (std::max (c.index1, 0), 0.5f, -0.4f, 0.8f);
                const auto wave2 = makeShapedWave (std::max (c.index2, 0), 1.0f, 1.0f, 1.0f);
                const auto& kernels = getUnisonKernels (level);
                auto expected1 = phases1, expected2 = phases2;
                std::array<UnisonRead, 2> reads;
                if (c.index1 >= 0)
                    reads[0] = {&wave1, &phases1, &steps1};
                if (c.index2 >= 0)
                    reads[1] = {&wave2, &phases2, &steps2};

                for (int step = 0; step < 20; ++step)
                {
                    // Both sums start at −1, so the check proves the call writes them, with 0 for
                    // an unheard oscillator.
                    std::array<float, 2> sums{-1.0f, -1.0f};
                    kernels.readShapedPair (reads, n, sums);

                    std::array<float, 2> expectedSums{};
                    // The reference reads with sumShapedWave first and then advances, which is the
                    // order the pair call must reproduce. For an unheard oscillator neither step
                    // happens, so its phases must come back unchanged.
                    if (c.index1 >= 0)
                    {
                        expectedSums[0] = kernels.sumShapedWave (wave1, expected1, n);
                        kernels.advancePhases (expected1, steps1, n);
                    }
                    if (c.index2 >= 0)
                    {
                        expectedSums[1] = kernels.sumShapedWave (wave2, expected2, n);
                        kernels.advancePhases (expected2, steps2, n);
                    }
                    const auto where = std::string (getSimdLevelName (level)) + ", " + std::to_string (n) +
                                       " copies, shapes " + std::to_string (c.index1) + "/" +
                                       std::to_string (c.index2) + ", step " + std::to_string (step);
                    // Sums and phases are compared exactly at every step, so any drift in the pair
                    // call would show at once.
                    ASSERT_EQ (sums, expectedSums) << where;
                    ASSERT_EQ (phases1, expected1) << where;
                    ASSERT_EQ (phases2, expected2) << where;
                }
            }
}

// Many voices' pairs in one call, against one call per pair: voices with
// their own shapes and copy counts, some oscillators not heard, each voice's
// phases and steps its own.
TEST (UnisonKernels, VoicesPairsReadInOneCallAsOneByOneAtEveryLevel)
{
    struct Voice
    {
        std::array<ShapedWave, 2> waves;
        std::array<UnisonPhases, 2> phases, steps;
        UnisonPairRead pair;

        // Points each heard oscillator's read at this voice's own wave, phases and steps, while a
        // read whose wave is null stays unheard.
        void point()
        {
            for (size_t o = 0; o < 2; ++o)
                if (pair.reads[o].wave != nullptr)
                    pair.reads[o] = {&waves[o], &phases[o], &steps[o]};
        }
    };
    const auto makeVoices = [] (int count)
    {
        std::vector<Voice> voices ((size_t) count);
        for (int v = 0; v < count; ++v)
        {
            auto& voice = voices[(size_t) v];
            // Copy counts cycle through copyCounts, so voice v has copyCounts[v mod 8] copies.
            voice.pair.copies = copyCounts[(size_t) v % std::size (copyCounts)];
            for (size_t o = 0; o < 2; ++o)
            {
                // The shape index is (v + 2o) mod 5, so the two oscillators of a voice always get
                // different shapes.
                const int index = (v + 2 * (int) o) % 5;
                const auto shift = 0.3f * (float) v;
                // The controls shift by 0.3 per voice; voice 2, for example, gets 0.8, 0.2 and
                // 0.3.
                voice.waves[o] = makeShapedWave (index, 0.2f + shift, -0.4f + shift, 0.9f - shift);
                voice.phases[o] = spreadPhases (voice.pair.copies);
                for (size_t k = 0; k < unisonCopiesMax; ++k)
                {
                    if (voice.phases[o][k] < twoPi)
                        voice.phases[o][k] = wrapPhase (voice.phases[o][k] + 0.17 * v + 1.1 * (double) o);
                    voice.steps[o][k] = 0.01 * (v + 1) + 0.31 * (double) k + 0.05 * (double) o;
                }
                // One copy per voice, at v mod 16, steps backward.
                voice.steps[o][(size_t) v % unisonCopiesMax] = -0.2;
                // Every third voice's second oscillator and every fifth's first are not heard.
                const bool heard = o == 0 ? v % 5 != 4 : v % 3 != 1;
                // At this point the wave only marks whether the oscillator is heard, and point()
                // fills in the rest.
                voice.pair.reads[o].wave = heard ? &voice.waves[o] : nullptr;
            }
            voice.point();
        }
        return voices;
    };

    for (const auto level : test::supportedSimdLevels())
        for (const int count : {1, 3, 5, 8, 13, 16, 32})
        {
            const auto& kernels = getUnisonKernels (level);
            // Two identical sets are built: one is read together through readShapedPairs, the
            // other pair by pair through readShapedPair.
            auto together = makeVoices (count), alone = makeVoices (count);
            std::vector<UnisonPairRead*> pairs;
            for (auto& voice : together)
                pairs.push_back (&voice.pair);

            for (int step = 0; step < 12; ++step)
            {
                kernels.readShapedPairs (pairs.data(), count);
                for (auto& voice : alone)
                    kernels.readShapedPair (voice.pair.reads, voice.pair.copies, voice.pair.sums);

                for (size_t v = 0; v < (size_t) count; ++v)
                {
                    const auto where = std::string (getSimdLevelName (level)) + ", " + std::to_string (count) +
                                       " voices, voice " + std::to_string (v) + ", step " + std::to_string (step);
                    // Sums and both oscillators' phases must match exactly after every step, so
                    // the batched call must move phases the same way as the single one.
                    ASSERT_EQ (together[v].pair.sums, alone[v].pair.sums) << where;
                    ASSERT_EQ (together[v].phases, alone[v].phases) << where;
                }
            }
        }
}
} // namespace
