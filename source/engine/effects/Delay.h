#pragma once

#include "EffectState.h"
#include "engine/EffectMath.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace corvessa
{

// The echo stage: two feedback delay lines, A towards the left and B towards
// the right, with six characters. Each character is one row of constants.
struct DelayType
{
    float timeRatio;             // line B's time against line A's
    float feedbackScale;         // applied to the feedback setting ...
    float feedbackCeiling;       // ... which then never exceeds this
    float crossFeedback;         // share of each line's echo fed into the other
    float inputSpread;           // share of the opposite input fed into each line
    float highPassHz, lowPassHz; // band limit of the feedback path
    float drive;                 // into the feedback path's soft clipper
    float wowDepthSeconds, wowRateHz;
    float width, level; // of the wet output
};

constexpr int numDelayTypes = 6;

namespace DelayTypeIndex
{
enum
{
    stereo = 0,
    tape,
    pingPong,
    diffuse,
    dub,
    cloud
};
}

// The character of a stored type index, clamped to the table.
const DelayType& getDelayType (int typeIndex) noexcept;

using EffectDelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;
constexpr int maxEffectDelaySamples = 192000;

// Samples each line holds at a sample rate: the longest delay time plus the
// deepest wow, and never fewer than maxEffectDelaySamples. Above about 159 kHz
// that is more than the lines are built with, so prepare grows them.
int getEffectDelayCapacity (double sampleRate) noexcept;

// Everything the stage needs for one block.
struct DelaySettings
{
    DelayType type{};
    double delaySamples = 0.0; // line A's set time; the lines glide towards it
    float feedback = 0.0f;
    float feedbackSetting = 0.0f;          // before the type's scale and ceiling
    float highPass = 0.0f, lowPass = 0.0f; // one-pole coefficients
    float wowAmplitude = 0.0f;             // samples
    double wowIncrement = 0.0;             // radians per sample
    bool pingPongInput = false;            // the input goes into line A only, as a mono sum
    float wet = 0.0f;
    float glide = 0.0f;      // one-pole coefficient of the delay-time glide
    float resumeStep = 1.0f; // per sample of the move-over after a skipped stage
};

DelaySettings makeDelaySettings (const PresetData& pad, const EffectFrame& frame, double sampleRate) noexcept;

// Runs the delay in place, adding the echoes to the dry signal. `right` is null
// on a mono output: the right-hand line then hears the left input and only
// `left` is written. Only channel 0 of each line is used.
void processDelayBlock (std::array<EffectDelayLine, 2>& lines, DelayState& state, const DelaySettings& settings,
                        float* left, float* right, int numSamples) noexcept;

// The stage in the chain: its two lines and when it runs. Switched off it runs
// on while its echoes fade out, then its lines are cleared; a saver mode drops
// it at once. Resting at a mix near 0 it keeps its echoes.
class DelayStage
{
public:
    // Grows the lines to hold the longest echo at this rate.
    void prepare (double sampleRate, int maxBlock);

    // Empty lines, every glide back to its start.
    void reset() noexcept;

    // Adds the echoes to the first channel, and to the second when there is one
    // (a mono output hears line A). Before the first prepare it passes the signal.
    void process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch) noexcept;

    // Its echoes are heard at more than a trace.
    bool isSounding() const noexcept { return state.glideWet > 0.001f; }
    const DelayState& getState() const noexcept { return state; }

private:
    // Empties the lines and puts the glides back to their start; whether it
    // ran in the last block stays.
    void clearLines() noexcept;

    std::array<EffectDelayLine, 2> lines{EffectDelayLine (maxEffectDelaySamples),
                                         EffectDelayLine (maxEffectDelaySamples)};
    DelayState state;
    double sampleRate = 44100.0;
    bool prepared = false; // the lines hold channels to read
};

} // namespace corvessa
