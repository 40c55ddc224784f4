#include "TestProcessor.h"
#include "VoiceTestAccess.h"

#include "engine/Telemetry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace corvessa
{
// Readable failure messages for rows.
void PrintTo (const VoiceEnvelopeTelemetry& row, std::ostream* os)
{
    *os << "{active " << row.active << ", gate " << row.gate << ", releasing " << row.releasing << ", note " << row.note
        << ", age " << row.age << ", release " << row.releaseTime << ", levels";
    for (auto level : row.levels)
        *os << ' ' << level;
    *os << '}';
}
} // namespace corvessa

using corvessa::EnvelopeTelemetryWords;
using corvessa::VoiceEnvelopeTelemetry;

//==============================================================================
// The word store on its own.

TEST (EnvelopeTelemetryWords, StartsIdleAndKeepsEveryFieldOfARow)
{
    EnvelopeTelemetryWords words;
    const VoiceEnvelopeTelemetry idle;

    // Before the first block every voice must read as free: note -1, not key 0.
    const auto fresh = words.snapshot();
    for (const auto& row : fresh.voices)
        EXPECT_EQ (row, idle);

    VoiceEnvelopeTelemetry playing;
    playing.active = true;
    playing.releasing = true;
    playing.note = 127;
    playing.age = 12.625f;
    playing.releaseTime = 0.001f;
    playing.levels = {1.0f, 0.0f, 0.5f, 1.0e-7f, 0.75f};

    VoiceEnvelopeTelemetry held = playing;
    held.releasing = false;
    held.gate = true;
    held.note = 0;

    words.store (0, held);
    words.store (31, playing);
    words.store (5, playing);
    words.store (5, idle); // a freed voice leaves nothing of its last note behind

    const auto s = words.snapshot();
    EXPECT_EQ (s.voices[0], held);
    EXPECT_EQ (s.voices[31], playing);
    EXPECT_EQ (s.voices[5], idle);
    EXPECT_EQ (s.voices[1], idle);
}

// The idle row itself, wherever it comes from: inactive, note -1 (no key,
// not key 0), every time and level 0.
TEST (EnvelopeTelemetryRow, TheIdleRowIsNoteMinusOneAndZeros)
{
    corvessa::PadVoice freeVoice;
    freeVoice.active = false;
    freeVoice.note = 0;

    EnvelopeTelemetryWords words;
    VoiceEnvelopeTelemetry played;
    played.active = played.gate = true;
    played.note = 0;
    words.store (3, played);
    words.store (3, corvessa::makeVoiceEnvelopeTelemetry (freeVoice));

    const struct
    {
        const char* name;
        VoiceEnvelopeTelemetry row;
    } cases[] = {
        {"a row as made", VoiceEnvelopeTelemetry{}},
        {"a fresh store", EnvelopeTelemetryWords{}.snapshot().voices[0]},
        {"a free voice", corvessa::makeVoiceEnvelopeTelemetry (freeVoice)},
        {"a slot freed after key 0", words.snapshot().voices[3]},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (c.row.active || c.row.gate || c.row.releasing);
        EXPECT_EQ (c.row.note, -1);
        EXPECT_EQ (c.row.age, 0.0f);
        EXPECT_EQ (c.row.releaseTime, 0.0f);
        for (auto level : c.row.levels)
            EXPECT_EQ (level, 0.0f);
    }
}

TEST (EnvelopeTelemetryRow, AFreeVoiceShowsTheIdleRowWhateverItHeldBefore)
{
    corvessa::PadVoice voice;
    voice.active = false;
    voice.note = 64;
    voice.gate = true;
    voice.age = 3.0;
    voice.envelopeLevels = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ (corvessa::makeVoiceEnvelopeTelemetry (voice), VoiceEnvelopeTelemetry{});

    voice.active = true;
    voice.gate = false;
    voice.releasing = true;
    voice.releaseAge = 0.25;
    voice.envelopeLevels = {1.5f, -0.2f, 0.3f}; // shown held to 0..1
    voice.brightnessFollower = 0.4f;
    const auto row = corvessa::makeVoiceEnvelopeTelemetry (voice);
    EXPECT_TRUE (row.active);
    EXPECT_FALSE (row.gate);
    EXPECT_TRUE (row.releasing);
    EXPECT_EQ (row.note, 64);
    EXPECT_FLOAT_EQ (row.age, 3.0f);
    EXPECT_FLOAT_EQ (row.releaseTime, 0.25f);
    EXPECT_EQ (row.levels, (std::array<float, 5>{1.0f, 0.0f, 0.3f, 0.4f, 0.0f}));
}

//==============================================================================
// What the processor publishes at the end of its blocks.

namespace
{
using A = VoiceTestAccess;
using corvessa::test::setParameter;

class TelemetryProcessor : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockLength = 480;

    corvessa::test::ProcessorHarness h;
    CorvessaAudioProcessor& p = *h.processor;
    juce::AudioBuffer<float> buffer{2, blockLength};

    void SetUp() override
    {
        h.prepare (sampleRate, blockLength);
        // Long releases, so a released note is still sounding when we look.
        for (auto* id : {"release", "env2Release", "env3Release"})
            setParameter (p, id, 20.0f);
        for (int r = 0; r < corvessa::numMatrixRoutes; ++r)
            setParameter (p, corvessa::getMatrixRouteParameterIds (r).amount, 0.0f);
        render(); // takes the installed patch, so later blocks start no panic
    }

    void render (juce::MidiBuffer midi = {}) { p.processBlock (buffer, midi); }

    static juce::MidiBuffer notes (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& m : messages)
            midi.addEvent (m, position++);
        return midi;
    }
};
} // namespace

TEST_F (TelemetryProcessor, HeldAndReleasedNotesShowTheirFlagsNotesAndLevels)
{
    using M = juce::MidiMessage;
    render (notes ({M::noteOn (1, 60, (juce::uint8) 100), M::noteOn (3, 64, (juce::uint8) 90)}));
    render (notes ({M::noteOff (3, 64)}));

    const auto snapshot = p.getEnvelopeTelemetrySnapshot();
    const auto& voices = A::voices (p);
    int held = 0, released = 0;

    for (size_t i = 0; i < voices.size(); ++i)
    {
        const auto& v = voices[i];
        const auto& row = snapshot.voices[i];
        SCOPED_TRACE (testing::Message() << "voice " << i);

        EXPECT_EQ (row, corvessa::makeVoiceEnvelopeTelemetry (v));
        if (!row.active)
        {
            EXPECT_EQ (row, VoiceEnvelopeTelemetry{});
            continue;
        }

        // Two blocks in, every sounding voice has an age and a rising or
        // falling amp envelope, so the comparisons below are not of zeros.
        EXPECT_GT (row.age, 0.0f);
        EXPECT_GT (row.levels[0], 0.0f);
        EXPECT_EQ (row.levels, corvessa::voiceDisplayLevels (v));
        EXPECT_FLOAT_EQ (row.age, (float) v.age);
        EXPECT_FLOAT_EQ (row.releaseTime, (float) v.releaseAge);

        if (row.note == 60)
        {
            ++held;
            EXPECT_TRUE (row.gate);
            EXPECT_FALSE (row.releasing);
        }
        else
        {
            ++released;
            EXPECT_EQ (row.note, 64);
            EXPECT_FALSE (row.gate);
            EXPECT_TRUE (row.releasing);
        }
    }

    EXPECT_EQ (held, 1);
    EXPECT_EQ (released, 1);

    // A panic frees every voice; the next block shows all of them idle.
    A::panic (p);
    render();
    for (const auto& row : p.getEnvelopeTelemetrySnapshot().voices)
        EXPECT_EQ (row, VoiceEnvelopeTelemetry{});
}

TEST_F (TelemetryProcessor, LfoPhasesShowWhereTheAccumulatorsStandAfterEachBlock)
{
    const double twoPi = juce::MathConstants<double>::twoPi;
    p.getEngine().setLfoPhases ({0.0, 0.25 * twoPi, 6.0});
    render();

    const auto published = p.getLfoPhaseSnapshot();
    for (size_t k = 0; k < 3; ++k)
    {
        const auto x = p.getEngine().getLfoPhases()[k] / twoPi;
        EXPECT_NEAR (published.phases[k], x - std::floor (x), 1.0e-6) << "LFO " << k + 1;
        EXPECT_GE (published.phases[k], 0.0f);
        EXPECT_LT (published.phases[k], 1.0f);
    }
}

TEST_F (TelemetryProcessor, LfoPhasesAdvanceByRateTimesBlockLength)
{
    const char* rates[] = {"lfo1Rate", "lfo2Rate", "lfo3Rate"};
    const float wanted[] = {2.0f, 0.5f, 7.3f};
    for (size_t k = 0; k < 3; ++k)
        setParameter (p, rates[k], wanted[k]);

    render (notes ({juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)}));
    const auto before = p.getLfoPhaseSnapshot();
    render();
    const auto after = p.getLfoPhaseSnapshot();

    for (size_t k = 0; k < 3; ++k)
    {
        const auto rate = p.apvts.getRawParameterValue (rates[k])->load();
        const auto expected = std::fmod (rate * blockLength / sampleRate, 1.0);
        auto moved = (double) after.phases[k] - before.phases[k];
        moved -= std::floor (moved);
        EXPECT_NEAR (moved, expected, 2.0e-5) << "LFO " << k + 1 << " at " << rate << " Hz";
    }
}

// When the host stops the engine (or prepares it again) every voice is cut
// and the random sources restart from 0; the editor must not go on showing
// the last block's voices as dots and modulated rings until some later block.
TEST_F (TelemetryProcessor, StoppingOrPreparingTheEngineShowsNoVoices)
{
    setParameter (p, "matrix1Source", 7.0f); // Amp Env to the osc mix
    setParameter (p, "matrix1Target", 5.0f);
    setParameter (p, "matrix1Amount", 1.0f);
    setParameter (p, "matrix2Source", 4.0f); // RND 1 to the resonance
    setParameter (p, "matrix2Target", 11.0f);
    setParameter (p, "matrix2Amount", 1.0f);

    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"releaseResources", [this] { p.releaseResources(); }},
        {"prepareToPlay", [this] { p.prepareToPlay (sampleRate, blockLength); }},
    };

    using M = juce::MidiMessage;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        render (notes ({M::noteOn (1, 60, (juce::uint8) 100), M::noteOn (1, 67, (juce::uint8) 100)}));
        render();
        A::randomSourceTelemetry (p)[0] = 0.7f; // as a block may leave it
        ASSERT_GT (p.getModulationLedAmountForParameter ("oscMix"), 0.0f);
        ASSERT_GT (p.getModulationLedAmountForParameter ("resonance"), 0.0f);

        c.call();

        for (const auto& row : p.getEnvelopeTelemetrySnapshot().voices)
            EXPECT_EQ (row, VoiceEnvelopeTelemetry{});
        EXPECT_EQ (p.getModulationLedAmountForParameter ("oscMix"), 0.0f);
        EXPECT_EQ (p.getModulationLedAmountForParameter ("resonance"), 0.0f);

        p.prepareToPlay (sampleRate, blockLength);
        render (notes ({M::allNotesOff (1)}));
    }
}

// The editor copies the telemetry while the audio thread writes it: every
// value it sees must be one that was written (a torn row is allowed, a torn
// value is not). Run under the thread sanitizer this also proves the sharing
// is free of data races.
TEST_F (TelemetryProcessor, EditorReadsWhileTheAudioThreadRenders)
{
    setParameter (p, "matrix1Source", 10.0f); // Brightness Env to the cutoff
    setParameter (p, "matrix1Target", 10.0f);
    setParameter (p, "matrix1Amount", 1.0f);
    setParameter (p, "matrix2Source", 1.0f); // LFO 1 to the osc mix
    setParameter (p, "matrix2Target", 5.0f);
    setParameter (p, "matrix2Amount", -1.0f);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, badValues{0};

    std::thread editor (
        [&]
        {
            const auto inUnit = [] (float x) { return x >= 0.0f && x <= 1.0f; };
            while (!done.load())
            {
                const auto snapshot = p.getEnvelopeTelemetrySnapshot();
                for (const auto& row : snapshot.voices)
                {
                    auto ok = row.note >= -1 && row.note <= 127 && row.age >= 0.0f && row.releaseTime >= 0.0f;
                    for (auto level : row.levels)
                        ok = ok && inUnit (level);
                    badValues += ok ? 0 : 1;
                }

                for (auto phase : p.getLfoPhaseSnapshot().phases)
                    badValues += inUnit (phase) ? 0 : 1;

                for (auto* id : {"cutoff", "oscMix", "resonance"})
                    badValues += std::abs (p.getModulationLedAmountForParameter (id)) <= 0.85f ? 0 : 1;

                ++reads;
            }
        });

    using M = juce::MidiMessage;
    for (int block = 0; block < 60; ++block)
    {
        const auto key = 40 + block % 24;
        render (notes ({M::noteOn (1, key, (juce::uint8) 100), M::noteOff (1, key - 3)}));
    }

    // Let the reader overlap some blocks even on a slow machine.
    while (reads.load() < 20)
        render();

    done = true;
    editor.join();
    EXPECT_EQ (badValues.load(), 0);
}
