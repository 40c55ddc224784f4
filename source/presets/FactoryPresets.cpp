/*
 * Builds the factory library deterministically from seeds. Each bank and identity pair gets a seed
 * from getFactoryPresetSeed, and makeFactoryPreset seeds a juce::Random with it and draws every
 * setting in a fixed order. The voice and effect draws come first, and deriveMacros turns them
 * into macros without drawing. The spatial, hidden-layer and modulation draws then lean on those
 * macros, so these stages must run in this order. Identity and category profiles and the loudness
 * polish reshape the drawn patch, with identity 0 given a gain floor last, and
 * generateFactoryPresets repeats this for every pair.
 */
#include "FactoryPresets.h"

#include "GeneratorMath.h"
#include "LoudnessPolish.h"

namespace corvessa
{

namespace
{
using generator::mapRange;
using generator::uniform;

// Identity 0 opens every bank, so it is kept a touch louder; basses need more.
constexpr float identityZeroGainFloor = 1.30f;
// Used only for identity 0, after the polish; the bass floor applies when the bank index equals
// bassBank.
constexpr float identityZeroBassGainFloor = 1.38f;
constexpr int bassBank = 8;

// Oscillators, noise, envelopes, filter, unison, chorus, reverb, delay and the
// first two LFOs, in the order the library was designed with.
void drawVoiceAndEffects (PresetData& patch, juce::Random& rng)
{
    // Each uniform and nextFloat takes one draw, so moving a line here changes every later setting
    // for the same seed.
    patch.gain = uniform (rng, 1.18f, 1.42f);
    patch.pulseWidth = uniform (rng, 0.38f, 0.62f);
    patch.pwmEnabled = false;
    patch.osc1Fine = uniform (rng, -2.5f, 2.5f);
    patch.osc2Fine = uniform (rng, -5.0f, 5.0f);
    patch.whiteNoiseMix = uniform (rng, 0.002f, 0.018f);
    patch.pinkNoiseMix = uniform (rng, 0.008f, 0.045f);
    patch.noiseColor = uniform (rng, 0.35f, 0.72f);
    patch.noiseFilterCutoff = uniform (rng, 5200.0f, 13500.0f);
    // Velocity, glide, PWM and soft clip are fixed and take no draws.
    patch.velocityToAmp = 0.0f;
    patch.velocityToFilter = 0.0f;
    patch.glideTime = 0.0f;
    patch.softClipEnabled = true;

    // Its cutoff feeds halvane and tone in deriveMacros.
    drawOscillatorsEnvelopeAndFilter (patch, rng);

    // Four copies with probability 0.6, else eight; drawEnsembleAndDimension later gives every
    // eight-copy patch the ensemble.
    patch.unisonVoices = rng.nextFloat() < 0.6f ? 4 : 8;
    patch.unisonSpread = uniform (rng, 13.0f, 29.0f);
    patch.unisonPhaseWidth = uniform (rng, 0.38f, 0.82f);
    patch.unisonRandomPhaseEnabled = rng.nextFloat() < 0.8f;
    patch.chorus = true;

    patch.chorusRate = uniform (rng, 0.06f, 0.45f);
    patch.chorusDepth = uniform (rng, 0.36f, 0.78f);
    patch.chorusMix = uniform (rng, 0.24f, 0.46f);
    patch.reverb = true;

    patch.reverbSize = uniform (rng, 0.58f, 0.95f);
    patch.reverbDamp = uniform (rng, 0.28f, 0.72f);
    patch.reverbMix = uniform (rng, 0.28f, 0.52f);

    // A patch without delay draws nothing for it and keeps the default delay settings.
    patch.delayEnabled = rng.nextFloat() < 0.55f;
    // An enabled delay takes three more draws, so every draw after this lands on different
    // generator values depending on the branch.
    if (patch.delayEnabled)
    {
        patch.delayTime = uniform (rng, 0.3f, 0.78f);
        patch.delayFeedback = uniform (rng, 0.18f, 0.46f);
        patch.delayMix = uniform (rng, 0.06f, 0.22f);
    }
    patch.lfo1Target = 0;

    patch.lfo1Rate = uniform (rng, 0.025f, 0.28f);
    patch.lfo1Depth = uniform (rng, 0.07f, 0.24f);

    patch.lfo2Enabled = rng.nextFloat() < 0.35f;
    patch.lfo2Target = 0;
    // When off, the second LFO takes no draws and gets a rate of 0.15 and a depth of 0, unlike the
    // delay, which keeps its defaults.
    if (patch.lfo2Enabled)
    {
        patch.lfo2Rate = uniform (rng, 0.04f, 0.22f);
        patch.lfo2Depth = uniform (rng, 0.01f, 0.07f);
    }
    else
    {
        patch.lfo2Rate = 0.15f;
        patch.lfo2Depth = 0.0f;
    }
}

// The nine macros and the two effect amounts follow from what was drawn: a
// brighter cutoff opens Flux and Hue, deeper LFOs and a delay raise Tide, more
// unison copies dive deeper and spread wider, and so on.
void deriveMacros (PresetData& patch)
{
    patch.halvane = generator::clamp01 (mapRange (patch.cutoff, 850.0f, 6200.0f, 0.18f, 0.88f));
    // With lfo1Depth drawn in 0.07..0.24 this gives 0.224..0.768, or up to 0.948 with a delay;
    // infinite later needs drift above 0.76, which without a delay takes lfo1Depth above 0.2375.
    patch.drift = generator::clamp01 (patch.lfo1Depth * 3.2f + (patch.delayEnabled ? 0.18f : 0.0f));
    patch.tone = generator::clamp01 (mapRange (patch.cutoff, 850.0f, 6200.0f, 0.15f, 0.95f));
    patch.motion = generator::clamp01 (mapRange (patch.lfo1Rate, 0.025f, 0.28f, 0.15f, 0.85f));
    patch.depth = generator::clamp01 (mapRange ((float) patch.unisonVoices, 4.0f, 8.0f, 0.55f, 0.9f));
    patch.width = generator::clamp01 (mapRange (patch.unisonSpread, 13.0f, 29.0f, 0.5f, 0.98f));
    patch.space = generator::clamp01 (mapRange (patch.reverbMix, 0.28f, 0.52f, 0.48f, 0.96f));
    patch.air = generator::clamp01 (patch.tone * 0.72f + mapRange (patch.pinkNoiseMix, 0.008f, 0.045f, 0.1f, 0.26f));
    // tone is already held to 0..1, so warmth stays in 0.35..1 without a clamp; tone 0.4 gives
    // 0.74.
    patch.warmth = patch.tone * -0.65f + 1.0f;
    // Both amounts map from ranges offset from the drawn ones (chorusMix is drawn in 0.24..0.46,
    // reverbMix in 0.28..0.52), so a reverbMix of 0.52 lies past 0.46 and clamp01 holds the
    // result.
    patch.chorusAmount = generator::clamp01 (mapRange (patch.chorusMix, 0.18f, 0.38f, 0.46f, 0.86f));
    patch.reverbAmount = generator::clamp01 (mapRange (patch.reverbMix, 0.22f, 0.46f, 0.5f, 0.92f));
}

// Ensemble, dimension, sparkle and glow, breathe and infinite.
void drawSpatialEffects (PresetData& patch, juce::Random& rng)
{
    // Must follow deriveMacros, since the ensemble and dimension tests read unisonVoices,
    // delayEnabled and width.
    drawEnsembleAndDimension (patch, rng);

    // Each value is a fresh draw plus fixed shares of the macros, so airier or roomier patches
    // lean higher; clamp01 keeps each in 0..1.
    patch.sparkleAmount = generator::clamp01 (uniform (rng, 0.1f, 0.46f) + 0.18f * patch.air + 0.08f * patch.space);
    patch.glowAmount = generator::clamp01 (uniform (rng, 0.14f, 0.42f) + 0.24f * patch.halvane + 0.12f * patch.air);
    patch.sparkleColor = generator::clamp01 (uniform (rng, 0.38f, 0.86f) + 0.1f * patch.air + -0.05f * patch.warmth);
    patch.sparkleMotion = generator::clamp01 (uniform (rng, 0.12f, 0.46f) + 0.18f * patch.motion + 0.08f * patch.drift);
    patch.sparkleMix = generator::clamp01 (uniform (rng, 0.12f, 0.34f) + 0.08f * patch.air);
    patch.glowWarmth = generator::clamp01 (uniform (rng, 0.4f, 0.84f) + 0.16f * patch.warmth);
    patch.glowBloom = generator::clamp01 (uniform (rng, 0.18f, 0.54f) + 0.1f * patch.halvane + 0.08f * patch.space);
    patch.glowMix = generator::clamp01 (uniform (rng, 0.12f, 0.34f) + 0.06f * patch.warmth + 0.04f * patch.depth);

    // Only lively patches may breathe, only strongly drifting ones go infinite.
    patch.breathe = patch.motion > 0.58f ? rng.nextFloat() < 0.22f : false;
    // The draw is taken only when the macro test passes, so the number of draws here depends on
    // motion and drift.
    patch.infinite = patch.drift > 0.76f ? rng.nextFloat() < 0.18f : false;
}

// A field drawn uniformly from lo..hi.
struct UniformDraw
{
    float PresetData::*field;
    float lo;
    float hi;
};

// Draws in array order, one per entry, so the order of each table below is part of every preset.
template <size_t count>
void drawUniforms (PresetData& patch, juce::Random& rng, const std::array<UniformDraw, count>& draws)
{
    for (const auto& draw : draws)
        patch.*(draw.field) = uniform (rng, draw.lo, draw.hi);
}

// clang-format off
const std::array<UniformDraw, 6> thirdLfoDraws { {
    { &PresetData::lfo3Rate, 0.08f, 0.42f },  { &PresetData::lfo3Depth, 0.06f, 0.44f },
    { &PresetData::lfo3Phase, 0.0f, 1.0f },   { &PresetData::lfo3Smooth, 0.04f, 0.32f },
    { &PresetData::lfo3Bend, 0.38f, 0.62f },  { &PresetData::lfo3Bias, 0.42f, 0.58f },
} };

const std::array<UniformDraw, 3> engineMixDraws { {
    { &PresetData::engine1Mix, 0.3f, 0.56f }, { &PresetData::engine2Mix, 0.2f, 0.46f },
    { &PresetData::engine3Mix, 0.12f, 0.34f },
} };

// Slower, shallower and smoother from the first random source to the third.
const std::array<UniformDraw, 12> randomSourceDraws { {
    { &PresetData::rnd1Rate, 0.06f, 0.3f },    { &PresetData::rnd2Rate, 0.04f, 0.22f },
    { &PresetData::rnd3Rate, 0.02f, 0.16f },   { &PresetData::rnd1Depth, 0.08f, 0.28f },
    { &PresetData::rnd2Depth, 0.06f, 0.22f },  { &PresetData::rnd3Depth, 0.04f, 0.18f },
    { &PresetData::rnd1Smooth, 0.18f, 0.58f }, { &PresetData::rnd2Smooth, 0.22f, 0.62f },
    { &PresetData::rnd3Smooth, 0.26f, 0.68f }, { &PresetData::rnd1Bias, 0.4f, 0.6f },
    { &PresetData::rnd2Bias, 0.38f, 0.62f },   { &PresetData::rnd3Bias, 0.36f, 0.64f },
} };

const std::array<UniformDraw, 8> extraEnvelopeDraws { {
    { &PresetData::env2Attack, 0.2f, 1.2f },   { &PresetData::env2Decay, 0.3f, 1.8f },
    { &PresetData::env2Sustain, 0.48f, 0.92f }, { &PresetData::env2Release, 0.8f, 3.8f },
    { &PresetData::env3Attack, 0.6f, 2.2f },   { &PresetData::env3Decay, 0.3f, 1.8f },
    { &PresetData::env3Sustain, 0.42f, 0.88f }, { &PresetData::env3Release, 1.4f, 4.6f },
} };
// clang-format on

// LFO shapes, the third LFO, the engines, the random sources, the three filter
// stages and the two extra envelopes.
void drawModulationAndEngines (PresetData& patch, juce::Random& rng)
{
    // LFO shapes come from 0..2 only, and engine modes below from 0..4.
    patch.lfo1Shape = rng.nextInt (3);
    patch.lfo2Shape = rng.nextInt (3);
    patch.lfo3Shape = rng.nextInt (3);
    drawUniforms (patch, rng, thirdLfoDraws);

    patch.engine1Mode = rng.nextInt (5);
    patch.engine2Mode = rng.nextInt (5);
    patch.engine3Mode = rng.nextInt (5);
    drawUniforms (patch, rng, engineMixDraws);
    drawUniforms (patch, rng, randomSourceDraws);

    // Every filter stage is on (mode 0 would be off).
    patch.filter1Mode = rng.nextInt (3) + 1;
    patch.filter2Mode = rng.nextInt (3) + 1;
    patch.filter3Mode = rng.nextInt (3) + 1;

    drawUniforms (patch, rng, extraEnvelopeDraws);
}
} // namespace

juce::int64 getFactoryPresetSeed (int bank, int identity)
{
    // Banks step by 4096 and identities by 65, so keys stay apart while 65 × identity is below
    // 4096, that is for identities 0..63; bank 2 and identity 3 give 8192 + 195 = 8387.
    const juce::int64 key = (juce::int64) bank * 4096 + (juce::int64) 65 * identity;
    return factorySeedBase + key;
}

juce::String getFactoryPresetName (int bank, int identity)
{
    // The bank is clamped into range, so an out-of-range bank takes the nearest bank's suffix;
    // identity goes to getSoundIdentityName as given.
    return juce::String (getSoundIdentityName (identity)) + " " +
           getFactoryBanks()[(size_t) juce::jlimit (0, numFactoryBanks - 1, bank)].nameSuffix;
}

// Reads halvane, drift, motion, space, air, warmth, tone, width and depth, so it must follow
// deriveMacros; each field is a draw plus shares of those macros.
void configureHiddenPadLayers (PresetData& patch, juce::Random& rng)
{
    patch.auraCharacter = rng.nextInt (4);
    patch.auraAmount = generator::clamp01 (uniform (rng, 0.08f, 0.22f) + 0.26f * patch.halvane + 0.08f * patch.space);
    patch.auraMorph = generator::clamp01 (uniform (rng, 0.1f, 0.28f) + 0.24f * patch.drift + 0.1f * patch.motion);
    // Held with jlimit to 0.008..0.22, the same bounds the evolve nudge for auraRate keeps.
    patch.auraRate =
        juce::jlimit (0.008f, 0.22f, uniform (rng, 0.018f, 0.085f) + 0.05f * patch.drift + 0.04f * patch.motion);
    patch.harmonicGlowAmount =
        generator::clamp01 (uniform (rng, 0.05f, 0.16f) + 0.18f * patch.halvane + 0.12f * patch.air);
    patch.harmonicTilt = generator::clamp01 (uniform (rng, 0.3f, 0.62f) + 0.22f * patch.air - 0.08f * patch.warmth);
    patch.airTextureAmount =
        generator::clamp01 (uniform (rng, 0.06f, 0.18f) + 0.18f * patch.air + 0.08f * patch.motion);
    patch.airTextureColor = generator::clamp01 (uniform (rng, 0.28f, 0.62f) + 0.24f * patch.air + 0.1f * patch.tone);
    patch.env2Amount = generator::clamp01 (uniform (rng, 0.14f, 0.34f) + 0.1f * patch.tone + 0.05f * patch.air);
    patch.env2Rate = generator::clamp01 (uniform (rng, 0.18f, 0.54f) + 0.1f * patch.motion);
    patch.env3Amount = generator::clamp01 (uniform (rng, 0.12f, 0.3f) + 0.18f * patch.halvane + 0.08f * patch.space);
    patch.env3Rate = generator::clamp01 (uniform (rng, 0.08f, 0.34f) + 0.1f * patch.drift + 0.04f * patch.motion);
    patch.internalMotion1 =
        generator::clamp01 (uniform (rng, 0.06f, 0.22f) + 0.2f * patch.motion + 0.08f * patch.drift);
    patch.internalMotion2 =
        generator::clamp01 (uniform (rng, 0.05f, 0.18f) + 0.18f * patch.drift + 0.1f * patch.halvane);
    patch.internalMotion3 = generator::clamp01 (uniform (rng, 0.06f, 0.2f) + 0.16f * patch.width + 0.14f * patch.drift);
    patch.slowDriftAmount =
        generator::clamp01 (uniform (rng, 0.04f, 0.16f) + 0.16f * patch.drift + 0.06f * patch.motion);
    patch.voiceVariation = generator::clamp01 (uniform (rng, 0.05f, 0.16f) + 0.1f * patch.width + 0.14f * patch.depth);
}

PresetData makeFactoryPreset (int bank, int identity)
{
    // The seed is also stored in the patch, and every draw below comes from a generator started
    // with it.
    const juce::int64 seed = getFactoryPresetSeed (bank, identity);
    // The same clamp as in getFactoryPresetName, so name and category come from the same bank
    // entry.
    const juce::String category = getFactoryBanks()[(size_t) juce::jlimit (0, numFactoryBanks - 1, bank)].category;

    juce::Random rng (seed);
    PresetData patch;
    patch.seed = seed;
    patch.name = getFactoryPresetName (bank, identity);
    patch.category = category;
    // The main filter settings are fixed before drawing and take no draws.
    patch.filterBypass = false;
    patch.filterMode = 0;
    patch.filterModel = 0;
    patch.filterSlope = 0;

    drawVoiceAndEffects (patch, rng);
    deriveMacros (patch);
    drawSpatialEffects (patch, rng);
    configureHiddenPadLayers (patch, rng);
    drawModulationAndEngines (patch, rng);

    // These run after every draw and before the polish, so the polish sees their result.
    applyProfessionalPresetIdentity (patch, identity);
    applyEvolvingCategoryProfile (patch, category, identity);
    polishFactoryPresetLoudness (patch, category);

    // jmax only raises the gain: below the floor it becomes 1.30, or 1.38 in bank 8, and higher
    // gain stays.
    if (identity == 0)
        patch.gain = juce::jmax (bank == bassBank ? identityZeroBassGainFloor : identityZeroGainFloor, patch.gain);

    return patch;
}

void drawOscillatorsEnvelopeAndFilter (PresetData& patch, juce::Random& rng)
{
    // osc2Intervals is indexed through nextInt (4), so only its first four entries are reachable
    // here.
    patch.waveType = rng.nextInt (5);
    patch.osc2WaveType = rng.nextInt (5);
    patch.osc2Coarse = osc2Intervals[(size_t) rng.nextInt (4)];
    patch.oscMix = uniform (rng, 0.38f, 0.68f);

    patch.attack = uniform (rng, 0.65f, 2.8f);
    patch.decay = uniform (rng, 0.8f, 2.8f);
    patch.sustain = uniform (rng, 0.68f, 1.0f);
    patch.release = uniform (rng, 1.4f, 4.6f);
    patch.cutoff = uniform (rng, 850.0f, 6200.0f);
    patch.resonance = uniform (rng, 0.04f, 0.42f);
    patch.filterEnvAmount = uniform (rng, 0.04f, 0.32f);
    patch.filterDrive = uniform (rng, 0.0f, 0.85f);
    patch.filterKeyTrack = uniform (rng, 0.1f, 0.45f);
}

void drawEnsembleAndDimension (PresetData& patch, juce::Random& rng)
{
    // Eight unison copies always get the ensemble; fewer get it now and then.
    patch.ensemble = patch.unisonVoices < 8 ? rng.nextFloat() < 0.36f : true;
    // Depth, spread and mix draw in both branches, so only the test (skipped at eight copies) and
    // the amount draw change the draw count.
    patch.ensembleAmount = patch.ensemble ? uniform (rng, 0.3f, 0.72f) : 0.0f;
    patch.ensembleRate = uniform (rng, 0.05f, 0.34f);
    patch.ensembleDepth = patch.ensemble ? uniform (rng, 0.38f, 0.82f) : uniform (rng, 0.28f, 0.6f);
    patch.ensembleSpread = patch.ensemble ? uniform (rng, 0.52f, 0.96f) : uniform (rng, 0.38f, 0.76f);
    patch.ensembleMix = patch.ensemble ? uniform (rng, 0.22f, 0.52f) : uniform (rng, 0.16f, 0.36f);

    // A delayed or very wide patch always gets the dimension stage.
    patch.dimension = (patch.delayEnabled || patch.width > 0.68f) ? true : rng.nextFloat() < 0.24f;
    // With delay on or width above 0.68 the stage is forced on and no draw is taken for the test.
    patch.dimensionAmount = patch.dimension ? uniform (rng, 0.28f, 0.7f) : 0.0f;
    patch.dimensionRate = uniform (rng, 0.06f, 0.38f);
    patch.dimensionDepth = patch.dimension ? uniform (rng, 0.34f, 0.78f) : uniform (rng, 0.22f, 0.54f);
    patch.dimensionSpread = patch.dimension ? uniform (rng, 0.58f, 0.96f) : uniform (rng, 0.42f, 0.74f);
    patch.dimensionTone = uniform (rng, 0.42f, 0.88f);
    patch.dimensionMix = patch.dimension ? uniform (rng, 0.18f, 0.46f) : uniform (rng, 0.1f, 0.26f);
}

std::vector<PresetData> generateFactoryPresets()
{
    std::vector<PresetData> presets;
    // Presets go in bank-major order: index bank × numSoundIdentities + identity.
    presets.reserve ((size_t) numFactoryPresets);

    for (int bank = 0; bank < numFactoryBanks; ++bank)
        for (int identity = 0; identity < numSoundIdentities; ++identity)
            presets.push_back (makeFactoryPreset (bank, identity));

    return presets;
}

} // namespace corvessa
