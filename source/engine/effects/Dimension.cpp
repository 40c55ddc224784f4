/*
 * Runs the dimension widener sample by sample. makeDimensionTargets turns the patch and the
 * block's effect frame into targets, and processDimensionBlock smooths its settings toward them.
 * It then reads four swept taps from two cross-fed lines, band-limits the wet pair and adds it
 * back mostly as side signal. State carried between blocks lives in DimensionState: the lines and
 * write position, the sweep phases, the smoothed settings and four filter slots. DimensionKind
 * hands those lines, its reset and its process to WidenerStage; reset puts the smoothers on the
 * patch and the mix at zero, so the stage fades in.
 */
#include "Dimension.h"

#include "DelayTap.h"

#include <algorithm>
#include <cmath>

namespace corvessa
{

namespace
{
// A mix at or below this counts as silent, both for skipping a block and for clearing the tail.
constexpr float audibleMix = widenerAudibleMix;

// Slots in DimensionState::state: the band limit's high-pass split and its
// low-pass, per side.
constexpr size_t splitL = 0, splitR = 1, toneL = 2, toneR = 3;
} // namespace

DimensionTargets makeDimensionTargets (const PresetData& pad, const EffectFrame& frame) noexcept
{
    namespace E = EffectTarget;
    const auto& m = frame.modulation;

    DimensionTargets t;
    t.rate = modulateRate (pad.dimensionRate, m[E::dimensionRate], 0.01f, 1.2f);
    // The amount scales the patch depth from 35% at amount 0 to all of it at amount 1. For
    // example, depth 0.6 at amount 0.5 gives 0.675 × 0.6 = 0.405, plus 0.35 of the modulation,
    // clamped to 0..1.
    t.depth = clamp01 ((0.35f + 0.65f * frame.dimensionAmount) * pad.dimensionDepth + 0.35f * m[E::dimensionDepth]);
    t.spread = modulateSetting (pad.dimensionSpread, m[E::dimensionSpread]);
    t.tone = modulateSetting (pad.dimensionTone, m[E::dimensionTone]);
    // The mix comes straight from the frame, with no modulation applied here.
    t.mix = frame.dimensionMix;
    t.amount = frame.dimensionAmount;
    return t;
}

void clearDimensionTail (DimensionState& state) noexcept
{
    std::fill (state.bufferA.begin(), state.bufferA.end(), 0.0f);
    std::fill (state.bufferB.begin(), state.bufferB.end(), 0.0f);
    // The write position restarts too, so the emptied lines are filled from their start.
    state.writeIndex = 0;
    for (auto slot : {splitL, splitR, toneL, toneR})
        state.state[slot] = 0.0f;
}

bool processDimensionBlock (DimensionState& state, const DimensionTargets& targets, float* left, float* right,
                            int numSamples, double sampleRate) noexcept
{
    // The block is skipped only when the target mix and the smoothed mix are both silent, so a
    // stage switched down keeps running until its fade has finished.
    if (!canReadWidenerTaps (state.bufferA, state.bufferB) ||
        (targets.mix <= audibleMix && state.smoothedMix <= audibleMix))
        return false;

    // Coming back from rest: the lines still hold what they heard when the stage
    // last ran, maybe long ago (a saver mode, a mix turned down with the amount
    // left up); starting from silence keeps that from sounding now.
    if (state.smoothedMix <= audibleMix)
        clearDimensionTail (state);

    constexpr auto pi = juce::MathConstants<double>::pi;
    const auto length = (int) state.bufferA.size();
    const auto rate = (float) sampleRate;
    // This one coefficient moves all five smoothed settings each sample.
    const auto smoothing = onePoleCoefficient (22.0, sampleRate);
    // The split edge runs from 120 Hz at spread 0 to 240 Hz at spread 1; a negative spread counts
    // as 0.
    const auto split = onePoleCoefficient (120.0 + 120.0 * juce::jmax (targets.spread, 0.0f), sampleRate);
    // The tone edge runs from 3.8 kHz at tone 0 to 16.5 kHz at tone 1.
    const auto tone = onePoleCoefficient (3800.0 + 12700.0 * juce::jmax (targets.tone, 0.0f), sampleRate);
    auto* lineA = state.bufferA.data();
    auto* lineB = state.bufferB.data();
    auto& f = state.state;
    // A write index outside the current line length starts again at 0 rather than writing out of
    // bounds.
    auto w = state.writeIndex >= 0 && state.writeIndex < length ? state.writeIndex : 0;

    withEffectArithmetic (
        [&] (auto math)
        {
            using Math = decltype (math);
            for (int n = 0; n < numSamples; ++n)
            {
                state.smoothedRate += (targets.rate - state.smoothedRate) * smoothing;
                state.smoothedDepth += (targets.depth - state.smoothedDepth) * smoothing;
                state.smoothedSpread += (targets.spread - state.smoothedSpread) * smoothing;
                state.smoothedTone += (targets.tone - state.smoothedTone) * smoothing;
                state.smoothedMix += (targets.mix - state.smoothedMix) * smoothing;

                // Only this local copy is clamped; the smoothed spread itself may lie outside
                // 0..1.
                const auto s = clamp01 (state.smoothedSpread);
                // A negative depth keeps the 0.35 ms minimum sweep; full depth gives 0.35 + 5.8 =
                // 6.15 ms.
                const auto modMs =
                    state.smoothedDepth < 0.0f ? 0.35 : 0.35 + 5.8 * juce::jmin (state.smoothedDepth, 1.0f);

                // Four taps between about 5 and 35 ms; with little spread and full
                // depth the first one sweeps down to its one-sample floor.
                const auto cross = 0.01f + 0.055f * s;
                // At spread 1, the fourth tap sits at 30 ms and, with 0.72 × 6.15 ms of sweep,
                // reaches about 34.4 ms, well inside the 90 ms line.
                const auto b1 = 4.8 + 8.8 * s, b2 = 6.2 + 11.5 * s, b3 = 12.0 + 13.5 * s, b4 = 15.0 + 15.0 * s;
                const auto offset = (0.55 + 0.38 * s) * pi;
                // The second pair runs on phaseB, shifted by a further 0.73 rad, so the two pairs
                // never sweep in step.
                const auto pA = state.phaseA, pB = state.phaseB + 0.73;

                const double angles[] = {pA, pA + offset, pB, pB + offset};
                double sweep[4];
                Math::sinOf (angles, sweep, 4);

                // The taps are read before this sample is written. The left wet signal takes its
                // taps from line B and the right from line A, so each side hears mostly the other
                // channel.
                const auto t1 = readDelayTap (lineB, length, w, (float) (b1 + modMs * sweep[0]), rate);
                const auto t2 = readDelayTap (lineA, length, w, (float) (b2 + modMs * sweep[1]), rate);
                const auto t3 = readDelayTap (lineA, length, w, (float) (b3 + 0.72 * modMs * sweep[2]), rate);
                const auto t4 = readDelayTap (lineB, length, w, (float) (b4 + 0.72 * modMs * sweep[3]), rate);

                const auto inL = left[n], inR = right[n];
                // Cross-feed runs from 1% of the other channel at spread 0 to 6.5% at spread 1.
                lineA[w] = inL * (1.0f - cross) + inR * cross;
                lineB[w] = inR * (1.0f - cross) + inL * cross;
                if (++w >= length)
                    w = 0;

                const auto wetL = 0.62f * t1 + 0.38f * t3;
                const auto wetR = 0.62f * t2 + 0.38f * t4;

                // The split slot is a one-pole low-pass; taking it away from the wet signal leaves
                // the high part, which the tone slot then low-passes, giving a band between the
                // two edges.
                f[splitL] += (wetL - f[splitL]) * split;
                f[toneL] += ((wetL - f[splitL]) - f[toneL]) * tone;
                f[splitR] += (wetR - f[splitR]) * split;
                f[toneR] += ((wetR - f[splitR]) - f[toneR]) * tone;

                // The mid keeps only 0.21 of the summed taps, so the wet part is mostly side.
                const auto mid = 0.42f * (f[toneL] + f[toneR]) * 0.5f;
                // The side gain rises from 1 at spread 0 to 2.25 at spread 1.
                const auto side = (f[toneL] - f[toneR]) * 0.5f * (1.0f + 1.25f * s);

                // The wet share is capped at 0.62, so at least 38% of the dry signal always
                // remains.
                const auto mix = juce::jlimit (0.0f, 0.62f, state.smoothedMix);
                left[n] = inL * (1.0f - mix) + Math::tanh (1.08f * (mid + side)) * mix;
                right[n] = inR * (1.0f - mix) + Math::tanh (1.08f * (mid - side)) * mix;

                advanceWidenerPhases (state.phaseA, state.phaseB, state.smoothedRate, 0.43f + 0.24f * s, sampleRate);
            }
        });

    // Storing the position lets the next block continue the lines without a seam.
    state.writeIndex = w;

    // Switched off and faded out: nothing old may sound when it comes back.
    if (targets.amount <= 0.01f && state.smoothedMix <= audibleMix)
        clearDimensionTail (state);

    return true;
}

void DimensionKind::reset (State& state, const PresetData& patch) noexcept
{
    clearDimensionTail (state);
    // The tail clear zeroes only the four filter slots in use; this fill zeroes all eight.
    state.state.fill (0.0f);
    state.phaseA = 0.0;
    // The second phase starts 0.61π ahead of the first.
    state.phaseB = 0.61 * juce::MathConstants<double>::pi;
    state.smoothedRate = patch.dimensionRate;
    state.smoothedDepth = patch.dimensionDepth;
    state.smoothedSpread = patch.dimensionSpread;
    state.smoothedTone = patch.dimensionTone;
    // The mix starts at zero while the other settings start on the patch, so the first blocks fade
    // the wet part in rather than jumping to it.
    state.smoothedMix = 0.0f;
}

void DimensionKind::process (State& s, const PresetData& patch, const EffectFrame& frame, float* left, float* right,
                             int numSamples, double sampleRate) noexcept
{
    // The targets are rebuilt from the patch and frame on every block.
    processDimensionBlock (s, makeDimensionTargets (patch, frame), left, right, numSamples, sampleRate);
}

} // namespace corvessa
