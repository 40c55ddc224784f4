// The corvessa-host command line, run as a separate process, and the MIDI and
// WAV helpers it is built on.

#include "E2eSupport.h"

#include <csignal>

namespace corvessa::e2e
{
namespace
{
juce::String modulePath() { return builtModule().getFullPathName(); }

TEST (HostTool, ShowsUsageWithoutArguments)
{
    // With no arguments the tool prints its usage and exits with 2, the code every command-line
    // error below uses too.
    const auto run = runHostTool ({});
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_TRUE (run.output.contains ("usage: corvessa-host")) << run.output;
    EXPECT_TRUE (run.output.contains ("render")) << run.output;
}

TEST (HostTool, InfoDescribesTheModule)
{
    const auto run = runHostTool ({"info", modulePath()});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // Each line is matched as a substring of the whole output. The bypass index #195 is the same
    // one ModuleTest finds the bypass parameter at.
    for (auto* expected :
         {"name: Corvessa", "vendor: Osmerin Audio", "category: Instrument|Synth (instrument)", "version: 1.0.2",
          "input buses: none", "output bus 0 \"Output\": 2 channels, mono yes, stereo yes",
          "automatable parameters: 195", "Sparkle & Glow Enabled", "host bypass: #195"})
        EXPECT_TRUE (run.output.contains (expected)) << expected << "\n" << run.output;
}

TEST (HostTool, RendersTheDemoChordToAFloatWav)
{
    ScratchFolder scratch;
    const auto wav = scratch.file ("demo.wav");
    // Five keys held 0.3 s inside a 0.5 s render at 48000 Hz, in blocks of 256.
    const auto run =
        runHostTool ({"render", modulePath(), "--notes", "48,55,60,64,67", "--length", "0.5", "--note-length", "0.3",
                      "--rate", "48000", "--block", "256", "--out", wav.getFullPathName()});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Five keys, each with a note-on and a note-off, make 10 events.
    EXPECT_TRUE (run.output.contains ("10 MIDI event(s)")) << run.output;
    EXPECT_TRUE (run.output.contains ("channel 2: peak")) << run.output;
    EXPECT_TRUE (run.output.contains ("all samples finite: yes")) << run.output;

    juce::AudioBuffer<float> audio;
    double rate = 0;
    juce::String error;
    ASSERT_TRUE (host::readWav (wav, audio, rate, error)) << error;
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (audio.getNumChannels(), 2);
    // 0.5 s at 48000 Hz is 24000 samples per channel.
    EXPECT_EQ (audio.getNumSamples(), 24000);

    juce::WavAudioFormat format;
    // readWav yields only samples and rate, so the format on disk is checked with a reader of its
    // own. The reader owns the released stream once it opens.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);

    // The file holds the chord the summary measured.
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto peak = audio.getMagnitude (channel, 0, audio.getNumSamples());
        EXPECT_GT (peak, 1.0e-3f) << "channel " << channel + 1;
        const auto printed =
            run.output.fromFirstOccurrenceOf ("channel " + juce::String (channel + 1) + ": peak ", false, false);
        // getFloatValue reads the number at the start of the text after "channel N: peak ". The
        // 1e-6 tolerance allows for the six decimals the summary prints, as in "peak 0.000000,"
        // below.
        EXPECT_NEAR (printed.getFloatValue(), peak, 1.0e-6f) << run.output;
    }
}

// A crash is a failure, also where the framework would report it as exit 0.
TEST (HostTool, ACrashCountsAsAFailedRun)
{
    EXPECT_EQ (runProcess ({"/bin/sh", "-c", "exit 3"}).exitCode, 3);
    // The shell sends SIGSEGV to its own process ($$) and dies by it, so the expected code is 128
    // + SIGSEGV, 139 on Linux.
    EXPECT_EQ (runProcess ({"/bin/sh", "-c", "kill -SEGV $$"}).exitCode, 128 + SIGSEGV);
    // Output is captured; trim drops the newline that echo adds.
    EXPECT_EQ (runProcess ({"/bin/sh", "-c", "echo said; exit 0"}).output.trim(), "said");
}

TEST (HostTool, SavesAndLoadsStateAndRendersFromIt)
{
    ScratchFolder scratch;
    const auto blob = scratch.file ("state.bin");

    // The saved output level is silence: a render that plays a note from the
    // state and still sounds did not load it.
    auto run = runHostTool ({"save-state", modulePath(), "--set", "reverbType=Plate", "--set", "output=-inf", "--out",
                             blob.getFullPathName()});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_GT (blob.getSize(), 0);

    run = runHostTool ({"load-state", modulePath(), blob.getFullPathName()});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // load-state reports the bytes it read, which must equal the file size, and lists parameter
    // texts such as the saved reverb type.
    EXPECT_TRUE (run.output.contains ("loaded " + juce::String (blob.getSize()) + " bytes")) << run.output;
    EXPECT_TRUE (run.output.contains ("Reverb Type = Plate")) << run.output;

    // One render without the state and one with it. Only the render from the state, whose output
    // is -inf, may print a zero peak.
    for (const bool fromState : {false, true})
    {
        juce::StringArray arguments{
            "render", modulePath(), "--notes", "60",    "--length",
            "0.3",    "--channels", "1",       "--out", scratch.file ("out.wav").getFullPathName()};
        if (fromState)
            arguments.addArray ({"--state-in", blob.getFullPathName()});

        run = runHostTool (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("1 channel(s)")) << run.output;
        EXPECT_EQ (run.output.contains ("peak 0.000000,"), fromState) << run.output;
    }
}

TEST (HostTool, ReportsBadInputWithNonZeroExit)
{
    ScratchFolder scratch;
    const auto notMidi = scratch.file ("broken.mid");
    notMidi.replaceWithText ("this is not a MIDI file");
    const auto notState = scratch.file ("broken.state");
    notState.replaceWithText ("this is not a state");
    // A directory named like a module that holds nothing: it exists, yet cannot be loaded.
    const auto notModule = scratch.file ("Empty.vst3");
    notModule.createDirectory();
    const auto out = scratch.file ("out.wav").getFullPathName();
    const auto module = modulePath();

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    // Exit code 1 is for runs whose command line parsed but whose module, file or render failed; 2
    // is for a wrong command line. The too-long case asks for 3600 s at 768000 Hz, 2,764,800,000
    // samples per channel, more than a 32-bit signed int holds.
    const Case cases[] = {
        // the module, a file or the render failed
        {{"info", scratch.file ("Missing.vst3").getFullPathName()}, 1, "module not found"},
        {{"info", notModule.getFullPathName()}, 1, "no VST3 plug-in could be loaded"},
        {{"render", module, "--midi", notMidi.getFullPathName(), "--out", out}, 1, "not a readable MIDI file"},
        {{"render", module, "--midi", scratch.file ("none.mid").getFullPathName(), "--out", out},
         1,
         "MIDI file not found"},
        {{"load-state", module, notState.getFullPathName()}, 1, "not a saved plug-in state"},
        {{"render", module, "--state-in", scratch.file ("none.state").getFullPathName(), "--out", out},
         1,
         "cannot read state file"},
        {{"render", module, "--length", "3600", "--rate", "768000", "--out", out}, 1, "too long"},
        // the command line is wrong
        {{"frobnicate", module}, 2, "unknown command"},
        {{"render", module, "--frobnicate", "1", "--out", out}, 2, "unknown option --frobnicate"},
        {{"render", module}, 2, "--out"},
        {{"render", module, "--out"}, 2, "--out needs a value"},
        {{"render", module, "--block", "0", "--out", out}, 2, "--block"},
        {{"render", module, "--block", "2.5", "--out", out}, 2, "--block wants a whole number"},
        {{"render", module, "--rate", "fast", "--out", out}, 2, "--rate"},
        {{"render", module, "--length", "-1", "--out", out}, 2, "--length"},
        {{"render", module, "--length", "nan", "--out", out}, 2, "--length"},
        {{"render", module, "--channels", "6", "--out", out}, 2, "--channels"},
        {{"render", module, "--notes", "60,x", "--out", out}, 2, "--notes"},
        {{"render", module, "--notes", "60,128", "--out", out}, 2, "--notes"},
        {{"render", module, "--notes", "60", "--midi", notMidi.getFullPathName(), "--out", out},
         2,
         "either --midi or --notes"},
        {{"render", module, "--set", "cutoff", "--out", out}, 2, "--set wants id=value"},
        {{"render", module, "--set", "noSuchParameter=1", "--out", out}, 2, "no parameter"},
        {{"info"}, 2, "exactly one module path"},
        {{"info", module, "--out", out}, 2, "--out does not apply to info"},
        {{"load-state", module}, 2, "a module path and a state file"},
    };

    for (const auto& c : cases)
    {
        const auto run = runHostTool (c.arguments);
        // Each case must match both the exit code and a piece of the message, and the failing
        // arguments are printed with it.
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << c.arguments.joinIntoString (" ") << "\n" << run.output;
    }

    // No case may leave the output file behind, including those that fail only after the command
    // line parsed.
    EXPECT_FALSE (juce::File (out).exists());
}

//==============================================================================
TEST (MidiInput, ReadsFilesWithTempoIntoSecondsAcrossTracks)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("tempo.mid");

    // 960 ticks per quarter note; the tempo track says 100 bpm (0.6 s per beat).
    juce::MidiMessageSequence tempo, notes;
    // 600000 microseconds per quarter note is 0.6 s per beat, or 100 bpm.
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0);
    // Tick 960 is one beat in, so 0.6 s; the note-off at tick 1920 is two beats, 1.2 s.
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 960);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 1920);

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (960);
    // Tempo and notes sit on separate tracks, so reading must apply the first track's tempo to the
    // second.
    midiFile.addTrack (tempo);
    midiFile.addTrack (notes);
    {
        // The stream closes at the end of this block, so the file is complete before it is read
        // back.
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (midiFile.writeTo (stream));
    }

    juce::MidiMessageSequence sequence;
    juce::String error;
    ASSERT_TRUE (host::readMidiFileSeconds (file, sequence, error)) << error;

    std::vector<std::pair<bool, double>> noteTimes;
    // Only note-on and note-off events are collected; anything else in the sequence is ignored.
    for (const auto* event : sequence)
        if (event->message.isNoteOnOrOff())
            noteTimes.emplace_back (event->message.isNoteOn(), event->message.getTimeStamp());

    ASSERT_EQ (noteTimes.size(), 2u);
    EXPECT_TRUE (noteTimes[0].first);
    EXPECT_NEAR (noteTimes[0].second, 0.6, 1.0e-9);
    EXPECT_FALSE (noteTimes[1].first);
    EXPECT_NEAR (noteTimes[1].second, 1.2, 1.0e-9);
}

TEST (MidiInput, ParsesKeyLists)
{
    struct Case
    {
        const char* text;
        bool valid;
        std::vector<int> keys;
    };

    // Spaces around keys are accepted. An empty list or an empty item is refused, as are keys
    // outside 0 to 127, decimals and note names.
    const Case cases[] = {
        {"48,55,60,64,67", true, {48, 55, 60, 64, 67}},
        {" 0 , 127 ", true, {0, 127}},
        {"", false, {}},
        {"60,,64", false, {}},
        {"128", false, {}},
        {"-1", false, {}},
        {"60.5", false, {}},
        {"C4", false, {}},
    };

    for (const auto& c : cases)
    {
        std::vector<int> keys;
        EXPECT_EQ (host::parseKeyList (c.text, keys), c.valid) << c.text;

        // Keys are compared only when parsing succeeds; what a refused list leaves in `keys` is
        // not checked.
        if (c.valid)
        {
            EXPECT_EQ (keys, c.keys) << c.text;
        }
    }
}

TEST (AudioOutput, MeasuresPeakRmsAndNonFiniteSamplesPerChannel)
{
    juce::AudioBuffer<float> audio (2, 4);
    const float left[] = {0.5f, -1.0f, 0.5f, -0.5f};
    const float right[] = {0.25f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -0.25f};
    audio.copyFrom (0, 0, left, 4);
    audio.copyFrom (1, 0, right, 4);

    const auto levels = host::measureChannels (audio);
    ASSERT_EQ (levels.size(), 2u);
    // Left: the squares 0.25 + 1 + 0.25 + 0.25 sum to 1.75 over 4 samples, so rms is about 0.661.
    EXPECT_FLOAT_EQ (levels[0].peak, 1.0f);
    EXPECT_FLOAT_EQ (levels[0].rms, std::sqrt (1.75f / 4.0f));
    EXPECT_TRUE (levels[0].allFinite());
    EXPECT_FLOAT_EQ (levels[1].peak, 0.25f);
    // Right: NaN and infinity are counted, not measured. The two finite samples of 0.25 give rms
    // sqrt (0.125 / 2) = 0.25, so the mean runs over finite samples only; over all four it would
    // be about 0.177.
    EXPECT_FLOAT_EQ (levels[1].rms, 0.25f);
    EXPECT_EQ (levels[1].nonFiniteSamples, 2);
}

} // namespace
} // namespace corvessa::e2e
