/*
 * Runs the reverb effect. A per-type table gives each space its size and damping ranges, width,
 * pre-delay, band limits, wet scale and a slow pre-delay wander. On the full path the processor
 * sets the framework reverb's parameters every block. processFullReverb then copies the input into
 * scratch, passes the copy through the optional pre-stage (an interpolated delay line, then a
 * high-pass and a low-pass) and the framework reverb, and blends it back in a way that depends on
 * the type. The saver path replaces all of this with two cross-fed one-pole states. Both paths
 * keep their state in preReverb, and the substitute's two states live in the same lowPass array as
 * the pre-stage's low-pass.
 */
#include "Reverb.h"

#include "EffectMath.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace corvessa
{

namespace
{
// Room, Chamber, Hall, Plate, Cathedral, Cloud. The big spaces wait longest
// before the tail starts; Cathedral and Cloud let the pre-delay drift slowly so
// that the tail never settles into one fixed pattern.
constexpr std::array<ReverbType, numReverbTypes> reverbTypes{{
    {0.18f, 0.62f, 0.42f, 0.88f, 0.72f, 3.5f, 110.0f, 9000.0f, 0.92f, 0.0f, 0.0f},
    {0.38f, 0.78f, 0.32f, 0.78f, 0.90f, 11.0f, 90.0f, 11500.0f, 0.96f, 0.0f, 0.0f},
    {0.62f, 0.98f, 0.25f, 0.72f, 1.0f, 26.0f, 70.0f, 10500.0f, 1.0f, 0.0f, 0.0f},
    {0.52f, 0.90f, 0.08f, 0.52f, 0.94f, 7.0f, 180.0f, 15000.0f, 0.98f, 0.0f, 0.0f},
    {0.82f, 0.995f, 0.38f, 0.84f, 1.0f, 44.0f, 55.0f, 8200.0f, 1.02f, 0.45f, 0.035f},
    {0.74f, 0.995f, 0.16f, 0.62f, 1.0f, 58.0f, 105.0f, 13500.0f, 1.04f, 4.5f, 0.07f},
}};

// The pre-delay in samples for a wander of `delayMs`, held inside the line.
inline double preDelaySamples (double delayMs, double sampleRate, int length) noexcept
{
    // The delay is held to 1..length-2 samples, so the read point always trails the write point
    // inside the line. For example, 26 ms at 48 kHz gives 1248 samples; a 1000-sample line caps
    // that at 998.
    return juce::jlimit (1.0, (double) (length - 2), delayMs * 0.001 * sampleRate);
}

// Runs the wet copy through the type's pre-delay and band limit. Without a
// wander depth the pre-delay holds still and is worked out once.
template <bool Wanders, typename Math>
void runPreStage (PreReverbState& state, const ReverbType& type, double sampleRate, float* left, float* right,
                  int numSamples) noexcept
{
    // Uses the shorter of the two buffers, so one length indexes both sides. The caller runs this
    // only when both buffers hold more than 2 samples.
    const auto length = (int) juce::jmin (state.bufferL.size(), state.bufferR.size());
    // Keeps the wander's increment finite at a zero sample rate.
    const auto rate = juce::jmax (sampleRate, 1.0);
    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto highPass = onePoleCoefficient (type.highPassHz, sampleRate);
    const auto lowPass = onePoleCoefficient (type.lowPassHz, sampleRate);
    const auto modulationIncrement = twoPi * type.modulationRateHz / rate;
    auto* lineL = state.bufferL.data();
    auto* lineR = state.bufferR.data();
    // Clamped in case the stored index no longer fits the current line.
    auto w = juce::jlimit (0, length - 1, state.writeIndex);
    auto hpL = state.highPass[0], hpR = state.highPass[1];
    auto lpL = state.lowPass[0], lpR = state.lowPass[1];
    // Worked out once per block; only the wandering form replaces it per sample with the preset
    // delay plus depth times the sine.
    const auto steadyDelay = preDelaySamples ((double) type.preDelayMs, sampleRate, length);

    for (int n = 0; n < numSamples; ++n)
    {
        auto delay = steadyDelay;
        if constexpr (Wanders)
            delay = preDelaySamples (Math::sin (state.modulationPhase) * type.modulationDepthMs + type.preDelayMs,
                                     sampleRate, length);

        // The phase moves on every sample, even with no wander, so a type that does wander picks
        // up a running phase.
        state.modulationPhase += modulationIncrement;
        if (state.modulationPhase >= twoPi)
            state.modulationPhase -= twoPi;

        // Writes before reading. With a delay of exactly 1, j lands on this new sample, but its
        // weight (the fraction) is 0.
        lineL[w] = left[n];
        lineR[w] = right[n];

        // Example: w = 3, delay 10.5 and length 100 give -7.5, wrapped to 92.5, so i = 92, j = 93
        // and the fraction is 0.5.
        auto position = (double) w - delay;
        while (position < 0.0)
            position += length;

        // position lies in [0, length]: truncation is its floor, and its whole
        // part wraps at most once.
        auto i = (int) position;
        const auto whole = (double) i;
        if (i >= length)
            i -= length;
        const auto j = i + 1 < length ? i + 1 : 0;
        const auto fraction = (float) (position - whole);
        if (++w >= length)
            w = 0;

        const auto vL = lineL[i] + (lineL[j] - lineL[i]) * fraction;
        // hpL follows the signal as a one-pole low-pass at the high-pass corner, so vL - hpL is
        // the high-passed signal. lpL then smooths that at the low-pass corner, which leaves a
        // band.
        hpL += (vL - hpL) * highPass;
        lpL += ((vL - hpL) - lpL) * lowPass;
        left[n] = lpL;

        const auto vR = lineR[i] + (lineR[j] - lineR[i]) * fraction;
        hpR += (vR - hpR) * highPass;
        lpR += ((vR - hpR) - lpR) * lowPass;
        right[n] = lpR;
    }

    // Saving the index and both filter states lets the next block, or the next chunk, continue
    // without a jump.
    state.writeIndex = w;
    state.highPass = {hpL, hpR};
    state.lowPass = {lpL, lpR};
}

void processPreStage (PreReverbState& state, const ReverbType& type, double sampleRate, float* left, float* right,
                      int numSamples) noexcept
{
    withEffectArithmetic ([&] (auto math) {
        using Math = decltype (math);
        // A zero depth chooses the form that works out the delay once; any other depth reads the
        // sine each sample.
        if (type.modulationDepthMs != 0.0f)
            runPreStage<true, Math> (state, type, sampleRate, left, right, numSamples);
        else
            runPreStage<false, Math> (state, type, sampleRate, left, right, numSamples);
    });
}
} // namespace

const ReverbType& getReverbType (int typeIndex) noexcept
{
    // An out-of-range index picks the nearest end of the table, never an entry outside it.
    return reverbTypes[(size_t) juce::jlimit (0, numReverbTypes - 1, typeIndex)];
}

juce::Reverb::Parameters makeReverbParameters (int typeIndex, float size, float damp) noexcept
{
    const auto& type = getReverbType (typeIndex);

    juce::Reverb::Parameters p;
    // The knob runs linearly from the type's minimum to its maximum; for example, a range of
    // 0.2..0.9 with size 0.5 gives 0.55. The outer clamp holds the result to 0.18..0.995.
    p.roomSize = juce::jlimit (0.18f, 0.995f, type.sizeMin + (type.sizeMax - type.sizeMin) * clamp01 (size));
    p.damping = juce::jlimit (0.05f, 0.9f, type.dampMin + (type.dampMax - type.dampMin) * clamp01 (damp));
    // The framework reverb returns only the tail; dry and wet are blended later, in
    // processFullReverb, with block.wet.
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = type.width;
    p.freezeMode = 0.0f;
    return p;
}

void clearPreReverbState (PreReverbState& state) noexcept
{
    std::fill (state.bufferL.begin(), state.bufferL.end(), 0.0f);
    std::fill (state.bufferR.begin(), state.bufferR.end(), 0.0f);
    state.writeIndex = 0;
    state.modulationPhase = 0.0;
    state.highPass.fill (0.0f);
    state.lowPass.fill (0.0f);
}

void processFullReverb (juce::Reverb& reverb, PreReverbState& state, const FullReverbBlock& block, float* left,
                        float* right, float* wetLeft, float* wetRight, int numSamples) noexcept
{
    // The wet copy goes into the scratch buffers, which must hold numSamples, so the untouched
    // input stays in left and right for the blend.
    std::copy (left, left + numSamples, wetLeft);
    std::copy (right, right + numSamples, wetRight);

    // The pre-stage needs lines longer than 2, because preDelaySamples clamps to length - 2.
    if (block.preStage && state.bufferL.size() > 2 && state.bufferR.size() > 2)
        processPreStage (state, getReverbType (block.typeIndex), block.sampleRate, wetLeft, wetRight, numSamples);

    reverb.processStereo (wetLeft, wetRight, numSamples);

    // Clamped the same way as in getReverbType, so the blend branch always matches the table entry
    // that was used.
    const auto type = juce::jlimit (0, numReverbTypes - 1, block.typeIndex);
    const auto wet = block.wet;
    const auto dry = 1.0f - wet;

    if (type == ReverbTypeIndex::cloud)
    {
        // Cloud spreads a little wider than the framework reverb allows.
        for (int n = 0; n < numSamples; ++n)
        {
            const auto wl = wetLeft[n], wr = wetRight[n];
            const auto mid = 0.5f * (wl + wr);
            // Example: wl = 1 and wr = 0 give mid 0.5 and side 0.58, so the wet part is 1.08 on
            // the left and -0.08 on the right.
            const auto side = 0.5f * (wl - wr) * 1.16f;
            left[n] = left[n] * dry + (mid + side) * wet;
            right[n] = right[n] * dry + (mid - side) * wet;
        }
    }
    else if (type == ReverbTypeIndex::plate)
    {
        // Plate: a touch of metal-like compression on the tail.
        withEffectArithmetic ([&] (auto math) {
            using Math = decltype (math);
            for (int n = 0; n < numSamples; ++n)
            {
                // Small tails pass with a gain of about 0.94 × 1.1 ≈ 1.03; large ones flatten
                // towards ±0.94.
                left[n] = left[n] * dry + 0.94f * Math::tanh (1.1f * wetLeft[n]) * wet;
                right[n] = right[n] * dry + 0.94f * Math::tanh (1.1f * wetRight[n]) * wet;
            }
        });
    }
    else
    {
        for (int n = 0; n < numSamples; ++n)
        {
            left[n] = left[n] * dry + wetLeft[n] * wet;
            right[n] = right[n] * dry + wetRight[n] * wet;
        }
    }
}

ReverbSubstitute makeReverbSubstitute (float reverbMix, float reverbWet, float reverbSize, float reverbDamp,
                                       double sampleRate) noexcept
{
    const auto size = clamp01 (reverbSize);

    ReverbSubstitute s;
    // The mix is held to 0.25..1 before scaling the wet level, and the product is capped at 0.28.
    // For example, mix 0.1 and wet 0.8 give 0.25 × 0.8 = 0.2.
    s.level = juce::jlimit (0.0f, 0.28f, juce::jlimit (0.25f, 1.0f, reverbMix) * reverbWet);
    // Damp 0 puts the low-pass at 900 Hz, and damp 1 puts it at 5100 Hz.
    s.coefficient = onePoleCoefficient (900.0 + 4200.0 * clamp01 (reverbDamp), sampleRate);
    s.outputGain = 0.16f + 0.22f * size;
    s.crossFeedback = 0.68f + 0.18f * size;
    return s;
}

void processReverbSubstitute (std::array<float, 2>& state, const ReverbSubstitute& settings, float* left, float* right,
                              int numSamples) noexcept
{
    const auto c = settings.coefficient;
    const auto g = settings.level * settings.outputGain;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto xl = left[n];
        const auto xr = right[n];
        // The old states are read first, so each side's update sees the other side's previous
        // value and the order of the two lines does not matter.
        const auto sl = state[0];
        const auto sr = state[1];

        // Each state is fed by the opposite channel's input and by the opposite state, scaled by
        // crossFeedback (0.68..0.86 by size).
        state[0] = sl + c * (xr + settings.crossFeedback * sr - sl);
        state[1] = sr + c * (xl + settings.crossFeedback * sl - sr);

        // Adds the smoothed state minus a little of the dry input, scaled by g. At full level and
        // size, g = 0.28 × 0.38 ≈ 0.106.
        left[n] = xl + g * (state[0] - 0.18f * xl);
        right[n] = xr + g * (state[1] - 0.18f * xr);
    }
}

} // namespace corvessa

//==============================================================================
void CorvessaAudioProcessor::processEffectReverb (juce::AudioBuffer<float>& buffer, const corvessa::EffectFrame& frame)
{
    namespace E = corvessa::EffectTarget;

    const auto stereo = buffer.getNumChannels() >= 2;
    const auto active = frame.isReverbActive();
    // The substitute needs two channels. The full path is chosen regardless of channel count and
    // only bails out after its parameters are set.
    const auto substitute = active && frame.rules.reverbSubstitute && stereo;
    const auto full = active && !frame.rules.reverbSubstitute;

    // Switched off (or dropped by a mode): the next time it sounds it starts from silence.
    if (!substitute && !full && preReverb.fullReverbRan)
    {
        corvessa::clearPreReverbState (preReverb);
        reverb.reset();
    }
    // Remembered for the next block's clearing test.
    preReverb.fullReverbRan = full;

    const auto n = buffer.getNumSamples();
    const auto& m = frame.modulation;

    if (substitute)
    {
        // The substitute writes both channels in place and keeps its two states in
        // preReverb.lowPass.
        const auto settings = corvessa::makeReverbSubstitute (
            currentPad.reverbMix, frame.reverbWet, currentPad.reverbSize, currentPad.reverbDamp, currentSampleRate);
        corvessa::processReverbSubstitute (preReverb.lowPass, settings, buffer.getWritePointer (0),
                                           buffer.getWritePointer (1), n);
        return;
    }

    if (!full)
        return;

    const auto typeIndex = juce::jlimit (0, corvessa::numReverbTypes - 1, currentPad.reverbType);
    const auto mix = corvessa::modulateSetting (currentPad.reverbMix, m[E::reverbMix]);
    // The wet level is the frame's wet times the modulated mix times the type's scale, capped at
    // 0.76.
    const auto wet = juce::jlimit (0.0f, 0.76f, frame.reverbWet * mix * corvessa::getReverbType (typeIndex).wetScale);

    // The parameters are set every block, even when the block is skipped below, so the reverb
    // already holds them the moment it sounds.
    reverbParameters =
        corvessa::makeReverbParameters (typeIndex, corvessa::modulateSetting (currentPad.reverbSize, m[E::reverbSize]),
                                        corvessa::modulateSetting (currentPad.reverbDamp, m[E::reverbDamp]));
    reverb.setParameters (reverbParameters);

    const auto chunk = getEffectScratchLength();
    // With one channel, no scratch, or a near-zero wet level, the dry signal passes unchanged.
    // fullReverbRan stays true, so the reverb is not cleared here.
    if (!stereo || chunk <= 0 || wet <= 0.001f)
        return;

    const corvessa::FullReverbBlock block{typeIndex, wet, frame.rules.reverbPreStage, currentSampleRate};

    // Works in slices no longer than the scratch buffers. The reverb and pre-stage states run
    // straight on across slices; for example, 512 samples with 256 of scratch take two calls.
    for (int start = 0; start < n; start += chunk)
    {
        const auto length = juce::jmin (chunk, n - start);
        corvessa::processFullReverb (reverb, preReverb, block, buffer.getWritePointer (0, start),
                                     buffer.getWritePointer (1, start), effectScratch.getWritePointer (0),
                                     effectScratch.getWritePointer (1), length);
    }
}
