// One voice's signal chain: which parts run in which mode, how the engines
// mix their generators, the amplitude stage's early removal, the onset ramp
// and where a voice sits in the stereo field.
#include "engine/voice/VoiceChain.h"
#include "EngineHarness.h"
#include "engine/dsp/FastMath.h"
#include "engine/voice/Oscillators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace voiceChainTest
{

using namespace corvessa;
using namespace corvessa::test;

namespace
{
// The generators as an array, so a test can set one of them at a time.
EngineGenerators generatorsWith (int index, float value)
{
    EngineGenerators g;
    float* fields[] = {&g.s, &g.w, &g.m, &g.u, &g.z};
    *fields[index] = value;
    return g;
}
} // namespace

// A generator that no engine asks for is not computed: it must then be one
// the engine's output does not depend on. One it asks for must be heard.
TEST (VoiceEngines, EveryEngineModeUsesExactlyTheGeneratorsItAsksFor)
{
    for (int engine = 0; engine < 3; ++engine)
    {
        for (int mode = 0; mode < 5; ++mode)
        {
            std::array<int, 3> modes{};
            modes[(size_t) engine] = mode;
            std::array<float, 3> weights{};
            weights[(size_t) engine] = 1.0f;
            const auto needs = generatorsNeeded (modes, weights);

            const bool heardW = engineOutput (engine, mode, generatorsWith (1, 1.0f)) != 0.0f;
            const bool heardM = engineOutput (engine, mode, generatorsWith (2, 1.0f)) != 0.0f;
            const bool heardU = engineOutput (engine, mode, generatorsWith (3, 1.0f)) != 0.0f;
            EXPECT_EQ (needs.w, heardW) << "engine " << engine << " mode " << mode;
            EXPECT_EQ (needs.m, heardM) << "engine " << engine << " mode " << mode;
            EXPECT_EQ (needs.u, heardU) << "engine " << engine << " mode " << mode;
        }
    }

    // Weights at or below 0.0008 ask for none of W, M and U; the source is
    // heard at any weight above zero, and not at zero.
    const auto none = generatorsNeeded ({1, 2, 3}, {0.0008f, 0.0008f, 0.0008f});
    EXPECT_FALSE (none.w || none.m || none.u);

    struct SourceCase
    {
        std::array<int, 3> modes;
        std::array<float, 3> weights;
        bool heard;
    };
    const SourceCase sourceCases[] = {
        {{0, 1, 1}, {0.0005f, 0.5f, 0.5f}, true},
        {{4, 1, 1}, {0.0002f, 0.5f, 0.5f}, true},
        {{1, 0, 1}, {0.5f, 0.0005f, 0.5f}, true},
        {{0, 0, 1}, {0.0f, 0.0f, 1.0f}, false},
    };
    for (const auto& c : sourceCases)
        EXPECT_EQ (generatorsNeeded (c.modes, c.weights).s, c.heard)
            << c.modes[0] << " " << c.modes[1] << " at " << c.weights[0] << ", " << c.weights[1];
}

// The render call looks the needs up by how the weights compare with zero and
// the threshold: for every mode of every engine the table answers as the
// comparisons themselves do, at the comparisons' edges too.
TEST (VoiceEngines, NeedsLookedUpForACallMatchTheComparisons)
{
    const float weights[] = {0.0f, 1.0e-7f, 0.0007999f, 0.0008f, 0.00080001f, 0.3f, 1.0f};
    for (int modeCode = 0; modeCode < 125; ++modeCode)
    {
        const std::array<int, 3> modes{modeCode % 5, modeCode / 5 % 5, modeCode / 25};
        const auto table = makeGeneratorNeedsTable (modes);
        for (const auto w1 : weights)
            for (const auto w2 : weights)
                for (const auto w3 : weights)
                {
                    const std::array<float, 3> w{w1, w2, w3};
                    const auto expected = generatorsNeeded (modes, w);
                    const auto looked = lookUpGeneratorNeeds (table, w);
                    ASSERT_TRUE (looked.s == expected.s && looked.w == expected.w && looked.m == expected.m &&
                                 looked.u == expected.u)
                        << "modes " << modes[0] << modes[1] << modes[2] << " at " << w1 << ", " << w2 << ", " << w3;
                }
    }
}

TEST (VoiceEngines, WeightsAreNormalisedAndAllZeroStaysSilent)
{
    const auto zero = normaliseEngineWeights ({0.0f, -0.4f, 0.0f});
    EXPECT_EQ (zero, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));

    const auto w = normaliseEngineWeights ({0.5f, 1.7f, 0.5f}); // 1.7 counts as 1
    EXPECT_FLOAT_EQ (w[0], 0.25f);
    EXPECT_FLOAT_EQ (w[1], 0.5f);
    EXPECT_FLOAT_EQ (w[2], 0.25f);

    // Each weight is its own quotient to the bit, in its own place.
    const std::array<float, 3> uneven[] = {
        {0.1f, 0.2f, 0.3f}, {0.7f, 0.00003f, 0.9f}, {0.00002f, 0.00003f, 0.00001f}, {1.0f, 0.0f, 0.333f}};
    for (const auto& in : uneven)
    {
        const auto out = normaliseEngineWeights (in);
        const auto sum = std::max (in[0] + in[1] + in[2], 0.0001f);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (out[k], in[k] / sum) << in[0] << ", " << in[1] << ", " << in[2] << ": weight " << k;
    }
}

//==============================================================================
TEST (VoiceChainCall, WhatRunsInEachModeAndEngine)
{
    struct Case
    {
        int mode;
        bool classic;
        bool saver, engines, hidden, tails, layers;
    };

    const Case cases[] = {
        // mode, classic:  saver  engines hidden tails  layers
        {0, false, false, true, true, true, true},    //
        {1, false, false, true, true, true, true},    //
        {2, false, true, true, false, false, false},  // the engines still shape the sine
        {3, false, true, false, false, false, false}, // a plain sine
        {0, true, false, false, false, true, false},  // classic: tails without layers
        {1, true, false, false, false, true, false},  //
        {2, true, true, false, false, false, false},  //
        {3, true, true, false, false, false, false},  //
    };

    PresetData patch;
    patch.auraAmount = patch.harmonicGlowAmount = patch.airTextureAmount = 0.6f;

    for (const auto& c : cases)
    {
        MacroFrame frame;
        frame.classic = c.classic;
        frame.flux = frame.mist = frame.heat = frame.dive = frame.sway = frame.hue = frame.glow = 0.6f;
        frame.mistEnergy = 0.36f;
        frame.fluxBipolar = 0.2f;

        const auto call = makeVoiceChainCall (patch, frame, c.mode, 48000.0);
        const auto what = ::testing::Message() << "mode " << c.mode << (c.classic ? " classic" : " morph");
        EXPECT_EQ (call.saver, c.saver) << what;
        EXPECT_EQ (call.runEngines, c.engines) << what;
        EXPECT_EQ (call.hiddenOn, c.hidden) << what;
        EXPECT_EQ (call.subOn && call.shimmerOn, c.tails) << what;
        EXPECT_EQ (call.textureNoiseOn || call.breathOn, c.hidden) << what;
        EXPECT_EQ (call.harmonicOn && call.granularOn && call.textureOn && call.airOn && call.auraOn && call.glowOn &&
                       call.airTextureOn,
                   c.layers)
            << what;
        EXPECT_EQ (call.anyLayerOn, c.layers) << what;
    }
}

TEST (VoiceChain, EarlyRemovalOfQuietAndOverlongReleases)
{
    struct Case
    {
        int mode;
        bool gate, releasing;
        float level, envelope;
        double releaseAge;
        bool freed;
    };

    const Case cases[] = {
        {0, false, true, 0.0003f, 0.0002f, 0.1, true},  // quiet in Full: freed before the envelope ends
        {0, false, true, 0.0004f, 0.0002f, 0.1, false}, // not quiet enough
        {0, false, true, 0.0003f, 0.0003f, 0.1, false}, // envelope still above
        {0, true, false, 0.0f, 0.0f, 0.0, false},       // a held note is never freed here
        {0, false, true, 0.5f, 0.5f, 30.0, false},      // Full has no release limit
        {2, false, true, 0.0039f, 0.0029f, 0.1, true},  // the savers' thresholds are higher
        {3, false, true, 0.0064f, 0.0047f, 0.1, true},  //
        {2, false, true, 0.5f, 0.5f, 1.09, false},      // CPU Saver cuts releases at 1.1 s
        {2, false, true, 0.5f, 0.5f, 1.11, true},       //
        {3, false, true, 0.5f, 0.5f, 0.61, false},      // Ultra Saver at 0.62 s
        {3, false, true, 0.5f, 0.5f, 0.63, true},       //
    };

    for (const auto& c : cases)
    {
        const auto call = makeVoiceChainCall (PresetData{}, MacroFrame{}, c.mode, 48000.0);
        PadVoice v;
        v.gate = c.gate;
        v.releasing = c.releasing;
        v.level = c.level;
        v.releaseAge = c.releaseAge;
        EXPECT_EQ (isVoiceDoneEarly (v, c.envelope, call), c.freed)
            << "mode " << c.mode << ", level " << c.level << ", release age " << c.releaseAge;
    }
}

//==============================================================================
// An engine on the patch a new processor plays.
class VoiceChainRender : public ::testing::Test
{
protected:
    static constexpr double sr = 48000.0;
    EngineHarness h;
    PadEngine& engine = h.engine;

    VoiceChainRender() { h.patch = firstFactoryPatch(); }

    void prepare (int mode, float sparkle = 0.0f)
    {
        h.setPerformanceMode (mode);
        h.patch.sparkleAmount = sparkle;
        h.prepare (sr, 512);
        juce::AudioBuffer<float> block (2, 16);
        h.renderBlock (block, {}); // the block steps take the settings
    }

    PadVoice& startOne (int key = 60)
    {
        engine.startPadVoice (key, 0.9f);
        auto& voices = engine.getVoices();
        for (auto& v : voices)
            if (v.active && v.note == key)
                return v;
        ADD_FAILURE() << "no voice for key " << key;
        return voices[0];
    }

    void render (juce::AudioBuffer<float>& buffer) { engine.renderPadVoices (buffer); }
};

TEST_F (VoiceChainRender, AFreshVoiceRampsInOverThreeAndAHalfMilliseconds)
{
    prepare (0);
    auto& v = startOne();
    const auto rampLength = (int) std::ceil (0.0035 * sr);

    juce::AudioBuffer<float> buffer (2, rampLength - 1);
    buffer.clear();
    render (buffer);
    EXPECT_NEAR (v.onsetGain, (float) (rampLength - 1) / (float) rampLength, 1.0e-4f);

    juce::AudioBuffer<float> rest (2, 2);
    rest.clear();
    render (rest);
    EXPECT_EQ (v.onsetGain, 1.0f);
}

TEST_F (VoiceChainRender, AVoiceWithoutPingsIsCentred)
{
    prepare (0, 0.0f);
    startOne (48);
    startOne (67);

    juce::AudioBuffer<float> buffer (2, 24000);
    buffer.clear();
    render (buffer);

    EXPECT_GT (buffer.getMagnitude (0, 0, 24000), 0.01f);
    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
}

// A voice's slow drift moves only for what reads it: its amount, a route, or a
// layer other than the air texture (which never reads it; moving the drift
// anyway would take draws from the voice's noise that the air texture hears).
TEST_F (VoiceChainRender, TheSlowDriftMovesOnlyForALayerThatReadsIt)
{
    struct Case
    {
        const char* name;
        float airTextureAmount, auraAmount;
        bool moves;
    };
    const Case cases[] = {
        {"the air texture alone", 0.001f, 0.0f, false},
        {"the aura", 0.0f, 0.01f, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const auto* id : {"halvane",
                               "drift",
                               "tone",
                               "motion",
                               "depth",
                               "width",
                               "space",
                               "air",
                               "warmth",
                               "glowAmount",
                               "auraMorph",
                               "harmonicGlowAmount",
                               "internalMotion1",
                               "internalMotion3",
                               "env2Amount",
                               "airTextureColor",
                               "voiceVariation",
                               "slowDriftAmount",
                               "internalMotion2",
                               "unisonSpread",
                               "oscMix",
                               "filterDrive"})
            h.set (id, 0.0f);
        h.patch.matrixAmount.fill (0.0f);
        h.patch.airTextureAmount = c.airTextureAmount;
        h.patch.auraAmount = c.auraAmount;
        prepare (0);
        engine.panicPadVoices();

        const auto chain = makeVoiceChainCall (h.patch, engine.buildMacroFrame(), 0, sr);
        ASSERT_TRUE (chain.anyLayerOn);
        ASSERT_EQ (chain.airTextureOn, c.airTextureAmount > 0.0f);
        ASSERT_FALSE (chain.harmonicOn || chain.granularOn || chain.textureOn || chain.airOn || chain.glowOn);

        auto& v = startOne();
        const auto drift = v.slowDrift, target = v.slowDriftTarget;
        juce::AudioBuffer<float> buffer (2, 4800);
        buffer.clear();
        render (buffer);
        EXPECT_EQ (v.slowDrift != drift || v.slowDriftTarget != target, c.moves);
    }
}

// The texture motion is read at 0.43 and 0.47 of its angle (the texture swell,
// the air texture's motion): the angle runs on past a turn rather than folding
// there, where those readings would jump.
TEST_F (VoiceChainRender, TheTextureMotionRunsOnPastATurn)
{
    prepare (0);
    auto& v = startOne();
    constexpr double turn = 6.283185307179586;
    v.auxPhases[AuxPhaseSlot::textureMotion] = turn - 1.0e-7;

    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    render (buffer);
    EXPECT_GT (v.auxPhases[AuxPhaseSlot::textureMotion], turn);
    EXPECT_LT (v.auxPhases[AuxPhaseSlot::textureMotion], turn + 0.01);
}

// The saver modes run one sine per voice: none of the morph layers' phases
// and states move, while in Full they all run.
TEST_F (VoiceChainRender, SaverModesLeaveTheLayersAlone)
{
    for (const int mode : {0, 1, 2, 3})
    {
        prepare (mode);
        engine.panicPadVoices();
        auto& v = startOne();
        const auto phases = v.layerPhases;
        const auto aux = v.auxState;
        const auto position = v.auxPosition;

        juce::AudioBuffer<float> buffer (2, 4800);
        buffer.clear();
        render (buffer);

        const auto saver = mode >= 2;
        int movedLayerPhases = 0;
        for (size_t k = 1; k < phases.size(); ++k)
            movedLayerPhases += v.layerPhases[k] != phases[k] ? 1 : 0;

        EXPECT_NE (v.layerPhases[LayerPhaseSlot::auraA], phases[LayerPhaseSlot::auraA])
            << mode; // the saver sine, or the aura voice
        if (saver)
        {
            // CPU Saver still runs the engines' generators (phases 4, 8..11).
            for (const size_t k : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{6}, size_t{7}})
                EXPECT_EQ (v.layerPhases[k], phases[k]) << "mode " << mode << ", phase " << k;
            EXPECT_EQ (v.auxState, aux) << mode;
            EXPECT_EQ (v.auxPosition, position) << mode;
            EXPECT_EQ (v.smoothedLayerSum, 0.0f) << mode;
        }
        else
        {
            EXPECT_GE (movedLayerPhases, 10) << mode;
            EXPECT_NE (v.auxPosition, position) << mode; // the grains run
            EXPECT_NE (v.smoothedLayerSum, 0.0f) << mode;
        }
    }
}

namespace
{
// A saver voice stands in for the full one at a similar level whatever the
// patch's filter: a high-pass or band-pass tuned to the full voice's overtones
// would leave little of the saver's plain sine. One note, Full against CPU
// Saver (the renderer's mode factor included).
class SaverLevelRender : public VoiceChainRender
{
protected:
    double levelOf (int mode, int filterMode, float cutoff)
    {
        h.patch.filterMode = filterMode;
        h.patch.cutoff = cutoff;
        prepare (mode);
        engine.panicPadVoices();
        startOne (48);
        juce::AudioBuffer<float> buffer (2, 48000);
        buffer.clear();
        render (buffer);
        return buffer.getRMSLevel (0, 24000, 24000);
    }
};

TEST_F (SaverLevelRender, HighPassAndBandPassPatchesKeepTheirLevelInCpuSaver)
{
    struct Case
    {
        const char* name;
        int filterMode;
        float cutoff;
    };
    const Case cases[] = {{"high-pass", 2, 2400.0f}, {"band-pass", 1, 2400.0f}, {"low-pass", 0, 2400.0f}};
    for (const auto& c : cases)
    {
        const auto full = levelOf (0, c.filterMode, c.cutoff);
        const auto saver = levelOf (2, c.filterMode, c.cutoff);
        ASSERT_GT (full, 1.0e-3) << c.name;
        const auto dB = 20.0 * std::log10 (saver / full);
        RecordProperty (std::string (c.name) + ": CPU Saver against Full, dB", std::to_string (dB));
        EXPECT_GT (dB, -20.0) << c.name;
        EXPECT_LT (dB, 6.0) << c.name;
    }
}
} // namespace

namespace
{
double componentAt (const std::vector<float>& signal, double cyclesPerSample)
{
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        re += signal[n] * std::cos (corvessa::twoPi * cyclesPerSample * (double) n);
        im -= signal[n] * std::sin (corvessa::twoPi * cyclesPerSample * (double) n);
    }
    return std::hypot (re, im) / (double) signal.size();
}

// The shaped oscillator's saw is the soft saw of four partials: at 0.3 cycles a
// sample its partials past half the sample rate fade out instead of folding
// to 0.4, 0.1 and 0.2, for one copy and for several.
TEST_F (VoiceChainRender, ShapedSawFadesItsPartialsPastHalfTheSampleRate)
{
    h.patch.waveType = 3; // Saw
    prepare (0);
    for (const bool reference : {false, true})
        for (const int copies : {1, 5})
        {
            EngineMath::reference = reference;
            engine.setEffectiveUnisonCount (copies);
            PadVoice voice;
            for (size_t k = 0; k < voice.phaseIncrements1.size(); ++k)
            {
                voice.phaseIncrements1[k] = corvessa::twoPi * 0.3;
                voice.oscPhases1[k] = 0.0;
            }
            std::vector<float> out (4000);
            for (auto& v : out)
                v = engine.renderTambrelOscillator (voice, false, 0.0f, 0.0f, 0.6f, 0.3f, 0.5f, 0.0f);
            EngineMath::reference = false;

            const auto heard = componentAt (out, 0.3);
            ASSERT_GT (heard, 0.2) << copies;
            for (const double folded : {0.4, 0.1, 0.2})
                EXPECT_LT (componentAt (out, folded), 1.0e-5 * heard)
                    << folded << ", " << copies << " copies" << (reference ? ", reference" : "");
        }
}
} // namespace
} // namespace voiceChainTest
