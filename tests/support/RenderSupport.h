#pragma once

#include "TestProcessor.h"

#include <cmath>
#include <vector>

namespace corvessa::test
{

// A MIDI event at an absolute sample position of a render.
struct TimedMidi
{
    int sample;
    juce::MidiMessage message;
};

inline TimedMidi noteOnAt (int sample, int key, float velocity = 0.8f)
{
    return {sample, juce::MidiMessage::noteOn (1, key, velocity)};
}

inline TimedMidi noteOffAt (int sample, int key) { return {sample, juce::MidiMessage::noteOff (1, key)}; }

// `length` samples through processBlock in blocks of `block`, with the events
// placed at their positions; returns every output channel end to end.
inline std::vector<std::vector<float>> renderThroughCallback (CorvessaAudioProcessor& p, int length, int block,
                                                              const std::vector<TimedMidi>& events, int channels = 2)
{
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> ((size_t) length));
    juce::AudioBuffer<float> buffer (channels, block);

    for (int start = 0; start < length; start += block)
    {
        const auto n = juce::jmin (block, length - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, n);
        juce::MidiBuffer midi;
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent (e.message, e.sample - start);

        p.processBlock (view, midi);

        for (int c = 0; c < channels; ++c)
            std::copy (view.getReadPointer (c), view.getReadPointer (c) + n, out[(size_t) c].begin() + start);
    }

    return out;
}

inline float peakOf (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

inline double rmsOf (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = from; i < std::min (to, x.size()); ++i, ++n)
        sum += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (sum / (double) n) : 0.0;
}

inline bool allFinite (const std::vector<float>& x)
{
    for (auto v : x)
        if (!std::isfinite (v))
            return false;
    return true;
}

// Frequency from the rising zero crossings between `from` and `to`, each
// placed between its two samples by linear interpolation.
inline double measureFrequency (const std::vector<float>& x, double sampleRate, size_t from, size_t to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const auto t = (double) (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings >= 2 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

// Every effect switched off, so the voices reach the output as they are.
inline void switchEffectsOff (CorvessaAudioProcessor& p)
{
    for (const auto* id : {"chorus", "ensemble", "dimension", "reverb", "sparkleGlowEnabled", "delayEnabled"})
        setParameter (p, id, 0.0f);
}

} // namespace corvessa::test
