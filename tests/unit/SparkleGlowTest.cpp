#include "engine/SparkleGlow.h"
#include "engine/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace corvessa;

namespace
{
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
    const auto length = (size_t) (seconds * sampleRate);
    Stereo s{std::vector<float> (length), std::vector<float> (length)};
    juce::Random random (3);

    for (size_t n = 0; n < length; ++n)
    {
        switch (kind)
        {
            case Signal::fullScaleSine:
                s.left[n] = (float) std::sin (juce::MathConstants<double>::twoPi * 3000.0 * (double) n / sampleRate);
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

bool runBlocks (SparkleGlowState& state, juce::uint32& noise, const SparkleGlowTargets& t, Stereo& audio,
                double sampleRate, int block = 512)
{
    auto ran = false;
    for (size_t start = 0; start < audio.left.size(); start += (size_t) block)
        ran |= processSparkleGlowBlock (state, noise, t, audio.left.data() + start, audio.right.data() + start,
                                        (int) juce::jmin ((size_t) block, audio.left.size() - start), sampleRate);
    return ran;
}

juce::uint32 stepsOf (juce::uint32 state, size_t steps)
{
    for (size_t n = 0; n < steps; ++n)
        nextXorshift (state);
    return state;
}

const SparkleGlowTargets everythingAtMaximum{1.0f, 1.0f, 1.0f, 0.42f, 1.0f, 1.0f, 1.0f, 0.48f};
} // namespace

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
        EXPECT_EQ (noise != seed, c.draws) << c.name;
    }
}

TEST (SparkleGlow, SwitchedOffItFadesThenClearsItself)
{
    auto state = preparedState (everythingAtMaximum);
    auto noise = seed;
    auto audio = makeSignal (Signal::noise, 48000.0, 0.3);
    runBlocks (state, noise, everythingAtMaximum, audio, 48000.0);

    auto off = everythingAtMaximum;
    off.sparkleMix = off.glowMix = 0.0f;
    auto fading = makeSignal (Signal::noise, 48000.0, 0.5);
    const auto dry = fading;
    ASSERT_TRUE (runBlocks (state, noise, off, fading, 48000.0));
    EXPECT_NE (fading.left[10], dry.left[10]) << "the tail fades, it does not stop";

    EXPECT_EQ (state.sparkleMix, 0.0f);
    EXPECT_EQ (state.glowMix, 0.0f);
    for (auto v : state.state)
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (state.phaseA, 0.0);
    EXPECT_DOUBLE_EQ (state.phaseB, 0.29 * juce::MathConstants<double>::pi);

    auto after = makeSignal (Signal::noise, 48000.0, 0.05);
    const auto untouched = after;
    EXPECT_FALSE (runBlocks (state, noise, off, after, 48000.0));
    EXPECT_EQ (after.left, untouched.left);
}
