// The voices' tail sines and triangles taken side by side at every
// instruction-set level this machine runs, against the library's sine and the
// scalar triangle, and the pass that gathers the waiting voices' angles and
// hands the results back.
#include "engine/dsp/TailKernels.h"
#include "ScopedSimdLevel.h"
#include "engine/voice/MorphBank.h"
#include "engine/voice/Oscillators.h"
#include "engine/voice/VoiceChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace tailKernelsTest
{
namespace
{
using namespace corvessa;

constexpr int perVoice = TailStep::count;
const int voiceCounts[] = {1, 3, 5, 8, 13, 16, 32};

// Angles as the tails leave them: small phases, slow angles many turns out,
// negative ones, and angles on and next to whole quarter turns, where the
// reduction to half a turn must not lose the sign or the size.
double angleAt (int i)
{
    constexpr double quarter = 1.5707963267948966192;
    switch (i % 5)
    {
        case 0:
            return 0.37 * i;
        case 1:
            return 613.0 + 17.3 * i;
        case 2:
            return -2.9 * i;
        case 3:
            return quarter * i;
        default:
            return quarter * i + 1.0e-7;
    }
}

TEST (TailKernels, SinesFollowTheLibraryAndTrianglesTheScalarShapeAtEveryLevel)
{
    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getTailKernels (level);
        ASSERT_EQ (kernels.level, level);

        for (const int voices : voiceCounts)
        {
            const auto count = voices * perVoice;
            std::vector<double> angles ((size_t) count + 16);
            for (int i = 0; i < (int) angles.size(); ++i)
                angles[(size_t) i] = angleAt (i);

            // Lanes past the count are neither read into the results nor written.
            constexpr float untouched = 12345.0f;
            std::vector<float> out ((size_t) count + 16, untouched);
            kernels.sinesOf (angles.data(), out.data(), count);

            double worst = 0.0;
            for (int i = 0; i < count; ++i)
                worst = std::max (worst, std::abs ((double) out[(size_t) i] - std::sin (angles[(size_t) i])));
            EXPECT_LT (worst, 5.0e-7) << getSimdLevelName (level) << ", " << voices << " voices";
            for (size_t i = (size_t) count; i < out.size(); ++i)
                EXPECT_EQ (out[i], untouched) << getSimdLevelName (level) << ", " << voices << " voices, lane " << i;

            // The triangles are the scalar shape's to the bit, at whole and
            // half turns too, where a floor off by one would flip them.
            const auto triangleCount = voices * TailStep::triangleCount;
            std::fill (out.begin(), out.end(), untouched);
            kernels.trianglesOf (angles.data(), out.data(), triangleCount);
            for (int i = 0; i < triangleCount; ++i)
                EXPECT_EQ (out[(size_t) i], triangleShape (angles[(size_t) i] / twoPi))
                    << getSimdLevelName (level) << ", angle " << angles[(size_t) i];
            for (size_t i = (size_t) triangleCount; i < out.size(); ++i)
                EXPECT_EQ (out[i], untouched) << getSimdLevelName (level) << ", " << voices << " voices, lane " << i;
        }
    }
}

TEST (TailKernels, LevelsThisBuildLacksFallBackToTheBaseline)
{
    // Asked for a level it has no table for, the choice answers with one it has;
    // every table it hands out runs on this machine.
    for (const auto level : {SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512})
    {
        const auto& kernels = getTailKernels (level);
        EXPECT_LE ((int) kernels.level, (int) level);
        EXPECT_LE ((int) kernels.level, (int) getBestSimdLevel());
    }
}

// The pass over a sample's voices: every voice whose tails wait gets its own
// sines and triangles in its own slots, whatever the number of voices and wherever the
// voices that do not wait (freed this sample) sit among them.
TEST (TailKernels, WaitingVoicesGetTheirOwnSinesAndTriangles)
{
    for (const auto level : test::supportedSimdLevels())
        for (const int voices : voiceCounts)
        {
            std::vector<VoiceSampleParts> parts ((size_t) voices);
            for (int v = 0; v < voices; ++v)
            {
                auto& p = parts[(size_t) v];
                p.tailsWaiting = v % 4 != 1;
                p.removed = v % 7 == 6;
                for (int k = 0; k < perVoice; ++k)
                {
                    p.tail.angles[k] = angleAt (v * perVoice + k);
                    p.tail.sines[k] = -7.0f;
                }
                for (int k = 0; k < TailStep::triangleCount; ++k)
                {
                    p.tail.triangleAngles[k] = angleAt (v * TailStep::triangleCount + k + 3);
                    p.tail.triangles[k] = -7.0f;
                }
            }

            takeWaitingTailSines (parts.data(), voices, getTailKernels (level));

            for (int v = 0; v < voices; ++v)
            {
                const auto& p = parts[(size_t) v];
                if (!p.tailsWaiting || p.removed)
                    continue;
                for (int k = 0; k < perVoice; ++k)
                    EXPECT_NEAR (p.tail.sines[k], std::sin (p.tail.angles[k]), 5.0e-7)
                        << getSimdLevelName (level) << ", voice " << v << " of " << voices << ", sine " << k;
                for (int k = 0; k < TailStep::triangleCount; ++k)
                    EXPECT_EQ (p.tail.triangles[k], triangleShape (p.tail.triangleAngles[k] / twoPi))
                        << getSimdLevelName (level) << ", voice " << v << " of " << voices << ", triangle " << k;
            }
        }
}
} // namespace
} // namespace tailKernelsTest
