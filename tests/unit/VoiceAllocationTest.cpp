#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using corvessa::PadEngine;

int countActive (const PadEngine& engine)
{
    int n = 0;
    for (auto& v : engine.getVoices())
        n += v.active ? 1 : 0;
    return n;
}

int voiceWithNote (const PadEngine& engine, int note)
{
    auto& voices = engine.getVoices();
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].active && voices[i].note == note)
            return (int) i;
    return -1;
}

class VoiceAllocation : public ::testing::Test
{
protected:
    corvessa::test::EngineHarness h;
    PadEngine& p = h.engine;

    void setMode (int mode)
    {
        h.setPerformanceMode (mode);
        ASSERT_EQ (p.getPerformanceMode(), mode);
    }

    // Builds the voice state under test in Full mode (whose limits never
    // interfere): `held` keys from 40 upward stay gated, `releasing` keys from
    // 80 upward are released at once. Later keys are quieter, so the quietest
    // voice of each kind is known; then the mode under test is selected.
    void fill (int mode, int held, int releasing)
    {
        setMode (0);
        auto place = [this] (int key, bool release)
        {
            p.startPadVoice (key, 0.8f);
            auto& v = p.getVoices()[(size_t) voiceWithNote (p, key)];
            v.level = 0.5f - 0.01f * (float) (key % 40);
            if (release)
                v.release();
        };

        for (int i = 0; i < held; ++i)
            place (40 + i, false);
        for (int i = 0; i < releasing; ++i)
            place (80 + i, true);

        setMode (mode);
    }

    // The one route of the patch: velocity to the amp attack, of 2 s.
    corvessa::PresetData& routeVelocityToAttack (float amount)
    {
        auto& patch = h.patch;
        patch.matrixSource.fill (0);
        patch.matrixTarget.fill (0);
        patch.matrixAmount.fill (0.0f);
        patch.matrixSource[0] = 12; // Velocity
        patch.matrixTarget[0] = 25; // Amp Attack
        patch.matrixAmount[0] = amount;
        patch.attack = 2.0f;
        return patch;
    }
};
} // namespace

TEST_F (VoiceAllocation, ModeLimitsDecideWhichVoiceANewNoteTakes)
{
    struct Case
    {
        int mode, held, releasing;
        int expectNote; // whose voice the new key takes; -1 = a free voice
    };

    // Later keys are quieter, so the quietest held voice is the last held key
    // and the quietest releasing one the last released key.
    const Case cases[] = {
        {1, 8, 2, 81},   // Optimal at its held limit: the quieter releasing voice
        {1, 8, 0, 47},   // ...with nothing releasing: the quietest held voice
        {1, 4, 0, -1},   // below both limits: a free voice
        {1, 7, 5, 84},   // 12 sounding in total: the quietest releasing voice
        {3, 3, 0, 42},   // Ultra Saver, three held: the quietest held voice
        {3, 2, 2, 81},   // two held, two releasing, total limit reached
        {2, 5, 2, 81},   // CPU Saver at its held limit
        {0, 16, 0, 55},  // Full at its held limit
        {0, 15, 17, 96}, // Full with every voice in use: the quietest releasing
    };

    for (const auto& c : cases)
    {
        p.panicPadVoices();
        fill (c.mode, c.held, c.releasing);
        const auto before = countActive (p);

        int takenIndex = c.expectNote >= 0 ? voiceWithNote (p, c.expectNote) : -1;
        p.startPadVoice (120, 0.8f);
        const auto now = voiceWithNote (p, 120);

        SCOPED_TRACE (::testing::Message() << "mode " << c.mode << " held " << c.held << " releasing " << c.releasing);

        if (c.expectNote == -1)
        {
            EXPECT_EQ (countActive (p), before + 1);
        }
        else
        {
            ASSERT_GE (takenIndex, 0);
            EXPECT_EQ (now, takenIndex);
            EXPECT_EQ (countActive (p), before);
        }
    }
}

TEST_F (VoiceAllocation, QuietTailsAreFreedBeforeChoosing)
{
    struct Case
    {
        int mode;
        float level;
        bool freed;
    };
    const Case cases[] = {{1, 0.0004f, true}, {1, 0.0005f, false}, {2, 0.003f, true}, {2, 0.004f, false}};

    for (const auto& c : cases)
    {
        p.panicPadVoices();
        setMode (c.mode);
        p.startPadVoice (50, 0.8f);
        auto& v = p.getVoices()[(size_t) voiceWithNote (p, 50)];
        v.level = c.level;
        v.release();

        p.startPadVoice (70, 0.8f);
        EXPECT_EQ (voiceWithNote (p, 50) < 0, c.freed) << "mode " << c.mode << " level " << c.level;
    }
}

TEST_F (VoiceAllocation, StolenVoiceCarriesItsWholeLastOutputHeldToFullScale)
{
    // The whole of a loud voice's last sample goes on (cut short it would
    // click); only a runaway is held to full scale.
    const float lastOutputs[][2] = {{0.5f, 0.5f}, {-0.3f, -0.3f}, {-3.0f, -1.0f}};

    for (const auto& c : lastOutputs)
    {
        p.panicPadVoices();
        fill (3, 3, 0);
        auto& voices = p.getVoices();
        const auto victim = voiceWithNote (p, 42);
        voices[(size_t) victim].lastOutput = c[0];

        p.startPadVoice (100, 0.8f);
        ASSERT_EQ (voiceWithNote (p, 100), victim);
        EXPECT_FLOAT_EQ (voices[(size_t) victim].stealCarry, c[1]) << "last output " << c[0];
    }
}

TEST_F (VoiceAllocation, GlideStartsFromThePreviousNoteOnlyWithGlideTime)
{
    auto& patch = h.patch;
    const auto a3 = juce::MidiMessage::getMidiNoteInHertz (57);
    const auto a4 = juce::MidiMessage::getMidiNoteInHertz (69);

    patch.glideTime = 0.5f;
    p.startPadVoice (57, 0.8f); // first note after a panic never glides
    EXPECT_DOUBLE_EQ (p.getVoices()[(size_t) voiceWithNote (p, 57)].currentFrequency, a3);

    p.startPadVoice (69, 0.8f);
    const auto& second = p.getVoices()[(size_t) voiceWithNote (p, 69)];
    EXPECT_DOUBLE_EQ (second.currentFrequency, a3);
    EXPECT_DOUBLE_EQ (second.targetFrequency, a4);

    patch.glideTime = 0.0f;
    p.startPadVoice (60, 0.8f);
    const auto& third = p.getVoices()[(size_t) voiceWithNote (p, 60)];
    EXPECT_DOUBLE_EQ (third.currentFrequency, third.targetFrequency);
}

TEST_F (VoiceAllocation, NoteOnRoutesScaleTheEnvelopeTimes)
{
    auto& patch = routeVelocityToAttack (1.0f);

    p.startPadVoice (60, 1.0f);
    const auto& v = p.getVoices()[(size_t) voiceWithNote (p, 60)];
    EXPECT_NEAR (v.ampParameters.attack, 2.0f * std::pow (2.0f, 1.35f), 1.0e-4f);

    patch.attack = 8.0f;
    p.startPadVoice (61, 1.0f);
    EXPECT_FLOAT_EQ (p.getVoices()[(size_t) voiceWithNote (p, 61)].ampParameters.attack, 12.0f);
}

// A note-on route of 0.0001 or less either way is skipped; one just beyond it
// scales the attack by 2^(1.35 m), a velocity of 1 giving m = the amount.
TEST_F (VoiceAllocation, NoteOnRoutesSkipANegligibleAmount)
{
    auto& patch = routeVelocityToAttack (0.0f);

    const std::pair<float, float> cases[] = {
        {0.0001f, 0.0f}, {-0.0001f, 0.0f}, {0.00011f, 0.00011f}, {-0.00011f, -0.00011f}};
    int note = 40;
    for (const auto& [amount, heard] : cases)
    {
        patch.matrixAmount[0] = amount;
        p.startPadVoice (++note, 1.0f);
        const auto attack = p.getVoices()[(size_t) voiceWithNote (p, note)].ampParameters.attack;
        EXPECT_EQ (attack == 2.0f, heard == 0.0f) << amount;
        EXPECT_NEAR (attack, 2.0f * std::pow (2.0f, 1.35f * heard), 2.0e-6f) << amount;
    }
}

TEST_F (VoiceAllocation, SaverModesCapReleaseTimes)
{
    struct Case
    {
        int mode;
        float amp, filter, morph;
    };
    const Case cases[] = {{2, 1.1f, 0.8f, 1.0f}, {3, 0.55f, 0.42f, 0.5f}};

    for (const auto& c : cases)
    {
        p.panicPadVoices();
        setMode (c.mode);
        p.startPadVoice (60, 0.8f);
        const auto& v = p.getVoices()[(size_t) voiceWithNote (p, 60)];
        EXPECT_FLOAT_EQ (v.ampParameters.release, c.amp);
        EXPECT_FLOAT_EQ (v.filterParameters.release, c.filter);
        EXPECT_FLOAT_EQ (v.morphParameters.release, c.morph);
    }
}

TEST_F (VoiceAllocation, FixedStartPhasesSpreadAcrossThePhaseWidth)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    setMode (0);
    auto& patch = h.patch;
    patch.unisonRandomPhaseEnabled = false;
    patch.unisonVoices = 5;
    patch.unisonPhaseWidth = 1.0f;
    patch.matrixSource.fill (0);

    p.startPadVoice (60, 0.8f);
    const auto& v = p.getVoices()[(size_t) voiceWithNote (p, 60)];
    const double expected[] = {-pi, -pi / 2, 0.0, pi / 2, pi};
    for (size_t j = 0; j < 5; ++j)
    {
        EXPECT_NEAR (v.oscPhases1[j], expected[j], 1.0e-9);
        EXPECT_NEAR (v.oscPhases2[j], 1.37 * expected[j], 1.0e-9);
    }
}

TEST_F (VoiceAllocation, UnisonIncrementsSpreadInCents)
{
    auto& patch = h.patch;
    patch.unisonSpread = 14.0f;
    patch.osc1Coarse = 0;
    patch.osc1Fine = 0.0f;
    patch.osc2Coarse = 7;
    patch.osc2Fine = 0.0f;
    p.setEffectiveUnisonCount (4);

    auto& v = p.getVoices()[0];
    v.currentFrequency = 440.0;
    v.detuneCents = 0.0f;
    p.updateVoicePhaseDelta (v);

    const double cents[] = {-14.0, -14.0 / 3.0, 14.0 / 3.0, 14.0};
    const auto k = juce::MathConstants<double>::twoPi / 48000.0;
    for (size_t j = 0; j < 4; ++j)
    {
        const auto measured = 1200.0 * std::log2 (v.phaseIncrements1[j] / (440.0 * k));
        EXPECT_NEAR (measured, cents[j], 1.0e-4) << j;
        EXPECT_NEAR (v.phaseIncrements2[j] / v.phaseIncrements1[j], std::pow (2.0, 7.0 / 12.0), 1.0e-12);
    }
    for (size_t j = 4; j < 16; ++j)
        EXPECT_EQ (v.phaseIncrements1[j], 0.0);
}
