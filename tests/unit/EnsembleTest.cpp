/*
 * Feeds a mono sine through processEnsembleBlock in fixed-size blocks and checks both the audio
 * that comes back and the state that is left behind. The helpers build a state like the one
 * prepare leaves, run the signal block by block, and measure the left/right difference, the
 * largest jump between neighbouring samples and the peak. The cases check widening at several
 * sample rates, fading out and emptying the lines when switched off, and sitting out when the
 * lines are too short or of unequal length.
 */
#include "engine/Ensemble.h"

#include <gtest/gtest.h>

#include <cmath>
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
    // Truncated to whole samples: one second at 48000 Hz gives 48000 samples.
    const auto length = (size_t) (seconds * sampleRate);
    Stereo s{std::vector<float> (length), std::vector<float> (length)};
    for (size_t n = 0; n < length; ++n)
        s.left[n] = s.right[n] =
            level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / sampleRate);
    return s;
}

// The state prepare leaves: lines of int(0.08 sr) + 8 samples (or four blocks of
// 512), smoothed settings at the targets, the mix faded in from 0.
EnsembleState preparedState (double sampleRate, const EnsembleTargets& t)
{
    EnsembleState s;
    // At 48000 Hz this is 3840 + 8 = 3848 samples, above the floor. At 22050 Hz it is 1764 + 8 =
    // 1772, so the 2048-sample floor applies.
    const auto length = (size_t) juce::jmax ((int) (0.08 * sampleRate) + 8, 4 * 512);
    s.bufferL.assign (length, 0.0f);
    s.bufferR.assign (length, 0.0f);
    s.phaseB = 0.37 * juce::MathConstants<double>::pi;
    s.smoothedRate = t.rate;
    s.smoothedDepth = t.depth;
    s.smoothedSpread = t.spread;
    return s;
}

// Returns true if any block reported that it processed. The last block may be short: 48000 samples
// are 93 blocks of 512 and then one of 384.
bool runBlocks (EnsembleState& state, const EnsembleTargets& t, Stereo& audio, double sampleRate, size_t from = 0,
                int block = 512)
{
    auto ran = false;
    for (auto start = from; start < audio.left.size(); start += (size_t) block)
        ran |= processEnsembleBlock (state, t, audio.left.data() + start, audio.right.data() + start,
                                     (int) juce::jmin ((size_t) block, audio.left.size() - start), sampleRate);
    return ran;
}

double rmsDifference (const Stereo& s, size_t from)
{
    double sum = 0.0;
    for (auto n = from; n < s.left.size(); ++n)
        sum += juce::square ((double) s.left[n] - s.right[n]);
    // Averages over the samples from `from` to the end, so `from` must be below the length.
    return std::sqrt (sum / (double) (s.left.size() - from));
}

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

TEST (Ensemble, WidensAMonoSineIntoSmoothBoundedStereo)
{
    struct Case
    {
        double sampleRate;
        EnsembleTargets targets; // rate, depth, spread, mix, amount
    };

    const Case cases[] = {
        {48000.0, {0.11f, 0.58f, 0.72f, 0.65f, 0.5f}},
        {48000.0, {1.2f, 1.0f, 1.0f, 0.72f, 1.0f}},  // fastest, deepest, widest
        {48000.0, {0.01f, 0.0f, 0.0f, 0.72f, 1.0f}}, // still: the two sides read different delays
        {22050.0, {1.2f, 1.0f, 1.0f, 0.72f, 1.0f}},
        {192000.0, {1.2f, 1.0f, 1.0f, 0.72f, 1.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, rate " + juce::String (c.targets.rate) + ", spread " +
                      juce::String (c.targets.spread));
        auto state = preparedState (c.sampleRate, c.targets);
        auto audio = monoSine (c.sampleRate, 1.0);
        // For the 220 Hz, 0.5 sine at 48000 Hz this is about 0.5 × 2π × 220 / 48000 ≈ 0.0144 per
        // sample. The wet output may at most double it.
        const auto dryStep = largestStep (audio.left);

        ASSERT_TRUE (runBlocks (state, c.targets, audio, c.sampleRate));

        // Skips the first 0.3 s (14400 samples at 48000 Hz) while the mix fades in from 0.
        const auto settled = (size_t) (0.3 * c.sampleRate);
        EXPECT_GT (rmsDifference (audio, settled), 0.05) << "left and right differ";
        for (const auto* side : {&audio.left, &audio.right})
        {
            EXPECT_LT (peak (*side), 0.75f) << "no louder than the dry sine plus its bounded wet part";
            EXPECT_LT (largestStep (*side), 2.0f * dryStep) << "the sweeping taps do not click";
        }
    }
}

TEST (Ensemble, SwitchedOffItFadesOutThenEmptiesItsLines)
{
    constexpr double rate = 48000.0;
    const EnsembleTargets on{0.4f, 0.8f, 0.72f, 0.65f, 0.5f};
    auto state = preparedState (rate, on);
    auto audio = monoSine (rate, 0.5);
    runBlocks (state, on, audio, rate);

    auto off = on;
    // Both the smoothed mix and the amount are driven to zero, which lets the processor reach its
    // idle state within half a second.
    off.mix = off.amount = 0.0f;
    auto fading = monoSine (rate, 0.5);
    const auto dry = fading;
    ASSERT_TRUE (runBlocks (state, off, fading, rate));

    // Sample 100 lies inside the first block, before the smoothed mix has glided down.
    EXPECT_GT (std::abs (fading.left[100] - dry.left[100]), 1.0e-3f) << "the wet part does not stop at once";
    EXPECT_LE (state.smoothedMix, 0.0001f);
    for (const auto* line : {&state.bufferL, &state.bufferR})
        EXPECT_EQ (peak (*line), 0.0f) << "nothing old sounds when it comes back";
    // An emptied state rewinds its write position as well as clearing both lines.
    EXPECT_EQ (state.writeIndex, 0);

    auto after = monoSine (rate, 0.1);
    const auto untouched = after;
    // Once the mix has reached zero, no block is processed and the audio passes through unchanged.
    EXPECT_FALSE (runBlocks (state, off, after, rate)) << "idle";
    EXPECT_EQ (after.left, untouched.left);
    EXPECT_EQ (after.right, untouched.right);
}

TEST (Ensemble, SitsOutWithoutLinesThatCanHoldATap)
{
    struct Case
    {
        const char* name;
        size_t lengthL, lengthR;
        bool runs;
    };

    // Fewer than eight samples, or left and right lines of different lengths, make every block
    // return false and leave the audio untouched.
    const Case cases[] = {
        {"emptied by a release", 0, 0, false},
        {"seven samples", 7, 7, false},
        {"unequal lengths", 3848, 3847, false},
        {"eight samples: every tap wraps round the line", 8, 8, true},
    };

    const EnsembleTargets on{1.2f, 1.0f, 1.0f, 0.72f, 1.0f};

    for (const auto& c : cases)
    {
        auto state = preparedState (48000.0, on);
        state.bufferL.assign (c.lengthL, 0.0f);
        state.bufferR.assign (c.lengthR, 0.0f);
        auto audio = monoSine (48000.0, 0.1);
        const auto dry = audio;

        EXPECT_EQ (runBlocks (state, on, audio, 48000.0), c.runs) << c.name;
        if (!c.runs)
        {
            EXPECT_EQ (audio.left, dry.left) << c.name;
        }
        // Even the shortest accepted line must not push the output to full scale.
        EXPECT_LT (peak (audio.left), 1.0f) << c.name;
    }
}
