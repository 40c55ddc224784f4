/*
 * Checks what a voice's start, reset and release leave in its fields, and the clamped levels shown
 * for a voice. The start test replays the start's random draws with a second generator on the same
 * seed, so each phase, offset and variation is compared value by value. The generator's position
 * afterwards shows that no draw was added or dropped. Voices begin dirty, with fields moved off
 * their start values, so a field that start or reset fails to clear shows up. Each field is
 * gathered as a name with actual and expected doubles and checked against one tolerance.
 */
#include "engine/voice/PadVoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace voiceTest
{

using corvessa::PadVoice;
using corvessa::PresetData;

namespace
{
// Scales a nextDouble() draw in [0, 1) into a phase in [0, 2π).
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The per-voice values a start must produce, worked out by walking a second
// generator with the same seed through the documented draw order.
struct ExpectedStart
{
    // Sizes follow the voice: 12 layer phases, and 16 unison copies for each oscillator's phases
    // and offsets.
    std::array<double, 12> layerPhases{};
    std::array<double, 16> oscPhases1{}, oscPhases2{};
    std::array<float, 16> unisonOffsets{};
    juce::uint32 noiseSeed = 0;
    std::array<double, 2> auxPhases{};
    double auxPhase3 = 0.0, auxPosition = 0.0;
    std::array<float, 2> auxRandom{}, fluxSpread{};
    std::array<float, 5> randomWalks{};
    float detuneCents = 0, variationB = 0, attackScale = 0, releaseScale = 0, variationC = 0, variationD = 0;
    float slowDrift = 0, slowDriftTarget = 0;
};

// flux is the patch's halvane and t the variation amount after its clamp. Each value below takes
// the next draw, so reordering a line here or in the voice's start shifts every comparison after
// it.
ExpectedStart expectedStart (juce::int64 seed, float flux, float t)
{
    juce::Random r (seed);
    ExpectedStart e;
    // Maps one nextFloat draw from [0, 1) to a bipolar value in [-1, 1).
    auto b = [&r] { return 2.0f * r.nextFloat() - 1.0f; };

    for (auto& p : e.layerPhases)
        p = r.nextDouble() * twoPi;
    for (size_t i = 0; i < 16; ++i)
    {
        e.oscPhases1[i] = r.nextDouble() * twoPi;
        e.oscPhases2[i] = r.nextDouble() * twoPi;
        e.unisonOffsets[i] = b();
    }
    // nextInt (2147483646) yields 0 to 2147483645, so the seed lands in 1 to 2147483646 and is
    // never zero.
    e.noiseSeed = (juce::uint32) r.nextInt (2147483646) + 1u;
    e.auxPhases[0] = r.nextDouble() * twoPi;
    e.auxPhases[1] = r.nextDouble() * twoPi;
    e.auxPhase3 = r.nextDouble() * twoPi;
    e.auxPosition = r.nextDouble();
    e.auxRandom[0] = r.nextFloat();
    e.auxRandom[1] = r.nextFloat();
    // With halvane 0.5 the first spread is 0.35 plus up to 0.25, so it falls within [0.35, 0.6).
    // The clamps bite only for halvane above 1.
    e.fluxSpread[0] = juce::jlimit (0.0f, 1.0f, 0.7f * flux + 0.25f * r.nextFloat());
    e.fluxSpread[1] = juce::jlimit (0.0f, 1.0f, 0.4f * flux + 0.35f + 0.25f * r.nextFloat());
    for (auto& w : e.randomWalks)
        w = b();
    // The spreads grow with t: at t 0.6 the detune reaches ±3.5 cents (5 × 0.6 + 0.5), and at t 0
    // only ±0.5.
    e.detuneCents = (5.0f * t + 0.5f) * b();
    // The value of this draw is not checked, but it is taken so that the later expectations stay
    // aligned with the voice's own order.
    r.nextFloat();
    e.variationB = (0.055f * t + 0.005f) * b();
    e.attackScale = 1.0f + (0.12f * t + 0.015f) * b();
    e.releaseScale = 1.0f + (0.16f * t + 0.02f) * b();
    e.variationC = (0.24f * t + 0.02f) * b();
    e.variationD = (0.18f * t + 0.01f) * b();
    e.slowDrift = b();
    e.slowDriftTarget = b();
    return e;
}

// Every field is widened to double, so flags, counts, floats and phases share one check and one
// tolerance.
struct FieldCheck
{
    std::string name;
    double actual, expected;
};

void expectFields (const std::vector<FieldCheck>& checks, double tolerance = 1.0e-9)
{
    for (const auto& c : checks)
        EXPECT_NEAR (c.actual, c.expected, tolerance) << c.name;
}

// A voice that has played: every field away from its start value.
PadVoice dirtyVoice()
{
    PadVoice v;
    v.level = v.onsetGain = v.stealCarry = v.smoothedLayerSum = 0.4f;
    v.dcInput = v.lastOutput = 0.3f;
    v.ladderStages.fill (0.2f);
    v.ladderCoefficients.fill (0.5f);
    // Nonzero countdowns and cache keys of 300 let the tests see them return to 0 and -1.
    v.ladderCountdowns.fill (5);
    v.ladderCacheKeys.fill (300.0f);
    v.stageStates.fill (0.25f);
    v.auxState.fill (0.1f);
    v.pulseWidth = 0.9f;
    v.brightnessFollower = v.auraFollower = v.smoothedMorphEnvelope = 0.7f;
    v.envelopeLevels.fill (0.6f);
    v.phaseIncrements1.fill (0.01);
    v.phaseIncrements2.fill (0.02);
    v.releasing = true;
    v.age = v.releaseAge = 3.0;
    return v;
}
} // namespace

TEST (VoiceStart, DrawsEveryVariationInTheDocumentedOrder)
{
    struct Case
    {
        juce::int64 seed;
        float voiceVariation, expectedT, halvane;
    };
    // The third case's variation of 1.7 is expected as t 1.0, a clamp to 1. The halvane values
    // double as the flux that shapes the spreads.
    const Case cases[] = {{1, 0.6f, 0.6f, 0.5f}, {987654321, 0.0f, 0.0f, 1.0f}, {42, 1.7f, 1.0f, 0.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("seed " + std::to_string (c.seed));
        PresetData patch;
        patch.voiceVariation = c.voiceVariation;
        patch.halvane = c.halvane;

        juce::Random random (c.seed);
        auto voice = dirtyVoice();
        // Key 69 at 48 kHz, drawing from the generator seeded just as expectedStart's own.
        voice.start (69, 0.8f, 48000.0, random, patch);

        const auto e = expectedStart (c.seed, c.halvane, c.expectedT);
        std::vector<FieldCheck> checks;
        for (size_t i = 0; i < 12; ++i)
            checks.push_back ({"layerPhases " + std::to_string (i), voice.layerPhases[i], e.layerPhases[i]});
        for (size_t i = 0; i < 16; ++i)
        {
            checks.push_back ({"oscPhases1 " + std::to_string (i), voice.oscPhases1[i], e.oscPhases1[i]});
            checks.push_back ({"oscPhases2 " + std::to_string (i), voice.oscPhases2[i], e.oscPhases2[i]});
            checks.push_back ({"unisonOffsets " + std::to_string (i), voice.unisonOffsets[i], e.unisonOffsets[i]});
            // The dirty increments of 0.01 and 0.02 must come back to zero after a start.
            checks.push_back ({"phaseIncrements1 " + std::to_string (i), voice.phaseIncrements1[i], 0.0});
            checks.push_back ({"phaseIncrements2 " + std::to_string (i), voice.phaseIncrements2[i], 0.0});
        }
        checks.insert (checks.end(), {{"noiseSeed", (double) voice.noiseSeed, (double) e.noiseSeed},
                                      {"auxPhases 0", voice.auxPhases[0], e.auxPhases[0]},
                                      {"auxPhases 1", voice.auxPhases[1], e.auxPhases[1]},
                                      {"auxPhase3", voice.auxPhase3, e.auxPhase3},
                                      {"auxPosition", voice.auxPosition, e.auxPosition},
                                      {"auxRandom 0", voice.auxRandom[0], e.auxRandom[0]},
                                      {"auxRandom 1", voice.auxRandom[1], e.auxRandom[1]},
                                      {"fluxSpread 0", voice.fluxSpread[0], e.fluxSpread[0]},
                                      {"fluxSpread 1", voice.fluxSpread[1], e.fluxSpread[1]},
                                      {"randomWalks 0", voice.randomWalks[0], e.randomWalks[0]},
                                      {"randomWalks 4", voice.randomWalks[4], e.randomWalks[4]},
                                      {"detuneCents", voice.detuneCents, e.detuneCents},
                                      {"variationB", voice.variationB, e.variationB},
                                      {"attackScale", voice.attackScale, e.attackScale},
                                      {"releaseScale", voice.releaseScale, e.releaseScale},
                                      {"variationC", voice.variationC, e.variationC},
                                      {"variationD", voice.variationD, e.variationD},
                                      {"slowDrift", voice.slowDrift, e.slowDrift},
                                      {"slowDriftTarget", voice.slowDriftTarget, e.slowDriftTarget}});
        expectFields (checks);

        // 83 draws in all: both generators now stand at the same place.
        juce::Random reference (c.seed);
        // One draw per value: 12 layer phases, 48 unison values, the noise seed, 8 aux and spread
        // values, 5 walks and 9 variations make 83.
        for (int i = 0; i < 83; ++i)
            reference.nextInt();
        // Had the start taken more or fewer draws, this next value would differ.
        EXPECT_EQ (random.nextInt(), reference.nextInt());
    }
}

TEST (VoiceStart, SetsTheNoteAndClearsWhatTheLastNoteLeft)
{
    PresetData patch;
    patch.velocityToAmp = 1.3f;
    patch.velocityToFilter = -0.2f;
    patch.glideTime = 3.0f;

    juce::Random random (7);
    auto voice = dirtyVoice();
    // A velocity of 1.4 and the out-of-range patch amounts exercise the clamps checked below.
    voice.start (60, 1.4f, 44100.0, random, patch);

    // 440 Hz times 2^(-9/12): key 60 with key 69 at 440. Note, current and target frequency all
    // start there, so no glide is under way.
    const auto c4 = 261.6255653005986;
    // Velocity, both velocity amounts and glide time come back limited: 1.4 and 1.3 to 1, -0.2 to
    // 0, and 3 to 2.
    expectFields ({{"note", (double) voice.note, 60},
                   {"velocity", voice.velocity, 1.0},
                   {"velocityToAmp", voice.velocityToAmp, 1.0},
                   {"velocityToFilter", voice.velocityToFilter, 0.0},
                   {"glideTime", voice.glideTime, 2.0},
                   {"active", (double) voice.active, 1},
                   {"releasing", (double) voice.releasing, 0},
                   {"gate", (double) voice.gate, 1},
                   {"age", voice.age, 0},
                   {"releaseAge", voice.releaseAge, 0},
                   {"noteFrequency", voice.noteFrequency, c4},
                   {"currentFrequency", voice.currentFrequency, c4},
                   {"targetFrequency", voice.targetFrequency, c4},
                   {"pulseWidth", voice.pulseWidth, 0.5},
                   {"level", voice.level, 0},
                   {"onsetGain", voice.onsetGain, 0},
                   {"stealCarry", voice.stealCarry, 0},
                   {"smoothedLayerSum", voice.smoothedLayerSum, 0},
                   {"dcInput", voice.dcInput, 0},
                   {"lastOutput", voice.lastOutput, 0},
                   {"ladderStages", voice.ladderStages[3], 0},
                   {"ladderCoefficients", voice.ladderCoefficients[2], 0},
                   {"ladderCountdowns", (double) voice.ladderCountdowns[1], 0},
                   {"ladderCacheKeys", voice.ladderCacheKeys[0], -1},
                   {"auxState", voice.auxState[7], 0},
                   {"brightnessFollower", voice.brightnessFollower, 0},
                   {"auraFollower", voice.auraFollower, 0},
                   {"smoothedMorphEnvelope", voice.smoothedMorphEnvelope, 0},
                   {"envelopeLevels", voice.envelopeLevels[2], 0},
                   {"stageStates kept", voice.stageStates[4], 0.25}},
                  1.0e-6);

    // All three envelopes are running once a note starts.
    EXPECT_TRUE (voice.ampEnvelope.isActive());
    EXPECT_TRUE (voice.filterEnvelope.isActive());
    EXPECT_TRUE (voice.morphEnvelope.isActive());
}

TEST (VoiceReset, FreesTheVoiceAndKeepsTheEnvelopeSettings)
{
    PresetData patch;
    juce::Random random (3);
    PadVoice voice;
    EXPECT_EQ (voice.fluxSpread[0], 0.0f); // a new voice has no grain positions yet
    EXPECT_EQ (voice.fluxSpread[1], 0.0f);

    // Set before the start, so the test can show that reset keeps them.
    voice.ampParameters = {0.5f, 0.3f, 0.6f, 1.5f};
    voice.start (64, 0.7f, 48000.0, random, patch);
    // Steps the envelope off its start before the reset.
    for (int i = 0; i < 100; ++i)
        voice.ampEnvelope.getNextSample();
    const auto playedAttack = voice.ampEnvelope.getParameters().attack;

    voice.reset();

    // A reset voice holds no note and sits at noise seed 1 and 440 Hz. Its spreads of 0.2 and 0.7
    // differ from a new voice's zeros.
    expectFields ({{"note", (double) voice.note, -1},
                   {"active", (double) voice.active, 0},
                   {"gate", (double) voice.gate, 0},
                   {"noiseSeed", (double) voice.noiseSeed, 1},
                   {"noteFrequency", voice.noteFrequency, 440},
                   {"currentFrequency", voice.currentFrequency, 440},
                   {"layerPhases", voice.layerPhases[5], 0},
                   {"oscPhases2", voice.oscPhases2[15], 0},
                   {"unisonOffsets", voice.unisonOffsets[0], 0},
                   {"fluxSpread 0", voice.fluxSpread[0], 0.2},
                   {"fluxSpread 1", voice.fluxSpread[1], 0.7},
                   {"smoothedCutoff", voice.smoothedCutoff, 2000},
                   {"smoothedResonance", voice.smoothedResonance, 0.7},
                   {"attackScale", voice.attackScale, 1},
                   {"releaseScale", voice.releaseScale, 1},
                   {"detuneCents", voice.detuneCents, 0},
                   {"slowDrift", voice.slowDrift, 0},
                   {"randomWalks", voice.randomWalks[4], 0},
                   {"ladderCacheKeys", voice.ladderCacheKeys[3], -1}},
                  1.0e-6);

    // The envelope is silenced but keeps the parameters the last note played with.
    EXPECT_FALSE (voice.ampEnvelope.isActive());
    EXPECT_EQ (voice.ampEnvelope.getNextSample(), 0.0f);
    EXPECT_EQ (voice.ampEnvelope.getParameters().attack, playedAttack);
    EXPECT_EQ (voice.ampParameters.attack, 0.5f);
}

TEST (VoiceRelease, ReleasesRunningEnvelopesAndKeepsTheReleaseClock)
{
    PresetData patch;
    juce::Random random (11);
    PadVoice voice;

    // A free voice: only the flags change.
    voice.release();
    EXPECT_TRUE (voice.releasing);
    EXPECT_FALSE (voice.gate);
    EXPECT_FALSE (voice.ampEnvelope.isActive());

    voice.start (50, 1.0f, 48000.0, random, patch);
    for (int i = 0; i < 1000; ++i)
        voice.ampEnvelope.getNextSample();

    voice.release();
    EXPECT_TRUE (voice.releasing);
    EXPECT_FALSE (voice.gate);
    // The first note-off on a sounding voice starts the release clock at zero.
    EXPECT_EQ (voice.releaseAge, 0.0);
    EXPECT_TRUE (voice.ampEnvelope.isActive());

    // Still sounding, and falling from where it was.
    const auto first = voice.ampEnvelope.getNextSample();
    const auto second = voice.ampEnvelope.getNextSample();
    EXPECT_GT (first, 0.0f);
    EXPECT_LT (second, first);

    // Moves the clock forward so that a second note-off can be seen to leave it.
    voice.releaseAge = 0.25;
    voice.release();
    EXPECT_EQ (voice.releaseAge, 0.25); // a second note-off does not restart the clock
}

TEST (VoiceDisplay, ShowsTheEnvelopesAndFollowersWithinZeroToOne)
{
    PadVoice voice;
    // Out-of-range levels show the clamp to [0, 1]: 1.3 and 2.0 read as 1, and -0.2 as 0.
    voice.envelopeLevels = {0.25f, 1.3f, -0.2f};
    voice.brightnessFollower = 0.5f;
    voice.auraFollower = 2.0f;
    // The display lists the three envelope levels, then the brightness and aura followers, in that
    // order.
    EXPECT_EQ (corvessa::voiceDisplayLevels (voice), (std::array<float, 5>{0.25f, 1.0f, 0.0f, 0.5f, 1.0f}));
}
} // namespace voiceTest
