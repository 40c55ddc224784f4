// The voice filters: the state-variable filter's response and its cutoff
// limit, the ladder's coefficients and stability, the ripple's bound, and how
// the filter section wires them by engine and mode.
#include "engine/dsp/FastMath.h"
#include "engine/voice/FilterSection.h"
#include "engine/voice/Filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace filterTest
{

using namespace corvessa;

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Gain in dB of `process` for a sine at `frequency`, measured after a settling second.
double gainDb (const std::function<float (float)>& process, double frequency, double sampleRate)
{
    const auto settle = (int) sampleRate, measure = (int) sampleRate / 2;
    double in = 0.0, out = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const auto x = (float) std::sin (twoPi * frequency * i / sampleRate);
        const auto y = process (x);
        if (i >= settle)
        {
            in += (double) x * x;
            out += (double) y * y;
        }
    }
    return 10.0 * std::log10 (out / in);
}

StateVariableFilter preparedFilter (double sampleRate)
{
    StateVariableFilter f;
    f.prepare ({sampleRate, 512, 1});
    return f;
}

// White noise of amplitude 1 from a fixed seed.
struct TestNoise
{
    juce::Random random{1234};
    float next() { return 2.0f * random.nextFloat() - 1.0f; }
};
} // namespace

//==============================================================================
TEST (StateVariableFilter, LowPassIsThreeDecibelsDownAtItsCutoff)
{
    constexpr double sr = 48000.0;
    auto f = preparedFilter (sr);
    setStateVariableFilter (f, 1000.0f, 0.70710678f, sr);
    const auto process = [&f] (float x) { return processStateVariable (f, x); };

    EXPECT_NEAR (gainDb (process, 1000.0, sr), -3.01, 0.1);
    EXPECT_NEAR (gainDb (process, 100.0, sr), 0.0, 0.1);
    EXPECT_LT (gainDb (process, 8000.0, sr), -30.0); // 12 dB per octave above
}

// A cutoff at or past half the sample rate makes the filter's tan turn over and
// its output blow up; the setter holds every request below 0.49 of the rate.
TEST (StateVariableFilter, CutoffsAboveTheLimitStayFinite)
{
    struct Case
    {
        double sampleRate;
        float requested;
        float used;
    };

    const Case cases[] = {
        {22050.0, 20000.0f, 0.49f * 22050.0f},
        {22050.0, 11025.0f, 0.49f * 22050.0f},
        {32000.0, 20000.0f, 0.49f * 32000.0f},
        {22050.0, 1.0e9f, 0.49f * 22050.0f},
        {22050.0, 5.0f, 20.0f},
        {44100.0, 20000.0f, 20000.0f}, // unchanged where it fits
        {48000.0, 20000.0f, 20000.0f},
        {192000.0, 20000.0f, 20000.0f},
    };

    for (const auto& c : cases)
    {
        auto f = preparedFilter (c.sampleRate);
        setStateVariableFilter (f, c.requested, 2.35f, c.sampleRate);
        EXPECT_FLOAT_EQ (f.getCutoffFrequency(), c.used) << c.requested << " Hz at " << c.sampleRate;

        TestNoise noise;
        float peak = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const auto y = processStateVariable (f, noise.next());
            ASSERT_TRUE (std::isfinite (y)) << c.requested << " Hz at " << c.sampleRate << ", sample " << i;
            peak = std::max (peak, std::abs (y));
        }
        EXPECT_LT (peak, 10.0f) << c.requested << " Hz at " << c.sampleRate;
    }
}

// The voice's own filter must sound exactly like the framework's state-variable
// filter it stands in for: every type, cutoffs from the floor to the 0.49 limit,
// resonances across the range, every sample rate, also while the cutoff and
// resonance move (set at once, or stored and applied at the next sample).
TEST (StateVariableFilter, SoundsExactlyLikeTheFrameworkFilter)
{
    using Type = StateVariableFilter::Type;

    struct Case
    {
        Type type;
        double sampleRate;
        float cutoff, resonance;
    };

    const Case cases[] = {
        {Type::lowpass, 48000.0, 1000.0f, 0.70710678f}, {Type::lowpass, 22050.0, 20000.0f, 2.35f},
        {Type::lowpass, 192000.0, 20.0f, 0.01f},        {Type::bandpass, 44100.0, 3200.0f, 0.16f},
        {Type::bandpass, 22050.0, 11025.0f, 1.65f},     {Type::highpass, 32000.0, 5.0f, 2.35f},
        {Type::highpass, 96000.0, 19000.0f, 0.7f},      {Type::highpass, 48000.0, 1.0e9f, 0.4f},
    };

    for (const auto& c : cases)
        for (const bool deferred : {false, true})
        {
            juce::dsp::StateVariableTPTFilter<float> framework;
            framework.prepare ({c.sampleRate, 512, 1});
            framework.setType (c.type);
            auto ours = preparedFilter (c.sampleRate);
            ours.setType (c.type);

            TestNoise noise;
            for (int i = 0; i < 4000; ++i)
            {
                // A new setting every 50 samples, sweeping down to a tenth and
                // the resonance up to double.
                if (i % 50 == 0)
                {
                    const auto step = (float) (i / 50) / 80.0f;
                    const auto cutoff = limitStateVariableCutoff (c.cutoff * (1.0f - 0.9f * step), c.sampleRate);
                    const auto resonance = c.resonance * (1.0f + step);
                    framework.setCutoffFrequency (cutoff);
                    framework.setResonance (resonance);
                    if (deferred)
                        deferStateVariableFilter (ours, cutoff, resonance, c.sampleRate);
                    else
                        setStateVariableFilter (ours, cutoff, resonance, c.sampleRate);
                }

                const auto x = noise.next();
                ASSERT_EQ (processStateVariable (ours, x), framework.processSample (0, x))
                    << "type " << (int) c.type << ", " << c.cutoff << " Hz, resonance " << c.resonance << " at "
                    << c.sampleRate << (deferred ? ", deferred" : "") << ", sample " << i;
            }
        }
}

// prepare clears the state and takes the new rate for the settings it holds,
// reset clears only the state.
TEST (StateVariableFilter, PrepareAndResetKeepTheSettings)
{
    auto f = preparedFilter (48000.0);
    f.setType (StateVariableFilter::Type::bandpass);
    setStateVariableFilter (f, 2000.0f, 1.2f, 48000.0);
    deferStateVariableFilter (f, 800.0f, 0.9f, 48000.0);
    f.prepare ({96000.0, 512, 1});
    EXPECT_FALSE (f.hasDeferredChange());

    juce::dsp::StateVariableTPTFilter<float> framework;
    framework.prepare ({96000.0, 512, 1});
    framework.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    framework.setCutoffFrequency (800.0f);
    framework.setResonance (0.9f);

    for (int i = 0; i < 200; ++i)
    {
        if (i == 100)
        {
            f.reset();
            framework.reset();
        }
        const auto x = i % 7 == 0 ? 1.0f : -0.25f;
        ASSERT_EQ (processStateVariable (f, x), framework.processSample (0, x)) << i;
    }
    EXPECT_EQ (f.getCutoffFrequency(), 800.0f);
    EXPECT_EQ (f.getResonance(), 0.9f);
    EXPECT_EQ (f.getType(), StateVariableFilter::Type::bandpass);
}

//==============================================================================
TEST (Ladder, CoefficientsAndTheirCache)
{
    struct Case
    {
        double sampleRate;
        float cutoff, resonance;
        float usedCutoff, feedback;
    };

    const Case cases[] = {
        {44100.0, 1000.0f, 2.0f, 1000.0f, 2.56f}, // full resonance
        {44100.0, 1000.0f, 0.01f, 1000.0f, 0.0f}, // none
        {44100.0, 1000.0f, 5.0f, 1000.0f, 2.56f}, // resonance held to 2
        {44100.0, 30000.0f, 0.5f, 19500.0f, 2.56f * std::pow (0.49f / 1.99f, 1.15f)},
        {22050.0, 30000.0f, 0.5f, 9922.5f, 2.56f * std::pow (0.49f / 1.99f, 1.15f)},
        {44100.0, 5.0f, 0.5f, 20.0f, 2.56f * std::pow (0.49f / 1.99f, 1.15f)},
    };

    for (const auto& c : cases)
    {
        PadVoice v;
        processTambrelLadderSample (v, 0.1f, c.cutoff, c.resonance, 0, c.sampleRate);
        EXPECT_FLOAT_EQ (v.ladderCacheKeys[0], c.usedCutoff) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (v.ladderCoefficients[2], c.feedback, 1.0e-5f) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (v.ladderCoefficients[0], 1.0 - std::exp (-twoPi * 1.08 * c.usedCutoff / c.sampleRate), 1.0e-6);
        EXPECT_EQ (v.ladderCacheKeys[1], -1.0f); // set 1 untouched
    }

    // Small moves reuse the set for 8 samples; a large one recomputes at once.
    PadVoice v;
    processTambrelLadderSample (v, 0.1f, 1000.0f, 1.0f, 1, 48000.0);
    for (int i = 0; i < 8; ++i)
        processTambrelLadderSample (v, 0.1f, 1005.0f, 1.0f, 1, 48000.0);
    EXPECT_EQ (v.ladderCacheKeys[1], 1000.0f);
    processTambrelLadderSample (v, 0.1f, 1005.0f, 1.0f, 1, 48000.0);
    EXPECT_EQ (v.ladderCacheKeys[1], 1005.0f);
    processTambrelLadderSample (v, 0.1f, 1200.0f, 1.0f, 1, 48000.0);
    EXPECT_EQ (v.ladderCacheKeys[1], 1200.0f);
}

// Near the top of its range, with a high resonance, the ladder's one-sample
// feedback used to run away at half the sample rate: bursts up to 64 and a
// reset, thousands of times a second. It must now stay finite, bounded and
// never hit its runaway guard.
TEST (Ladder, StaysBoundedAtHighResonanceEverywhere)
{
    for (const double sr : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (const float cutoff : {200.0f, 2000.0f, 8000.0f, 12000.0f, 19500.0f, 30000.0f})
            for (const float resonance : {1.0f, 1.5f, 2.0f})
                for (const bool noiseInput : {false, true})
                {
                    PadVoice v;
                    TestNoise noise;
                    float peak = 0.0f;
                    for (int i = 0; i < (int) (0.5 * sr); ++i)
                    {
                        const auto x = noiseInput ? noise.next() : (float) std::sin (twoPi * 440.0 * i / sr);
                        const auto y = processTambrelLadderSample (v, x, cutoff, resonance, 0, sr);
                        ASSERT_TRUE (std::isfinite (y));
                        peak = std::max (peak, std::abs (y));
                    }
                    EXPECT_LT (peak, noiseInput ? 5.0f : 1.5f) << cutoff << " Hz, resonance " << resonance << " at "
                                                               << sr << (noiseInput ? ", noise" : ", sine");
                }
}

TEST (Ladder, ResetsItselfOnARunawayInput)
{
    PadVoice v;
    v.ladderStages = {1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f};
    EXPECT_EQ (processTambrelLadderSample (v, std::numeric_limits<float>::infinity(), 1000.0f, 1.0f, 0, 48000.0), 0.0f);
    EXPECT_EQ (v.ladderStages, (std::array<float, 4>{}));
    EXPECT_TRUE (std::isfinite (processTambrelLadderSample (v, 0.5f, 1000.0f, 1.0f, 0, 48000.0)));
}

// The filter section multiplies by the drive curves' normalisers, worked out
// once per drive; the curves must shape like the library's tanh at every
// drive, from a whisper to far into the curve's flat top, with the stages
// switched off below their thresholds.
TEST (DriveCurves, NormalisedCurvesShapeLikeTheLibrary)
{
    for (const float drive : {0.0f, 0.00012f, 0.0002f, 0.35f, 1.0f})
        for (const float x : {-50.0f, -8.5f, -1.0f, -0.01f, 0.0f, 1.0e-6f, 0.2f, 0.99f, 4.0f, 9.5f})
        {
            const auto curves = makeDriveCurves (drive);
            const auto fastPre = driveStage (x, curves);
            const auto fastPost = postSaturationStage (x, curves);

            EngineMath::reference = true;
            const auto pre = driveStage (x, drive);
            const auto post = postSaturationStage (x, drive);
            EngineMath::reference = false;

            const auto tolerance = 1.0e-6f * std::max (1.0f, std::abs (x));
            EXPECT_NEAR (fastPre, pre, tolerance) << "drive " << drive << ", x " << x;
            EXPECT_NEAR (fastPost, post, tolerance) << "drive " << drive << ", x " << x;
        }
}

TEST (RippleStage, OutputStaysWithinThree)
{
    std::array<float, 5> states{};
    for (int i = 0; i < 2000; ++i)
    {
        const auto x = (i % 2 == 0 ? 1.0f : -1.0f) * 50.0f;
        const auto y = processRippleStage (states, x, 20000.0f, 0.88f, 0.16f, 1.0f);
        ASSERT_LE (std::abs (y), 3.0f) << i;
    }
}

//==============================================================================
// The filter section by engine and mode, on a voice with prepared filters.
class FilterSectionTest : public ::testing::Test
{
protected:
    static constexpr double sr = 48000.0;
    PresetData patch;
    MacroFrame frame;
    PadVoice voice;
    VoiceModulation vm;
    SharedModulation shared;

    void SetUp() override
    {
        for (auto* f : {&voice.filterA, &voice.filterB})
        {
            f->prepare ({sr, 512, 1});
            f->setCutoffFrequency (500.0f);
        }
        voice.smoothedCutoff = 500.0f;
        voice.smoothedResonance = 0.7f;
    }

    // Output level of a 5 kHz sine through the section, relative to its input.
    double gainAt5k (int mode, float drive = 0.0f)
    {
        frame.driveAmount = drive;
        vm.drive = drive;
        const auto call = makeFilterSectionCall (patch, frame, mode, sr);
        return gainDb ([&] (float x) { return processFilterSection (voice, x, call, vm, shared, true); }, 5000.0, sr);
    }
};

TEST_F (FilterSectionTest, BypassLeavesOnlyTheDriveInFullAndNothingInTheSavers)
{
    patch.filterBypass = true;
    EXPECT_NEAR (gainAt5k (3), 0.0, 1.0e-6);        // saver: untouched
    EXPECT_NEAR (gainAt5k (0), 0.0, 1.0e-6);        // Full, no drive: untouched
    EXPECT_GT (std::abs (gainAt5k (0, 1.0f)), 0.1); // Full with drive: shaped

    patch.filterBypass = false;
    EXPECT_LT (gainAt5k (3), -30.0); // the saver filter at 500 Hz
}

// A saver voice is one plain sine: its one filter runs only as a low-pass (the
// ladder model's voice filters are low-pass whatever the mode), so a high-pass
// or band-pass patch does not take the sine away.
TEST_F (FilterSectionTest, SaverFilterRunsOnlyAsALowPass)
{
    using Type = StateVariableFilter::Type;
    struct Case
    {
        const char* name;
        int model, mode;
        Type type; // what the patch sync gives the voice filters
        bool filtered;
    };
    const Case cases[] = {
        {"SVF low-pass", 0, 0, Type::lowpass, true},
        {"SVF band-pass", 0, 1, Type::bandpass, false},
        {"SVF high-pass", 0, 2, Type::highpass, false},
        {"ladder, high-pass mode", 1, 2, Type::lowpass, true},
    };
    for (const auto& c : cases)
        for (const int mode : {2, 3})
        {
            patch.filterModel = c.model;
            patch.filterMode = c.mode;
            voice.filterA.setType (c.type);
            voice.filterA.reset();
            if (c.filtered)
                EXPECT_LT (gainAt5k (mode), -30.0) << c.name << ", mode " << mode;
            else
                EXPECT_NEAR (gainAt5k (mode), 0.0, 1.0e-6) << c.name << ", mode " << mode;
        }
}

TEST_F (FilterSectionTest, EachMorphStageFiltersWhenOn)
{
    patch.filter1Mode = 0;
    patch.filter2Mode = 0;
    patch.filter3Mode = 0;
    EXPECT_NEAR (gainAt5k (0), 0.0, 1.0e-6); // everything off passes

    struct Case
    {
        int filter1, filter2, filter3;
    };
    for (const auto& c : {Case{1, 0, 0}, Case{2, 0, 0}, Case{0, 1, 0}, Case{0, 0, 2}})
    {
        patch.filter1Mode = c.filter1;
        patch.filter2Mode = c.filter2;
        patch.filter3Mode = c.filter3;
        voice.smoothedCutoff = 500.0f;
        EXPECT_LT (gainAt5k (0), -20.0) << c.filter1 << c.filter2 << c.filter3;
    }
}

TEST_F (FilterSectionTest, ClassicEngineRunsItsModel)
{
    frame.classic = true;
    patch.filterModel = 1; // ladder, without touching the state-variable filters
    voice.filterA.setCutoffFrequency (20000.0f);
    EXPECT_LT (gainAt5k (0), -20.0);

    patch.filterModel = 0;
    patch.filterSlope = 0;
    voice.filterA.setCutoffFrequency (500.0f);
    const auto twelve = gainAt5k (0);
    patch.filterSlope = 1;
    const auto twentyFour = gainAt5k (0);
    EXPECT_LT (twentyFour, twelve - 20.0); // the second filter in a row
}

// The ripple path of the morph engine never uses filterA, so the update block
// only stores its settings. A switch to a saver mode, which runs filterA with
// no update block, must hear it at the last smoothed cutoff and resonance.
TEST_F (FilterSectionTest, SaverHearsTheCutoffTheUpdateBlockLeftInAnUnusedFilter)
{
    patch.filter1Mode = 3;
    patch.filter2Mode = 0;
    patch.filter3Mode = 0;
    patch.cutoff = 9000.0f;
    patch.resonance = 0.9f;
    const auto full = makeFilterSectionCall (patch, frame, 0, sr);
    const auto saver = makeFilterSectionCall (patch, frame, 2, sr);

    for (int i = 0; i < 300; ++i)
    {
        runVoiceUpdateBlock (voice, full, vm, shared, 0.0, 1);
        processFilterSection (voice, 0.0f, full, vm, shared, true);
    }
    ASSERT_GT (voice.smoothedCutoff, 2000.0f); // well away from the 500 Hz it started at

    StateVariableFilter expected;
    expected.prepare ({sr, 512, 1});
    expected.setCutoffFrequency (voice.smoothedCutoff);
    expected.setResonance (voice.smoothedResonance);

    TestNoise noise;
    for (int i = 0; i < 500; ++i)
    {
        const auto x = noise.next();
        ASSERT_EQ (processFilterSection (voice, x, saver, vm, shared, false), expected.processSample (x)) << i;
    }
}

//==============================================================================
class FilterTargetsTest : public FilterSectionTest
{
protected:
    FilterSectionCall call = makeFilterSectionCall (patch, frame, 0, sr);

    float cutoffFor (int note)
    {
        voice.note = note;
        return computeFilterTargets (voice, call, vm, shared, 0.0).cutoff;
    }
};

TEST_F (FilterTargetsTest, KeyTrackingFollowsTheNote)
{
    for (const float track : {0.0f, 0.5f, 1.0f})
    {
        vm.filterKeyTrack = track;
        EXPECT_NEAR (cutoffFor (72) / cutoffFor (60), std::exp2 (track), 1.0e-4) << track;
        EXPECT_NEAR (cutoffFor (36) / cutoffFor (60), std::exp2 (-2.0f * track), 1.0e-4) << track;
    }
}

TEST_F (FilterTargetsTest, CutoffModulationIsHeldBetweenPointFortyFiveAndOnePointEightFive)
{
    vm.cutoffModulation = 0.0f;
    const auto plain = cutoffFor (60);
    for (const auto& [m, factor] : {std::pair{-1.0f, 0.45f}, std::pair{1.0f, 1.85f}, std::pair{0.5f, 1.425f}})
    {
        vm.cutoffModulation = 0.85f * m;
        EXPECT_NEAR (cutoffFor (60) / plain, factor, 1.0e-5) << m;
    }
}

// Key tracking, the envelope and modulation can ask for any cutoff; the voice's
// filters still get one below 0.49 of the rate and stay finite.
TEST_F (FilterTargetsTest, UpdateBlockKeepsTheVoiceFiltersBelowTheLimit)
{
    for (const double rate : {22050.0, 32000.0, 44100.0})
    {
        for (auto* f : {&voice.filterA, &voice.filterB})
            f->prepare ({rate, 512, 1});

        patch.cutoff = 20000.0f;
        patch.filterModel = 0;
        patch.filterSlope = 1;
        frame.classic = true;
        vm.filterKeyTrack = 1.0f;
        vm.filterEnvAmount = 1.5f;
        voice.envelopeLevels[EnvelopeSlot::filter] = 1.0f;
        voice.note = 120;
        voice.smoothedCutoff = 20000.0f;
        const auto c = makeFilterSectionCall (patch, frame, 0, rate);

        TestNoise noise;
        for (int i = 0; i < 4000; ++i)
        {
            runVoiceUpdateBlock (voice, c, vm, shared, 0.0, 1);
            const auto y = processFilterSection (voice, noise.next(), c, vm, shared, true);
            ASSERT_TRUE (std::isfinite (y)) << rate << ", sample " << i;
        }

        EXPECT_EQ (voice.smoothedCutoff, 20000.0f);
        EXPECT_FLOAT_EQ (voice.filterA.getCutoffFrequency(), (float) std::min (20000.0, 0.49 * rate)) << rate;
        EXPECT_FLOAT_EQ (voice.filterB.getCutoffFrequency(), (float) std::min (20000.0, 0.49 * rate)) << rate;
    }
}
} // namespace filterTest
