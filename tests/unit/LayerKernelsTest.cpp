// The core's, the harmonic and the granular layer's wide reads at every
// instruction-set level this machine runs, against the scalar reads voice by
// voice.
#include "engine/dsp/LayerKernels.h"
#include "ScopedSimdLevel.h"
#include "engine/voice/MorphLayers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace layerKernelsTest
{
namespace
{
using namespace corvessa;

constexpr double turn = 6.283185307179586476925286766559;

struct RestoreFastMath
{
    ~RestoreFastMath() { EngineMath::reference = false; }
};

// Voices spread over the keyboard (the top ones fade their upper partials and
// read only two), over the drifts and over slow motion angles from the start
// of a note to hours into it.
std::vector<MorphLayerVoice> spreadVoices (int count, double sampleRate)
{
    std::vector<MorphLayerVoice> voices ((size_t) count);
    for (int k = 0; k < count; ++k)
    {
        auto& v = voices[(size_t) k];
        v.currentFrequency = 40.0 * std::pow (2.0, 0.27 * k);
        v.sampleRate = sampleRate;
        v.radiansPerHz = turn / sampleRate;
        v.driftScaled = 0.8f * std::sin (1.3f * (float) k);
        v.slowDrift = 0.6f * std::cos (0.7f * (float) k);
        v.randomPhaseOffset = 0.37f * (float) k;
        v.variationC = std::sin (2.1f * (float) k);
        v.variationD = 0.5f;
        v.brightnessFollower = 0.9f - 0.02f * (float) k;
        v.auraFollower = 0.8f - 0.02f * (float) k;
    }
    return voices;
}

struct Case
{
    const char* name;
    float flux, hue, mist, sway;
    double sampleRate;
};

// Quiet colours leave out the core's thickening, the harmonic blend and the
// grains' smear; bright ones take all three; the rates reach from the lowest to the highest.
const Case cases[] = {
    {"plain", 0.2f, 0.1f, 0.05f, 0.1f, 48000.0},
    {"thickened and blended", 0.8f, 0.9f, 0.9f, 0.7f, 48000.0},
    {"at 22050 Hz", 0.6f, 0.7f, 0.5f, 0.4f, 22050.0},
    {"at 192 kHz", 0.6f, 0.7f, 0.5f, 0.4f, 192000.0},
};

// Voice counts that fill the lanes partly and wholly at every width.
const int voiceCounts[] = {1, 3, 5, 8, 13, 16, 32};

TEST (LayerKernels, LanesFollowTheScalarReadsAtEveryLevel)
{
    RestoreFastMath restore;
    ensureMorphBankBuilt();

    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getLayerKernels (level);
        EXPECT_EQ (kernels.level, level);

        for (const auto& c : cases)
            for (const int n : voiceCounts)
            {
                MorphLayerFrame frame;
                frame.flux = c.flux;
                frame.hue = c.hue;
                frame.mist = c.mist;
                frame.sway = c.sway;
                frame.tide = 0.3f;
                frame.dive = 0.4f;
                MorphLayerPatch patch;
                const auto settings = makeMorphLayerSettings (frame, patch, c.sampleRate);
                const auto voices = spreadVoices (n, c.sampleRate);

                double worstCore = 0.0, worstHarmonic = 0.0, worstGranular = 0.0;
                double loudestCore = 0.0, loudestHarmonic = 0.0, loudestGranular = 0.0;
                for (int sample = 0; sample < 50; ++sample)
                {
                    std::vector<CoreStep> cores ((size_t) n);
                    std::vector<HarmonicStep> harmonics ((size_t) n);
                    std::vector<GranularStep> grains ((size_t) n);
                    std::vector<const CoreStep*> coreSteps;
                    std::vector<const HarmonicStep*> harmonicSteps;
                    std::vector<const GranularStep*> grainSteps;
                    for (int k = 0; k < n; ++k)
                    {
                        // Phases and motion angles anywhere in their spans.
                        double phase = std::fmod (0.9 * k + 0.31 * sample, turn);
                        const double motion = std::fmod (977.0 * k * k + 0.05 * sample, slowMotionSpan);
                        cores[(size_t) k] = stepMorphWavetableCore (settings, voices[(size_t) k], phase, motion);
                        harmonics[(size_t) k] = stepMorphHarmonicLayer (settings, voices[(size_t) k], phase, motion);
                        coreSteps.push_back (&cores[(size_t) k]);
                        harmonicSteps.push_back (&harmonics[(size_t) k]);

                        // Grains anywhere in their windows, reading anywhere in the bank.
                        double clock = std::fmod (0.137 * k + 0.0173 * sample, 1.0);
                        float startA = std::fmod (0.29f * (float) k, 1.0f), startB = 1.0f - startA;
                        float positionA = std::fmod (0.41f * (float) k, 1.0f), positionB = 1.0f - positionA;
                        auto seed = (std::uint32_t) (12345 + k);
                        grains[(size_t) k] = stepMorphGranularLayer (settings, voices[(size_t) k], clock, startA,
                                                                     startB, positionA, positionB, seed);
                        grainSteps.push_back (&grains[(size_t) k]);
                    }
                    ASSERT_FALSE (cores[0].silent || harmonics[0].silent || grains[0].silent) << c.name;

                    float coreLanes[layerLanesMax], harmonicLanes[layerLanesMax], grainLanes[layerLanesMax];
                    readMorphWavetableCores (kernels, coreSteps.data(), n, coreLanes);
                    readMorphHarmonicLayers (kernels, harmonicSteps.data(), n, harmonicLanes);
                    readMorphGranularLayers (kernels, grainSteps.data(), n, grainLanes);

                    // The scalar reads with the library's sines and tanh.
                    EngineMath::reference = true;
                    for (int k = 0; k < n; ++k)
                    {
                        loudestCore = std::max (loudestCore, (double) std::abs (coreLanes[k]));
                        loudestHarmonic = std::max (loudestHarmonic, (double) std::abs (harmonicLanes[k]));
                        loudestGranular = std::max (loudestGranular, (double) std::abs (grainLanes[k]));
                        worstGranular =
                            std::max (worstGranular,
                                      (double) std::abs (grainLanes[k] - readMorphGranularLayer (grains[(size_t) k])));
                        worstCore = std::max (
                            worstCore, (double) std::abs (coreLanes[k] - readMorphWavetableCore (cores[(size_t) k])));
                        worstHarmonic = std::max (
                            worstHarmonic,
                            (double) std::abs (harmonicLanes[k] - readMorphHarmonicLayer (harmonics[(size_t) k])));
                    }
                    EngineMath::reference = false;
                }
                // The layers are well above the bound here.
                EXPECT_GT (loudestCore, 0.01) << c.name;
                EXPECT_GT (loudestHarmonic, 0.01) << c.name;
                EXPECT_GT (loudestGranular, 0.003) << c.name;
                EXPECT_LT (worstCore, 1.0e-6) << getSimdLevelName (level) << ", " << c.name << ", " << n << " voices";
                EXPECT_LT (worstHarmonic, 1.0e-6)
                    << getSimdLevelName (level) << ", " << c.name << ", " << n << " voices";
                EXPECT_LT (worstGranular, 1.0e-6)
                    << getSimdLevelName (level) << ", " << c.name << ", " << n << " voices";
            }
    }
}

// A level this processor lacks gives the best table it has, never one that
// would stop on an illegal instruction.
TEST (LayerKernels, ALevelBeyondTheProcessorFallsBack)
{
    const auto best = getBestSimdLevel();
    for (const auto level : {SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512})
        EXPECT_EQ (getLayerKernels (level).level, (int) level <= (int) best ? level : best) << getSimdLevelName (level);
}

} // namespace
} // namespace layerKernelsTest
