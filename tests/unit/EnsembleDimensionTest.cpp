/*
 * Tests two stereo wideners, ensemble and dimension, which feed both sides into a pair of circular
 * delay lines and mix modulated taps back in. The shared typed tests reach each stage through an
 * adapter struct (EnsembleWidener, DimensionWidener) that names its two lines, settles its
 * smoothed settings and calls its block function. preparedState builds the state that prepare
 * would leave, and runBlocks feeds audio through it in blocks of 512. The model namespace
 * recomputes both stages sample by sample from formulas, and the output of the blocks must stay
 * within 3e-5 of it. Other tests check the amount-derived targets, tap reading, fading out,
 * returning from rest, short lines and the dimension's first tap sweeping past zero delay.
 */
#include "engine/effects/DelayTap.h"
#include "engine/effects/Dimension.h"
#include "engine/effects/Ensemble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace corvessa;

namespace
{
// Both sides must be the same length: runBlocks and rmsDifference take the length from left and
// index right with it.
struct Stereo
{
    std::vector<float> left, right;
};

// The same sine on both sides: any difference between them is the stage's width.
Stereo monoSine (double sampleRate, double seconds, double hz = 220.0, float level = 0.5f)
{
    // The length is truncated, so 0.4 s at 48 kHz gives 19200 samples.
    const auto length = (size_t) (seconds * sampleRate);
    Stereo s{std::vector<float> (length), std::vector<float> (length)};
    for (size_t n = 0; n < length; ++n)
        s.left[n] = s.right[n] =
            level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / sampleRate);
    return s;
}

// Root mean square of left minus right from `from` to the end, so only the settled part is
// measured; `from` must be below the size of left.
double rmsDifference (const Stereo& s, size_t from)
{
    double sum = 0.0;
    for (auto n = from; n < s.left.size(); ++n)
        sum += juce::square ((double) s.left[n] - s.right[n]);
    return std::sqrt (sum / (double) (s.left.size() - from));
}

// Largest absolute change between neighbouring samples, used to detect clicks; it is 0 for fewer
// than two samples.
float largestStep (const std::vector<float>& x)
{
    auto step = 0.0f;
    for (size_t n = 1; n < x.size(); ++n)
        step = juce::jmax (step, std::abs (x[n] - x[n - 1]));
    return step;
}

// Largest absolute sample, which is 0 for an empty vector.
float peak (const std::vector<float>& x)
{
    auto p = 0.0f;
    for (auto v : x)
        p = juce::jmax (p, std::abs (v));
    return p;
}

// What the shared tests need of each widener. `prepared` gives the state that
// prepare leaves: lines of int(lineSeconds sr) + 8 samples (or four blocks of
// 512), smoothed settings at the targets, the mix about to fade in from 0.
struct EnsembleWidener
{
    using State = EnsembleState;
    using Targets = EnsembleTargets;
    // lineSeconds sets the line length in preparedState; phaseB is the second LFO's starting phase
    // as a multiple of pi.
    static constexpr double lineSeconds = 0.08, phaseB = 0.37;

    // rate, depth, spread, mix, amount
    static Targets typical() { return {0.11f, 0.58f, 0.72f, 0.65f, 0.5f}; }
    static Targets extreme() { return {1.2f, 1.0f, 1.0f, 0.72f, 1.0f}; }
    static Targets still() { return {0.01f, 0.0f, 0.0f, 0.72f, 1.0f}; }

    // Gives the ensemble's left and right buffers the generic names that the shared tests use.
    static std::vector<float>& lineA (State& s) { return s.bufferL; }
    static std::vector<float>& lineB (State& s) { return s.bufferR; }
    // Jumps rate, depth and spread to their targets and leaves the smoothed mix as it is, so only
    // the mix glides in.
    static void settle (State& s, const Targets& t)
    {
        s.smoothedRate = t.rate;
        s.smoothedDepth = t.depth;
        s.smoothedSpread = t.spread;
    }
    // Passes the stage's result through; the tests read false as the stage sitting out the block.
    static bool process (State& s, const Targets& t, float* l, float* r, int n, double sr)
    {
        return processEnsembleBlock (s, t, l, r, n, sr);
    }
};

struct DimensionWidener
{
    using State = DimensionState;
    using Targets = DimensionTargets;
    static constexpr double lineSeconds = 0.09, phaseB = 0.61;

    // rate, depth, spread, tone, mix, amount
    static Targets typical() { return {0.18f, 0.44f, 0.72f, 0.62f, 0.62f, 1.0f}; }
    static Targets extreme() { return {1.2f, 1.0f, 1.0f, 1.0f, 0.62f, 1.0f}; }
    static Targets still() { return {0.01f, 0.0f, 0.5f, 0.0f, 0.62f, 1.0f}; } // the taps still sway by 0.35 ms

    static std::vector<float>& lineA (State& s) { return s.bufferA; }
    static std::vector<float>& lineB (State& s) { return s.bufferB; }
    // Same as the ensemble's settle, plus tone, which only the dimension has.
    static void settle (State& s, const Targets& t)
    {
        s.smoothedRate = t.rate;
        s.smoothedDepth = t.depth;
        s.smoothedSpread = t.spread;
        s.smoothedTone = t.tone;
    }
    static bool process (State& s, const Targets& t, float* l, float* r, int n, double sr)
    {
        return processDimensionBlock (s, t, l, r, n, sr);
    }
};

// The line length is the larger of int(lineSeconds·sr) + 8 and 2048. Ensemble at 48 kHz: 3840 + 8
// = 3848; dimension at 48 kHz: 4320 + 8 = 4328; both at 22.05 kHz fall below and get 2048.
template <typename Stage> typename Stage::State preparedState (double sampleRate, const typename Stage::Targets& t)
{
    typename Stage::State s;
    const auto length = (size_t) juce::jmax ((int) (Stage::lineSeconds * sampleRate) + 8, 4 * 512);
    Stage::lineA (s).assign (length, 0.0f);
    Stage::lineB (s).assign (length, 0.0f);
    // Converts the fraction to radians, so the ensemble starts its second LFO at 0.37π.
    s.phaseB = Stage::phaseB * juce::MathConstants<double>::pi;
    Stage::settle (s, t);
    return s;
}

// Splits the audio into 512-sample blocks with a shorter last one (19200 samples gives 37 full
// blocks and one of 256) and reports whether any block ran.
template <typename Stage>
bool runBlocks (typename Stage::State& state, const typename Stage::Targets& t, Stereo& audio, double sampleRate)
{
    constexpr size_t block = 512;
    auto ran = false;
    for (size_t start = 0; start < audio.left.size(); start += block)
        ran |= Stage::process (state, t, audio.left.data() + start, audio.right.data() + start,
                               (int) juce::jmin (block, audio.left.size() - start), sampleRate);
    return ran;
}

// Both sides stay within the dry sine plus a bounded wet part and move no more
// per sample than twice the dry sine does: no click, no burst.
void expectSmoothAndBounded (const Stereo& audio, float dryStep)
{
    for (const auto* side : {&audio.left, &audio.right})
    {
        // The dry sine from monoSine peaks at 0.5, which leaves 0.25 of headroom for the wet part.
        EXPECT_LT (peak (*side), 0.75f) << "no burst";
        EXPECT_LT (largestStep (*side), 2.0f * dryStep) << "no click";
    }
}

// An empty fixture; TYPED_TEST_SUITE runs every TYPED_TEST below once with each adapter.
template <typename Stage> class Widener : public ::testing::Test
{
};

using Wideners = ::testing::Types<EnsembleWidener, DimensionWidener>;
TYPED_TEST_SUITE (Widener, Wideners);
} // namespace

//==============================================================================
// Both wideners worked sample by sample from their stated formulas, on two
// unlike sides, the mix fading in from 0 and the settings gliding from one
// place to the targets.
namespace model
{
constexpr double pi = juce::MathConstants<double>::pi, twoPi = 2.0 * pi;

// One-pole smoothing coefficient 1 − exp(−2π f / sr), with f capped at 0.45 sr. For 18 Hz at 48
// kHz it is about 0.00235 per sample.
float coefficient (double hz, double sr) { return (float) (1.0 - std::exp (-twoPi * std::min (hz, 0.45 * sr) / sr)); }

// Two circular lines that share one write index w, which starts at slot 0.
struct Lines
{
    std::vector<float> a, b;
    int w = 0;

    // The read position is w − ms·sr/1000, raised by whole line lengths until it is not negative.
    // The index is clamped into the line and interpolated linearly toward the next slot, which
    // wraps to slot 0 at the end. Example: n = 3848, w = 10 and 1 ms at 48 kHz give 10 − 48 = −38,
    // which becomes 3810.
    float read (const std::vector<float>& line, float ms, float sr) const
    {
        const auto n = (int) line.size();
        auto pos = (float) w - ms * 0.001f * sr;
        while (pos < 0.0f)
            pos += (float) n;
        const auto i = juce::jlimit (0, n - 1, (int) pos), j = (i + 1) % n;
        return line[(size_t) i] + (line[(size_t) j] - line[(size_t) i]) * (pos - (float) i);
    }
    // Each line takes its own side plus `cross` of the other, so the two sides already leak into
    // each other before any tap reads them. Then the write index advances and wraps.
    void write (float l, float r, float cross)
    {
        a[(size_t) w] = l * (1.0f - cross) + r * cross;
        b[(size_t) w] = r * (1.0f - cross) + l * cross;
        w = (w + 1) % (int) a.size();
    }
};

// The rate is held to [0.01, 1.2] Hz and the second phase runs factorB times as fast. Each
// per-sample step is tiny (1.2 Hz at 48 kHz is about 1.57e-4 rad), so one subtraction keeps each
// phase in [0, 2π).
void advance (double& pA, double& pB, float rate, double factorB, double sr)
{
    const auto inc = twoPi * (rate < 0.01f ? 0.01 : std::min ((double) rate, 1.2));
    pA += inc / sr;
    pB += inc * factorB / sr;
    if (pA >= twoPi)
        pA -= twoPi;
    if (pB >= twoPi)
        pB -= twoPi;
}

// Each sample the model smooths the settings, reads four taps before writing the input, blends
// them into two wet sides and widens the side signal. It then low-passes at 11.5 kHz, soft-clips
// with tanh and crossfades with the dry signal. The start state arrives by value, so the caller's
// buffers are never touched.
Stereo ensemble (const Stereo& in, const EnsembleTargets& t, EnsembleState start, double sr)
{
    Lines lines{start.bufferL, start.bufferR};
    auto rate = start.smoothedRate, depth = start.smoothedDepth, spread = start.smoothedSpread;
    auto mixS = start.smoothedMix;
    auto pA = start.phaseA, pB = start.phaseB;
    float lpL = 0.0f, lpR = 0.0f;
    const auto k = coefficient (18.0, sr), lp = coefficient (11500.0, sr);
    Stereo out = in;

    for (size_t n = 0; n < in.left.size(); ++n)
    {
        // The settings are smoothed before the taps are derived, so the first sample already uses
        // settings one step toward the targets.
        rate += (t.rate - rate) * k, depth += (t.depth - depth) * k, spread += (t.spread - spread) * k;
        mixS += (t.mix - mixS) * k;
        const auto s = juce::jlimit (0.0f, 1.0f, spread), d = juce::jlimit (0.0f, 1.0f, depth);
        // At spread 0.72: cross = 0.079, base1 = 11.02 ms and base2 = 19.32 ms. At full depth mod1
        // = 5 ms, so the shortest delay (3.5 ms at spread 0) stays above zero.
        const auto cross = 0.025f + 0.075f * s, base1 = 8.5f + 3.5f * s, base2 = 15.0f + 6.0f * s;
        const auto mod1 = 0.8f + 4.2f * d, mod2 = 1.2f + 6.0f * d;
        const auto offA = (0.42 + 0.46 * s) * pi, offB = (0.58 + 0.34 * s) * pi;
        const auto srf = (float) sr;
        // Taps 1 and 3 read line a and taps 2 and 4 read line b. The right pair is offset in phase
        // by offA or offB, which is what makes the sides differ.
        const auto t1 = lines.read (lines.a, base1 + mod1 * (float) std::sin (pA), srf);
        const auto t2 = lines.read (lines.b, base1 + mod1 * (float) std::sin (pA + offA), srf);
        const auto t3 = lines.read (lines.a, base2 + mod2 * (float) std::sin (pB + 1.17), srf);
        const auto t4 = lines.read (lines.b, base2 + mod2 * (float) std::sin (pB + 1.17 + offB), srf);
        // The write comes after all four reads, so a tap never reads the current input.
        lines.write (in.left[n], in.right[n], cross);

        const auto wetL = 0.58f * t1 + 0.42f * t3, wetR = 0.58f * t2 + 0.42f * t4;
        // Full spread scales the side signal by 1.72.
        const auto mid = (wetL + wetR) / 2.0f, side = (wetL - wetR) / 2.0f * (1.0f + 0.72f * s);
        lpL += (mid + side - lpL) * lp;
        lpR += (mid - side - lpR) * lp;
        // The smoothed mix may glide past 0.72, but only up to 0.72 of the wet signal is heard.
        const auto m = juce::jlimit (0.0f, 0.72f, mixS);
        out.left[n] = in.left[n] * (1.0f - m) + 0.94f * std::tanh (1.08f * lpL) * m;
        out.right[n] = in.right[n] * (1.0f - m) + 0.94f * std::tanh (1.08f * lpR) * m;
        advance (pA, pB, rate, 0.61 + 0.22 * s, sr);
    }
    return out;
}

Stereo dimension (const Stereo& in, const DimensionTargets& t, DimensionState start, double sr)
{
    Lines lines{start.bufferA, start.bufferB};
    auto rate = start.smoothedRate, depth = start.smoothedDepth, spread = start.smoothedSpread;
    auto tone = start.smoothedTone, mixS = start.smoothedMix;
    auto pA = start.phaseA, pB = start.phaseB;
    float p1[2] = {}, p2[2] = {};
    const auto k = coefficient (22.0, sr);
    // Both filter corners come from the targets and are fixed for the whole render. Spread 0.72
    // gives 206.4 Hz and tone 0.62 gives about 11.67 kHz.
    const auto c1 = coefficient (120.0 + 120.0 * std::max (t.spread, 0.0f), sr);
    const auto c2 = coefficient (3800.0 + 12700.0 * std::max (t.tone, 0.0f), sr);
    Stereo out = in;

    for (size_t n = 0; n < in.left.size(); ++n)
    {
        rate += (t.rate - rate) * k, depth += (t.depth - depth) * k, spread += (t.spread - spread) * k;
        tone += (t.tone - tone) * k, mixS += (t.mix - mixS) * k;
        const auto s = juce::jlimit (0.0f, 1.0f, spread);
        // A negative depth keeps the minimum sweep of 0.35 ms, and depth 1 sweeps by 6.15 ms.
        const auto modMs = depth < 0.0f ? 0.35f : 0.35f + 5.8f * std::min (depth, 1.0f);
        // At spread 0 the first tap sits 4.8 ms back, so a 6.15 ms sweep reaches 1.35 ms ahead of
        // the write index.
        const auto cross = 0.01f + 0.055f * s, b1 = 4.8f + 8.8f * s, b2 = 6.2f + 11.5f * s;
        const auto b3 = 12.0f + 13.5f * s, b4 = 15.0f + 15.0f * s;
        const auto off = (0.55 + 0.38 * s) * pi;
        const auto srf = (float) sr;
        const auto t1 = lines.read (lines.b, b1 + modMs * (float) std::sin (pA), srf);
        const auto t2 = lines.read (lines.a, b2 + modMs * (float) std::sin (pA + off), srf);
        const auto t3 = lines.read (lines.a, b3 + 0.72f * modMs * (float) std::sin (pB + 0.73), srf);
        const auto t4 = lines.read (lines.b, b4 + 0.72f * modMs * (float) std::sin (pB + 0.73 + off), srf);
        lines.write (in.left[n], in.right[n], cross);

        const float wet[] = {0.62f * t1 + 0.38f * t3, 0.62f * t2 + 0.38f * t4};
        for (size_t side = 0; side < 2; ++side)
        {
            p1[side] += (wet[side] - p1[side]) * c1;
            // wet − p1 is the high-passed wet signal, and p2 low-passes it, giving a band.
            p2[side] += ((wet[side] - p1[side]) - p2[side]) * c2;
        }
        const auto mid = 0.42f * (p2[0] + p2[1]) / 2.0f, side = (p2[0] - p2[1]) / 2.0f * (1.0f + 1.25f * s);
        const auto m = juce::jlimit (0.0f, 0.62f, mixS);
        out.left[n] = in.left[n] * (1.0f - m) + std::tanh (1.08f * (mid + side)) * m;
        out.right[n] = in.right[n] * (1.0f - m) + std::tanh (1.08f * (mid - side)) * m;
        advance (pA, pB, rate, 0.43 + 0.24 * s, sr);
    }
    return out;
}
} // namespace model

// Left is 220 Hz at 0.5 and right is 330 Hz at 0.4 with a phase offset, so crossfeed and side
// widening change both sides visibly.
TEST (WidenerFormulas, EachWidenerFollowsItsStatedTapsAndBlend)
{
    constexpr double sr = 48000.0;
    Stereo input = monoSine (sr, 0.4, 220.0, 0.5f);
    for (size_t n = 0; n < input.right.size(); ++n)
        input.right[n] = 0.4f * (float) std::sin (model::twoPi * 330.0 * (double) n / sr + 0.6);

    // Stops the comparison at the first sample that is off by more than 3e-5, naming its side and
    // index.
    const auto expectClose = [] (const Stereo& got, const Stereo& want)
    {
        for (size_t n = 0; n < want.left.size(); ++n)
        {
            ASSERT_NEAR (got.left[n], want.left[n], 3.0e-5f) << "left " << n;
            ASSERT_NEAR (got.right[n], want.right[n], 3.0e-5f) << "right " << n;
        }
    };

    // rate, depth, spread, mix (tone): each case starts elsewhere and glides in.
    const EnsembleTargets ensembleCases[] = {
        {0.11f, 0.58f, 0.72f, 0.65f, 0.5f}, {1.2f, 1.0f, 0.3f, 0.72f, 1.0f}, {0.005f, 0.2f, 1.0f, 0.4f, 0.3f}};
    for (const auto& t : ensembleCases)
    {
        SCOPED_TRACE (::testing::Message() << "ensemble spread " << t.spread);
        // The targets glide in from 0.5 with the mix at 0. The model gets a fresh prepared state
        // because runBlocks has changed `start`.
        auto start = preparedState<EnsembleWidener> (sr, {0.5f, 0.5f, 0.5f, 0.0f, 0.0f});
        auto got = input;
        runBlocks<EnsembleWidener> (start, t, got, sr);
        expectClose (
            got, model::ensemble (input, t, preparedState<EnsembleWidener> (sr, {0.5f, 0.5f, 0.5f, 0.0f, 0.0f}), sr));
    }

    const DimensionTargets dimensionCases[] = {{0.18f, 0.44f, 0.72f, 0.62f, 0.62f, 1.0f},
                                               {1.2f, 1.0f, 0.4f, 1.0f, 0.5f, 1.0f},
                                               {0.005f, 0.0f, 1.0f, 0.1f, 0.3f, 0.5f}};
    for (const auto& t : dimensionCases)
    {
        SCOPED_TRACE (::testing::Message() << "dimension spread " << t.spread);
        const DimensionTargets from{0.5f, 0.5f, 0.6f, 0.5f, 0.0f, 0.0f};
        auto start = preparedState<DimensionWidener> (sr, from);
        auto got = input;
        runBlocks<DimensionWidener> (start, t, got, sr);
        expectClose (got, model::dimension (input, t, preparedState<DimensionWidener> (sr, from), sr));
    }
}

// The mix and depth targets: the ensemble's mix (0.3 + 0.7 amount) x mix up to
// 0.72, the dimension's (0.28 + 0.72 amount) x mix up to 0.62, both nothing at
// an amount of 0.01 or less; each depth (0.35 + 0.65 amount) x depth.
TEST (WidenerFormulas, TargetsFollowTheAmountAsStated)
{
    struct Case
    {
        float amount, mix, depth;
        float ensembleMix, dimensionMix, depthTarget;
    };
    // Example: amount 0.3 and mix 0.8 give ensemble (0.3 + 0.21)·0.8 = 0.408 and dimension (0.28 +
    // 0.216)·0.8 = 0.3968. At amount 0.01 both mixes are 0, yet the depth is still (0.35 +
    // 0.0065)·0.5 = 0.17825.
    const Case cases[] = {
        {0.5f, 1.0f, 0.6f, 0.65f, 0.62f, 0.405f},  {0.2f, 0.5f, 1.0f, 0.22f, 0.212f, 0.48f},
        {1.0f, 1.0f, 0.5f, 0.72f, 0.62f, 0.5f},    {0.3f, 0.8f, 0.2f, 0.408f, 0.3968f, 0.109f},
        {0.01f, 1.0f, 0.5f, 0.0f, 0.0f, 0.17825f}, {0.012f, 1.0f, 0.5f, 0.3084f, 0.28864f, 0.1789f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        PresetData pad;
        pad.ensembleMix = pad.dimensionMix = c.mix;
        pad.ensembleDepth = pad.dimensionDepth = c.depth;
        EffectRawSettings raw;
        raw.ensemble = raw.dimension = true;
        raw.ensembleAmount = raw.dimensionAmount = c.amount;
        const auto frame = deriveEffectFrame (0, raw, pad, {});

        const auto ensemble = makeEnsembleTargets (pad, frame);
        const auto dimension = makeDimensionTargets (pad, frame);
        EXPECT_NEAR (ensemble.mix, c.ensembleMix, 1.0e-6f);
        EXPECT_NEAR (dimension.mix, c.dimensionMix, 1.0e-6f);
        EXPECT_NEAR (ensemble.depth, c.depthTarget, 1.0e-6f);
        EXPECT_NEAR (dimension.depth, c.depthTarget, 1.0e-6f);
    }
}

TEST (WidenerTaps, ReadBehindTheWriteIndexNeverBelowOneSample)
{
    // A line of 16 samples holding its own indices, about to write slot 5: slot
    // 4 is the newest sample, slot 5 the oldest. At 1 kHz one millisecond is one
    // sample.
    std::vector<float> line (16);
    // Slot i holds i, so a tap's value is the read position itself wherever no interpolation
    // crosses the wrap.
    std::iota (line.begin(), line.end(), 0.0f);

    struct Case
    {
        const char* name;
        int writeIndex;
        float delayMs;
        float expected;
    };

    // At write index 5: 6 ms gives −1, read as slot 15. 5.5 ms gives 15.5, which lies halfway
    // between 15 and 0, so 7.5. 20 ms gives −15, read as slot 1.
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

    for (const auto& c : cases)
        EXPECT_NEAR (readDelayTap (line.data(), (int) line.size(), c.writeIndex, c.delayMs, 1000.0f), c.expected,
                     1.0e-4f)
            << c.name;
}

TYPED_TEST (Widener, WidensAMonoSineIntoSmoothBoundedStereo)
{
    using Stage = TypeParam;

    struct Case
    {
        const char* name;
        double sampleRate;
        typename Stage::Targets targets;
    };

    // At 22.05 kHz both lines use the 2048-sample minimum from preparedState; at 192 kHz they are
    // far longer.
    const Case cases[] = {
        {"typical", 48000.0, Stage::typical()},
        {"fastest, deepest, widest", 48000.0, Stage::extreme()},
        {"still and narrow: the sides still read different taps", 48000.0, Stage::still()},
        {"extreme at 22.05 kHz", 22050.0, Stage::extreme()},
        {"extreme at 192 kHz", 192000.0, Stage::extreme()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = preparedState<Stage> (c.sampleRate, c.targets);
        auto audio = monoSine (c.sampleRate, 1.0);
        const auto dryStep = largestStep (audio.left);

        ASSERT_TRUE (runBlocks<Stage> (state, c.targets, audio, c.sampleRate));
        // Measured from 0.3 s on, once the mix has faded in.
        EXPECT_GT (rmsDifference (audio, (size_t) (0.3 * c.sampleRate)), 0.05) << "left and right differ";
        expectSmoothAndBounded (audio, dryStep);
    }
}

TYPED_TEST (Widener, SwitchedOffItFadesOutThenEmptiesItsLines)
{
    using Stage = TypeParam;
    constexpr double rate = 48000.0;

    const auto on = Stage::typical();
    auto state = preparedState<Stage> (rate, on);
    auto audio = monoSine (rate, 0.5);
    runBlocks<Stage> (state, on, audio, rate);

    auto off = on;
    // With both mix and amount at 0 the stage must fade out and then empty its lines.
    off.mix = off.amount = 0.0f;
    auto fading = monoSine (rate, 0.5);
    const auto dry = fading;
    ASSERT_TRUE (runBlocks<Stage> (state, off, fading, rate));

    // At sample 100 the smoothed mix is still well above zero, so the wet part is still audible.
    EXPECT_GT (std::abs (fading.left[100] - dry.left[100]), 1.0e-3f) << "the wet part does not stop at once";
    EXPECT_LE (state.smoothedMix, 0.0001f);
    EXPECT_EQ (peak (Stage::lineA (state)), 0.0f) << "nothing old sounds when it comes back";
    EXPECT_EQ (peak (Stage::lineB (state)), 0.0f);
    EXPECT_EQ (state.writeIndex, 0);

    auto after = monoSine (rate, 0.1);
    const auto untouched = after;
    // A further run with the same off targets must report idle and leave both sides exactly as
    // they were.
    EXPECT_FALSE (runBlocks<Stage> (state, off, after, rate)) << "idle";
    EXPECT_EQ (after.left, untouched.left);
    EXPECT_EQ (after.right, untouched.right);
}

// Resting (its mix faded out with the amount left up, or its mix dropped by a
// saver mode) the stage writes nothing; what its lines last heard is old by the
// time it comes back and must not sound.
TYPED_TEST (Widener, ComingBackFromRestPlaysNothingOld)
{
    using Stage = TypeParam;
    constexpr double rate = 48000.0;

    struct Case
    {
        const char* name;
        bool saverReset;
    };

    const Case cases[] = {
        {"mix faded to nothing, amount still up", false},
        {"smoothed mix dropped by a saver mode", true},
    };

    const auto on = Stage::typical();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = preparedState<Stage> (rate, on);
        auto audio = monoSine (rate, 0.5);
        runBlocks<Stage> (state, on, audio, rate);

        if (c.saverReset)
        {
            // Drops the smoothed mix straight to zero, as a saver mode would, without fading.
            state.smoothedMix = 0.0f;
        }
        else
        {
            auto quiet = on;
            quiet.mix = 0.0f;
            auto fading = monoSine (rate, 0.5);
            runBlocks<Stage> (state, quiet, fading, rate);
            ASSERT_LE (state.smoothedMix, 0.0001f);
        }

        // The input is silence, so anything heard can only come from what the lines held before.
        Stereo silence{std::vector<float> ((size_t) (0.1 * rate)), std::vector<float> ((size_t) (0.1 * rate))};
        ASSERT_TRUE (runBlocks<Stage> (state, on, silence, rate));
        EXPECT_LT (peak (silence.left), 1.0e-6f);
        EXPECT_LT (peak (silence.right), 1.0e-6f);
    }
}

TYPED_TEST (Widener, SitsOutWithoutLinesThatCanHoldATap)
{
    using Stage = TypeParam;

    struct Case
    {
        const char* name;
        size_t lengthA, lengthB;
        bool runs;
    };

    // Lines shorter than 8 samples or of unequal length make the stage sit out; 8 equal samples is
    // enough to run.
    const Case cases[] = {
        {"emptied by a release", 0, 0, false},
        {"seven samples", 7, 7, false},
        {"unequal lengths", 3848, 3847, false},
        {"eight samples: every tap wraps round the line", 8, 8, true},
    };

    const auto on = Stage::extreme();

    for (const auto& c : cases)
    {
        auto state = preparedState<Stage> (48000.0, on);
        Stage::lineA (state).assign (c.lengthA, 0.0f);
        Stage::lineB (state).assign (c.lengthB, 0.0f);
        auto audio = monoSine (48000.0, 0.1);
        const auto dry = audio;

        EXPECT_EQ (runBlocks<Stage> (state, on, audio, 48000.0), c.runs) << c.name;
        if (!c.runs)
        {
            // A stage that sits out must leave the audio exactly as it was.
            EXPECT_EQ (audio.left, dry.left) << c.name;
        }
        EXPECT_LT (peak (audio.left), 1.0f) << c.name;
    }
}

TEST (Dimension, FirstTapStaysSmoothWhenItsSweepReachesBelowZero)
{
    // With little spread the first tap sits 4.8 ms back and sweeps by up to
    // 6.15 ms: past about 0.77 depth it would reach ahead of the write index.
    PresetData pad;
    // The fastest rate, so the sweep crosses zero delay as often as it can.
    pad.dimensionRate = 1.2f;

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
        // Writes the Dimension Depth route's value into the frame's effect modulation, indexed
        // from the first effect target.
        frame.modulation.values[(size_t) (EffectTarget::dimensionDepth - firstEffectTarget)] = c.depthRoute;
        const auto targets = makeDimensionTargets (pad, frame);
        // Checks that each case's targets make the sweep (0.35 + 5.8·depth) at least as long as
        // the first tap's base (4.8 + 8.8·spread). Depth 0.8 gives 5.09 ≥ 4.8, and spread 0.02
        // gives 4.976 against 6.15.
        ASSERT_GE (0.35f + 5.8f * targets.depth, 4.8f + 8.8f * targets.spread) << "the sweep does reach zero";

        auto state = preparedState<DimensionWidener> (48000.0, targets);
        // 1.5 s at 1.2 Hz covers 1.8 sweeps.
        auto audio = monoSine (48000.0, 1.5); // more than one sweep at 1.2 Hz
        const auto dryStep = largestStep (audio.left);
        runBlocks<DimensionWidener> (state, targets, audio, 48000.0);
        expectSmoothAndBounded (audio, dryStep);
    }
}
