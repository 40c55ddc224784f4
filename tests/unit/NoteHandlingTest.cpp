#include "RenderSupport.h"
#include "TestProcessor.h"
#include "VoiceTestAccess.h"

#include <gtest/gtest.h>

using NoteHandlingAccess = VoiceTestAccess;

namespace
{
using corvessa::test::peakOf;
using corvessa::test::ProcessorHarness;

enum class Event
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

class NoteHandling : public ::testing::Test
{
protected:
    ProcessorHarness h;
    CorvessaAudioProcessor& p = *h.processor;
    juce::AudioBuffer<float> buffer{2, 64};

    void SetUp() override
    {
        buffer.clear();
        h.prepare (48000.0, 64);
    }

    // With `bypassed`, through the block the host runs while its bypass is on,
    // whose output is silence but for what sounded before dying away from
    // where it stood.
    void send (Event e, int key = 60, int channel = 1, bool bypassed = false)
    {
        juce::MidiBuffer midi;
        switch (e)
        {
            case Event::on:
                midi.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100), 0);
                break;
            case Event::off:
                midi.addEvent (juce::MidiMessage::noteOff (channel, key), 0);
                break;
            case Event::onVelocityZero:
                midi.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 0), 0);
                break;
            case Event::pedalDown:
                midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 64), 0);
                break;
            case Event::pedalUp:
                midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 63), 0);
                break;
            case Event::allNotesOff:
                midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
                break;
            case Event::allSoundOff:
                midi.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
                break;
            case Event::none:
                break;
        }
        const auto n = buffer.getNumSamples();
        const auto before = std::max (std::abs (buffer.getSample (0, n - 1)), std::abs (buffer.getSample (1, n - 1)));
        if (bypassed)
        {
            p.processBlockBypassed (buffer, midi);
            EXPECT_LE (buffer.getMagnitude (0, n), before);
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
            if (!v.active || v.note != key)
                continue;
            gated += v.gate ? 1 : 0;
            releasing += v.releasing ? 1 : 0;
        }
        return {gated, releasing};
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
        {"note on, note off", {{Event::on, 1, 0}, {Event::off, 0, 1}}},
        {"velocity-0 note-on releases", {{Event::on, 1, 0}, {Event::onVelocityZero, 0, 1}}},
        {"repeated note-on keeps one voice",
         {{Event::on, 1, 0}, {Event::on, 1, 0}, {Event::off, 1, 0}, {Event::off, 0, 1}}},
        {"pedal holds, pedal up releases",
         {{Event::pedalDown, 0, 0}, {Event::on, 1, 0}, {Event::off, 1, 0}, {Event::pedalUp, 0, 1}}},
        {"re-struck key under the pedal",
         {{Event::pedalDown, 0, 0},
          {Event::on, 1, 0},
          {Event::off, 1, 0},
          {Event::on, 2, 0},
          {Event::pedalUp, 2, 0},
          {Event::off, 0, 2}}},
        {"all notes off", {{Event::pedalDown, 0, 0}, {Event::on, 1, 0}, {Event::allNotesOff, 0, 1}}},
        {"all sound off", {{Event::on, 1, 0}, {Event::allSoundOff, 0, 1}}},
        {"unmatched note-off is harmless", {{Event::off, 0, 0}, {Event::on, 1, 0}, {Event::off, 0, 1}}},
    };

    for (const auto& c : cases)
    {
        h.prepare (48000.0, 64);
        int i = 0;
        for (const auto& step : c.steps)
        {
            send (step.event, 60, 1 + (i % 16)); // the channel is never examined
            const auto [gated, releasing] = count();
            EXPECT_EQ (gated, step.gated) << c.name << ", step " << i;
            EXPECT_EQ (releasing, step.releasing) << c.name << ", step " << i;
            ++i;
        }
    }
}

// While the host bypasses the plug-in only the note state follows the MIDI:
// no note-off, pedal release or all-notes-off is lost, and a note struck
// meanwhile starts nothing. Afterwards what is still held sounds on; what was
// released, and any note struck during the bypass, stays silent.
TEST_F (NoteHandling, BypassKeepsTheNoteStateAndStartsNothing)
{
    struct Step
    {
        Event event;
        bool bypassed;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int heldAfter; // voices of the key still held once the bypass ends
        bool soundsAfter;
    };

    const Case cases[] = {
        {"a note struck during the bypass stays silent", {{Event::on, true}}, 0, false},
        {"a note-off during the bypass releases a note held before",
         {{Event::on, false}, {Event::off, true}},
         0,
         false},
        {"a pedal release during the bypass releases what it held",
         {{Event::pedalDown, false}, {Event::on, false}, {Event::off, false}, {Event::pedalUp, true}},
         0,
         false},
        {"the pedal pressed during the bypass holds a note let go",
         {{Event::on, false}, {Event::pedalDown, true}, {Event::off, true}},
         1,
         true},
        {"a note held through the bypass sounds on", {{Event::on, false}, {Event::none, true}}, 1, true},
        {"all notes off during the bypass", {{Event::on, false}, {Event::allNotesOff, true}}, 0, false},
        {"a key struck again during the bypass stays silent",
         {{Event::on, false}, {Event::off, true}, {Event::on, true}},
         0,
         false},
    };

    for (const auto& c : cases)
    {
        h.prepare (48000.0, 64);
        for (const auto& step : c.steps)
            send (step.event, 60, 1, step.bypassed);
        for (int i = 0; i < 10; ++i) // a few bypassed blocks more: what sounded dies away
            send (Event::none, 60, 1, true);

        float peak = 0.0f;
        for (int i = 0; i < 150; ++i) // 0.2 s after the bypass
        {
            send (Event::none);
            peak = std::max (peak, buffer.getMagnitude (0, buffer.getNumSamples()));
        }
        EXPECT_EQ (count().first, c.heldAfter) << c.name;
        // Silent: below -100 dB (the effects' own faint noise, no voice, no old tail).
        if (c.soundsAfter)
            EXPECT_GT (peak, 1.0e-3f) << c.name;
        else
            EXPECT_LT (peak, 1.0e-5f) << c.name;

        // Once the key and pedal are let go, nothing is left held.
        send (Event::pedalUp);
        send (Event::off);
        send (Event::allNotesOff);
        EXPECT_EQ (count().first, 0) << c.name;
    }
}

// Going into the bypass, what sounded dies away within a few milliseconds from
// its last sample; coming out, a held chord fades in from silence. Neither
// steps the output, and nothing of the effect tails from before comes back.
TEST_F (NoteHandling, BypassGoesInAndOutWithoutAClick)
{
    std::vector<float> out;
    const auto play = [&] (bool bypassed, int blocks, std::initializer_list<int> keys = {})
    {
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (const auto key : keys)
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
            if (bypassed)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        }
    };
    const auto largestStep = [&] (size_t from, size_t to)
    {
        float step = 0.0f;
        for (auto i = std::max<size_t> (from, 1); i < to; ++i)
            step = std::max (step, std::abs (out[i] - out[i - 1]));
        return step;
    };

    const int second = 48000 / 64;
    play (false, second, {48, 55, 60, 64}); // a held chord with the patch's reverb
    const auto entered = out.size();
    play (true, second / 2);
    const auto left = out.size();
    play (false, second / 2);

    const auto playing = largestStep (entered - 4800, entered); // the chord's own largest step in its last 0.1 s
    ASSERT_GT (playing, 0.0f);
    EXPECT_LE (largestStep (entered - 1, entered + 480), playing);
    EXPECT_EQ (peakOf (out, entered + 1920, left), 0.0f); // silent 40 ms into the bypass
    EXPECT_LE (largestStep (left - 1, left + 2400), playing);
    EXPECT_LT (std::abs (out[left]), 0.05f * peakOf (out, entered - 4800, entered));
    EXPECT_GT (peakOf (out, left + 2400, out.size()),
               0.1f * peakOf (out, entered - 4800, entered)); // the chord is back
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
    for (int size : {0, 1, 63, 64, 513, 4096})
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
