// The processor's host-facing shell: fixed answers, bus layouts, preparing and
// releasing, the performance-mode query and the audio callback's contract
// with the host's buffers.

#include "engine/voice/Noise.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Members are built in declaration order, so HOME already points at the temporary folder when the
// JUCE initialiser and the processor are constructed. Each test gets a fresh fixture and a fresh
// processor.
class ProcessorShellTest : public ::testing::Test
{
protected:
    // Has no data: it exists only for what its constructor does, and it works only because it is
    // declared before the members that follow.
    struct TemporaryHome
    {
        TemporaryHome()
        {
            // CORVESSA_TEST_TMP, when set, picks the folder. Otherwise a "corvessa-unit" folder
            // under the system temp directory is used.
            const auto* base = std::getenv ("CORVESSA_TEST_TMP");
            const auto folder =
                base != nullptr
                    ? juce::File (base)
                    : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corvessa-unit");
            // The result is not checked, and a folder that already exists is simply reused.
            folder.createDirectory();
            // The overwrite flag 1 replaces any HOME already set. The change is process-wide and
            // is never restored, so later fixtures in the same run set it again.
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }
    };

    TemporaryHome home;
    // Declared before the processor, so it is destroyed after it: JUCE stays initialised for the
    // processor's whole lifetime.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    CorvessaAudioProcessor processor;
};

TEST_F (ProcessorShellTest, GivesTheFixedAnswers)
{
    EXPECT_EQ (processor.getName(), "Corvessa");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 30.0);
#if CORVESSA_WITHOUT_EDITOR
    EXPECT_FALSE (processor.hasEditor()); // built without the editor's sources: it offers none
#else
    EXPECT_TRUE (processor.hasEditor());
#endif
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

// Hosts and plug-in validators refuse a program without a name.
TEST_F (ProcessorShellTest, ItsOneProgramHasAFixedName)
{
    const auto name = processor.getProgramName (0);
    EXPECT_FALSE (name.trim().isEmpty());

    // The rename must be ignored: the name read afterwards is still the one read before it.
    processor.changeProgramName (0, "Renamed");
    processor.setCurrentProgram (0);
    EXPECT_EQ (processor.getProgramName (0), name);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (ProcessorShellTest, StartsWithOneStereoOutputNamedOutputAndNoInput)
{
    // Passing true counts input buses: a pure generator has none.
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
}

TEST_F (ProcessorShellTest, AcceptsMonoOrStereoOutputWhateverTheInputs)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set output;
        Set input; // disabled = no input bus
        bool accepted;
    };

    // Only the output decides. Mono and stereo pass whatever the input, and every other output,
    // including disabled, fails.
    const Case cases[] = {
        {Set::mono(), Set::disabled(), true},
        {Set::stereo(), Set::disabled(), true},
        {Set::create5point1(), Set::disabled(), false},
        {Set::quadraphonic(), Set::disabled(), false},
        {Set::disabled(), Set::disabled(), false},
        {Set::discreteChannels (3), Set::disabled(), false},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::create5point1(), true},
        {Set::create5point1(), Set::stereo(), false},
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);

        // A disabled input stands for no input bus at all, so the layout gets zero input buses
        // rather than one disabled bus.
        if (!c.input.isDisabled())
            layout.inputBuses.add (c.input);

        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted)
            << c.output.getDescription() << " out, " << c.input.getDescription() << " in";
    }
}

//==============================================================================
// Preparing: a rate of 0 or less means 44100 Hz; the effect buffers hold at
// least four blocks. One processor is prepared again and again, as hosts do.

TEST_F (ProcessorShellTest, PreparesAtAnyRateAndBlockSize)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        double expectedRate;
        size_t ensemble, dimension, preDelay;
    };

    // Pre-delay is 1.2 seconds of the rate: 48000 gives 57600 and 22050 gives 26460. The ensemble
    // and dimension sizes follow the rate unless the block needs more; at 48000 with block 4096,
    // both come out as 16384 = 4 × 4096.
    const Case cases[] = {
        {0.0, 512, 44100.0, 3536, 3977, 52920},     {48000.0, 4096, 48000.0, 16384, 16384, 57600},
        {-1.0, 512, 44100.0, 3536, 3977, 52920},    {192000.0, 64, 192000.0, 15368, 17288, 230400},
        {22050.0, 1, 22050.0, 1772, 1992, 26460},   {96000.0, 513, 96000.0, 7688, 8648, 115200},
        {44100.0, 512, 44100.0, 3536, 3977, 52920},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, block " + juce::String (c.blockSize));
        // The same processor is prepared again without a release in between. Each call must
        // replace the previous sizes, not add to them.
        processor.prepareToPlay (c.sampleRate, c.blockSize);
        EXPECT_EQ (processor.getCurrentSampleRate(), c.expectedRate);

        const auto sizes = processor.getEffectBufferSizes();
        EXPECT_EQ (sizes.ensembleL, c.ensemble);
        EXPECT_EQ (sizes.ensembleR, c.ensemble);
        EXPECT_EQ (sizes.dimensionA, c.dimension);
        EXPECT_EQ (sizes.dimensionB, c.dimension);
        EXPECT_EQ (sizes.preDelayL, c.preDelay);
        EXPECT_EQ (sizes.preDelayR, c.preDelay);

        // Sized to the prepared block, so a block of 1 and an odd block of 513 are both rendered
        // once.
        juce::AudioBuffer<float> buffer (2, c.blockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}

TEST_F (ProcessorShellTest, ReleaseEmptiesTheEffectBuffersUntilPreparedAgain)
{
    processor.prepareToPlay (48000.0, 256);
    processor.releaseResources();

    const auto released = processor.getEffectBufferSizes();
    // The sizes are unsigned, so a zero sum means all six buffers are empty.
    EXPECT_EQ (released.ensembleL + released.ensembleR + released.dimensionA + released.dimensionB +
                   released.preDelayL + released.preDelayR,
               0u);

    processor.prepareToPlay (48000.0, 256);
    // 57600 = 1.2 × 48000: preparing again restores the full size.
    EXPECT_EQ (processor.getEffectBufferSizes().preDelayR, 57600u);
}

//==============================================================================
// The audio callback's contract with the host's buffers.

TEST_F (ProcessorShellTest, ClearsStaleOutputAndConsumesTheMidi)
{
    processor.prepareToPlay (48000.0, 128);

    juce::MidiBuffer midi;
    // The events mix a note, a sustain controller, a note-off, pitch bend and all-notes-off on the
    // block's last sample, 127. Every one of them must be gone afterwards.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 64, 127), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 20);
    // 200 & 127 gives key 72. The event sits at sample 500, past the 128-sample block, yet it too
    // must be consumed.
    midi.addEvent (juce::MidiMessage::noteOn (16, 200 & 127, (juce::uint8) 1), 500); // beyond the block
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 30);
    midi.addEvent (juce::MidiMessage::allNotesOff (5), 127);

    // Whatever the host left in the buffer is not an input: it must not come out.
    juce::AudioBuffer<float> buffer (2, 128);
    // Stale host data at 0.75 in both channels: anything near that level in the output would mean
    // the buffer was added to rather than overwritten.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.75f, 128);

    processor.processBlock (buffer, midi);

    EXPECT_TRUE (midi.isEmpty());
    // The note plays from its first sample, barely audible so early in its
    // attack, with the sparkle stage's faint breath of noise; the 0.75 left in
    // the buffer must not show.
    EXPECT_LT (buffer.getMagnitude (0, 128), 0.01f);
}

TEST_F (ProcessorShellTest, SurvivesEmptyBuffers)
{
    processor.prepareToPlay (44100.0, 64);

    // Zero channels, zero samples, or both. The call must neither fail nor leave MIDI behind.
    for (const auto& [channels, samples] : {std::pair{0, 64}, std::pair{2, 0}, std::pair{0, 0}})
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
    }
}

//==============================================================================
// The performance mode: the raw value rounded half to even, clamped to 0..3.

TEST_F (ProcessorShellTest, PerformanceModeRoundsTheRawValue)
{
    struct Case
    {
        float raw;
        int mode;
    };

    // 2.5 → 2, 1.5 → 2 and 0.5 → 0 show half to even. 3.7 rounds to 4 and is clamped to 3, and −2
    // and 9 are clamped to 0 and 3.
    const Case cases[] = {
        {2.5f, 2}, {3.7f, 3}, {1.5f, 2}, {0.5f, 0}, {1.0f, 1}, {0.0f, 0}, {3.0f, 3}, {-2.0f, 0}, {9.0f, 3},
    };

    // The raw value is written straight into the parameter's stored float, so out-of-range and
    // fractional values reach the query unchanged.
    auto* raw = processor.apvts.getRawParameterValue ("performanceMode");
    ASSERT_NE (raw, nullptr);
    EXPECT_EQ (processor.getPerformanceMode(), CorvessaAudioProcessor::performanceOptimal); // the default

    for (const auto& c : cases)
    {
        raw->store (c.raw);
        EXPECT_EQ (processor.getPerformanceMode(), c.mode) << c.raw;
        // Both saver flags come from the same mode: CPU Saver covers modes 2 and 3, and Ultra
        // Saver only mode 3.
        EXPECT_EQ (processor.isCpuSaverPerformanceMode(), c.mode >= 2) << c.raw;
        EXPECT_EQ (processor.isUltraSaverPerformanceMode(), c.mode == 3) << c.raw;
    }
}

//==============================================================================
TEST (XorshiftSeed, NeverComesOutZero)
{
    struct Case
    {
        juce::uint32 counter, constant, seed;
    };

    // The seed is counter XOR constant: 1 ^ 0x1234ABCD = 0x1234ABCC, and 0xFFFFFFFF ^ 0x5A697887
    // is its complement 0xA5968778. When the two are equal, the XOR would be 0, and the expected
    // seed is the constant instead.
    const Case cases[] = {
        {0u, 0x1F2E3D4Cu, 0x1F2E3D4Cu},
        {1u, 0x1234ABCDu, 0x1234ABCCu},
        {0xFFFFFFFFu, 0x5A697887u, 0xA5968778u},
        // The clock reading equal to the constant would give a state that never moves.
        {0x1F2E3D4Cu, 0x1F2E3D4Cu, 0x1F2E3D4Cu},
        {0x5A697887u, 0x5A697887u, 0x5A697887u},
        {0x1234ABCDu, 0x1234ABCDu, 0x1234ABCDu},
    };

    for (const auto& c : cases)
        EXPECT_EQ (corvessa::seedXorshiftState (c.counter, c.constant), c.seed)
            << std::hex << c.counter << " ^ " << c.constant;
}

} // namespace
