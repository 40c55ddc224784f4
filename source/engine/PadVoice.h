#pragma once

#include "processor/PresetData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace corvessa
{

// One voice of the 32. A plain record: the processor keeps all of them by
// value and the engine's member functions drive them.
struct PadVoice
{
    static constexpr int maxUnison = 16;

    int note = -1;
    float velocity = 0.0f;
    bool active = false;
    bool releasing = false;
    bool gate = false;
    float level = 0.0f;

    juce::ADSR ampEnvelope, filterEnvelope, morphEnvelope;
    juce::ADSR::Parameters ampParameters { 0.1f, 0.1f, 1.0f, 0.1f };
    juce::ADSR::Parameters filterParameters { 0.1f, 0.1f, 1.0f, 0.1f };
    juce::ADSR::Parameters morphParameters { 0.1f, 0.1f, 1.0f, 0.1f };

    juce::dsp::StateVariableTPTFilter<float> filterA, filterB;

    void reset();
    void release();
};

} // namespace corvessa
