// The voice renderer as a whole: pitch and purity of the saver sine, the
// output layouts, the master stage's clip and slew limits, released notes
// falling silent, the sparkle pings and finite sound at every rate and mode.
#include "EngineHarness.h"
#include "engine/voice/VoiceRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

using namespace corvessa;
using namespace corvessa::test;

namespace
{
// One sample of the callback's steps, so that the engine follows the settings.
void settleSettings (EngineHarness& h, int channels = 2)
{
    juce::AudioBuffer<float> block (channels, 1);
    h.renderBlock (block, {});
}
} // namespace

//==============================================================================
TEST (Renderer, UltraSaverPlaysASineAtOscillatorOnesCoarsePitch)
{
    constexpr double sr = 48000.0;
    for (const auto& [coarse, expected] : {std::pair{0, 440.0}, std::pair{12, 880.0}, std::pair{-12, 220.0}})
    {
        EngineHarness h;
        h.patch = firstFactoryPatch();
        h.set ("performanceMode", 3.0f);
        h.set ("osc1Coarse", (float) coarse);
        h.set ("osc1Fine", 37.0f); // the saver sine ignores fine tune and detune
        h.set ("attack", 0.001f);
        h.set ("decay", 0.001f); // a steady level at once
        h.prepare (sr, 512);

        const auto out = h.render ((int) (1.0 * sr), 512, {noteOnAt (0, 69)});
        const auto from = (size_t) (0.5 * sr), to = (size_t) (1.0 * sr);

        EXPECT_NEAR (measureFrequency (out[0], sr, from, to), expected, 0.05) << coarse;
        EXPECT_NEAR (rmsOf (out[0], from, to) / peakOf (out[0], from, to), std::sqrt (0.5), 0.005) << coarse; // a sine
        EXPECT_EQ (out[0], out[1]) << coarse;
    }
}

// One channel gets (L + R) x 0.7071, two get L and R, a third and fourth
// (L + R) / 2. Pings make L and R differ; the generators are seeded alike.
TEST (Renderer, OutputLayouts)
{
    constexpr double sr = 48000.0;
    constexpr int length = 48000;
    std::vector<juce::AudioBuffer<float>> rendered;

    for (const int channels : {1, 2, 4})
    {
        EngineHarness h;
        h.patch = firstFactoryPatch();
        h.set ("performanceMode", 0.0f);
        h.set ("sparkleAmount", 1.0f);
        h.prepare (sr, length);
        settleSettings (h, channels);
        h.engine.panicPadVoices();
        seedGenerators (h.engine, 0x1234567u);
        for (const int key : {48, 60, 67})
            h.engine.startPadVoice (key, 0.9f);

        juce::AudioBuffer<float> buffer (channels, length);
        buffer.clear();
        h.engine.renderPadVoices (buffer);
        rendered.push_back (buffer);
    }

    const auto& mono = rendered[0];
    const auto& stereo = rendered[1];
    const auto& quad = rendered[2];
    float widest = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const auto l = stereo.getSample (0, i), r = stereo.getSample (1, i);
        widest = std::max (widest, std::abs (l - r));
        ASSERT_FLOAT_EQ (mono.getSample (0, i), (l + r) * 0.7071f) << i;
        ASSERT_EQ (quad.getSample (0, i), l) << i;
        ASSERT_EQ (quad.getSample (1, i), r) << i;
        ASSERT_FLOAT_EQ (quad.getSample (2, i), (l + r) * 0.5f) << i;
        ASSERT_FLOAT_EQ (quad.getSample (3, i), (l + r) * 0.5f) << i;
    }

    EXPECT_GT (widest, 1.0e-4f); // the pings did place something off centre
}

//==============================================================================
TEST (MasterStage, SoftClipCeiling)
{
    for (const float x : {10.0f, 1.0e6f})
    {
        EXPECT_LT (softClipSample (x), 0.9804f) << x;
        EXPECT_GT (softClipSample (x), 0.98f) << x;
        EXPECT_EQ (softClipSample (-x), -softClipSample (x)) << x;
    }
    EXPECT_NEAR (softClipSample (10.0f), 0.98039f, 1.0e-5f);
    EXPECT_NEAR (softClipSample (0.01f), 0.01f, 1.0e-4f); // quiet signals pass

    // A loud chord at full gain: with the soft clip nothing passes 0.9804,
    // without it the sum goes well past full scale.
    for (const bool clip : {true, false})
    {
        EngineHarness h;
        h.patch = firstFactoryPatch();
        h.set ("performanceMode", 0.0f);
        h.set ("gain", 2.0f);
        h.set ("attack", 0.001f);
        h.set ("softClipEnabled", clip ? 1.0f : 0.0f);
        h.prepare (48000.0, 512);
        settleSettings (h);
        for (const int key : {36, 43, 48})
            h.engine.startPadVoice (key, 1.0f);

        juce::AudioBuffer<float> buffer (2, 24000);
        buffer.clear();
        h.engine.renderPadVoices (buffer);
        const auto peak = buffer.getMagnitude (0, 24000);
        if (clip)
            EXPECT_LE (peak, 0.980392158f);
        else
            EXPECT_GT (peak, 1.0f);
    }
}

TEST (MasterStage, SlewLimitsByEngineAndMode)
{
    struct Case
    {
        int mode;
        bool classic;
        float largestStep; // 0 = none
    };

    const Case cases[] = {
        {0, false, 0.14f}, {1, false, 0.14f}, {0, true, 0.22f}, {1, true, 0.22f}, {2, false, 0.0f}, {3, true, 0.0f},
    };

    for (const auto& c : cases)
    {
        MacroFrame frame;
        frame.classic = c.classic;
        auto settings = makeMasterStageSettings (frame, c.mode, false, 1.0);
        settings.stereoLevel = 1.0f;
        std::array<float, 2> previous{};

        const auto out = processMasterSample ({0.9f, -0.9f}, 1.0f, settings, previous);
        const auto expected = c.largestStep > 0.0f ? c.largestStep : 0.9f;
        EXPECT_FLOAT_EQ (out.left, expected) << c.mode << c.classic;
        EXPECT_FLOAT_EQ (out.right, -expected) << c.mode << c.classic;
        EXPECT_EQ (previous[0], out.left);
    }

    // A sample that is not finite becomes 0, and the limiter walks back to it.
    MasterStageSettings settings;
    settings.stereoLevel = 1.0f;
    settings.softClip = false;
    std::array<float, 2> previous{0.5f, 0.5f};
    const auto out =
        processMasterSample ({std::numeric_limits<float>::quiet_NaN(), INFINITY}, 1.0f, settings, previous);
    EXPECT_FLOAT_EQ (out.left, 0.5f - 0.14f);
    EXPECT_FLOAT_EQ (out.right, 0.5f - 0.14f);
}

//==============================================================================
// After note-off the output falls to exact silence within the release (the
// patch's release in Full, the savers' caps), and not much earlier.
TEST (Renderer, AReleasedNoteIsSilentWithinItsReleaseCap)
{
    struct Case
    {
        int mode;
        float release;     // patch value, seconds
        double silentFrom; // seconds after note-off
        double soundingAt; // seconds after note-off, still audible
    };

    const Case cases[] = {
        {0, 0.3f, 0.4, 0.15},  // the patch's release, with the voice's variation
        {1, 0.3f, 0.4, 0.15},  //
        {2, 3.2f, 1.12, 0.4},  // CPU Saver caps the release at 1.1 s
        {3, 3.2f, 0.63, 0.25}, // Ultra Saver at 0.55 s, and frees the voice at 0.62 s
    };

    constexpr double sr = 48000.0;
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.patch = firstFactoryPatch();
        h.set ("performanceMode", (float) c.mode);
        h.set ("release", c.release);
        h.prepare (sr, 256);

        const auto off = (int) (1.0 * sr);
        const auto out = h.render (off + (int) (1.5 * sr), 256,
                                   {noteOnAt (0, 60), noteOnAt (0, 64), noteOffAt (off, 60), noteOffAt (off, 64)});

        const auto sounding = (size_t) (off + c.soundingAt * sr);
        EXPECT_GT (peakOf (out[0], sounding, sounding + 480), 1.0e-4f) << "mode " << c.mode;
        EXPECT_EQ (peakOf (out[0], (size_t) (off + c.silentFrom * sr)), 0.0f) << "mode " << c.mode;
        for (auto& v : h.engine.getVoices())
            EXPECT_FALSE (v.active) << "mode " << c.mode;
    }
}

//==============================================================================
// One ping decision worked from its draws: r1 = |draw| sets the wait
// T = L + (0.62 - L) r1 seconds, L = 3.6 - 1.2 s, at the rate
// 0.1 + 10 s^3 + 1.8 s^3 sway + 1.2 s^3 tide; a ping starts when
// r1 > 0.76 - 0.42 s^3, with pitch 1900 + |r2| (4200 + 2800 mist) Hz, peak
// (0.04 + 0.08 |r4|) s held to 0.11 and pan r5 (0.3 + 0.68 span). Draws are the
// bipolar values of the three-shift xorshift.
TEST (SparklePings, ADecisionWaitsAndStartsAsItsDrawsSay)
{
    constexpr double sr = 48000.0;
    const auto draw = [] (juce::uint32& state)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (state & 0xFFFFFFu) / 8388607.5f - 1.0f;
    };

    struct Case
    {
        float sparkle, sway, tide, mist, span;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f, 1.0f}, {0.9f, 0.0f, 1.0f, 0.5f, 0.3f},
        {0.6f, 0.5f, 0.5f, 0.2f, 0.8f}, {0.3f, 1.0f, 1.0f, 0.0f, 0.5f},
    };

    int started = 0, waited = 0;
    for (const auto& c : cases)
        for (juce::uint32 seed = 1; seed <= 40; ++seed)
        {
            SCOPED_TRACE (::testing::Message() << "sparkle " << c.sparkle << ", seed " << seed);
            MacroFrame frame;
            frame.sparkle = c.sparkle;
            frame.sway = c.sway;
            frame.tide = c.tide;
            frame.mist = c.mist;
            frame.span = c.span;

            auto expectedDraws = seed * 2654435761u;
            auto draws = expectedDraws;
            SparklePing ping;
            ping.increment = -1.0; // a ping that starts replaces it
            stepSparklePing (ping, draws, frame, makeSparklePingSteps (frame, sr), sr, false, true, 0.0f);

            const auto s = c.sparkle, s3 = s * s * s;
            const auto r1 = std::abs (draw (expectedDraws));
            const auto rate = 0.1 + 10.0 * s3 + 1.8 * s3 * c.sway + 1.2 * s3 * c.tide;
            const auto longest = 3.6 - 1.2 * s;
            const auto wait = (longest + (0.62 - longest) * r1) * sr / rate;
            EXPECT_NEAR (ping.countdown, wait < 65.0 ? 64.0 : std::floor (wait), 1.0);

            if (r1 > 0.76f - 0.42f * s3)
            {
                ++started;
                const auto r2 = draw (expectedDraws), r3 = draw (expectedDraws);
                const auto r4 = draw (expectedDraws), r5 = draw (expectedDraws);
                const auto twoPi = juce::MathConstants<double>::twoPi;
                EXPECT_NEAR (ping.increment, (1900.0 + std::abs (r2) * (4200.0 + 2800.0 * c.mist)) * twoPi / sr,
                             1.0e-9);
                EXPECT_NEAR (ping.pan, r5 * (0.3f + 0.68f * c.span), 1.0e-6f);
                // The peak as drawn, after this sample's decay; the level took its first
                // step towards it and then decayed once as it sounded.
                const auto peak = std::min ((0.04f + 0.08f * std::abs (r4)) * s, 0.11f);
                EXPECT_NEAR (ping.peak, peak * juce::jlimit (0.987f, 0.9996f, 0.002f * s + 0.994f), 1.0e-7f);
                EXPECT_NEAR (ping.level, 0.035f * peak * juce::jlimit (0.986f, 0.9995f, 0.002f * s + 0.992f), 1.0e-8f);
                (void) r3;
            }
            else
            {
                ++waited;
                EXPECT_EQ (ping.increment, -1.0);
                EXPECT_EQ (draws, expectedDraws) << "a wait takes one draw";
            }
        }

    EXPECT_GT (started, 20);
    EXPECT_GT (waited, 20);
}

TEST (SparklePings, NoneWithoutSparkleOrWithoutSound)
{
    MacroFrame settings;
    bool saver = false;
    SparklePing ping;
    juce::uint32 draws = 0x2468ACE1u;

    settings.sparkle = 0.001f; // at or below 0.001 no ping ever starts
    for (int i = 0; i < 480000; ++i)
        ASSERT_EQ (stepSparklePing (ping, draws, settings, makeSparklePingSteps (settings, 48000.0), 48000.0, saver,
                                    true, 0.0f)
                       .left,
                   0.0f);
    EXPECT_EQ (ping.peak, 0.0f);

    // Full sparkle: pings come, and the decisions are never closer than 64 samples.
    settings.sparkle = 1.0f;
    settings.tide = settings.sway = 1.0f;
    float peak = 0.0f;
    int decisions = 0;
    for (int i = 0; i < 480000; ++i)
    {
        const auto before = ping.countdown;
        const auto s = stepSparklePing (ping, draws, settings, makeSparklePingSteps (settings, 48000.0), 48000.0, saver,
                                        true, 0.0f);
        peak = std::max (peak, std::abs (s.left) + std::abs (s.right));
        if (ping.countdown > before)
        {
            ++decisions;
            ASSERT_GE (ping.countdown, 64);
        }
    }
    EXPECT_GT (peak, 0.001f);
    EXPECT_GT (decisions, 10);

    // Once nothing sounds: silent at once, the ringing dies by 0.9 a sample and
    // the next decision waits at least 0.1 s.
    ping.output = 0.05f;
    ping.countdown = 3;
    const auto s =
        stepSparklePing (ping, draws, settings, makeSparklePingSteps (settings, 48000.0), 48000.0, saver, false, 0.0f);
    EXPECT_EQ (s.left + s.right, 0.0f);
    EXPECT_FLOAT_EQ (ping.output, 0.045f);
    EXPECT_EQ (ping.level, 0.0f);
    EXPECT_EQ (ping.countdown, 4800);

    saver = true; // the savers never ping
    ping = {};
    for (int i = 0; i < 480000; ++i)
        ASSERT_EQ (stepSparklePing (ping, draws, settings, makeSparklePingSteps (settings, 48000.0), 48000.0, saver,
                                    true, 0.0f)
                       .right,
                   0.0f);
}

//==============================================================================
// A chord in every mode and engine, at every rate, with settings that push the
// filters to their edges (cutoff at 20 kHz, full key tracking and envelope,
// top resonance, full drive): sound, and nothing but finite numbers.
TEST (Renderer, FiniteSoundAtEveryRateModeAndEngine)
{
    for (const double sr : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (int mode = 0; mode < 4; ++mode)
            for (const bool classic : {false, true})
                for (const int model : {0, 1})
                {
                    EngineHarness h;
                    h.patch = firstFactoryPatch();
                    h.set ("performanceMode", (float) mode);
                    h.set ("tambrelMode", classic ? 1.0f : 0.0f);
                    h.set ("filterModel", (float) model);
                    h.set ("filter1Mode", 2.0f); // ladder
                    h.set ("filter2Mode", 3.0f); // high-pass
                    h.set ("cutoff", 20000.0f);
                    h.set ("resonance", 2.0f);
                    h.set ("filterKeyTrack", 1.0f);
                    h.set ("filterEnvAmount", 1.5f);
                    h.set ("filterDrive", 5.0f);
                    h.set ("attack", 0.001f);
                    h.prepare (sr, 512);

                    const auto out = h.render (
                        (int) (0.3 * sr), 512,
                        {noteOnAt (0, 36), noteOnAt (0, 60), noteOnAt (0, 84), noteOnAt (0, 108), noteOnAt (0, 127)});

                    const auto what = ::testing::Message() << sr << " Hz, mode " << mode << (classic ? ", classic" : "")
                                                           << ", model " << model;
                    for (const auto& channel : out)
                    {
                        EXPECT_TRUE (allFinite (channel)) << what;
                        EXPECT_GT (peakOf (channel, channel.size() / 2), 1.0e-3f) << what;
                    }
                }
}

//==============================================================================
// The renderer runs on the audio thread: no heap allocation, whatever it plays.
// The unit-test binary's global operator new is replaced here (once for the
// whole binary); it counts only on a thread that asks it to.
namespace
{
thread_local bool countingAllocations = false;
thread_local int allocationCount = 0;
} // namespace

// The replacements are kept out of line: inlined into a caller, the compiler
// pairs a malloc or free it sees with a library allocation it cannot see
// replaced, and warns of a mismatch.
[[gnu::noinline]] void* operator new (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    if (void* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { std::free (p); }

TEST (Renderer, AllocatesNothing)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        for (const bool classic : {false, true})
        {
            EngineHarness h;
            h.patch = firstFactoryPatch();
            h.set ("performanceMode", (float) mode);
            h.set ("tambrelMode", classic ? 1.0f : 0.0f);
            h.set ("glideTime", 0.3f);
            h.prepare (48000.0, 256);

            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            h.renderBlock (buffer, midi); // the first block settles the classic switch

            for (const int key : {48, 55, 60, 64, 67, 71})
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), key);
            midi.addEvent (juce::MidiMessage::noteOff (1, 55), 200);

            countingAllocations = true;
            allocationCount = 0;
            h.renderBlock (buffer, midi);
            for (int b = 0; b < 40; ++b)
                h.renderBlock (buffer, {});
            countingAllocations = false;

            EXPECT_EQ (allocationCount, 0) << "mode " << mode << (classic ? ", classic" : "");
        }
    }
}
