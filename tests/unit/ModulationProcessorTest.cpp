// The engine's modulation sources: the macro frame it reads from the raw
// parameters and the patch, the random sources' telemetry, and the generator
// seeds a panic and a prepare give.
#include "EngineHarness.h"
#include "engine/PadEngine.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (EngineModulation, MacroFrameReadsTheParametersAndThePatch)
{
    // The raw parameters the engine follows; the others stay null and come
    // from the patch.
    std::atomic<float> halvane{0.8f}, infinite{1.0f}, classic{0.0f};
    corvessa::MacroParameterPointers parameters;
    parameters.halvane = &halvane;
    parameters.infinite = &infinite;
    parameters.tambrelMode = &classic;

    auto patch = corvessa::test::firstFactoryPatch();
    patch.halvane = 0.1f; // the parameter wins
    patch.unisonSpread = 20.0f;
    patch.morphMode = 7;
    const corvessa::PadEngine engine{{patch, parameters}};

    classic = 1.0f;
    auto f = engine.buildMacroFrame();
    EXPECT_TRUE (f.classic);
    EXPECT_TRUE (f.infinite);
    EXPECT_NEAR (f.flux, 0.8f, 1.0e-6f);

    classic = 0.0f;
    f = engine.buildMacroFrame();
    EXPECT_FALSE (f.classic);
    EXPECT_NEAR (f.flux, std::pow (0.8f, 0.9f), 1.0e-6f);
    EXPECT_GE (f.unisonSpread, 20.0f); // from the running patch, plus the macros
}

TEST (EngineModulation, RandomSourceTelemetryIsPublishedEveryThirtyTwoSamples)
{
    corvessa::test::EngineHarness h (48000.0, 256);
    auto& engine = h.engine;
    auto& patch = h.patch;
    patch.rnd1Rate = patch.rnd2Rate = patch.rnd3Rate = 1.0f;
    patch.rnd1Smooth = patch.rnd2Smooth = patch.rnd3Smooth = 0.0f;
    patch.rnd1Depth = 1.0f;

    const auto frame = engine.buildMacroFrame();
    auto call = engine.beginModulationCall (frame, 0, false);

    for (int i = 0; i < 70; ++i)
    {
        const auto before = engine.getRandomSourceSnapshot();
        const auto shared = engine.stepModulationSources (call, frame, i);
        const auto after = engine.getRandomSourceSnapshot();

        if (i % 32 == 0)
            EXPECT_EQ (after, shared.random) << i;
        else
            EXPECT_EQ (after, before) << i;
    }
}

TEST (EngineModulation, PanicReseedsEveryGeneratorAndPrepareOnlyTheRandomSources)
{
    corvessa::test::EngineHarness h;
    h.patch = corvessa::test::firstFactoryPatch();
    h.prepare (48000.0, 512);
    auto& engine = h.engine;

    // The pink filter and the random sources moved away from rest.
    engine.getNextPinkNoiseSample();
    const auto frame = engine.buildMacroFrame();
    auto call = engine.beginModulationCall (frame, 0, false);
    for (int i = 0; i < 4096; ++i)
        engine.stepModulationSources (call, frame, i);
    ASSERT_NE (engine.getPinkNoiseState(), (std::array<float, 3>{}));
    ASSERT_NE (engine.getRandomSourceTargets(), (std::array<float, 3>{}));

    engine.reseedNoiseGenerators();
    const auto seeded = engine.getGeneratorStates();
    const juce::uint32 states[] = {seeded.noise, seeded.ping, seeded.randomSources[0], seeded.randomSources[1],
                                   seeded.randomSources[2]};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NE (states[i], 0u);
        for (size_t j = i + 1; j < 5; ++j)
            EXPECT_NE (states[i], states[j]);
    }
    EXPECT_EQ (engine.getPinkNoiseState(), (std::array<float, 3>{}));
    EXPECT_EQ (engine.getRandomSourceValues(), (std::array<float, 3>{}));
    EXPECT_EQ (engine.getRandomSourceTargets(), (std::array<float, 3>{}));

    // The white noise is the noise state's own stream.
    auto copy = engine.getGeneratorStates().noise;
    EXPECT_EQ (engine.getNextWhiteNoiseSample(), corvessa::nextBipolar (copy));

    engine.getNextPinkNoiseSample();
    const auto before = engine.getGeneratorStates();
    const auto pink = engine.getPinkNoiseState();
    h.prepare (44100.0, 128);
    const auto after = engine.getGeneratorStates();
    EXPECT_EQ (after.noise, before.noise);
    EXPECT_EQ (after.ping, before.ping);
    EXPECT_EQ (engine.getPinkNoiseState(), pink);
    for (const auto s : after.randomSources)
        EXPECT_NE (s, 0u);
}
