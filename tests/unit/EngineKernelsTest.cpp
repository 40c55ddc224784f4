// The voices' engines mixed side by side at every instruction-set level this
// machine runs, against the one-lane form with the library's sines; the
// engines' shares against the engines themselves; the sines' pitch factors
// against the library's exp2; and the passes that move the waiting voices'
// sines on and hand them their filter inputs.
#include "engine/dsp/EngineKernels.h"
#include "ScopedSimdLevel.h"
#include "engine/voice/MorphBank.h"
#include "engine/voice/VoiceChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

// The pitch factors of the inharmonic and detuned sines at every level: the
// library's exp2 or the correctly rounded value it is one unit off at times
// (0x1.c671d6p-16 is such an argument), across the exponents the engines
// take, and nothing written past the next whole eight.
TEST (EngineKernels, Exp2KeepsToTheLibraryAtEveryLevel)
{
    constexpr float sentinel = -3.0f;
    for (const auto level : test::supportedSimdLevels())
        for (const int count : voiceCounts)
        {
            alignas (64) float x[2 * engineLanesMax] = {};
            alignas (64) float out[2 * engineLanesMax];
            std::fill (std::begin (out), std::end (out), sentinel);
            for (int i = 0; i < count; ++i)
                x[i] = i == 0 ? 0x1.c671d6p-16f : (i % 3 == 0 ? 0.0f : 0.83f * std::sin (0.7f * (float) i));

            getEngineKernels (level).exp2Of (x, out, count);

            const auto where = std::string (getSimdLevelName (level)) + ", " + std::to_string (count) + " lanes";
            for (int i = 0; i < count; ++i)
            {
                const auto library = std::exp2 (x[i]);
                const auto rounded = (float) std::exp2 ((double) x[i]);
                EXPECT_TRUE (out[i] == library || out[i] == rounded) << where << ", lane " << i << ": " << out[i];
            }
            for (int i = (count + 7) / 8 * 8; i < 2 * engineLanesMax; ++i)
                EXPECT_EQ (out[i], sentinel) << where << ", lane " << i;
        }
}

// The pass over a sample's voices moves each waiting voice's inharmonic and
// detuned sines on by its own lane's powers (a sine that does not step this
// sample stands, with level 0) and gives the lanes the new phases; a voice
// freed this sample is left alone, wherever it sits among the others.
TEST (EngineKernels, WaitingVoicesStepTheirOwnSines)
{
    VoiceChainCall chain;
    chain.radiansPerHz = 2.0 * juce::MathConstants<double>::pi / 48000.0;
    chain.inharmonicLevel = 0.3f;
    chain.detunedLevel = 0.2f;
    constexpr size_t m1 = LayerPhaseSlot::inharmonic1, m3 = LayerPhaseSlot::inharmonic3, u = LayerPhaseSlot::detuned;

    for (const auto level : test::supportedSimdLevels())
        for (const int count : voiceCounts)
        {
            EngineLanes lanes;
            std::vector<PadVoice> voices ((size_t) count);
            std::vector<PadVoice*> pointers;
            std::vector<VoiceSampleParts> parts ((size_t) count);
            for (int v = 0; v < count; ++v)
            {
                auto& voice = voices[(size_t) v];
                pointers.push_back (&voice);
                voice.currentFrequency = 110.0 * (1.0 + v);
                voice.randomWalks[RandomWalkSlot::firstValue] = 0.1f * (float) (v % 5) - 0.2f;
                voice.randomWalks[RandomWalkSlot::secondValue] = -0.05f * (float) (v % 3);
                for (auto slot = m1; slot <= u; ++slot)
                    voice.layerPhases[slot] = 0.5 + 0.1 * (double) v;
                lanes.stepExponents[v] = 0.05f * (float) (v % 9) - 0.2f;
                lanes.stepExponents[engineLanesMax + v] = 0.004f * (float) (v % 4);
                lanes.stepsInharmonic[v] = v % 4 != 1;
                lanes.stepsDetuned[v] = v % 4 != 2;
                parts[(size_t) v].lane = v;
                parts[(size_t) v].enginesWaiting = v % 7 != 6;
            }

            stepWaitingEngineSines (pointers.data(), parts.data(), count, getEngineKernels (level), lanes, chain);

            for (int v = 0; v < count; ++v)
            {
                const auto where = std::string (getSimdLevelName (level)) + ", voice " + std::to_string (v) + " of " +
                                   std::to_string (count);
                const auto& phases = voices[(size_t) v].layerPhases;
                const auto start = 0.5 + 0.1 * (double) v;
                const auto waiting = parts[(size_t) v].enginesWaiting;
                const auto frequencyStep = voices[(size_t) v].currentFrequency * chain.radiansPerHz;
                const auto inharmonic = waiting && lanes.stepsInharmonic[v];
                const auto detuned = waiting && lanes.stepsDetuned[v];
                EXPECT_NEAR (phases[m1] - start, inharmonic ? std::exp2 (lanes.stepExponents[v]) * frequencyStep : 0.0,
                             1.0e-12)
                    << where;
                EXPECT_EQ (phases[m3] > start, inharmonic) << where;
                EXPECT_NEAR (phases[u] - start,
                             detuned ? std::exp2 (lanes.stepExponents[engineLanesMax + v]) * frequencyStep : 0.0,
                             1.0e-12)
                    << where;
                if (!waiting)
                    continue;
                EXPECT_EQ (lanes.phases[EngineSine::inharmonic3][v], phases[m3]) << where;
                EXPECT_EQ (lanes.phases[EngineSine::detuned][v], phases[u]) << where;
                EXPECT_EQ (lanes.sineLevels[EngineSine::inharmonic1][v] > 0.0f, inharmonic) << where;
                EXPECT_EQ (lanes.sineLevels[EngineSine::detuned][v], detuned ? chain.detunedLevel : 0.0f) << where;
            }
        }
}
} // namespace
} // namespace engineKernelsTest
