#pragma once

namespace corvessa
{

// Three-band warmth: the signal is split at roughly 160 Hz and 2.1 kHz by two
// one-poles, each band is driven into its own soft clipper (the highs hardest),
// and a third of the result is blended back over the dry signal.
struct SaturationCoefficients
{
    float low = 0.0f, mid = 0.0f;
};

SaturationCoefficients makeSaturationCoefficients (double sampleRate) noexcept;

// One sample through the saturation; `low` and `mid` are the channel's band states.
float saturateSample (float x, float& low, float& mid, SaturationCoefficients c) noexcept;

void processSaturation (float* samples, int numSamples, float& low, float& mid, SaturationCoefficients c) noexcept;

} // namespace corvessa
