/*
 * Unit tests for the modulation layer: LFO shapes and steps, the random sources, the organic
 * drift, how matrix routes are listed, summed and applied, and the per-voice modulation state.
 * Most tests build a patch with patchWithoutRoutes or patchWithRoute and the fixed knownFrame,
 * begin a modulation call, then step stepModulationSources or stepVoiceModulation sample by
 * sample. They compare the results against numbers worked from those fixed inputs. SourceStates
 * stands in for the processor's global source members and is handed over as a view, so a test can
 * inspect phases and values after each step. Several tests switch the global EngineMath::reference
 * flag to compare the fast path with the reference one, then set it back to false for the tests
 * that follow.
 */
#include "engine/modulation/Modulation.h"
#include "ScopedSimdLevel.h"
#include "engine/EffectMath.h"
#include "engine/dsp/FastMath.h"
#include "engine/voice/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace modulationTest
{

using namespace corvessa;

namespace
{
// Angles throughout are a fraction of a cycle times this, in double: the LFO phases and the drift
// angle are doubles, and expected values are built the same way, so a quarter cycle is twoPi / 4.
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Below about 667 Hz the LFO smoothing coefficient is 1: the output is the
// shaped value itself, which makes shapes, bend and bias visible directly.
constexpr double unsmoothedRate = 600.0;

// The processor's global modulation members, for tests.
struct SourceStates
{
    // Each LFO's phase accumulator in radians; the steppers keep it in [0, twoPi), which
    // PhaseRunsOneCyclePerPeriodAndWraps asserts sample by sample.
    std::array<double, 3> lfoPhases{};
    // The LFO outputs after smoothing; each step glides from the value left here.
    std::array<float, 3> lfoOutputs{};
    // The organic drift angle; the look-ahead test starts it just below a wrap.
    double driftPhase = 0.0;
    // Random source values and the targets they glide towards; a new target is drawn from the
    // matching state when the value comes close to it.
    std::array<float, 3> values{}, targets{};
    // Every SourceStates starts from the engine's seed constants, so two of them draw the same
    // sequence.
    std::array<juce::uint32, 3> states = randomSourceSeedConstants;

    // Tests read these members after stepping through the view (lfoPhases in the rate case, values
    // in the RND bias case), so the view has to write through to them rather than to a copy.
    ModulationSourceState view() { return {lfoPhases, lfoOutputs, driftPhase, values, targets, states}; }
};

// No routes, and LFOs without smoothing (at the unsmoothed rate their output
// is then the shaped value itself).
PresetData patchWithoutRoutes()
{
    // Built on the default patch; every field not set below keeps its default.
    PresetData p;
    // Zero amounts in every slot: collectMatrixRoutes lists nothing of magnitude 0.0001 or less,
    // so each slot's default source and target stays inert.
    p.matrixAmount.fill (0.0f);
    // With smooth 0 the lag is its 1.5 ms minimum (see the smoothing test), which is under one
    // sample at unsmoothedRate.
    p.lfo1Smooth = p.lfo2Smooth = p.lfo3Smooth = 0.0f;
    return p;
}

// Only slot 0 carries the route; the other slots keep their default sources and targets at amount
// 0, so a test sees exactly that one route or none. As the MatrixRoutes cases show, a source or
// target of 0 drops the route whatever its amount.
PresetData patchWithRoute (int source, int target, float amount)
{
    auto p = patchWithoutRoutes();
    p.matrixSource[0] = source;
    p.matrixTarget[0] = target;
    p.matrixAmount[0] = amount;
    return p;
}

// Fixed macro values from which the tests' expected numbers are worked. For example, the Macro Hue
// source reads hue 0.3 as 2 x 0.3 - 1 = -0.4, and a voice route to unison spread starts from 30.
// Changing any field shifts expectations in several tests.
MacroFrame knownFrame()
{
    MacroFrame f;
    f.flux = 0.9f;
    f.tide = 0.0f;
    f.hue = 0.3f;
    f.sway = 0.5f;
    f.fluxBase = 0.5f;
    f.swayBase = 0.5f;
    f.engineSway = 0.5f;
    f.oscMix = 0.5f;
    f.driveAmount = 0.2f;
    f.unisonSpread = 30.0f;
    return f;
}
} // namespace

// Shape numbers as the cases pin them: 0 is a sine, 1 a triangle from -1 up to 1 at half a cycle,
// 2 a ramp from -1 rising 0.5 per quarter, and 3 a sine held in 16 steps per cycle. Out-of-range
// shapes are clamped: 9 reads as 3 and -2 as 0.
TEST (Lfo, ShapesOverOneCycle)
{
    struct Case
    {
        int shape;
        double fraction;
        float expected;
    };
    // The second of the 16 held levels, sin(2 pi / 16). At 1/32 of a cycle the first level, 0,
    // still holds; at 0.26 the fifth level gives 1, and at 0.99 the last level gives -stepOne.
    const auto stepOne = (float) std::sin (juce::MathConstants<double>::pi / 8.0);
    const Case cases[] = {
        {0, 0.0, 0.0f},  {0, 0.25, 1.0f},     {0, 0.5, 0.0f},         {0, 0.75, -1.0f},    {1, 0.0, -1.0f},
        {1, 0.25, 0.0f}, {1, 0.5, 1.0f},      {1, 0.75, 0.0f},        {2, 0.0, -1.0f},     {2, 0.25, -0.5f},
        {2, 0.5, 0.0f},  {2, 0.75, 0.5f},     {3, 0.0, 0.0f},         {3, 1.0 / 32, 0.0f}, {3, 1.0 / 16, stepOne},
        {3, 0.26, 1.0f}, {3, 0.99, -stepOne}, {9, 1.0 / 16, stepOne}, {-2, 0.25, 1.0f},
    };

    // The angle passed is the fraction times twoPi, so 0.25 is a quarter turn.
    for (const auto& c : cases)
        EXPECT_NEAR (lfoShapeAt (c.shape, c.fraction * twoPi), c.expected, 1.0e-6f)
            << "shape " << c.shape << " at " << c.fraction;
}

TEST (Lfo, PhaseOffsetBendAndBiasShapeTheOutput)
{
    struct Case
    {
        const char* name;
        int shape;
        LfoSettings settings;
        float expected;
    };
    const Case cases[] = {
        {"plain sine at 0", 0, {1.0f, 0.0f, 0.0f, 0.5f, 0.5f}, 0.0f},
        {"quarter-cycle offset", 0, {1.0f, 0.25f, 0.0f, 0.5f, 0.5f}, 1.0f},
        {"offset above 1 counts as 1", 0, {1.0f, 1.7f, 0.0f, 0.5f, 0.5f}, 0.0f},
        {"triangle at an eighth", 1, {1.0f, 0.125f, 0.0f, 0.5f, 0.5f}, -0.5f},
        {"bend 1: u^5", 1, {1.0f, 0.125f, 0.0f, 1.0f, 0.5f}, 2.0f * 0.0009765625f - 1.0f},
        {"bend 0: 1 - (1 - u)^5", 1, {1.0f, 0.125f, 0.0f, 0.0f, 0.5f}, 2.0f * (1.0f - 0.2373046875f) - 1.0f},
        {"bend 0.75: u^3", 0, {1.0f, 0.0f, 0.0f, 0.75f, 0.5f}, -0.75f},
        {"bias 1 adds 0.6", 0, {1.0f, 0.0f, 0.0f, 0.5f, 1.0f}, 0.6f},
        {"bias 0 subtracts 0.6", 0, {1.0f, 0.0f, 0.0f, 0.5f, 0.0f}, -0.6f},
        {"negative bias as 0", 0, {1.0f, 0.0f, 0.0f, 0.5f, -1.0f}, -0.6f},
        {"bias above 1 as 1", 0, {1.0f, 0.0f, 0.0f, 0.5f, 2.0f}, 0.6f},
        {"biased peak clipped", 0, {1.0f, 0.25f, 0.0f, 0.5f, 1.0f}, 1.0f},
    };

    for (const auto& c : cases)
    {
        // Each case starts at phase 0 from a zero output. The step returns the value at the phase
        // it starts from (see the period test, where sample 0 reads sin 0), so only the offset
        // moves this reading.
        double phase = 0.0;
        float output = 0.0f;
        EXPECT_NEAR (stepLfo (phase, output, c.shape, c.settings, unsmoothedRate), c.expected, 1.0e-6f) << c.name;
    }
}

TEST (Lfo, StepReadsTheShapeAtTheWrappedAngleExactly)
{
    // With the library's sine the step's shapes, its wrap of offset plus
    // accumulator and its stepped-sine table give lfoShapeAt's values bit for bit.
    struct LibraryMath
    {
        // The flag is restored in a destructor so that an ASSERT_EQ below, which returns from the
        // test early, still leaves later tests on the non-reference path.
        LibraryMath() { EngineMath::reference = true; }
        ~LibraryMath() { EngineMath::reference = false; }
    } libraryMath;

    // Shapes 0 to 3 at four offsets. They include 0.999, just below a wrap, and 1.0, which must
    // wrap to angle 0.
    for (int shape = 0; shape <= 3; ++shape)
        for (const auto offset : {0.0f, 0.3f, 0.999f, 1.0f})
        {
            double phase = 0.0;
            float output = 0.0f;
            // 400 samples at 20 Hz and 600 Hz cover over 13 cycles, so the accumulator wraps many
            // times.
            for (int i = 0; i < 400; ++i)
            {
                // The expected reading follows the step's own order: offset plus accumulator,
                // wrapped into [0, twoPi).
                const auto angle = std::fmod ((double) offset * twoPi + phase, twoPi);
                const auto u = juce::jlimit (0.0f, 1.0f, 0.5f * lfoShapeAt (shape, angle) + 0.5f);
                // Bias 0.5 contributes 0. The term and both clamps stay in the expression because
                // the comparison below is bit for bit.
                const auto expected = juce::jlimit (-1.0f, 1.0f, 0.0f + 2.0f * u - 1.0f);
                ASSERT_EQ (stepLfo (phase, output, shape, {20.0f, offset, 0.0f, 0.5f, 0.5f}, unsmoothedRate), expected)
                    << "shape " << shape << " offset " << offset << " sample " << i;
                // Each step starts from a zero output, so the comparison sees the shaped value
                // itself and not a glide from the previous sample's output.
                output = 0.0f;
            }
        }
}

// Each case runs exactly one period. 6 Hz at 600 Hz is 100 samples, and 50 Hz, held to the 20 Hz
// ceiling, is 600 / 20 = 30.
TEST (Lfo, PhaseRunsOneCyclePerPeriodAndWraps)
{
    struct Case
    {
        float rate;
        int samplesPerCycle;
    };
    for (const auto c : {Case{6.0f, 100}, Case{50.0f, 30}}) // 50 Hz is held to 20 Hz
    {
        double phase = 0.0;
        float output = 0.0f;
        const LfoSettings sine{c.rate, 0.0f, 0.0f, 0.5f, 0.5f};

        for (int n = 0; n < c.samplesPerCycle; ++n)
        {
            const auto value = stepLfo (phase, output, 0, sine, unsmoothedRate);
            // n samples in, the sine must read sin(twoPi n / period); 1e-5 absorbs the accumulated
            // rounding.
            ASSERT_NEAR (value, std::sin (twoPi * n / c.samplesPerCycle), 1.0e-5) << n;
            ASSERT_GE (phase, 0.0);
            ASSERT_LT (phase, twoPi);
        }
        // After one full period the phase lands just above 0 or just below twoPi. Adding 1 before
        // the fmod and subtracting it after maps both to a number near 0.
        EXPECT_NEAR (std::fmod (phase + 1.0, twoPi) - 1.0, 0.0, 1.0e-9) << c.rate;
    }
}

// The cases show the time constant running linearly from 1.5 ms at smooth 0 to 70 ms at smooth 1,
// with smooth clamped to [0, 1]. For example, 0.5 gives 1.5 + 68.5 / 2 = 35.75 ms.
TEST (Lfo, SmoothingLagsBetweenOneAndAHalfAndSeventyMilliseconds)
{
    struct Case
    {
        float smooth;
        double seconds;
    };
    const Case cases[] = {{0.0f, 0.0015}, {0.5f, 0.03575}, {1.0f, 0.07}, {-1.0f, 0.0015}, {3.0f, 0.07}};
    constexpr double sampleRate = 48000.0;

    for (const auto& c : cases)
    {
        // A nearly still LFO at its peak: a step from 0 to 1 for the smoother.
        double phase = 0.0;
        float output = 0.0f;
        // Rate 0.001 Hz barely moves, and offset 0.25 reads the sine at its peak, so the smoother
        // sees a step from 0 to 1.
        const LfoSettings peak{0.001f, 0.25f, c.smooth, 0.5f, 0.5f};
        // One time constant in samples, e.g. 0.07 x 48000 = 3360. A one-pole smoother has then
        // covered 1 - 1/e, about 0.632, of the step.
        const auto timeConstant = (int) std::lround (c.seconds * sampleRate);
        for (int n = 0; n < timeConstant; ++n)
            stepLfo (phase, output, 0, peak, sampleRate);
        EXPECT_NEAR (output, 1.0 - std::exp (-1.0), 0.01) << c.smooth;
    }
}

TEST (RandomSource, GlidesTowardsItsTargetAtTheRateAndSmoothingGiven)
{
    struct Case
    {
        int k;
        float rate, smooth, coefficient;
    };
    const Case cases[] = {
        {0, 1.0f, 0.0f, 0.00189f},     {0, 1.0f, 1.0f, 0.16f * 0.00189f}, {1, 0.5f, 1.0f, 0.16f * 0.00077f},
        {2, 0.001f, -1.0f, 0.000051f}, {2, 0.001f, 2.0f, 0.00001f}, // 0.16 x 0.000051 is below the floor
    };

    for (const auto& c : cases)
    {
        float value = 0.0f, target = 0.5f;
        juce::uint32 state = 77;
        // With the last argument at 0.5 the step's output equals the new value, as the check below
        // expects.
        const auto out = stepRandomSource (c.k, value, target, state, c.rate, c.smooth, 0.5f);
        // Starting from 0 with target 0.5, one step moves the value to 0.5 x coefficient.
        EXPECT_NEAR (value, 0.5f * c.coefficient, 1.0e-9f) << "RND " << c.k + 1 << " smooth " << c.smooth;
        EXPECT_EQ (out, value);
        EXPECT_EQ (target, 0.5f);
        EXPECT_EQ (state, 77u); // far from the target: no draw
    }

    // randomSourceOutput shifts the value by up to 0.625 either way and clips: 0.5 + 0.625 gives
    // 1, and 0.1 - 0.625 = -0.525.
    EXPECT_EQ (randomSourceOutput (0.5f, 1.0f), 1.0f);
    EXPECT_NEAR (randomSourceOutput (0.1f, 0.0f), -0.525f, 1.0e-6f);
}

TEST (RandomSource, DrawsANewTargetWhenCloseAndStaysInRange)
{
    // A copy of the state, so the expected target can be drawn independently of the step.
    juce::uint32 state = 0x5A697887u, copy = state;
    float value = 0.3f, target = 0.31f;
    // Value 0.3 is close to target 0.31, so this step draws the next target from state, giving
    // exactly what one nextBipolar on the copy gives.
    stepRandomSource (1, value, target, state, 1.0f, 0.0f, 0.5f);
    EXPECT_EQ (target, nextBipolar (copy));

    float lowest = 0.0f, highest = 0.0f;
    // Over 400000 steps at 1 Hz the output must stay within [-1, 1] and pass beyond 0.5 both ways,
    // so the drawn targets cover the bipolar range.
    for (int i = 0; i < 400000; ++i)
    {
        const auto out = stepRandomSource (0, value, target, state, 1.0f, 0.0f, 0.5f);
        ASSERT_LE (std::abs (out), 1.0f);
        lowest = std::min (lowest, out);
        highest = std::max (highest, out);
    }
    EXPECT_LT (lowest, -0.5f);
    EXPECT_GT (highest, 0.5f);
}

// Rate and depth come from the frame alone. The classic cases depend on the frame's engine motion
// and engine sway, and with both at 0 they give no drift at all, while the morph cases drift with
// those fields at 0.
TEST (OrganicDrift, RateAndDepthFollowTheEngineAndItsMacros)
{
    struct Case
    {
        const char* name;
        bool classic, infinite;
        float tide, sway, engineMotion, engineSway;
        float rate, depth;
    };
    const Case cases[] = {
        {"morph", false, false, 0.2f, 0.3f, 0, 0, 0.033f, 0.062f},
        {"morph, tops flattened, infinite", false, true, 1.0f, 1.0f, 0, 0, 0.12265f, 0.2254f},
        {"classic, infinite", true, true, 0.9f, 0.9f, 0.5f, 0.2f, 0.146f, 0.27f},
        {"classic at rest", true, false, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        MacroFrame f;
        f.classic = c.classic;
        f.infinite = c.infinite;
        f.tide = c.tide;
        f.sway = c.sway;
        f.engineMotion = c.engineMotion;
        f.engineSway = c.engineSway;
        const auto drift = organicDriftFor (f);
        EXPECT_NEAR (drift.rate, c.rate, 1.0e-6f) << c.name;
        EXPECT_NEAR (drift.depth, c.depth, 1.0e-6f) << c.name;
    }

    double angle = 0.0;
    // 250 Hz at 1 kHz is a quarter turn per step; 0.9734278 is the drift reading that step
    // returns.
    EXPECT_NEAR (stepOrganicDrift (angle, 250.0f, 1000.0), 0.9734278, 1.0e-6); // a quarter turn
    EXPECT_NEAR (angle, twoPi / 4.0, 1.0e-12);
}

TEST (OrganicDrift, NeverJumpsWhenItsAngleWraps)
{
    // The drift and the breathing sway read sines of fractions of the drift
    // angle; each must move on smoothly through every wrap of the angle, or a
    // held pad steps in pitch, cutoff or level once per drift cycle. 1 Hz at
    // 1 kHz crosses hundreds of turns in a few seconds of test.
    constexpr double sampleRate = 1000.0;
    // At 1 Hz, step = twoPi / 1000 radians per sample, the unit every bound below is written in.
    constexpr float rate = 1.0f;
    const auto step = twoPi * rate / sampleRate;

    struct Reading
    {
        const char* name;
        std::function<double (double angle, float drift)> value;
        double largestStep; // what a smooth reading can move in one sample
    };
    // A sine of k times the angle moves at most k x step per sample, which sets the bounds for the
    // two breathing sways. The drift's bound is given as a weighted step.
    const Reading readings[] = {
        {"drift", [] (double, float drift) { return (double) drift; }, (0.68 + 0.32 * 0.37) * step},
        {"sine of the angle", [] (double a, float) { return std::sin (a); }, step},
        {"breathing level sway", [] (double a, float) { return std::sin (0.42 * a + 1.0); }, 0.42 * step},
        {"breathing cutoff sway", [] (double a, float) { return std::sin (0.52 * a + 1.0); }, 0.52 * step},
    };

    // Both paths are checked; the flag is global, so it is set back to false after the loop.
    for (const auto reference : {false, true})
    {
        EngineMath::reference = reference;
        double angle = 0.0;
        // A first step gives the reading that the loop's first sample is compared against.
        auto previousDrift = stepOrganicDrift (angle, rate, sampleRate);
        std::vector<double> worst (std::size (readings), 0.0);

        // 250000 samples at 1 Hz and 1 kHz are 250 turns of the angle, each one a wrap to cross.
        for (int n = 0; n < 250000; ++n)
        {
            const auto beforeAngle = angle;
            const auto drift = stepOrganicDrift (angle, rate, sampleRate);
            // The angle must stay finite and non-negative for the whole run.
            ASSERT_TRUE (std::isfinite (angle) && angle >= 0.0) << n;
            for (size_t r = 0; r < std::size (readings); ++r)
                worst[r] = std::max (worst[r], std::abs (readings[r].value (angle, drift) -
                                                         readings[r].value (beforeAngle, previousDrift)));
            previousDrift = drift;
        }

        for (size_t r = 0; r < std::size (readings); ++r)
            EXPECT_LT (worst[r], readings[r].largestStep * 1.01 + 1.0e-6)
                << readings[r].name << (reference ? " (reference)" : "");
    }
    EngineMath::reference = false;
}

// The cases pin collectMatrixRoutes' rules. Amounts of magnitude 0.0001 or less drop, and larger
// ones are clamped to [-1, 1]. A source or target of 0 or below drops, as do targets 23 and 24,
// and indices past the tables are clamped to source 27 and target 122. Targets 1, 19, 35 and 62 go
// to the voice list, and 63, 74, 105 and 122 to the source-parameter list. Note-on targets 20, 25
// and 40 and effect targets 75 and 104 go to neither.
TEST (MatrixRoutes, AreCleanedAndSortedByWhereTheyAct)
{
    enum Where
    {
        none,
        voice,
        parameter
    };
    struct Case
    {
        const char* name;
        int source, target;
        float amount;
        Where where;
        int expectSource, expectTarget;
        float expectAmount;
    };
    const Case cases[] = {
        {"negligible amount", 12, 10, 0.0001f, none, 0, 0, 0},
        {"just above negligible", 12, 10, -0.00011f, voice, 12, 10, -0.00011f},
        {"amount held to 1", 12, 10, 1.7f, voice, 12, 10, 1.0f},
        {"amount held to -1", 12, 10, -3.0f, voice, 12, 10, -1.0f},
        {"no source", 0, 10, 1.0f, none, 0, 0, 0},
        {"negative source", -2, 10, 1.0f, none, 0, 0, 0},
        {"no target", 12, 0, 1.0f, none, 0, 0, 0},
        {"negative target", 12, -5, 1.0f, none, 0, 0, 0},
        {"reserved gain", 12, 23, 1.0f, none, 0, 0, 0},
        {"reserved output", 12, 24, 1.0f, none, 0, 0, 0},
        {"indices beyond the tables", 99, 500, 0.5f, parameter, 27, 122, 0.5f},
        {"source beyond the table", 28, 62, 0.5f, voice, 27, 62, 0.5f},
        {"voice: first", 1, 1, 0.5f, voice, 1, 1, 0.5f},
        {"voice: unison spread", 1, 19, 0.5f, voice, 1, 19, 0.5f},
        {"voice: brightness", 1, 35, 0.5f, voice, 1, 35, 0.5f},
        {"voice: slow drift amount", 1, 62, 0.5f, voice, 1, 62, 0.5f},
        {"note-on: phase width", 1, 20, 0.5f, none, 0, 0, 0},
        {"note-on: amp attack", 1, 25, 0.5f, none, 0, 0, 0},
        {"note-on: morph release", 1, 40, 0.5f, none, 0, 0, 0},
        {"LFO 1 rate", 1, 63, 0.5f, parameter, 1, 63, 0.5f},
        {"RND 3 depth", 1, 74, 0.5f, parameter, 1, 74, 0.5f},
        {"effect: chorus amount", 1, 75, 0.5f, none, 0, 0, 0},
        {"effect: glow mix", 1, 104, 0.5f, none, 0, 0, 0},
        {"LFO 1 phase", 1, 105, 0.5f, parameter, 1, 105, 0.5f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto lists = collectMatrixRoutes (patchWithRoute (c.source, c.target, c.amount));
        // A route lands in at most one list, the one its target kind picks, and the other must
        // stay empty; for none, both are checked empty.
        const auto& expectedList = c.where == parameter ? lists.sourceParameter : lists.voice;
        const auto& otherList = c.where == parameter ? lists.voice : lists.sourceParameter;

        EXPECT_EQ (otherList.size, 0);
        if (c.where == none)
        {
            EXPECT_EQ (expectedList.size, 0);
            continue;
        }
        // Exactly one entry, carrying the clamped indices and amount.
        ASSERT_EQ (expectedList.size, 1);
        EXPECT_EQ (expectedList.entries[0].source, c.expectSource);
        EXPECT_EQ (expectedList.entries[0].target, c.expectTarget);
        EXPECT_EQ (expectedList.entries[0].amount, c.expectAmount);
    }
}

// Every reader of the routes skips an amount of 0.0001 or less either way and
// takes one just beyond it: the effect routes, and the slow drift that a route
// from its source switches on.
TEST (MatrixRoutes, EveryReaderSkipsANegligibleAmount)
{
    // Negligible means magnitude 0.0001 or less, for both signs; 0.00011 is the smallest amount
    // used that counts, either way.
    struct Case
    {
        float amount;
        bool used;
    };
    const Case cases[] = {{0.0f, false}, {0.0001f, false}, {-0.0001f, false}, {0.00011f, true}, {-0.00011f, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);

        EffectRoute route{};
        // getEffectRoute reports whether slot 0 yields an effect route.
        EXPECT_EQ (getEffectRoute (patchWithRoute (matrixSource::lfo1, matrixTarget::chorusMix, c.amount), 0, route),
                   c.used);

        auto p = patchWithRoute (matrixSource::slowOrganicDrift, matrixTarget::cutoff, c.amount);
        // With the patch's own slow drift amount at 0, only the route can switch slow drift on.
        p.slowDriftAmount = 0.0f;
        EXPECT_EQ (beginModulationCall (p, MacroFrame{}, 48000.0, 0, false).slowDriftOn, c.used);
    }
}

// While route depths glide, each route carries the heard amount of its slot and
// stays listed as long as either that amount or the patch's is above the
// negligible one: a route gliding out to 0 keeps acting until it arrives.
TEST (MatrixRoutes, HeardAmountsKeepAGlidingRouteListed)
{
    // Slots 0 to 2 are voice routes from source 12; slot 3 is a source-parameter route to target
    // 63.
    auto p = patchWithoutRoutes();
    p.matrixSource = {12, 12, 12, 1};
    p.matrixTarget = {10, 11, 19, 63};
    p.matrixAmount = {0.0f, 0.5f, 0.0f, 0.3f};

    MatrixRouteAmounts heard{};
    heard[0] = 0.4f;  // gliding out: the patch says 0
    heard[1] = 0.0f;  // gliding in from 0
    heard[2] = 0.0f;  // neither: not listed
    heard[3] = -2.0f; // held to the range
    // Each listed entry keeps its slot index, and its amount is the heard one, clamped, so slot
    // 3's -2 becomes -1.
    const auto lists = collectMatrixRoutes (p, &heard);

    ASSERT_EQ (lists.voice.size, 2);
    EXPECT_EQ (lists.voice.entries[0].index, 0);
    EXPECT_EQ (lists.voice.entries[0].amount, 0.4f);
    EXPECT_EQ (lists.voice.entries[1].index, 1);
    EXPECT_EQ (lists.voice.entries[1].amount, 0.0f);
    ASSERT_EQ (lists.sourceParameter.size, 1);
    EXPECT_EQ (lists.sourceParameter.entries[0].index, 3);
    EXPECT_EQ (lists.sourceParameter.entries[0].amount, -1.0f);

    // Each later sample gives the routes their slots' amounts.
    auto call = beginModulationCall (p, MacroFrame{}, 48000.0, 0, false, &heard);
    heard[0] = 0.2f;
    heard[1] = 0.25f;
    heard[3] = 0.1f;
    // Each listed route takes its slot's heard amount, found by the entry's index.
    setHeardRouteAmounts (call, heard);
    EXPECT_EQ (call.routes.voice.entries[0].amount, 0.2f);
    EXPECT_EQ (call.routes.voice.entries[1].amount, 0.25f);
    EXPECT_EQ (call.routes.sourceParameter.entries[0].amount, 0.1f);

    // A route to the noise filter gliding out still moves the voice noise's filter.
    p.matrixTarget[0] = matrixTarget::noiseFilterCutoff;
    // Without heard amounts, slot 0's patch amount of 0 counts as no route to the noise filter;
    // with them, its heard 0.2 does.
    EXPECT_FALSE (beginModulationCall (p, MacroFrame{}, 48000.0, 0, false).noiseFilterModulated);
    EXPECT_TRUE (beginModulationCall (p, MacroFrame{}, 48000.0, 0, false, &heard).noiseFilterModulated);
}

// The definition table is indexed by target number; the two reserved targets name the plain gain
// and output parameters.
TEST (MatrixRoutes, TargetNumbersNameTheirParameters)
{
    struct Case
    {
        int target;
        const char* parameterId;
    };
    using namespace matrixTarget;
    const Case cases[] = {
        {osc1Coarse, "osc1Coarse"},
        {unisonSpread, "unisonSpread"},
        {reservedGain, "gain"},
        {reservedOutput, "output"},
        {attack, "attack"},
        {env2Amount, "env2Amount"},
        {env2Rate, "env2Rate"},
        {env3Amount, "env3Amount"},
        {env3Rate, "env3Rate"},
        {halvane, "halvane"},
        {warmth, "warmth"},
        {auraAmount, "auraAmount"},
        {auraRate, "auraRate"},
        {slowDriftAmount, "slowDriftAmount"},
        {lfo1Rate, "lfo1Rate"},
        {rnd3Depth, "rnd3Depth"},
        {chorusAmount, "chorusAmount"},
        {delayTime, "delayTime"},
        {glowMix, "glowMix"},
        {lfo1Phase, "lfo1Phase"},
        {lfo2Bias, "lfo2Bias"},
        {rnd1Smooth, "rnd1Smooth"},
        {rnd3Bias, "rnd3Bias"},
        {lfo3Phase, "lfo3Phase"},
        {lfo3Bias, "lfo3Bias"},
    };
    const auto* table = getMatrixTargetDefinitionTable();
    for (const auto& c : cases)
        EXPECT_STREQ (table[c.target].parameterId, c.parameterId) << c.target;

    EXPECT_STREQ (getMatrixSourceNameTable()[matrixSource::slowOrganicDrift], "Slow Organic Drift");
    EXPECT_STREQ (getMatrixSourceNameTable()[matrixSource::macroSparkle], "Macro Sparkle");
}

// Slots 0 and 1 both send 0.8 to target 10, and slots 2 and 3 send -0.5 and 0.2 to target 11;
// every source reads 1.
TEST (MatrixRoutes, RoutesToOneTargetAddBeforeTheLimit)
{
    auto p = patchWithoutRoutes();
    p.matrixSource = {12, 12, 13, 13};
    p.matrixTarget = {10, 10, 11, 11};
    p.matrixAmount = {0.8f, 0.8f, -0.5f, 0.2f};
    const auto lists = collectMatrixRoutes (p);

    MatrixTargetSums sums;
    sums.values[11] = 0.9f; // left over from an earlier sample
    // Sums are formed first and limited after: 0.8 + 0.8 = 1.6 reads 1, and -0.5 + 0.2 = -0.3. The
    // 0.9 left in slot 11 does not carry into its result, and target 12, which no route reaches,
    // reads 0.
    evaluateRouteSums (lists.voice, sums, [] (int) { return 1.0f; });
    EXPECT_EQ (sums[10], 1.0f);
    EXPECT_NEAR (sums[11], -0.3f, 1.0e-6f);
    EXPECT_EQ (sums[12], 0.0f);
}

TEST (VoiceRoutes, EachKindOfTargetActsOnItsSetting)
{
    // Expected values are the frame's or patch's setting moved by m = 0.5 times each target's
    // scale: unison spread 30 + 9 = 39, hue 0.3 + 0.175 = 0.475, and coarse pitch 6. Filter
    // envelope from 1.4 and flux from 0.9 are pushed past their limits and read 1.5 and 1. A
    // note-on target leaves oscMix at the frame's 0.5, and an effect target leaves cutoff at 0.
    struct Case
    {
        const char* name;
        int target;
        float amount;
        float (*read) (const VoiceModulation&);
        float expected;
    };
    // Source: Velocity, with the voice started at 0.5, so m = amount / 2.
    const Case cases[] = {
        {"coarse pitch in octaves", matrixTarget::osc1Coarse, 1.0f,
         [] (const VoiceModulation& v) { return v.osc1PitchOffset; }, 6.0f},
        {"fine pitch in semitones", matrixTarget::osc2Fine, 1.0f,
         [] (const VoiceModulation& v) { return v.osc2PitchOffset; }, 0.5f},
        {"oscillator mix", matrixTarget::oscMix, 1.0f, [] (const VoiceModulation& v) { return v.oscMix; }, 0.725f},
        {"pulse", matrixTarget::pulseWidth, -1.0f, [] (const VoiceModulation& v) { return v.pulseModulation; }, -0.5f},
        {"engine weight", matrixTarget::engine2Mix, 1.0f,
         [] (const VoiceModulation& v) { return v.engineWeightOffsets[1]; }, 0.175f},
        {"cutoff", matrixTarget::cutoff, 1.0f, [] (const VoiceModulation& v) { return v.cutoffModulation; }, 0.425f},
        {"resonance", matrixTarget::resonance, 1.0f, [] (const VoiceModulation& v) { return v.resonanceFactor; },
         1.21f},
        {"drive", matrixTarget::filterDrive, 1.0f, [] (const VoiceModulation& v) { return v.drive; }, 0.325f},
        {"filter envelope held to 1.5", matrixTarget::filterEnvAmount, 1.0f,
         [] (const VoiceModulation& v) { return v.filterEnvAmount; }, 1.5f},
        {"key tracking", matrixTarget::filterKeyTrack, 1.0f, [] (const VoiceModulation& v) { return v.filterKeyTrack; },
         0.425f},
        {"white noise", matrixTarget::whiteNoiseMix, 1.0f, [] (const VoiceModulation& v) { return v.whiteNoiseMix; },
         0.08f},
        {"noise colour", matrixTarget::noiseColor, 1.0f, [] (const VoiceModulation& v) { return v.noiseColor; },
         0.675f},
        {"noise cutoff in octaves", matrixTarget::noiseFilterCutoff, 1.0f,
         [] (const VoiceModulation& v) { return v.noiseFilterCutoff; }, 36000.0f},
        {"unison spread", matrixTarget::unisonSpread, 1.0f, [] (const VoiceModulation& v) { return v.unisonSpread; },
         39.0f},
        {"brightness amount", matrixTarget::env2Amount, 1.0f, [] (const VoiceModulation& v) { return v.env2Amount; },
         0.395f},
        {"aura envelope amount", matrixTarget::env3Amount, 1.0f, [] (const VoiceModulation& v) { return v.env3Amount; },
         0.355f},
        {"macro held to 1", matrixTarget::halvane, 1.0f, [] (const VoiceModulation& v) { return v.flux; }, 1.0f},
        {"macro", matrixTarget::tone, 1.0f, [] (const VoiceModulation& v) { return v.hue; }, 0.475f},
        {"layer amount", matrixTarget::auraAmount, 1.0f, [] (const VoiceModulation& v) { return v.auraAmount; },
         0.355f},
        {"aura rate", matrixTarget::auraRate, -1.0f, [] (const VoiceModulation& v) { return v.auraRate; }, 0.015f},
        {"motion aggregate", matrixTarget::internalMotion1, 1.0f, [] (const VoiceModulation& v) { return v.motionSum; },
         0.19f},
        {"aura aggregate", matrixTarget::env3Rate, 1.0f, [] (const VoiceModulation& v) { return v.auraSum; }, 0.1f},
        {"glow aggregate", matrixTarget::env2Rate, 1.0f, [] (const VoiceModulation& v) { return v.glowSum; }, 0.1f},
        {"note-on target: nothing here", matrixTarget::attack, 1.0f, [] (const VoiceModulation& v) { return v.oscMix; },
         0.5f},
        {"effect target: nothing here", matrixTarget::chorusAmount, 1.0f,
         [] (const VoiceModulation& v) { return v.cutoffModulation; }, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto patch = patchWithRoute (matrixSource::velocity, c.target, c.amount);
        // Set just below the 1.5 limit, so the route's push shows the clamp.
        patch.filterEnvAmount = 1.4f;
        const auto frame = knownFrame();
        // Seeded, so voice.start gives the same voice in every case.
        juce::Random random (1);
        PadVoice voice;
        voice.start (60, 0.5f, 48000.0, random, patch);

        auto call = beginModulationCall (patch, frame, 48000.0, 0, false);
        // Shared sources all zero, so only the velocity route in slot 0 moves the record.
        const auto v = stepVoiceModulation (voice, call, SharedModulation{}, patch, frame);
        EXPECT_NEAR (c.read (v), c.expected, 1.0e-4f);
    }
}

TEST (VoiceRoutes, RebuildingOnlyTheReachedTargetsGivesTheWholeRecord)
{
    // Route sets: every voice target alone, two targets feeding one setting,
    // one target twice, targets feeding several aggregates, the default patch.
    std::vector<std::vector<int>> sets;
    // First, every voice target on its own in slot 0.
    for (int t = 0; t < numMatrixTargets; ++t)
        if (isVoiceTarget (t))
            sets.push_back ({t});
    sets.push_back ({matrixTarget::osc1Coarse, matrixTarget::osc1Fine});
    sets.push_back ({matrixTarget::engine2Mix, matrixTarget::engine2Mix});
    sets.push_back ({matrixTarget::halvane, matrixTarget::air, matrixTarget::env3Rate, matrixTarget::tone});
    sets.push_back ({matrixTarget::noiseFilterCutoff, matrixTarget::motion, matrixTarget::chorusAmount});
    // Last, the default patch's own targets, with the amounts set below.
    const PresetData defaults;
    sets.push_back (std::vector<int> (defaults.matrixTarget.begin(), defaults.matrixTarget.end()));

    const auto frame = knownFrame();
    for (const auto& targets : sets)
    {
        auto patch = defaults;
        patch.matrixAmount.fill (0.0f);
        for (size_t r = 0; r < targets.size(); ++r)
        {
            // A distinct source per slot, so the source callback below gives each route its own
            // value.
            patch.matrixSource[r] = matrixSource::lfo1 + (int) r;
            patch.matrixTarget[r] = targets[r];
            // Alternating 0.7 and -0.45, so routes to one target do not all push the same way.
            patch.matrixAmount[r] = r % 2 == 0 ? 0.7f : -0.45f;
        }

        // One record serves voice after voice: the second set of source
        // values must leave nothing of the first behind.
        const auto call = beginModulationCall (patch, frame, 48000.0, 0, false);
        // reached is copied once and rebuilt for both source sets, so the second pass must
        // overwrite whatever the first wrote to each reached target.
        auto reached = call.unmodulated;
        for (const auto scale : {1.0f, -0.4f})
        {
            MatrixTargetSums sums;
            evaluateRouteSums (call.routes.voice, sums,
                               [scale] (int source) { return scale * (0.9f - 0.1f * (float) source); });

            // The whole record is built from all sums; reached is rebuilt only at the targets in
            // call.voiceReach. memcmp then asks for byte equality.
            const auto whole = applyVoiceRouteSums (sums, patch, frame);
            applyReachedVoiceRouteSums (sums, patch, frame, call.voiceReach, reached);
            EXPECT_EQ (std::memcmp (&whole, &reached, sizeof (VoiceModulation)), 0)
                << "first target " << targets[0] << " of " << targets.size() << ", scale " << scale;
        }
    }
}

// Off the reference path the routes that read only the sources every voice
// shares are summed once per sample. Voice after voice, sample after sample,
// each record must still be the one the whole list gives: a coarse pitch on
// an LFO with its fine pitch on the velocity, an aggregate fed from both
// kinds, an aggregate fed by shared routes alone, a target reached by both.
TEST (VoiceRoutes, SharedRoutesGiveEveryVoiceItsWholeRecord)
{
    using namespace matrixSource;
    // Twelve routes mixing sources every voice shares (the LFOs, the RND sources, macro hue,
    // organic drift) with per-voice ones (velocity, envelopes, key track, slow drift). Cutoff is
    // reached from both kinds.
    const struct
    {
        int source, target;
        float amount;
    } routes[] = {
        {lfo1, matrixTarget::osc1Coarse, 0.4f},
        {velocity, matrixTarget::osc1Fine, 0.6f},
        {lfo2, matrixTarget::halvane, 0.5f},
        {ampEnvelope, matrixTarget::air, -0.7f},
        {rnd1, matrixTarget::tone, 0.8f},
        {macroHue, matrixTarget::warmth, 0.3f},
        {lfo3, matrixTarget::cutoff, 0.6f},
        {brightnessEnvelope, matrixTarget::cutoff, 0.5f},
        {organicDrift, matrixTarget::oscMix, -0.9f},
        {keyTrack, matrixTarget::engine2Mix, 0.7f},
        {rnd2, matrixTarget::filterDrive, 0.6f},
        {slowOrganicDrift, matrixTarget::auraRate, 0.4f},
    };
    auto patch = PresetData{};
    for (size_t r = 0; r < std::size (routes); ++r)
    {
        patch.matrixSource[r] = routes[r].source;
        patch.matrixTarget[r] = routes[r].target;
        patch.matrixAmount[r] = routes[r].amount;
    }
    const auto frame = knownFrame();

    // Three voices on different notes and velocities, all started from one seeded random.
    std::vector<PadVoice> fastVoices (3);
    juce::Random random (3);
    for (size_t v = 0; v < fastVoices.size(); ++v)
        fastVoices[v].start (48 + 7 * (int) v, 0.3f + 0.3f * (float) v, 48000.0, random, patch);
    // Copies, so the reference path steps voices with the same starting state.
    auto referenceVoices = fastVoices;

    // The fast call must really split the routes into shared and own lists, or the comparison
    // would not exercise the split.
    auto fast = beginModulationCall (patch, frame, 48000.0, 0, true);
    EXPECT_FALSE (fast.splitRoutes.shared.empty());
    EXPECT_FALSE (fast.splitRoutes.own.empty());
    for (int i = 0; i < 40; ++i)
    {
        // The shared sources are made up per sample, so they change from one sample to the next.
        SharedModulation shared;
        for (size_t k = 0; k < 3; ++k)
        {
            shared.lfo[k] = std::sin (0.3f * (float) (i + 5 * (int) k));
            shared.random[k] = std::cos (0.2f * (float) (i + 3 * (int) k));
        }
        shared.drift = 0.5f * std::sin (0.1f * (float) i);
        // Only the fast call carries the sample index across voices; the reference call is begun
        // afresh for every voice.
        fast.sampleIndex = i;
        for (size_t v = 0; v < fastVoices.size(); ++v)
        {
            const auto fastRecord = stepVoiceModulation (fastVoices[v], fast, shared, patch, frame);

            // The reference call is begun and stepped under the flag, and the flag is cleared
            // before the comparison.
            EngineMath::reference = true;
            auto reference = beginModulationCall (patch, frame, 48000.0, 0, true);
            const auto whole = stepVoiceModulation (referenceVoices[v], reference, shared, patch, frame);
            EngineMath::reference = false;

            EXPECT_EQ (std::memcmp (&fastRecord, &whole, sizeof (VoiceModulation)), 0)
                << "sample " << i << ", voice " << v;
        }
    }
}

TEST (VoiceRoutes, SourcesReadTheVoice)
{
    struct Case
    {
        int source, note;
        float expected;
    };
    // Key track fits (note - 60) / 48 clamped to [-1, 1], so 108 gives 1, 84 gives 0.5, and 12 and
    // 0 give -1. Note number maps 0 and 127 to -1 and 1. The smoothed morph envelope of 1.3 reads
    // 1, and hue 0.3 reads -0.4.
    const Case cases[] = {
        {matrixSource::keyTrack, 108, 1.0f},          {matrixSource::keyTrack, 12, -1.0f},
        {matrixSource::keyTrack, 84, 0.5f},           {matrixSource::keyTrack, 0, -1.0f},
        {matrixSource::noteNumber, 0, -1.0f},         {matrixSource::noteNumber, 127, 1.0f},
        {matrixSource::velocity, 60, 0.75f},          {matrixSource::morphEnvelope, 60, 1.0f},
        {matrixSource::macroHue, 60, -0.4f},          {matrixSource::macroSparkle, 60, -1.0f},
        {matrixSource::slowOrganicDrift, 60, -0.25f},
    };

    auto patch = patchWithoutRoutes();
    patch.sparkleAmount = 0.0f; // the voice routes follow the patch's knob
    auto frame = knownFrame();
    frame.sparkle = 1.0f;

    for (const auto& c : cases)
    {
        PadVoice voice;
        voice.note = c.note;
        voice.velocity = 0.75f;
        // Above 1, to show that the morph envelope source is clamped.
        voice.smoothedMorphEnvelope = 1.3f;
        voice.slowDrift = -0.25f;
        EXPECT_NEAR (voiceSourceValue (c.source, voice, SharedModulation{}, patch, frame), c.expected, 1.0e-6f)
            << "source " << c.source << " note " << c.note;
    }
}

TEST (SourceParameterRoutes, ActOnTheLfoAndRandomSettings)
{
    struct Case
    {
        const char* name;
        int source, target;
        float amount;
        float (*read) (const SharedModulation&, const SourceStates&);
        float expected;
    };
    // Macro Flux reads 1 from the frame below; LFO 1 and 2 are plain sines at
    // phase 0 and the output is unsmoothed.
    const Case cases[] = {
        {"phase offset", matrixSource::macroFlux, matrixTarget::lfo1Phase, 0.5f,
         [] (const SharedModulation& s, const SourceStates&) { return s.lfo[0]; }, 1.0f},
        {"bias", matrixSource::macroFlux, matrixTarget::lfo1Bias, 1.0f,
         [] (const SharedModulation& s, const SourceStates&) { return s.lfo[0]; }, 0.42f},
        {"bend", matrixSource::macroFlux, matrixTarget::lfo2Bend, 1.0f,
         [] (const SharedModulation& s, const SourceStates&) { return s.lfo[1]; }, -0.9175308f},
        {"rate in octaves", matrixSource::macroFlux, matrixTarget::lfo1Rate, 1.0f,
         [] (const SharedModulation&, const SourceStates& st) { return (float) st.lfoPhases[0]; },
         (float) (twoPi * 0.22627417 / unsmoothedRate)},
        {"depth", matrixSource::macroFlux, matrixTarget::lfo3Depth, 1.0f,
         [] (const SharedModulation& s, const SourceStates&) { return s.lfoDepth[2]; }, 0.43f},
        {"RND depth held to 0", matrixSource::macroFlux, matrixTarget::rnd1Depth, -1.0f,
         [] (const SharedModulation& s, const SourceStates&) { return s.randomDepth[0]; }, 0.0f},
        {"RND bias", matrixSource::macroFlux, matrixTarget::rnd2Bias, 1.0f,
         [] (const SharedModulation& s, const SourceStates& st) { return s.random[1] - st.values[1]; }, 0.625f},
        {"velocity is 0 here", matrixSource::velocity, matrixTarget::lfo1Phase, 1.0f,
         [] (const SharedModulation& s, const SourceStates&) { return s.lfo[0]; }, 0.0f},
        {"envelopes are 0 here", matrixSource::ampEnvelope, matrixTarget::lfo1Bias, 1.0f,
         [] (const SharedModulation& s, const SourceStates&) { return s.lfo[0]; }, 0.0f},
        {"sparkle follows the frame", matrixSource::macroSparkle, matrixTarget::lfo1Bias, 1.0f,
         [] (const SharedModulation& s, const SourceStates&) { return s.lfo[0]; }, 0.42f},
    };

    // Each case starts from fresh states, so phases are 0 and one step shows the route's effect
    // alone. The flux bias and sparkle cases both read 0.42: these routes take sparkle from the
    // frame. The velocity and envelope routes leave the output at the unrouted 0, because these
    // routes read those sources as 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto patch = patchWithRoute (c.source, c.target, c.amount);
        patch.sparkleAmount = 0.0f;
        auto frame = knownFrame();
        frame.flux = 1.0f;
        frame.sparkle = 1.0f;

        SourceStates states;
        auto view = states.view();
        // At unsmoothedRate the phase after one step is twoPi x rate / 600, so the rate case
        // checks a routed rate of 0.22627417 Hz.
        auto call = beginModulationCall (patch, frame, unsmoothedRate, 0, false);
        const auto shared = stepModulationSources (call, view, patch, frame, 0);
        EXPECT_NEAR (c.read (shared, states), c.expected, 1.0e-5f);
    }
}

// With kernels the LFOs' shapes and the drift are worked out several samples
// ahead; the accumulators must still step exactly as one sample at a time
// does, the values stay with it, and settings that a route changes every 8
// samples are followed from the sample they change on, at every level.
TEST (ModulationSources, LookingAheadStaysWithTheSampleBySampleSteps)
{
    struct Case
    {
        std::array<int, 3> shapes;
        std::array<float, 3> bends;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0.5f, 0.5f, 0.5f}},     {{0, 1, 2}, {1.0f, 0.0f, 0.8f}}, {{3, 0, 1}, {0.3f, 0.7f, 0.5f}},
        {{2, 3, 0}, {0.5f, 0.05f, 0.9999f}}, {{1, 2, 3}, {0.0f, 1.0f, 0.2f}},
    };
    // Every supported SIMD level, with each case of shapes and bends, including bends near 0 and
    // 1.
    for (const auto level : test::supportedSimdLevels())
        for (const auto& c : cases)
        {
            // LFO 1 moves LFO 2's rate and LFO 3's bend, re-evaluated every 8 samples.
            auto patch = patchWithRoute (matrixSource::lfo1, matrixTarget::lfo2Rate, 0.8f);
            // Slot 1: the drift moves LFO 3's bend, so the drift's look-ahead feeds a re-evaluated
            // setting too.
            patch.matrixSource[1] = matrixSource::organicDrift;
            patch.matrixTarget[1] = matrixTarget::lfo3Bend;
            patch.matrixAmount[1] = 0.6f;
            patch.lfo1Shape = c.shapes[0];
            patch.lfo2Shape = c.shapes[1];
            patch.lfo3Shape = c.shapes[2];
            patch.lfo1Bend = c.bends[0];
            patch.lfo2Bend = c.bends[1];
            patch.lfo3Bend = c.bends[2];
            patch.lfo1Rate = 7.0f;
            patch.lfo2Rate = 19.0f;
            patch.lfo3Rate = 3.3f;
            patch.lfo2Phase = 0.4f;
            // LFO 3 is smoothed, so its glide must also match.
            patch.lfo3Smooth = 0.5f;
            auto frame = knownFrame();
            frame.infinite = true;

            SourceStates plainStates, aheadStates;
            plainStates.driftPhase = aheadStates.driftPhase = 100.0 * twoPi - 0.0004; // wraps within the render
            auto plainView = plainStates.view();
            auto aheadView = aheadStates.view();
            auto plain = beginModulationCall (patch, frame, 4000.0, 0, false);
            auto ahead = beginModulationCall (patch, frame, 4000.0, 0, false);
            // Both calls begin alike; only ahead gets kernels, which make it work the shapes and
            // drift out ahead.
            ahead.sineKernels = &getTailKernels (level);
            ahead.powerKernels = &getSourceKernels (level);

            for (int i = 0; i < 300; ++i)
            {
                const auto p = stepModulationSources (plain, plainView, patch, frame, i);
                const auto a = stepModulationSources (ahead, aheadView, patch, frame, i);
                // The accumulators must match exactly; the shaped values only within 1e-6.
                ASSERT_EQ (plainStates.lfoPhases, aheadStates.lfoPhases) << getSimdLevelName (level) << ", " << i;
                ASSERT_EQ (plainStates.driftPhase, aheadStates.driftPhase) << getSimdLevelName (level) << ", " << i;
                for (size_t k = 0; k < 3; ++k)
                    ASSERT_NEAR (a.lfo[k], p.lfo[k], 1.0e-6f)
                        << getSimdLevelName (level) << ", sample " << i << ", LFO " << k + 1;
                ASSERT_NEAR (a.drift, p.drift, 1.0e-6f) << getSimdLevelName (level) << ", sample " << i;
            }
        }
}

TEST (SourceParameterRoutes, AreHeldForEightToThirtyTwoSamplesByMode)
{
    struct Case
    {
        int mode, period;
    };
    // Mode 0 holds the sums for 8 samples, mode 1 for 16, and modes 2 and 3 for 32.
    for (const auto c : {Case{0, 8}, Case{1, 16}, Case{2, 32}, Case{3, 32}})
    {
        auto patch = patchWithRoute (matrixSource::lfo1, matrixTarget::lfo2Depth, 1.0f);
        // At 20 Hz and 600 Hz, LFO 1 moves enough between re-evaluations that each new sum differs
        // from the held one.
        patch.lfo1Rate = 20.0f;
        const auto frame = knownFrame();
        SourceStates states;
        auto view = states.view();
        auto call = beginModulationCall (patch, frame, unsmoothedRate, c.mode, false);

        // -2 is outside anything a single route of amount 1 from an LFO can sum to, so sample 0
        // always counts as a change.
        float held = -2.0f;
        for (int i = 0; i < 96; ++i)
        {
            stepModulationSources (call, view, patch, frame, i);
            const auto sum = call.parameterSums[matrixTarget::lfo2Depth];
            if (i % c.period == 0)
                EXPECT_NE (sum, held) << "mode " << c.mode << " sample " << i;
            else
                EXPECT_EQ (sum, held) << "mode " << c.mode << " sample " << i;
            held = sum;
        }
    }
}

TEST (SharedModulation, DerivedValuesFollowTheSources)
{
    auto patch = patchWithoutRoutes();
    patch.lfo1Phase = 0.25f; // LFO 1 and 3 start at their peak
    patch.lfo3Phase = 0.25f;
    const auto frame = knownFrame();

    SourceStates states;
    auto view = states.view();
    auto call = beginModulationCall (patch, frame, unsmoothedRate, 0, false);
    // One step at unsmoothedRate, so LFO 1 and 3 read their peak of 1; the derived values below
    // are worked from that and knownFrame.
    const auto s = stepModulationSources (call, view, patch, frame, 0);

    // lfo3Motion = (0.12 x 0.12 + 0.55 + 0.45 x 0.08) x 1.
    EXPECT_NEAR (s.lfo3Motion, 0.6004f, 1.0e-6f);
    EXPECT_NEAR (s.dLfo1, 0.1f, 1.0e-6f);
    EXPECT_NEAR (s.allpassCoefficient, 0.48004f, 1.0e-6f);
    EXPECT_NEAR (s.positionMotion, 0.4271507f, 1.0e-6f);
    EXPECT_NEAR (s.drift, 0.3155140f, 1.0e-6f);
    EXPECT_NEAR (s.driftScaled, 0.0152709f, 1.0e-6f);
    EXPECT_NEAR (s.pitchWobble, 0.0073153f, 1.0e-6f);
    EXPECT_NEAR (s.resonanceWobble, 0.03f * 0.0152709f, 1.0e-7f);
    // Each random source's contribution is its depth times its value.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ (s.dRandom[k], s.randomDepth[k] * s.random[k]);
}

TEST (VoiceModulationState, FollowersRiseWhileHeldAndFallSlower)
{
    auto patch = patchWithoutRoutes();
    auto frame = knownFrame();
    // tideBase 0.25 enters the brightness rise time as 1.2 x 0.25.
    frame.tideBase = 0.25f;
    juce::Random random (2);
    PadVoice voice;
    voice.start (60, 1.0f, 48000.0, random, patch);
    auto call = beginModulationCall (patch, frame, 48000.0, 0, false);

    // Rise times: (1.2 x 0.25 + 2.2)(1 - 0.26) + 0.18 = 2.03 s and 3.4 (1 - 0.15) + 0.3 = 3.19 s.
    const auto aB = 1.0f / (48000.0f * 2.03f), aA = 1.0f / (48000.0f * 3.19f);
    // One step from a fresh start, so each follower rises from 0 by its per-sample rate, 1 /
    // (48000 x rise time).
    stepVoiceModulation (voice, call, {}, patch, frame);
    EXPECT_NEAR (voice.brightnessFollower, aB, 1.0e-10f);
    EXPECT_NEAR (voice.auraFollower, aA, 1.0e-10f);

    // The envelopes advanced one sample and the morph smoother took 0.36 % of it.
    EXPECT_GT (voice.envelopeLevels[EnvelopeSlot::amp], 0.0f);
    EXPECT_GT (voice.envelopeLevels[EnvelopeSlot::morph], 0.0f);
    EXPECT_NEAR (voice.smoothedMorphEnvelope, 0.0036f * voice.envelopeLevels[EnvelopeSlot::morph], 1.0e-9f);

    // With the gate off, the followers fall at 0.22 and 0.16 of their rise rates, so one step from
    // 0.5 takes 0.5 x 0.22 x aB off the brightness follower.
    voice.brightnessFollower = voice.auraFollower = 0.5f;
    voice.gate = false;
    stepVoiceModulation (voice, call, {}, patch, frame);
    EXPECT_NEAR (voice.brightnessFollower, 0.5f - 0.5f * 0.22f * aB, 1.0e-9f);
    EXPECT_NEAR (voice.auraFollower, 0.5f - 0.5f * 0.16f * aA, 1.0e-9f);
}

TEST (VoiceModulationState, DrawsSlowDriftThenWalksFromTheVoiceSeed)
{
    struct Case
    {
        const char* name;
        float slowDriftAmount;
        int routeSource, routeTarget;
        bool anyLayer, slowDriftMoves;
    };
    // Slow drift moves when its amount is set, when a route reads it or sets its amount, or when a
    // layer is in use (the last argument of beginModulationCall).
    const Case cases[] = {
        {"slow drift amount", 0.1f, 0, 0, false, true},
        {"nothing asks for it", 0.0f, 0, 0, false, false},
        {"a route from slow drift", 0.0f, matrixSource::slowOrganicDrift, matrixTarget::attack, false, true},
        {"a route to slow drift amount", 0.0f, matrixSource::velocity, matrixTarget::slowDriftAmount, false, true},
        {"a layer needs it", 0.0f, 0, 0, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An amount only when a route source is set; source 0 with amount 0 leaves slot 0
        // unlisted.
        auto patch = patchWithRoute (c.routeSource, c.routeTarget, c.routeSource != 0 ? 0.5f : 0.0f);
        patch.slowDriftAmount = c.slowDriftAmount;
        const auto frame = knownFrame();
        juce::Random random (4);
        PadVoice voice;
        voice.start (60, 1.0f, 48000.0, random, patch);
        // Zeroed, so after one step each value is its new target times its step.
        voice.slowDrift = voice.slowDriftTarget = 0.0f;
        voice.randomWalks.fill (0.0f);

        auto call = beginModulationCall (patch, frame, 48000.0, 0, c.anyLayer);
        EXPECT_EQ (call.slowDriftOn, c.slowDriftMoves);

        // The voice's seed is copied, to predict the draws stepVoiceModulation makes from it.
        auto seed = voice.noiseSeed;
        const auto first = nextBipolar (seed), second = nextBipolar (seed), third = nextBipolar (seed);
        stepVoiceModulation (voice, call, {}, patch, frame);

        // The walk step grows with the shaped sway: 0.0014 x shapedSway + 0.00055 per sample.
        const auto walkStep = 0.0014f * shapedSway (frame.sway) + 0.00055f;
        // When slow drift moves it takes the first draw and the walks take the next two; otherwise
        // the walks take the first two, and slow drift stays at 0.
        if (c.slowDriftMoves)
        {
            EXPECT_EQ (voice.slowDriftTarget, first);
            EXPECT_NEAR (voice.slowDrift, first * call.slowDriftStep, 1.0e-9f);
            EXPECT_EQ (voice.randomWalks[RandomWalkSlot::firstTarget], second);
            EXPECT_EQ (voice.randomWalks[RandomWalkSlot::secondTarget], third);
        }
        else
        {
            EXPECT_EQ (voice.slowDriftTarget, 0.0f);
            EXPECT_EQ (voice.slowDrift, 0.0f);
            EXPECT_EQ (voice.randomWalks[RandomWalkSlot::firstTarget], first);
            EXPECT_EQ (voice.randomWalks[RandomWalkSlot::secondTarget], second);
        }
        EXPECT_NEAR (voice.randomWalks[RandomWalkSlot::firstValue],
                     voice.randomWalks[RandomWalkSlot::firstTarget] * walkStep, 1.0e-9f);
    }

    auto patch = patchWithoutRoutes();
    patch.slowDriftAmount = 0.1f;
    // Amount 0.1 at 48 kHz gives a slow drift step of 0.000072 per sample.
    EXPECT_NEAR (beginModulationCall (patch, knownFrame(), 48000.0, 0, false).slowDriftStep, 0.000072f, 1.0e-9f);
}
} // namespace modulationTest
