// The engine's fast arithmetic against the library's: error bounds of the fast
// sine, exp2 and tanh, the oscillator shapes, and whole renders of the
// benchmark's scenarios through both paths.
#include "RenderSupport.h"
#include "ScopedSimdLevel.h"
#include "engine/PadEngine.h"
#include "engine/dsp/FastMath.h"
#include "engine/modulation/ModulationRoutes.h"
#include "engine/voice/MorphBank.h"
#include "engine/voice/Noise.h"
#include "engine/voice/OscillatorLanes.h"
#include "engine/voice/Oscillators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace engineSpeedReferenceTest
{

struct EngineSpeedTestAccess
{
    // Every generator state the engine draws from, set to its constant seed
    // (prepare and panic seed some of them from the clock).
    static void fixSeeds (CorvessaAudioProcessor& p)
    {
        auto& engine = p.getEngine();
        engine.setGeneratorSeeds (
            {corvessa::noiseSeedConstant, corvessa::pingSeedConstant, corvessa::randomSourceSeedConstants});
        engine.restRandomSources();
    }

    // The slow texture phase of each sounding voice, in voice order.
    static std::vector<double> texturePhases (const CorvessaAudioProcessor& p)
    {
        std::vector<double> phases;
        for (const auto& voice : p.getEngine().getVoices())
            if (voice.active)
                phases.push_back (voice.auxPhases[corvessa::AuxPhaseSlot::textureMotion]);
        return phases;
    }
};

namespace
{
using namespace corvessa;

// Restores the fast arithmetic however a test ends.
struct ScopedReferenceMath
{
    explicit ScopedReferenceMath (bool reference) { EngineMath::reference = reference; }
    ~ScopedReferenceMath() { EngineMath::reference = false; }
};

TEST (EngineSpeedFastMath, FunctionsStayWithinTheirBounds)
{
    struct Case
    {
        const char* name;
        double from, to, bound; // absolute error bound over [from, to]
        float (*fast) (double);
        double (*exact) (double);
    };

    const Case cases[] = {
        {"sin", -60.0, 60.0, 4.0e-7, [] (double x) { return fast::sin (x); }, [] (double x) { return std::sin (x); }},
        {"tanh", -12.0, 12.0, 2.0e-7, [] (double x) { return fast::tanh ((float) x); },
         [] (double x) { return std::tanh ((double) (float) x); }},
        // exp2 relative: compared after dividing by the exact value.
        {"exp2", -30.0, 30.0, 3.0e-7,
         [] (double x) { return fast::exp2 ((float) x) / (float) std::exp2 ((double) (float) x); },
         [] (double) { return 1.0; }},
        {"exp", -10.0, 10.0, 1.0e-6,
         [] (double x) { return fast::exp ((float) x) / (float) std::exp ((double) (float) x); },
         [] (double) { return 1.0; }},
        {"log2", 1.0e-6, 1000.0, 1.0e-6, [] (double x) { return fast::log2 ((float) x); },
         [] (double x) { return std::log2 ((double) (float) x); }},
        {"pow 0.78", 0.0, 1.0, 3.0e-7, [] (double x) { return fast::pow ((float) x, 0.78f); },
         [] (double x) { return std::pow ((double) (float) x, 0.78); }},
    };

    for (const auto& c : cases)
    {
        double worst = 0.0;
        constexpr int steps = 200000;
        for (int i = 0; i <= steps; ++i)
        {
            const auto x = c.from + (c.to - c.from) * i / steps;
            worst = std::max (worst, std::abs ((double) c.fast (x) - c.exact (x)));
        }
        EXPECT_LT (worst, c.bound) << c.name;
    }

    // The double-precision exp2 that feeds phase increments, relative.
    double worstDouble = 0.0;
    for (int i = 0; i <= 200000; ++i)
    {
        const auto x = -40.0 + 80.0 * i / 200000;
        worstDouble = std::max (worstDouble, std::abs (fast::exp2d (x) / std::exp2 (x) - 1.0));
    }
    EXPECT_LT (worstDouble, 1.0e-15);

    // The edges: saturation, underflow and NaN passed on.
    EXPECT_EQ (fast::tanh (40.0f), 1.0f);
    EXPECT_EQ (fast::tanh (-40.0f), -1.0f);
    EXPECT_EQ (fast::exp2 (-300.0f), 0.0f);
    EXPECT_TRUE (std::isfinite (fast::exp2 (300.0f)));
    EXPECT_TRUE (std::isnan (fast::tanh (std::nanf (""))));
    EXPECT_TRUE (std::isnan (fast::exp2 (std::nanf (""))));
    EXPECT_EQ (fast::log2 (0.0f), -HUGE_VALF);
    EXPECT_TRUE (std::isnan (fast::log2 (-1.0f)));
    EXPECT_NEAR (fast::log2 (1.0e-40f), std::log2 (1.0e-40), 2.0e-5);
    EXPECT_EQ (fast::pow (0.0f, 0.78f), 0.0f);
}

TEST (EngineSpeedFastMath, ShapedWaveFollowsEveryShape)
{
    // Controls at rest, at their ends and out of range (the shapes clamp them).
    const float controls[][3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, -0.4f, 0.8f}, {-1.0f, 2.0f, -0.3f}};

    for (int index = -1; index <= 5; ++index)
        for (const auto& k : controls)
        {
            const auto wave = makeShapedWave (index, k[0], k[1], k[2]);
            double worst = 0.0;
            for (int i = 0; i < 20000; ++i)
            {
                const auto phase = twoPi * i / 20000.0;
                worst = std::max (worst, (double) std::abs (readShapedWave (wave, phase) -
                                                            waveByType (index, phase, k[0], k[1], k[2])));
            }
            EXPECT_LT (worst, 2.0e-6) << "shape " << index << " controls " << k[0] << ", " << k[1] << ", " << k[2];

            // Four copies at once, each lane its own phase, also outside the turn.
            double batchWorst = 0.0;
            for (int i = 0; i < 4000; ++i)
            {
                double phases[4];
                for (int lane = 0; lane < 4; ++lane)
                    phases[lane] = twoPi * (-3.0 + 8.0 * (4 * i + lane) / 16000.0) + 0.37 * lane;
                float batch[4];
                readShapedWave4 (wave, phases, batch);
                for (int lane = 0; lane < 4; ++lane)
                    batchWorst =
                        std::max (batchWorst, (double) std::abs (batch[lane] - readShapedWave (wave, phases[lane])));
            }
            EXPECT_LT (batchWorst, 3.0e-7)
                << "four at once, shape " << index << " controls " << k[0] << ", " << k[1] << ", " << k[2];
        }
}

TEST (EngineSpeedFastMath, PulseWaveFourAtOnce)
{
    // Brightness and flux at rest, at their ends and out of range; each lane
    // with its own phase and width, as a gliding width gives them.
    const float controls[][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.3f, -0.5f}, {2.0f, 1.5f}};
    for (const auto& k : controls)
    {
        double worst = 0.0;
        for (int i = 0; i < 4000; ++i)
        {
            double phases[4];
            float widths[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                phases[lane] = twoPi * ((4 * i + lane) % 16000) / 16000.0;
                widths[lane] = 0.05f + 0.9f * (float) ((7 * i + 3 * lane) % 1000) / 1000.0f;
            }
            float batch[4];
            shapedPulseValues4 (phases, widths, k[0], k[1], batch);
            for (int lane = 0; lane < 4; ++lane)
                worst = std::max (
                    worst, (double) std::abs (batch[lane] - shapedPulseValue (phases[lane], widths[lane], k[0], k[1])));
        }
        EXPECT_LT (worst, 5.0e-7) << "controls " << k[0] << ", " << k[1];
    }
}

TEST (EngineSpeedFastMath, ClassicSineFourAtOnce)
{
    // A grid over the turn and the phases closest to the sine's zeros, where the
    // square takes its sign.
    std::vector<double> phases;
    for (int i = 0; i < 20000; ++i)
        phases.push_back (twoPi * i / 20000.0);
    for (const auto zero : {0.0, juce::MathConstants<double>::pi, twoPi})
        for (int k = -8; k <= 8; ++k)
            phases.push_back (zero + k * 1.0e-7);
    while (phases.size() % 4 != 0)
        phases.push_back (1.0);

    double worst = 0.0;
    int signsDiffer = 0;
    for (size_t i = 0; i < phases.size(); i += 4)
    {
        float sines[4];
        classicSines4 (phases.data() + i, sines);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const auto p = phases[i + lane];
            worst = std::max (worst, (double) std::abs (sines[lane] - classicWaveValue (0, p, 0.5f)));
            signsDiffer += (sines[lane] >= 0.0f ? 1.0f : -1.0f) != classicWaveValue (1, p, 0.5f);
        }
    }
    EXPECT_LT (worst, 4.0e-7);
    EXPECT_EQ (signsDiffer, 0);
}

#if CORVESSA_OSCILLATOR_LANES
TEST (EngineSpeedFastMath, CopiesSumAsOneByOne)
{
    // Every copy count the modes use and one in between; some phases outside
    // the turn (read wrapped), and copies past the count that must not add.
    std::array<double, 16> phases{};
    for (size_t k = 0; k < phases.size(); ++k)
        phases[k] = 0.41 * (double) k;
    phases[2] = -1.3;
    phases[13] = 3.0 * twoPi + 0.2;

    const auto wave = makeShapedWave (0, 0.6f, 0.4f, 0.7f);
    for (const int n : {1, 3, 4, 5, 7, 16})
        for (const bool inTurn : {true, false})
        {
            auto copies = phases;
            if (inTurn)
                for (auto& p : copies)
                    p = wrapPhase (p);
            for (size_t k = (size_t) n; k < copies.size(); ++k)
                copies[k] += 100.0; // not summed: any value

            float expected = 0.0f;
            for (int k = 0; k < n; ++k)
                expected += readShapedWave (wave, wrapPhase (copies[(size_t) k]));
            const auto sum = oscillatorLanes::sumOverCopies (
                copies, n, [&wave] (__m128d a, __m128d b, int) { return oscillatorLanes::shapedWave (wave, a, b); });
            EXPECT_NEAR (sum, expected, 2.0e-6) << n << " copies" << (inTurn ? "" : ", some outside the turn");
        }
}
#endif

//==============================================================================
// The benchmark's scenarios: each mode with one note, an 8-note chord and as
// many notes as the mode holds (Full: 16 held over 16 release tails), 16
// unison copies asked for, the default patch with its effects.
struct Scenario
{
    int mode, notes;
    int waveType = -1; // >= 0: the first engine plays the oscillator pair, oscillator 1 with this wave
    bool breathe = false;
    bool driveSwept = false; // a fast LFO 1 moves every voice's filter drive
    bool classic = false;    // the classic engine: the oscillator pair alone
    bool lastModes = false;  // every engine in its last mode: the source, W, M, U and the sub sine all heard
};

std::vector<std::vector<float>> renderScenario (const Scenario& s, bool reference)
{
    ScopedReferenceMath math (reference);
    test::ProcessorHarness h;
    auto& p = *h.processor;
    test::setParameter (p, "performanceMode", (float) s.mode);
    test::setParameter (p, "unisonVoices", 16.0f);
    if (s.waveType >= 0)
    {
        test::setParameter (p, "engine1Mode", 0.0f);
        test::setParameter (p, "waveType", (float) s.waveType);
    }
    if (s.breathe)
        test::setParameter (p, "breathe", 1.0f);
    if (s.classic)
        test::setParameter (p, "tambrelMode", 1.0f);
    if (s.lastModes)
        for (const auto* id : {"engine1Mode", "engine2Mode", "engine3Mode"})
            test::setParameter (p, id, 4.0f);
    if (s.driveSwept)
    {
        test::setParameter (p, "lfo1Rate", 6.0f);
        test::setParameter (p, "matrix12Source", 1.0f);  // LFO 1
        test::setParameter (p, "matrix12Target", 12.0f); // Filter Drive
        test::setParameter (p, "matrix12Amount", 1.0f);
        test::setParameter (p, "filterDrive", 0.0f);
    }
    h.prepare (48000.0, 256);

    // One quiet block settles any pending reset before the seeds are fixed.
    test::renderThroughCallback (p, 256, 256, {});
    EngineSpeedTestAccess::fixSeeds (p);

    std::vector<test::TimedMidi> events;
    int start = 0;
    if (s.mode == 0 && s.notes == 16)
    {
        for (int i = 0; i < 16; ++i)
            events.push_back (test::noteOnAt (0, 30 + i));
        for (int i = 0; i < 16; ++i)
            events.push_back (test::noteOffAt (256, 30 + i));
        start = 512;
    }
    for (int i = 0; i < s.notes; ++i)
        events.push_back (test::noteOnAt (start, 48 + (i * 7) % 40));

    return test::renderThroughCallback (p, 6144, 256, events);
}

// The benchmark's patch (its engines leave the oscillator pair unheard: the
// fast path skips its waves, the reference computes them), then the oscillator
// pair heard with each wave.
const Scenario scenarios[] = {{0, 1}, {0, 8}, {0, 16},   {1, 1},    {1, 8},    {2, 1},    {2, 8},    {2, 5},   {3, 1},
                              {3, 8}, {3, 3}, {0, 8, 0}, {0, 8, 1}, {0, 8, 2}, {0, 8, 3}, {0, 8, 4}, {1, 8, 0}};

// What the benchmark's patch leaves still (breathing; a filter drive that LFO 1
// sweeps from nothing into the curves; the classic engine's sine and square),
// held against the reference path only (the recorded renders below cover the
// scenarios above).
const Scenario variations[] = {{0, 8, -1, true},
                               {2, 5, -1, true},
                               {0, 8, -1, false, true},
                               {0, 8, 0, false, false, true},
                               {0, 8, 1, false, false, true},
                               {0, 8, -1, false, false, false, true},
                               {1, 5, -1, false, false, false, true}};

struct Difference
{
    float worst = 0.0f, peak = 0.0f;
};

Difference compare (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b, size_t stride)
{
    Difference d;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); i += stride)
        {
            d.worst = std::max (d.worst, std::abs (a[c][i] - b[c][i / stride]));
            d.peak = std::max (d.peak, std::abs (b[c][i / stride]));
        }
    return d;
}

// At every instruction-set level this machine runs, and with a level asked
// for that no processor has (it falls back to the best there is).
TEST (EngineSpeedReference, FastPathSoundsLikeTheReference)
{
    std::vector<std::string> levels;
    for (const auto level : test::supportedSimdLevels())
        levels.push_back (getSimdLevelName (level));
    levels.push_back ("avx1024");

    std::vector<Scenario> all (std::begin (scenarios), std::end (scenarios));
    all.insert (all.end(), std::begin (variations), std::end (variations));
    for (const auto& s : all)
    {
        const auto reference = renderScenario (s, true);
        const auto name = "mode " + std::to_string (s.mode) + ", " + std::to_string (s.notes) + " notes" +
                          (s.waveType >= 0 ? ", wave " + std::to_string (s.waveType) : "") +
                          (s.breathe ? ", breathing" : "") + (s.driveSwept ? ", drive swept" : "") +
                          (s.classic ? ", classic" : "") + (s.lastModes ? ", last engine modes" : "");
        for (const auto& level : levels)
        {
            const test::ScopedSimdLevel simd (level);
            const auto d = compare (renderScenario (s, false), reference, 1);
            EXPECT_GT (d.peak, 0.01f) << name << ", " << level << ": silent";
            EXPECT_LT (d.worst, 1.0e-5f) << name << ", " << level;
        }
    }
}

// With the benchmark's patch no engine mode reads the oscillator pair, so the
// fast path lets its copies rest and only sums their steps. When a mode starts
// reading the pair mid-note (the first engine switched to "Osc") they move on
// to where the reference path, which runs them throughout, has them: the two
// sound alike from the switch on. Also after a glide while resting, and after
// a spell in Optimal (fewer copies) while resting.
TEST (EngineSpeedReference, RestingOscillatorsCatchUpWhenAModeReadsThem)
{
    struct Case
    {
        const char* name;
        float glideTime; // > 0: the second note glides from the first
        bool spellInOptimal;
    };
    const Case cases[] = {{"plain", 0.0f, false}, {"glide", 0.3f, false}, {"optimal spell", 0.0f, true}};

    const auto render = [] (const Case& c, bool reference)
    {
        ScopedReferenceMath math (reference);
        test::ProcessorHarness h;
        auto& p = *h.processor;
        test::setParameter (p, "performanceMode", 0.0f);
        test::setParameter (p, "unisonVoices", 16.0f);
        test::setParameter (p, "glideTime", c.glideTime);
        h.prepare (48000.0, 256);
        test::renderThroughCallback (p, 256, 256, {});
        EngineSpeedTestAccess::fixSeeds (p);

        test::renderThroughCallback (p, 12032, 256, {test::noteOnAt (0, 48)});
        test::renderThroughCallback (p, 12032, 256, {test::noteOnAt (0, 55)});
        if (c.spellInOptimal)
        {
            test::setParameter (p, "performanceMode", 1.0f);
            test::renderThroughCallback (p, 4096, 256, {});
            test::setParameter (p, "performanceMode", 0.0f);
            test::renderThroughCallback (p, 4096, 256, {});
        }
        test::setParameter (p, "engine1Mode", 0.0f);
        return test::renderThroughCallback (p, 4096, 256, {});
    };

    for (const auto& c : cases)
    {
        const auto d = compare (render (c, false), render (c, true), 1);
        EXPECT_GT (d.peak, 0.01f) << c.name;
        EXPECT_LT (d.worst, 1.0e-5f) << c.name;
    }
}

// The layer lanes keep each voice's settings while they stay the same from
// one sample to the next. A knob turned between blocks gives the next block
// new settings: every level's render follows them as the reference does.
TEST (EngineSpeedReference, LayerSettingsFollowAKnobTurnedBetweenBlocks)
{
    struct Turn
    {
        const char* id;
        float value;
    };
    const Turn turns[] = {{"harmonicTilt", 0.0f}, {"tone", 0.95f}};

    const auto render = [] (const Turn& turn, bool reference)
    {
        ScopedReferenceMath math (reference);
        test::ProcessorHarness h;
        auto& p = *h.processor;
        test::setParameter (p, "performanceMode", 0.0f);
        h.prepare (48000.0, 256);
        test::renderThroughCallback (p, 256, 256, {});
        EngineSpeedTestAccess::fixSeeds (p);

        test::renderThroughCallback (p, 4096, 256,
                                     {test::noteOnAt (0, 48), test::noteOnAt (0, 55), test::noteOnAt (0, 64)});
        test::setParameter (p, turn.id, turn.value);
        return test::renderThroughCallback (p, 8192, 256, {});
    };

    for (const auto& turn : turns)
    {
        const auto reference = render (turn, true);
        for (const auto level : test::supportedSimdLevels())
        {
            const test::ScopedSimdLevel simd (getSimdLevelName (level));
            const auto d = compare (render (turn, false), reference, 1);
            EXPECT_GT (d.peak, 0.01f) << turn.id;
            EXPECT_LT (d.worst, 1.0e-5f) << turn.id << " at " << getSimdLevelName (level);
        }
    }
}

// A voice of the saver modes leaves out the routes to settings it does not
// read; the reference path sums every route. Each voice target in turn, swept
// by a fast LFO 1, through a second of CPU Saver with breathing: the outputs
// stay together, and so does the slow texture phase the voices carry on for
// the layers of a later Full call (it runs at the modulated rates).
TEST (EngineSpeedReference, SaverVoicesHearEveryRouteTheyRead)
{
    struct Render
    {
        std::vector<std::vector<float>> out;
        std::vector<double> texturePhases;
    };

    const auto render = [] (int target, bool reference)
    {
        ScopedReferenceMath math (reference);
        test::ProcessorHarness h;
        auto& p = *h.processor;
        test::setParameter (p, "performanceMode", 2.0f);
        test::setParameter (p, "breathe", 1.0f);
        test::setParameter (p, "lfo1Rate", 6.0f);
        test::setParameter (p, "matrix12Source", 1.0f); // LFO 1
        test::setParameter (p, "matrix12Target", (float) target);
        test::setParameter (p, "matrix12Amount", 1.0f);
        h.prepare (48000.0, 256);
        test::renderThroughCallback (p, 256, 256, {});
        EngineSpeedTestAccess::fixSeeds (p);

        std::vector<test::TimedMidi> chord;
        for (int i = 0; i < 5; ++i)
            chord.push_back (test::noteOnAt (0, 48 + 7 * i));
        Render r;
        r.out = test::renderThroughCallback (p, 48128, 256, chord);
        r.texturePhases = EngineSpeedTestAccess::texturePhases (p);
        return r;
    };

    for (int target = 1; target < numMatrixTargets; ++target)
    {
        if (!isVoiceTarget (target))
            continue;
        const auto fast = render (target, false), ref = render (target, true);
        const auto d = compare (fast.out, ref.out, 1);
        EXPECT_GT (d.peak, 0.01f) << "target " << target;
        EXPECT_LT (d.worst, 1.0e-5f) << "target " << target;

        ASSERT_EQ (fast.texturePhases.size(), 5u) << "target " << target;
        ASSERT_EQ (ref.texturePhases.size(), 5u) << "target " << target;
        for (size_t v = 0; v < 5; ++v)
            EXPECT_NEAR (fast.texturePhases[v], ref.texturePhases[v], 1.0e-6) << "target " << target;
    }
}

// Renders of the plain scalar formulas, recorded (every 4th sample) before any
// of the engine was reworked for speed. The fast path must still match them:
// with the test above, a rework that changes the reference path along with
// the fast one is caught.
// CORVESSA_RECORD_ENGINE_RENDERS=1 writes the file again from the reference path.
constexpr size_t recordStride = 4;
const char* const recordedRendersFile = CORVESSA_TEST_DATA_DIR "/engine-reference-renders.bin";

TEST (EngineSpeedReference, FastPathMatchesTheRecordedRenders)
{
    const auto* record = std::getenv ("CORVESSA_RECORD_ENGINE_RENDERS");
    if (record != nullptr && std::string (record) == "1")
    {
        std::ofstream out (recordedRendersFile, std::ios::binary);
        for (const auto& s : scenarios)
            for (const auto& channel : renderScenario (s, true))
                for (size_t i = 0; i < channel.size(); i += recordStride)
                    out.write (reinterpret_cast<const char*> (&channel[i]), sizeof (float));
        ASSERT_TRUE (out.good());
        return;
    }

    std::ifstream in (recordedRendersFile, std::ios::binary);
    ASSERT_TRUE (in.good()) << recordedRendersFile;

    for (const auto& s : scenarios)
    {
        const auto fastOut = renderScenario (s, false);
        std::vector<std::vector<float>> recorded (fastOut.size());
        for (auto& channel : recorded)
        {
            channel.resize ((fastOut[0].size() + recordStride - 1) / recordStride);
            in.read (reinterpret_cast<char*> (channel.data()), (std::streamsize) (channel.size() * sizeof (float)));
        }
        ASSERT_TRUE (in.good()) << "recorded renders end early";

        EXPECT_LT (compare (fastOut, recorded, recordStride).worst, 1.0e-5f)
            << "mode " << s.mode << ", " << s.notes << " notes";
    }
}
} // namespace
} // namespace engineSpeedReferenceTest
