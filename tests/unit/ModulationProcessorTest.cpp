#include "processor/PluginProcessor.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

// Reaches the processor's engine state.
struct EngineTestAccess
{
    using P = CorvessaAudioProcessor;
    static corvessa::MacroFrame frame (const P& p) { return p.buildMacroFrame(); }
    static corvessa::PresetData& patch (P& p) { return p.currentPad; }
    static corvessa::ModulationCall begin (const P& p, const corvessa::MacroFrame& f)
    {
        return p.beginModulationCall (f, 0, false);
    }
    static corvessa::SharedModulation step (P& p, corvessa::ModulationCall& call, const corvessa::MacroFrame& f, int i)
    {
        return p.stepModulationSources (call, f, i);
    }
    static std::array<float, 3> randomTelemetry (const P& p)
    {
        return {p.randomSourceTelemetry[0].load(), p.randomSourceTelemetry[1].load(),
                p.randomSourceTelemetry[2].load()};
    }
    static void reseedAll (P& p) { p.reseedNoiseGenerators(); }
    static juce::uint32 noiseState (const P& p) { return p.noiseState; }
    static juce::uint32 pingState (const P& p) { return p.pingState; }
    static std::array<juce::uint32, 3> randomStates (const P& p) { return p.randomSourceStates; }
    static std::array<float, 3>& pink (P& p) { return p.pinkState; }
    static std::array<float, 3>& randomValues (P& p) { return p.randomSourceValues; }
    static std::array<float, 3>& randomTargets (P& p) { return p.randomSourceTargets; }
    static float white (P& p) { return p.getNextWhiteNoiseSample(); }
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
    using A = EngineTestAccess;
    setParameter ("halvane", 0.8f);
    setParameter ("infinite", 1.0f);
    A::patch (*processor).unisonSpread = 20.0f;
    A::patch (*processor).morphMode = 7;

    setParameter ("tambrelMode", 1.0f);
    auto f = A::frame (*processor);
    EXPECT_TRUE (f.classic);
    EXPECT_TRUE (f.infinite);
    EXPECT_NEAR (f.flux, 0.8f, 1.0e-6f);

    setParameter ("tambrelMode", 0.0f);
    f = A::frame (*processor);
    EXPECT_FALSE (f.classic);
    EXPECT_NEAR (f.flux, std::pow (0.8f, 0.9f), 1.0e-6f);
    EXPECT_GE (f.unisonSpread, 20.0f); // from the running patch, plus the macros
}

TEST_F (EngineProcessor, RandomSourceTelemetryIsPublishedEveryThirtyTwoSamples)
{
    using A = EngineTestAccess;
    processor->prepareToPlay (48000.0, 256);
    auto& patch = A::patch (*processor);
    patch.rnd1Rate = patch.rnd2Rate = patch.rnd3Rate = 1.0f;
    patch.rnd1Smooth = patch.rnd2Smooth = patch.rnd3Smooth = 0.0f;
    patch.rnd1Depth = 1.0f;

    const auto frame = A::frame (*processor);
    auto call = A::begin (*processor, frame);

    for (int i = 0; i < 70; ++i)
    {
        const auto before = A::randomTelemetry (*processor);
        const auto shared = A::step (*processor, call, frame, i);
        const auto after = A::randomTelemetry (*processor);

        if (i % 32 == 0)
            EXPECT_EQ (after, shared.random) << i;
        else
            EXPECT_EQ (after, before) << i;
    }
}

TEST_F (EngineProcessor, PanicReseedsEveryGeneratorAndPrepareOnlyTheRandomSources)
{
    using A = EngineTestAccess;
    A::pink (*processor).fill (0.5f);
    A::randomValues (*processor).fill (0.5f);
    A::randomTargets (*processor).fill (0.5f);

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
    EXPECT_EQ (A::pink (*processor), (std::array<float, 3>{}));
    EXPECT_EQ (A::randomValues (*processor), (std::array<float, 3>{}));
    EXPECT_EQ (A::randomTargets (*processor), (std::array<float, 3>{}));

    // The white noise is the noise state's own stream.
    auto copy = A::noiseState (*processor);
    EXPECT_EQ (A::white (*processor), corvessa::nextBipolar (copy));

    const auto noise = A::noiseState (*processor), ping = A::pingState (*processor);
    A::pink (*processor).fill (0.25f);
    processor->prepareToPlay (44100.0, 128);
    EXPECT_EQ (A::noiseState (*processor), noise);
    EXPECT_EQ (A::pingState (*processor), ping);
    EXPECT_EQ (A::pink (*processor)[0], 0.25f);
    for (const auto s : A::randomStates (*processor))
        EXPECT_NE (s, 0u);
}
