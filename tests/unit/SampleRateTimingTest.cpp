// The same patch moves at the same speed whatever the host's sample rate: the
// engine's smoothings, glides and slow random motions take as long in seconds
// at 44.1, 96 and 192 kHz as at 48 kHz.
#include "RenderSupport.h"
#include "VoiceTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace sampleRateTimingTest
{

namespace
{
using namespace corvessa::test;
using P = CorvessaAudioProcessor;
using PadVoice = P::PadVoice;

struct Setting
{
    const char* id;
    float value;
};

struct TimingCase
{
    const char* name;
    std::vector<Setting> patch;   // before prepare
    std::vector<Setting> changes; // `settle` seconds after the note-on
    double settle;                // seconds from the note-on to the changes
    std::function<double (P&)> probe;
    double share;        // the time is taken when the probe has moved this share of its way
    double window = 0.4; // seconds after the changes at which the way ends
};

const PadVoice* firstVoice (P& p)
{
    for (const auto& v : VoiceTestAccess::voices (p))
        if (v.active)
            return &v;
    return nullptr;
}

double voiceValue (P& p, float PadVoice::*field)
{
    const auto* v = firstVoice (p);
    return v != nullptr ? (double) (v->*field) : 0.0;
}

// Seconds from the changes until the probe has moved `share` of the way from
// where it stood then to where it stands `window` seconds later. The render
// runs in blocks of a third of a millisecond (a multiple of four samples: the
// update block counts its samples from each block's start); the crossing is
// placed between two block ends by linear interpolation.
double measureTiming (const TimingCase& c, double sampleRate)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    for (const auto& s : c.patch)
        setParameter (p, s.id, s.value);

    const auto block = 4 * juce::jmax (1, (int) std::lround (sampleRate / 12000.0));
    h.prepare (sampleRate, block);
    renderThroughCallback (p, block, block, {}); // takes the installed patch's reset
    VoiceTestAccess::restGenerators (p, 0x2468ACE1u);

    renderThroughCallback (p, block, block, {noteOnAt (0, 60, 0.8f)});
    const auto settleSamples = (int) std::lround (c.settle * sampleRate);
    if (settleSamples > 0)
        renderThroughCallback (p, settleSamples, block, {});
    for (const auto& s : c.changes)
        setParameter (p, s.id, s.value);

    std::vector<double> values{c.probe (p)};
    const auto blocks = (int) std::lround (c.window * sampleRate / block);
    for (int b = 0; b < blocks; ++b)
    {
        renderThroughCallback (p, block, block, {});
        values.push_back (c.probe (p));
    }

    const auto from = values.front(), to = values.back();
    const auto level = from + c.share * (to - from);
    for (size_t i = 1; i < values.size(); ++i)
    {
        const auto a = values[i - 1] - level, b = values[i] - level;
        if ((a < 0.0) != (b < 0.0) || b == 0.0)
            return ((double) (i - 1) + a / (a - b)) * block / sampleRate;
    }
    return -1.0;
}

TEST (SampleRateTiming, SlowMotionsTakeAsLongAtEveryRate)
{
    const auto pulseWidth = [] (P& p) { return voiceValue (p, &PadVoice::pulseWidth); };
    const auto cutoff = [] (P& p) { return voiceValue (p, &PadVoice::smoothedCutoff); };
    const auto morphEnvelope = [] (P& p) { return voiceValue (p, &PadVoice::smoothedMorphEnvelope); };
    // The random motions head for targets drawn from generators that other
    // parts also draw from sample by sample, so only the way to the first
    // target is the same at every rate: each is followed as a share of it.
    const auto slowDrift = [] (P& p)
    { return voiceValue (p, &PadVoice::slowDrift) / voiceValue (p, &PadVoice::slowDriftTarget); };
    const auto randomSource = [] (P& p)
    { return (double) p.getEngine().getRandomSourceValues()[0] / (double) p.getEngine().getRandomSourceTargets()[0]; };

    const TimingCase cases[] = {
        // The classic pulse with one copy: the width glides once per sample.
        {"pulse width glide",
         {{"tambrelMode", 1.0f}, {"waveType", 4.0f}, {"unisonVoices", 1.0f}},
         {{"pulseWidth", 0.1f}},
         0.05,
         pulseWidth,
         0.5},
        // Four copies: it glides once per copy.
        {"pulse width glide, four copies",
         {{"tambrelMode", 1.0f}, {"waveType", 4.0f}, {"unisonVoices", 4.0f}},
         {{"pulseWidth", 0.9f}},
         0.05,
         pulseWidth,
         0.5},
        // The update block moves the filter every second sample in Full mode.
        {"cutoff smoothing", {{"cutoff", 500.0f}, {"filterEnvAmount", 0.0f}}, {{"cutoff", 6000.0f}}, 0.2, cutoff, 0.5},
        {"cutoff smoothing, Optimal",
         {{"performanceMode", 1.0f}, {"cutoff", 6000.0f}, {"filterEnvAmount", 0.0f}},
         {{"cutoff", 400.0f}},
         0.2,
         cutoff,
         0.5},
        {"morph envelope smoothing",
         {{"env3Attack", 0.02f}, {"env3Decay", 2.0f}, {"env3Sustain", 1.0f}},
         {},
         0.0,
         morphEnvelope,
         0.5},
        {"patch gain",
         {},
         {{"gain", 0.2f}},
         0.05,
         [] (P& p) { return (double) p.getEngine().getSmoothedPatchGain(); },
         0.5},
        {"random source", {{"rnd1Rate", 1.0f}, {"rnd1Smooth", 0.0f}}, {}, 0.0, randomSource, 0.5, 0.015},
        {"slow drift", {{"slowDriftAmount", 1.0f}}, {}, 0.0, slowDrift, 0.5, 0.08},
    };

    for (const auto& c : cases)
    {
        const auto atTuningRate = measureTiming (c, 48000.0);
        ASSERT_GT (atTuningRate, 0.0) << c.name;

        for (const double rate : {44100.0, 96000.0, 192000.0})
        {
            const auto t = measureTiming (c, rate);
            EXPECT_NEAR (t / atTuningRate, 1.0, 0.02) << c.name << " at " << rate << " Hz: " << t * 1000.0
                                                      << " ms against " << atTuningRate * 1000.0 << " ms";
        }
    }
}
} // namespace
} // namespace sampleRateTimingTest
