#include "EngineHarness.h"
#include "engine/PadEngine.h"
#include "processor/PluginProcessor.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

// Reaches the processor's engine state through its public interface.
struct EngineTestAccess
{
    using P = CorvessaAudioProcessor;
    static corvessa::PadEngine& engine (P& p) { return p.getEngine(); }
    static const corvessa::PadEngine& engine (const P& p) { return p.getEngine(); }
    static corvessa::MacroFrame frame (const P& p) { return engine (p).buildMacroFrame(); }
    static corvessa::ModulationCall begin (const P& p, const corvessa::MacroFrame& f)
    {
        return engine (p).beginModulationCall (f, 0, false);
    }
    static corvessa::SharedModulation step (P& p, corvessa::ModulationCall& call, const corvessa::MacroFrame& f, int i)
    {
        return engine (p).stepModulationSources (call, f, i);
    }
    static std::array<float, 3> randomTelemetry (const P& p) { return engine (p).getRandomSourceSnapshot(); }
    static void reseedAll (P& p) { engine (p).reseedNoiseGenerators(); }
    static juce::uint32 noiseState (const P& p) { return engine (p).getGeneratorStates().noise; }
    static juce::uint32 pingState (const P& p) { return engine (p).getGeneratorStates().ping; }
    static std::array<juce::uint32, 3> randomStates (const P& p)
    {
        return engine (p).getGeneratorStates().randomSources;
    }
    static float white (P& p) { return engine (p).getNextWhiteNoiseSample(); }
};

namespace
{
class EngineProcessor : public ::testing::Test
{
protected:
    EngineProcessor()
    {
        home = corvessa::test::freshTemporaryFolder ("corvessa-engine");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<CorvessaAudioProcessor>();
    }

    ~EngineProcessor() override
    {
        processor.reset();
        home.deleteRecursively();
    }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File home;
    std::unique_ptr<CorvessaAudioProcessor> processor;
};
} // namespace

TEST_F (EngineProcessor, MacroFrameReadsTheParametersAndThePatch)
{
    setParameter ("halvane", 0.8f);
    setParameter ("infinite", 1.0f);
    auto patch = processor->getRunningPatch();
    patch.unisonSpread = 20.0f;
    patch.morphMode = 7;
    const corvessa::PadEngine engine{{patch, corvessa::MacroParameterPointers::resolve (processor->apvts)}};

    setParameter ("tambrelMode", 1.0f);
    auto f = engine.buildMacroFrame();
    EXPECT_TRUE (f.classic);
    EXPECT_TRUE (f.infinite);
    EXPECT_NEAR (f.flux, 0.8f, 1.0e-6f);

    setParameter ("tambrelMode", 0.0f);
    f = engine.buildMacroFrame();
    EXPECT_FALSE (f.classic);
    EXPECT_NEAR (f.flux, std::pow (0.8f, 0.9f), 1.0e-6f);
    EXPECT_GE (f.unisonSpread, 20.0f); // from the running patch, plus the macros
}

TEST_F (EngineProcessor, RandomSourceTelemetryIsPublishedEveryThirtyTwoSamples)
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

TEST_F (EngineProcessor, PanicReseedsEveryGeneratorAndPrepareOnlyTheRandomSources)
{
    using A = EngineTestAccess;
    auto& engine = A::engine (*processor);
    // The pink filter and the random sources moved away from rest.
    engine.getNextPinkNoiseSample();
    const auto frame = A::frame (*processor);
    auto call = A::begin (*processor, frame);
    for (int i = 0; i < 4096; ++i)
        A::step (*processor, call, frame, i);
    ASSERT_NE (engine.getPinkNoiseState(), (std::array<float, 3>{}));
    ASSERT_NE (engine.getRandomSourceTargets(), (std::array<float, 3>{}));

    A::reseedAll (*processor);
    const juce::uint32 states[] = {A::noiseState (*processor), A::pingState (*processor),
                                   A::randomStates (*processor)[0], A::randomStates (*processor)[1],
                                   A::randomStates (*processor)[2]};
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
    auto copy = A::noiseState (*processor);
    EXPECT_EQ (A::white (*processor), corvessa::nextBipolar (copy));

    engine.getNextPinkNoiseSample();
    const auto noise = A::noiseState (*processor), ping = A::pingState (*processor);
    const auto pink = engine.getPinkNoiseState();
    processor->prepareToPlay (44100.0, 128);
    EXPECT_EQ (A::noiseState (*processor), noise);
    EXPECT_EQ (A::pingState (*processor), ping);
    EXPECT_EQ (engine.getPinkNoiseState(), pink);
    for (const auto s : A::randomStates (*processor))
        EXPECT_NE (s, 0u);
}
