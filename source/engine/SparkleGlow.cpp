/*
 * Adds two parallel colourings to a stereo pair. Glow is a warmed low band, soft-clipped and
 * followed by a slow bloom envelope. Sparkle is the high band, mixed with small opposite-signed
 * noise, soft-clipped, given a shimmer by two slowly drifting phases, then passed through two
 * low-passes and a cross-channel subtraction. Targets come from the preset plus modulation, eight
 * smoothed values glide towards them every sample, and all filter memory lives in one twelve-slot
 * array. Once both mixes fall silent the tail is cleared, so the next start begins from rest.
 */
#include "SparkleGlow.h"

#include "Noise.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace corvessa
{

namespace
{
// Below audibleMix a whole block is skipped; below activePart a single part (glow or sparkle)
// stops running.
constexpr float audibleMix = 0.0001f;
constexpr float activePart = 0.00001f;

// Slots in SparkleGlowState::state, left then right: the sparkle's high-band
// split and its two low-passes, the glow's warmth and bloom low-passes and its
// bloom envelope.
constexpr size_t sparkleSplit = 0, sparkleFirst = 2, sparkleSecond = 4;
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
    state.phaseB = 0.29 * juce::MathConstants<double>::pi;
}

bool processSparkleGlowBlock (SparkleGlowState& st, juce::uint32& noiseState, const SparkleGlowTargets& targets,
                              float* left, float* right, int numSamples, double sampleRate) noexcept
{
    // Tests both the targets and the smoothed values, so a mix that is fading out keeps being
    // processed until its smoothed value falls too.
    const auto audible = targets.sparkleMix > audibleMix || st.sparkleMix > audibleMix ||
                         targets.glowMix > audibleMix || st.glowMix > audibleMix;
    if (!audible)
        return false;

    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    const auto rate = juce::jmax (sampleRate, 1.0);
    const auto c = [sampleRate] (double hz) { return onePoleCoefficient (hz, sampleRate); };

    // One smoothing coefficient (18 Hz) drives all eight settings. The filter corners below follow
    // the targets, not the smoothed values, and are fixed for the whole block.
    const auto kS = c (18.0);
    const auto cW = c (95.0 + 420.0 * targets.warmth);
    const auto cB = c (1050.0 + 2450.0 * targets.bloom);
    const auto cC1 = c (6200.0 + 13500.0 * targets.color);
    const auto cC2 = c (1450.0 + 7600.0 * targets.color * targets.color);
    const auto cR = c (5.0 + 22.0 * targets.motion);
    const auto cBl = c (1.6 + 9.5 * targets.bloom);
    auto& f = st.state;

    for (int n = 0; n < numSamples; ++n)
    {
        st.sparkleAmount += (targets.sparkle - st.sparkleAmount) * kS;
        st.sparkleColor += (targets.color - st.sparkleColor) * kS;
        st.sparkleMotion += (targets.motion - st.sparkleMotion) * kS;
        st.sparkleMix += (targets.sparkleMix - st.sparkleMix) * kS;
        st.glowAmount += (targets.glow - st.glowAmount) * kS;
        st.glowWarmth += (targets.warmth - st.glowWarmth) * kS;
        st.glowBloom += (targets.bloom - st.glowBloom) * kS;
        st.glowMix += (targets.glowMix - st.glowMix) * kS;

        const auto S = clamp01 (st.sparkleAmount), C = clamp01 (st.sparkleColor), M = clamp01 (st.sparkleMotion);
        const auto G = clamp01 (st.glowAmount), W = clamp01 (st.glowWarmth), B = clamp01 (st.glowBloom);
        const float x[] = {left[n], right[n]};
        float glowOut[] = {0.0f, 0.0f};
        float sparkleOut[] = {0.0f, 0.0f};

        // While glow is off, its filter slots are not updated, and glowOut stays 0.
        if (st.glowMix > activePart || G > activePart)
        {
            for (size_t ch = 0; ch < 2; ++ch)
            {
                auto& lw = f[glowWarmth + ch];
                auto& lb = f[glowBloom + ch];
                auto& env = f[glowEnvelope + ch];

                lw += (x[ch] - lw) * cW;
                lb += (x[ch] - lb) * cB;
                // The body is the warmth low-pass, louder with warmth, plus the band between the
                // two low-passes, louder with bloom.
                const auto body = lw * (0.72f + 0.62f * W) + (lb - 0.45f * lw) * (0.34f + 0.42f * B);
                const auto g = std::tanh ((1.05f + 0.62f * G + 0.32f * W) * body) * (0.62f + 0.22f * G);
                env += (g - env) * cBl;
                // Bloom shifts weight from the instant value to the envelope: B = 0 gives 0.64g +
                // 0.38env, and B = 1 gives 0.46g + 0.72env.
                glowOut[ch] = (0.64f - 0.18f * B) * g + (0.38f + 0.34f * B) * env;
            }
        }

        if (st.sparkleMix > activePart || S > activePart)
        {
            // The noise breathes in opposite directions on the two sides.
            const auto noise = 0.0022f * nextBipolar (noiseState) * S * S;
            const float signedNoise[] = {noise, -noise};
            const double phases[] = {st.phaseA, st.phaseB};

            for (size_t ch = 0; ch < 2; ++ch)
            {
                auto& lo = f[sparkleSplit + ch];
                // The low-pass follows the colour squared; h is what lies above it.
                lo += (x[ch] - lo) * cC2;
                const auto h = x[ch] - lo;

                const auto e = -0.18f * h + std::tanh ((h + signedNoise[ch]) * (1.18f + 1.26f * S + 0.44f * C));
                // The shimmer swings between 0.24 and 1.0 with the side's phase.
                const auto shimmer = (float) (0.62 + 0.38 * std::sin (phases[ch]));
                const auto y = e * (0.54f + 0.34f * M * shimmer);

                f[sparkleFirst + ch] += (y - f[sparkleFirst + ch]) * cC1;
                f[sparkleSecond + ch] += (f[sparkleFirst + ch] - f[sparkleSecond + ch]) * cR;
            }

            // Each side takes away the other side's slower band: a gentle widening.
            const auto level = 0.42f + 0.36f * S;
            const auto body = 0.58f + 0.22f * C;
            // Each side takes 0.32·M of the other side's second low-pass.
            sparkleOut[0] = level * (body * f[sparkleFirst] - 0.32f * M * f[sparkleSecond + 1]);
            sparkleOut[1] = level * (body * f[sparkleFirst + 1] - 0.32f * M * f[sparkleSecond]);
        }

        // The smoothed mixes are capped at 0.42 for sparkle and 0.48 for glow.
        const auto sm = juce::jlimit (0.0f, 0.42f, st.sparkleMix);
        const auto gm = juce::jlimit (0.0f, 0.48f, st.glowMix);
        // Example: with both caps reached, makeUp = 1 + 0.1248 + 0.0756 ≈ 1.20.
        const auto makeUp = 1.0f + 0.26f * gm + 0.18f * sm;
        // The whole signal passes through tanh whenever a block runs, even with both parts silent,
        // so the output magnitude stays below 1/makeUp.
        left[n] = std::tanh (1.04f * (x[0] + gm * glowOut[0] + sm * sparkleOut[0])) / makeUp;
        right[n] = std::tanh (1.04f * (x[1] + gm * glowOut[1] + sm * sparkleOut[1])) / makeUp;

        // Rates in Hz: M = 0 and B = 0 give 0.025 Hz, and M = 1 and B = 1 give 0.235 Hz. The right
        // side's 0.71·r1 + 0.011 keeps the two phases apart.
        const auto r1 = 0.025 + 0.165 * M + 0.045 * B;
        const auto r2 = 0.71 * r1 + 0.011;
        st.phaseA += twoPi * r1 / rate;
        st.phaseB += twoPi * r2 / rate;
        if (st.phaseA >= twoPi)
            st.phaseA -= twoPi;
        if (st.phaseB >= twoPi)
            st.phaseB -= twoPi;
    }

    // The reset puts phaseB back at 0.29π ahead of phaseA; the amount, colour and other smoothed
    // settings are not reset.
    if (targets.sparkleMix <= audibleMix && targets.glowMix <= audibleMix && st.sparkleMix <= audibleMix &&
        st.glowMix <= audibleMix)
        clearSparkleGlowTail (st);

    return true;
}

} // namespace corvessa

void CorvessaAudioProcessor::processSparkleGlow (juce::AudioBuffer<float>& buffer, const corvessa::EffectFrame& frame)
{
    // Mono buffers pass through untouched.
    if (buffer.getNumChannels() < 2)
        return;

    // The sparkle noise draws on pingState, so each call moves that generator on.
    corvessa::processSparkleGlowBlock (sparkleGlow, pingState, corvessa::makeSparkleGlowTargets (currentPad, frame),
                                       buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples(),
                                       currentSampleRate);
}
