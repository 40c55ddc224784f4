// The voices' filter sections (with the update block's filter goals) side by
// side at every instruction-set level this machine runs, against the same
// voices run one by one through the scalar forms, for every engine and stage
// the section has.
#include "engine/dsp/FilterKernels.h"
#include "ScopedSimdLevel.h"
#include "engine/voice/FilterSection.h"
#include "engine/voice/VoiceChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace corvessa;

// One filter-section configuration; the fields map onto the PresetData and MacroFrame members the
// test sets, and name labels any failure.
struct SectionCase
{
    const char* name;
    bool classic;
    int model, slope; // classic: SVF or ladder, 12 or 24 dB
    int filter1, filter2, filter3;
    bool bypass;
    float drive;
};

// The cases mix morph and classic paths, switched-off slots, and bypass with drive, so that
// differing stage combinations run through both paths.
const SectionCase sectionCases[] = {
    {"morph ripple, LP12, ladder tone", false, 0, 0, 3, 1, 2, false, 0.24f},
    {"morph SVF, BP, clip", false, 0, 0, 1, 2, 1, false, 0.8f},
    {"morph ladder, HP, allpass", false, 0, 0, 2, 3, 3, false, 0.0f},
    {"morph ladder, off, ladder tone (both sets)", false, 0, 0, 2, 0, 2, false, 1.0f},
    {"morph all off, drive only", false, 0, 0, 0, 0, 0, false, 0.5f},
    {"classic ripple, ladder", true, 1, 0, 0, 0, 0, false, 0.3f},
    {"classic ripple, SVF 24 dB", true, 0, 1, 0, 0, 0, false, 0.0f},
    {"bypass with drive", false, 0, 0, 3, 1, 2, true, 0.9f},
};

// Powers of two and counts that are not (3, 5, 13), so groups both fill completely and leave
// voices over.
const int voiceCounts[] = {1, 3, 5, 8, 13, 16, 32};

// Voices whose filters, states and settings all differ, as a chord's would.
std::vector<PadVoice> makeVoices (int count, double sampleRate)
{
    // Every value depends on v, so voices mixed up between the two paths show up as errors. Odd
    // voices get negated stage states. Calling this twice gives the scalar and wide sets identical
    // starting voices.
    std::vector<PadVoice> voices ((size_t) count);
    for (int v = 0; v < count; ++v)
    {
        auto& voice = voices[(size_t) v];
        voice.active = true;
        for (auto* f : {&voice.filterA, &voice.filterB})
        {
            f->prepare ({sampleRate, 512, 1});
            f->setCutoffAndResonance (300.0f + 700.0f * (float) v, 0.5f + 0.05f * (float) v);
        }
        voice.smoothedCutoff = 200.0f + 617.0f * (float) v;
        // The v % 20 keeps the resonance bounded: voice 31 gets 0.1 + 0.07 * 11 = 0.87.
        voice.smoothedResonance = 0.1f + 0.07f * (float) (v % 20);
        voice.velocity = 0.3f + 0.02f * (float) v;
        voice.envelopeLevels[EnvelopeSlot::filter] = 0.03f * (float) v;
        for (size_t k = 0; k < voice.stageStates.size(); ++k)
            voice.stageStates[k] = 0.01f * (float) (k + 1) * (v % 2 == 0 ? 1.0f : -1.0f);
    }
    return voices;
}

// Each voice's parts with the place its filter section waits in.
struct WaitingParts
{
    // parts[k].filter points into sections, so neither vector may be resized after construction;
    // both are sized once here.
    std::vector<WaitingFilterSection> sections;
    std::vector<VoiceSampleParts> parts;

    explicit WaitingParts (size_t count) : sections (count), parts (count)
    {
        for (size_t k = 0; k < count; ++k)
            parts[k].filter = &sections[k];
    }
};

// The voice's signal: a different tone per voice, loud enough to drive.
float inputAt (int voice, int sample) noexcept
{
    // The rate grows with the voice: voice 0 steps 0.013 per sample and voice 2 steps 0.039, each
    // offset by its index, with a peak of 0.9.
    return 0.9f * std::sin (0.013f * (float) ((voice + 1) * sample) + (float) voice);
}

// The update block's goals for a voice, sweeping the cutoff over the range
// (and past its ends) and the resonance from none to the ceiling.
FilterTargetParts targetsAt (int voice, int sample) noexcept
{
    FilterTargetParts t;
    t.front = 1.0f + 0.4f * std::sin (0.05f * (float) sample + (float) voice);
    // Voice 0 gets 50 and voice 31 gets 43450.
    t.beforeKey = 50.0f + 1400.0f * (float) voice;
    // Negative below voice 10 and positive above it: voice 0 gives -0.8 and voice 31 gives 1.68.
    t.keyExponent = 0.08f * (float) (voice - 10);
    t.brightness = 1.0f + 0.01f * (float) voice;
    // Cycles from 0 to 1 in sixths over seven voices, and the scale steps 2.34, 2.106, 1.872 over
    // three.
    t.resonanceBase = (float) (voice % 7) / 6.0f;
    t.resonanceScale = 2.34f * (1.0f - 0.1f * (float) (voice % 3));
    return t;
}

TEST (FilterKernels, EveryLevelMatchesTheScalarSectionVoiceByVoice)
{
    constexpr double sr = 48000.0;
    constexpr int samples = 96;

    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getFilterKernels (level);
        // The kernels must belong to the level asked for, or the loop would not test that level at
        // all.
        ASSERT_EQ (kernels.level, level);

        for (const auto& c : sectionCases)
        {
            PresetData patch;
            patch.filterModel = c.model;
            patch.filterSlope = c.slope;
            patch.filter1Mode = c.filter1;
            patch.filter2Mode = c.filter2;
            patch.filter3Mode = c.filter3;
            patch.filterBypass = c.bypass;
            MacroFrame frame;
            frame.classic = c.classic;
            frame.fluxBase = 0.4f;
            const auto call = makeFilterSectionCall (patch, frame, 0, sr);

            SharedModulation shared;
            shared.allpassCoefficient = 0.37f;
            shared.dLfo2 = 0.2f;

            for (const auto count : voiceCounts)
            {
                // Two identical sets: scalar runs through processFilterSection voice by voice, and
                // wide is recorded and then run as one batch.
                auto scalar = makeVoices (count, sr);
                auto wide = makeVoices (count, sr);
                std::vector<VoiceModulation> vms ((size_t) count);
                for (int v = 0; v < count; ++v)
                {
                    // Drive falls slightly per voice, so voice 10 gets 0.9 of the case's drive and
                    // no two rows match.
                    vms[(size_t) v].drive = c.drive * (1.0f - 0.01f * (float) v);
                    vms[(size_t) v].env2Amount = 0.02f * (float) v;
                }

                std::vector<PadVoice*> widePointers;
                for (auto& voice : wide)
                    widePointers.push_back (&voice);
                WaitingParts waitingParts ((size_t) count);
                auto& parts = waitingParts.parts;
                FilterSectionGroup group;

                double worst = 0.0;
                for (int i = 0; i < samples; ++i)
                {
                    // Due on samples whose index shares no bits with updateMask; with a mask of 3
                    // that is samples 0, 4, 8 and so on.
                    const auto updateDue = (i & call.updateMask) == 0;
                    std::vector<float> expected ((size_t) count);
                    for (int v = 0; v < count; ++v)
                    {
                        auto& waiting = *parts[(size_t) v].filter;
                        // Set on every sample, true only when an update is due, so the flag from
                        // an earlier sample never carries over.
                        waiting.targetsWaiting = updateDue;
                        if (updateDue)
                        {
                            waiting.targets = targetsAt (v, i);
                            finishFilterTargets (scalar[(size_t) v], call, waiting.targets);
                        }

                        const auto x = inputAt (v, i);
                        expected[(size_t) v] =
                            processFilterSection (scalar[(size_t) v], x, call, vms[(size_t) v], shared, updateDue);
                        // Marks the voice for the batch; runWaitingFilterSections must clear the
                        // flag, as the ASSERT below checks.
                        parts[(size_t) v].filterWaiting = true;
                        recordWaitingFilterSection (*parts[(size_t) v].filter, wide[(size_t) v], x, call,
                                                    vms[(size_t) v], shared, updateDue);
                    }

                    // group lives across the sample loop, so rows it fills on one call stay for
                    // the next until storeFilterSections.
                    runWaitingFilterSections (kernels, group, widePointers.data(), parts.data(), count, call, shared,
                                              updateDue);

                    for (int v = 0; v < count; ++v)
                    {
                        ASSERT_FALSE (parts[(size_t) v].filterWaiting);
                        // The worst absolute gap over every sample and voice; 1e-5 allows for
                        // float sums that the vector code orders differently.
                        worst = std::max (worst, (double) std::abs (parts[(size_t) v].x - expected[(size_t) v]));
                    }
                }
                EXPECT_LT (worst, 1.0e-5) << getSimdLevelName (level) << ", " << c.name << ", " << count << " voices";

                // The memory the rows held, back in the voices.
                storeFilterSections (group);
                double worstMemory = 0.0;
                const auto compare = [&worstMemory] (float a, float b)
                { worstMemory = std::max (worstMemory, (double) std::abs (a - b)); };
                for (size_t v = 0; v < (size_t) count; ++v)
                {
                    for (size_t k = 0; k < 5; ++k)
                        compare (wide[v].stageStates[k], scalar[v].stageStates[k]);
                    for (size_t k = 0; k < 4; ++k)
                        compare (wide[v].ladderStages[k], scalar[v].ladderStages[k]);
                    for (const auto f : {&PadVoice::filterA, &PadVoice::filterB})
                    {
                        // Both filters' working state, s1 and s2, reached through member pointers
                        // so one loop covers filterA and filterB.
                        const auto w = (wide[v].*f).getWorking(), r = (scalar[v].*f).getWorking();
                        compare (w.s1, r.s1);
                        compare (w.s2, r.s2);
                    }
                }
                EXPECT_LT (worstMemory, 1.0e-5) << getSimdLevelName (level) << ", " << c.name << ", " << count;
            }
        }
    }
}

// Voices that skip samples (as one freed on the way does) leave their columns
// to the others; the memory the rows held goes back into the voices and comes
// out again where the voice next runs.
TEST (FilterKernels, VoicesThatSkipSamplesKeepTheirMemory)
{
    constexpr double sr = 48000.0;
    constexpr int count = 6;
    PresetData patch; // ripple, LP12, ladder tone
    MacroFrame frame;
    const auto call = makeFilterSectionCall (patch, frame, 0, sr);
    SharedModulation shared;
    VoiceModulation vm;
    vm.drive = 0.3f;
    // Voice 0 runs every sample; voice v skips samples where (i + v) % 5 == 0, so voice 2 skips 3,
    // 8 and 13 and voices drop out at staggered times.
    const auto runsAt = [] (int voice, int sample) { return voice == 0 || (sample + voice) % 5 != 0; };

    for (const auto level : test::supportedSimdLevels())
    {
        auto scalar = makeVoices (count, sr);
        auto wide = makeVoices (count, sr);
        std::vector<PadVoice*> pointers;
        for (auto& voice : wide)
            pointers.push_back (&voice);
        WaitingParts waitingParts (count);
        auto& parts = waitingParts.parts;
        FilterSectionGroup group;

        double worst = 0.0;
        for (int i = 0; i < 64; ++i)
        {
            const auto updateDue = (i & call.updateMask) == 0;
            std::vector<float> expected (count, 0.0f);
            for (int v = 0; v < count; ++v)
            {
                // A skipped voice is left out of the batch, and its scalar twin skips that sample
                // too, so the two memories stay equal.
                parts[(size_t) v].filterWaiting = runsAt (v, i);
                if (!runsAt (v, i))
                    continue;
                const auto x = inputAt (v, i);
                expected[(size_t) v] = processFilterSection (scalar[(size_t) v], x, call, vm, shared, updateDue);
                recordWaitingFilterSection (*parts[(size_t) v].filter, wide[(size_t) v], x, call, vm, shared,
                                            updateDue);
            }
            runWaitingFilterSections (getFilterKernels (level), group, pointers.data(), parts.data(), count, call,
                                      shared, updateDue);
            // Only samples where the voice ran are compared, because expected stays 0 and x is not
            // set for a skipped voice.
            for (int v = 0; v < count; ++v)
                if (runsAt (v, i))
                    worst = std::max (worst, (double) std::abs (parts[(size_t) v].x - expected[(size_t) v]));
        }
        EXPECT_LT (worst, 1.0e-5) << getSimdLevelName (level);

        // The ladder stages are compared only once the group has written its rows back into the
        // voices.
        storeFilterSections (group);
        for (size_t v = 0; v < (size_t) count; ++v)
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR (wide[v].ladderStages[k], scalar[v].ladderStages[k], 1.0e-5)
                    << getSimdLevelName (level) << ", voice " << v;
    }
}

} // namespace
