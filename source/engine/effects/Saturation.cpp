/*
 * Runs a three-band warmth on each sample: two one-pole low-passes split the input into low, mid
 * and a residual high band that add back up to the input, each band is scaled and passed through
 * tanh, and the weighted sum is blended at 34% over 66% dry. saturateSample does one sample, and
 * processSaturation does a run in 64-sample stretches with the tanh calls batched per band.
 * SaturationStage keeps separate band states for each side, rebuilds its coefficients on prepare
 * and zeroes the states on reset.
 */
#include "Saturation.h"

#include "engine/EffectMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvessa
{

SaturationCoefficients makeSaturationCoefficients (double sampleRate) noexcept
{
    const auto rate = (float) sampleRate;
    // Each coefficient is a cutoff divided by the sample rate, clamped so that extreme rates still
    // give a usable split: at 44100 Hz, low is 160/44100 ≈ 0.0036 and mid is 2100/44100 ≈ 0.048,
    // both inside their limits.
    return {juce::jlimit (0.0012f, 0.045f, 160.0f / rate), juce::jlimit (0.003f, 0.16f, 2100.0f / rate)};
}

namespace
{
template <typename Math> float saturate (float x, float& low, float& mid, SaturationCoefficients c) noexcept
{
    low += (x - low) * c.low;
    // The mid filter smooths what the low band leaves, and high is the remainder, so low + mid +
    // high equals x exactly before the clippers.
    mid += ((x - low) - mid) * c.mid;
    const auto high = x - low - mid;

    const auto y =
        0.98f * Math::tanh (1.12f * low) + 0.96f * Math::tanh (1.34f * mid) + 0.84f * Math::tanh (1.54f * high);
    return 0.66f * x + 0.34f * y;
}
} // namespace

float saturateSample (float x, float& low, float& mid, SaturationCoefficients c) noexcept
{
    // The lambda uses its argument only for its type, which selects the Math implementation.
    return withEffectArithmetic ([&] (auto math) { return saturate<decltype (math)> (x, low, mid, c); });
}

void processSaturation (float* samples, int numSamples, float& low, float& mid, SaturationCoefficients c) noexcept
{
    // Stretches of samples: the band split runs sample by sample, then each
    // band's clipper runs over the whole stretch at once.
    constexpr int stretch = 64;
    float bands[3][stretch];
    // The band states are worked on in locals and written back once the whole run is done.
    auto l = low, m = mid;

    withEffectArithmetic (
        [&] (auto math)
        {
            using Math = decltype (math);
            for (int start = 0; start < numSamples; start += stretch)
            {
                // The last stretch may be short: 100 samples run as 64 and then 36.
                const auto count = std::min (stretch, numSamples - start);
                auto* x = samples + start;

                for (int i = 0; i < count; ++i)
                {
                    l += (x[i] - l) * c.low;
                    m += ((x[i] - l) - m) * c.mid;
                    bands[0][i] = 1.12f * l;
                    bands[1][i] = 1.34f * m;
                    // The bands are stored already multiplied by their drive, so the batched tanh
                    // pass below works on them directly.
                    bands[2][i] = 1.54f * (x[i] - l - m);
                }

                for (auto& band : bands)
                    Math::tanhInPlace (band, count);

                for (int i = 0; i < count; ++i)
                {
                    const auto y = 0.98f * bands[0][i] + 0.96f * bands[1][i] + 0.84f * bands[2][i];
                    x[i] = 0.66f * x[i] + 0.34f * y;
                }
            }
        });

    low = l;
    mid = m;
}

void SaturationStage::prepare (double sampleRate, int) noexcept
{
    coefficients = makeSaturationCoefficients (sampleRate);
}

void SaturationStage::reset() noexcept
{
    low.fill (0.0f);
    mid.fill (0.0f);
}

bool SaturationStage::isSounding() const noexcept
{
    // Only exact zeros count as silent, and reset makes them so.
    return low[0] != 0.0f || low[1] != 0.0f || mid[0] != 0.0f || mid[1] != 0.0f;
}

void SaturationStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();

    // The voices sum to one signal on both sides until something stereo joins
    // in. Identical sides with identical band states come out identical: the
    // left is worked out once and copied.
    const auto sameBits = [] (const void* a, const void* b, size_t bytes) { return std::memcmp (a, b, bytes) == 0; };
    // The shortcut needs band states and input that are bit-identical, compared with memcmp, so
    // two zeros of opposite sign take the two-channel path.
    if (sameBits (&low[0], &low[1], sizeof (float)) && sameBits (&mid[0], &mid[1], sizeof (float)) &&
        sameBits (buffer.getReadPointer (0), buffer.getReadPointer (1), sizeof (float) * (size_t) n))
    {
        processSaturation (buffer.getWritePointer (0), n, low[0], mid[0], coefficients);
        juce::FloatVectorOperations::copy (buffer.getWritePointer (1), buffer.getReadPointer (0), n);
        // Copying the states keeps both sides identical, so the next block can take the shortcut
        // again.
        low[1] = low[0];
        mid[1] = mid[0];
        return;
    }

    for (size_t ch = 0; ch < 2; ++ch)
        processSaturation (buffer.getWritePointer ((int) ch), n, low[ch], mid[ch], coefficients);
}

} // namespace corvessa
