/*
 * Tests the per-sample voice layer renderers (core, harmonic, granular, texture, air, aura,
 * harmonic glow, air texture): their amounts, levels, bounds, pitch ratios, phase folding, grain
 * and noise draws, and agreement between fast and reference arithmetic and between cached and
 * from-scratch settings. Inputs come from uniformInputs, which fills a LayerInputs. render sends
 * one sample of a chosen Layer to the matching library call and hands it references into a
 * VoiceState, so the call advances phases, grain state and the shared noise seed in place;
 * renderRun repeats that on its own copy of the state. Tests that switch the global
 * EngineMath::reference flag set it back to false before they end, so later tests run on the fast
 * path. Each fixture test first has the morph bank built through SetUp.
 */
#include "engine/voice/MorphLayers.h"
#include "engine/dsp/FastMath.h"
#include "engine/voice/MorphBank.h"
#include "processor/PresetData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace morphLayersTest
{

namespace
{

using namespace corvessa;

// Full-precision 2π in double, so the expected values can repeat the one-cycle fold and the glow's
// phase advance in the same precision.
constexpr double twoPi = 6.283185307179586476925286766559;

// Test-side label for each renderer; render and renderFrom turn it into the matching library call.
// The enumerator order does not set the iteration order: allLayers and morphLayers do.
enum class Layer
{
    core,
    harmonic,
    granular,
    texture,
    air,
    aura,
    glow,
    airTexture
};

// The "?" after the switch is reached only for a value outside the eight enumerators.
const char* nameOf (Layer layer)
{
    switch (layer)
    {
        case Layer::core:
            return "core";
        case Layer::harmonic:
            return "harmonic";
        case Layer::granular:
            return "granular";
        case Layer::texture:
            return "texture";
        case Layer::air:
            return "air";
        case Layer::aura:
            return "aura";
        case Layer::glow:
            return "harmonic glow";
        case Layer::airTexture:
            return "air texture";
    }
    return "?";
}

// All eight layers, for the checks that must hold for every renderer (fast against reference
// arithmetic, cached settings).
constexpr Layer allLayers[] = {Layer::core,    Layer::aura, Layer::harmonic, Layer::granular,
                               Layer::texture, Layer::air,  Layer::glow,     Layer::airTexture};
// The five layers the classic-engine test expects to fall silent; aura, glow and air texture are
// not part of that check.
constexpr Layer morphLayers[] = {Layer::core, Layer::harmonic, Layer::granular, Layer::texture, Layer::air};

// The voice fields the layers advance, at values a started voice can hold.
struct VoiceState
{
    // Slots as render maps them: 4 core, 5 harmonic, 0 and 6 aura, 1 glow, and 7 the aura's slow
    // motion angle, which core, harmonic, aura and glow all receive. Neither render nor renderFrom
    // passes slots 8 to 11, so they stay 0.
    std::array<double, 12> layerPhases{0.3, 1.1, 2.0, 2.9, 0.7, 4.0, 5.1, 1.9, 0.0, 0.0, 0.0, 0.0};
    // Slot 0 is the phase given to both air and air texture; no layer is passed slot 1.
    std::array<double, 2> auxPhases{1.3, 2.2};
    // Slots 4 and 5 go to texture, 6 and 7 to air, and 0, 2 and 3 to air texture; no layer is
    // passed slot 1.
    std::array<float, 8> auxState{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // The texture layer's phase; the phase-folding test expects it inside 0..2π after one sample.
    double auxPhase3 = 0.8;
    // Granular clock in [0, 1): when it crosses 0.5 grain B draws, and when it wraps grain A takes
    // over B's values.
    double auxPosition = 0.37;
    // Random start values for grain A (index 0) and grain B (index 1). They are different so that
    // a handover can be seen.
    std::array<float, 2> auxRandom{0.25f, 0.8f};
    // Bank position per grain, with the same A/B split as auxRandom.
    std::array<float, 2> fluxSpread{0.3f, 0.65f};
    // One xorshift state shared by granular, texture, air and air texture. The noise test expects
    // one step per sample from the three noise layers; the grain test expects two steps when grain
    // B draws.
    std::uint32_t noiseSeed = 123456789u;

    // Ties every member by const reference, so operator== compares all of them. A field added to
    // the struct but not to this tie would be missed by the state-freeze and cached-settings
    // comparisons.
    auto fields() const
    {
        return std::tie (layerPhases, auxPhases, auxState, auxPhase3, auxPosition, auxRandom, fluxSpread, noiseSeed);
    }
    bool operator== (const VoiceState& other) const { return fields() == other.fields(); }
};

// The three argument structs each from-scratch renderer takes, bundled so that a Change can edit
// any of them.
struct LayerInputs
{
    MorphLayerFrame frame;
    MorphLayerPatch patch;
    MorphLayerVoice voice;
};

using Change = std::function<void (LayerInputs&)>;

// Every frame and patch value at `level`, the followers full, a little drift.
LayerInputs uniformInputs (float level)
{
    // Default-constructed first, so fields not set below, such as frame.classic and
    // patch.auraCharacter, keep their defaults.
    LayerInputs s;
    auto& f = s.frame;
    f.flux = f.tide = f.hue = f.sway = f.dive = f.aura = f.mist = f.heat = f.glow = f.mistEnergy = level;
    auto& p = s.patch;
    p.auraAmount = p.auraMorph = p.harmonicGlowAmount = p.harmonicTilt = p.airTextureAmount = p.airTextureColor = level;
    p.env2Amount = p.env3Amount = p.internalMotion1 = p.internalMotion2 = p.internalMotion3 = p.slowDriftAmount = level;
    // auraRate is fixed rather than tied to level, so even uniformInputs(0) leaves the aura's
    // motion rate set.
    p.auraRate = 0.22f;
    auto& v = s.voice;
    // 440 Hz at 48 kHz. Tests that need another pitch or rate overwrite these after the call.
    v.currentFrequency = 440.0;
    v.sampleRate = 48000.0;
    v.driftScaled = 0.12f;
    v.randomPhaseOffset = 0.7f;
    v.slowDrift = -0.4f;
    // variationC is 0.1, not 0. auraLayerAmount takes it as a term, so the amount checks reset it
    // before reading.
    v.variationC = 0.1f;
    v.variationD = 0.05f;
    // Both followers fully open. The level test closes them to 0 case by case and compares the
    // closed run with the open one.
    v.brightnessFollower = 1.0f;
    v.auraFollower = 1.0f;
    return s;
}

// The state is taken by reference, so each call advances the slots it passes, and successive calls
// on one state continue the same sound.
float render (Layer layer, const LayerInputs& s, VoiceState& v)
{
    auto& lp = v.layerPhases;
    switch (layer)
    {
        case Layer::core:
            return renderMorphWavetableCore (s.frame, s.patch, s.voice, lp[4], lp[7]);
        case Layer::harmonic:
            return renderMorphHarmonicLayer (s.frame, s.patch, s.voice, lp[5], lp[7]);
        case Layer::granular:
            return renderMorphGranularLayer (s.frame, s.patch, s.voice, v.auxPosition, v.auxRandom[0], v.auxRandom[1],
                                             v.fluxSpread[0], v.fluxSpread[1], v.noiseSeed);
        case Layer::texture:
            return renderMorphTextureLayer (s.frame, s.patch, s.voice, v.auxState[4], v.auxState[5], v.auxPhase3,
                                            v.noiseSeed);
        case Layer::air:
            return renderMorphAirLayer (s.frame, s.patch, s.voice, v.auxState[6], v.auxState[7], v.auxPhases[0],
                                        v.noiseSeed);
        case Layer::aura:
            return renderHiddenWavetableAura (s.frame, s.patch, s.voice, lp[0], lp[6], lp[7]);
        case Layer::glow:
            return renderHiddenHarmonicGlow (s.frame, s.patch, s.voice, lp[1], lp[7]);
        case Layer::airTexture:
            return renderAirTextureLayer (s.frame, s.patch, s.voice, v.auxState[2], v.auxState[3], v.auxState[0],
                                          v.auxPhases[0], v.noiseSeed);
    }
    // Reached only for a value outside the enumerators.
    return 0.0f;
}

// The state is taken by value, so every run starts from its own copy (a default VoiceState unless
// one is given). Two runs with equal inputs therefore begin identically, which the ratio and
// fast-against-reference comparisons rely on.
std::vector<float> renderRun (Layer layer, const LayerInputs& s, int samples, VoiceState state = {})
{
    std::vector<float> out (static_cast<size_t> (samples));
    for (auto& sample : out)
        sample = render (layer, s, state);
    return out;
}

// Sets every term of a layer's amount to zero, leaving its other inputs alone.
void silenceAmount (Layer layer, LayerInputs& s)
{
    auto& f = s.frame;
    auto& p = s.patch;
    // The threshold and level tests treat each list as a layer's whole amount. If an amount
    // formula gains a term, the matching list must gain it too, or those tests no longer isolate a
    // single term. A field can sit in several lists: flux is zeroed for six layers.
    switch (layer)
    {
        case Layer::core:
            f.flux = f.sway = p.auraMorph = p.internalMotion2 = p.harmonicGlowAmount = 0.0f;
            break;
        case Layer::harmonic:
            f.flux = f.hue = f.dive = p.harmonicGlowAmount = p.internalMotion1 = 0.0f;
            break;
        case Layer::granular:
            p.auraMorph = f.aura = f.flux = f.sway = f.mist = 0.0f;
            break;
        case Layer::texture:
            p.internalMotion3 = p.airTextureAmount = f.dive = f.mist = f.sway = 0.0f;
            break;
        case Layer::air:
            p.env2Amount = p.airTextureColor = f.sway = f.mist = f.aura = 0.0f;
            break;
        case Layer::aura:
            p.auraAmount = f.flux = f.mist = f.glow = 0.0f;
            s.voice.variationC = 0.0f;
            break;
        case Layer::glow:
            p.harmonicGlowAmount = f.flux = f.mist = f.glow = 0.0f;
            break;
        case Layer::airTexture:
            f.mistEnergy = p.airTextureAmount = f.mist = f.flux = f.glow = 0.0f;
            break;
    }
}

// SetUp builds the morph bank before each fixture test body, whichever test runs first. The patch
// test at the end uses plain TEST and skips it.
class MorphLayersTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureMorphBankBuilt(); }
};

// Every input is at full level with classic set. Each of the five morph layers must return exactly
// 0 for 64 samples and leave every VoiceState field as constructed, so no phase, grain or seed may
// advance.
TEST_F (MorphLayersTest, ClassicEngineSilencesEveryMorphLayerAndFreezesItsState)
{
    auto s = uniformInputs (1.0f);
    s.frame.classic = true;

    for (const auto layer : morphLayers)
    {
        VoiceState state;
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (render (layer, s, state), 0.0f) << nameOf (layer);
        EXPECT_TRUE (state == VoiceState{}) << nameOf (layer);
    }
}

TEST_F (MorphLayersTest, AmountAtThresholdSilencesTheLayerAndJustAboveItSounds)
{
    // For each layer, every amount term at 0 but one, which is set to 0 or to exactly
    // the threshold (silent, state still) and then just above it.
    struct Case
    {
        Layer layer;
        Change silent;
        Change sounding;
    };
    // For aura and glow the silent value 0.0005 is the cut-off itself, so an amount of exactly
    // 0.0005 must stay silent and 0.0006 must sound. The other six are checked at 0 against 0.01.
    const Case cases[] = {
        {Layer::core, [] (LayerInputs& s) { s.patch.auraMorph = 0.0f; },
         [] (LayerInputs& s) { s.patch.auraMorph = 0.01f; }},
        {Layer::harmonic, [] (LayerInputs& s) { s.frame.dive = 0.0f; }, [] (LayerInputs& s) { s.frame.dive = 0.01f; }},
        {Layer::granular, [] (LayerInputs& s) { s.frame.flux = 0.0f; }, [] (LayerInputs& s) { s.frame.flux = 0.01f; }},
        {Layer::texture, [] (LayerInputs& s) { s.patch.airTextureAmount = 0.0f; },
         [] (LayerInputs& s) { s.patch.airTextureAmount = 0.01f; }},
        {Layer::air, [] (LayerInputs& s) { s.patch.airTextureColor = 0.0f; },
         [] (LayerInputs& s) { s.patch.airTextureColor = 0.01f; }},
        {Layer::aura, [] (LayerInputs& s) { s.patch.auraAmount = 0.0005f; },
         [] (LayerInputs& s) { s.patch.auraAmount = 0.0006f; }},
        {Layer::glow, [] (LayerInputs& s) { s.patch.harmonicGlowAmount = 0.0005f; },
         [] (LayerInputs& s) { s.patch.harmonicGlowAmount = 0.0006f; }},
        {Layer::airTexture, [] (LayerInputs& s) { s.patch.airTextureAmount = 0.0f; },
         [] (LayerInputs& s) { s.patch.airTextureAmount = 0.01f; }},
    };

    for (const auto& c : cases)
    {
        // Every other input is at 0.6. The case's change runs after silenceAmount, so its term is
        // the only non-zero part of the amount.
        auto off = uniformInputs (0.6f);
        silenceAmount (c.layer, off);
        c.silent (off);
        VoiceState state;
        // The 64 silent samples must also leave the state equal to a fresh one.
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (render (c.layer, off, state), 0.0f) << nameOf (c.layer);
        EXPECT_TRUE (state == VoiceState{}) << nameOf (c.layer) << " moved while silent";

        auto on = uniformInputs (0.6f);
        silenceAmount (c.layer, on);
        c.sounding (on);
        float peak = 0.0f;
        // One non-zero sample anywhere in the 2048 is enough to pass.
        for (const float sample : renderRun (c.layer, on, 2048))
            peak = std::max (peak, std::abs (sample));
        EXPECT_GT (peak, 0.0f) << nameOf (c.layer) << " stays silent above the threshold";
    }
}

TEST_F (MorphLayersTest, AmountsFollowTheirFormulas)
{
    struct Case
    {
        const char* what;
        std::function<float (const LayerInputs&)> amount;
        Change change;
        float expected;
    };
    const auto core = [] (const LayerInputs& s) { return coreLayerAmount (s.frame, s.patch); };
    const auto granular = [] (const LayerInputs& s) { return granularLayerAmount (s.frame, s.patch); };
    const auto aura = [] (const LayerInputs& s) { return auraLayerAmount (s.frame, s.patch, s.voice.variationC); };
    // Cases that assign uniformInputs(1.0f) also put variationC back to 0.1. Only the aura case
    // reads it, and there the sum is clamped to 1 anyway.
    const Case cases[] = {
        {"core, flux alone", core, [] (LayerInputs& s) { s.frame.flux = 1.0f; }, 0.34f},
        {"core, every term full", core, [] (LayerInputs& s) { s = uniformInputs (1.0f); }, 1.0f},
        {"harmonic, every term full", [] (const LayerInputs& s) { return harmonicLayerAmount (s.frame, s.patch); },
         [] (LayerInputs& s) { s = uniformInputs (1.0f); }, 0.96f},
        {"granular, sway at the knee", granular, [] (LayerInputs& s) { s.frame.sway = 0.45f; }, 0.099f},
        {"granular, sway past the knee counts a fifth", granular, [] (LayerInputs& s) { s.frame.sway = 0.95f; },
         0.121f},
        {"texture, every term full", [] (const LayerInputs& s) { return textureLayerAmount (s.frame, s.patch); },
         [] (LayerInputs& s) { s = uniformInputs (1.0f); }, 0.94f},
        {"air, every term full", [] (const LayerInputs& s) { return airLayerAmount (s.frame, s.patch); },
         [] (LayerInputs& s) { s = uniformInputs (1.0f); }, 0.88f},
        {"aura, variation pulls below zero", aura,
         [] (LayerInputs& s)
         {
             // The negative variation outweighs the 0.05 amount. The expected 0 shows the result
             // is clamped at zero rather than left negative.
             s.patch.auraAmount = 0.05f;
             s.voice.variationC = -1.0f;
         },
         0.0f},
        {"aura, limited to 1", aura, [] (LayerInputs& s) { s = uniformInputs (1.0f); }, 1.0f},
        {"harmonic glow, glow alone", [] (const LayerInputs& s) { return harmonicGlowLayerAmount (s.frame, s.patch); },
         [] (LayerInputs& s) { s.frame.glow = 1.0f; }, 0.34f},
        {"air texture, mist energy alone",
         [] (const LayerInputs& s) { return airTextureLayerAmount (s.frame, s.patch); },
         [] (LayerInputs& s) { s.frame.mistEnergy = 1.0f; }, 0.55f},
    };

    for (const auto& c : cases)
    {
        auto s = uniformInputs (0.0f);
        // Needed because uniformInputs leaves variationC at 0.1, which would add to every aura
        // amount.
        s.voice.variationC = 0.0f;
        c.change (s);
        // The 1e-6 tolerance leaves room only for float rounding of the weighted sums.
        EXPECT_NEAR (c.amount (s), c.expected, 1.0e-6f) << c.what;
    }
}

TEST_F (MorphLayersTest, LevelScalesWithAmountAndFollower)
{
    // Each change touches only a factor of the output, so the whole run scales by
    // the ratio of that factor, sample by sample.
    struct Case
    {
        Layer layer;
        const char* what;
        Change from;
        Change to;
        double ratio;
        bool onlyTermOfAmount = true; // the other terms of the layer's amount are set to 0
    };
    // In the amount cases the one live term changes, so a layer linear in its amount scales by the
    // ratio of the two values: core's auraMorph going 0.2 → 0.6 gives 3.
    const Case cases[] = {
        {Layer::core, "auraMorph", [] (LayerInputs& s) { s.patch.auraMorph = 0.2f; },
         [] (LayerInputs& s) { s.patch.auraMorph = 0.6f; }, 3.0},
        {Layer::harmonic, "dive", [] (LayerInputs& s) { s.frame.dive = 0.5f; },
         [] (LayerInputs& s) { s.frame.dive = 1.0f; }, 2.0},
        {Layer::granular, "auraMorph", [] (LayerInputs& s) { s.patch.auraMorph = 0.5f; },
         [] (LayerInputs& s) { s.patch.auraMorph = 1.0f; }, 2.0},
        {Layer::texture, "airTextureAmount", [] (LayerInputs& s) { s.patch.airTextureAmount = 0.5f; },
         [] (LayerInputs& s) { s.patch.airTextureAmount = 1.0f; }, 2.0},
        {Layer::air, "airTextureColor", [] (LayerInputs& s) { s.patch.airTextureColor = 0.5f; },
         [] (LayerInputs& s) { s.patch.airTextureColor = 1.0f; }, 2.0},
        {Layer::aura, "auraAmount", [] (LayerInputs& s) { s.patch.auraAmount = 0.2f; },
         [] (LayerInputs& s) { s.patch.auraAmount = 0.4f; }, 2.0},
        {Layer::glow, "harmonicGlowAmount", [] (LayerInputs& s) { s.patch.harmonicGlowAmount = 0.2f; },
         [] (LayerInputs& s) { s.patch.harmonicGlowAmount = 0.4f; }, 2.0},
        {Layer::airTexture, "airTextureAmount", [] (LayerInputs& s) { s.patch.airTextureAmount = 0.5f; },
         [] (LayerInputs& s) { s.patch.airTextureAmount = 1.0f; }, 2.0},
        // Followers, with the envelope amounts at 0: closed to open.
        {Layer::harmonic, "aura follower", [] (LayerInputs& s) { s.voice.auraFollower = 0.0f; },
         [] (LayerInputs& s) { s.voice.auraFollower = 1.0f; }, 0.62 / 0.2, false},
        {Layer::granular, "brightness follower", [] (LayerInputs& s) { s.voice.brightnessFollower = 0.0f; },
         [] (LayerInputs& s) { s.voice.brightnessFollower = 1.0f; }, 0.48 / 0.16, false},
        {Layer::air, "brightness follower", [] (LayerInputs& s) { s.voice.brightnessFollower = 0.0f; },
         [] (LayerInputs& s) { s.voice.brightnessFollower = 1.0f; }, 0.58 / 0.18, false},
        {Layer::aura, "aura follower", [] (LayerInputs& s) { s.voice.auraFollower = 0.0f; },
         [] (LayerInputs& s) { s.voice.auraFollower = 1.0f; }, 0.64 / 0.16, false},
        {Layer::glow, "aura follower", [] (LayerInputs& s) { s.voice.auraFollower = 0.0f; },
         [] (LayerInputs& s) { s.voice.auraFollower = 1.0f; }, 0.66 / 0.1, false},
        {Layer::airTexture, "brightness follower", [] (LayerInputs& s) { s.voice.brightnessFollower = 0.0f; },
         [] (LayerInputs& s) { s.voice.brightnessFollower = 1.0f; }, 0.58 / 0.14, false},
    };

    for (const auto& c : cases)
    {
        auto base = uniformInputs (0.5f);
        if (c.onlyTermOfAmount)
            silenceAmount (c.layer, base);
        // The envelope amounts are zeroed so that each follower factor takes the plain linear form
        // whose two ends give the listed ratios.
        base.patch.env2Amount = base.patch.env3Amount = 0.0f;
        auto from = base;
        c.from (from);
        auto to = base;
        c.to (to);

        // Both runs start from a default state through renderRun's copy, so phases and noise match
        // sample for sample and only the level can differ.
        const auto quiet = renderRun (c.layer, from, 3000);
        const auto loud = renderRun (c.layer, to, 3000);
        double peak = 0.0;
        for (size_t i = 0; i < quiet.size(); ++i)
        {
            peak = std::max (peak, std::abs (static_cast<double> (loud[i])));
            // Mixed tolerance: 1e-7 absolute near zero crossings, plus 1e-4 relative elsewhere.
            ASSERT_NEAR (loud[i], c.ratio * quiet[i], 1.0e-7 + 1.0e-4 * std::abs (loud[i]))
                << nameOf (c.layer) << " with " << c.what << " at sample " << i;
        }
        // Guards against a pass in which both runs are silent.
        EXPECT_GT (peak, 0.0) << nameOf (c.layer) << " with " << c.what;
    }
}

TEST_F (MorphLayersTest, OutputsStayFiniteAndWithinTheirBoundsEverywhere)
{
    // Largest magnitude each layer can reach with every input in range, from the
    // products of its factors' maxima.
    const std::pair<Layer, float> bounds[] = {
        {Layer::core, 0.351f}, {Layer::harmonic, 0.2852f}, {Layer::granular, 0.5334f}, {Layer::texture, 0.448f},
        {Layer::air, 0.3103f}, {Layer::aura, 0.2205f},     {Layer::glow, 0.287f},      {Layer::airTexture, 0.0925f},
    };

    // 18 setups: two levels by three rates by three pitches. Level 1 pairs with the positive drift
    // extremes and auraCharacter 3; level 0.5 pairs with the negative ones and auraCharacter 7.
    std::vector<LayerInputs> setups;
    for (const float level : {1.0f, 0.5f})
        for (const double sampleRate : {22050.0, 44100.0, 192000.0})
            for (const double frequency : {20.0, 440.0, 9000.0})
            {
                auto s = uniformInputs (level);
                s.voice.sampleRate = sampleRate;
                s.voice.currentFrequency = frequency;
                s.voice.driftScaled = level == 1.0f ? 0.3f : -0.3f;
                s.voice.slowDrift = level == 1.0f ? 1.0f : -1.0f;
                s.patch.auraCharacter = level == 1.0f ? 3 : 7;
                setups.push_back (s);
            }

    for (const auto& [layer, bound] : bounds)
        for (const auto& s : setups)
        {
            float peak = 0.0f;
            for (const float sample : renderRun (layer, s, 4096))
            {
                ASSERT_TRUE (std::isfinite (sample)) << nameOf (layer);
                peak = std::max (peak, std::abs (sample));
            }
            EXPECT_LE (peak, bound) << nameOf (layer) << " at " << s.voice.currentFrequency << " Hz, sr "
                                    << s.voice.sampleRate;
            // The harmonic layer's lowest partial sits at 0.75 + 0.35 hue + 0.22 flux times the
            // pitch: when even that reaches half the sample rate, every partial has faded out.
            const auto lowestPartial = (0.75 + 0.35 * s.frame.hue + 0.22 * s.frame.flux) * s.voice.currentFrequency;
            // Worked: at level 1, hue and flux are 1, so the lowest partial is 1.32 × 9000 = 11880
            // Hz. That is above 11025 at 22050 Hz, so the harmonic layer must be exactly silent
            // there. At level 0.5 it is 1.035 × 9000 = 9315 Hz, and the layer must sound.
            if (layer == Layer::harmonic && lowestPartial >= 0.5 * s.voice.sampleRate)
                EXPECT_EQ (peak, 0.0f) << "harmonic above half the sample rate at " << s.voice.currentFrequency
                                       << " Hz, sr " << s.voice.sampleRate;
            else
                EXPECT_GT (peak, 0.0f) << nameOf (layer) << " silent at " << s.voice.currentFrequency << " Hz, sr "
                                       << s.voice.sampleRate;
        }
}

TEST_F (MorphLayersTest, FastArithmeticFollowsTheLibraryForms)
{
    // Every layer through the fast and the library arithmetic from the same state:
    // low, middle and high notes (the harmonic layer's partial count changes), every
    // aura character, the drifts at both ends (the glow's phase offsets swing most).
    struct Restore
    {
        // The destructor resets the global flag even when an ASSERT leaves the test early, so
        // later tests do not inherit the reference path.
        ~Restore() { EngineMath::reference = false; }
    } restore;

    // 3 levels × 4 pitches × 4 characters = 48 setups, each run for 3000 samples through all eight
    // layers.
    for (const float level : {0.2f, 0.6f, 1.0f})
        for (const double frequency : {30.0, 440.0, 3000.0, 9000.0})
            for (int character = 0; character < 4; ++character)
            {
                auto s = uniformInputs (level);
                s.voice.currentFrequency = frequency;
                s.voice.driftScaled = level == 1.0f ? 0.3f : -0.3f;
                s.voice.slowDrift = level == 0.6f ? 1.0f : -1.0f;
                s.patch.auraCharacter = character;

                for (const auto layer : allLayers)
                {
                    // The reference run comes first, then the fast one. Each uses renderRun's
                    // fresh copy, so both start from the same state.
                    EngineMath::reference = true;
                    const auto reference = renderRun (layer, s, 3000);
                    EngineMath::reference = false;
                    const auto fast = renderRun (layer, s, 3000);
                    for (size_t i = 0; i < fast.size(); ++i)
                    {
                        // 2e-6 absolute at every sample, so any difference that builds up over the
                        // 3000 samples must also stay under it.
                        ASSERT_NEAR (fast[i], reference[i], 2.0e-6)
                            << nameOf (layer) << ", level " << level << ", " << frequency << " Hz, character "
                            << character << ", sample " << i;
                    }
                }
            }
}

TEST_F (MorphLayersTest, FourVoicesReadAtOnceAsOneByOne)
{
    // Four voices with their own pitch, drifts, followers and settings (each its
    // own frame), stepped one by one; their glow reads taken side by side
    // against the one-by-one reads, for every count of lanes. A silent voice in
    // the group reads 0.
    for (int count = 1; count <= 4; ++count)
        for (const bool withSilent : {false, true})
        {
            std::array<LayerInputs, 4> inputs;
            std::array<MorphLayerSettings, 4> settings;
            std::array<VoiceState, 4> states;
            for (size_t v = 0; v < 4; ++v)
            {
                // Levels 0.25, 0.45, 0.65 and 0.85 and pitches 55, 148.5, 242 and 335.5 Hz, so no
                // two lanes share inputs.
                inputs[v] = uniformInputs (0.25f + 0.2f * (float) v);
                inputs[v].voice.currentFrequency = 55.0 * (1.0 + 1.7 * (double) v);
                inputs[v].voice.variationC = -0.3f + 0.2f * (float) v;
                inputs[v].voice.auraFollower = 0.3f + 0.2f * (float) v;
                inputs[v].voice.driftScaled = 0.3f - 0.2f * (float) v;
                if (withSilent && v == 1)
                    silenceAmount (Layer::glow, inputs[v]);
                // Settings are built at 48 kHz, the sample rate uniformInputs gives every voice.
                settings[v] = makeMorphLayerSettings (inputs[v].frame, inputs[v].patch, 48000.0);
                states[v].layerPhases[0] += 0.9 * (double) v;
            }

            double worst = 0.0, peak = 0.0;
            for (int i = 0; i < 2000; ++i)
            {
                std::array<GlowStep, 4> glow;
                for (size_t v = 0; v < 4; ++v)
                {
                    auto& lp = states[v].layerPhases;
                    // Each voice's step is computed once and then read both ways, so any
                    // difference comes from the reads alone.
                    glow[v] = stepHiddenHarmonicGlow (settings[v], inputs[v].voice, lp[1], lp[7]);
                    lp[7] += 1.0e-4; // the aura's motion, which the glow reads
                }

                const GlowStep* glowSteps[4] = {&glow[0], &glow[1], &glow[2], &glow[3]};
                // Sentinel 9: a lane at or past count that still holds it after the group read was
                // not written.
                float glowValues[4] = {9.0f, 9.0f, 9.0f, 9.0f};
                readHiddenHarmonicGlow4 (glowSteps, count, glowValues);

                for (size_t v = 0; v < 4; ++v)
                {
                    if ((int) v >= count)
                    {
                        ASSERT_EQ (glowValues[v], 9.0f) << "lane " << v << " past the count was written";
                        continue;
                    }
                    const auto glowOne = readHiddenHarmonicGlow (glow[v]);
                    if (withSilent && v == 1)
                    {
                        // A silenced voice must read exactly 0 even among sounding lanes. It is
                        // still compared against its one-by-one read below.
                        ASSERT_EQ (glowValues[v], 0.0f);
                    }
                    worst = std::max (worst, (double) std::abs (glowValues[v] - glowOne));
                    peak = std::max (peak, (double) std::abs (glowOne));
                }
            }
            // The peak check stops an all-silent run from passing; the lane difference must stay
            // under 5e-7 for every count.
            EXPECT_GT (peak, 1.0e-3) << "silent";
            EXPECT_LT (worst, 5.0e-7) << count << " lanes" << (withSilent ? ", one silent" : "");
        }
}

// The harmonic glow worked sample by sample from its formula: amount
// o = clamp01(glowAmount + 0.2 a + 0.1 e + 0.34 f); the wander
// h2 = (0.04 + 0.04 h + 0.04 b) sin((0.34 + 0.22 im2) lp7 + 1.7 r4); the drifts
// t2 = clamp((0.55 + 0.45 sda) slowDrift + 0.85 l, -1, 1) and
// t3 = clamp01(0.26 e + 0.58 tilt + 0.1 b + 0.08 t2); partials 1, 2, 3, 5 and 7
// at their stated weights and offsets; the whole scaled by
// o ((0.56 + 0.3 env3) auraFollower + 0.1)(0.18 + 0.08 t3 + 0.06 f).
TEST_F (MorphLayersTest, HarmonicGlowFollowsItsStatedWeights)
{
    // The inputs get distinct values, so a weight applied to the wrong input shows up as a
    // mismatch.
    auto distinct = uniformInputs (0.5f);
    auto& f = distinct.frame;
    f.flux = 0.7f, f.tide = 0.2f, f.hue = 0.4f, f.sway = 0.9f, f.mist = 0.3f, f.glow = 0.55f;
    auto& p = distinct.patch;
    p.harmonicGlowAmount = 0.3f, p.harmonicTilt = 0.6f, p.env3Amount = 0.4f, p.internalMotion2 = 0.45f;
    p.slowDriftAmount = 0.25f;
    auto& v = distinct.voice;
    v.currentFrequency = 330.0, v.driftScaled = 0.12f, v.randomPhaseOffset = 0.7f, v.slowDrift = -0.4f;
    v.auraFollower = 0.8f;

    auto strong = distinct;
    // Hue 0 gives the first partial its largest weight, and the drifts push t2 past its clamp:
    // (0.55 + 0.45 × 0.25) × 0.9 + 0.85 × 0.5 ≈ 1.021, limited to 1. For distinct, t2 is 0.6625 ×
    // −0.4 + 0.102 = −0.163.
    strong.frame.hue = 0.0f, strong.frame.mist = 0.9f, strong.voice.slowDrift = 0.9f, strong.voice.driftScaled = 0.5f;

    for (const auto& inputs : {uniformInputs (0.5f), distinct, strong})
    {
        const auto& fr = inputs.frame;
        const auto& pa = inputs.patch;
        const auto& vo = inputs.voice;
        const float a = fr.flux, b = fr.tide, c = fr.hue, e = fr.mist, g = fr.glow, h = fr.sway, l = vo.driftScaled;

        VoiceState state;
        // Mirrors the glow's slot 1 from the same default start and is advanced below the same
        // way.
        auto phase = state.layerPhases[1];
        // Read once: the glow leaves slot 7 alone (the phase test lists slot 1 as its only slot),
        // so the wander term's angle stays constant here.
        const auto lp7 = state.layerPhases[7];
        float loudest = 0.0f;
        for (int n = 0; n < 400; ++n)
        {
            const auto value = render (Layer::glow, inputs, state);

            const auto o = juce::jlimit (0.0f, 1.0f, pa.harmonicGlowAmount + 0.2f * a + 0.1f * e + 0.34f * g);
            // One subtraction is enough because a step at 330 or 440 Hz over 48 kHz is a small
            // fraction of a cycle.
            phase += vo.currentFrequency * twoPi / vo.sampleRate;
            if (phase >= twoPi)
                phase -= twoPi;
            // The phase is narrowed to float before the partial multiples, so 2P up to 7P are
            // formed in float.
            const auto P = (float) phase;
            const auto h2 = (0.04f + 0.04f * h + 0.04f * b) *
                            (float) std::sin ((0.34 + 0.22 * pa.internalMotion2) * lp7 + 1.7 * vo.randomPhaseOffset);
            const auto t2 = juce::jlimit (-1.0f, 1.0f, (0.55f + 0.45f * pa.slowDriftAmount) * vo.slowDrift + 0.85f * l);
            const auto t3 = juce::jlimit (0.0f, 1.0f, 0.26f * e + 0.58f * pa.harmonicTilt + 0.1f * b + 0.08f * t2);
            const auto sum = std::sin (P) * (0.03f + 0.03f * (1.0f - c)) +
                             std::sin (2.0f * P + 0.12f + h2) * (0.24f - 0.06f * t3 + 0.04f * a) +
                             std::sin (3.0f * P + 0.58f - 0.8f * h2) * (0.16f + 0.08f * a + 0.2f * h2) +
                             std::sin (5.0f * P + 1.04f + 0.2f * t2) * (0.08f + 0.12f * e + 0.06f * t3) +
                             std::sin (7.0f * P + 1.77f - 0.14f * t2) * (0.01f + 0.04f * e + 0.02f * b);
            const auto expected =
                sum * o * ((0.56f + 0.3f * pa.env3Amount) * vo.auraFollower + 0.1f) * (0.18f + 0.08f * t3 + 0.06f * g);

            loudest = std::max (loudest, std::abs (expected));
            ASSERT_NEAR (value, expected, 2.0e-6f) << "sample " << n;
        }
        // Guards against the formula and the layer agreeing only because both are near zero.
        EXPECT_GT (loudest, 0.01f);
    }
}

TEST_F (MorphLayersTest, PhasesFoldIntoOneCycleAndTheSlowMotionAngleIntoItsSpanFromAnyStart)
{
    struct Step
    {
        double start, increment, expected;
    };
    // Worked: 1e4 is about 1591.55 cycles, so the fold removes 1591 whole cycles. 3 − 10 = −7
    // needs two cycles added and ends near 5.566. An increment of two cycles plus 1 folds to 1.
    const Step steps[] = {
        {6.0, 0.5, 6.5 - twoPi},
        {-0.1, 0.0, twoPi - 0.1},
        {0.0, 2.0 * twoPi + 1.0, 1.0},
        {3.0, -10.0, 3.0 - 10.0 + 2.0 * twoPi},
        {1.0e4, 0.0, 1.0e4 - 1591.0 * twoPi},
        {2.0, 0.25, 2.25},
    };
    for (const auto& step : steps)
    {
        double phase = step.start;
        // advancePhase both returns the folded phase and writes it back through the reference.
        EXPECT_NEAR (advancePhase (phase, step.increment), step.expected, 1.0e-9) << step.start;
        EXPECT_NEAR (phase, step.expected, 1.0e-9);
    }
    // Adding 2π to −1e−18 rounds to exactly 2π in double, the excluded upper end. The result must
    // still fall in [0, 2π).
    double tiny = -1.0e-18;
    advancePhase (tiny, 0.0);
    EXPECT_TRUE (tiny >= 0.0 && tiny < twoPi);

    // Each pitched layer's phases end inside 0..2pi after one sample from far outside
    // it (the aura's slow motion angle inside its own span); the phases it does not
    // own stay as they were.
    struct Owned
    {
        Layer layer;
        std::vector<size_t> layerPhases;
        bool auxPhase3;
    };
    // Granular, air and air texture are not listed, so their slots are not checked here.
    const Owned owners[] = {
        {Layer::core, {4}, false}, {Layer::harmonic, {5}, false}, {Layer::aura, {0, 6, 7}, false},
        {Layer::glow, {1}, false}, {Layer::texture, {}, true},
    };
    const auto inCycle = [] (double phase) { return phase >= 0.0 && phase < twoPi; };
    // Starts far below zero, far past one cycle, and just past the aura's span (slowMotionSpan,
    // from the library).
    for (const double start : {-50.3, 1.0e4 + 0.3, slowMotionSpan + 0.3})
        for (const auto& owner : owners)
        {
            VoiceState state;
            state.layerPhases.fill (start);
            state.auxPhase3 = start;
            // A single sample, from inputs at 0.6.
            render (owner.layer, uniformInputs (0.6f), state);
            for (size_t i = 0; i < state.layerPhases.size(); ++i)
            {
                const bool owned =
                    std::find (owner.layerPhases.begin(), owner.layerPhases.end(), i) != owner.layerPhases.end();
                // Slot 7 folds into [0, slowMotionSpan) rather than one cycle, and a start inside
                // the span must also have moved forward.
                if (owned && i == 7)
                    EXPECT_TRUE (state.layerPhases[i] >= 0.0 && state.layerPhases[i] < slowMotionSpan &&
                                 (start < 0.0 || start > slowMotionSpan || state.layerPhases[i] > start))
                        << "aura motion angle";
                else if (owned)
                    EXPECT_TRUE (inCycle (state.layerPhases[i])) << nameOf (owner.layer) << " phase " << i;
                else
                    EXPECT_EQ (state.layerPhases[i], start) << nameOf (owner.layer) << " phase " << i;
            }
            EXPECT_TRUE (owner.auxPhase3 ? inCycle (state.auxPhase3) : state.auxPhase3 == start)
                << nameOf (owner.layer) << " texture phase";
        }
}

// The aura's slow motion angle is read by the core, harmonic and glow layers at
// fractions of itself. Where the angle comes round, those readings run on: held
// at a near-still pitch, so that only the motion moves them, the layers change
// by no more from one sample to the next there than anywhere else. At the end
// of the angle's span the harmonic layer, which reads it in hundredths only,
// runs on as well.
TEST_F (MorphLayersTest, SlowMotionReadingsRunOnWhereTheirAngleComesRound)
{
    auto s = uniformInputs (0.6f);
    s.patch.auraRate = 0.45f; // the quickest motion
    // A near-zero pitch barely turns the layer's own phase, so the change from one sample to the
    // next comes from the motion angle.
    s.voice.currentFrequency = 1.0e-3;
    const double step = twoPi * 0.45 * 1.25 / 48000.0; // more than one sample's motion

    struct Case
    {
        Layer reader;
        double foldAt;
    };
    const Case cases[] = {
        {Layer::core, twoPi}, {Layer::harmonic, twoPi}, {Layer::glow, twoPi}, {Layer::harmonic, slowMotionSpan}};

    for (const bool reference : {false, true})
        for (const auto& c : cases)
        {
            EngineMath::reference = reference;
            VoiceState state;
            // Each sample moves the angle less than step, so the fold comes no earlier than sample
            // 200, after the 150-sample quiet window.
            state.layerPhases[7] = c.foldAt - 200.0 * step;

            float previous = 0.0f, largestStep = 0.0f, quietStep = 0.0f;
            for (int i = 0; i < 400; ++i)
            {
                // The aura advances slot 7 first; the reader then sees the moved angle within the
                // same sample.
                render (Layer::aura, s, state); // moves the angle on
                const auto value = render (c.reader, s, state);
                // The angle comes round near sample 200; the first 150 show the motion alone.
                auto& largest = i < 150 ? quietStep : largestStep;
                if (i > 0)
                    largest = std::max (largest, std::abs (value - previous));
                previous = value;
            }
            EngineMath::reference = false;

            SCOPED_TRACE (::testing::Message()
                          << nameOf (c.reader) << " at " << c.foldAt << (reference ? ", reference" : ""));
            EXPECT_GT (quietStep, 0.0f); // the motion does move the layer
            // The largest jump around the fold may be at most four times the largest step of the
            // quiet stretch, plus 1e-6 for float noise.
            EXPECT_LT (largestStep, 4.0f * quietStep + 1.0e-6f);
        }
}

// Magnitude of the component at `hertz` (an exact bin of the run's length).
double componentAt (const std::vector<float>& signal, double hertz, double sampleRate)
{
    // A single DFT bin divided by the length: a sine of amplitude A at an exact bin gives about
    // A/2. With a run of sampleRate samples (one second), every whole hertz is an exact bin.
    std::complex<double> sum;
    const double step = twoPi * hertz / sampleRate;
    for (size_t n = 0; n < signal.size(); ++n)
        sum += static_cast<double> (signal[n]) * std::polar (1.0, -step * static_cast<double> (n));
    return std::abs (sum) / static_cast<double> (signal.size());
}

TEST_F (MorphLayersTest, PitchedLayersSoundAtTheirRatioOfTheVoicePitch)
{
    // At 240 Hz, the lowest clear component of each pitched layer, on a 30 Hz grid.
    constexpr double pitch = 240.0;
    constexpr double sampleRate = 48000.0;
    struct Case
    {
        Layer layer;
        const char* what;
        Change change;
        double lowest;
    };
    const auto character = [] (int k)
    {
        return [k] (LayerInputs& s)
        {
            s.patch.auraCharacter = k;
            s.patch.auraMorph = 0.0f; // no bending: exact ratios
        };
    };
    const Case cases[] = {
        {Layer::core, "half the pitch with hue and mist down",
         [] (LayerInputs& s) { s.frame.hue = s.frame.mist = 0.0f; }, 0.5 * pitch},
        {Layer::harmonic, "three quarters with hue and flux down",
         [] (LayerInputs& s) { s.frame.hue = s.frame.flux = 0.0f; }, 0.75 * pitch},
        {Layer::aura, "Octave Halo", character (0), pitch},
        {Layer::aura, "Subharmonic Veil", character (1), 0.5 * pitch},
        {Layer::aura, "Third Prism", character (2), 1.25 * pitch},
        {Layer::aura, "Fifth Radiance", character (3), 1.5 * pitch},
        {Layer::glow, "the pitch itself", [] (LayerInputs&) {}, pitch},
    };

    for (const auto& c : cases)
    {
        auto s = uniformInputs (0.5f);
        s.voice.currentFrequency = pitch;
        s.voice.sampleRate = sampleRate;
        s.voice.driftScaled = 0.0f;
        s.voice.slowDrift = 0.0f;
        s.frame.glow = 0.5f; // a glow amount far from any pitch: the aura must not take it for one
        c.change (s);
        const auto signal = renderRun (c.layer, s, static_cast<int> (sampleRate));

        std::vector<double> magnitudes;
        // Bins at 30, 60, ..., 720 Hz, up to three times the pitch.
        for (int k = 1; k <= 24; ++k)
            magnitudes.push_back (componentAt (signal, 30.0 * k, sampleRate));
        const double strongest = *std::max_element (magnitudes.begin(), magnitudes.end());
        ASSERT_GT (strongest, 1.0e-4) << nameOf (c.layer) << ", " << c.what;
        // The lowest bin that reaches a tenth of the strongest counts as the layer's pitch. The
        // loop stops at or before the strongest bin, since that bin passes the test. Example:
        // Third Prism expects 1.25 × 240 = 300 Hz, which is index 9, read as 30 × 10.
        size_t lowest = 0;
        while (magnitudes[lowest] < 0.1 * strongest)
            ++lowest;
        EXPECT_DOUBLE_EQ (30.0 * static_cast<double> (lowest + 1), c.lowest) << nameOf (c.layer) << ", " << c.what;
    }
}

// One step of the voice noise generator.
std::uint32_t xorshift (std::uint32_t x)
{
    // Shifts of 13, 17 and 5 on a 32-bit unsigned value, with the high bits of each left shift
    // dropped. A zero input stays zero.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Maps the low 24 bits onto [−1, 1]: 0 gives −1, and 0xFFFFFF (16777215) gives 16777215 /
// 8388607.5 − 1 = 1.
float bipolar (std::uint32_t x) { return static_cast<float> (x & 0xFFFFFFu) / 8388607.5f - 1.0f; }

TEST_F (MorphLayersTest, NoiseLayersTakeOneVoiceDrawPerSample)
{
    for (const auto layer : {Layer::texture, Layer::air, Layer::airTexture})
    {
        VoiceState state;
        // One sample must move the seed by exactly one xorshift step, no more and no fewer.
        const auto seed = state.noiseSeed;
        render (layer, uniformInputs (0.6f), state);
        EXPECT_EQ (state.noiseSeed, xorshift (seed)) << nameOf (layer);
    }
}

// Each grain changes only where its own window is silent: grain B draws a new
// start and bank position when the clock passes its half, grain A takes over
// grain B's at the wrap; nothing changes in between.
TEST_F (MorphLayersTest, GrainsDrawAtTheHalfAndHandOverAtTheWrap)
{
    auto s = uniformInputs (0.6f);
    const VoiceState initial;

    struct Case
    {
        double start;
        bool draws, handsOver;
    };
    // 0.3 crosses nothing. 0.49999 crosses the half, so B draws. 0.99999 wraps, so A takes B's
    // values. 5.99999 starts far out and must still fold into [0, 1) and hand over.
    for (const auto& c :
         {Case{0.3, false, false}, Case{0.49999, true, false}, Case{0.99999, false, true}, Case{5.99999, false, true}})
    {
        VoiceState v;
        v.auxPosition = c.start;
        render (Layer::granular, s, v);
        EXPECT_GE (v.auxPosition, 0.0) << c.start;
        EXPECT_LT (v.auxPosition, 1.0) << c.start;

        // After a wrap, grain A holds B's old values; otherwise A keeps its own.
        EXPECT_EQ (v.auxRandom[0], c.handsOver ? initial.auxRandom[1] : initial.auxRandom[0]) << c.start;
        EXPECT_EQ (v.fluxSpread[0], c.handsOver ? initial.fluxSpread[1] : initial.fluxSpread[0]) << c.start;
        if (!c.draws)
        {
            EXPECT_EQ (v.noiseSeed, initial.noiseSeed) << c.start;
            EXPECT_EQ (v.auxRandom[1], initial.auxRandom[1]) << c.start;
            EXPECT_EQ (v.fluxSpread[1], initial.fluxSpread[1]) << c.start;
            continue;
        }
        // A draw takes two steps: the first gives auxRandom[1], rescaled into [0, 1]; the second
        // gives the spread that moves fluxSpread[1].
        const auto first = xorshift (initial.noiseSeed);
        const auto second = xorshift (first);
        EXPECT_EQ (v.noiseSeed, second);
        EXPECT_FLOAT_EQ (v.auxRandom[1], 0.5f * bipolar (first) + 0.5f);
        // With every input at 0.6, the centre is 0.348 + 0.096 + 0.072 = 0.516. The draw moves it
        // by up to ±0.22, and the result is clamped to [0, 1].
        EXPECT_FLOAT_EQ (
            v.fluxSpread[1],
            std::clamp (0.58f * 0.6f + 0.16f * 0.6f + 0.12f * 0.6f + 0.22f * bipolar (second), 0.0f, 1.0f));
    }
}

// A new grain is heard as a tick when it starts under an open window. Over
// many grain starts (fast grains, with and without the smear) the largest
// sample-to-sample step where a grain starts is no larger than the steps the
// grains make anywhere else.
TEST_F (MorphLayersTest, GrainStartsLeaveNoStepInTheOutput)
{
    for (const bool reference : {false, true})
        for (const float smearing : {0.0f, 1.0f})
        {
            EngineMath::reference = reference;
            auto s = uniformInputs (0.6f);
            s.frame.sway = 1.0f; // about 9 grains a second
            s.frame.tide = 1.0f;
            s.patch.internalMotion2 = smearing; // with the hue and mist: the smear on or off
            s.frame.hue = s.frame.mist = smearing > 0.0f ? 0.8f : 0.0f;
            VoiceState v;
            // The first sample is taken outside the loop so that every step inside has a
            // predecessor.
            float previous = render (Layer::granular, s, v);
            double previousPosition = v.auxPosition;
            float stepAtStarts = 0.0f, stepElsewhere = 0.0f;
            int starts = 0;
            // 96000 samples is two seconds at 48 kHz. Counting both half crossings and wraps, that
            // is around 36 starts at about 9 grains a second, well over the 20 required.
            for (int i = 0; i < 96000; ++i)
            {
                const auto value = render (Layer::granular, s, v);
                const auto step = std::abs (value - previous);
                // A start is either a wrap (the clock falls) or a crossing of 0.5, where grain B
                // draws.
                const bool start = v.auxPosition < previousPosition || (previousPosition < 0.5 && v.auxPosition >= 0.5);
                starts += start ? 1 : 0;
                (start ? stepAtStarts : stepElsewhere) = std::max (start ? stepAtStarts : stepElsewhere, step);
                previous = value;
                previousPosition = v.auxPosition;
            }
            EngineMath::reference = false;
            const auto name = std::string (reference ? "reference" : "fast") + (smearing > 0.0f ? ", smeared" : "");
            // Writes both largest steps into the test report, so the margin can be seen when the
            // ratio is close.
            RecordProperty (name + ": largest step at grain starts", std::to_string (stepAtStarts));
            RecordProperty (name + ": largest step elsewhere", std::to_string (stepElsewhere));
            ASSERT_GT (starts, 20);
            ASSERT_GT (stepElsewhere, 0.0f);
            // The step at starts may exceed the largest step elsewhere by at most half again.
            EXPECT_LE (stepAtStarts, 1.5f * stepElsewhere)
                << (reference ? "reference" : "fast") << ", smear " << smearing << ": step at grain starts "
                << stepAtStarts << ", elsewhere at most " << stepElsewhere;
        }
}

// Sines summed at multiples of the pitch fade out as they reach half the
// sample rate instead of folding back down: nothing is left at the place the
// fold would put them, against the strongest partial that stays.
TEST_F (MorphLayersTest, PartialsReachingHalfTheSampleRateFadeInsteadOfFolding)
{
    constexpr double sampleRate = 48000.0;
    struct Case
    {
        Layer layer;
        const char* what;
        double pitch;
        Change change;
        double heard, folded; // a partial that stays; where the one past half the rate would land
    };
    // MIDI note 124, 55 semitones above A440, is about 10.55 kHz. Its second partial at 2.64 ×
    // pitch (about 27.85 kHz) lies past 24 kHz and would fold to about 20.15 kHz.
    const double note124 = 440.0 * std::exp2 (55.0 / 12.0);
    // The glow's seventh partial at 24640 Hz would fold to 23360 Hz. The aura's saw at half of
    // 13000 Hz has a fourth partial at 26000 Hz, which would fold to 22000 Hz.
    const Case cases[] = {
        {Layer::harmonic, "note 124, hue and flux full: the second partial", note124,
         [] (LayerInputs& s) { s.frame.hue = s.frame.flux = 1.0f; }, 1.32 * note124, sampleRate - 2.64 * note124},
        {Layer::glow, "the seventh partial above 3.43 kHz", 3520.0, [] (LayerInputs&) {}, 2.0 * 3520.0,
         sampleRate - 7.0 * 3520.0},
        {Layer::aura, "Subharmonic Veil: the saw's fourth partial", 13000.0,
         [] (LayerInputs& s)
         {
             s.patch.auraCharacter = 1;
             s.patch.auraMorph = 0.0f;
         },
         13000.0, sampleRate - 2.0 * 13000.0},
    };

    for (const bool reference : {false, true})
        for (const auto& c : cases)
        {
            EngineMath::reference = reference;
            auto s = uniformInputs (0.5f);
            s.voice.currentFrequency = c.pitch;
            s.voice.sampleRate = sampleRate;
            s.voice.driftScaled = 0.0f;
            s.voice.slowDrift = 0.0f;
            c.change (s);
            // One second of samples, so each tested frequency is an exact bin for componentAt.
            const auto signal = renderRun (c.layer, s, static_cast<int> (sampleRate));
            EngineMath::reference = false;

            const auto heard = componentAt (signal, c.heard, sampleRate);
            ASSERT_GT (heard, 1.0e-3) << nameOf (c.layer) << ", " << c.what;
            // The folded spot must hold less than a thousandth of the partial that stays.
            EXPECT_LT (componentAt (signal, c.folded, sampleRate), 1.0e-3 * heard)
                << nameOf (c.layer) << ", " << c.what << (reference ? " (reference)" : "");
        }
}

// One sample of `layer` from settings made beforehand (as the voice chain renders).
float renderFrom (Layer layer, const MorphLayerSettings& settings, const MorphLayerVoice& voice, VoiceState& v)
{
    // Same slot mapping as render. The two must stay in step, or the cached-settings test compares
    // different state slots.
    auto& lp = v.layerPhases;
    switch (layer)
    {
        case Layer::core:
            return renderMorphWavetableCore (settings, voice, lp[4], lp[7]);
        case Layer::harmonic:
            return renderMorphHarmonicLayer (settings, voice, lp[5], lp[7]);
        case Layer::granular:
            return renderMorphGranularLayer (settings, voice, v.auxPosition, v.auxRandom[0], v.auxRandom[1],
                                             v.fluxSpread[0], v.fluxSpread[1], v.noiseSeed);
        case Layer::texture:
            return renderMorphTextureLayer (settings, voice, v.auxState[4], v.auxState[5], v.auxPhase3, v.noiseSeed);
        case Layer::air:
            return renderMorphAirLayer (settings, voice, v.auxState[6], v.auxState[7], v.auxPhases[0], v.noiseSeed);
        case Layer::aura:
            return renderHiddenWavetableAura (settings, voice, lp[0], lp[6], lp[7]);
        case Layer::glow:
            return renderHiddenHarmonicGlow (settings, voice, lp[1], lp[7]);
        case Layer::airTexture:
            return renderAirTextureLayer (settings, voice, v.auxState[2], v.auxState[3], v.auxState[0], v.auxPhases[0],
                                          v.noiseSeed);
    }
    return 0.0f;
}

TEST_F (MorphLayersTest, CachedSettingsFollowEachNewFrameRateAndArithmetic)
{
    // A run of samples whose frame, sample rate or arithmetic changes now and then, one
    // of them in a single macro and one only in the sign of a zero: each sample from
    // the cached settings must be the sample made from scratch, bit for bit.
    struct Restore
    {
        ~Restore() { EngineMath::reference = false; }
    } restore;

    const auto base = uniformInputs (0.4f);
    auto mistier = base;
    mistier.frame.mist = 0.9f;
    auto faster = base;
    faster.voice.sampleRate = 96000.0;
    auto zeroDive = base;
    zeroDive.frame.dive = 0.0f;
    auto negativeZeroDive = base;
    negativeZeroDive.frame.dive = -0.0f;
    struct Step
    {
        const LayerInputs* inputs;
        bool reference;
    };
    // Ten steps: repeats of base, mist changed alone, the rate doubled, reference arithmetic for
    // one step, and dive going 0, −0, 0. Since −0.0f == 0.0f is true, that one step differs only
    // in its bits.
    const Step steps[] = {{&base, false},    {&base, false},     {&mistier, false},
                          {&base, false},    {&faster, false},   {&base, true},
                          {&base, false},    {&zeroDive, false}, {&negativeZeroDive, false},
                          {&zeroDive, false}};

    for (const auto layer : allLayers)
    {
        // One patch copy serves every step; the steps change only frame, sample rate and
        // arithmetic.
        MorphLayerPatch cached = base.patch;
        VoiceState fromCache, fromScratch;
        for (size_t i = 0; i < std::size (steps); ++i)
        {
            const auto& s = *steps[i].inputs;
            EngineMath::reference = steps[i].reference;
            // Settings are fetched from the cached patch on each step and used at once.
            const auto& settings = morphLayerSettings (cached, s.frame, s.voice.sampleRate);
            const float expected = render (layer, s, fromScratch);
            const float got = renderFrom (layer, settings, s.voice, fromCache);
            // memcmp compares the floats' bits, so even a zero of the other sign counts as a
            // mismatch.
            ASSERT_EQ (std::memcmp (&got, &expected, sizeof (float)), 0) << nameOf (layer) << ", step " << i;
            ASSERT_TRUE (fromCache == fromScratch) << nameOf (layer) << ", step " << i;
        }
    }
}

TEST (MorphLayerPatchTest, TakesEachLayerParameterFromItsPatchField)
{
    PresetData patch;
    patch.auraAmount = 0.01f;
    patch.auraMorph = 0.02f;
    patch.auraRate = 0.03f;
    patch.auraCharacter = 2;
    patch.harmonicGlowAmount = 0.05f;
    patch.harmonicTilt = 0.06f;
    patch.airTextureAmount = 0.07f;
    patch.airTextureColor = 0.08f;
    patch.env2Amount = 0.09f;
    patch.env3Amount = 0.1f;
    patch.internalMotion1 = 0.11f;
    patch.internalMotion2 = 0.12f;
    patch.internalMotion3 = 0.13f;
    patch.slowDriftAmount = 0.14f;

    const auto layers = makeMorphLayerPatch (patch);
    // Each field gets its own value, so a field taken from the wrong source shows up as a
    // mismatch. Exact equality means any scaling or rounding along the way fails.
    const std::pair<float, float> pairs[] = {
        {layers.auraAmount, 0.01f},         {layers.auraMorph, 0.02f},       {layers.auraRate, 0.03f},
        {layers.harmonicGlowAmount, 0.05f}, {layers.harmonicTilt, 0.06f},    {layers.airTextureAmount, 0.07f},
        {layers.airTextureColor, 0.08f},    {layers.env2Amount, 0.09f},      {layers.env3Amount, 0.1f},
        {layers.internalMotion1, 0.11f},    {layers.internalMotion2, 0.12f}, {layers.internalMotion3, 0.13f},
        {layers.slowDriftAmount, 0.14f},
    };
    for (size_t i = 0; i < std::size (pairs); ++i)
        EXPECT_EQ (pairs[i].first, pairs[i].second) << "field " << i;
    EXPECT_EQ (layers.auraCharacter, 2);
}

} // namespace
} // namespace morphLayersTest
