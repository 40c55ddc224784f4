// The built module played through the host: the output must be finite at every
// sample rate and block size, and notes must be heard.

#include "E2eSupport.h"

namespace corvessa::e2e
{
namespace
{
// Notes, the sustain pedal held across a release, and an all-notes-off: every
// MIDI path of the audio callback.
juce::MidiMessageSequence playedSequence()
{
    auto sequence = host::makeChordSequence ({48, 55, 60, 64, 67}, 100, 0.01, 0.2);
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0.05);
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0.3);
    sequence.addEvent (juce::MidiMessage::noteOn (2, 72, (juce::uint8) 90), 0.32);
    sequence.addEvent (juce::MidiMessage::allNotesOff (2), 0.4);
    sequence.sort();
    return sequence;
}

juce::AudioBuffer<float> renderOrFail (host::HostSession& session, const host::RenderSettings& settings)
{
    juce::AudioBuffer<float> audio;
    juce::String error;
    EXPECT_TRUE (host::render (session, settings, audio, error)) << error;
    return audio;
}

void expectAllFinite (const juce::AudioBuffer<float>& audio)
{
    for (const auto& level : host::measureChannels (audio))
        EXPECT_EQ (level.nonFiniteSamples, 0);
}

// Notes were played: every channel carries sound, well above rounding noise.
void expectSounding (const juce::AudioBuffer<float>& audio)
{
    for (const auto& level : host::measureChannels (audio))
    {
        EXPECT_GT (level.peak, 1.0e-3f);
        EXPECT_GT (level.rms, 1.0e-4f);
    }
}

// Silent but for the sparkle stage's faint designed noise floor (far below
// -80 dBFS), which it adds whether or not anything plays.
void expectSilent (const juce::AudioBuffer<float>& audio)
{
    for (const auto& level : host::measureChannels (audio))
        EXPECT_LT (level.peak, 1.0e-4f);
}

//==============================================================================
struct Grid
{
    double sampleRate;
    int blockSize;
};

void PrintTo (const Grid& grid, std::ostream* os) { *os << grid.sampleRate << " Hz, block " << grid.blockSize; }

class RenderGrid : public LoadedModule, public ::testing::WithParamInterface<Grid>
{
protected:
    juce::AudioBuffer<float> renderNotes()
    {
        host::RenderSettings settings;
        settings.sampleRate = GetParam().sampleRate;
        settings.blockSize = GetParam().blockSize;
        settings.lengthSeconds = 0.5;
        settings.midi = playedSequence();
        auto audio = renderOrFail (session, settings);
        EXPECT_EQ (audio.getNumSamples(), (int) std::lround (0.5 * settings.sampleRate));
        return audio;
    }
};

TEST_P (RenderGrid, NotesGiveFiniteOutput) { expectAllFinite (renderNotes()); }

TEST_P (RenderGrid, NotesGiveSound) { expectSounding (renderNotes()); }

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, RenderGrid,
                          ::testing::Values (Grid{44100.0, 1}, Grid{44100.0, 64}, Grid{44100.0, 513},
                                             Grid{44100.0, 4096}, Grid{48000.0, 1}, Grid{48000.0, 64},
                                             Grid{48000.0, 513}, Grid{48000.0, 4096}, Grid{22050.0, 513},
                                             Grid{192000.0, 4096}),
                          [] (const auto& instance) {
                              return std::to_string ((int) instance.param.sampleRate) + "Hz_block" +
                                     std::to_string (instance.param.blockSize);
                          });

//==============================================================================
using RenderTest = LoadedModule;

TEST_F (RenderTest, PlaysIntoMonoAndStereoOutputs)
{
    for (const int channels : {1, 2})
    {
        host::RenderSettings settings;
        settings.numChannels = channels;
        settings.lengthSeconds = 0.25;
        settings.midi = playedSequence();

        const auto audio = renderOrFail (session, settings);
        EXPECT_EQ (audio.getNumChannels(), channels);
        expectAllFinite (audio);
        expectSounding (audio);
    }
}

// Hosts hand over output buffers holding anything; without notes nothing of it
// may come out, whatever the engine does.
TEST_F (RenderTest, StaleHostBuffersDoNotLeakThrough)
{
    for (const bool bypassed : {false, true})
    {
        host::RenderSettings settings;
        settings.lengthSeconds = 0.1;
        settings.stalePrefill = 0.5f;
        settings.bypassed = bypassed;

        const auto audio = renderOrFail (session, settings);
        expectSilent (audio);
    }
}

TEST_F (RenderTest, ReplaysAfterBeingPreparedAgainAtAnotherRate)
{
    host::RenderSettings settings;
    settings.lengthSeconds = 0.1;
    settings.midi = playedSequence();

    for (const double rate : {96000.0, 44100.0, 48000.0})
    {
        settings.sampleRate = rate;
        const auto audio = renderOrFail (session, settings);
        EXPECT_EQ (audio.getNumSamples(), (int) std::lround (0.1 * rate));
        expectAllFinite (audio);
        expectSounding (audio);
    }
}

} // namespace
} // namespace corvessa::e2e
