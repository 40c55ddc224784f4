/*
 * Tests the stereo dimension stage: the fractional delay-tap reader and the block processor.
 * Helpers build a mono sine on both channels and a state that matches what prepare leaves. They
 * feed the sine through processDimensionBlock in 512-sample blocks, then measure width (RMS of
 * left minus right), clicks (largest step between neighbouring samples) and bursts (peak). The
 * tests check tap positions with wrapping and clamping, smooth bounded widening across rates and
 * settings, a first tap whose sweep passes zero, and switching off: fade, emptied lines, then
 * idle.
 */
#include "engine/Dimension.h"
#include "engine/DelayTap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace corvessa;

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

// The same sine on both sides: any difference between them is the stage's width.
Stereo monoSine (double sampleRate, double seconds, double hz = 220.0, float level = 0.5f)
{
    // The length truncates toward zero: one second at 48 kHz gives 48000 samples.
    const auto length = (size_t) (seconds * sampleRate);
    Stereo s{std::vector<float> (length), std::vector<float> (length)};
    for (size_t n = 0; n < length; ++n)
        s.left[n] = s.right[n] =
            level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / sampleRate);
    return s;
}

// The state prepare leaves: lines of int(0.09 sr) + 8 samples (or four blocks of
// 512), smoothed settings at the targets, the mix faded in from 0.
DimensionState preparedState (double sampleRate, const DimensionTargets& t)
{
    DimensionState s;
    // At 48 kHz this is 4320 + 8 = 4328 samples; at 22050 Hz, int(1984.5) + 8 = 1992 is under
    // 2048, so the floor of four 512 blocks wins.
    const auto length = (size_t) juce::jmax ((int) (0.09 * sampleRate) + 8, 4 * 512);
    s.bufferA.assign (length, 0.0f);
    s.bufferB.assign (length, 0.0f);
    s.phaseB = 0.61 * juce::MathConstants<double>::pi;
    // The smoothed settings start at their targets, so the tests see no glide toward them.
    s.smoothedRate = t.rate;
    s.smoothedDepth = t.depth;
    s.smoothedSpread = t.spread;
    s.smoothedTone = t.tone;
    return s;
}

// Returns true if any block reported work. The last block may be short: 48000 samples make 93 full
// blocks and one of 384.
bool runBlocks (DimensionState& state, const DimensionTargets& t, Stereo& audio, double sampleRate, int block = 512)
{
    auto ran = false;
    for (size_t start = 0; start < audio.left.size(); start += (size_t) block)
        ran |= processDimensionBlock (state, t, audio.left.data() + start, audio.right.data() + start,
                                      (int) juce::jmin ((size_t) block, audio.left.size() - start), sampleRate);
    return ran;
}

// Skips the first samples before averaging. The caller must pass from below the length, or the
// division is by zero.
double rmsDifference (const Stereo& s, size_t from)
{
    double sum = 0.0;
    for (auto n = from; n < s.left.size(); ++n)
        sum += juce::square ((double) s.left[n] - s.right[n]);
    return std::sqrt (sum / (double) (s.left.size() - from));
}

// For the 0.5-level 220 Hz sine at 48 kHz the dry step is about 0.5 · 2π · 220 / 48000 ≈ 0.0144.
float largestStep (const std::vector<float>& x)
{
    auto step = 0.0f;
    for (size_t n = 1; n < x.size(); ++n)
        step = juce::jmax (step, std::abs (x[n] - x[n - 1]));
    return step;
}

float peak (const std::vector<float>& x)
{
    auto p = 0.0f;
    for (auto v : x)
        p = juce::jmax (p, std::abs (v));
    return p;
}
} // namespace

TEST (DimensionTaps, ReadBehindTheWriteIndexNeverBelowOneSample)
{
    // A line of 16 samples holding its own indices, about to write slot 5: slot
    // 4 is the newest sample, slot 5 the oldest. At 1 kHz one millisecond is one
    // sample.
    std::vector<float> line (16);
    std::iota (line.begin(), line.end(), 0.0f);

    struct Case
    {
        const char* name;
        int writeIndex;
        float delayMs;
        float expected;
    };

    // Each case gives the write index, the delay in ms and the expected value. Tracing them: 5 − 6
    // = −1 wraps to 15, and 5 − 20 = −15 wraps to 1. A delay of 5.5 lands halfway between 15 and
    // 0, which reads 7.5. Anything under one sample reads the newest slot, which is writeIndex − 1
    // wrapped.
    const Case cases[] = {
        {"whole samples", 5, 2.0f, 3.0f},
        {"between two samples", 5, 2.5f, 2.5f},
        {"the newest sample", 5, 1.0f, 4.0f},
        {"behind the start, wrapped to the end", 5, 6.0f, 15.0f},
        {"between the last slot and the first", 5, 5.5f, 7.5f},
        {"longer than the line, wrapped again", 5, 20.0f, 1.0f},
        {"under one sample: held at the newest", 5, 0.5f, 4.0f},
        {"zero: held at the newest", 5, 0.0f, 4.0f},
        {"negative: held at the newest, not the oldest", 5, -1.35f, 4.0f},
        {"deeply negative", 5, -400.0f, 4.0f},
        {"held at one sample from the line's start", 0, -1.0f, 15.0f},
    };

    // The 1000 Hz rate makes each millisecond one sample, so the expected values are slot indices.
    for (const auto& c : cases)
        EXPECT_NEAR (readDelayTap (line.data(), (int) line.size(), c.writeIndex, c.delayMs, 1000.0f), c.expected,
                     1.0e-4f)
            << c.name;
}

TEST (Dimension, WidensAMonoSineIntoSmoothBoundedStereo)
{
    struct Case
    {
        double sampleRate;
        DimensionTargets targets; // rate, depth, spread, tone, mix, amount
    };

    const Case cases[] = {
        {48000.0, {0.18f, 0.44f, 0.72f, 0.62f, 0.62f, 1.0f}}, {48000.0, {1.2f, 1.0f, 1.0f, 1.0f, 0.62f, 1.0f}},
        {48000.0, {0.01f, 0.0f, 0.5f, 0.0f, 0.62f, 1.0f}}, // depth 0: the taps still sway by 0.35 ms
        {22050.0, {1.2f, 1.0f, 1.0f, 1.0f, 0.62f, 1.0f}},     {192000.0, {1.2f, 1.0f, 1.0f, 1.0f, 0.62f, 1.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, rate " + juce::String (c.targets.rate) + ", spread " +
                      juce::String (c.targets.spread));
        auto state = preparedState (c.sampleRate, c.targets);
        auto audio = monoSine (c.sampleRate, 1.0);
        const auto dryStep = largestStep (audio.left);

        ASSERT_TRUE (runBlocks (state, c.targets, audio, c.sampleRate));

        // The first 0.3 s is skipped so that the mix fading in from 0 does not lower the width
        // measure.
        EXPECT_GT (rmsDifference (audio, (size_t) (0.3 * c.sampleRate)), 0.05) << "left and right differ";
        for (const auto* side : {&audio.left, &audio.right})
        {
            // The bound is 1.5 times the dry level of 0.5.
            EXPECT_LT (peak (*side), 0.75f);
            // Any jump over twice the dry step, about 0.029 at 48 kHz, counts as a click.
            EXPECT_LT (largestStep (*side), 2.0f * dryStep);
        }
    }
}

TEST (Dimension, FirstTapStaysSmoothWhenItsSweepReachesBelowZero)
{
    // With little spread the first tap sits 4.8 ms back and sweeps by up to
    // 6.15 ms: past about 0.77 depth it would reach ahead of the write index.
    PresetData pad;
    pad.dimensionRate = 1.2f;
    pad.dimensionSpread = 0.0f;

    struct Case
    {
        const char* name;
        float depth;
        float depthRoute; // modulation value of Dimension Depth
        float spread;
    };

    const Case cases[] = {
        {"full depth, no spread", 1.0f, 0.0f, 0.0f},
        {"depth 0.8", 0.8f, 0.0f, 0.0f},
        {"a route pushes depth 0.7 to the top", 0.7f, 1.0f, 0.0f},
        {"a little spread", 1.0f, 0.0f, 0.02f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pad.dimensionDepth = c.depth;
        pad.dimensionSpread = c.spread;

        EffectFrame frame;
        frame.dimensionAmount = 1.0f;
        frame.dimensionMix = 0.62f;
        // Route values are stored at the target's offset from firstEffectTarget.
        frame.modulation.values[(size_t) (EffectTarget::dimensionDepth - firstEffectTarget)] = c.depthRoute;
        const auto targets = makeDimensionTargets (pad, frame);
        // This guards that each case really sweeps past zero. Full depth gives 0.35 + 5.8 = 6.15 ≥
        // 4.8. Depth 0.8 gives 4.99 ≥ 4.8. Spread 0.02 raises the base only to 4.976.
        ASSERT_GE (0.35f + 5.8f * targets.depth, 4.8f + 8.8f * targets.spread) << "the sweep does reach zero";

        auto state = preparedState (48000.0, targets);
        auto audio = monoSine (48000.0, 1.5); // more than one sweep at 1.2 Hz
        const auto dryStep = largestStep (audio.left);
        // The result is not checked here; only the output's smoothness matters.
        runBlocks (state, targets, audio, 48000.0);

        for (const auto* side : {&audio.left, &audio.right})
        {
            EXPECT_LT (peak (*side), 0.75f) << "no burst";
            EXPECT_LT (largestStep (*side), 2.0f * dryStep) << "no click";
        }
    }
}

TEST (Dimension, SwitchedOffItFadesOutThenEmptiesItsLines)
{
    constexpr double rate = 48000.0;
    const DimensionTargets on{0.4f, 0.8f, 0.72f, 0.62f, 0.62f, 1.0f};
    auto state = preparedState (rate, on);
    auto audio = monoSine (rate, 0.5);
    runBlocks (state, on, audio, rate);

    auto off = on;
    // With both mix and amount at zero the stage is headed for idle.
    off.mix = off.amount = 0.0f;
    auto fading = monoSine (rate, 0.5);
    const auto dry = fading;
    ASSERT_TRUE (runBlocks (state, off, fading, rate));

    // Sample 100 is about 2 ms into the off run, where some wet signal must remain.
    EXPECT_GT (std::abs (fading.left[100] - dry.left[100]), 1.0e-3f) << "the wet part does not stop at once";
    // Half a second of smoothing brings the mix down to almost zero.
    EXPECT_LE (state.smoothedMix, 0.0001f);
    for (const auto* line : {&state.bufferA, &state.bufferB})
        EXPECT_EQ (peak (*line), 0.0f) << "nothing old sounds when it comes back";
    // The write index is reset along with the cleared lines.
    EXPECT_EQ (state.writeIndex, 0);

    auto after = monoSine (rate, 0.1);
    const auto untouched = after;
    // Once idle, a further run reports no work and leaves the audio bit-identical.
    EXPECT_FALSE (runBlocks (state, off, after, rate)) << "idle";
    EXPECT_EQ (after.left, untouched.left);

    // Emptied by a release: the stage sits out.
    state.bufferA.clear();
    state.bufferB.clear();
    // Empty lines keep the stage out even with the on targets.
    EXPECT_FALSE (runBlocks (state, on, after, rate));
    EXPECT_EQ (after.left, untouched.left);
}
