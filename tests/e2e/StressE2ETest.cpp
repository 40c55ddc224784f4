// The automation storm through the built module: every parameter moved through
// the host-side parameter objects each block, the keys sent as host MIDI, so
// the wrapper's parameter and event paths carry the storm too.

#include "E2eSupport.h"

#include <cmath>

namespace corvessa::e2e
{
namespace
{
// One storm case: the value given to the mode parameter, the sample rate and the block size.
struct StormSetting
{
    int mode;
    double sampleRate;
    int blockSize;
};

// GoogleTest finds this overload and uses it to print a failing case's setting instead of raw
// bytes.
void PrintTo (const StormSetting& s, std::ostream* os)
{
    *os << "mode " << s.mode << ", " << s.sampleRate << " Hz, block " << s.blockSize;
}

// Accumulates over every block passed to add. Non-finite and subnormal samples are only counted,
// so peak comes from finite, normal samples and zeros alone.
struct Levels
{
    float peak = 0.0f;
    long nonFinite = 0, subnormal = 0;

    void add (const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const auto x = b.getSample (c, i);
                if (!std::isfinite (x))
                    ++nonFinite;
                else if (std::fpclassify (x) == FP_SUBNORMAL)
                    ++subnormal;
                else
                    peak = std::max (peak, std::abs (x));
            }
    }
};

class HostStorm : public LoadedModule, public ::testing::WithParamInterface<StormSetting>
{
protected:
    // EXPECT_NE records a failure but still returns null, so each caller must check the result
    // before using it.
    juce::AudioProcessorParameter* parameter (const char* identifier)
    {
        auto* p = session.findParameter (identifier);
        EXPECT_NE (p, nullptr) << identifier;
        return p;
    }

    // A ranged parameter takes the plain value through its range. Any other parameter parses the
    // value's text instead.
    void setPlain (const char* identifier, float value)
    {
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter (identifier)))
            p->setValue (p->convertTo0to1 (value));
        else if (auto* q = parameter (identifier))
            q->setValue (q->getValueForText (juce::String (value)));
    }
};

TEST_P (HostStorm, WrapperCarriesTheStormSafely)
{
    const auto s = GetParam();
    auto* mode = parameter ("performanceMode");
    auto* release = parameter ("release");
    auto* classic = parameter ("tambrelMode"); // flipping it silences every voice: left alone
    ASSERT_TRUE (mode != nullptr && release != nullptr && classic != nullptr);
    // Spreads the mode over four steps of the normalised range. For example, mode 2 sets 2/3 ≈
    // 0.667.
    mode->setValue ((float) s.mode / 3.0f);
    release->setValue (release->getValueForText ("0.5"));

    std::vector<juce::AudioProcessorParameter*> moved, routes;
    // Every automatable parameter except the mode and the tambrel switch is moved. The twelve
    // "Matrix…Amount" ones go to routes and only ever take 0 or 1.
    for (const auto& summary : session.getAutomatableParameters())
    {
        auto* p = session.findParameter (summary.id);
        ASSERT_NE (p, nullptr);
        const auto name = summary.name;
        if (p == mode || p == classic)
            continue;
        (name.startsWith ("Matrix") && name.endsWith ("Amount") ? routes : moved).push_back (p);
    }
    ASSERT_EQ (routes.size(), 12u);

    juce::String error;
    ASSERT_TRUE (session.prepare (s.sampleRate, s.blockSize, 2, error)) << error;

    juce::AudioBuffer<float> buffer (2, s.blockSize);
    juce::MidiBuffer midi;
    Levels levels;
    // Seeded from the setting, so each case replays the same storm. For example, mode 1 with block
    // 63 gives seed 70.
    juce::Random random (s.mode * 7 + s.blockSize);

    // Twenty keys, 36 to 93 in steps of 3. The offset is clamped into the block, so with block 1
    // all twenty land on sample 0.
    for (int i = 0; i < 20; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * i, 0.7f), juce::jmin (i, s.blockSize - 1));

    // About 0.3 s of blocks, capped at 1500. At 192000 Hz with block 4096 that is 57600/4096 + 1 =
    // 15 blocks. At 44100 Hz with block 1 it is 13231, cut to 1500.
    const auto stormBlocks = juce::jmin ((int) (0.3 * s.sampleRate) / s.blockSize + 1, 1500);
    for (int b = 0; b < stormBlocks; ++b)
    {
        buffer.clear();
        session.processBlock (buffer, midi);
        // The note-ons go out with the first block only.
        midi.clear();
        levels.add (buffer);

        for (auto* p : moved)
        {
            // Each parameter takes 0 one time in ten, 1 one time in ten, and a uniform value
            // otherwise.
            const auto roll = random.nextInt (10);
            p->setValue (roll == 0 ? 0.0f : roll == 1 ? 1.0f : random.nextFloat());
        }
        for (auto* p : routes)
            p->setValue (random.nextBool() ? 1.0f : 0.0f);
    }

    // Keys up, automation back to the defaults, reverb off: within the half
    // second release and a margin the output is silent.
    for (int i = 0; i < 20; ++i)
        midi.addEvent (juce::MidiMessage::noteOff (1, 36 + 3 * i), 0);
    for (auto* p : moved)
        p->setValue (p->getDefaultValue());
    for (auto* p : routes)
        p->setValue (0.5f);
    parameter ("reverb")->setValue (0.0f);

    // Three seconds of tail, with the silence check over roughly its last 0.1 s and at least one
    // block. At 192000 Hz with block 4096 that is 140 blocks, the last 4 checked.
    const auto tailBlocks = (int) (3.0 * s.sampleRate) / s.blockSize;
    const auto lastBlocks = juce::jmax (1, (int) (0.1 * s.sampleRate) / s.blockSize);
    float endPeak = 0.0f;
    for (int b = 0; b < tailBlocks; ++b)
    {
        buffer.clear();
        session.processBlock (buffer, midi);
        midi.clear();
        levels.add (buffer);
        if (b >= tailBlocks - lastBlocks)
            endPeak = std::max (endPeak, buffer.getMagnitude (0, s.blockSize));
    }

    EXPECT_EQ (levels.nonFinite, 0);
    EXPECT_EQ (levels.subnormal, 0);
    // The peak bound and the heard-keys check span both the storm and the tail.
    EXPECT_LT (levels.peak, 8.0f);
    EXPECT_LT (endPeak, 0.001f);
    EXPECT_GT (levels.peak, 0.01f); // the keys were heard

    // Prepared again at another rate and block without a release, then after
    // one: still finite.
    for (const bool releaseFirst : {false, true})
    {
        if (releaseFirst)
            session.release();
        // The rate switches to one the case did not use, and the block size drops to 64. The first
        // pass re-prepares without a release; the second releases first.
        ASSERT_TRUE (session.prepare (s.sampleRate == 44100.0 ? 192000.0 : 44100.0, 64, 2, error)) << error;
        juce::AudioBuffer<float> small (2, 64);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
        for (int b = 0; b < 200; ++b)
        {
            small.clear();
            session.processBlock (small, midi);
            midi.clear();
            levels.add (small);
        }
    }
    // Levels keeps counting across every phase, so this covers the re-prepared blocks too.
    EXPECT_EQ (levels.nonFinite, 0);
    session.release();
}

// The five cases cover all four modes, rates from 22050 to 192000 Hz, and blocks from 1 to 4096,
// including the odd size 63.
INSTANTIATE_TEST_SUITE_P (Stress, HostStorm,
                          ::testing::Values (StormSetting{0, 44100.0, 1}, StormSetting{0, 192000.0, 4096},
                                             StormSetting{1, 96000.0, 63}, StormSetting{2, 22050.0, 2},
                                             StormSetting{3, 48000.0, 512}));
} // namespace
} // namespace corvessa::e2e
