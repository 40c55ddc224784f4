/*
 * Adds two parallel colourings to a stereo block. The glow drives warmth and bloom low-passes
 * through tanh and adds a slow envelope. The sparkle clips the input's high band plus a little
 * noise, swells it with two slow sines and low-passes it, and each side subtracts the other's
 * slower band. processSparkleGlowBlock derives the coefficients from makeSparkleGlowTargets'
 * settings and skips inaudible blocks. It runs in stretches while all eight smoothers rest and per
 * sample while they move, then clears the tail once silent. SparkleGlowStage holds the state and
 * rate.
 */
#include "SparkleGlow.h"

#include "engine/voice/Noise.h"

#include <algorithm>
#include <cmath>

namespace corvessa
{

namespace
{
// A mix at or below this counts as silent: a block is skipped, and the tail is cleared, only when
// both targets and both smoothed mixes are this low.
constexpr float audibleMix = 0.0001f;
// A smaller threshold that decides whether the glow or the sparkle runs at all, tested on the
// smoothed mix or the clamped amount.
constexpr float activePart = 0.00001f;

// Slots in SparkleGlowState::state, left then right: the sparkle's high-band
// split and its two low-passes, the glow's warmth and bloom low-passes and its
// bloom envelope.
constexpr size_t sparkleSplit = 0, sparkleFirst = 2, sparkleSecond = 4;
// Each slot holds two floats, left at the base index and right at base + 1, so the state array
// needs at least twelve.
constexpr size_t glowWarmth = 6, glowBloom = 8, glowEnvelope = 10;
} // namespace

SparkleGlowTargets makeSparkleGlowTargets (const PresetData& pad, const EffectFrame& frame) noexcept
{
    namespace E = EffectTarget;
    const auto& m = frame.modulation;

    SparkleGlowTargets t;
    t.sparkle = modulateAmount (pad.sparkleAmount, m[E::sparkleAmount]);
    t.color = modulateSetting (pad.sparkleColor, m[E::sparkleColor]);
    t.motion = modulateSetting (pad.sparkleMotion, m[E::sparkleMotion]);
    // The two mixes are taken from the frame as they are, while the other six settings combine the
    // patch value with its modulation lane.
    t.sparkleMix = frame.sparkleMix;
    t.glow = modulateAmount (pad.glowAmount, m[E::glowAmount]);
    t.warmth = modulateSetting (pad.glowWarmth, m[E::glowWarmth]);
    t.bloom = modulateSetting (pad.glowBloom, m[E::glowBloom]);
    t.glowMix = frame.glowMix;
    return t;
}

void clearSparkleGlowTail (SparkleGlowState& state) noexcept
{
    state.sparkleMix = 0.0f;
    state.glowMix = 0.0f;
    state.state.fill (0.0f);
    state.phaseA = 0.0;
    // Phase B starts 0.29π ahead of A, so the two sides' shimmer is out of step from the first
    // sample on.
    state.phaseB = 0.29 * juce::MathConstants<double>::pi;
}

namespace
{
// The filter coefficients of one block, fixed by its targets.
struct SparkleGlowCoefficients
{
    float smoothing, warmth, bloom, colorHigh, colorLow, motion, bloomEnvelope;
};

// Everything one sample derives from the smoothed settings. While every
// smoother rests, these are the same for each sample of the block and are
// worked out once.
struct SparkleGlowSettings
{
    float S, C, M, G, B;
    bool glowRuns, sparkleRuns;
    float warmthGain, bloomGain, glowDrive, glowLevel, glowDirect, glowEnvelope;
    float sparkleDrive, motionShimmer, sparkleLevel, sparkleBody, motionWidth;
    float sm, gm, makeUp;
    double incrementA, incrementB;
};

SparkleGlowSettings deriveSettings (const SparkleGlowState& st, double rate) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;

    SparkleGlowSettings d;
    // The settings are clamped to 0..1 here, while the smoothed state keeps its unclamped values.
    const auto S = clamp01 (st.sparkleAmount), C = clamp01 (st.sparkleColor), M = clamp01 (st.sparkleMotion);
    const auto G = clamp01 (st.glowAmount), W = clamp01 (st.glowWarmth), B = clamp01 (st.glowBloom);
    d.S = S;
    d.C = C;
    d.M = M;
    d.G = G;
    d.B = B;

    // A part runs while either its smoothed mix or its amount is above the threshold, so with an
    // amount of 0 and a mix still fading, the filters keep moving.
    d.glowRuns = st.glowMix > activePart || G > activePart;
    d.warmthGain = 0.72f + 0.62f * W;
    d.bloomGain = 0.34f + 0.42f * B;
    d.glowDrive = 1.05f + 0.62f * G + 0.32f * W;
    d.glowLevel = 0.62f + 0.22f * G;
    d.glowDirect = 0.64f - 0.18f * B;
    d.glowEnvelope = 0.38f + 0.34f * B;

    d.sparkleRuns = st.sparkleMix > activePart || S > activePart;
    d.sparkleDrive = 1.18f + 1.26f * S + 0.44f * C;
    d.motionShimmer = 0.34f * M;
    d.sparkleLevel = 0.42f + 0.36f * S;
    d.sparkleBody = 0.58f + 0.22f * C;
    d.motionWidth = 0.32f * M;

    // The mixes are capped at 0.42 for sparkle and 0.48 for glow, and makeUp grows with them for
    // the final division: at both caps it is 1 + 0.26·0.48 + 0.18·0.42 ≈ 1.20.
    d.sm = juce::jlimit (0.0f, 0.42f, st.sparkleMix);
    d.gm = juce::jlimit (0.0f, 0.48f, st.glowMix);
    d.makeUp = 1.0f + 0.26f * d.gm + 0.18f * d.sm;

    // These are the shimmer rates in Hz. With M and B at 0, r1 is 0.025 and r2 is 0.71·0.025 +
    // 0.011 ≈ 0.029; with both at 1, r1 is 0.235 and r2 ≈ 0.178.
    const auto r1 = 0.025 + 0.165 * M + 0.045 * B;
    const auto r2 = 0.71 * r1 + 0.011;
    d.incrementA = twoPi * r1 / rate;
    d.incrementB = twoPi * r2 / rate;
    return d;
}

// One smoothing step of `value` towards `target`.
inline void smooth (float& value, float target, float c) noexcept { value += (target - value) * c; }

// A smoother rests once a step no longer moves it; with a fixed target it then
// stays put for the rest of the block.
inline bool rests (float value, float target, float c) noexcept { return value + (target - value) * c == value; }

bool allSmoothersRest (const SparkleGlowState& st, const SparkleGlowTargets& t, float c) noexcept
{
    return rests (st.sparkleAmount, t.sparkle, c) && rests (st.sparkleColor, t.color, c) &&
           rests (st.sparkleMotion, t.motion, c) && rests (st.sparkleMix, t.sparkleMix, c) &&
           rests (st.glowAmount, t.glow, c) && rests (st.glowWarmth, t.warmth, c) && rests (st.glowBloom, t.bloom, c) &&
           rests (st.glowMix, t.glowMix, c);
}

// While the smoothers rest the block runs in stretches: the filters that only
// hear the input and the shimmer phases go first, then every clipper and
// shimmer sine of the stretch at once, then the parts that feed back on the
// clippers' output. While they move, a stretch is
// one sample long and the settings follow the smoothers sample by sample.
template <bool Resting, typename Math>
void runSparkleGlow (SparkleGlowState& st, juce::uint32& noiseState, const SparkleGlowTargets& targets,
                     const SparkleGlowCoefficients& k, float* left, float* right, int numSamples, double rate) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    // The stretch length is a compile-time constant so the scratch arrays can sit on the stack; on
    // the moving path each stretch is a single sample.
    constexpr size_t stretch = Resting ? 64 : 1;
    auto& f = st.state;
    // The settings are derived once up front; the resting path never derives them again because
    // none of them moves.
    auto d = deriveSettings (st, rate);
    float glow[2][stretch], sparkle[2][stretch], high[2][stretch];
    double phases[2][stretch], shimmer[2][stretch];

    for (int start = 0; start < numSamples; start += (int) stretch)
    {
        const auto count = std::min ((int) stretch, numSamples - start);
        float* const io[] = {left + start, right + start};

        if constexpr (!Resting)
        {
            smooth (st.sparkleAmount, targets.sparkle, k.smoothing);
            smooth (st.sparkleColor, targets.color, k.smoothing);
            smooth (st.sparkleMotion, targets.motion, k.smoothing);
            smooth (st.sparkleMix, targets.sparkleMix, k.smoothing);
            smooth (st.glowAmount, targets.glow, k.smoothing);
            smooth (st.glowWarmth, targets.warmth, k.smoothing);
            smooth (st.glowBloom, targets.bloom, k.smoothing);
            smooth (st.glowMix, targets.glowMix, k.smoothing);
            // On the moving path, each sample first steps every smoother and then derives its
            // settings again.
            d = deriveSettings (st, rate);
        }

        // glow is filled only when glowRuns is set, and it is read later under the same flag; d
        // does not change within a stretch, so the two checks agree.
        if (d.glowRuns)
        {
            for (size_t ch = 0; ch < 2; ++ch)
            {
                auto& lw = f[glowWarmth + ch];
                auto& lb = f[glowBloom + ch];
                for (int i = 0; i < count; ++i)
                {
                    const auto x = io[ch][i];
                    lw += (x - lw) * k.warmth;
                    lb += (x - lb) * k.bloom;
                    const auto body = lw * d.warmthGain + (lb - 0.45f * lw) * d.bloomGain;
                    glow[ch][i] = d.glowDrive * body;
                }
                Math::tanhInPlace (glow[ch], count);
            }
        }

        // The phases advance on every sample even while the sparkle is idle, so the shimmer stays
        // in time. A single subtraction wraps each phase, because rates under 1 Hz at a rate of at
        // least 1 keep each increment below 2π.
        for (int i = 0; i < count; ++i)
        {
            phases[0][i] = st.phaseA;
            phases[1][i] = st.phaseB;
            st.phaseA += d.incrementA;
            st.phaseB += d.incrementB;
            if (st.phaseA >= twoPi)
                st.phaseA -= twoPi;
            if (st.phaseB >= twoPi)
                st.phaseB -= twoPi;
        }

        if (d.sparkleRuns)
        {
            for (size_t ch = 0; ch < 2; ++ch)
                Math::sinOf (phases[ch], shimmer[ch], count);

            for (int i = 0; i < count; ++i)
            {
                // The noise breathes in opposite directions on the two sides.
                const auto noise = 0.0022f * nextBipolar (noiseState) * d.S * d.S;
                const float signedNoise[] = {noise, -noise};

                for (size_t ch = 0; ch < 2; ++ch)
                {
                    auto& lo = f[sparkleSplit + ch];
                    // This one-pole is a low-pass at the colorLow cutoff, and the sparkle feeds on
                    // its residue h, which holds the input's highs.
                    lo += (io[ch][i] - lo) * k.colorLow;
                    const auto h = io[ch][i] - lo;
                    high[ch][i] = h;
                    sparkle[ch][i] = (h + signedNoise[ch]) * d.sparkleDrive;
                }
            }
            for (auto& part : sparkle)
                Math::tanhInPlace (part, count);
        }

        for (int i = 0; i < count; ++i)
        {
            const float x[] = {io[0][i], io[1][i]};
            float glowOut[] = {0.0f, 0.0f};
            float sparkleOut[] = {0.0f, 0.0f};

            if (d.glowRuns)
            {
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    auto& env = f[glowEnvelope + ch];
                    const auto g = glow[ch][i] * d.glowLevel;
                    env += (g - env) * k.bloomEnvelope;
                    glowOut[ch] = d.glowDirect * g + d.glowEnvelope * env;
                }
            }

            if (d.sparkleRuns)
            {
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    // A little of the raw high band is taken away from the clipped sparkle before
                    // the swell.
                    const auto e = -0.18f * high[ch][i] + sparkle[ch][i];
                    // swell runs from 0.24 to 1.0 as the sine goes from -1 to 1; with M at 0 the
                    // shimmer term vanishes and the gain is a flat 0.54.
                    const auto swell = (float) (0.62 + 0.38 * shimmer[ch][i]);
                    const auto y = e * (0.54f + d.motionShimmer * swell);

                    f[sparkleFirst + ch] += (y - f[sparkleFirst + ch]) * k.colorHigh;
                    // The second low-pass follows the first at the motion cutoff, 5 to 27 Hz, and
                    // makes the slower band that the other side subtracts below.
                    f[sparkleSecond + ch] += (f[sparkleFirst + ch] - f[sparkleSecond + ch]) * k.motion;
                }

                // Each side takes away the other side's slower band: a gentle widening.
                sparkleOut[0] =
                    d.sparkleLevel * (d.sparkleBody * f[sparkleFirst] - d.motionWidth * f[sparkleSecond + 1]);
                sparkleOut[1] =
                    d.sparkleLevel * (d.sparkleBody * f[sparkleFirst + 1] - d.motionWidth * f[sparkleSecond]);
            }

            // The closing soft limiter's input; it runs over the stretch below.
            for (size_t ch = 0; ch < 2; ++ch)
                io[ch][i] = 1.04f * (x[ch] + d.gm * glowOut[ch] + d.sm * sparkleOut[ch]);
        }

        for (auto* out : io)
        {
            // With both mixes at 0, makeUp is 1, so the dry signal leaves as tanh of 1.04·x:
            // nearly unchanged when quiet, softened on its peaks.
            Math::tanhInPlace (out, count);
            for (int i = 0; i < count; ++i)
                out[i] /= d.makeUp;
        }
    }
}
} // namespace

bool processSparkleGlowBlock (SparkleGlowState& st, juce::uint32& noiseState, const SparkleGlowTargets& targets,
                              float* left, float* right, int numSamples, double sampleRate) noexcept
{
    // Any of the four mixes above audibleMix keeps the block running, so a fade-out goes on until
    // the smoothed mixes have fallen too; on false the buffer is left untouched.
    const auto audible = targets.sparkleMix > audibleMix || st.sparkleMix > audibleMix ||
                         targets.glowMix > audibleMix || st.glowMix > audibleMix;
    if (!audible)
        return false;

    // rate keeps the phase increments finite for a zero sample rate.
    const auto rate = juce::jmax (sampleRate, 1.0);
    const auto c = [sampleRate] (double hz) { return onePoleCoefficient (hz, sampleRate); };

    SparkleGlowCoefficients k;
    // The cutoffs follow the targets rather than the smoothed values, so they jump at the start of
    // a block. For targets in 0..1 they cover warmth 95 to 515 Hz, bloom 1050 to 3500 Hz, color
    // high 6200 to 19700 Hz, colorLow 1450 to 9050 Hz (on color squared), motion 5 to 27 Hz and
    // the envelope 1.6 to 11.1 Hz.
    k.smoothing = c (18.0);
    k.warmth = c (95.0 + 420.0 * targets.warmth);
    k.bloom = c (1050.0 + 2450.0 * targets.bloom);
    k.colorHigh = c (6200.0 + 13500.0 * targets.color);
    k.colorLow = c (1450.0 + 7600.0 * targets.color * targets.color);
    k.motion = c (5.0 + 22.0 * targets.motion);
    k.bloomEnvelope = c (1.6 + 9.5 * targets.bloom);

    // Rest is checked once, at the start of the block; if any smoother still moves, the whole
    // block takes the sample-by-sample path.
    const auto resting = allSmoothersRest (st, targets, k.smoothing);
    withEffectArithmetic (
        [&] (auto math)
        {
            using Math = decltype (math);
            if (resting)
                runSparkleGlow<true, Math> (st, noiseState, targets, k, left, right, numSamples, rate);
            else
                runSparkleGlow<false, Math> (st, noiseState, targets, k, left, right, numSamples, rate);
        });

    // Once the targets and the smoothed mixes are all silent, the tail is cleared, which zeroes
    // the filters and mixes and resets the phases, so the next start is clean.
    if (targets.sparkleMix <= audibleMix && targets.glowMix <= audibleMix && st.sparkleMix <= audibleMix &&
        st.glowMix <= audibleMix)
        clearSparkleGlowTail (st);

    return true;
}

void SparkleGlowStage::prepare (double newSampleRate, int) noexcept { sampleRate = newSampleRate; }

void SparkleGlowStage::reset (const PresetData& patch) noexcept
{
    // The smoothed settings snap to the patch, so the next block starts at rest instead of gliding
    // from stale values.
    state.sparkleAmount = patch.sparkleAmount;
    state.sparkleColor = patch.sparkleColor;
    state.sparkleMotion = patch.sparkleMotion;
    state.glowAmount = patch.glowAmount;
    state.glowWarmth = patch.glowWarmth;
    state.glowBloom = patch.glowBloom;
    clearTail();
}

bool SparkleGlowStage::isSounding() const noexcept
{
    // This uses the same threshold as the block skip, but only on the smoothed mixes.
    return state.sparkleMix > audibleMix || state.glowMix > audibleMix;
}

void SparkleGlowStage::process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch,
                                juce::uint32& noiseState) noexcept
{
    // Buffers with fewer than two channels pass through untouched.
    if (buffer.getNumChannels() < 2)
        return;

    // noiseState belongs to the caller and is advanced in place, once per sample, while the
    // sparkle runs.
    processSparkleGlowBlock (state, noiseState, makeSparkleGlowTargets (patch, frame), buffer.getWritePointer (0),
                             buffer.getWritePointer (1), buffer.getNumSamples(), sampleRate);
}

} // namespace corvessa
