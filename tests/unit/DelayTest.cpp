#include "engine/effects/Delay.h"
#include "support/EffectsChainRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace delayTest
{

using namespace corvessa;
using corvessa::test::EffectsChainRig;

namespace
{
constexpr double defaultRate = 48000.0;
constexpr int blockSize = 512;

struct Stereo
{
    std::vector<float> left, right;
};

Stereo silence (double sampleRate, double seconds)
{
    const auto length = (size_t) (seconds * sampleRate);
    return {std::vector<float> (length), std::vector<float> (length)};
}

Stereo impulse (double sampleRate, double seconds, bool rightToo = true)
{
    auto s = silence (sampleRate, seconds);
    s.left[0] = 0.5f;
    s.right[0] = rightToo ? 0.5f : 0.0f;
    return s;
}

// Two lines as the delay stage holds them, prepared for one channel each.
struct Lines
{
    explicit Lines (double sampleRate)
    {
        for (auto& line : lines)
            line.prepare ({sampleRate, (juce::uint32) blockSize, 1});
    }

    std::array<EffectDelayLine, 2> lines{EffectDelayLine (maxEffectDelaySamples),
                                         EffectDelayLine (maxEffectDelaySamples)};
    DelayState state;
};

PresetData delayPatch (int type, float seconds, float feedback)
{
    PresetData pad;
    pad.delayEnabled = true;
    pad.delayType = type;
    pad.delayTime = seconds;
    pad.delayFeedback = feedback;
    return pad;
}

DelaySettings settingsFor (const PresetData& pad, double sampleRate, float wet = 0.5f, float timeRoute = 0.0f)
{
    EffectFrame frame;
    frame.delayOn = true;
    frame.delayWet = wet;
    frame.modulation.values[(size_t) (EffectTarget::delayTime - firstEffectTarget)] = timeRoute;
    return makeDelaySettings (pad, frame, sampleRate);
}

// Runs `audio` (stereo, or left only when `mono`) in blocks from `from` on.
void run (Lines& l, const DelaySettings& s, Stereo& audio, size_t from = 0, size_t to = 0, bool mono = false)
{
    to = to == 0 ? audio.left.size() : to;
    for (auto start = from; start < to; start += (size_t) blockSize)
        processDelayBlock (l.lines, l.state, s, audio.left.data() + start, mono ? nullptr : audio.right.data() + start,
                           (int) juce::jmin ((size_t) blockSize, to - start));
}

// The loudest sample of the wet part (output minus input) in [from, to).
size_t loudestIn (const std::vector<float>& out, const std::vector<float>& in, size_t from, size_t to)
{
    auto best = from;
    for (auto n = from; n < juce::jmin (to, out.size()); ++n)
        if (std::abs (out[n] - in[n]) > std::abs (out[best] - in[best]))
            best = n;
    return best;
}

double energy (const std::vector<float>& x, double sampleRate, double fromSeconds, double toSeconds)
{
    double sum = 0.0;
    for (auto n = (size_t) (fromSeconds * sampleRate); n < juce::jmin (x.size(), (size_t) (toSeconds * sampleRate));
         ++n)
        sum += (double) x[n] * x[n];
    return sum;
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    auto step = 0.0f;
    for (auto n = juce::jmax (from, (size_t) 1); n < juce::jmin (to, x.size()); ++n)
        step = juce::jmax (step, std::abs (x[n] - x[n - 1]));
    return step;
}
} // namespace

TEST (Delay, EachTypeEchoesAtItsOwnTimes)
{
    struct Case
    {
        int type;
        const char* name;
        double ratioB;     // line B's time against line A's
        double wowSeconds; // how far the wow may move an echo
    };

    const Case cases[] = {
        {0, "Stereo", 0.97, 0.0}, {1, "Tape", 0.995, 0.0022}, {3, "Diffuse", 0.82, 0.0013},
        {4, "Dub", 0.75, 0.0006}, {5, "Cloud", 0.93, 0.0065},
    };

    constexpr double seconds = 0.25;
    const auto d = seconds * defaultRate;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lines lines (defaultRate);
        auto audio = impulse (defaultRate, 0.5);
        const auto dry = audio;
        run (lines, settingsFor (delayPatch (c.type, (float) seconds, 0.3f), defaultRate), audio);

        // Line A sounds mostly on the left, line B mostly on the right.
        const auto tolerance = c.wowSeconds * defaultRate + 1.0;
        EXPECT_NEAR ((double) loudestIn (audio.left, dry.left, 1, (size_t) (1.4 * d)), d, tolerance);
        EXPECT_NEAR ((double) loudestIn (audio.right, dry.right, 1, (size_t) (1.4 * c.ratioB * d)), c.ratioB * d,
                     0.73 * tolerance + 1.0);
    }
}

// The feedback each type feeds back: the setting times the type's scale, held
// under the type's ceiling (Stereo 1 / 0.62, Tape 0.96 / 0.70, Ping Pong 1 / 0.68,
// Diffuse 0.93 / 0.70, Dub 1.08 / 0.78, Cloud 1 / 0.76).
TEST (Delay, EachTypeScalesItsFeedbackUnderItsCeiling)
{
    struct Case
    {
        int type;
        float setting, expected;
    };

    const Case cases[] = {
        {DelayTypeIndex::stereo, 1.0f, 0.62f},   {DelayTypeIndex::stereo, 0.6f, 0.6f},
        {DelayTypeIndex::tape, 1.0f, 0.70f},     {DelayTypeIndex::tape, 0.7f, 0.672f}, // Tape: 0.7 x 0.96
        {DelayTypeIndex::pingPong, 1.0f, 0.68f}, {DelayTypeIndex::pingPong, 0.66f, 0.66f},
        {DelayTypeIndex::diffuse, 1.0f, 0.70f},  {DelayTypeIndex::diffuse, 0.7f, 0.651f}, // Diffuse: 0.7 x 0.93
        {DelayTypeIndex::dub, 0.8f, 0.78f},      {DelayTypeIndex::dub, 0.7f, 0.756f},     // Dub: 0.864 is held to 0.78
        {DelayTypeIndex::cloud, 1.0f, 0.76f},    {DelayTypeIndex::cloud, 0.74f, 0.74f},   // Cloud
    };

    for (const auto& c : cases)
        EXPECT_NEAR (settingsFor (delayPatch (c.type, 0.3f, c.setting), defaultRate).feedback, c.expected, 1.0e-6f)
            << "type " << c.type << ", feedback " << c.setting;
}

TEST (Delay, EchoTimeFollowsItsSettingWithinTheLine)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float seconds, route;
        double expectedSamples;
    };

    const Case cases[] = {
        {"plain", 48000.0, 0.4f, 0.0f, 19200.0},
        {"longest setting", 48000.0, 2.0f, 0.0f, 1.2 * 48000.0},
        {"shortest setting", 48000.0, 0.005f, 0.0f, 0.02 * 48000.0},
        {"a full route adds 16 semitones", 48000.0, 0.3f, 1.0f, 0.3 * std::pow (2.0, 16.0 / 12.0) * 48000.0},
        {"a full negative route", 22050.0, 0.3f, -1.0f, 0.3 / std::pow (2.0, 16.0 / 12.0) * 22050.0},
        {"a line built for 192000 samples holds 1.2 s at 192 kHz at its end", 192000.0, 1.2f, 0.0f, 191999.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lines lines (c.sampleRate);
        auto audio = impulse (c.sampleRate, c.expectedSamples / c.sampleRate + 0.05);
        const auto dry = audio;
        run (lines, settingsFor (delayPatch (DelayTypeIndex::stereo, c.seconds, 0.0f), c.sampleRate, 0.5f, c.route),
             audio);
        EXPECT_NEAR ((double) loudestIn (audio.left, dry.left, 1, audio.left.size()), c.expectedSamples, 1.0);
    }
}

TEST (Delay, PingPongAlternatesSides)
{
    // Only line A hears the input (both sides summed); line B hears only line
    // A's echoes, so the repeats go left, right, left, right.
    constexpr double seconds = 0.2;
    Lines lines (defaultRate);
    auto audio = impulse (defaultRate, 1.1, false);
    run (lines, settingsFor (delayPatch (DelayTypeIndex::pingPong, (float) seconds, 0.6f), defaultRate), audio);

    double previous = 1.0e9;
    for (int echo = 1; echo <= 4; ++echo)
    {
        const auto from = (echo - 0.5) * seconds, to = (echo + 0.5) * seconds;
        const auto left = energy (audio.left, defaultRate, from, to);
        const auto right = energy (audio.right, defaultRate, from, to);
        const auto [loud, quiet] = echo % 2 == 1 ? std::pair (left, right) : std::pair (right, left);

        EXPECT_GT (loud, 1.0e-4) << "echo " << echo;
        EXPECT_LT (quiet, 1.0e-12) << "echo " << echo;
        EXPECT_LT (loud, previous) << "echo " << echo << " is quieter than the one before";
        previous = loud;
    }
}

TEST (Delay, RepeatsDieAwayEvenAtFullFeedback)
{
    // Full feedback meets each type's ceiling; Dub's scale alone would pass 1.
    for (int type = 0; type < numDelayTypes; ++type)
    {
        SCOPED_TRACE (type);
        Lines lines (defaultRate);
        auto audio = impulse (defaultRate, 8.0);
        run (lines, settingsFor (delayPatch (type, 0.25f, 1.0f), defaultRate, 0.7f), audio);

        double previous = 1.0e9;
        for (double from : {0.2, 2.0, 4.0, 6.0})
        {
            double e = 0.0;
            for (const auto* side : {&audio.left, &audio.right})
                e += energy (*side, defaultRate, from, from + 2.0);

            EXPECT_LT (e, 0.5 * previous) << "from " << from << " s";
            previous = e;
        }
        EXPECT_LT (previous, 1.0e-5);
    }
}

TEST (Delay, TimeChangesGlideWithoutClicks)
{
    // A steady sine through a long echo; the time jumps from 0.25 s to 0.6 s,
    // which would put the echo half a cycle out of step at once.
    const auto length = (size_t) (5.0 * defaultRate);
    const auto change = (size_t) (1.0 * defaultRate) + 57; // near a crest of the sine
    Stereo audio{std::vector<float> (length), std::vector<float> (length)};
    for (size_t n = 0; n < length; ++n)
        audio.left[n] = audio.right[n] =
            0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 210.0 * (double) n / defaultRate);
    const auto dryStep = largestStep (audio.left, 1, length);

    // An impulse after the glide has settled shows where the echo now lands.
    const auto probe = (size_t) (3.5 * defaultRate);
    audio.left[probe] += 0.9f;
    const auto dry = audio;

    Lines lines (defaultRate);
    run (lines, settingsFor (delayPatch (DelayTypeIndex::stereo, 0.25f, 0.3f), defaultRate, 0.7f), audio, 0, change);
    const auto steadyStep = largestStep (audio.left, 1, change);
    run (lines, settingsFor (delayPatch (DelayTypeIndex::stereo, 0.6f, 0.3f), defaultRate, 0.7f), audio, change);

    EXPECT_LT (largestStep (audio.left, change, probe), 0.15f) << "steady " << steadyStep << ", dry " << dryStep;
    EXPECT_LT (largestStep (audio.right, change, probe), 0.15f);

    // The probe's echo, found as the largest jump after it.
    auto echo = probe + 1;
    for (auto n = probe + 1; n < length; ++n)
        if (std::abs ((audio.left[n] - dry.left[n]) - (audio.left[n - 1] - dry.left[n - 1])) >
            std::abs ((audio.left[echo] - dry.left[echo]) - (audio.left[echo - 1] - dry.left[echo - 1])))
            echo = n;
    EXPECT_NEAR ((double) (echo - probe), 0.6 * defaultRate, 2.0);
}

TEST (Delay, TypeChangesWhileEchoesRingDoNotClick)
{
    // Each type sets line B's time against line A's and its own wow depth; a
    // change moves both read positions, which must sweep, not jump.
    struct Case
    {
        const char* name;
        int from, to;
    };

    const Case cases[] = {
        {"Stereo to Dub: line B from 0.97 to 0.75 of the time", DelayTypeIndex::stereo, DelayTypeIndex::dub},
        {"Cloud to Tape: the wow from 6.5 ms to 2.2 ms deep", DelayTypeIndex::cloud, DelayTypeIndex::tape},
        {"Cloud to Stereo: the wow stops", DelayTypeIndex::cloud, DelayTypeIndex::stereo},
    };

    const auto length = (size_t) (3.0 * defaultRate);
    const auto change = (size_t) (1.6 * defaultRate) + 57;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Stereo audio{std::vector<float> (length), std::vector<float> (length)};
        for (size_t n = 0; n < length; ++n)
            audio.left[n] = audio.right[n] =
                0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 210.0 * (double) n / defaultRate);

        Lines lines (defaultRate);
        run (lines, settingsFor (delayPatch (c.from, 0.25f, 0.3f), defaultRate, 0.7f), audio, 0, change);
        const auto steady =
            juce::jmax (largestStep (audio.left, change / 2, change), largestStep (audio.right, change / 2, change));
        run (lines, settingsFor (delayPatch (c.to, 0.25f, 0.3f), defaultRate, 0.7f), audio, change);

        // A sweep bends the echo's pitch for a moment; a jump would step by up to the whole echo.
        EXPECT_LT (largestStep (audio.left, change, length), 0.15f) << "steady " << steady;
        EXPECT_LT (largestStep (audio.right, change, length), 0.15f) << "steady " << steady;
    }
}

TEST (Delay, TypeChangesInRoutingOrCharacterDoNotClick)
{
    // Ping Pong feeds only line A (the sides summed) and crosses the lines fully;
    // the other types feed each line its own side and cross less. Types also
    // differ in drive and feedback, and in the echoes' width and level. The
    // switch must not write a jump into a line, to be heard one echo later, nor
    // step the output at once. Each step is weighed against the level around it
    // (a period either side), so that the echoes' level moving over to the new
    // type's is no click.
    struct Case
    {
        const char* name;
        int from, to;
        int then = -1; // a third type 30 ms after the change, while the routing still moves
    };

    const Case cases[] = {
        {"Stereo to Ping Pong: line B loses its input", DelayTypeIndex::stereo, DelayTypeIndex::pingPong},
        {"Ping Pong to Stereo: line B gets its input back", DelayTypeIndex::pingPong, DelayTypeIndex::stereo},
        {"Stereo to Ping Pong and straight back", DelayTypeIndex::stereo, DelayTypeIndex::pingPong,
         DelayTypeIndex::stereo},
        {"Dub to Ping Pong: less drive, feedback scale 1.08 to 1, level 0.94 to 1", DelayTypeIndex::dub,
         DelayTypeIndex::pingPong},
        {"Ping Pong to Diffuse: drive 1 to 1.12, width 1 to 1.18", DelayTypeIndex::pingPong, DelayTypeIndex::diffuse},
        {"Stereo to Dub: drive 1 to 1.65", DelayTypeIndex::stereo, DelayTypeIndex::dub},
    };

    constexpr double toneHz = 210.0;
    const auto length = (size_t) (4.0 * defaultRate);
    const auto change = (size_t) (2.0 * defaultRate) + 57;
    const auto period = (size_t) (defaultRate / toneHz);
    const auto halfSecond = (size_t) (0.5 * defaultRate);

    // The largest step in [from, to), each against the loudest sample within a period of it.
    const auto largestRelativeStep = [] (const std::vector<float>& x, size_t from, size_t to)
    {
        auto largest = 0.0f;
        for (auto n = from; n < to; ++n)
        {
            auto level = 1.0e-9f;
            for (auto k = n - period; k <= n + period; ++k)
                level = juce::jmax (level, std::abs (x[k]));
            largest = juce::jmax (largest, std::abs (x[n] - x[n - 1]) / level);
        }
        return largest;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Stereo audio{std::vector<float> (length), std::vector<float> (length)};
        for (size_t n = 0; n < length; ++n)
        {
            const auto phase = juce::MathConstants<double>::twoPi * toneHz * (double) n / defaultRate;
            audio.left[n] = 0.5f * (float) std::sin (phase);
            audio.right[n] = 0.5f * (float) std::sin (phase + 0.7);
        }

        Lines lines (defaultRate);
        run (lines, settingsFor (delayPatch (c.from, 0.25f, 0.3f), defaultRate, 0.7f), audio, 0, change);
        const auto secondChange = c.then >= 0 ? change + (size_t) (0.03 * defaultRate) : length;
        run (lines, settingsFor (delayPatch (c.to, 0.25f, 0.3f), defaultRate, 0.7f), audio, change, secondChange);
        if (c.then >= 0)
            run (lines, settingsFor (delayPatch (c.then, 0.25f, 0.3f), defaultRate, 0.7f), audio, secondChange);

        // Two echoes and more after the change: the jump written at it comes back at 0.25 s.
        for (const auto* side : {&audio.left, &audio.right})
        {
            const auto before = largestRelativeStep (*side, change - halfSecond, change);
            const auto after = largestRelativeStep (*side, length - halfSecond - period, length - period);
            const auto around = largestRelativeStep (*side, change, change + 3 * halfSecond);
            // Line B's time glides between the types' shares of line A's, bending
            // its echo's pitch for a moment: that lifts the figure by up to about a half.
            EXPECT_LE (around, 1.5f * juce::jmax (before, after)) << "steady before " << before << ", after " << after;
        }
    }
}

TEST (Delay, MonoOutputEchoesTheLeftAndWritesNothingElse)
{
    Lines lines (defaultRate);
    auto audio = impulse (defaultRate, 0.5);
    audio.right.assign (audio.right.size(), 7.0f); // must stay as it is
    run (lines, settingsFor (delayPatch (DelayTypeIndex::tape, 0.2f, 0.3f), defaultRate), audio, 0, 0, true);

    EXPECT_NEAR ((double) loudestIn (audio.left, impulse (defaultRate, 0.5).left, 1, audio.left.size()),
                 0.2 * defaultRate, 0.0022 * defaultRate + 1.0);
    for (auto v : audio.right)
        ASSERT_EQ (v, 7.0f);
}

//==============================================================================
namespace
{
// A chain with the delay on (Stereo, 0.1 s, feedback and mix 0.5) and every
// other stage off.
class StagesInTheChain : public ::testing::Test
{
protected:
    void SetUp() override { setUpDelay (rig); }

    static void setUpDelay (EffectsChainRig& r)
    {
        auto& pad = r.pad;
        pad.delayEnabled = true;
        pad.delayType = DelayTypeIndex::stereo;
        pad.delayTime = 0.1f;
        pad.delayFeedback = 0.5f;
        pad.delayMix = 0.5f;
    }

    juce::AudioBuffer<float> render (juce::AudioBuffer<float> audio, int hostBlock = blockSize)
    {
        return rig.render (audio, hostBlock);
    }

    static juce::AudioBuffer<float> silentBuffer (int channels, double seconds)
    {
        juce::AudioBuffer<float> b (channels, (int) (seconds * defaultRate));
        b.clear();
        return b;
    }

    static int firstSound (const juce::AudioBuffer<float>& b, int from = 0)
    {
        for (int n = from; n < b.getNumSamples(); ++n)
            if (std::abs (b.getSample (0, n)) > 1.0e-6f)
                return n;
        return -1;
    }

    EffectsChainRig rig{defaultRate, blockSize};
};
} // namespace

TEST_F (StagesInTheChain, SwitchedOffUntilItsEchoesFadedOrDroppedByASaverModeItComesBackSilent)
{
    enum class Interruption
    {
        none,
        switchedOff,
        switchedOffBriefly,
        cpuSaver,
        panic
    };

    struct Case
    {
        const char* name;
        Interruption interruption;
        bool oldEchoesReturn;
    };

    const Case cases[] = {
        {"left on: the repeats go on", Interruption::none, true},
        {"switched off until the echoes have faded out", Interruption::switchedOff, false},
        {"switched off and back on while the echoes fade out: they go on", Interruption::switchedOffBriefly, true},
        {"one block in CPU Saver", Interruption::cpuSaver, false},
        {"the panic's reset", Interruption::panic, false},
    };

    auto& pad = rig.pad;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.chain.reset (pad);
        pad.delayTime = 0.1f;

        auto hit = silentBuffer (2, 0.25);
        hit.setSample (0, 0, 0.5f);
        hit.setSample (1, 0, 0.5f);
        render (hit);

        // While interrupted the time is moved; a fresh start takes it at once.
        pad.delayTime = 0.15f;
        auto gap = silentBuffer (2, (double) blockSize / defaultRate);
        switch (c.interruption)
        {
            case Interruption::none:
                break;
            case Interruption::switchedOff:
                // The echoes fade out over a few tenths of a second before the lines are cleared.
                pad.delayEnabled = false;
                render (silentBuffer (2, 0.5));
                pad.delayEnabled = true;
                break;
            case Interruption::switchedOffBriefly:
                pad.delayEnabled = false;
                render (gap);
                pad.delayEnabled = true;
                break;
            case Interruption::cpuSaver:
                rig.mode = 2;
                render (gap);
                rig.mode = 0;
                break;
            case Interruption::panic:
                rig.chain.reset (pad);
                break;
        }

        const auto after = render (silentBuffer (2, 0.5));
        EXPECT_EQ (firstSound (after) >= 0, c.oldEchoesReturn);

        if (!c.oldEchoesReturn)
        {
            auto next = silentBuffer (2, 0.25);
            next.setSample (0, 0, 0.5f);
            next.setSample (1, 0, 0.5f);
            const auto out = render (next);
            EXPECT_NEAR (firstSound (out, 1), 0.15 * defaultRate, 1.0) << "no glide from the old time";
        }
    }
}

// A held chord with its echoes ringing: a jump of the mix, or switching the
// delay off, moves the echoes' level over instead of stepping it at once.
TEST_F (StagesInTheChain, MixJumpsAndSwitchingOffDoNotClick)
{
    struct Case
    {
        const char* name;
        float firstMix;  // for the first second, filling the lines
        float beforeMix; // up to the change
        float afterMix;
        bool offAfter = false;
    };

    const Case cases[] = {
        {"mix 1 to 0", 1.0f, 1.0f, 0.0f},
        {"mix 0.7 to 0.2", 0.7f, 0.7f, 0.2f},
        // Resting at mix 0 the stage is skipped and its lines hold their echoes;
        // the return must not write a seam into them.
        {"mix 0 to 1 with the lines holding echoes", 1.0f, 0.0f, 1.0f},
        {"switched off", 1.0f, 1.0f, 1.0f, true},
    };

    const auto length = (int) (3.0 * defaultRate);
    const auto fill = (int) (1.0 * defaultRate) / blockSize * blockSize;
    const auto change = (int) (2.0 * defaultRate) / blockSize * blockSize;
    const auto steadyFrom = change - (int) (0.3 * defaultRate);
    const auto window = (int) (0.04 * defaultRate);
    const auto echoWindow = (int) (0.6 * defaultRate); // the first two echoes, at 0.25 s and 0.5 s
    const auto reach = (int) (defaultRate / 220.0);    // a period of the chord's lowest note
    auto& pad = rig.pad;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.chain.reset (pad);
        pad.delayEnabled = true;
        pad.delayTime = 0.25f;
        pad.delayFeedback = 0.5f;

        // A held chord, a little apart between the sides.
        juce::AudioBuffer<float> audio (2, length);
        for (int n = 0; n < length; ++n)
            for (int ch = 0; ch < 2; ++ch)
            {
                auto x = 0.0;
                for (const auto hz : {220.0, 277.18, 329.63})
                    x += 0.18 * std::sin (juce::MathConstants<double>::twoPi * hz * n / defaultRate + 0.6 * ch);
                audio.setSample (ch, n, (float) x);
            }

        auto renderPart = [&] (int from, int to)
        {
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), 2, from, to - from);
            render (part);
        };

        pad.delayMix = c.firstMix;
        renderPart (0, fill);
        pad.delayMix = c.beforeMix;
        renderPart (fill, change);
        pad.delayMix = c.afterMix;
        pad.delayEnabled = !c.offAfter;
        renderPart (change, length);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto largestStep = [&audio, ch] (int from, int to)
            {
                auto step = 0.0f;
                for (int n = from; n < to; ++n)
                    step = juce::jmax (step, std::abs (audio.getSample (ch, n) - audio.getSample (ch, n - 1)));
                return step;
            };

            const auto steady = largestStep (steadyFrom, change);
            const auto around = largestStep (change, change + window);
            EXPECT_LE (around, 1.3f * steady) << "channel " << ch << ": steady " << steady;

            // Whatever the change wrote into the lines comes back with the first
            // two echoes. Old echoes meeting the chord may sound louder for a
            // while, so each step is weighed against the level around it.
            const auto relativeStep = [&audio, ch] (int from, int to)
            {
                auto largest = 0.0f;
                for (int n = from; n < to; ++n)
                {
                    auto level = 1.0e-9f;
                    for (int k = n - reach; k <= n + reach; ++k)
                        level = juce::jmax (level, std::abs (audio.getSample (ch, k)));
                    largest =
                        juce::jmax (largest, std::abs (audio.getSample (ch, n) - audio.getSample (ch, n - 1)) / level);
                }
                return largest;
            };
            const auto steadyRelative = relativeStep (steadyFrom, change);
            const auto echoes = relativeStep (change, change + echoWindow);
            EXPECT_LE (echoes, 1.3f * steadyRelative) << "channel " << ch << ": steady " << steadyRelative;
        }
    }
}

// Lines that have not run since a reset hold nothing: a delay that starts from
// mix 0 takes its first input at once, exactly as one that starts at its mix.
TEST_F (StagesInTheChain, AStartFromMixZeroTakesItsFirstInputInFull)
{
    auto& pad = rig.pad;

    auto echoesOfAHit = [&] (bool restingAtZeroFirst)
    {
        rig.chain.reset (pad);
        if (restingAtZeroFirst)
        {
            pad.delayMix = 0.0f;
            render (silentBuffer (2, 0.1));
        }
        pad.delayMix = 0.5f;
        auto hit = silentBuffer (2, 0.25);
        hit.setSample (0, 0, 0.5f);
        hit.setSample (1, 0, 0.5f);
        return render (hit);
    };

    const auto direct = echoesOfAHit (false);
    const auto rested = echoesOfAHit (true);
    ASSERT_NEAR (firstSound (direct, 1), 0.1 * defaultRate, 1.0);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < direct.getNumSamples(); ++n)
            ASSERT_EQ (rested.getSample (ch, n), direct.getSample (ch, n)) << ch << ", " << n;
}

// A host that processes before it prepares gets the dry signal through the
// delay, not a read of delay lines that hold nothing yet.
TEST_F (StagesInTheChain, ADelayBeforeTheFirstPrepareLetsTheSignalThrough)
{
    EffectsChainRig unprepared (defaultRate, blockSize, false);
    setUpDelay (unprepared);

    auto audio = silentBuffer (2, 0.01);
    audio.setSample (0, 10, 0.5f);
    audio.setSample (1, 10, 0.5f);
    const auto dry = audio;
    unprepared.process (audio);

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < audio.getNumSamples(); ++n)
            ASSERT_EQ (audio.getSample (ch, n), dry.getSample (ch, n)) << ch << ", " << n;
}

TEST_F (StagesInTheChain, MonoOutputGetsTheEchoes)
{
    auto hit = silentBuffer (1, 0.2);
    hit.setSample (0, 0, 0.5f);
    const auto out = render (hit);
    EXPECT_NEAR (firstSound (out, 1), 0.1 * defaultRate, 1.0);
}

TEST_F (StagesInTheChain, EveryStageAtItsExtremesStaysFiniteAtAnyRateAndBlockLength)
{
    struct Case
    {
        double sampleRate;
        int hostBlock;
    };

    const Case cases[] = {
        {22050.0, 1}, {22050.0, 4096}, {48000.0, 1}, {48000.0, 4096}, {192000.0, 7}, {192000.0, 4096},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of " + juce::String (c.hostBlock));

        // A full-scale noise burst, then a loud low sine.
        juce::AudioBuffer<float> input (2, (int) (0.4 * c.sampleRate));
        juce::Random random (11);
        for (int n = 0; n < input.getNumSamples(); ++n)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (
                    ch, n,
                    n < (int) (0.05 * c.sampleRate)
                        ? 2.0f * random.nextFloat() - 1.0f
                        : 0.9f * (float) std::sin (juce::MathConstants<double>::twoPi * 90.0 * n / c.sampleRate));

        // Each run starts from the patch's settings as prepared, then moves to the extremes.
        auto run = [&] (int hostBlock)
        {
            EffectsChainRig r (c.sampleRate, blockSize);
            setUpDelay (r);
            r.raw.ensemble = r.raw.dimension = true;
            r.raw.ensembleAmount = r.raw.dimensionAmount = 1.0f;

            auto& pad = r.pad;
            pad.ensembleRate = pad.dimensionRate = 1.2f;
            pad.ensembleDepth = pad.dimensionDepth = 1.0f;
            pad.ensembleSpread = pad.dimensionSpread = 0.0f; // the dimension's first tap at its floor
            pad.ensembleMix = pad.dimensionMix = pad.dimensionTone = 1.0f;
            pad.sparkleGlowEnabled = true;
            pad.sparkleAmount = pad.sparkleColor = pad.sparkleMotion = pad.sparkleMix = 1.0f;
            pad.glowAmount = pad.glowWarmth = pad.glowBloom = pad.glowMix = 1.0f;
            pad.delayEnabled = true;
            pad.delayType = DelayTypeIndex::dub;
            pad.delayTime = 0.02f;
            pad.delayFeedback = pad.delayMix = 1.0f;
            return r.render (input, hostBlock);
        };

        const auto reference = run (blockSize);
        const auto out = run (c.hostBlock);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < out.getNumSamples(); ++n)
            {
                ASSERT_TRUE (std::isfinite (out.getSample (ch, n))) << n;
                ASSERT_LT (std::abs (out.getSample (ch, n)), 2.0f) << n;
                ASSERT_NEAR (out.getSample (ch, n), reference.getSample (ch, n), 1.0e-4f) << ch << " " << n;
            }
    }
}

// The longest echo keeps its time and its stereo offset at every rate a host
// may prepare, the high ones included.
TEST_F (StagesInTheChain, LongestEchoKeepsItsTimeAtEveryRate)
{
    auto& pad = rig.pad;

    for (const auto rate : {22050.0, 48000.0, 176400.0, 192000.0})
    {
        SCOPED_TRACE (rate);
        rig.chain.prepare (rate, blockSize, pad);
        pad.delayEnabled = true;
        pad.delayMix = 0.5f;
        pad.delayType = DelayTypeIndex::stereo;
        pad.delayTime = 2.0f; // held at 1.2 s
        pad.delayFeedback = 0.0f;

        juce::AudioBuffer<float> hit (2, (int) (1.25 * rate));
        hit.clear();
        hit.setSample (0, 0, 0.5f);
        hit.setSample (1, 0, 0.5f);
        const auto out = render (hit);

        auto firstEcho = [&out] (int channel)
        {
            for (int n = 1; n < out.getNumSamples(); ++n)
                if (std::abs (out.getSample (channel, n)) > 1.0e-6f)
                    return n;
            return -1;
        };

        EXPECT_NEAR (firstEcho (0), 1.2 * rate, 1.0) << "line A";
        EXPECT_NEAR (firstEcho (1), 0.97 * 1.2 * rate, 1.0) << "line B";
    }
}
} // namespace delayTest
