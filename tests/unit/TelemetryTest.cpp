/*
 * Checks the envelope telemetry from three sides. EnvelopeTelemetryWords stores one row per voice
 * slot and hands all of them back through snapshot. makeVoiceEnvelopeTelemetry turns a PadVoice
 * into a row, and the engine publishes voice rows and LFO phases after each rendered block. An
 * idle row means inactive, note −1 and zero times and levels, and it must show for untouched
 * slots, freed voices and slots overwritten after a note. The EngineTelemetry fixture renders one
 * block in SetUp, so every engine test starts after a first publication.
 */
#include "EngineHarness.h"

#include "engine/Telemetry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvessa
{
// Readable failure messages for rows.
void PrintTo (const VoiceEnvelopeTelemetry& row, std::ostream* os)
{
    *os << "{active " << row.active << ", gate " << row.gate << ", releasing " << row.releasing << ", note " << row.note
        << ", age " << row.age << ", release " << row.releaseTime << ", levels";
    // All five levels are printed, so a failing comparison shows which one differs.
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
    // The levels include 1e-7 and exact fractions, so a store that lost precision or clamped
    // values would show it.
    playing.levels = {1.0f, 0.0f, 0.5f, 1.0e-7f, 0.75f};

    VoiceEnvelopeTelemetry held = playing;
    held.releasing = false;
    held.gate = true;
    held.note = 0;

    // Slots 0 and 31 are written once and slot 5 twice, while slot 1 is never written and must
    // still read idle.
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
    // A free voice holding key 0, the value most easily confused with no key at all.
    freeVoice.note = 0;

    EnvelopeTelemetryWords words;
    VoiceEnvelopeTelemetry played;
    played.active = played.gate = true;
    played.note = 0;
    words.store (3, played);
    // Slot 3 first holds a gated key-0 row, which the free voice's row then replaces.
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
    // An inactive voice gives the idle row whatever its note, gate, age or levels.
    EXPECT_EQ (corvessa::makeVoiceEnvelopeTelemetry (voice), VoiceEnvelopeTelemetry{});

    voice.active = true;
    voice.gate = false;
    voice.releasing = true;
    voice.releaseAge = 0.25;
    voice.envelopeLevels = {1.5f, -0.2f, 0.3f}; // shown held to 0..1
    // The fourth level comes from the brightness follower and the fifth stays 0, as the expected
    // array below shows.
    voice.brightnessFollower = 0.4f;
    const auto row = corvessa::makeVoiceEnvelopeTelemetry (voice);
    EXPECT_TRUE (row.active);
    EXPECT_FALSE (row.gate);
    EXPECT_TRUE (row.releasing);
    EXPECT_EQ (row.note, 64);
    // Age and release time are the voice's doubles narrowed to float, here 3.0 and 0.25.
    EXPECT_FLOAT_EQ (row.age, 3.0f);
    EXPECT_FLOAT_EQ (row.releaseTime, 0.25f);
    EXPECT_EQ (row.levels, (std::array<float, 5>{1.0f, 0.0f, 0.3f, 0.4f, 0.0f}));
}

//==============================================================================
// What the engine publishes at the end of its blocks.

namespace
{
class EngineTelemetry : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    // 480 samples at 48000 Hz make 10 ms per block.
    static constexpr int blockLength = 480;

    corvessa::test::EngineHarness h{sampleRate, blockLength};
    corvessa::PadEngine& engine = h.engine;
    juce::AudioBuffer<float> buffer{2, blockLength};

    void SetUp() override
    {
        h.patch = corvessa::test::firstFactoryPatch();
        // Long releases, so a released note is still sounding when we look.
        h.patch.release = h.patch.env2Release = h.patch.env3Release = 20.0f;
        h.patch.matrixAmount.fill (0.0f);
        h.prepare (sampleRate, blockLength);
        // One block is rendered before any test, so telemetry has been published once.
        render();
    }

    void render (const juce::MidiBuffer& midi = {}) { h.renderBlock (buffer, midi); }

    static juce::MidiBuffer notes (std::initializer_list<juce::MidiMessage> messages)
    {
        // Each message goes on its own sample, in order, inside one buffer.
        return corvessa::test::midiOnSuccessiveSamples (messages);
    }
};
} // namespace

TEST_F (EngineTelemetry, HeldAndReleasedNotesShowTheirFlagsNotesAndLevels)
{
    using M = juce::MidiMessage;
    // Two notes start on different channels, and the second is released in the next block, leaving
    // one voice held and one releasing.
    render (notes ({M::noteOn (1, 60, (juce::uint8) 100), M::noteOn (3, 64, (juce::uint8) 90)}));
    render (notes ({M::noteOff (3, 64)}));

    const auto snapshot = engine.getEnvelopeTelemetrySnapshot();
    const auto& voices = engine.getVoices();
    int held = 0, released = 0;

    for (size_t i = 0; i < voices.size(); ++i)
    {
        const auto& v = voices[i];
        const auto& row = snapshot.voices[i];
        SCOPED_TRACE (testing::Message() << "voice " << i);

        // Slot i of the snapshot must match voice i as it stands after the block, so publication
        // reflects the block's last voice updates.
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

        // Any active voice that is not key 60 must be key 64, and the counts below then prove
        // there is exactly one of each.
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
    engine.panicPadVoices();
    // Rows are published at the end of a block, so a block must render before the panic shows.
    render();
    for (const auto& row : engine.getEnvelopeTelemetrySnapshot().voices)
        EXPECT_EQ (row, VoiceEnvelopeTelemetry{});
}

TEST_F (EngineTelemetry, LfoPhasesShowWhereTheAccumulatorsStandAfterEachBlock)
{
    const double twoPi = juce::MathConstants<double>::twoPi;
    // The accumulators are in radians, and 6.0 is just under a turn: 6.0/2π ≈ 0.955.
    engine.setLfoPhases ({0.0, 0.25 * twoPi, 6.0});
    render();

    const auto published = engine.getLfoPhaseSnapshot();
    for (size_t k = 0; k < 3; ++k)
    {
        const auto x = engine.getLfoPhases()[k] / twoPi;
        // The published value is the accumulator's position as a fraction of a turn, wrapped into
        // [0, 1).
        EXPECT_NEAR (published.phases[k], x - std::floor (x), 1.0e-6) << "LFO " << k + 1;
        EXPECT_GE (published.phases[k], 0.0f);
        EXPECT_LT (published.phases[k], 1.0f);
    }
}

TEST_F (EngineTelemetry, LfoPhasesAdvanceByRateTimesBlockLength)
{
    float corvessa::PresetData::*const rates[] = {&corvessa::PresetData::lfo1Rate, &corvessa::PresetData::lfo2Rate,
                                                  &corvessa::PresetData::lfo3Rate};
    const float wanted[] = {2.0f, 0.5f, 7.3f};
    for (size_t k = 0; k < 3; ++k)
        h.patch.*rates[k] = wanted[k];

    // A note is played in the first block, and the step is then measured across the following
    // block.
    render (notes ({juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)}));
    const auto before = engine.getLfoPhaseSnapshot();
    render();
    const auto after = engine.getLfoPhaseSnapshot();

    for (size_t k = 0; k < 3; ++k)
    {
        const auto rate = h.patch.*rates[k];
        // This is the expected movement in turns per block. 480/48000 = 0.01 s, so 2 Hz moves
        // 0.02, 0.5 Hz moves 0.005 and 7.3 Hz moves 0.073.
        const auto expected = std::fmod (rate * blockLength / sampleRate, 1.0);
        auto moved = (double) after.phases[k] - before.phases[k];
        // Subtracting the floor wraps the difference into [0, 1), so a phase that crossed the end
        // of a turn between snapshots still reads its true step.
        moved -= std::floor (moved);
        EXPECT_NEAR (moved, expected, 2.0e-5) << "LFO " << k + 1 << " at " << rate << " Hz";
    }
}
