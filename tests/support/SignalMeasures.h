#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

// What a render is played with and measured by, for renders through the
// processor's callback and through the engine alike.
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

// The MIDI a test plays, one message at a time.
enum class NoteEvent
{
    on,
    off,
    onVelocityZero,
    pedalDown,
    pedalUp,
    allNotesOff,
    allSoundOff,
    none // a block without MIDI
};

// One block's MIDI: the event at the block's first sample.
inline juce::MidiBuffer midiOf (NoteEvent e, int key = 60, int channel = 1)
{
    juce::MidiBuffer midi;
    switch (e)
    {
        case NoteEvent::on:
            midi.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100), 0);
            break;
        case NoteEvent::off:
            midi.addEvent (juce::MidiMessage::noteOff (channel, key), 0);
            break;
        case NoteEvent::onVelocityZero:
            midi.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 0), 0);
            break;
        case NoteEvent::pedalDown:
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 64), 0);
            break;
        case NoteEvent::pedalUp:
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 63), 0);
            break;
        case NoteEvent::allNotesOff:
            midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
            break;
        case NoteEvent::allSoundOff:
            midi.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
            break;
        case NoteEvent::none:
            break;
    }
    return midi;
}

// One block's MIDI: the messages on successive samples from its start.
inline juce::MidiBuffer midiOnSuccessiveSamples (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : messages)
        midi.addEvent (m, position++);
    return midi;
}

// `length` samples in blocks of `block`, each block handed to `processBlock`
// with the events that fall in it at their offsets; returns every output
// channel end to end.
template <typename ProcessBlock>
std::vector<std::vector<float>> renderInBlocks (int length, int block, const std::vector<TimedMidi>& events,
                                                int channels, ProcessBlock&& processBlock)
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

        processBlock (view, midi);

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

// A setting by its parameter identifier.
struct NamedSetting
{
    const char* id;
    float value;
};

// The patch settings under a chord whose steps are measured: an attack that
// steps nothing, full sustain, a short release, no noise and no sparkle pings.
inline const std::vector<NamedSetting>& cleanChordSettings()
{
    static const std::vector<NamedSetting> settings{
        {"attack", 0.05f},       {"decay", 0.1f},        {"sustain", 1.0f},      {"release", 0.05f},
        {"whiteNoiseMix", 0.0f}, {"pinkNoiseMix", 0.0f}, {"sparkleAmount", 0.0f}};
    return settings;
}

// The largest sample-to-sample step between `from` and `to`.
inline float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));
    return largest;
}

// A click is a sample-to-sample step far above the largest step of the steady
// sound before a change and after it has settled.
struct StepsAroundChange
{
    float around, steady; // largest step around the change; of the steady sound before and after it
};

// The steps of `x` around a change at sample `change`: within 20 ms after it,
// and over the 150 ms before it and from 300 to 450 ms after it.
inline StepsAroundChange measureStepsAroundChange (const std::vector<float>& x, size_t change, double sampleRate)
{
    const auto ms = [sampleRate] (double t) { return (size_t) (t * sampleRate / 1000.0); };
    return {
        largestStep (x, change - 1, change + ms (20)),
        std::max (largestStep (x, change - ms (150), change), largestStep (x, change + ms (300), change + ms (450)))};
}

} // namespace corvessa::test
