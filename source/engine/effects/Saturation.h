#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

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

// The stage in the chain: the warmth on both sides of a stereo block, each
// side with its own band states.
class SaturationStage
{
public:
    void prepare (double sampleRate, int maxBlock) noexcept;
    void reset() noexcept;

    // Saturates the first two channels; the buffer must hold at least two.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // The band filters still hold something of the signal.
    bool isSounding() const noexcept;

private:
    SaturationCoefficients coefficients = makeSaturationCoefficients (44100.0);
    std::array<float, 2> low{}, mid{}; // the band states, left then right
};

} // namespace corvessa
