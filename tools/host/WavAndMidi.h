#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace corvessa::host
{

//==============================================================================
// MIDI input for a render: events stamped in seconds.

// Reads a standard MIDI file and merges its tracks into one sequence with
// time stamps in seconds (tempo changes applied). False, with a reason, when
// the file is missing or is not a readable MIDI file.
bool readMidiFileSeconds (const juce::File& file, juce::MidiMessageSequence& result, juce::String& error);

// A chord: one note-on per key at `startSeconds` and its note-off at
// `startSeconds + lengthSeconds`, all on channel 1.
juce::MidiMessageSequence makeChordSequence (const std::vector<int>& keys, int velocity, double startSeconds,
                                             double lengthSeconds);

// Parses "60,64,67" into keys 0..127. False when any entry is not such a key.
bool parseKeyList (const juce::String& text, std::vector<int>& keys);

//==============================================================================
// Audio output of a render.

struct ChannelLevels
{
    float peak = 0.0f; // largest magnitude among the finite samples
    float rms = 0.0f;  // over the finite samples
    int nonFiniteSamples = 0;

    bool allFinite() const noexcept { return nonFiniteSamples == 0; }
};

std::vector<ChannelLevels> measureChannels (const juce::AudioBuffer<float>& audio);

// Writes 32-bit float WAV. False, with a reason, when the file cannot be written.
bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                    juce::String& error);

// Reads any WAV into float samples. False, with a reason, when it cannot be read.
bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error);

} // namespace corvessa::host
