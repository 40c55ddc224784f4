#pragma once

#include "EffectState.h"
#include "engine/EffectMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvessa
{

// A widener's mix is heard above this; at or below it the stage rests.
constexpr float widenerAudibleMix = 0.0001f;

// A widener in the chain (the ensemble or the dimension): owns its two lines,
// sized in prepare. `Kind` names its state, its lines, how long they reach,
// its reset and its block.
template <typename Kind> class WidenerStage
{
public:
    using State = typename Kind::State;

    // Lines of the widener's reach plus a few samples and at least four
    // blocks, resized (and so zero-filled) only when their length changes.
    void prepare (double newSampleRate, int maxBlock)
    {
        sampleRate = newSampleRate;
        const auto length =
            (size_t) juce::jmax ((int) (Kind::lineSeconds * sampleRate) + 8, 4 * juce::jmax (1, maxBlock));
        resizeZeroed (Kind::lineA (state), length);
        resizeZeroed (Kind::lineB (state), length);
    }

    // Empty lines and filters, phases at their start, the settings' smoothers
    // on the patch's and the mix at 0.
    void reset (const PresetData& patch) noexcept { Kind::reset (state, patch); }

    // Gives up the lines' samples (their memory stays for the next prepare);
    // without lines the stage sits out.
    void release() noexcept
    {
        Kind::lineA (state).clear();
        Kind::lineB (state).clear();
    }

    // The mix back to 0 at once: the next start fades in on empty lines.
    void silence() noexcept { state.smoothedMix = 0.0f; }

    // Runs on the first two channels of a stereo buffer; passes anything else.
    void process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch) noexcept
    {
        if (buffer.getNumChannels() < 2)
            return;

        Kind::process (state, patch, frame, buffer.getWritePointer (0), buffer.getWritePointer (1),
                       buffer.getNumSamples(), sampleRate);
    }

    bool isSounding() const noexcept { return state.smoothedMix > widenerAudibleMix; }
    const State& getState() const noexcept { return state; }

private:
    State state;
    double sampleRate = 44100.0;
};

} // namespace corvessa
