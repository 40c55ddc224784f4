/*
 * Drives the sparkle-and-glow stage through processSparkleGlowBlock one block at a time, passing a
 * state, targets and a noise word shared with the caller, and checks what comes back. The helpers
 * make stereo test signals, build the state that prepare would leave, and cut a signal into
 * 512-sample blocks. The tests compare the output over silence with a sample-by-sample model. They
 * also check that zero mixes leave the audio and the noise word untouched, that full settings stay
 * finite within ±1, which part draws noise, and that a switched-off stage fades and then resets
 * itself. Because the noise word is checked against a counted number of xorshift steps, every test
 * starts it from the same seed.
 */
#include "engine/effects/SparkleGlow.h"
#include "engine/voice/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace sparkleGlowTest
{

using namespace corvessa;

namespace
{
// Every test starts its noise word here, so stepsOf and the silence model can count the draws from
// a known start.
constexpr juce::uint32 seed = pingSeedConstant;

struct Stereo
{
    std::vector<float> left, right;
};

enum class Signal
{
    fullScaleSine,
    noise,
    fullScaleDc
};

Stereo makeSignal (Signal kind, double sampleRate, double seconds)
{
    // The length truncates toward zero: 0.02 s at 48000 Hz gives 960 samples, which runBlocks cuts
    // into blocks of 512 and 448.
    const auto length = (size_t) (seconds * sampleRate);
    Stereo s{std::vector<float> (length), std::vector<float> (length)};
    // A fixed seed makes the noise signal the same on every run, apart from the noise word under
    // test.
    juce::Random random (3);

    for (size_t n = 0; n < length; ++n)
    {
        switch (kind)
        {
            case Signal::fullScaleSine:
                s.left[n] = (float) std::sin (juce::MathConstants<double>::twoPi * 3000.0 * (double) n / sampleRate);
                // The right side is the left inverted, so the two channels differ everywhere the
                // sine is not zero.
                s.right[n] = -s.left[n];
                break;
            case Signal::noise:
                s.left[n] = 2.0f * random.nextFloat() - 1.0f;
                s.right[n] = 2.0f * random.nextFloat() - 1.0f;
                break;
            case Signal::fullScaleDc:
                s.left[n] = s.right[n] = 1.0f;
                break;
        }
    }
    return s;
}

// The state prepare leaves: smoothed settings at the targets, mixes at 0,
// filters cleared, shimmer phases 0 and 0.29 pi.
SparkleGlowState preparedState (const SparkleGlowTargets& t)
{
    SparkleGlowState s;
    s.sparkleAmount = t.sparkle;
    s.sparkleColor = t.color;
    s.sparkleMotion = t.motion;
    s.glowAmount = t.glow;
    s.glowWarmth = t.warmth;
    s.glowBloom = t.bloom;
    s.phaseB = 0.29 * juce::MathConstants<double>::pi;
    return s;
}

// Returns true if any block's call returned true, and the tests read false as the stage having
// left the block alone. The last block is whatever remains: 4800 samples, for example, give nine
// blocks of 512 and one of 192.
bool runBlocks (SparkleGlowState& state, juce::uint32& noise, const SparkleGlowTargets& t, Stereo& audio,
                double sampleRate, int block = 512)
{
    auto ran = false;
    for (size_t start = 0; start < audio.left.size(); start += (size_t) block)
        ran |= processSparkleGlowBlock (state, noise, t, audio.left.data() + start, audio.right.data() + start,
                                        (int) juce::jmin ((size_t) block, audio.left.size() - start), sampleRate);
    return ran;
}

// Gives the noise word after the given number of draws from state, so a test can check how many
// times the stage drew.
juce::uint32 stepsOf (juce::uint32 state, size_t steps)
{
    for (size_t n = 0; n < steps; ++n)
        nextXorshift (state);
    return state;
}

// Every target is at 1 except the two mixes, 0.42 for sparkle and 0.48 for glow, in the field
// order that the silence test's targets spell out.
const SparkleGlowTargets everythingAtMaximum{1.0f, 1.0f, 1.0f, 0.42f, 1.0f, 1.0f, 1.0f, 0.48f};
} // namespace

// Over silence the sparkle plays only its breath of noise: one draw r a sample,
// n = 0.0022 r S^2, the left side hearing +n and the right -n, each through
// tanh(n (1.18 + 1.26 S + 0.44 C)), 0.54 of it (no motion) into the first
// low-pass at 6200 + 13500 C Hz, scaled by (0.42 + 0.36 S)(0.58 + 0.22 C) and
// mixed in at sm under the stage's soft limiter tanh(1.04 x) / (1 + 0.18 sm).
TEST (SparkleGlow, OverSilenceTheSparkleBreathesItsNoiseAtItsStatedLevel)
{
    constexpr double sr = 48000.0;
    struct Case
    {
        float sparkle, color, mix;
    };
    const Case cases[] = {{1.0f, 0.5f, 0.42f}, {0.6f, 1.0f, 0.3f}, {0.3f, 0.0f, 0.2f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "sparkle " << c.sparkle << ", color " << c.color);
        const SparkleGlowTargets targets{c.sparkle, c.color, 0.0f, c.mix, 0.0f, 0.5f, 0.5f, 0.0f};
        auto state = preparedState (targets);
        // preparedState leaves the mix at 0, so without this the output would glide up and no
        // longer match the model's fixed sm.
        state.sparkleMix = c.mix; // settled: nothing glides
        auto noise = seed;
        // The DC signal is zeroed at once, leaving 960 samples of silence on each side.
        auto audio = makeSignal (Signal::fullScaleDc, sr, 0.02);
        std::fill (audio.left.begin(), audio.left.end(), 0.0f);
        std::fill (audio.right.begin(), audio.right.end(), 0.0f);
        // With the sparkle mix above 0, the stage runs even though its input is silent.
        ASSERT_TRUE (runBlocks (state, noise, targets, audio, sr));

        auto draws = seed;
        const auto S = c.sparkle, C = c.color, sm = c.mix;
        // This is the one-pole coefficient of the first low-pass. At C = 0.5 the corner is 12950
        // Hz, 2π·12950/48000 ≈ 1.695, so cC1 ≈ 1 − 0.184 ≈ 0.816.
        const auto cC1 = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * (6200.0 + 13500.0 * C) / sr));
        float aL = 0.0f, aR = 0.0f, loudest = 0.0f;
        std::vector<float> left (audio.left.size()), right (audio.left.size());
        for (size_t n = 0; n < audio.left.size(); ++n)
        {
            // The model repeats the 32-bit xorshift step with shifts 13, 17 and 5. The final
            // EXPECT_EQ then proves the stage made the same number of steps, one per sample.
            draws ^= draws << 13;
            draws ^= draws >> 17;
            draws ^= draws << 5;
            // The low 24 bits map onto −1..1: 0 gives −1 and 16777215 gives 1.
            const auto r = (float) (draws & 0xFFFFFFu) / 8388607.5f - 1.0f;
            const auto breath = 0.0022f * r * S * S;
            const auto drive = 1.18f + 1.26f * S + 0.44f * C;
            aL += (0.54f * std::tanh (breath * drive) - aL) * cC1;
            aR += (0.54f * std::tanh (-breath * drive) - aR) * cC1;
            // At S = 1 and C = 0.5 this is 0.78 × 0.69 ≈ 0.538.
            const auto gain = (0.42f + 0.36f * S) * (0.58f + 0.22f * C);
            left[n] = std::tanh (1.04f * sm * gain * aL) / (1.0f + 0.18f * sm);
            right[n] = std::tanh (1.04f * sm * gain * aR) / (1.0f + 0.18f * sm);
            loudest = std::max (loudest, std::abs (left[n]));
        }

        // Makes sure the model is not silent, since the tolerance below scales with its peak.
        ASSERT_GT (loudest, 1.0e-7f);
        for (size_t n = 0; n < audio.left.size(); ++n)
        {
            // The tolerance is 0.2 % of the loudest model sample, so it follows the tiny level of
            // the breath.
            ASSERT_NEAR (audio.left[n], left[n], 2.0e-3f * loudest) << n;
            ASSERT_NEAR (audio.right[n], right[n], 2.0e-3f * loudest) << n;
        }
        EXPECT_EQ (noise, draws);
    }
}

// With both mixes at 0, the stage must return false, leave the noise signal bit-exact and make no
// draw.
TEST (SparkleGlow, OffLeavesTheSignalAndTheSharedGeneratorAlone)
{
    auto targets = everythingAtMaximum;
    targets.sparkleMix = targets.glowMix = 0.0f;
    auto state = preparedState (targets);
    auto noise = seed;

    auto audio = makeSignal (Signal::noise, 48000.0, 0.1);
    const auto dry = audio;
    EXPECT_FALSE (runBlocks (state, noise, targets, audio, 48000.0));
    EXPECT_EQ (audio.left, dry.left);
    EXPECT_EQ (audio.right, dry.right);
    EXPECT_EQ (noise, seed) << "no draw while idle: the renderer's pings keep their sequence";
}

TEST (SparkleGlow, AtMaximumAmountsStaysFiniteAndBounded)
{
    struct Case
    {
        double sampleRate;
        Signal signal;
    };

    // Sample rates from 22050 to 192000 Hz move every filter corner relative to Nyquist.
    const Case cases[] = {
        {48000.0, Signal::fullScaleSine}, {48000.0, Signal::noise},  {48000.0, Signal::fullScaleDc},
        {22050.0, Signal::noise},         {192000.0, Signal::noise}, {192000.0, Signal::fullScaleSine},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, signal " + juce::String ((int) c.signal));
        auto state = preparedState (everythingAtMaximum);
        auto noise = seed;
        auto audio = makeSignal (c.signal, c.sampleRate, 0.5);
        const auto dry = audio;

        ASSERT_TRUE (runBlocks (state, noise, everythingAtMaximum, audio, c.sampleRate));

        auto changed = false;
        for (size_t n = 0; n < audio.left.size(); ++n)
            for (auto [out, in] : {std::pair (audio.left[n], dry.left[n]), std::pair (audio.right[n], dry.right[n])})
            {
                ASSERT_TRUE (std::isfinite (out)) << n;
                ASSERT_LE (std::abs (out), 1.0f) << n; // the closing soft limiter
                // At least one sample must differ, so that a stage that did nothing cannot meet
                // the bound.
                changed |= out != in;
            }
        EXPECT_TRUE (changed);
        EXPECT_EQ (noise, stepsOf (seed, audio.left.size())) << "one noise draw per sample, shared by both sides";
    }
}

TEST (SparkleGlow, PartsRunOnlyWhileTheyCanBeHeard)
{
    struct Case
    {
        const char* name;
        SparkleGlowTargets targets;
        bool draws; // the sparkle part runs
    };

    // A glow with zero sparkle amount and zero sparkle mix runs without drawing, while a sparkle
    // mix above 0 draws even at sparkle amount 0.
    const Case cases[] = {
        {"glow alone", {0.0f, 0.5f, 0.5f, 0.0f, 0.6f, 0.5f, 0.5f, 0.4f}, false},
        {"sparkle alone", {0.6f, 0.5f, 0.5f, 0.3f, 0.0f, 0.5f, 0.5f, 0.0f}, true},
        {"sparkle at amount 0 with its mix up: still faint", {0.0f, 0.5f, 0.5f, 0.2f, 0.0f, 0.5f, 0.5f, 0.0f}, true},
    };

    for (const auto& c : cases)
    {
        auto state = preparedState (c.targets);
        auto noise = seed;
        auto audio = makeSignal (Signal::noise, 48000.0, 0.05);
        EXPECT_TRUE (runBlocks (state, noise, c.targets, audio, 48000.0)) << c.name;
        // The noise word moves only if the sparkle part drew at least once.
        EXPECT_EQ (noise != seed, c.draws) << c.name;
    }
}

TEST (SparkleGlow, SwitchedOffItFadesThenClearsItself)
{
    auto state = preparedState (everythingAtMaximum);
    auto noise = seed;
    auto audio = makeSignal (Signal::noise, 48000.0, 0.3);
    // 0.3 s at full settings fills the filters and moves the phases, so the reset below has
    // something to clear.
    runBlocks (state, noise, everythingAtMaximum, audio, 48000.0);

    auto off = everythingAtMaximum;
    off.sparkleMix = off.glowMix = 0.0f;
    auto fading = makeSignal (Signal::noise, 48000.0, 0.5);
    const auto dry = fading;
    // The off pass still runs, because the mixes glide down from their last values rather than
    // jumping to 0.
    ASSERT_TRUE (runBlocks (state, noise, off, fading, 48000.0));
    EXPECT_NE (fading.left[10], dry.left[10]) << "the tail fades, it does not stop";

    // After 0.5 s both mixes have reached exactly 0, and the stage has zeroed every filter value
    // and put the shimmer phases back where preparedState puts them.
    EXPECT_EQ (state.sparkleMix, 0.0f);
    EXPECT_EQ (state.glowMix, 0.0f);
    for (auto v : state.state)
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (state.phaseA, 0.0);
    EXPECT_DOUBLE_EQ (state.phaseB, 0.29 * juce::MathConstants<double>::pi);

    auto after = makeSignal (Signal::noise, 48000.0, 0.05);
    const auto untouched = after;
    // Once the stage has cleared itself, another block is a bypass: it returns false and leaves
    // the audio untouched.
    EXPECT_FALSE (runBlocks (state, noise, off, after, 48000.0));
    EXPECT_EQ (after.left, untouched.left);
}
} // namespace sparkleGlowTest
