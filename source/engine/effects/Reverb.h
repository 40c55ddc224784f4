#pragma once

#include "EffectState.h"
#include "engine/EffectMath.h"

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

// The stage in the chain: the full reverb with its pre-stage, or in Ultra
// Saver the substitute. Switched off, or left for the substitute, the full
// reverb runs on while its wet part fades out, then starts from silence the
// next time it sounds.
class ReverbStage
{
public:
    // The room (type, size, damp) from the patch, as a patch change sets it.
    // A prepare that follows snaps the reverb's smoothers onto it.
    void setRoom (const PresetData& patch);

    // Sizes the pre-delay lines and the wet copy (blocks longer than
    // `maxBlock` run in stretches). The reverb gets the room set last before
    // the sample rate, which snaps its internal smoothers onto it: otherwise
    // its first 10 ms would still fade out the framework's default dry signal
    // inside the wet path.
    void prepare (double sampleRate, int maxBlock);

    // Empty tail and pre-stage; the next start begins on its settings.
    void reset() noexcept;

    // Gives up the pre-delay lines' samples (their memory stays for the next
    // prepare); without them the reverb runs without its pre-stage.
    void release() noexcept;

    // Runs on the first two channels of a stereo buffer; passes anything else.
    void process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch) noexcept;

    // The full reverb ran in the last block and its wet part is still heard.
    bool isSounding() const noexcept { return state.fullReverbRan && state.lastWet > 0.001f; }
    const PreReverbState& getState() const noexcept { return state; }

private:
    int getStretchLength() const noexcept { return scratch.getNumChannels() >= 2 ? scratch.getNumSamples() : 0; }

    juce::Reverb reverb;
    juce::Reverb::Parameters parameters{0.5f, 0.5f, 0.33f, 0.4f, 1.0f, 0.0f};
    juce::AudioBuffer<float> scratch;
    PreReverbState state;
    double sampleRate = 44100.0;
};

} // namespace corvessa
