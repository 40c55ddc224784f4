#include "TestProcessor.h"
#include "VoiceTestAccess.h"

#include "engine/modulation/ModulationEstimate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace modulationEstimateTest
{

using namespace corvessa;

//==============================================================================
// The pure parts: target scales, LFO values, route reading, source values.

TEST (ModulationEstimateMath, TargetScalesFollowTheFirstMatchingRuleOfTheIdentifier)
{
    const struct
    {
        int target;
        const char* id;
        float scale;
    } cases[] = {
        {1, "osc1Coarse", 0.20f},         {4, "osc2Fine", 0.16f},        {10, "cutoff", 0.32f},
        {18, "noiseFilterCutoff", 0.32f}, {11, "resonance", 0.24f},      {12, "filterDrive", 0.22f},
        {63, "lfo1Rate", 0.22f},          {80, "ensembleRate", 0.22f},   {21, "glideTime", 0.22f},
        {90, "delayTime", 0.22f},         {30, "env2Attack", 0.22f},     {26, "decay", 0.22f},
        {40, "env3Release", 0.22f},       {5, "oscMix", 0.34f},          {104, "glowMix", 0.34f},
        {13, "filterEnvAmount", 0.32f},   {64, "lfo1Depth", 0.30f},      {47, "depth", 0.30f},
        {19, "unisonSpread", 0.28f},      {82, "ensembleSpread", 0.28f}, {6, "pulseWidth", 0.26f},
        {27, "sustain", 0.26f},           {91, "delayFeedback", 0.26f},  {0, "None", 0.26f},
    };

    for (const auto& c : cases)
    {
        ASSERT_STREQ (getMatrixTargetDefinitionTable()[c.target].parameterId, c.id);
        EXPECT_FLOAT_EQ (matrixTargetVisualScale (c.target), c.scale) << c.id;
    }

    // Out-of-table targets are held to the table's ends.
    EXPECT_FLOAT_EQ (matrixTargetVisualScale (-4), matrixTargetVisualScale (0));
    EXPECT_FLOAT_EQ (matrixTargetVisualScale (500), matrixTargetVisualScale (numMatrixTargets - 1));
}

TEST (ModulationEstimateMath, LfoValueIsTheBareShapeAtThePublishedPhase)
{
    const float pi = juce::MathConstants<float>::pi;
    const struct
    {
        float rawShape, phase, expected;
    } cases[] = {
        {0.0f, 0.25f, 1.0f}, // sine at a quarter cycle
        {0.0f, 0.0f, 0.0f},
        {1.0f, 0.0f, -1.0f}, // triangle starts at its bottom
        {1.0f, 0.5f, 1.0f},
        {2.0f, 0.75f, 0.5f}, // saw
        {2.0f, 1.0f, 1.0f},
        {3.0f, 0.03f, 0.0f}, // stepped: first step is sin 0
        {3.0f, 0.13f, std::sin (2.0f * pi * 2.0f / 16.0f)},
        {2.5f, 0.75f, 0.5f},  // 2.5 rounds to the even 2: saw
        {1.5f, 0.0f, -1.0f},  // 1.5 rounds to 2: saw at 0
        {7.0f, 0.03f, 0.0f},  // shape held to 3
        {2.0f, 1.7f, 1.0f},   // phase held to 1
        {2.0f, -0.3f, -1.0f}, // and to 0
    };

    for (const auto& c : cases)
        EXPECT_NEAR (estimateLfoValue (c.rawShape, c.phase), c.expected, 1.0e-5f)
            << "shape " << c.rawShape << " phase " << c.phase;
}

TEST (ModulationEstimateMath, RoutesShowOnlyWithASourceAnActingTargetAndAnAmount)
{
    const struct
    {
        float source, target, amount;
        bool shows;
        EstimateRoute route;
    } cases[] = {
        {1.0f, 5.0f, 1.0f, true, {1, 5, 1.0f}},
        {1.0f, 5.0f, 1.7f, true, {1, 5, 1.0f}}, // amount held to -1..1
        {1.0f, 5.0f, -3.0f, true, {1, 5, -1.0f}},
        {1.0f, 5.0f, 0.0005f, false, {}}, // too small to show
        {1.0f, 5.0f, -0.0006f, true, {1, 5, -0.0006f}},
        {0.0f, 5.0f, 1.0f, false, {}}, // no source
        {-2.0f, 5.0f, 1.0f, false, {}},
        {40.0f, 5.0f, 1.0f, true, {27, 5, 1.0f}}, // source held to the last
        {1.0f, 0.0f, 1.0f, false, {}},            // no target
        {1.0f, -1.0f, 1.0f, false, {}},
        {1.0f, 23.0f, 1.0f, false, {}}, // reserved targets never act
        {1.0f, 24.0f, 1.0f, false, {}},
        {2.5f, 10.5f, 0.5f, true, {2, 10, 0.5f}}, // raw values round halves to even
        {1.0f, 300.0f, 1.0f, true, {1, numMatrixTargets - 1, 1.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.source << " -> " << c.target << " x " << c.amount);
        EstimateRoute route;
        ASSERT_EQ (readEstimateRoute (c.source, c.target, c.amount, route), c.shows);
        if (c.shows)
        {
            EXPECT_EQ (route.source, c.route.source);
            EXPECT_EQ (route.target, c.route.target);
            EXPECT_FLOAT_EQ (route.amount, c.route.amount);
        }
    }
}

TEST (ModulationEstimateMath, VoiceSourcesComeFromTheSoundingVoicesOnly)
{
    EnvelopeTelemetryWords words;

    // A free voice's row never counts, even if its words were left with levels.
    VoiceEnvelopeTelemetry stale;
    stale.note = 120;
    stale.levels = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    words.store (7, stale);

    EstimateSourceInputs inputs;
    inputs.voices = gatherVoiceMaxima (words);
    EXPECT_FALSE (inputs.voices.anyActive);
    for (int source = 7; source <= 14; ++source)
        EXPECT_EQ (estimateSourceValue (source, inputs), 0.0f) << "source " << source;

    VoiceEnvelopeTelemetry low, high;
    low.active = high.active = true;
    low.note = 12;
    low.levels = {0.9f, 0.1f, 0.7f, 0.2f, 0.6f};
    high.note = 100;
    high.levels = {0.3f, 0.8f, 0.2f, 0.5f, 0.1f};
    words.store (2, low);
    words.store (30, high);
    inputs.voices = gatherVoiceMaxima (words);

    const struct
    {
        int source;
        float expected;
    } cases[] = {
        {7, 0.9f},
        {8, 0.8f},
        {9, 0.7f},
        {10, 0.5f},
        {11, 0.6f},
        {12, 0.9f},          // "Velocity" shows the loudest amp envelope
        {13, 40.0f / 48.0f}, // the highest key's track
        {14, 2.0f * 100.0f / 127.0f - 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (estimateSourceValue (c.source, inputs), c.expected, 1.0e-6f) << "source " << c.source;

    // Only keys below the track's centre: the maximum starts from 0.
    words.store (30, VoiceEnvelopeTelemetry{});
    inputs.voices = gatherVoiceMaxima (words);
    EXPECT_EQ (estimateSourceValue (13, inputs), 0.0f);
    EXPECT_NEAR (estimateSourceValue (14, inputs), 2.0f * 12.0f / 127.0f - 1.0f, 1.0e-6f);
}

TEST (ModulationEstimateMath, GlobalSourcesReadTheirPublishedValuesTheClockAndTheMacros)
{
    EstimateSourceInputs inputs;
    inputs.lfo = {0.1f, -0.2f, 0.3f};
    inputs.random = {-0.4f, 0.5f, -0.6f};
    inputs.seconds = 7.0;
    inputs.slowDriftAmount = 1.8f; // held to 1
    for (size_t k = 0; k < inputs.macros.size(); ++k)
        inputs.macros[k] = (float) k / 10.0f;

    const struct
    {
        int source;
        float expected;
    } cases[] = {
        {1, 0.1f},
        {2, -0.2f},
        {3, 0.3f},
        {4, -0.4f},
        {5, 0.5f},
        {6, -0.6f},
        {15, std::sin (0.31f * 7.0f)},
        {16, std::sin (0.17f * 7.0f + 0.9f)},
        {17, -1.0f},
        {21, -0.2f},
        {27, 1.0f}, // 2v - 1 of Flux, Dive, Glow
        {0, 0.0f},
        {28, 0.0f},
        {-1, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (estimateSourceValue (c.source, inputs), c.expected, 1.0e-5f) << "source " << c.source;
}

//==============================================================================
// The processor's answers to the editor.

namespace
{
using A = VoiceTestAccess;
using corvessa::test::setParameter;

class ModulationEstimate : public ::testing::Test
{
protected:
    corvessa::test::ProcessorHarness h;
    CorvessaAudioProcessor& p = *h.processor;

    // Starts from a patch without routes, whatever the first preset holds.
    void SetUp() override
    {
        for (int r = 0; r < numMatrixRoutes; ++r)
            setRoute (r, 0, 0, 0.0f);
    }

    void setRoute (int r, int source, int target, float amount)
    {
        const auto& ids = getMatrixRouteParameterIds (r);
        setParameter (p, ids.source, (float) source);
        setParameter (p, ids.target, (float) target);
        setParameter (p, ids.amount, amount);
    }

    static VoiceEnvelopeTelemetry soundingVoice (int note, std::array<float, 5> levels)
    {
        VoiceEnvelopeTelemetry row;
        row.active = row.gate = true;
        row.note = note;
        row.levels = levels;
        return row;
    }
};

constexpr int oscMixTarget = 5, cutoffTarget = 10, lfo1RateTarget = 63, glowMixTarget = 104;
constexpr int macroFlux = 17, macroGlow = 27;
} // namespace

TEST_F (ModulationEstimate, OneLfoRouteAtFullDepthShowsTheLfoScaledForItsTarget)
{
    const struct
    {
        int lfo;
        float shape, phase, amount, expected;
    } cases[] = {
        {1, 0.0f, 0.25f, 1.0f, 0.34f},                                         // sine at its top
        {1, 0.0f, 0.25f, -1.0f, -0.34f}, {2, 2.0f, 0.75f, 1.0f, 0.5f * 0.34f}, // saw three quarters up
        {3, 1.0f, 0.0f, 1.0f, -0.34f},                                         // triangle at its bottom
        {3, 0.0f, 0.0f, 1.0f, 0.0f},                                           // sine through zero
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "LFO " << c.lfo << " shape " << c.shape << " phase " << c.phase);
        const auto k = (size_t) (c.lfo - 1);
        for (auto& phase : A::lfoPhaseTelemetry (p))
            phase = 0.5f; // the other LFOs sit elsewhere, so a mix-up shows
        A::lfoPhaseTelemetry (p)[k] = c.phase;
        setParameter (p, "lfo" + juce::String (c.lfo) + "Shape", c.shape);
        setRoute (0, c.lfo, oscMixTarget, c.amount);

        EXPECT_NEAR (p.getMatrixModulationAmountForParameter ("oscMix"), c.expected, 1.0e-5f);
        EXPECT_NEAR (p.getModulationLedAmountForParameter ("oscMix"), c.expected, 1.0e-5f);
    }
}

TEST_F (ModulationEstimate, MacroRoutesAddUpAndAreHeldWithinTheRing)
{
    setParameter (p, "halvane", 1.0f); // Macro Flux at its top: source value 1

    const struct
    {
        int routes;
        float amount, expected;
    } cases[] = {
        {1, 1.0f, 0.34f},   {2, 1.0f, 0.68f}, {3, 1.0f, 0.85f}, // 1.02 held to the ring's end
        {3, -1.0f, -0.85f}, {2, 0.5f, 0.34f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.routes << " routes of " << c.amount);
        for (int r = 0; r < numMatrixRoutes; ++r)
            setRoute (r, macroFlux, oscMixTarget, r < c.routes ? c.amount : 0.0f);

        const auto amount = p.getModulationLedAmountForParameter ("oscMix");
        EXPECT_NEAR (amount, c.expected, 1.0e-5f);
        EXPECT_LE (std::abs (amount), 1.0f);
    }

    // Macro Glow at a quarter: 2 x 0.25 - 1 = -0.5 on the glow mix.
    setParameter (p, "glowAmount", 0.25f);
    setRoute (0, macroGlow, glowMixTarget, 1.0f);
    EXPECT_NEAR (p.getModulationLedAmountForParameter ("glowMix"), -0.5f * 0.34f, 1.0e-5f);
}

TEST_F (ModulationEstimate, ParametersNoRouteReachesShowNothing)
{
    setParameter (p, "halvane", 1.0f);
    setRoute (0, macroFlux, cutoffTarget, 1.0f);
    setRoute (1, macroFlux, 23, 1.0f); // reserved: names "gain" but never acts
    setRoute (2, macroFlux, oscMixTarget, 0.0004f);

    for (auto* id : {"oscMix", "resonance", "gain", "output", "matrix1Amount", "noSuchParameter", ""})
    {
        EXPECT_EQ (p.getMatrixModulationAmountForParameter (id), 0.0f) << id;
        EXPECT_EQ (p.getModulationLedAmountForParameter (id), 0.0f) << id;
    }

    // The identifier must match exactly.
    EXPECT_EQ (p.getModulationLedAmountForParameter ("Cutoff"), 0.0f);
    EXPECT_NEAR (p.getMatrixModulationAmountForParameter ("cutoff"), 0.32f, 1.0e-5f);
}

TEST_F (ModulationEstimate, VoiceAndRandomSourcesReadThePublishedTelemetry)
{
    setRoute (0, 12, lfo1RateTarget, 1.0f); // Velocity
    setRoute (1, 13, lfo1RateTarget, 1.0f); // Key Track
    setRoute (2, 14, lfo1RateTarget, 1.0f); // Note Number
    A::randomSourceTelemetry (p)[1] = 0.9f; // a source that is not routed

    // With every voice free the voice sources add nothing, Note Number included.
    EXPECT_EQ (p.getModulationLedAmountForParameter ("lfo1Rate"), 0.0f);

    A::envelopeTelemetry (p).store (9, soundingVoice (84, {0.4f, 0.0f, 0.0f, 0.0f, 0.0f}));
    const auto expected = (0.4f + 24.0f / 48.0f + (2.0f * 84.0f / 127.0f - 1.0f)) * 0.22f;
    EXPECT_NEAR (p.getModulationLedAmountForParameter ("lfo1Rate"), expected, 1.0e-5f);

    for (int r = 0; r < 3; ++r)
        setRoute (r, 0, 0, 0.0f);
    setRoute (0, 6, lfo1RateTarget, 0.5f); // RND 3
    A::randomSourceTelemetry (p)[2] = -0.4f;
    EXPECT_NEAR (p.getModulationLedAmountForParameter ("lfo1Rate"), 0.5f * -0.4f * 0.22f, 1.0e-6f);
}

TEST_F (ModulationEstimate, CutoffAlsoShowsItsFilterEnvelopeAndCoreMotion)
{
    setParameter (p, "filterEnvAmount", 0.5f);
    setParameter (p, "lfo3Depth", 0.8f);
    setParameter (p, "internalMotion1", 0.6f);
    setParameter (p, "lfo3Shape", 0.0f);
    A::lfoPhaseTelemetry (p)[2] = 0.25f; // LFO 3 at the sine's top

    const auto motion = 0.1f * 1.0f * 0.8f * 0.6f;
    EXPECT_NEAR (p.getModulationLedAmountForParameter ("cutoff"), motion, 1.0e-5f);
    EXPECT_EQ (p.getMatrixModulationAmountForParameter ("cutoff"), 0.0f);

    A::envelopeTelemetry (p).store (0, soundingVoice (60, {0.0f, 0.3f, 0.0f, 0.0f, 0.0f}));
    A::envelopeTelemetry (p).store (4, soundingVoice (67, {0.0f, 0.7f, 0.0f, 0.0f, 0.0f}));
    const auto envelope = 0.24f * 0.7f * 0.5f;
    EXPECT_NEAR (p.getModulationLedAmountForParameter ("cutoff"), envelope + motion, 1.0e-5f);

    // The same state moves no other parameter.
    EXPECT_EQ (p.getModulationLedAmountForParameter ("resonance"), 0.0f);

    // A route adds to it, and the sum is held within the ring again.
    setRoute (0, 1, cutoffTarget, 1.0f);
    setParameter (p, "lfo1Shape", 0.0f);
    A::lfoPhaseTelemetry (p)[0] = 0.25f;
    EXPECT_NEAR (p.getModulationLedAmountForParameter ("cutoff"), 0.32f + envelope + motion, 1.0e-5f);

    setRoute (1, 1, cutoffTarget, 1.0f);
    setRoute (2, 1, cutoffTarget, 1.0f);
    EXPECT_NEAR (p.getModulationLedAmountForParameter ("cutoff"), 0.85f, 1.0e-6f);
}

//==============================================================================
// What the editor reads of a processor whose engine stops, restarts or renders
// on the audio thread meanwhile: the telemetry and the modulation amounts.

namespace
{
class TelemetryProcessor : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockLength = 480;

    corvessa::test::ProcessorHarness h;
    CorvessaAudioProcessor& p = *h.processor;
    juce::AudioBuffer<float> buffer{2, blockLength};

    void SetUp() override
    {
        h.prepare (sampleRate, blockLength);
        // Long releases, so a released note is still sounding when we look.
        for (auto* id : {"release", "env2Release", "env3Release"})
            setParameter (p, id, 20.0f);
        for (int r = 0; r < corvessa::numMatrixRoutes; ++r)
            setParameter (p, corvessa::getMatrixRouteParameterIds (r).amount, 0.0f);
        render(); // takes the installed patch, so later blocks start no panic
    }

    void render (juce::MidiBuffer midi = {}) { p.processBlock (buffer, midi); }

    static juce::MidiBuffer notes (std::initializer_list<juce::MidiMessage> messages)
    {
        return corvessa::test::midiOnSuccessiveSamples (messages);
    }
};
} // namespace

// When the host stops the engine (or prepares it again) every voice is cut
// and the random sources restart from 0; the editor must not go on showing
// the last block's voices as dots and modulated rings until some later block.
TEST_F (TelemetryProcessor, StoppingOrPreparingTheEngineShowsNoVoices)
{
    setParameter (p, "matrix1Source", 7.0f); // Amp Env to the osc mix
    setParameter (p, "matrix1Target", 5.0f);
    setParameter (p, "matrix1Amount", 1.0f);
    setParameter (p, "matrix2Source", 4.0f); // RND 1 to the resonance
    setParameter (p, "matrix2Target", 11.0f);
    setParameter (p, "matrix2Amount", 1.0f);

    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"releaseResources", [this] { p.releaseResources(); }},
        {"prepareToPlay", [this] { p.prepareToPlay (sampleRate, blockLength); }},
    };

    using M = juce::MidiMessage;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        render (notes ({M::noteOn (1, 60, (juce::uint8) 100), M::noteOn (1, 67, (juce::uint8) 100)}));
        render();
        VoiceTestAccess::randomSourceTelemetry (p)[0] = 0.7f; // as a block may leave it
        ASSERT_GT (p.getModulationLedAmountForParameter ("oscMix"), 0.0f);
        ASSERT_GT (p.getModulationLedAmountForParameter ("resonance"), 0.0f);

        c.call();

        for (const auto& row : p.getEnvelopeTelemetrySnapshot().voices)
            EXPECT_EQ (row, VoiceEnvelopeTelemetry{});
        EXPECT_EQ (p.getModulationLedAmountForParameter ("oscMix"), 0.0f);
        EXPECT_EQ (p.getModulationLedAmountForParameter ("resonance"), 0.0f);

        p.prepareToPlay (sampleRate, blockLength);
        render (notes ({M::allNotesOff (1)}));
    }
}

// The editor copies the telemetry while the audio thread writes it: every
// value it sees must be one that was written (a torn row is allowed, a torn
// value is not). Run under the thread sanitizer this also proves the sharing
// is free of data races.
TEST_F (TelemetryProcessor, EditorReadsWhileTheAudioThreadRenders)
{
    setParameter (p, "matrix1Source", 10.0f); // Brightness Env to the cutoff
    setParameter (p, "matrix1Target", 10.0f);
    setParameter (p, "matrix1Amount", 1.0f);
    setParameter (p, "matrix2Source", 1.0f); // LFO 1 to the osc mix
    setParameter (p, "matrix2Target", 5.0f);
    setParameter (p, "matrix2Amount", -1.0f);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, badValues{0};

    std::thread editor (
        [&]
        {
            const auto inUnit = [] (float x) { return x >= 0.0f && x <= 1.0f; };
            while (!done.load())
            {
                const auto snapshot = p.getEnvelopeTelemetrySnapshot();
                for (const auto& row : snapshot.voices)
                {
                    auto ok = row.note >= -1 && row.note <= 127 && row.age >= 0.0f && row.releaseTime >= 0.0f;
                    for (auto level : row.levels)
                        ok = ok && inUnit (level);
                    badValues += ok ? 0 : 1;
                }

                for (auto phase : p.getLfoPhaseSnapshot().phases)
                    badValues += inUnit (phase) ? 0 : 1;

                for (auto* id : {"cutoff", "oscMix", "resonance"})
                    badValues += std::abs (p.getModulationLedAmountForParameter (id)) <= 0.85f ? 0 : 1;

                ++reads;
            }
        });

    using M = juce::MidiMessage;
    for (int block = 0; block < 60; ++block)
    {
        const auto key = 40 + block % 24;
        render (notes ({M::noteOn (1, key, (juce::uint8) 100), M::noteOff (1, key - 3)}));
    }

    // Let the reader overlap some blocks even on a slow machine.
    while (reads.load() < 20)
        render();

    done = true;
    editor.join();
    EXPECT_EQ (badValues.load(), 0);
}
} // namespace modulationEstimateTest
