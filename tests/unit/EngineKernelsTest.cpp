// The voices' engines mixed side by side at every instruction-set level this
// machine runs, against the one-lane form with the library's sines; the
// engines' shares against the engines themselves; and the pass that hands the
// waiting voices their filter inputs.
#include "engine/dsp/EngineKernels.h"
#include "ScopedSimdLevel.h"
#include "engine/voice/MorphBank.h"
#include "engine/voice/VoiceChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace engineKernelsTest
{
namespace
{
using namespace corvessa;

const int voiceCounts[] = {1, 3, 5, 8, 13, 16, 32};

// The default modes (no sub sine), every engine in its last mode (the source
// and the sub sine read), every engine on its first (the source and U alone)
// and in its fourth (W, M and U, no source).
const std::array<int, 3> modeSets[] = {{1, 2, 1}, {4, 4, 4}, {0, 0, 0}, {3, 3, 3}};

// Lanes as voices leave them: phases across the whole turn (and just below
// it), bank positions on each table and between them, some generators unheard
// (level 0), the top of the keyboard (partial keeps below 1), weights that sum
// to 1 and all-zero weights.
void fillLanes (EngineLanes& lanes, int count)
{
    constexpr double turn = 6.283185307179586476925286766559;
    for (int i = 0; i < count; ++i)
    {
        for (int k = 0; k < EngineSine::count; ++k)
        {
            const auto at = i * EngineSine::count + k;
            lanes.phases[k][i] = at % 11 == 10 ? std::nextafter (turn, 0.0) : std::fmod (0.731 * at, turn);
            lanes.sineLevels[k][i] = (i + k) % 6 == 5 ? 0.0f : 0.05f + 0.31f * (float) ((at * 7) % 5) / 5.0f;
        }
        const float raw[3] = {(float) (i % 4), (float) ((i + 1) % 3), 0.5f};
        const auto sum = raw[0] + raw[1] + raw[2];
        for (int e = 0; e < 3; ++e)
            lanes.weights[e][i] = i % 9 == 8 ? 0.0f : raw[e] / sum;
        lanes.source[i] = 0.8f * std::sin (1.3f * (float) i);
        lanes.wavetablePhase[i] = i % 11 == 4 ? std::nextafter (turn, 0.0) : std::fmod (2.9 * i, turn);
        lanes.wavetablePosition[i] = (float) (i % 7) / 6.0f; // on each table and between them
        lanes.wavetableLevel[i] = i % 5 == 3 ? 0.0f : 0.3f;
        lanes.noise[i] = i % 2 == 0 ? 0.0f : 0.09f * std::sin (2.1f * (float) i);
    }
}

TEST (EngineKernels, MixFollowsTheOneLaneFormAtEveryLevel)
{
    const auto* bank = ensureMorphBankBuilt()[0].data();
    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getEngineKernels (level);
        ASSERT_EQ (kernels.level, level);

        for (const auto& modes : modeSets)
        {
            const auto table = makeEngineMixTable (modes);
            for (const int voices : voiceCounts)
            {
                EngineLanes lanes;
                fillLanes (lanes, voices);
                kernels.mixEngines (lanes, table, bank, voices);

                double worst = 0.0, peak = 0.0;
                for (int i = 0; i < voices; ++i)
                {
                    const auto expected = (double) mixEngineLane (lanes, table, i);
                    worst = std::max (worst, std::abs ((double) lanes.filterInput[i] - expected));
                    peak = std::max (peak, std::abs (expected));
                }
                const auto where = std::string (getSimdLevelName (level)) + ", modes " + std::to_string (modes[0]) +
                                   std::to_string (modes[1]) + std::to_string (modes[2]) + ", " +
                                   std::to_string (voices) + " voices";
                EXPECT_LT (worst, 2.0e-6) << where;
                EXPECT_GT (peak, 0.01) << where << ": silent";
            }
        }
    }
}

// Each engine in each mode, from its shares, puts out what the engine itself
// does; of the modes, only the second engine's last reads the sub sine.
TEST (EngineKernels, SharesRebuildEveryEngineInEveryMode)
{
    const EngineGenerators g{0.7f, -0.45f, 0.3f, -0.8f, 0.55f};
    const float values[EngineGenerator::count] = {g.s, g.w, g.m, g.u, g.z};

    for (int mode = 0; mode <= 4; ++mode)
    {
        const auto table = makeEngineMixTable ({mode, mode, mode});
        EXPECT_EQ (table.reads[EngineGenerator::sub], mode == 4) << "mode " << mode;
        for (int e = 0; e < 3; ++e)
        {
            float out = 0.0f;
            for (int k = 0; k < EngineGenerator::count; ++k)
                out += table.shares[e][k] * values[k];
            EXPECT_NEAR (out, engineOutput (e, mode, g), 1.0e-6f) << "engine " << e << ", mode " << mode;
        }
    }
}

// The pass over a sample's voices: every voice whose engines wait gets its
// own lane's mix as its filter input, wherever the voices that do not wait
// (freed this sample) sit among them; theirs is left alone.
TEST (EngineKernels, WaitingVoicesGetTheirOwnFilterInput)
{
    ensureMorphBankBuilt();
    const auto table = makeEngineMixTable ({4, 4, 4});
    for (const auto level : test::supportedSimdLevels())
        for (const int voices : voiceCounts)
        {
            EngineLanes lanes;
            fillLanes (lanes, voices);
            std::vector<WaitingFilterSection> filters ((size_t) voices);
            std::vector<VoiceSampleParts> parts ((size_t) voices);
            for (int v = 0; v < voices; ++v)
            {
                auto& p = parts[(size_t) v];
                p.filter = &filters[(size_t) v];
                p.filter->input = -7.0f;
                p.engines = &lanes;
                p.lane = v;
                p.enginesWaiting = v % 7 != 6;
            }

            mixWaitingEngines (parts.data(), voices, getEngineKernels (level), lanes, table);

            for (int v = 0; v < voices; ++v)
            {
                const auto expected = parts[(size_t) v].enginesWaiting ? mixEngineLane (lanes, table, v) : -7.0f;
                EXPECT_NEAR (filters[(size_t) v].input, expected, 2.0e-6f)
                    << getSimdLevelName (level) << ", voice " << v << " of " << voices;
            }
        }
}
} // namespace
} // namespace engineKernelsTest
