// What a listener hears around a change while a chord sounds: a voice stolen
// at the limit, a setting switched (filter types, engine modes, unison count,
// performance mode) and the classic switch must not click. A click is a
// sample-to-sample step far above the largest step of the steady sound
// before the change and after it has settled.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace voiceContinuityTest
{

using namespace corvessa::test;

namespace
{
constexpr double sr = 48000.0;
constexpr int block = 256;

// Plays `keys` on a clean patch (no noise) with `settings`, then at
// `changeAt` changes `change` (at that block's start) and sends `events`.
StepsAroundChange stepsAroundChange (const std::vector<NamedSetting>& settings, const std::vector<int>& keys,
                                     const std::vector<NamedSetting>& change, const std::vector<TimedMidi>& events = {})
{
    EngineHarness h;
    h.patch = firstFactoryPatch();
    for (const auto& s : cleanChordSettings())
        h.set (s.id, s.value);
    for (const auto& s : settings)
        h.set (s.id, s.value);
    h.prepare (sr, block);
    seedGenerators (h.engine, 0x2468aceu);

    std::vector<TimedMidi> chord;
    for (auto key : keys)
        chord.push_back (noteOnAt (0, key));

    const auto changeAt = (int) (0.5 * sr) / block * block;
    auto out = h.render (changeAt, block, chord)[0];
    for (const auto& s : change)
        h.set (s.id, s.value);
    const auto rest = h.render ((int) (0.5 * sr), block, events)[0];
    out.insert (out.end(), rest.begin(), rest.end());

    return measureStepsAroundChange (out, (size_t) changeAt, sr);
}
} // namespace

//==============================================================================
// A new key at the limit takes the quietest held voice over; what that voice
// was playing dies away within a millisecond instead of stopping dead.
TEST (VoiceContinuity, AVoiceStolenAtTheLimitDoesNotClick)
{
    struct Case
    {
        int mode, held;
        bool classic;
    };

    const Case cases[] = {{0, 16, false}, {1, 8, true}, {2, 5, true}, {2, 5, false}, {3, 3, false}, {3, 3, true}};

    for (const auto& c : cases)
    {
        std::vector<int> keys;
        for (int k = 0; k < c.held; ++k)
            keys.push_back (40 + 3 * k);

        const auto steps =
            stepsAroundChange ({{"performanceMode", (float) c.mode}, {"tambrelMode", c.classic ? 1.0f : 0.0f}}, keys,
                               {}, {noteOnAt (0, 38)});
        EXPECT_LT (steps.around, 2.0f * steps.steady) << "mode " << c.mode << (c.classic ? " classic" : " morph")
                                                      << ": step " << steps.around << ", steady " << steps.steady;
    }
}

//==============================================================================
// Settings that switch the voices' sound at once (filter types and stages,
// engine modes, the unison count, the performance mode), and settings moved in
// one step (engine mixes, filter drive, a matrix route's depth, the savers'
// cutoff and resonance), changed while a chord is held: the new sound joins the
// old without a step.
TEST (VoiceContinuity, SwitchingASettingWhileAChordSoundsDoesNotClick)
{
    struct Case
    {
        const char* what;
        std::vector<NamedSetting> patch;
        std::vector<NamedSetting> change;
    };

    const std::vector<NamedSetting> resonantLowPass{{"filterMode", 0.0f}, {"cutoff", 800.0f}, {"resonance", 0.8f}};
    const auto with = [] (std::vector<NamedSetting> settings, const std::vector<NamedSetting>& more)
    {
        settings.insert (settings.end(), more.begin(), more.end());
        return settings;
    };
    const NamedSetting full{"performanceMode", 0.0f}, optimal{"performanceMode", 1.0f}, cpu{"performanceMode", 2.0f},
        ultra{"performanceMode", 3.0f}, classic{"tambrelMode", 1.0f};
    const NamedSetting svfFirst{"filter1Mode", 1.0f}, oscillatorPair{"engine1Mode", 0.0f};

    const Case cases[] = {
        {"Ultra Saver, LP to BP", with (resonantLowPass, {ultra}), {{"filterMode", 1.0f}}},
        {"CPU Saver, LP to HP", with (resonantLowPass, {cpu}), {{"filterMode", 2.0f}}},
        {"CPU Saver classic, filter bypassed", with (resonantLowPass, {cpu, classic}), {{"filterBypass", 1.0f}}},
        {"Optimal, LP to BP", with (resonantLowPass, {optimal, svfFirst}), {{"filterMode", 1.0f}}},
        {"Optimal, FILT1 SVF to ladder", with (resonantLowPass, {optimal, svfFirst}), {{"filter1Mode", 2.0f}}},
        {"CPU Saver, ENG2 osc to modal", {cpu, {"engine2Mode", 0.0f}, {"engine2Mix", 1.0f}}, {{"engine2Mode", 1.0f}}},
        {"Full, unison 1 to 8",
         {full, oscillatorPair, {"unisonVoices", 1.0f}, {"cutoff", 12000.0f}},
         {{"unisonVoices", 8.0f}}},
        {"Full to Ultra Saver", {full}, {ultra}},
        {"Optimal to CPU Saver", {optimal}, {cpu}},
        {"Ultra Saver to Optimal", {ultra}, {optimal}},
        {"Full, ENG1 mix 0 to 1", {full, oscillatorPair, {"engine1Mix", 0.0f}}, {{"engine1Mix", 1.0f}}},
        {"Full, ENG3 mix 1 to 0", {full, oscillatorPair, {"engine3Mix", 1.0f}}, {{"engine3Mix", 0.0f}}},
        {"CPU Saver, ENG2 mix 0 to 1", {cpu, {"engine2Mix", 0.0f}}, {{"engine2Mix", 1.0f}}},
        {"Full, filter drive 0 to 5", {full, oscillatorPair, {"filterDrive", 0.0f}}, {{"filterDrive", 5.0f}}},
        {"Optimal, filter drive 5 to 0", {optimal, oscillatorPair, {"filterDrive", 5.0f}}, {{"filterDrive", 0.0f}}},
        {"Full, LFO 1 to ENG2 mix, depth -1 to 1",
         {full, oscillatorPair, {"matrix1Source", 1.0f}, {"matrix1Target", 8.0f}, {"matrix1Amount", -1.0f}},
         {{"matrix1Amount", 1.0f}}},
        // The savers have no update block to smooth their filter's cutoff and resonance.
        {"CPU Saver, cutoff 200 Hz to 20 kHz", {cpu, {"cutoff", 200.0f}}, {{"cutoff", 20000.0f}}},
        {"CPU Saver, cutoff 20 Hz to 20 kHz", {cpu, {"cutoff", 20.0f}}, {{"cutoff", 20000.0f}}},
        {"CPU Saver, resonance 0.01 to 2", {cpu, {"resonance", 0.01f}}, {{"resonance", 2.0f}}},
        {"CPU Saver, cutoff and resonance",
         {cpu, {"cutoff", 200.0f}, {"resonance", 0.01f}},
         {{"cutoff", 20000.0f}, {"resonance", 2.0f}}},
        {"Ultra Saver, cutoff 200 Hz to 20 kHz", {ultra, {"cutoff", 200.0f}}, {{"cutoff", 20000.0f}}},
        {"Ultra Saver, cutoff 20 Hz to 20 kHz", {ultra, {"cutoff", 20.0f}}, {{"cutoff", 20000.0f}}},
    };

    for (const auto& c : cases)
    {
        const auto steps = stepsAroundChange (c.patch, {48, 55, 60, 64}, c.change);
        EXPECT_LT (steps.around, 2.0f * steps.steady)
            << c.what << ": step " << steps.around << ", steady " << steps.steady;
    }
}

//==============================================================================
// In the savers a new cutoff and resonance glide in; the glide ends exactly on
// the patch's values, on every voice's filters, sounding or not, as the patch
// sync would have set them at once.
TEST (VoiceContinuity, TheSaverFilterGlideEndsOnThePatchValues)
{
    EngineHarness h;
    h.patch = firstFactoryPatch();
    h.setPerformanceMode (2);
    h.patch.cutoff = 200.0f;
    h.patch.resonance = 0.5f;
    h.prepare (sr, block);

    h.render (8 * block, block, {noteOnAt (0, 48), noteOnAt (0, 60)});
    h.patch.cutoff = 12000.0f;
    h.patch.resonance = 1.5f;
    h.render (block, block, {});

    const auto& voices = h.engine.getVoices();
    int sounding = 0;
    for (const auto& v : voices)
    {
        if (!v.active)
            continue;
        ++sounding;
        EXPECT_GT (v.filterA.getCutoffFrequency(), 200.0f);
        EXPECT_LT (v.filterA.getCutoffFrequency(), 12000.0f) << "still on its way";
        EXPECT_GT (v.filterA.getResonance(), 0.5f);
        EXPECT_LT (v.filterA.getResonance(), 1.5f);
    }
    EXPECT_EQ (sounding, 2);

    h.render ((int) (0.3 * sr), block, {});
    const auto& patch = h.patch;
    for (const auto& v : voices)
    {
        for (const auto* filter : {&v.filterA, &v.filterB})
        {
            EXPECT_EQ (filter->getCutoffFrequency(), patch.cutoff);
            EXPECT_EQ (filter->getResonance(), patch.resonance);
        }
    }
}

//==============================================================================
// The classic switch cuts the voices and mutes before the new engine fades in;
// a chord sounding at that moment dies away into the mute instead of stopping
// dead.
TEST (VoiceContinuity, TheClassicSwitchDoesNotCutASoundingChordDead)
{
    struct Case
    {
        int mode;
        float classicBefore;
    };

    const Case cases[] = {{0, 0.0f}, {1, 1.0f}, {3, 0.0f}};

    for (const auto& c : cases)
    {
        const auto steps = stepsAroundChange ({{"performanceMode", (float) c.mode}, {"tambrelMode", c.classicBefore}},
                                              {48, 55, 60, 64}, {{"tambrelMode", 1.0f - c.classicBefore}});
        EXPECT_LT (steps.around, 2.0f * steps.steady)
            << "mode " << c.mode << ": step " << steps.around << ", steady " << steps.steady;
    }
}
} // namespace voiceContinuityTest
