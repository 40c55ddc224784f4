/*
 * Saturates each channel in three bands. Two one-pole filters split each sample into low, mid and
 * the remaining high part, and each band gets its own tanh drive and weight. The shaped sum is
 * then blended 34 to 66 with the dry sample. The per-channel band states persist across blocks,
 * and the coefficients are recomputed from the sample rate each block.
 */
#include "Saturation.h"

#include "EffectMath.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace corvessa
{

SaturationCoefficients makeSaturationCoefficients (double sampleRate) noexcept
{
    const auto rate = (float) sampleRate;
    // At 48 kHz these are 160/48000 ≈ 0.0033 and 2100/48000 ≈ 0.044, both inside their limits; the
    // limits only bite at extreme rates.
    return {juce::jlimit (0.0012f, 0.045f, 160.0f / rate), juce::jlimit (0.003f, 0.16f, 2100.0f / rate)};
}

namespace
{
template <typename Math>
float saturate (float x, float& low, float& mid, SaturationCoefficients c) noexcept
{
    low += (x - low) * c.low;
    mid += ((x - low) - mid) * c.mid;
    // High is whatever neither low-pass caught, so low + mid + high always equals x.
    const auto high = x - low - mid;

    const auto y = 0.98f * Math::tanh (1.12f * low) + 0.96f * Math::tanh (1.34f * mid) + 0.84f * Math::tanh (1.54f * high);
    return 0.66f * x + 0.34f * y;
}
} // namespace

float saturateSample (float x, float& low, float& mid, SaturationCoefficients c) noexcept
{
    return withEffectArithmetic ([&] (auto math) { return saturate<decltype (math)> (x, low, mid, c); });
}

void processSaturation (float* samples, int numSamples, float& low, float& mid, SaturationCoefficients c) noexcept
{
    withEffectArithmetic ([&] (auto math) {
        // The band states live in registers for the stretch.
        auto l = low, m = mid;
        for (int i = 0; i < numSamples; ++i)
            samples[i] = saturate<decltype (math)> (samples[i], l, m, c);
        low = l;
        mid = m;
    });
}

} // namespace corvessa

void CorvessaAudioProcessor::applyEffectSaturation (juce::AudioBuffer<float>& buffer)
{
    const auto coefficients = corvessa::makeSaturationCoefficients (currentSampleRate);

    // Always writes channels 0 and 1.
    for (int ch = 0; ch < 2; ++ch)
        corvessa::processSaturation (buffer.getWritePointer (ch), buffer.getNumSamples(), saturationLow[(size_t) ch],
                                     saturationMid[(size_t) ch], coefficients);
}
