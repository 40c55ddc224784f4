// The same patch moves at the same speed whatever the host's sample rate: the
// engine's smoothings, glides and slow random motions take as long in seconds
// at 44.1, 96 and 192 kHz as at 48 kHz.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace sampleRateTimingTest
{

namespace
{
using namespace corvessa::test;
using corvessa::PadEngine;
using corvessa::PadVoice;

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
    std::function<double (const PadEngine&)> probe;
    double share;        // the time is taken when the probe has moved this share of its way
    double window = 0.4; // seconds after the changes at which the way ends
};

const PadVoice* firstVoice (const PadEngine& engine)
{
    for (const auto& v : engine.getVoices())
        if (v.active)
            return &v;
    return nullptr;
}

double voiceValue (const PadEngine& engine, float PadVoice::*field)
{
    const auto* v = firstVoice (engine);
    return v != nullptr ? (double) (v->*field) : 0.0;
}

// Seconds from the changes until the probe has moved `share` of the way from
// where it stood then to where it stands `window` seconds later. The render
// runs in blocks of a third of a millisecond (a multiple of four samples: the
// update block counts its samples from each block's start); the crossing is
// placed between two block ends by linear interpolation.
double measureTiming (const TimingCase& c, double sampleRate)
{
    EngineHarness h;
    h.patch = firstFactoryPatch();
    for (const auto& s : c.patch)
        h.set (s.id, s.value);

    const auto block = 4 * juce::jmax (1, (int) std::lround (sampleRate / 12000.0));
    h.prepare (sampleRate, block);
    h.render (block, block, {});
    restGenerators (h.engine, 0x2468ACE1u);

    h.render (block, block, {noteOnAt (0, 60, 0.8f)});
    const auto settleSamples = (int) std::lround (c.settle * sampleRate);
    if (settleSamples > 0)
        h.render (settleSamples, block, {});
    for (const auto& s : c.changes)
        h.set (s.id, s.value);

    std::vector<double> values{c.probe (h.engine)};
    const auto blocks = (int) std::lround (c.window * sampleRate / block);
    for (int b = 0; b < blocks; ++b)
    {
        h.render (block, block, {});
        values.push_back (c.probe (h.engine));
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
    const auto pulseWidth = [] (const PadEngine& e) { return voiceValue (e, &PadVoice::pulseWidth); };
    const auto cutoff = [] (const PadEngine& e) { return voiceValue (e, &PadVoice::smoothedCutoff); };
    const auto morphEnvelope = [] (const PadEngine& e) { return voiceValue (e, &PadVoice::smoothedMorphEnvelope); };
    // The random motions head for targets drawn from generators that other
    // parts also draw from sample by sample, so only the way to the first
    // target is the same at every rate: each is followed as a share of it.
    const auto slowDrift = [] (const PadEngine& e)
    { return voiceValue (e, &PadVoice::slowDrift) / voiceValue (e, &PadVoice::slowDriftTarget); };
    const auto randomSource = [] (const PadEngine& e)
    { return (double) e.getRandomSourceValues()[0] / (double) e.getRandomSourceTargets()[0]; };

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
         [] (const PadEngine& e) { return (double) e.getSmoothedPatchGain(); },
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
