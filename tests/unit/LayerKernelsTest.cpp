// The core's, the harmonic, the granular and the glow layer's wide reads at
// every instruction-set level this machine runs, against the scalar reads
// voice by voice.
#include "engine/dsp/LayerKernels.h"
#include "ScopedSimdLevel.h"
#include "engine/voice/MorphLayerSteps.h"
#include "engine/voice/VoiceChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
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

MorphLayerFrame frameOf (const Case& c)
{
    MorphLayerFrame frame;
    frame.flux = c.flux;
    frame.hue = c.hue;
    frame.mist = c.mist;
    frame.sway = c.sway;
    frame.tide = 0.3f;
    frame.dive = 0.4f;
    frame.aura = 0.5f;
    frame.mistEnergy = c.mist * c.mist;
    return frame;
}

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
                const auto settings = makeMorphLayerSettings (frameOf (c), MorphLayerPatch{}, c.sampleRate);
                const auto voices = spreadVoices (n, c.sampleRate);

                double worstCore = 0.0, worstHarmonic = 0.0, worstGranular = 0.0, worstGlow = 0.0;
                // The harmonic layer's and the glow's phases as the lanes leave
                // them, against the scalar steps'.
                double worstHarmonicPhase = 0.0, worstGlowPhase = 0.0;
                std::vector<double> harmonicPhases ((size_t) n), glowPhases ((size_t) n);
                double loudestCore = 0.0, loudestHarmonic = 0.0, loudestGranular = 0.0, loudestGlow = 0.0;
                // The lanes as the renderer keeps them: made once, then written sample by sample.
                auto lanes = std::make_unique<LayerLaneSet>();
                for (int sample = 0; sample < 50; ++sample)
                {
                    std::vector<CoreStep> cores ((size_t) n);
                    std::vector<HarmonicStep> harmonics ((size_t) n);
                    std::vector<GranularStep> grains ((size_t) n);
                    std::vector<GlowStep> glows ((size_t) n);
                    for (int k = 0; k < n; ++k)
                    {
                        const auto& voice = voices[(size_t) k];
                        // Phases and motion angles anywhere in their spans; each
                        // layer steps two copies of its state, one into the lanes.
                        const double phase = std::fmod (0.9 * k + 0.31 * sample, turn);
                        const double motion = std::fmod (977.0 * k * k + 0.05 * sample, slowMotionSpan);
                        double p1 = phase, p2 = phase;
                        putLayerVoice (lanes->voice, k, voice, motion);
                        cores[(size_t) k] = stepMorphWavetableCore (settings, voice, p1, motion);
                        stepMorphWavetableCoreInto (lanes->core, k, settings, voice, p2);
                        // The harmonic layer's and the glow's phases move on in the lanes.
                        p1 = lanes->harmonic.phase[(size_t) k] = phase;
                        harmonics[(size_t) k] = stepMorphHarmonicLayer (settings, voice, p1, motion);
                        putHarmonicSettings (lanes->harmonic, k, settings, voice);
                        harmonicPhases[(size_t) k] = p1;
                        p1 = lanes->glow.phase[(size_t) k] = phase;
                        glows[(size_t) k] = stepHiddenHarmonicGlow (settings, voice, p1, motion);
                        putGlowSettings (lanes->glow, k, settings, voice);
                        glowPhases[(size_t) k] = p1;

                        // Grains anywhere in their windows, reading anywhere in the
                        // bank; every tenth sample some clocks reach their half
                        // (new grains drawn) or wrap (grain A takes over grain B).
                        const double beforeEdge = k % 2 == 0 ? 0.5 - 1.0e-9 : 1.0 - 1.0e-9;
                        const double clock =
                            sample % 10 == 0 ? beforeEdge : std::fmod (0.137 * k + 0.0173 * sample, 1.0);
                        std::uint32_t seeds[2] = {};
                        const float start = std::fmod (0.29f * (float) k, 1.0f);
                        const float position = std::fmod (0.41f * (float) k, 1.0f);
                        for (const bool intoLanes : {false, true})
                        {
                            double grainClock = clock;
                            float startA = start, startB = 1.0f - start, positionA = position,
                                  positionB = 1.0f - position;
                            auto seed = (std::uint32_t) (12345 + k);
                            if (intoLanes)
                                stepMorphGranularLayerInto (lanes->granular, k, settings, voice, grainClock, startA,
                                                            startB, positionA, positionB, seed);
                            else
                                grains[(size_t) k] = stepMorphGranularLayer (settings, voice, grainClock, startA,
                                                                             startB, positionA, positionB, seed);
                            seeds[intoLanes ? 1 : 0] = seed;
                        }
                        // Both forms take the same draws and leave the clock where the scalar step does.
                        ASSERT_EQ (seeds[0], seeds[1]) << c.name << ", voice " << k;
                        if (sample % 10 == 0 && k % 2 == 0)
                        {
                            ASSERT_NE (seeds[0], (std::uint32_t) (12345 + k)) << "a new grain draws";
                        }
                        if (sample % 10 == 0 && k % 2 == 1)
                        {
                            ASSERT_LT (grains[(size_t) k].clock, 0.5) << "the clock wraps";
                        }
                        EXPECT_EQ (lanes->granular.clock[(size_t) k], grains[(size_t) k].clock);
                    }
                    ASSERT_FALSE (cores[0].silent || harmonics[0].silent || grains[0].silent || glows[0].silent)
                        << c.name;

                    float coreLanes[layerLanesMax], harmonicLanes[layerLanesMax], grainLanes[layerLanesMax],
                        glowLanes[layerLanesMax];
                    const auto* bank = morphBankForReading()[0].data();
                    lanes->core.count = lanes->harmonic.count = lanes->granular.count = lanes->glow.count = n;
                    kernels.stepGlow (lanes->glow, lanes->voice, glowLanes);
                    kernels.readCore (lanes->core, lanes->voice, bank, coreLanes);
                    kernels.stepHarmonic (lanes->harmonic, lanes->voice, harmonicLanes);
                    kernels.readGranular (lanes->granular, lanes->voice, bank, grainLanes);

                    // The scalar reads with the library's sines and tanh.
                    EngineMath::reference = true;
                    for (int k = 0; k < n; ++k)
                    {
                        loudestCore = std::max (loudestCore, (double) std::abs (coreLanes[k]));
                        loudestHarmonic = std::max (loudestHarmonic, (double) std::abs (harmonicLanes[k]));
                        loudestGranular = std::max (loudestGranular, (double) std::abs (grainLanes[k]));
                        loudestGlow = std::max (loudestGlow, (double) std::abs (glowLanes[k]));
                        const auto difference = [] (float lane, float scalar)
                        { return (double) std::abs (lane - scalar); };
                        worstCore =
                            std::max (worstCore, difference (coreLanes[k], readMorphWavetableCore (cores[(size_t) k])));
                        worstHarmonic =
                            std::max (worstHarmonic,
                                      difference (harmonicLanes[k], readMorphHarmonicLayer (harmonics[(size_t) k])));
                        worstGranular = std::max (
                            worstGranular, difference (grainLanes[k], readMorphGranularLayer (grains[(size_t) k])));
                        worstGlow =
                            std::max (worstGlow, difference (glowLanes[k], readHiddenHarmonicGlow (glows[(size_t) k])));
                        worstHarmonicPhase = std::max (worstHarmonicPhase, std::abs (lanes->harmonic.phase[(size_t) k] -
                                                                                     harmonicPhases[(size_t) k]));
                        worstGlowPhase = std::max (worstGlowPhase,
                                                   std::abs (lanes->glow.phase[(size_t) k] - glowPhases[(size_t) k]));
                    }
                    EngineMath::reference = false;
                }
                // The layers are well above the bound here.
                EXPECT_GT (loudestCore, 0.01) << c.name;
                EXPECT_GT (loudestHarmonic, 0.01) << c.name;
                EXPECT_GT (loudestGranular, 0.003) << c.name;
                EXPECT_GT (loudestGlow, 0.003) << c.name;
                EXPECT_LT (worstCore, 1.0e-6) << getSimdLevelName (level) << ", " << c.name << ", " << n << " voices";
                EXPECT_LT (worstHarmonic, 1.0e-6)
                    << getSimdLevelName (level) << ", " << c.name << ", " << n << " voices";
                EXPECT_LT (worstGranular, 1.0e-6)
                    << getSimdLevelName (level) << ", " << c.name << ", " << n << " voices";
                EXPECT_LT (worstGlow, 1.0e-6) << getSimdLevelName (level) << ", " << c.name << ", " << n << " voices";
                // Both wrap at a whole turn as the scalar steps do (a phase a
                // turn off would read alike, but would not be the same state).
                EXPECT_LT (worstHarmonicPhase, 1.0e-12)
                    << getSimdLevelName (level) << ", " << c.name << ", " << n << " voices";
                EXPECT_LT (worstGlowPhase, 1.0e-12)
                    << getSimdLevelName (level) << ", " << c.name << ", " << n << " voices";
            }
    }
}

// A glow whose wander moves its partials' phases by more than the few tenths
// of a radian the lanes' short sine series cover still reads as the scalar
// read does (far beyond any patch: a wander depth of 2.5 radians).
TEST (LayerKernels, GlowWithAWideWanderFollowsTheScalarRead)
{
    RestoreFastMath restore;

    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getLayerKernels (level);
        for (const int n : voiceCounts)
        {
            auto settings = makeMorphLayerSettings (frameOf (cases[0]), MorphLayerPatch{}, 48000.0);
            settings.glowWanderDepth = 2.5f;
            const auto voices = spreadVoices (n, 48000.0);
            auto lanes = std::make_unique<LayerLaneSet>();

            double worst = 0.0, widest = 0.0;
            for (int sample = 0; sample < 20; ++sample)
            {
                std::vector<GlowStep> glows ((size_t) n);
                for (int k = 0; k < n; ++k)
                {
                    const double phase = std::fmod (0.9 * k + 0.31 * sample, turn);
                    const double motion = std::fmod (977.0 * k * k + 0.05 * sample, slowMotionSpan);
                    double p1 = lanes->glow.phase[(size_t) k] = phase;
                    glows[(size_t) k] = stepHiddenHarmonicGlow (settings, voices[(size_t) k], p1, motion);
                    putLayerVoice (lanes->voice, k, voices[(size_t) k], motion);
                    putGlowSettings (lanes->glow, k, settings, voices[(size_t) k]);
                    const auto& g = glows[(size_t) k];
                    widest = std::max (widest, std::abs (g.wanderDepth * std::sin (g.wanderAngle)));
                }
                float values[layerLanesMax];
                lanes->glow.count = n;
                kernels.stepGlow (lanes->glow, lanes->voice, values);

                EngineMath::reference = true;
                for (int k = 0; k < n; ++k)
                    worst =
                        std::max (worst, (double) std::abs (values[k] - readHiddenHarmonicGlow (glows[(size_t) k])));
                EngineMath::reference = false;
            }
            EXPECT_GT (widest, 0.3) << n << " voices";
            EXPECT_LT (worst, 1.0e-6) << getSimdLevelName (level) << ", " << n << " voices";
        }
    }
}

// The texture, air and air-texture layers: the lanes against the renderers,
// each from its own copy of the voice's filters, phases and noise.
// The texture, air and air-texture memory of one voice: its filters, the
// texture's phase and its draws.
struct NoiseLayerState
{
    float f[6] = {0.1f, -0.2f, 0.05f, 0.3f, -0.1f, 0.2f}; // texture, air, air texture pairs
    double texturePhase = 6.28318;                        // wraps in the first samples
    std::uint32_t seed = 1;
};

void putNoiseLayerState (NoiseLayerLanes& l, size_t k, const NoiseLayerState& s)
{
    l.textureSlow[k] = s.f[0];
    l.textureBand[k] = s.f[1];
    l.airFirst[k] = s.f[2];
    l.airSecond[k] = s.f[3];
    l.airTextureFirst[k] = s.f[4];
    l.airTextureSecond[k] = s.f[5];
    l.texturePhase[k] = s.texturePhase;
}

// The three layers' values of one voice as the renderers give them, in the
// order the voice chain takes their draws: air texture, texture, air.
void renderNoiseLayers (const MorphLayerSettings& s, const MorphLayerVoice& voice, NoiseLayerState& r, double motion,
                        float slowNoise, float (&values)[3])
{
    values[2] = renderAirTextureLayer (s, voice, r.f[4], r.f[5], slowNoise, motion, r.seed);
    values[0] = renderMorphTextureLayer (s, voice, r.f[0], r.f[1], r.texturePhase, r.seed);
    values[1] = renderMorphAirLayer (s, voice, r.f[2], r.f[3], motion, r.seed);
}

// The same voice's pass into lane k, in the voice chain's order.
void passNoiseLayers (NoiseLayerLanes& l, int k, const MorphLayerSettings& s, const MorphLayerVoice& voice,
                      std::uint32_t& seed, double motion, float slowNoise)
{
    drawAirTextureInto (l, k, s, seed);
    putNoiseLayerVoice (l, k, s, voice, motion, slowNoise);
    drawMorphTextureInto (l, k, s, seed);
    drawMorphAirInto (l, k, s, seed);
}

// The noise layers stepped in lanes, their memory kept there sample after
// sample, against the renderers voice by voice. The voices take turns between
// two sets of settings (a lane's kept settings must follow), and a third set
// in which all three layers are silent (their memory and draws stand still).
TEST (LayerKernels, NoiseLayersFollowTheirRenderersAtEveryLevel)
{
    RestoreFastMath restore;

    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getLayerKernels (level);
        for (const auto& c : cases)
            for (const int n : voiceCounts)
            {
                // Settings as the voice chain's cache makes them, each with its generation.
                MorphLayerPatch patch;
                const auto loud = refreshMorphLayerSettings (patch, frameOf (c), c.sampleRate);
                auto brighter = frameOf (c);
                brighter.mist = 1.0f - c.mist;
                brighter.sway = 0.9f;
                const auto other = refreshMorphLayerSettings (patch, brighter, c.sampleRate);
                patch.internalMotion3 = patch.airTextureAmount = patch.airTextureColor = patch.env2Amount = 0.0f;
                const auto quiet = refreshMorphLayerSettings (patch, MorphLayerFrame{}, c.sampleRate);
                ASSERT_NE (loud.generation, other.generation);
                ASSERT_LE (quiet.textureAmount, morphLayerThreshold);
                ASSERT_LE (quiet.airAmount, morphLayerThreshold);
                ASSERT_LE (quiet.airTextureAmount, morphLayerThreshold);
                const auto settingsOf = [&] (int k, int sample) -> const MorphLayerSettings&
                {
                    if (k % 5 == 4)
                        return quiet;
                    return (k + sample / 60) % 2 == 0 ? loud : other;
                };

                const auto voices = spreadVoices (n, c.sampleRate);
                auto set = std::make_unique<LayerLaneSet>();
                auto& lanes = set->noise;
                std::vector<NoiseLayerState> rendered ((size_t) n), laned ((size_t) n);
                for (int k = 0; k < n; ++k)
                {
                    rendered[(size_t) k].seed = laned[(size_t) k].seed = (std::uint32_t) (777 + 31 * k);
                    putNoiseLayerState (lanes, (size_t) k, laned[(size_t) k]);
                }
                lanes.count = n;
                lanes.texture = lanes.air = lanes.airTexture = true;

                double worst[3] = {}, loudest[3] = {};
                for (int sample = 0; sample < 200; ++sample)
                {
                    float values[3][layerLanesMax];
                    for (int k = 0; k < n; ++k)
                    {
                        const auto& s = settingsOf (k, sample);
                        const auto& voice = voices[(size_t) k];
                        const double motion = std::fmod (1313.0 * k * k + 0.01 * sample, slowMotionSpan);
                        const float slowNoise = 0.2f * std::sin (0.1f * (float) sample);
                        float expected[3];
                        renderNoiseLayers (s, voice, rendered[(size_t) k], motion, slowNoise, expected);
                        passNoiseLayers (lanes, k, s, voice, laned[(size_t) k].seed, motion, slowNoise);
                        for (int layer = 0; layer < 3; ++layer)
                        {
                            values[layer][k] = expected[layer];
                            loudest[layer] = std::max (loudest[layer], (double) std::abs (expected[layer]));
                        }
                    }

                    float read[3][layerLanesMax];
                    kernels.stepNoiseLayers (lanes, read[0], read[1], read[2]);
                    for (int layer = 0; layer < 3; ++layer)
                        for (int k = 0; k < n; ++k)
                            worst[layer] =
                                std::max (worst[layer], (double) std::abs (read[layer][k] - values[layer][k]));
                }

                const auto where =
                    std::string (getSimdLevelName (level)) + ", " + c.name + ", " + std::to_string (n) + " voices";
                const char* const names[3] = {"texture", "air", "air texture"};
                for (int layer = 0; layer < 3; ++layer)
                {
                    EXPECT_GT (loudest[layer], 1.0e-4) << names[layer] << ", " << where;
                    EXPECT_LT (worst[layer], 1.0e-7) << names[layer] << ", " << where;
                }
                for (int k = 0; k < n; ++k)
                {
                    const auto& r = rendered[(size_t) k];
                    EXPECT_EQ (laned[(size_t) k].seed, r.seed) << where << ", voice " << k;
                    NoiseLayerState held;
                    held.f[0] = lanes.textureSlow[(size_t) k];
                    held.f[1] = lanes.textureBand[(size_t) k];
                    held.f[2] = lanes.airFirst[(size_t) k];
                    held.f[3] = lanes.airSecond[(size_t) k];
                    held.f[4] = lanes.airTextureFirst[(size_t) k];
                    held.f[5] = lanes.airTextureSecond[(size_t) k];
                    for (int i = 0; i < 6; ++i)
                        EXPECT_NEAR (held.f[i], r.f[i], 1.0e-6f) << where << ", voice " << k << ", filter " << i;
                    EXPECT_NEAR (lanes.texturePhase[(size_t) k], r.texturePhase, 1.0e-9) << where << ", voice " << k;
                }
            }
    }
}

// The lanes keep the layers' memory (the noise layers' filters and the
// texture's phase, the harmonic layer's and the glow's phases) while the same
// voices wait in the same lanes and give it back when that changes: here the
// middle one of three voices is freed in its pass, the last moves into its
// lane, and at the end the memory goes back into the voices still running.
// The phases start near a whole turn, so they wrap in the lanes.
TEST (LayerKernels, LayerMemoryFollowsItsVoicesAcrossAFreedOne)
{
    RestoreFastMath restore;
    const Case& c = cases[1];
    MorphLayerPatch patch;
    const auto settings = refreshMorphLayerSettings (patch, frameOf (c), c.sampleRate);
    const auto layerVoices = spreadVoices (3, c.sampleRate);

    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getLayerKernels (level);
        auto set = std::make_unique<LayerLaneSet>();
        PadVoice voices[3];
        NoiseLayerState rendered[3];
        double harmonicPhases[3], glowPhases[3];
        for (int v = 0; v < 3; ++v)
        {
            auto& voice = voices[v];
            voice.active = true;
            voice.noiseSeed = rendered[v].seed = (std::uint32_t) (91 + 17 * v);
            voice.auxPhase3 = rendered[v].texturePhase = 1.0 + v;
            voice.layerPhases[LayerPhaseSlot::harmonic] = harmonicPhases[v] = turn - 0.01 * (v + 1);
            voice.layerPhases[LayerPhaseSlot::glow] = glowPhases[v] = turn - 0.02 * (v + 1);
            for (size_t i = 0; i < 6; ++i)
                voice.auxState[2 + i] = 0.0f;
            for (auto& f : rendered[v].f)
                f = 0.0f;
        }

        const double motion = 12.5;
        const float slowNoise = 0.1f;
        for (int sample = 0; sample < 60; ++sample)
        {
            // The middle voice is freed in its pass at sample 20.
            if (sample == 20)
            {
                voices[1].reset();
                voices[1].active = false;
            }
            VoiceSampleParts parts[3];
            int lane = 0;
            float expected[3][3] = {}; // texture, air, air texture
            float expectedHarmonic[3] = {}, expectedGlow[3] = {};
            for (int v = 0; v < 3; ++v)
            {
                if (!voices[v].active && sample > 20)
                    continue;
                auto& p = parts[lane];
                p.lane = lane;
                p.lanes = set.get();
                p.readsWaiting = true;
                if (!voices[v].active)
                    p.removed = true;
                else
                {
                    const auto& layerVoice = layerVoices[(size_t) v];
                    p.textureWaiting = p.airWaiting = p.airTextureWaiting = p.harmonicWaiting = p.glowOn = true;
                    p.airTextureGain = 1.0f;
                    renderNoiseLayers (settings, layerVoice, rendered[v], motion, slowNoise, expected[v]);
                    expectedHarmonic[v] = renderMorphHarmonicLayer (settings, layerVoice, harmonicPhases[v], motion);
                    expectedGlow[v] = renderHiddenHarmonicGlow (settings, layerVoice, glowPhases[v], motion);
                    set->voiceAt[(size_t) lane] = &voices[v];
                    passNoiseLayers (set->noise, lane, settings, layerVoice, voices[v].noiseSeed, motion, slowNoise);
                    putLayerVoice (set->voice, lane, layerVoice, motion);
                    putHarmonicSettings (set->harmonic, lane, settings, layerVoice);
                    putGlowSettings (set->glow, lane, settings, layerVoice);
                }
                ++lane;
            }
            readWaitingLayers (parts, lane, kernels, *set);

            for (int v = 0, k = 0; v < 3; ++v)
            {
                if (!voices[v].active && sample > 20)
                    continue;
                if (voices[v].active)
                {
                    const auto where = std::string (getSimdLevelName (level)) + ", voice " + std::to_string (v) +
                                       ", sample " + std::to_string (sample);
                    EXPECT_NEAR (parts[k].air, expected[v][1], 1.0e-7) << where;
                    EXPECT_NEAR (parts[k].airTexture, expected[v][2], 1.0e-7) << where;
                    EXPECT_NEAR (parts[k].morph, expectedHarmonic[v] + expected[v][0], 1.0e-6) << where;
                    EXPECT_NEAR (parts[k].glowValue, expectedGlow[v], 1.0e-6) << where;
                }
                ++k;
            }
        }

        storeLayerLanes (*set);
        EXPECT_EQ (voices[1].auxPhase3, 0.0) << "a freed voice keeps its reset state";
        EXPECT_EQ (voices[1].layerPhases[LayerPhaseSlot::harmonic], 0.0) << "a freed voice keeps its reset state";
        for (int v : {0, 2})
        {
            EXPECT_EQ (voices[v].noiseSeed, rendered[v].seed) << getSimdLevelName (level) << ", voice " << v;
            EXPECT_NEAR (voices[v].auxPhase3, rendered[v].texturePhase, 1.0e-9) << getSimdLevelName (level);
            EXPECT_NEAR (voices[v].layerPhases[LayerPhaseSlot::harmonic], harmonicPhases[v], 1.0e-9)
                << getSimdLevelName (level) << ", voice " << v;
            EXPECT_NEAR (voices[v].layerPhases[LayerPhaseSlot::glow], glowPhases[v], 1.0e-9)
                << getSimdLevelName (level) << ", voice " << v;
            const size_t slots[6] = {AuxStateSlot::textureSlow,     AuxStateSlot::textureBand,
                                     AuxStateSlot::airFirst,        AuxStateSlot::airSecond,
                                     AuxStateSlot::airTextureFirst, AuxStateSlot::airTextureSecond};
            for (size_t i = 0; i < 6; ++i)
                EXPECT_NEAR (voices[v].auxState[slots[i]], rendered[v].f[i], 1.0e-6f)
                    << getSimdLevelName (level) << ", voice " << v << ", filter " << i;
        }
    }
}

// The aura's step and read in lanes against the scalar step and the
// library's read, voice by voice: every character, one per patch and mixed
// across the voices, and a patch quiet enough that some voices' auras are
// silent (their lanes read 0 and their phases stand still).
TEST (LayerKernels, AuraLanesFollowTheScalarStepAndReadAtEveryLevel)
{
    RestoreFastMath restore;

    struct AuraPatch
    {
        const char* name;
        int character; // -1: each voice its own
        float amount, morph;
    };
    const AuraPatch patches[] = {
        {"octave halo", 0, 0.18f, 0.18f},     {"subharmonic veil", 1, 0.5f, 0.9f},
        {"third prism", 2, 0.5f, 0.9f},       {"fifth radiance, some silent", 3, 0.0f, 0.6f},
        {"characters mixed", -1, 0.3f, 0.7f},
    };

    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getAuraKernels (level);
        EXPECT_EQ (kernels.level, level);

        for (const auto& c : cases)
            for (const auto& patch : patches)
                for (const int n : voiceCounts)
                {
                    const auto voices = spreadVoices (n, c.sampleRate);
                    // One cache makes every voice's settings, each with its own
                    // generation, as in a render call; halfway through each voice
                    // takes the next one's (its lane's kept settings must follow).
                    std::vector<MorphLayerSettings> made;
                    MorphLayerPatch layers;
                    for (int k = 0; k < n; ++k)
                    {
                        layers.auraCharacter = patch.character >= 0 ? patch.character : k % 4;
                        layers.auraAmount = patch.amount;
                        layers.auraMorph = patch.morph;
                        made.push_back (refreshMorphLayerSettings (layers, frameOf (c), c.sampleRate));
                    }
                    auto settings = made;

                    // Each voice's phases and motion as the scalar step leaves them, and as the lanes do.
                    struct Phases
                    {
                        double a, b, motion;
                    };
                    std::vector<Phases> scalar, laned;
                    for (int k = 0; k < n; ++k)
                        scalar.push_back ({std::fmod (0.9 * k, turn), std::fmod (2.3 * k + 1.0, turn),
                                           std::fmod (977.0 * k * k, slowMotionSpan)});
                    laned = scalar;

                    const auto where = std::string (getSimdLevelName (level)) + ", " + c.name + ", " + patch.name +
                                       ", " + std::to_string (n) + " voices";
                    auto lanes = std::make_unique<AuraLanes>();
                    double worst = 0.0, worstPhase = 0.0, loudest = 0.0;
                    int silent = 0;
                    for (int sample = 0; sample < 50; ++sample)
                    {
                        if (sample == 25)
                            std::rotate (settings.begin(), settings.begin() + 1, settings.end());
                        std::vector<AuraStep> steps ((size_t) n);
                        for (int k = 0; k < n; ++k)
                        {
                            const auto i = (size_t) k;
                            steps[i] = stepHiddenWavetableAura (settings[i], voices[i], scalar[i].a, scalar[i].b,
                                                                scalar[i].motion);
                            stepHiddenWavetableAuraInto (*lanes, k, settings[i], voices[i], laned[i].a, laned[i].b,
                                                         laned[i].motion);
                        }
                        float values[auraLanesMax];
                        lanes->count = n;
                        kernels.stepAndRead (*lanes, values);

                        EngineMath::reference = true;
                        for (int k = 0; k < n; ++k)
                        {
                            const auto i = (size_t) k;
                            // The phases written back as the renderer does, for the sounding voices only.
                            if (steps[i].silent)
                            {
                                ++silent;
                                EXPECT_EQ (values[k], 0.0f) << where;
                            }
                            else
                            {
                                *lanes->phaseAAt[i] = lanes->phaseA[i];
                                *lanes->phaseBAt[i] = lanes->phaseB[i];
                                const auto expected = readHiddenWavetableAura (steps[i]);
                                loudest = std::max (loudest, (double) std::abs (expected));
                                worst = std::max (worst, (double) std::abs (values[k] - expected));
                            }
                            worstPhase = std::max ({worstPhase, std::abs (laned[i].a - scalar[i].a),
                                                    std::abs (laned[i].b - scalar[i].b),
                                                    std::abs (laned[i].motion - scalar[i].motion)});
                        }
                        EngineMath::reference = false;
                    }
                    EXPECT_GT (loudest, 5.0e-4) << where;
                    EXPECT_LT (worst, 1.0e-6) << where;
                    // The pitch ratios are rounded to floats from sums the wide
                    // kernels may fuse, so a sample's phase step may differ from
                    // the scalar one in its last bits: the phases wander apart by
                    // a few millionths of a radian, no more.
                    EXPECT_LT (worstPhase, 1.0e-5) << where;
                    EXPECT_EQ (silent > 0, patch.amount == 0.0f && c.flux < 0.5f && n > 1) << where;
                }
    }
}

// A voice freed in a sample steps no aura, but its part may still say the
// aura waits (from a block whose layers did not wait) and its lane still holds
// the step of the voice that took it before, phase pointers included. The
// side-by-side read must leave that lane alone: writing it back would set
// another voice's aura phases to old values, a jump in its sound.
TEST (LayerKernels, AFreedVoicesLaneWritesNoPhasesBack)
{
    const Case& c = cases[0];
    const auto voices = spreadVoices (2, c.sampleRate);
    MorphLayerPatch layers;
    layers.auraAmount = 0.5f;
    const auto settings = makeMorphLayerSettings (frameOf (c), layers, c.sampleRate);

    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getLayerKernels (level);
        auto set = std::make_unique<LayerLaneSet>();

        // Lane 0 as an earlier sample left it, its phases pointing at a voice now playing on.
        double otherA = 1.0, otherB = 2.0, otherMotion = 3.0;
        stepHiddenWavetableAuraInto (set->aura, 0, settings, voices[0], otherA, otherB, otherMotion);
        ASSERT_GT (set->aura.amount[0], 0.0f);
        set->aura.phaseA[0] = 4.0;
        set->aura.phaseB[0] = 5.0;
        double a = 0.5, b = 0.25, motion = 0.125;
        double scalarA = a, scalarB = b, scalarMotion = motion;
        stepHiddenWavetableAuraInto (set->aura, 1, settings, voices[1], a, b, motion);
        const auto expected =
            readHiddenWavetableAura (stepHiddenWavetableAura (settings, voices[1], scalarA, scalarB, scalarMotion));

        VoiceSampleParts parts[2];
        for (int k = 0; k < 2; ++k)
        {
            parts[k].lane = k;
            parts[k].auraLanes = &set->aura;
            parts[k].readsWaiting = true;
            parts[k].auraOn = true;
        }
        parts[0].removed = true;
        readWaitingLayers (parts, 2, kernels, *set);

        EXPECT_EQ (otherA, 1.0) << getSimdLevelName (level);
        EXPECT_EQ (otherB, 2.0) << getSimdLevelName (level);
        EXPECT_NEAR (parts[1].auraValue, expected, 1.0e-6) << getSimdLevelName (level);
    }
}

// A level this processor lacks gives the best table it has, never one that
// would stop on an illegal instruction.
TEST (LayerKernels, ALevelBeyondTheProcessorFallsBack)
{
    const auto best = getBestSimdLevel();
    for (const auto level : {SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512})
    {
        const auto expected = (int) level <= (int) best ? level : best;
        EXPECT_EQ (getLayerKernels (level).level, expected) << getSimdLevelName (level);
        EXPECT_EQ (getAuraKernels (level).level, expected) << getSimdLevelName (level);
    }
}

} // namespace
} // namespace layerKernelsTest
