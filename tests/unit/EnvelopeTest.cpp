/*
 * Checks the voice envelopes at three levels. It runs a started PadVoice's amp envelope one sample
 * at a time and counts the samples in each segment. It checks the envelope times that
 * scaleVoiceEnvelopes returns against a table. It also checks the first sample restartEnvelope
 * produces when some stages have no time. samplesUntil is shared by the timing tests. Each call
 * continues from wherever the envelope stopped, so consecutive calls measure consecutive segments.
 */
#include "engine/voice/Envelope.h"
#include "engine/voice/PadVoice.h"

#include <gtest/gtest.h>

#include <string>

using corvessa::PadVoice;
using corvessa::PresetData;

namespace
{
// The envelope adds its rate in single precision, so long segments land a
// few samples from the exact count.
double countTolerance (double samples) { return 2.0 + 0.002 * samples; }

// Samples an envelope needs until `done` holds, at most `limit`.
template <typename Done> int samplesUntil (juce::ADSR& envelope, Done&& done, int limit)
{
    // Counting starts at 1, so the sample that first meets `done` is included in the count.
    for (int n = 1; n <= limit; ++n)
        if (done (envelope.getNextSample()))
            return n;
    // -1 means `done` never held within `limit`, which lies far outside any tolerance and fails
    // the comparison.
    return -1;
}
} // namespace

// Both rates are run so that a time given in seconds has to give proportionally more samples at
// the higher rate.
TEST (VoiceEnvelope, SegmentTimesFollowTheSampleRate)
{
    for (const auto sampleRate : {44100.0, 96000.0})
    {
        SCOPED_TRACE (std::to_string (sampleRate));
        PresetData patch;
        // Attack and release are compared against the voice's own attackScale and releaseScale,
        // read after start, so the test holds whatever scale the voice picks.
        patch.voiceVariation = 0.0f;
        juce::Random random (5);
        PadVoice voice;
        // Attack 0.5 s, decay 0.25 s, sustain 0.5, release 1 s.
        voice.ampParameters = {0.5f, 0.25f, 0.5f, 1.0f};
        voice.start (60, 1.0f, sampleRate, random, patch);

        auto& env = voice.ampEnvelope;
        // For example, at 44100 Hz with a scale of 1 this is 22050 samples, allowed off by 2 +
        // 0.002 × 22050 = 46.1.
        const auto attackSamples = 0.5 * voice.attackScale * sampleRate;
        const auto releaseSamples = 1.0 * voice.releaseScale * sampleRate;

        // The 200000 limit covers a 0.5 s attack at 96 kHz with room for the scale.
        const auto toPeak = samplesUntil (
            env, [] (float v) { return v >= 1.0f; }, 200000);
        EXPECT_NEAR (toPeak, attackSamples, countTolerance (attackSamples));

        // Decay is not varied per voice.
        const auto toSustain = samplesUntil (
            env, [] (float v) { return v <= 0.5f; }, 200000);
        // 0.25 s is 11025 samples at 44100 Hz and 24000 at 96000 Hz, with no scale applied.
        EXPECT_NEAR (toSustain, 0.25 * sampleRate, countTolerance (0.25 * sampleRate));

        // The release starts from the sustain level of 0.5, not from the peak.
        voice.release();
        const auto toSilence = samplesUntil (
            env, [&env] (float) { return !env.isActive(); }, 400000);
        // The limit is twice the attack's, since a 1 s release at 96 kHz with its scale needs more
        // than 96000 samples.
        EXPECT_NEAR (toSilence, releaseSamples, countTolerance (releaseSamples));
    }
}

// Releasing before the peak must still take the whole release time, not a share scaled by the
// level reached.
TEST (VoiceEnvelope, ReleaseFromMidAttackLastsTheFullReleaseTime)
{
    PresetData patch;
    juce::Random random (9);
    PadVoice voice;
    voice.ampParameters = {2.0f, 1.0f, 0.8f, 0.5f};
    voice.start (60, 1.0f, 48000.0, random, patch);

    // The attack is 2 s, or 96000 samples at 48 kHz, so 48000 samples is about halfway when the
    // attack scale is near 1.
    for (int i = 0; i < 48000; ++i) // about halfway up
        voice.ampEnvelope.getNextSample();

    voice.release();
    auto& env = voice.ampEnvelope;
    const auto toSilence = samplesUntil (
        env, [&env] (float) { return !env.isActive(); }, 200000);
    // The tolerance is taken from the unscaled 24000 samples of a 0.5 s release.
    EXPECT_NEAR (toSilence, 0.5 * voice.releaseScale * 48000.0, countTolerance (24000.0));
}

// Each case passes amp, filter and morph parameters with attack and release scales and a
// variation, and expects all three results. Sustain passes through unchanged in every row. In the
// first row amp and filter become attack 1.0 × 1.1 and release 1.0 × 0.9. In the last row, 30 ×
// 1.02 = 30.6 is cut to 12 for the amp attack, while the 40 s decay stays at 40.
TEST (VoiceEnvelope, PlayedTimesAreScaledAndHeldToTheirRanges)
{
    struct Case
    {
        const char* name;
        juce::ADSR::Parameters amp, filter, morph;
        float attackScale, releaseScale, variation;
        juce::ADSR::Parameters expectAmp, expectFilter, expectMorph;
    };
    const juce::ADSR::Parameters plain{1.0f, 1.0f, 0.5f, 1.0f};
    // clang-format off
    const Case cases[] = {
        { "scaled inside the ranges", plain, plain, plain, 1.1f, 0.9f, 0.5f,
          { 1.1f, 1.0f, 0.5f, 0.9f }, { 1.1f, 1.0f, 0.5f, 0.9f }, { 1.09f, 1.0f, 0.5f, 1.1f } },
        { "short times raised", { 0.0005f, 0.0f, 0.3f, 0.01f }, { 0.0f, 0.0f, 0.3f, 0.0f }, { 0.0f, 0.0f, 0.3f, 0.0f },
          1.0f, 1.0f, 0.0f,
          { 0.001f, 0.0f, 0.3f, 0.05f }, { 0.001f, 0.0f, 0.3f, 0.001f }, { 0.02f, 0.03f, 0.3f, 0.05f } },
        { "long times cut after scaling", { 30.0f, 40.0f, 0.3f, 30.0f }, { 30.0f, 40.0f, 0.3f, 40.0f },
          { 30.0f, 40.0f, 0.3f, 40.0f }, 1.02f, 1.03f, 1.0f,
          { 12.0f, 40.0f, 0.3f, 18.0f }, { 24.0f, 40.0f, 0.3f, 30.0f }, { 16.0f, 20.0f, 0.3f, 22.0f } },
    };
    // clang-format on

    const auto expectSame =
        [] (const juce::ADSR::Parameters& actual, const juce::ADSR::Parameters& expected, const char* which)
    {
        EXPECT_NEAR (actual.attack, expected.attack, 1.0e-6f) << which;
        EXPECT_NEAR (actual.decay, expected.decay, 1.0e-6f) << which;
        EXPECT_NEAR (actual.sustain, expected.sustain, 1.0e-6f) << which;
        EXPECT_NEAR (actual.release, expected.release, 1.0e-6f) << which;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The result carries one parameter set per envelope: amp, filter and morph.
        const auto s =
            corvessa::scaleVoiceEnvelopes (c.amp, c.filter, c.morph, c.attackScale, c.releaseScale, c.variation);
        expectSame (s.amp, c.expectAmp, "amp");
        expectSame (s.filter, c.expectFilter, "filter");
        expectSame (s.morph, c.expectMorph, "morph");
    }
}

// At 1000 Hz a 1 s segment is 1000 samples. A 1 s attack therefore starts at 1/1000. A 1 s decay
// from full down to 0.5 starts at 1 − 0.5/1000. With neither attack nor decay, the first sample is
// already the sustain level.
TEST (VoiceEnvelope, NoteOnSkipsStagesWithoutTime)
{
    struct Case
    {
        const char* name;
        juce::ADSR::Parameters parameters;
        float firstSample;
    };
    const Case cases[] = {
        {"attack starts from 0", {1.0f, 1.0f, 0.5f, 1.0f}, 1.0f / 1000.0f},
        {"no attack: decay from full", {0.0f, 1.0f, 0.5f, 1.0f}, 1.0f - 0.5f / 1000.0f},
        {"no attack, no decay: sustain", {0.0f, 0.0f, 0.4f, 1.0f}, 0.4f},
        {"no attack, full sustain", {0.0f, 1.0f, 1.0f, 1.0f}, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ADSR env;
        corvessa::restartEnvelope (env, 1000.0, c.parameters);
        EXPECT_NEAR (env.getNextSample(), c.firstSample, 1.0e-6f);
    }
}
