// The audio callback with sounding voices: notes start on their sample
// whatever the block size, any block size plays, the output level ramps from
// block to block, the classic switch mutes and fades in, the voice filters
// follow the filter settings while notes play, the host's bypass keeps the
// note state, and effect levels and new patches join the sound without a
// click.
#include "EngineHarness.h"
#include "RenderSupport.h"
#include "VoiceTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace audioCallbackTest
{

using namespace corvessa::test;

namespace
{
using Access = VoiceTestAccess;

void processSilence (CorvessaAudioProcessor& p, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    juce::MidiBuffer none;
    p.processBlock (buffer, none);
}
} // namespace

TEST (AudioCallback, ANoteStartsOnItsSampleWhateverTheBlockSize)
{
    constexpr double sr = 48000.0;
    constexpr int noteAt = 1000;

    for (const int block : {1, 7, 64, 100, 512, 999, 1000, 1001, 4096})
    {
        ProcessorHarness h;
        auto& p = *h.processor;
        setParameter (p, "performanceMode", 0.0f);
        setParameter (p, "attack", 0.001f);
        switchEffectsOff (p); // the sparkle stage's noise floor would hide the silence before the note
        h.prepare (sr, block);

        const auto out = renderThroughCallback (p, 2048, block, {noteOnAt (noteAt, 60, 1.0f)});
        for (const auto& channel : out)
        {
            EXPECT_EQ (peakOf (channel, 0, noteAt), 0.0f) << "block " << block;
            for (size_t i = noteAt; i < noteAt + 4; ++i)
                EXPECT_NE (channel[i], 0.0f) << "block " << block << ", sample " << i;
            EXPECT_GT (peakOf (channel, noteAt, noteAt + 1000), 1.0e-3f) << "block " << block;
        }
    }
}

TEST (AudioCallback, BlocksOfOneAndOf4096SamplesPlayAlike)
{
    constexpr double sr = 48000.0;
    const auto length = (int) (0.6 * sr);
    double level[2]{};

    for (const int b : {0, 1})
    {
        const auto block = b == 0 ? 1 : 4096;
        ProcessorHarness h;
        auto& p = *h.processor;
        setParameter (p, "attack", 0.01f);
        h.prepare (sr, block);

        const auto out =
            renderThroughCallback (p, length, block, {noteOnAt (0, 48), noteOnAt (0, 55), noteOnAt (0, 64)});
        for (const auto& channel : out)
            EXPECT_TRUE (allFinite (channel)) << block;
        level[b] = rmsOf (out[0], (size_t) (0.2 * sr));
    }

    EXPECT_GT (level[0], 0.01);
    EXPECT_NEAR (level[1] / level[0], 1.0, 0.1);
}

//==============================================================================
// Two processors play the same steady Ultra Saver tone (which is the same in
// both); one of them changes the output level. The ratio of their outputs is
// the level ramp.
class OutputLevel : public ::testing::Test
{
protected:
    static constexpr double sr = 48000.0;
    static constexpr int block = 480;
    ProcessorHarness reference, changed;

    void SetUp() override
    {
        for (auto* h : {&reference, &changed})
        {
            auto& p = *h->processor;
            setParameter (p, "performanceMode", 3.0f);
            setParameter (p, "output", 36.0f / 39.0f);
            setParameter (p, "attack", 0.001f);
            setParameter (p, "decay", 0.001f);
            switchEffectsOff (p);
            h->prepare (sr, block);
            renderThroughCallback (p, 10 * block, block, {noteOnAt (0, 57)});
        }
    }

    // Gain of the changed processor's next block relative to the reference,
    // per sample where the tone is loud enough to tell.
    std::vector<double> nextBlockRatio()
    {
        const auto a = renderThroughCallback (*reference.processor, block, block, {});
        const auto b = renderThroughCallback (*changed.processor, block, block, {});
        std::vector<double> ratio (block, NAN);
        for (size_t i = 0; i < (size_t) block; ++i)
            if (std::abs (a[0][i]) > 0.01f)
                ratio[i] = b[0][i] / a[0][i];
        return ratio;
    }
};

TEST_F (OutputLevel, RampsToTheNewLevelOverOneBlock)
{
    struct Step
    {
        float output;
        double from, to; // gain relative to 0 dB
    };

    const double plus3 = std::pow (10.0, 3.0 / 20.0);
    const Step steps[] = {
        {36.0f / 39.0f, 1.0, 1.0}, // 0 dB: unchanged
        {1.0f, 1.0, plus3},        // +3 dB, ramped over the block
        {1.0f, plus3, plus3},      // then held
        {0.0f, plus3, 0.0},        // silence, ramped
        {0.0f, 0.0, 0.0},          // and silent
        {36.0f / 39.0f, 0.0, 1.0}, // back
    };

    for (const auto& s : steps)
    {
        setParameter (*changed.processor, "output", s.output);
        const auto ratio = nextBlockRatio();
        for (size_t i = 0; i < ratio.size(); ++i)
        {
            if (!std::isnan (ratio[i]))
            {
                ASSERT_NEAR (ratio[i], s.from + (s.to - s.from) * (double) i / block, 1.0e-4)
                    << "output " << s.output << ", sample " << i;
            }
        }
    }
}

//==============================================================================
// Switching the classic engine cuts the voices, mutes max(64, 12 ms) samples
// (529 at 44.1 kHz, 576 at 48 kHz) and fades in over 40 ms. The reference
// processor had the switch set all along and was cut at the same moment.
TEST (ClassicSwitch, MutesThenFadesInOverFortyMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int block;
        int muted;
    };

    const Case cases[] = {
        {44100.0, 256, 529}, {48000.0, 256, 576}, {48000.0, 4096, 576}, // a block longer than the fade
        {48000.0, 1, 576},   {22050.0, 100, 264},
    };

    for (const auto& c : cases)
    {
        ProcessorHarness switched, reference;
        for (auto* h : {&switched, &reference})
        {
            auto& p = *h->processor;
            setParameter (p, "performanceMode", 3.0f);
            setParameter (p, "attack", 0.001f);
            setParameter (p, "decay", 0.001f);
            setParameter (p, "tambrelMode", h == &switched ? 0.0f : 1.0f);
            switchEffectsOff (p);
            h->prepare (c.sampleRate, c.block);
            processSilence (p, c.block);
        }

        setParameter (*switched.processor, "tambrelMode", 1.0f);
        Access::panic (*reference.processor);

        const auto length = c.muted + (int) (0.06 * c.sampleRate);
        const auto a = renderThroughCallback (*switched.processor, length, c.block, {noteOnAt (0, 69)});
        const auto b = renderThroughCallback (*reference.processor, length, c.block, {noteOnAt (0, 69)});

        const auto what = ::testing::Message() << c.sampleRate << " Hz, block " << c.block;
        EXPECT_EQ (peakOf (a[0], 0, (size_t) c.muted), 0.0f) << what;
        EXPECT_GT (peakOf (b[0], 0, (size_t) c.muted), 0.0f) << what; // there was sound to mute

        const auto step = 1.0 / (0.04 * c.sampleRate);
        for (size_t i = (size_t) c.muted; i < (size_t) length; ++i)
        {
            if (std::abs (b[0][i]) > 1.0e-3f)
            {
                ASSERT_NEAR (a[0][i] / b[0][i], std::min (1.0, (double) (i - (size_t) c.muted) * step), 1.0e-3)
                    << what << ", sample " << i;
            }
        }
    }
}

//==============================================================================
// The voice filters follow the filter settings while notes play: a held note
// sounds the same whether a setting was changed before the processor was
// prepared or during the note. Brightness is the RMS of the first difference
// over the RMS of the signal (about 2 sin(pi f / sr) for a tone at f), which
// the mode (at a low cutoff) and the cutoff move by large factors.
namespace
{
double brightnessOf (const std::vector<float>& x, size_t from, size_t to)
{
    double change = 0.0, level = 0.0;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
    {
        change += ((double) x[i] - x[i - 1]) * ((double) x[i] - x[i - 1]);
        level += (double) x[i] * x[i];
    }
    return level > 0.0 ? std::sqrt (change / level) : 0.0;
}

struct Setting
{
    const char* id;
    float value;
};

// A short attack, no effects and the patch's settings, ready for a held note.
void setUpHeldNote (CorvessaAudioProcessor& p, const std::vector<Setting>& settings)
{
    setParameter (p, "attack", 0.001f);
    setParameter (p, "decay", 0.001f);
    setParameter (p, "sustain", 1.0f);
    switchEffectsOff (p);
    for (const auto& s : settings)
        setParameter (p, s.id, s.value);
}
} // namespace

TEST (VoiceFilters, FollowTheFilterSettingsWhileANotePlays)
{
    constexpr double sr = 48000.0;
    constexpr int block = 256;
    constexpr int key = 48;
    const auto before = (int) (0.25 * sr), after = (int) (0.5 * sr);

    struct Case
    {
        const char* what;
        std::vector<Setting> patch;
        Setting change; // from what `patch` sets to this
    };

    const std::vector<Setting> classic{{"tambrelMode", 1.0f}, {"cutoff", 400.0f}};
    const std::vector<Setting> morphSvf{
        {"tambrelMode", 0.0f}, {"filter1Mode", 1.0f}, {"filter2Mode", 0.0f}, {"filter3Mode", 0.0f}, {"cutoff", 400.0f}};
    const std::vector<Setting> saver{{"performanceMode", 2.0f}};
    const auto with = [] (std::vector<Setting> settings, const std::vector<Setting>& more)
    {
        settings.insert (settings.end(), more.begin(), more.end());
        return settings;
    };

    const Case cases[] = {
        {"classic engine, LP to HP", with (classic, {{"filterMode", 0.0f}}), {"filterMode", 2.0f}},
        {"classic engine, HP from ladder to SVF",
         with (classic, {{"filterMode", 2.0f}, {"filterModel", 1.0f}}),
         {"filterModel", 0.0f}},
        {"morph engine with FILT1 SVF, LP to HP", with (morphSvf, {{"filterMode", 0.0f}}), {"filterMode", 2.0f}},
        {"morph engine with FILT1 SVF, HP from SVF to ladder (low-pass)",
         with (morphSvf, {{"filterMode", 2.0f}, {"filterModel", 0.0f}}),
         {"filterModel", 1.0f}},
        {"CPU Saver, LP to HP", with (saver, {{"cutoff", 400.0f}, {"filterMode", 0.0f}}), {"filterMode", 2.0f}},
        {"CPU Saver, cutoff 6000 to 300", with (saver, {{"cutoff", 6000.0f}}), {"cutoff", 300.0f}},
        {"CPU Saver, resonance 0.2 to 2 at 500 Hz",
         with (saver, {{"cutoff", 500.0f}, {"resonance", 0.2f}}),
         {"resonance", 2.0f}},
    };

    for (const auto& c : cases)
    {
        double brightness[2]{}, level[2]{};

        for (const bool changedWhilePlaying : {false, true})
        {
            ProcessorHarness h;
            auto& p = *h.processor;
            setUpHeldNote (p, c.patch);
            if (!changedWhilePlaying)
                setParameter (p, c.change.id, c.change.value);
            h.prepare (sr, block);
            Access::seedGenerators (p, 0x2468aceu);

            renderThroughCallback (p, before, block, {noteOnAt (0, key)});
            if (changedWhilePlaying)
                setParameter (p, c.change.id, c.change.value);
            const auto out = renderThroughCallback (p, after, block, {});

            ASSERT_TRUE (allFinite (out[0])) << c.what;
            const auto from = (size_t) (0.2 * sr); // the change has settled
            brightness[changedWhilePlaying] = brightnessOf (out[0], from, out[0].size());
            level[changedWhilePlaying] = rmsOf (out[0], from);
        }

        ASSERT_GT (level[0], 1.0e-3) << c.what;
        EXPECT_NEAR (brightness[1] / brightness[0], 1.0, 0.05) << c.what;
        EXPECT_NEAR (level[1] / level[0], 1.0, 0.05) << c.what;
    }
}

// The morph engine's FILT2 retypes the voices' second filter; after the classic
// switch the classic engine's 24 dB SVF must hear it as the patch sets it
// (low-pass twice), as on a processor that was classic from the start.
TEST (VoiceFilters, TheClassicSwitchRestoresTheSecondFilter)
{
    constexpr double sr = 48000.0;
    constexpr int block = 256;
    constexpr int key = 57;
    const std::vector<Setting> patch{
        {"filter2Mode", 3.0f}, {"filterModel", 0.0f}, {"filterSlope", 1.0f}, {"filterMode", 0.0f}, {"cutoff", 800.0f}};

    ProcessorHarness switched, reference;
    for (auto* h : {&switched, &reference})
    {
        auto& p = *h->processor;
        setUpHeldNote (p, patch);
        setParameter (p, "tambrelMode", h == &switched ? 0.0f : 1.0f);
        h->prepare (sr, block);
        renderThroughCallback (p, (int) (0.2 * sr), block, {noteOnAt (0, key)});
    }

    // The switch cuts the voices in the next block; both processors then go on
    // with their generators seeded alike.
    setParameter (*switched.processor, "tambrelMode", 1.0f);
    Access::panic (*reference.processor);
    for (auto* h : {&switched, &reference})
    {
        processSilence (*h->processor, block);
        Access::seedGenerators (*h->processor, 0x2468aceu);
    }

    const auto length = (int) (0.4 * sr);
    const auto a = renderThroughCallback (*switched.processor, length, block, {noteOnAt (0, key)});
    const auto b = renderThroughCallback (*reference.processor, length, block, {noteOnAt (0, key)});

    const auto from = (size_t) (0.06 * sr); // well after the mute and the fade
    ASSERT_GT (rmsOf (b[0], from), 1.0e-3);
    EXPECT_NEAR (brightnessOf (a[0], from, a[0].size()) / brightnessOf (b[0], from, b[0].size()), 1.0, 0.05);
    EXPECT_NEAR (rmsOf (a[0], from) / rmsOf (b[0], from), 1.0, 0.05);
}

//==============================================================================
// The callback's note bookkeeping around the host's bypass, and MIDI events at
// or past a block's end.
namespace
{
class CallbackNotes : public ::testing::Test
{
protected:
    using Event = NoteEvent;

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
    // where it stood. The callback consumes the MIDI either way.
    void send (Event e, int key = 60, int channel = 1, bool bypassed = false)
    {
        auto midi = midiOf (e, key, channel);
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
    std::pair<int, int> count (int key = 60) const { return countKeyVoices (p.getEngine(), key); }
};
} // namespace

// While the host bypasses the plug-in only the note state follows the MIDI:
// no note-off, pedal release or all-notes-off is lost, and a note struck
// meanwhile starts nothing. Afterwards what is still held sounds on; what was
// released, and any note struck during the bypass, stays silent.
TEST_F (CallbackNotes, BypassKeepsTheNoteStateAndStartsNothing)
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
TEST_F (CallbackNotes, BypassGoesInAndOutWithoutAClick)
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

    const int second = 48000 / 64;
    play (false, second, {48, 55, 60, 64}); // a held chord with the patch's reverb
    const auto entered = out.size();
    play (true, second / 2);
    const auto left = out.size();
    play (false, second / 2);

    const auto playing = largestStep (out, entered - 4800, entered); // the chord's own largest step in its last 0.1 s
    ASSERT_GT (playing, 0.0f);
    EXPECT_LE (largestStep (out, entered - 1, entered + 480), playing);
    EXPECT_EQ (peakOf (out, entered + 1920, left), 0.0f); // silent 40 ms into the bypass
    EXPECT_LE (largestStep (out, left - 1, left + 2400), playing);
    EXPECT_LT (std::abs (out[left]), 0.05f * peakOf (out, entered - 4800, entered));
    EXPECT_GT (peakOf (out, left + 2400, out.size()),
               0.1f * peakOf (out, entered - 4800, entered)); // the chord is back
}

TEST_F (CallbackNotes, BlocksOfAnySizeAreHandled)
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

//==============================================================================
// What a listener hears around a change made while a chord sounds, through the
// whole callback: the effects' levels moved and a new patch installed.
namespace
{
// Plays a chord on a clean patch (no noise, no effects but those `settings`
// switch on), then half a second in changes `change` at a block's start.
StepsAroundChange callbackStepsAroundChange (const std::vector<NamedSetting>& settings, const std::vector<int>& keys,
                                             const std::vector<NamedSetting>& change)
{
    constexpr double sr = 48000.0;
    constexpr int block = 256;
    ProcessorHarness h;
    auto& p = *h.processor;
    for (const auto& s : cleanChordSettings())
        setParameter (p, s.id, s.value);
    switchEffectsOff (p);
    for (const auto& s : settings)
        setParameter (p, s.id, s.value);
    h.prepare (sr, block);
    VoiceTestAccess::seedGenerators (p, 0x2468aceu);

    std::vector<TimedMidi> chord;
    for (auto key : keys)
        chord.push_back (noteOnAt (0, key));

    const auto changeAt = (int) (0.5 * sr) / block * block;
    auto out = renderThroughCallback (p, changeAt, block, chord)[0];
    for (const auto& s : change)
        setParameter (p, s.id, s.value);
    const auto rest = renderThroughCallback (p, (int) (0.5 * sr), block, {})[0];
    out.insert (out.end(), rest.begin(), rest.end());

    return measureStepsAroundChange (out, (size_t) changeAt, sr);
}
} // namespace

// The levels of the effects heard over a held chord, moved in one step (host
// automation, a knob reset), and the effects switched on or off: their wet part
// moves over within milliseconds instead of jumping.
TEST (VoiceContinuity, EffectLevelsMovedInOneStepDoNotClick)
{
    struct Case
    {
        const char* what;
        std::vector<NamedSetting> patch;
        std::vector<NamedSetting> change;
    };

    const NamedSetting full{"performanceMode", 0.0f}, cpu{"performanceMode", 2.0f}, ultra{"performanceMode", 3.0f},
        reverbOn{"reverb", 1.0f}, chorusOn{"chorus", 1.0f};

    const Case cases[] = {
        {"reverb mix 1 to 0", {full, reverbOn, {"reverbMix", 1.0f}}, {{"reverbMix", 0.0f}}},
        {"reverb mix 0.1 to 1", {full, reverbOn, {"reverbMix", 0.1f}}, {{"reverbMix", 1.0f}}},
        {"reverb mix 0 to 1", {full, reverbOn, {"reverbMix", 0.0f}}, {{"reverbMix", 1.0f}}},
        {"reverb amount 1 to 0",
         {full, reverbOn, {"reverbMix", 1.0f}, {"reverbAmount", 1.0f}},
         {{"reverbAmount", 0.0f}}},
        {"reverb switched off", {full, reverbOn, {"reverbMix", 1.0f}}, {{"reverb", 0.0f}}},
        {"reverb switched on", {full, {"reverbMix", 1.0f}}, {reverbOn}},
        {"CPU Saver, reverb mix 1 to 0", {cpu, reverbOn, {"reverbMix", 1.0f}}, {{"reverbMix", 0.0f}}},
        {"Full to Ultra Saver: the reverb's stand-in takes over", {full, reverbOn, {"reverbMix", 1.0f}}, {ultra}},
        {"chorus mix 1 to 0", {full, chorusOn, {"chorusMix", 1.0f}}, {{"chorusMix", 0.0f}}},
        {"chorus mix 0.1 to 1", {full, chorusOn, {"chorusMix", 0.1f}}, {{"chorusMix", 1.0f}}},
        {"chorus switched off", {full, chorusOn, {"chorusMix", 1.0f}}, {{"chorus", 0.0f}}},
        {"chorus switched on", {full, {"chorusMix", 1.0f}}, {chorusOn}},
    };

    for (const auto& c : cases)
    {
        const auto steps = callbackStepsAroundChange (c.patch, {48, 55, 60, 64}, c.change);
        EXPECT_LT (steps.around, 1.5f * steps.steady)
            << c.what << ": step " << steps.around << ", steady " << steps.steady;
    }
}

//==============================================================================
// A new patch (a preset chosen, a state restored by the host) stops what was
// sounding: it dies away within milliseconds instead of stopping dead. Where
// the cut falls in the wave decides the size of a jump, so it falls at several
// places.
TEST (VoiceContinuity, ANewPatchDoesNotCutASoundingChordDead)
{
    constexpr double sr = 48000.0;
    constexpr int block = 256;
    float around = 0.0f, steady = 0.0f, left = 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        ProcessorHarness h;
        auto& p = *h.processor;
        setParameter (p, "attack", 0.05f);
        setParameter (p, "sustain", 1.0f);
        h.prepare (sr, block);

        const auto changeAt = ((int) (0.5 * sr) / block + k) * block;
        auto out = renderThroughCallback (p, changeAt, block,
                                          {noteOnAt (0, 48), noteOnAt (0, 55), noteOnAt (0, 60), noteOnAt (0, 64)})[0];
        p.loadFactoryPreset (3 * k);
        const auto rest = renderThroughCallback (p, (int) (0.1 * sr), block, {})[0];
        out.insert (out.end(), rest.begin(), rest.end());

        const auto c = (size_t) changeAt;
        steady = std::max (steady, largestStep (out, c - (size_t) (0.2 * sr), c));
        around = std::max (around, largestStep (out, c - 1, c + (size_t) (0.02 * sr)));
        left = std::max (left, std::abs (out.back()));
    }

    EXPECT_LT (around, 1.5f * steady) << "step " << around << ", steady " << steady;
    EXPECT_LT (left, 1.0e-4f) << "the old sound has gone";
}
} // namespace audioCallbackTest
