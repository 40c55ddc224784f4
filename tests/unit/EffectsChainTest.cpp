/*
 * Tests run the effects chain through an EffectsChainRig. They feed it impulses, silence, tones or
 * noise and check the output sample by sample or by its energy over a time window. The fixture
 * holds a rig prepared at 48 kHz with 512-sample blocks. Its static helpers switch single stages
 * on through the rig's pad and raw settings, build test buffers and measure them. Tests that
 * compare several setups build a fresh rig for each, or reset the fixture's rig before each case.
 * One test bypasses the rig and checks the saturation stage on its own against the per-channel
 * processSaturation.
 */
#include "engine/dsp/FastMath.h"
#include "engine/effects/Saturation.h"
#include "support/EffectsChainRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace effectsChainTest
{

using corvessa::test::EffectsChainRig;

namespace
{
// Every seconds-to-samples conversion in the helpers uses this rate, including energy(), even when
// a buffer was rendered at another rate.
constexpr double defaultRate = 48000.0;
// The chain is prepared with this block size, and most tests also pass it to render() as the host
// block length.
constexpr int preparedBlock = 512;

// Selects the single stage that enable() switches on; none leaves the rig as it was built.
enum class Stage
{
    none,
    sparkleGlow, // audible here only through the saturation it switches on
    chorus,
    reverb
};

class EffectsChain : public ::testing::Test
{
protected:
    // Sets the stage's raw switch and amount together with its pad mix, all at full, so the stage
    // is heard at its strongest. Calls add up, so several stages can be enabled on one rig.
    static void enable (EffectsChainRig& rig, Stage stage)
    {
        auto& pad = rig.pad;

        switch (stage)
        {
            case Stage::none:
                break;
            case Stage::sparkleGlow:
                pad.sparkleGlowEnabled = true;
                pad.sparkleMix = pad.glowMix = 1.0f;
                break;
            case Stage::chorus:
                rig.raw.chorus = true;
                rig.raw.chorusAmount = 1.0f;
                pad.chorusMix = 1.0f;
                break;
            case Stage::reverb:
                rig.raw.reverb = true;
                rig.raw.reverbAmount = 1.0f;
                pad.reverbMix = 1.0f;
                pad.reverbType = 4; // Cathedral: 44 ms pre-delay
                break;
        }
    }

    // The only nonzero sample is 0.5 at index 0 on each channel. The length is truncated, so 0.5 s
    // at 48 kHz gives 24000 samples.
    static juce::AudioBuffer<float> impulse (int channels, double seconds, double sampleRate = defaultRate)
    {
        juce::AudioBuffer<float> b (channels, (int) (seconds * sampleRate));
        b.clear();
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, 0, 0.5f);
        return b;
    }

    // Two channels of zeros, sized at defaultRate.
    static juce::AudioBuffer<float> silence (double seconds)
    {
        juce::AudioBuffer<float> b (2, (int) (seconds * defaultRate));
        b.clear();
        return b;
    }

    // Sums squared samples over every channel from fromSeconds up to, but not including,
    // toSeconds, stopping at the buffer's end. For example, 0.2 to 0.5 s covers samples 9600 to
    // 23999. An empty or out-of-range window returns 0.
    static double energy (const juce::AudioBuffer<float>& b, double fromSeconds, double toSeconds)
    {
        double sum = 0.0;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (auto n = (int) (fromSeconds * defaultRate);
                 n < juce::jmin (b.getNumSamples(), (int) (toSeconds * defaultRate)); ++n)
                sum += (double) b.getSample (ch, n) * b.getSample (ch, n);
        return sum;
    }

    // Compares floats exactly, walking a's channel and sample counts. b must have at least as many
    // of each.
    static bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int n = 0; n < a.getNumSamples(); ++n)
                if (a.getSample (ch, n) != b.getSample (ch, n))
                    return false;
        return true;
    }

    // Starts at sample 1, so the dry impulse at 0 is skipped and the result is the first later
    // arrival on channel 0. Returns -1 if channel 0 stays silent.
    static int firstSoundAfterStart (const juce::AudioBuffer<float>& b)
    {
        for (int n = 1; n < b.getNumSamples(); ++n)
            if (b.getSample (0, n) != 0.0f)
                return n;
        return -1;
    }

    // gtest builds a new fixture for each TEST_F, so every test starts with a freshly prepared
    // rig.
    EffectsChainRig rig{defaultRate, preparedBlock};
};
} // namespace

TEST_F (EffectsChain, EachPerformanceModeRunsItsOwnStages)
{
    enum class ReverbKind
    {
        preDelayed,
        direct,
        substitute
    };

    struct Case
    {
        int mode;
        const char* name;
        bool rich; // saturation and chorus
        ReverbKind reverb;
        float dryShare; // of the impulse, with reverb amount and mix at 1
    };

    // The dry share at sample 0 is 1 minus the wet share. Full and Optimal keep 0.24 of the
    // impulse and CPU Saver keeps 1 - 0.357 = 0.643. Ultra Saver's substitute is checked by its
    // onset instead, so its 0 is never compared.
    const Case cases[] = {
        {0, "Full", true, ReverbKind::preDelayed, 1.0f - 0.76f},
        {1, "Optimal", true, ReverbKind::preDelayed, 1.0f - 0.76f},
        {2, "CPU Saver", false, ReverbKind::direct, 1.0f - 0.35f * 1.02f},
        {3, "Ultra Saver", false, ReverbKind::substitute, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = impulse (2, 0.5);

        for (auto stage : {Stage::none, Stage::sparkleGlow, Stage::chorus, Stage::reverb})
        {
            // A fresh rig for each stage, so neither settings nor tails carry into the next check.
            EffectsChainRig r (defaultRate, preparedBlock);
            r.mode = c.mode;
            enable (r, stage);
            const auto out = r.render (in, preparedBlock);

            switch (stage)
            {
                case Stage::none:
                    EXPECT_TRUE (identical (in, out)) << "nothing switched on leaves the signal alone";
                    break;
                case Stage::sparkleGlow:
                    // Saturation changes the signal only in the rich modes, Full and Optimal. In
                    // the savers the output stays bit-identical.
                    EXPECT_EQ (!identical (in, out), c.rich) << "saturation";
                    break;
                case Stage::chorus:
                    if (c.rich)
                        EXPECT_GT (energy (out, 0.003, 0.02), 0.01)
                            << "the chorus repeats the impulse about 7 ms later";
                    else
                        EXPECT_TRUE (identical (in, out)) << "no chorus";
                    break;
                case Stage::reverb:
                {
                    // If nothing sounds, firstSoundAfterStart returns -1, giving a negative onset
                    // that fails every check below. For example, an onset at sample 3326 is about
                    // 69.3 ms.
                    const auto onsetMs = 1000.0 * firstSoundAfterStart (out) / defaultRate;
                    if (c.reverb == ReverbKind::substitute)
                    {
                        EXPECT_EQ (firstSoundAfterStart (out), 1);
                        EXPECT_LT (energy (out, 0.2, 0.5), 1.0e-12) << "the substitute has no long tail";
                        break;
                    }

                    // Sample 0 carries only the dry path, so it must equal 0.5 times the mode's
                    // dry share, for example 0.5 × 0.24 = 0.12 in Full.
                    EXPECT_NEAR (out.getSample (0, 0), 0.5f * c.dryShare, 1.0e-6f);
                    EXPECT_GT (energy (out, 0.2, 0.5), 1.0e-6) << "a long tail";
                    if (c.reverb == ReverbKind::preDelayed)
                        EXPECT_NEAR (onsetMs, 44.0 + 25.3, 1.0) << "pre-delay, then the first echoes";
                    else
                        EXPECT_NEAR (onsetMs, 25.3, 1.0) << "no pre-stage";
                    break;
                }
            }
        }
    }
}

// With every stage on, a one-channel impulse comes back bit-identical in modes 0 to 3.
TEST_F (EffectsChain, MonoOutputPassesUnchangedWithoutTheDelay)
{
    for (auto stage : {Stage::sparkleGlow, Stage::chorus, Stage::reverb})
        enable (rig, stage);

    for (int mode = 0; mode < 4; ++mode)
    {
        rig.mode = mode;
        const auto in = impulse (1, 0.2);
        EXPECT_TRUE (identical (in, rig.render (in, preparedBlock))) << "mode " << mode;
    }
}

TEST_F (EffectsChain, ReverbSwitchedOffUntilItsTailFadedStartsSilentWhenSwitchedBackOn)
{
    enable (rig, Stage::reverb);

    struct Case
    {
        const char* name;
        int blocksOff; // its wet part fades out over about 0.1 s, then it is cleared
        bool resetEffects;
        bool tailExpected;
        bool ultraSaver = false; // the blocks away run in Ultra Saver (its substitute) instead of off
    };

    // 0.2 s is 9600 samples; integer division by 512 gives 18, so 19 blocks, about 0.203 s, which
    // is past the 0.1 s fade.
    const auto fadedOut = (int) (0.2 * defaultRate) / preparedBlock + 1;
    const Case cases[] = {
        {"left on: the tail rings on", 0, false, true},
        {"off until faded out clears it", fadedOut, false, false},
        {"the panic's reset clears it", 0, true, false},
        {"a while in Ultra Saver clears it", fadedOut, false, false, true},
    };

    for (const auto& c : cases)
    {
        // Each case starts from a reset chain, and an impulse then gives the reverb a tail to keep
        // or lose.
        rig.chain.reset (rig.pad);
        rig.render (impulse (2, 0.1), preparedBlock);

        if (c.blocksOff > 0)
        {
            if (c.ultraSaver)
                rig.mode = 3;
            else
                rig.raw.reverb = false;
            juce::AudioBuffer<float> block (2, preparedBlock);
            for (int b = 0; b < c.blocksOff; ++b)
            {
                block.clear();
                rig.process (block);
            }
            // Restores Full mode with the reverb on before the check, so every case is measured in
            // the same setup.
            rig.mode = 0;
            rig.raw.reverb = true;
        }

        if (c.resetEffects)
            rig.chain.reset (rig.pad);

        // Any energy above 1e-9 in half a second of silence counts as the old tail coming back.
        EXPECT_EQ (energy (rig.render (silence (0.5), preparedBlock), 0.0, 0.5) > 1.0e-9, c.tailExpected) << c.name;
    }
}

// A release empties the effect buffers but leaves the sparkle and glow where
// they stood: their smoothed settings and mixes, filters and shimmer phases.
TEST_F (EffectsChain, ReleaseLeavesTheSparkleAndGlowAsTheyStand)
{
    // Rendering 50 ms moves the sparkle and glow away from their starting state before the
    // settings change.
    enable (rig, Stage::sparkleGlow);
    rig.render (impulse (2, 0.05), preparedBlock);

    // New settings, one block in: every smoother is on its way to them.
    auto& pad = rig.pad;
    pad.sparkleAmount = pad.sparkleColor = pad.sparkleMotion = 0.95f;
    pad.glowAmount = pad.glowWarmth = pad.glowBloom = 0.05f;
    rig.render (impulse (2, (double) preparedBlock / defaultRate), preparedBlock);

    // Packs every compared field into one tuple, so a single == checks them all, including the
    // filter state.
    const auto fields = [] (const corvessa::SparkleGlowState& s)
    {
        return std::make_tuple (s.sparkleAmount, s.sparkleColor, s.sparkleMotion, s.glowAmount, s.glowWarmth,
                                s.glowBloom, s.sparkleMix, s.glowMix, s.phaseA, s.phaseB, s.state);
    };
    const auto before = rig.chain.getSparkleGlow().getState();
    // These asserts prove the state is caught mid-glide: the mix has risen, sparkleAmount lies
    // between 0.22 and its 0.95 target, and phaseA has moved. An unchanged state after release is
    // therefore a real check.
    ASSERT_GT (before.sparkleMix, 0.0f);
    ASSERT_GT (before.sparkleAmount, 0.22f);
    ASSERT_LT (before.sparkleAmount, 0.95f);
    ASSERT_NE (before.phaseA, 0.0);

    rig.chain.release (rig.pad);
    EXPECT_TRUE (fields (rig.chain.getSparkleGlow().getState()) == fields (before));
}

// A host that prepares again at the same rate and block size gets a chain with
// nothing of the old sound in it: an echo still waiting in the reverb's
// pre-delay does not come out after the prepare.
TEST_F (EffectsChain, PreparingAgainAtTheSameSizeForgetsTheOldTails)
{
    // The first pass shows that a tail would come out if nothing were done, which gives the second
    // pass its meaning.
    for (const bool prepareAgain : {false, true})
    {
        SCOPED_TRACE (prepareAgain ? "prepared again" : "left running");
        rig.chain.reset (rig.pad);
        enable (rig, Stage::reverb); // Cathedral: the impulse waits 44 ms in the pre-delay
        // 10 ms is 480 samples, less than one block, so the echo is still held in the 44 ms
        // pre-delay when render returns.
        rig.render (impulse (2, 0.01), preparedBlock);

        if (prepareAgain)
            rig.chain.prepare (defaultRate, preparedBlock, rig.pad);

        // A tail is expected only when the chain was left running.
        EXPECT_EQ (energy (rig.render (silence (0.3), preparedBlock), 0.0, 0.3) > 1.0e-9, !prepareAgain);
    }
}

TEST_F (EffectsChain, PanicResetSilencesTheChorus)
{
    enable (rig, Stage::chorus);
    rig.render (impulse (2, 0.002), preparedBlock); // the repeat is still inside the chorus

    rig.chain.reset (rig.pad);
    // The energy must be exactly zero: the reset may leave no residue at all, not even a faded
    // one.
    EXPECT_EQ (energy (rig.render (silence (0.05), preparedBlock), 0.0, 0.05), 0.0);
}

// The chorus switched off (or dropped by a saver mode) hears nothing; when it
// returns, what it heard before must not come back.
TEST_F (EffectsChain, ChorusComingBackPlaysNothingOld)
{
    struct Case
    {
        const char* name;
        bool cpuSaver; // else switched off
    };

    const Case cases[] = {
        {"switched off", false},
        {"CPU Saver", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EffectsChainRig r (defaultRate, preparedBlock);
        enable (r, Stage::chorus);

        // 0.2 s of a 1 kHz sine at amplitude 0.5 on both sides fills the chorus's delay with
        // material it could replay.
        juce::AudioBuffer<float> tone (2, (int) (0.2 * defaultRate));
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < tone.getNumSamples(); ++n)
                tone.setSample (
                    ch, n, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * n / defaultRate));
        r.render (tone, preparedBlock);

        if (c.cpuSaver)
            r.mode = 2;
        else
            r.raw.chorus = false;
        // 50 ms of silence while the chorus is switched off or dropped by CPU Saver.
        r.render (silence (0.05), preparedBlock);

        r.mode = 0;
        r.raw.chorus = true;
        // Channel 0's peak must stay under 0.05, a tenth of the tone's amplitude, after the chorus
        // returns.
        const auto after = r.render (silence (0.05), preparedBlock);
        EXPECT_LT (after.getMagnitude (0, after.getNumSamples()), 0.05f);
    }
}

TEST_F (EffectsChain, HostBlocksOfAnyLengthMatchPreparedBlocksAndStayFinite)
{
    struct Case
    {
        double sampleRate;
        int hostBlock;
    };

    // Block lengths of 1, of one past the prepared 512, and of eight prepared blocks, at a low,
    // the base and a high rate.
    const Case cases[] = {
        {48000.0, 1}, {48000.0, 513}, {48000.0, 4096}, {22050.0, 1}, {22050.0, 4096}, {192000.0, 513}, {192000.0, 4096},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of " + juce::String (c.hostBlock));

        // A burst of noise through chorus, saturation and the modulated Cloud reverb.
        juce::AudioBuffer<float> burst (2, (int) (0.3 * c.sampleRate));
        burst.clear();
        // A fixed seed gives both runs of each case, and every run of the test, the same noise.
        juce::Random random (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < (int) (0.02 * c.sampleRate); ++n)
                burst.setSample (ch, n, random.nextFloat() - 0.5f);

        // Builds a new rig at the case's rate on each call, so the two runs differ only in host
        // block length.
        auto run = [&] (int hostBlock)
        {
            EffectsChainRig r (c.sampleRate, preparedBlock);
            for (auto stage : {Stage::sparkleGlow, Stage::chorus, Stage::reverb})
                enable (r, stage);
            r.pad.reverbType = 5;
            return r.render (burst, hostBlock);
        };

        const auto reference = run (preparedBlock);
        const auto out = run (c.hostBlock);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < out.getNumSamples(); ++n)
            {
                ASSERT_TRUE (std::isfinite (out.getSample (ch, n))) << n;
                // Each sample may differ from the render in prepared-size blocks by at most 1e-4.
                ASSERT_NEAR (out.getSample (ch, n), reference.getSample (ch, n), 1.0e-4f) << ch << " " << n;
            }
    }

    juce::AudioBuffer<float> empty (2, 0);
    rig.process (empty); // nothing to do, nothing touched

    // After a release the emptied buffers count as absent.
    for (auto stage : {Stage::sparkleGlow, Stage::chorus, Stage::reverb})
        enable (rig, stage);
    rig.chain.release (rig.pad);
    // 4096 samples, eight prepared blocks, processed in a single call right after the release.
    auto afterRelease = impulse (2, 4096.0 / defaultRate);
    rig.process (afterRelease);
    for (int n = 0; n < afterRelease.getNumSamples(); ++n)
        ASSERT_TRUE (std::isfinite (afterRelease.getSample (0, n)) && std::isfinite (afterRelease.getSample (1, n)))
            << n;
}

TEST_F (EffectsChain, FastArithmeticSoundsLikeTheLibrarys)
{
    // Every stage on, each reverb and delay type in turn, a loud two-tone
    // signal with different sides: the fast tanh and sine paths stay within
    // 1e-5 of the library's over a second, in blocks long and short.
    juce::AudioBuffer<float> in (2, (int) defaultRate);
    for (int n = 0; n < in.getNumSamples(); ++n)
    {
        const auto t = (double) n / defaultRate;
        in.setSample (0, n,
                      (float) (0.9 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) +
                               0.3 * std::sin (juce::MathConstants<double>::twoPi * 3100.0 * t)));
        in.setSample (1, n, (float) (0.8 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t)));
    }

    const auto renderWith = [&] (int reverbType, int delayType, int block, bool reference)
    {
        // Selects the reference maths path for this render. It is set back to false afterwards, so
        // later code runs on the fast path.
        corvessa::EngineMath::reference = reference;
        EffectsChainRig r (defaultRate, preparedBlock);
        for (auto stage : {Stage::sparkleGlow, Stage::chorus, Stage::reverb})
            enable (r, stage);
        // Switches ensemble and dimension on at full as well, so their paths are compared too.
        r.raw.ensemble = r.raw.dimension = true;
        r.raw.ensembleAmount = r.raw.dimensionAmount = 1.0f;
        auto& pad = r.pad;
        pad.reverbType = reverbType;
        pad.delayEnabled = true;
        pad.delayType = delayType;
        pad.delayMix = 0.6f;
        pad.delayFeedback = 0.8f;
        pad.delayTime = 0.13f;
        auto out = r.render (in, block);
        corvessa::EngineMath::reference = false;
        return out;
    };

    // Types 0 to 5 are used for reverb and delay together. Each runs at the prepared block and at
    // 37, which does not divide 512.
    for (int type = 0; type < 6; ++type)
        for (const int block : {preparedBlock, 37})
        {
            const auto fast = renderWith (type, type, block, false);
            const auto reference = renderWith (type, type, block, true);

            float worst = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < fast.getNumSamples(); ++n)
                    worst = std::max (worst, std::abs (fast.getSample (ch, n) - reference.getSample (ch, n)));
            EXPECT_LT (worst, 1.0e-5f) << "reverb and delay type " << type << ", blocks of " << block;
            // Requires the reference output to be loud enough, so a silent render cannot pass the
            // difference check.
            EXPECT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.1f);
        }
}

TEST_F (EffectsChain, SaturationOfIdenticalSidesMatchesEachSideOnItsOwn)
{
    // Identical sides take a shortcut; a block whose sides differ sets the
    // band states apart, after which identical audio must take the full path.
    const auto k = corvessa::makeSaturationCoefficients (defaultRate);
    std::array<float, 2> low{}, mid{};
    corvessa::SaturationStage stage;
    stage.prepare (defaultRate, preparedBlock);
    stage.reset();
    // Two blocks with identical sides, one whose right side is halved, then two identical again.
    // After the third block the band states of the two sides differ.
    const bool sidesDiffer[] = {false, false, true, false, false};

    for (size_t b = 0; b < std::size (sidesDiffer); ++b)
    {
        juce::AudioBuffer<float> block (2, 200);
        for (int n = 0; n < 200; ++n)
        {
            // The sine continues across blocks (block b starts at phase step 200·b), and its 1.5
            // amplitude drives the saturation.
            const auto x = 1.5f * (float) std::sin (0.05 * (double) (n + 200 * (int) b));
            block.setSample (0, n, x);
            block.setSample (1, n, sidesDiffer[b] ? 0.5f * x : x);
        }

        juce::AudioBuffer<float> expected (block);
        for (int ch = 0; ch < 2; ++ch)
            corvessa::processSaturation (expected.getWritePointer (ch), 200, low[(size_t) ch], mid[(size_t) ch], k);

        stage.process (block);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 200; ++n)
                ASSERT_EQ (block.getSample (ch, n), expected.getSample (ch, n)) << "block " << b << ", side " << ch;
    }
}
} // namespace effectsChainTest
