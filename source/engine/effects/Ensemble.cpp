/*
 * Runs the ensemble widener sample by sample. makeEnsembleTargets turns the patch and the block's
 * frame into targets, and processEnsembleBlock smooths its settings toward them. Each block then
 * reads two swept taps from each of two cross-fed lines and recombines them as mid and side with
 * extra width. The result is low-passed at a fixed 11.5 kHz and blended in with a soft limit.
 * EnsembleState carries the lines, write position, phases, smoothed settings and two filter slots
 * between blocks. EnsembleKind gives these to WidenerStage.
 */
#include "Ensemble.h"

#include "DelayTap.h"

#include <algorithm>
#include <cmath>

namespace corvessa
{

namespace
{
constexpr float audibleMix = widenerAudibleMix;
// Only these two of the eight slots hold filter memory.
constexpr size_t lowPassL = 0, lowPassR = 1; // slots in EnsembleState::state
} // namespace

EnsembleTargets makeEnsembleTargets (const PresetData& pad, const EffectFrame& frame) noexcept
{
    namespace E = EffectTarget;
    const auto& m = frame.modulation;

    EnsembleTargets t;
    t.rate = modulateRate (pad.ensembleRate, m[E::ensembleRate], 0.01f, 1.2f);
    // The amount scales the patch depth from 35% at amount 0 to all of it at amount 1, plus 0.35
    // of the modulation, clamped to 0..1.
    t.depth = clamp01 ((0.35f + 0.65f * frame.ensembleAmount) * pad.ensembleDepth + 0.35f * m[E::ensembleDepth]);
    t.spread = modulateSetting (pad.ensembleSpread, m[E::ensembleSpread]);
    t.mix = frame.ensembleMix;
    t.amount = frame.ensembleAmount;
    return t;
}

void clearEnsembleTail (EnsembleState& state) noexcept
{
    std::fill (state.bufferL.begin(), state.bufferL.end(), 0.0f);
    std::fill (state.bufferR.begin(), state.bufferR.end(), 0.0f);
    state.writeIndex = 0;
    state.state[lowPassL] = state.state[lowPassR] = 0.0f;
}

bool processEnsembleBlock (EnsembleState& state, const EnsembleTargets& targets, float* left, float* right,
                           int numSamples, double sampleRate) noexcept
{
    // The block is skipped only when both the target and the smoothed mix are silent, so a
    // fade-out runs to its end.
    if (!canReadWidenerTaps (state.bufferL, state.bufferR) ||
        (targets.mix <= audibleMix && state.smoothedMix <= audibleMix))
        return false;

    // Coming back from rest: the lines still hold what they heard when the stage
    // last ran, maybe long ago (a saver mode, a mix turned down with the amount
    // left up); starting from silence keeps that from sounding now.
    if (state.smoothedMix <= audibleMix)
        clearEnsembleTail (state);

    constexpr auto pi = juce::MathConstants<double>::pi;
    const auto length = (int) state.bufferL.size();
    const auto rate = (float) sampleRate;
    // One 18 Hz coefficient moves all four smoothed settings each sample.
    const auto smoothing = onePoleCoefficient (18.0, sampleRate);
    const auto lowPass = onePoleCoefficient (11500.0, sampleRate);
    auto* lineL = state.bufferL.data();
    auto* lineR = state.bufferR.data();
    auto& lpL = state.state[lowPassL];
    auto& lpR = state.state[lowPassR];
    // A write index outside the current length restarts at 0.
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
                state.smoothedMix += (targets.mix - state.smoothedMix) * smoothing;

                const auto s = clamp01 (state.smoothedSpread);
                const auto d = clamp01 (state.smoothedDepth);

                // Two pairs of voices: a short pair swept gently, a longer pair swept
                // deeper and slower; the spread pushes them apart in time and phase.
                const auto cross = 0.025f + 0.075f * s;
                // The shortest read is 8.5 − 5.0 = 3.5 ms, at spread 0 and full depth. The longest
                // is 21 + 7.2 = 28.2 ms, at spread 1 and full depth, inside the 80 ms line.
                const auto base1 = 8.5 + 3.5 * s, base2 = 15.0 + 6.0 * s;
                const auto mod1 = 0.8 + 4.2 * d, mod2 = 1.2 + 6.0 * d;
                // The phase gap within the short pair widens from 0.42π to 0.88π with spread, and
                // within the long pair from 0.58π to 0.92π.
                const auto offsetA = (0.42 + 0.46 * s) * pi;
                const auto offsetB = (0.58 + 0.34 * s) * pi;
                // The long pair runs on phaseB, shifted by a further 1.17 rad.
                const auto pA = state.phaseA, pB = state.phaseB + 1.17;

                const double angles[] = {pA, pA + offsetA, pB, pB + offsetB};
                double sweep[4];
                Math::sinOf (angles, sweep, 4);

                // Unlike the dimension, each side reads its own line, so the width comes from the
                // phase offsets and the cross-feed.
                const auto t1 = readDelayTap (lineL, length, w, (float) (base1 + mod1 * sweep[0]), rate);
                const auto t2 = readDelayTap (lineR, length, w, (float) (base1 + mod1 * sweep[1]), rate);
                const auto t3 = readDelayTap (lineL, length, w, (float) (base2 + mod2 * sweep[2]), rate);
                const auto t4 = readDelayTap (lineR, length, w, (float) (base2 + mod2 * sweep[3]), rate);

                const auto inL = left[n], inR = right[n];
                // Cross-feed runs from 2.5% of the other channel at spread 0 to 10% at spread 1.
                lineL[w] = inL * (1.0f - cross) + inR * cross;
                lineR[w] = inR * (1.0f - cross) + inL * cross;
                if (++w >= length)
                    w = 0;

                // The short pair weighs 0.58 and the long pair 0.42 in each side.
                const auto wetL = 0.58f * t1 + 0.42f * t3;
                const auto wetR = 0.58f * t2 + 0.42f * t4;
                const auto mid = (wetL + wetR) * 0.5f;
                // The side is raised from 1× at spread 0 to 1.72× at spread 1.
                const auto side = (wetL - wetR) * 0.5f * (1.0f + 0.72f * s);

                // The low-pass acts on the already-widened left and right, so it rounds off the
                // added side as well.
                lpL += (mid + side - lpL) * lowPass;
                lpR += (mid - side - lpR) * lowPass;

                // The wet share is capped at 0.72, so at least 28% of the dry signal remains.
                const auto mix = juce::jlimit (0.0f, 0.72f, state.smoothedMix);
                // The 0.94 scale offsets the 1.08 drive into tanh, keeping small signals near
                // unity gain.
                left[n] = inL * (1.0f - mix) + 0.94f * Math::tanh (1.08f * lpL) * mix;
                right[n] = inR * (1.0f - mix) + 0.94f * Math::tanh (1.08f * lpR) * mix;

                advanceWidenerPhases (state.phaseA, state.phaseB, state.smoothedRate, 0.61f + 0.22f * s, sampleRate);
            }
        });

    // Storing the position lets the next block continue the lines seamlessly.
    state.writeIndex = w;

    // Switched off and faded out: nothing old may sound when it comes back.
    if (targets.amount <= 0.01f && state.smoothedMix <= audibleMix)
        clearEnsembleTail (state);

    return true;
}

void EnsembleKind::reset (State& state, const PresetData& patch) noexcept
{
    clearEnsembleTail (state);
    // The tail clear zeroes only the two filter slots in use; this fill zeroes all eight.
    state.state.fill (0.0f);
    state.phaseA = 0.0;
    // The second phase starts 0.37π ahead of the first.
    state.phaseB = 0.37 * juce::MathConstants<double>::pi;
    state.extra = 0.0;
    state.smoothedRate = patch.ensembleRate;
    state.smoothedDepth = patch.ensembleDepth;
    state.smoothedSpread = patch.ensembleSpread;
    // The mix starts at zero while the other settings start on the patch, so the stage fades in.
    state.smoothedMix = 0.0f;
}

void EnsembleKind::process (State& s, const PresetData& patch, const EffectFrame& frame, float* left, float* right,
                            int numSamples, double sampleRate) noexcept
{
    processEnsembleBlock (s, makeEnsembleTargets (patch, frame), left, right, numSamples, sampleRate);
}

} // namespace corvessa
