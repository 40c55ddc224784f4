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

} // namespace corvessa
