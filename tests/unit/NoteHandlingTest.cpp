// The engine's note state: held keys, repeated note-ons, the sustain pedal
// and the all-notes-off and all-sound-off messages.
#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvessa::test;

// Each test renders one 64-sample block per event through a fresh engine prepared at 48 kHz with
// the first factory patch.
class NoteHandling : public ::testing::Test
{
protected:
    EngineHarness h{48000.0, 64};
    // Two channels of 64 samples, matching the prepared block size.
    juce::AudioBuffer<float> buffer{2, 64};

    void SetUp() override
    {
        h.patch = firstFactoryPatch();
        h.prepare (48000.0, 64);
    }

    // Key 60 on channel 1 unless given, so `count()` with its default key sees the voice that was
    // just touched.
    void send (NoteEvent e, int key = 60, int channel = 1) { h.renderBlock (buffer, midiOf (e, key, channel)); }

    // Voices playing `key` that are still held (gated) and that are releasing.
    std::pair<int, int> count (int key = 60) const { return countKeyVoices (h.engine, key); }
};
} // namespace

TEST_F (NoteHandling, HeldKeysAndTheSustainPedal)
{
    using Event = NoteEvent;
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

    // Each step lists the gated and releasing voice counts on key 60 expected after its event.
    // Under the pedal a released key stays gated, and re-striking it adds a second gated voice.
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
        // Re-preparing resets voices and pedal state between cases.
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

// After all-notes-off a later note-off must release at once, so the pedal must no longer be down.
TEST_F (NoteHandling, AllNotesOffClearsThePedal)
{
    send (NoteEvent::pedalDown);
    send (NoteEvent::allNotesOff);
    send (NoteEvent::on);
    send (NoteEvent::off);
    EXPECT_EQ (count(), std::make_pair (0, 1)); // released at once: the pedal is up
}

// Sixty-five note-ons on one key keep a single voice, and the test expects its hold count to stop
// at 64, so the 64th note-off releases it.
TEST_F (NoteHandling, SixtyFiveRepeatsNeedOnlySixtyFourNoteOffs)
{
    for (int i = 0; i < 65; ++i)
        send (NoteEvent::on);
    for (int i = 0; i < 63; ++i)
        send (NoteEvent::off);
    EXPECT_EQ (count().first, 1);
    send (NoteEvent::off);
    EXPECT_EQ (count(), std::make_pair (0, 1));
}
