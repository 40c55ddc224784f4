/*
 * Moves render input and output between files and JUCE objects. MIDI files and comma-separated key
 * lists become MIDI sequences timed in seconds. Float audio buffers are measured per channel,
 * written as WAV and read back. The functions share no state. The fallible ones report failure by
 * returning false with a message in the error string.
 */
#include "WavAndMidi.h"

#include <cmath>

namespace corvessa::host
{

bool readMidiFileSeconds (const juce::File& file, juce::MidiMessageSequence& result, juce::String& error)
{
    // Cleared first so that a failed read leaves an empty sequence, not events from an earlier
    // call.
    result.clear();

    if (!file.existsAsFile())
    {
        error = "MIDI file not found: " + file.getFullPathName();
        return false;
    }

    juce::FileInputStream stream (file);

    if (!stream.openedOk())
    {
        error = "cannot open MIDI file: " + file.getFullPathName();
        return false;
    }

    juce::MidiFile midiFile;

    if (!midiFile.readFrom (stream, true))
    {
        error = "not a readable MIDI file: " + file.getFullPathName();
        return false;
    }

    // Must run before the tracks are merged: events carry ticks until this point, and the file's
    // tempo changes are applied here so that every track shares one timeline in seconds.
    midiFile.convertTimestampTicksToSeconds();

    // Each track is added at offset 0.0, so events keep their absolute times. addSequence appends,
    // hence the sort afterwards.
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        if (auto* sequence = midiFile.getTrack (track))
            result.addSequence (*sequence, 0.0);

    result.sort();
    // Relinks each note-on to its note-off now that the merged order is final.
    result.updateMatchedPairs();
    return true;
}

juce::MidiMessageSequence makeChordSequence (const std::vector<int>& keys, int velocity, double startSeconds,
                                             double lengthSeconds)
{
    juce::MidiMessageSequence sequence;
    // A note-on with velocity 0 would act as a note-off, so the floor is 1. For example, 200
    // becomes 127 and 0 becomes 1.
    const auto noteVelocity = (juce::uint8) juce::jlimit (1, 127, velocity);

    for (auto key : keys)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (1, key, noteVelocity), startSeconds);
        // A negative length is clamped to zero, so a note-off never comes before its note-on. For
        // example, start 1.0 and length -0.5 put both events at 1.0.
        sequence.addEvent (juce::MidiMessage::noteOff (1, key), startSeconds + juce::jmax (0.0, lengthSeconds));
    }

    // Events were added key by key, alternating on and off; sorting by time puts every note-on
    // ahead of the later note-offs.
    sequence.sort();
    sequence.updateMatchedPairs();
    return sequence;
}

bool parseKeyList (const juce::String& text, std::vector<int>& keys)
{
    keys.clear();
    const auto tokens = juce::StringArray::fromTokens (text, ",", "");

    for (auto token : tokens)
    {
        token = token.trim();

        // At most three digits and no sign, so the value is non-negative and fits easily. "-1" and
        // "1000" fail here; "128" fails at the next check.
        if (token.isEmpty() || token.length() > 3 || !token.containsOnly ("0123456789"))
            return false;

        const auto key = token.getIntValue();

        if (key > 127)
            return false;

        keys.push_back (key);
    }

    // An input that yields no keys fails like a malformed one. Duplicate keys are kept as given.
    return !keys.empty();
}

std::vector<ChannelLevels> measureChannels (const juce::AudioBuffer<float>& audio)
{
    std::vector<ChannelLevels> levels ((size_t) audio.getNumChannels());

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto& level = levels[(size_t) ch];
        const auto* data = audio.getReadPointer (ch);
        double sumOfSquares = 0.0;
        int finiteCount = 0;

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto sample = data[i];

            // NaN and infinities are counted and skipped so they cannot poison the peak or the
            // sum.
            if (!std::isfinite (sample))
            {
                ++level.nonFiniteSamples;
                continue;
            }

            level.peak = juce::jmax (level.peak, std::abs (sample));
            // Squares are summed in double to limit rounding over long buffers.
            sumOfSquares += (double) sample * (double) sample;
            ++finiteCount;
        }

        // Divides by the finite count only. Samples 0.5, NaN, -0.5 give rms 0.5 with one
        // non-finite sample. A channel that is empty or wholly non-finite reports 0.
        level.rms = finiteCount > 0 ? (float) std::sqrt (sumOfSquares / finiteCount) : 0.0f;
    }

    return levels;
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                    juce::String& error)
{
    // An existing file is removed first so that the new WAV starts from an empty file.
    if (file.exists() && !file.deleteFile())
    {
        error = "cannot replace " + file.getFullPathName();
        return false;
    }

    auto stream = file.createOutputStream();

    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat format;
    // 32 bits per sample with WAV gives float samples; no metadata, quality index 0.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
    {
        error = "cannot create a WAV writer for " + file.getFullPathName();
        return false;
    }

    // Released only after the writer exists, so that if creation fails the unique_ptr still
    // deletes the stream.
    stream.release(); // the writer owns the stream now

    if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "writing failed: " + file.getFullPathName();
        return false;
    }

    return true;
}

bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        error = "not a readable WAV file: " + file.getFullPathName();
        return false;
    }

    // The buffer is sized to hold the whole file at once before the read.
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    sampleRate = reader->sampleRate;

    // The two trailing flags read both the left and the right source channels into the buffer.
    if (!reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true))
    {
        error = "reading failed: " + file.getFullPathName();
        return false;
    }

    return true;
}

} // namespace corvessa::host
