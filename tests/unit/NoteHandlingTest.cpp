#include "TestProcessor.h"
#include "VoiceTestAccess.h"

#include <gtest/gtest.h>

using NoteHandlingAccess = VoiceTestAccess;

namespace
{
using corvessa::test::ProcessorHarness;

enum class Event
{
    on,
    off,
    onVelocityZero,
    pedalDown,
    pedalUp,
    allNotesOff,
    allSoundOff
};

class NoteHandling : public ::testing::Test
{
protected:
    ProcessorHarness h;
    CorvessaAudioProcessor& p = *h.processor;
    juce::AudioBuffer<float> buffer { 2, 64 };

    void SetUp() override { h.prepare (48000.0, 64); }

    // With `bypassed`, through the block the host runs while its bypass is on,
    // whose output must be silence.
    void send (Event e, int key = 60, int channel = 1, bool bypassed = false)
    {
        juce::MidiBuffer midi;
        switch (e)
        {
            case Event::on: midi.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100), 0); break;
            case Event::off: midi.addEvent (juce::MidiMessage::noteOff (channel, key), 0); break;
            case Event::onVelocityZero: midi.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 0), 0); break;
            case Event::pedalDown: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 64), 0); break;
            case Event::pedalUp: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 63), 0); break;
            case Event::allNotesOff: midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0); break;
            case Event::allSoundOff: midi.addEvent (juce::MidiMessage::allSoundOff (channel), 0); break;
        }
        if (bypassed)
        {
            p.processBlockBypassed (buffer, midi);
            EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
        }
        else
        {
            p.processBlock (buffer, midi);
        }
        EXPECT_TRUE (midi.isEmpty());
    }

    // Voices playing `key` that are still held (gated) and that are releasing.
    std::pair<int, int> count (int key = 60)
    {
        int gated = 0, releasing = 0;
        for (auto& v : NoteHandlingAccess::voices (p))
        {
            if (! v.active || v.note != key)
                continue;
            gated += v.gate ? 1 : 0;
            releasing += v.releasing ? 1 : 0;
        }
        return { gated, releasing };
    }
};
} // namespace

TEST_F (NoteHandling, HeldKeysAndTheSustainPedal)
{
    struct Step
    {
        Event event;
        int gated, releasing;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };

    const Case cases[] = {
        { "note on, note off", { { Event::on, 1, 0 }, { Event::off, 0, 1 } } },
        { "velocity-0 note-on releases", { { Event::on, 1, 0 }, { Event::onVelocityZero, 0, 1 } } },
        { "repeated note-on keeps one voice",
          { { Event::on, 1, 0 }, { Event::on, 1, 0 }, { Event::off, 1, 0 }, { Event::off, 0, 1 } } },
        { "pedal holds, pedal up releases",
          { { Event::pedalDown, 0, 0 }, { Event::on, 1, 0 }, { Event::off, 1, 0 }, { Event::pedalUp, 0, 1 } } },
        { "re-struck key under the pedal",
          { { Event::pedalDown, 0, 0 },
            { Event::on, 1, 0 },
            { Event::off, 1, 0 },
            { Event::on, 2, 0 },
            { Event::pedalUp, 2, 0 },
            { Event::off, 0, 2 } } },
        { "all notes off", { { Event::pedalDown, 0, 0 }, { Event::on, 1, 0 }, { Event::allNotesOff, 0, 1 } } },
        { "all sound off", { { Event::on, 1, 0 }, { Event::allSoundOff, 0, 1 } } },
        { "unmatched note-off is harmless", { { Event::off, 0, 0 }, { Event::on, 1, 0 }, { Event::off, 0, 1 } } },
    };

    // Each table as played, then with every other step and with every step in
    // a block the host bypasses: silent, but its events are played all the
    // same (a note-off or pedal release lost there would hold its key for good).
    for (const int bypass : {0, 2, 1})
        for (const auto& c : cases)
        {
            h.prepare (48000.0, 64);
            int i = 0;
            for (const auto& step : c.steps)
            {
                const bool bypassed = bypass == 1 || (bypass == 2 && i % 2 == 1);
                send (step.event, 60, 1 + (i % 16), bypassed); // the channel is never examined
                const auto [gated, releasing] = count();
                EXPECT_EQ (gated, step.gated) << c.name << ", step " << i << ", bypass " << bypass;
                EXPECT_EQ (releasing, step.releasing) << c.name << ", step " << i << ", bypass " << bypass;
                ++i;
            }
        }
}

TEST_F (NoteHandling, AllNotesOffClearsThePedal)
{
    send (Event::pedalDown);
    send (Event::allNotesOff);
    send (Event::on);
    send (Event::off);
    EXPECT_EQ (count(), std::make_pair (0, 1)); // released at once: the pedal is up
}

TEST_F (NoteHandling, SixtyFiveRepeatsNeedOnlySixtyFourNoteOffs)
{
    for (int i = 0; i < 65; ++i)
        send (Event::on);
    for (int i = 0; i < 63; ++i)
        send (Event::off);
    EXPECT_EQ (count().first, 1);
    send (Event::off);
    EXPECT_EQ (count(), std::make_pair (0, 1));
}

TEST_F (NoteHandling, BlocksOfAnySizeAreHandled)
{
    for (int size : { 0, 1, 63, 64, 513, 4096 })
    {
        juce::AudioBuffer<float> block (2, size);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), size); // at the very end
        midi.addEvent (juce::MidiMessage::noteOff (1, 64), size + 100);             // past the end
        p.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (ch, i))) << size;
        EXPECT_EQ (count (64), std::make_pair (0, 1)) << size;
        send (Event::allSoundOff, 64);
    }
}
