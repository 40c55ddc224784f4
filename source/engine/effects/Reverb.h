#pragma once

#include "EffectState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace corvessa
{

// One room character of the reverb: the range that the size and damp settings
// sweep, the stereo width, and the pre-stage that feeds it (pre-delay with its
// slow wander, band limit) and the wet trim.
struct ReverbType
{
    float sizeMin, sizeMax;
    float dampMin, dampMax;
    float width;
    float preDelayMs;
    float highPassHz, lowPassHz;
    float wetScale;
    float modulationDepthMs, modulationRateHz;
};

constexpr int numReverbTypes = 6;

namespace ReverbTypeIndex
{
enum
{
    room = 0,
    chamber,
    hall,
    plate,
    cathedral,
    cloud
};
}

// The type of a stored index, clamped to the table.
const ReverbType& getReverbType (int typeIndex) noexcept;

// Framework reverb settings for a type at size and damp 0..1: fully wet, no dry.
juce::Reverb::Parameters makeReverbParameters (int typeIndex, float size, float damp) noexcept;

// Zero-fills the pre-delay lines and clears every pre-stage state.
void clearPreReverbState (PreReverbState& state) noexcept;

// The full reverb on one stretch of stereo audio, in place on `left`/`right`.
// The wet copy is built in `wetLeft`/`wetRight` (scratch of numSamples each):
// optionally delayed and band-limited by the type's pre-stage, run through the
// framework reverb, shaped by the type and blended in at `wet`.
struct FullReverbBlock
{
    int typeIndex = 0;
    float wet = 0.0f;
    bool preStage = true;
    double sampleRate = 44100.0;
};

void processFullReverb (juce::Reverb& reverb, PreReverbState& state, const FullReverbBlock& block, float* left,
                        float* right, float* wetLeft, float* wetRight, int numSamples) noexcept;

// The cheap reverb of Ultra Saver: two cross-coupled one-poles that smear the
// signal between the sides.
struct ReverbSubstitute
{
    float level = 0.0f;
    float coefficient = 0.0f;
    float outputGain = 0.0f;
    float crossFeedback = 0.0f;
};

ReverbSubstitute makeReverbSubstitute (float reverbMix, float reverbWet, float reverbSize, float reverbDamp,
                                       double sampleRate) noexcept;

void processReverbSubstitute (std::array<float, 2>& state, const ReverbSubstitute& settings, float* left, float* right,
                              int numSamples) noexcept;

} // namespace corvessa
