// The audio callback with sounding voices: notes start on their sample
// whatever the block size, any block size plays, the output level ramps from
// block to block, the classic switch mutes and fades in, and the voice filters
// follow the filter settings while notes play.
#include "RenderSupport.h"
#include "VoiceTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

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
} // namespace audioCallbackTest
