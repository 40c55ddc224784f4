// Glide and the pitch part of the update block: how fast a voice moves to its
// note, that it arrives, and where the unison copies sit.
#include "EngineHarness.h"
#include "engine/dsp/FastMath.h"
#include "engine/voice/Oscillators.h"
#include "engine/voice/VoicePitch.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvessa;
using namespace corvessa::test;

namespace
{
PadVoice glidingVoice (double from, double to, float glideTime)
{
    PadVoice v;
    v.currentFrequency = from;
    v.targetFrequency = to;
    v.glideTime = glideTime;
    return v;
}
} // namespace

TEST (Glide, CoefficientIsOneOverGlideTimeTimesRate)
{
    struct Case
    {
        float glide;
        double sampleRate;
        double expected;
    };

    const Case cases[] = {
        {0.0f, 48000.0, 1.0},                          // no glide: jump
        {0.0001f, 48000.0, 1.0},                       // 0.1 ms or less: jump
        {-1.0f, 48000.0, 1.0},                         // nonsense counts as none
        {0.001f, 48000.0, 1.0 / 48.0},                 //
        {0.5f, 44100.0, 1.0 / 22050.0},                //
        {2.0f, 48000.0, 1.0 / 96000.0},                // no floor: a long glide stays long
        {30.0f, 48000.0, 1.0 / 96000.0},               // treated as 2 s
        {2.0f, 192000.0, 1.0 / 384000.0},              //
        {0.00011f, 22050.0, 1.0 / (0.00011 * 22050.0)} // just above the jump
    };

    for (const auto& c : cases)
        EXPECT_NEAR (glideCoefficient (c.glide, c.sampleRate), c.expected, c.expected * 1.0e-5)
            << c.glide << " s at " << c.sampleRate << " Hz";
}

TEST (Glide, ATwoSecondGlideAt48kHzTakesTwoSeconds)
{
    auto v = glidingVoice (220.0, 440.0, 2.0f);
    auto remaining = [&v] { return (v.targetFrequency - v.currentFrequency) / 220.0; };

    for (int i = 0; i < 4800; ++i)
        EXPECT_TRUE (stepGlide (v, 48000.0));
    EXPECT_NEAR (remaining(), std::exp (-0.05), 1.0e-4); // after 0.1 s it has barely moved

    for (int i = 4800; i < 96000; ++i)
        stepGlide (v, 48000.0);
    EXPECT_NEAR (remaining(), std::exp (-1.0), 1.0e-4); // one time constant in 2 s
}

TEST (Glide, ArrivesExactlyAndThenStopsWorking)
{
    for (const float glide : {0.0f, 0.05f, 2.0f})
    {
        auto v = glidingVoice (440.0, 261.6255653, glide);
        int steps = 0;
        while (stepGlide (v, 48000.0) && steps < 48000 * 120)
            ++steps;

        EXPECT_EQ (v.currentFrequency, v.targetFrequency) << glide;
        EXPECT_LT (steps, 48000 * 60) << glide; // a 2 s glide is done within half a minute
        EXPECT_FALSE (stepGlide (v, 48000.0));
    }
}

// Through the engine: the second note's pitch, measured on its output.
TEST (Glide, NotesJumpWithoutGlideAndGlideAudiblyWithIt)
{
    struct Case
    {
        float glide;
        double at;       // seconds after the second note-on
        double expected; // Hz there
    };

    const Case cases[] = {
        {0.0f, 0.05, 440.0},
        {2.0f, 0.5, 440.0 - 220.0 * std::exp (-0.25)},
        {2.0f, 1.5, 440.0 - 220.0 * std::exp (-0.75)},
    };

    constexpr double sr = 48000.0;
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.patch = firstFactoryPatch();
        h.setPerformanceMode (3); // one plain sine per voice
        h.patch.glideTime = c.glide;
        h.prepare (sr, 256);

        // The first note is long gone when the second starts: it only leaves its pitch.
        const int second = (int) (1.0 * sr);
        const auto out = h.render (second + (int) ((c.at + 0.05) * sr), 256,
                                   {noteOnAt (0, 57), noteOffAt ((int) (0.1 * sr), 57), noteOnAt (second, 69)});

        const auto centre = (size_t) (second + c.at * sr);
        const auto half = (size_t) (0.01 * sr);
        EXPECT_NEAR (measureFrequency (out[0], sr, centre - half, centre + half), c.expected, 1.0)
            << "glide " << c.glide << " at " << c.at << " s";
    }
}

// Between runs of the update block (every 4th sample in Optimal) a gliding
// voice keeps the pitch its routes give it: a route that lifts oscillator 1 by
// an octave lifts the glided note too, so once the glide has all but arrived
// it sounds where the same note without glide does.
TEST (Glide, AGlidedNoteKeepsItsRoutedPitch)
{
    constexpr double sr = 48000.0;

    const auto pitchAfter = [] (int mode, float glide)
    {
        EngineHarness h;
        h.patch = firstFactoryPatch();
        h.setPerformanceMode (mode);
        h.setClassic (true); // the oscillator pair is the source
        h.patch.oscMix = 0.0f;
        h.patch.unisonVoices = 1;
        h.patch.cutoff = 20000.0f;
        h.patch.glideTime = glide;
        h.patch.halvane = 1.0f;
        h.patch.matrixAmount.fill (0.0f);
        h.patch.matrixSource[0] = 17; // flux
        h.patch.matrixTarget[0] = 1;  // oscillator 1 coarse
        h.patch.matrixAmount[0] = 1.0f;
        h.prepare (sr, 512);

        // 2 s after the second note-on a 0.3 s glide has come within a few cents.
        const auto out =
            h.render ((int) (2.6 * sr), 512, {noteOnAt (0, 57, 1.0f), noteOffAt (100, 57), noteOnAt (200, 69, 1.0f)});
        return measureFrequency (out[0], sr, (size_t) (2.0 * sr), (size_t) (2.5 * sr));
    };

    // Key 69 an octave up is 880 Hz; the shared pitch wobble (up to a quarter
    // of a semitone) moves both notes a little.
    for (const int mode : {0, 1})
        for (const float glide : {0.0f, 0.3f})
            EXPECT_NEAR (pitchAfter (mode, glide), 880.0, 0.02 * 880.0) << "mode " << mode << ", glide " << glide;
}

TEST (VoicePitch, UpdateBlockSpreadsCopiesByTwelfthsOfACent)
{
    PadVoice v;
    v.currentFrequency = 440.0;
    v.phaseIncrements1.fill (-1.0);
    v.phaseIncrements2.fill (-1.0);

    constexpr double sr = 48000.0;
    updateVoiceIncrements (v, 4, 0.0f, 1.5, 14.0f, sr);

    const auto centre = 440.0 * juce::MathConstants<double>::twoPi / sr;
    const double offsets[] = {-14.0, -14.0 / 3.0, 14.0 / 3.0, 14.0}; // spread / 1200 semitones
    for (size_t j = 0; j < 4; ++j)
    {
        const auto semitones = std::log2 (v.phaseIncrements1[j] / centre) * 12.0;
        EXPECT_NEAR (semitones, offsets[j] / 1200.0, 1.0e-6) << j;
        EXPECT_DOUBLE_EQ (v.phaseIncrements2[j], 1.5 * v.phaseIncrements1[j]) << j;
    }

    EXPECT_EQ (v.phaseIncrements1[4], -1.0); // copies beyond the count are left alone
}

// The increments are computed two copies at a time, narrow spreads by a short
// series around the centre pitch, wide ones by a full 2^x per copy; both must
// agree with the library's pow for every count (an odd count leaves a lone
// last copy) and leave the copies beyond the count alone.
TEST (VoicePitch, PairedIncrementsAgreeWithTheLibraryForEveryCount)
{
    constexpr double sr = 44100.0;

    struct Case
    {
        float semitones, spreadCents;
    };
    const Case cases[] = {{7.37f, 23.0f}, {-30.2f, 60.0f}, {0.0f, -41.0f}, {19.01f, 61.0f}, {-2.5f, 300.0f}};

    for (const auto& c : cases)
        for (const int copies : {1, 2, 5, 15, 16})
        {
            PadVoice fastVoice, referenceVoice;
            for (auto* v : {&fastVoice, &referenceVoice})
            {
                v->currentFrequency = 311.127;
                v->phaseIncrements1.fill (-1.0);
                v->phaseIncrements2.fill (-1.0);
            }

            updateVoiceIncrements (fastVoice, copies, c.semitones, 0.74915, c.spreadCents, sr);
            EngineMath::reference = true;
            updateVoiceIncrements (referenceVoice, copies, c.semitones, 0.74915, c.spreadCents, sr);
            EngineMath::reference = false;

            for (size_t j = 0; j < (size_t) PadVoice::maxUnison; ++j)
            {
                const auto expected1 = referenceVoice.phaseIncrements1[j],
                           expected2 = referenceVoice.phaseIncrements2[j];
                EXPECT_NEAR (fastVoice.phaseIncrements1[j], expected1, std::abs (expected1) * 1.0e-15)
                    << c.semitones << " / " << c.spreadCents << ", " << copies << ", " << j;
                EXPECT_NEAR (fastVoice.phaseIncrements2[j], expected2, std::abs (expected2) * 1.0e-15)
                    << c.semitones << " / " << c.spreadCents << ", " << copies << ", " << j;
            }
            if (copies < PadVoice::maxUnison)
            {
                EXPECT_EQ (fastVoice.phaseIncrements1[(size_t) copies], -1.0) << copies;
            }
        }
}

// Resting copies sum one step per oscillator; when the spread or the copy
// count changes, and at the end, the sums are shared out over the copies.
// Every copy must land where stepping it sample by sample at its own increment
// (set by the update block every second sample) leaves it.
TEST (VoicePitch, RestingCopiesLandWhereSteppingEverySampleLeavesThem)
{
    constexpr double sr = 48000.0;
    struct Stretch
    {
        int copies, samples;
        float semitones, spreadCents;
    };
    const Stretch stretches[] = {
        {16, 9000, 0.3f, 14.0f}, {16, 5000, -0.2f, 22.0f}, {5, 7000, 0.1f, 22.0f}, {16, 3000, 0.0f, 34.0f}};

    PadVoice stepped, resting;
    for (auto* v : {&stepped, &resting})
    {
        v->currentFrequency = 196.0;
        for (size_t j = 0; j < (size_t) PadVoice::maxUnison; ++j)
        {
            v->oscPhases1[j] = 0.37 * (double) j;
            v->oscPhases2[j] = 6.2 - 0.29 * (double) j;
        }
    }

    for (const auto& s : stretches)
        for (int i = 0; i < s.samples; i += 2)
        {
            updateVoiceIncrements (stepped, s.copies, s.semitones, 1.4983, s.spreadCents, sr);
            setRestingOscillatorSteps (resting, s.copies, s.semitones, 1.4983, s.spreadCents, sr);
            for (int k = 0; k < 2; ++k)
            {
                for (size_t j = 0; j < (size_t) s.copies; ++j)
                {
                    stepped.oscPhases1[j] = wrapPhase (stepped.oscPhases1[j] + stepped.phaseIncrements1[j]);
                    stepped.oscPhases2[j] = wrapPhase (stepped.oscPhases2[j] + stepped.phaseIncrements2[j]);
                }
                resting.restingTurns1 += resting.restingStep1;
                resting.restingTurns2 += resting.restingStep2;
            }
        }
    moveRestingCopiesOn (resting);

    const auto apart = [] (double a, double b)
    {
        const auto d = std::abs (a - b);
        return std::min (d, juce::MathConstants<double>::twoPi - d);
    };
    for (size_t j = 0; j < (size_t) PadVoice::maxUnison; ++j)
    {
        EXPECT_LT (apart (resting.oscPhases1[j], stepped.oscPhases1[j]), 1.0e-6) << j;
        EXPECT_LT (apart (resting.oscPhases2[j], stepped.oscPhases2[j]), 1.0e-6) << j;
    }
}
