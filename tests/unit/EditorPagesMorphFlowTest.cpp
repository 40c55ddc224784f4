// The Morph page's status line and flow animation arithmetic: which mode a raw
// value selects (halves to even), the text of every mode, the phase step per
// tick with its wrap, the wave ends and the tilt colours.
#include "editor/pages/MorphPageFlow.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace corvessa;

TEST (MorphModeStatus, RawValuesRoundHalvesToEvenAndStayInRange)
{
    struct Case
    {
        float raw;
        int index;
    };

    for (const auto& c :
         {Case{0.0f, 0}, Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{3.5f, 4}, Case{3.49f, 3}, Case{6.5f, 6},
          Case{7.0f, 7}, Case{-3.0f, 0}, Case{12.0f, 7}, Case{std::numeric_limits<float>::quiet_NaN(), 0}})
        EXPECT_EQ (morphModeIndexFromValue (c.raw), c.index) << c.raw;
}

TEST (MorphModeStatus, EveryModeHasItsDescription)
{
    const char* const expected[] = {
        "STILL | STABLE MORPH FIELD",       "DRIFT | SLOW ORGANIC MOVEMENT",   "FLOW | CONTINUOUS FORWARD MOTION",
        "BLOOM | EXPANDING HARMONIC FIELD", "ORBIT | CYCLICAL SPATIAL MOTION", "RIPPLE | PHASED RESONANT MOVEMENT",
        "SHIMMER | BRIGHT AIRY EVOLUTION",  "NEXUS | FULL MULTI-LAYER MORPH",
    };

    // Each line starts with the mode's own choice name, as the mode box shows it.
    const auto names = getChoiceTexts (*findParameterSpec ("morphMode"));
    ASSERT_EQ (names.size(), 8);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (getMorphModeDescription (i), expected[i]) << i;
        EXPECT_TRUE (getMorphModeDescription (i).startsWith (names[i].toUpperCase() + " | ")) << i;
    }

    EXPECT_EQ (getMorphModeDescription (-1), expected[0]);
    EXPECT_EQ (getMorphModeDescription (8), expected[7]);
}

TEST (MorphFlowPhase, StepFollowsRateMotionAndDrift)
{
    struct Case
    {
        float rate, motion, drift, step;
    };

    for (const auto& c :
         {Case{0.0f, 0.0f, 0.0f, 0.012f}, Case{0.045f, 0.1f, 0.1f, 0.0321f}, Case{0.22f, 1.0f, 1.0f, 0.1348f},
          Case{0.1f, 0.0f, 0.0f, 0.046f}, Case{0.0f, 1.0f, 0.0f, 0.042f}, Case{0.0f, 0.0f, 1.0f, 0.03f}})
        EXPECT_NEAR (advanceFlowPhase (1.0f, c.rate, c.motion, c.drift) - 1.0f, c.step, 1.0e-6f)
            << c.rate << " " << c.motion << " " << c.drift;

    // At rest the flow still moves: 30 ticks make 0.36 in a second.
    float phase = 0.0f;
    for (int tick = 0; tick < 30; ++tick)
        phase = advanceFlowPhase (phase, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (phase, 0.36f, 1.0e-5f);
}

TEST (MorphFlowPhase, WrapsToZeroOnlyPastSixtyFourPi)
{
    EXPECT_NEAR (flowPhaseWrap, 64.0 * juce::MathConstants<double>::pi, 1.0e-4);
    EXPECT_NEAR (advanceFlowPhase (201.04f, 0.0f, 0.0f, 0.0f), 201.052f, 1.0e-4f); // below: kept
    EXPECT_EQ (advanceFlowPhase (201.055f, 0.0f, 0.0f, 0.0f), 0.0f);               // 201.067: past, restarts
    EXPECT_EQ (advanceFlowPhase (200.95f, 0.22f, 1.0f, 1.0f), 0.0f);               // 201.085

    // Running at the fastest setting, the phase never leaves 0..64 pi.
    float phase = 0.0f, highest = 0.0f;
    int wraps = 0;
    for (int tick = 0; tick < 4000; ++tick)
    {
        const float next = advanceFlowPhase (phase, 0.22f, 1.0f, 1.0f);
        wraps += next < phase ? 1 : 0;
        highest = std::max (highest, next);
        phase = next;
    }
    EXPECT_LE (highest, flowPhaseWrap);
    EXPECT_EQ (wraps, 4000 / 1492); // 201.06 / 0.1348 rounded up: a wrap every 1492 ticks
}

TEST (MorphFlowWave, EndsArePinnedToTheCentreLine)
{
    FlowSettings busy;
    busy.slowDrift = 1.0f;
    busy.auraMorph = 1.0f;
    busy.morphMotion = 1.0f;

    for (const auto& settings : {FlowSettings{}, busy})
        for (float phase : {0.0f, 1.3f, 57.0f, 200.0f})
        {
            const FlowWave wave{3.24f, 40.0f, 3.3f};
            EXPECT_NEAR (flowWaveDisplacement (wave, settings, phase, 0.0f), 0.0f, 1.0e-4f);
            EXPECT_NEAR (flowWaveDisplacement (wave, settings, phase, 1.0f), 0.0f, 1.0e-4f);
        }

    // In between the wave moves, within its amplitude times the three weights.
    float largest = 0.0f;
    const FlowWave wave{0.0f, 40.0f, 1.05f};
    for (int n = 0; n < 150; ++n)
        largest = std::max (largest, std::abs (flowWaveDisplacement (wave, busy, 0.7f, (float) n / 149.0f)));
    EXPECT_GT (largest, 10.0f);
    EXPECT_LE (largest, 40.0f * (0.18f + 0.68f + 0.32f));
}

TEST (MorphFlowWave, StepwisePointsMatchTheOneByOneFormula)
{
    FlowSettings busy;
    busy.slowDrift = 1.0f;
    busy.auraMorph = 1.0f;
    busy.morphMotion = 1.0f;

    struct Case
    {
        FlowSettings settings;
        FlowWave wave;
        float phase;
    };

    // Low and high frequencies, offsets and phases up to the wrap, where a
    // stepped sine would drift most from the direct one.
    const Case cases[] = {
        {FlowSettings{}, {0.0f, 40.0f, 1.05f}, 0.0f},
        {busy, {1.72f, 55.0f, 2.3f}, 1.3f},
        {busy, {3.24f, 80.0f, 3.32f}, 57.0f},
        {FlowSettings{}, {3.24f, 80.0f, 3.32f}, 201.0f},
    };

    for (const auto& c : cases)
    {
        constexpr int count = 150;
        float stepped[count];
        flowWaveDisplacements (c.wave, c.settings, c.phase, stepped, count);

        for (int n = 0; n < count; ++n)
            ASSERT_NEAR (stepped[n], flowWaveDisplacement (c.wave, c.settings, c.phase, (float) n / (count - 1)), 0.01f)
                << "point " << n << " at phase " << c.phase;
    }
}

TEST (MorphFlowColours, TiltTurnsTheThirdWaveAndTheParticlesTowardsLime)
{
    EXPECT_EQ (flowTiltWaveColour (0.0f), flowColours::sky);
    EXPECT_EQ (flowTiltWaveColour (1.0f), flowColours::lime);

    EXPECT_EQ (flowParticleColour (0, 0.0f), flowColours::cyan);
    // 0.28 u + 0.72 T stays below 1 for a tilt up to 1: the last particle only nears lime.
    EXPECT_NE (flowParticleColour (11, 1.0f), flowColours::lime);
    EXPECT_EQ (flowParticleColour (6, 1.5f), flowColours::lime);
}

} // namespace
