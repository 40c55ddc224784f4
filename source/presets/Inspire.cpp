/*
 * Builds one random pad patch from a seed by running a single juce::Random through a fixed chain.
 * The chain drawn here is a base voice and effects, macros derived from it, spatial effects and
 * hidden layers, and an archetype that redraws the filter, envelope edges and unison. After that
 * the macros are derived again, then a category and sound identity are drawn, their profiles
 * applied and the loudness polished. Each helper uses its draws in a set order, and later steps
 * read fields that earlier ones wrote. Reordering calls or draws, adding a draw or removing one
 * changes every patch a given seed gives. makeInspireSeed supplies fresh seeds, and
 * namesParticularCategory decides whether the category box text overrides the drawn category.
 */
#include "Inspire.h"

#include "FactoryPresets.h"
#include "GeneratorMath.h"
#include "LoudnessPolish.h"

namespace corvessa
{

namespace
{
using generator::clamp01;
using generator::mapRange;
using generator::uniform;

// clang-format off
// The drawn name and working category are replaced later; their draws still
// shape everything after them.
const std::array<const char*, 15> names{
    "Warm Sky", "Slow Aurora", "Velvet Cloud", "Blue Distance", "Soft Cathedral", "Moon Wash", "Wide Memory",
    "Dream Voltage", "Silent Lake", "Chorus Veil", "Glass Horizon", "Deep Bloom", "Pastel Motion", "Open Air",
    "Floating Chord"};
const std::array<const char*, 6> categories{"Warm Pads", "Deep Pads", "Cinematic", "Air Pads", "Wide Pads",
                                            "Motion Pads"};
// clang-format on

// Inspired patches never get the small room; the delay types are weighted
// towards the plain stereo delay.
const std::array<int, 7> reverbTypeChoices{1, 2, 2, 2, 3, 4, 5};
const std::array<int, 7> delayTypeChoices{0, 0, 1, 2, 3, 4, 5};

constexpr int numArchetypes = 5;

// A plain draw in [0, 1) used as a coin: chance (rng) < p holds with probability p, and it uses up
// one draw whichever way it falls.
float chance (juce::Random& rng) { return rng.nextFloat(); }

// Oscillators, noise, envelopes, filter, unison, chorus, reverb, the first LFO,
// and by chance a delay and the second LFO.
void drawVoiceAndEffects (PresetData& patch, juce::Random& rng)
{
    patch.filterBypass = false;
    patch.filterMode = 0;
    patch.filterModel = 0;
    patch.filterSlope = 0;

    // The draw still advances the generator. polishFactoryPresetLoudness later raises any gain
    // below its category floor, at least 1.26, to that floor, and every value from this range lies
    // below each floor.
    patch.gain = uniform (rng, 0.82f, 1.0f);
    patch.pulseWidth = uniform (rng, 0.38f, 0.62f);
    patch.pwmEnabled = false;
    patch.osc1Fine = uniform (rng, -2.5f, 2.5f);
    patch.osc2Fine = uniform (rng, -5.0f, 5.0f);
    patch.whiteNoiseMix = uniform (rng, 0.002f, 0.018f);
    patch.pinkNoiseMix = uniform (rng, 0.008f, 0.048f);
    patch.noiseColor = uniform (rng, 0.34f, 0.74f);
    patch.noiseFilterCutoff = uniform (rng, 5200.0f, 14000.0f);

    // Everything switchable starts off and silent; the draws below turn it on.
    patch.lfo1Target = 0;
    patch.lfo1Depth = 0.0f;
    patch.lfo2Target = 0;
    patch.lfo2Rate = 0.15f;
    patch.lfo2Depth = 0.0f;
    patch.lfo2Enabled = false;
    patch.chorus = false;
    patch.chorusRate = 0.35f;
    patch.chorusDepth = 0.25f;
    patch.chorusMix = 0.0f;
    patch.delayEnabled = false;
    patch.delayType = 0;
    patch.delayTime = 0.25f;
    patch.delayFeedback = 0.18f;
    patch.delayMix = 0.0f;
    patch.reverb = false;
    patch.sparkleGlowEnabled = false;
    patch.reverbSize = 0.35f;
    patch.reverbDamp = 0.45f;
    patch.reverbMix = 0.0f;
    patch.lfo1Rate = 0.25f;
    patch.unisonPhaseWidth = 0.0f;
    patch.unisonRandomPhaseEnabled = false;
    patch.velocityToAmp = 0.0f;
    patch.velocityToFilter = 0.0f;
    patch.glideTime = 0.0f;
    patch.softClipEnabled = true;

    // Shared with the factory library; every draw after this point depends on how many draws it
    // used.
    drawOscillatorsEnvelopeAndFilter (patch, rng);

    // Four copies 60 % of the time, else eight. This count feeds the first depth macro, where 4
    // gives 0.55 and 8 gives 0.9; applyArchetype later redraws it.
    patch.unisonVoices = chance (rng) < 0.6f ? 4 : 8;
    patch.unisonSpread = uniform (rng, 13.0f, 30.0f);
    patch.unisonPhaseWidth = uniform (rng, 0.38f, 0.84f);
    patch.unisonRandomPhaseEnabled = chance (rng) < 0.86f;
    patch.chorus = true;

    patch.chorusRate = uniform (rng, 0.06f, 0.45f);
    patch.chorusDepth = uniform (rng, 0.36f, 0.78f);
    patch.chorusMix = uniform (rng, 0.24f, 0.46f);
    patch.reverb = true;

    // rng.nextInt (7) picks an index uniformly, so type 2, listed three times, comes up 3 times in
    // 7 and each other type 1 in 7.
    patch.reverbType = reverbTypeChoices[(size_t) rng.nextInt ((int) reverbTypeChoices.size())];
    patch.reverbSize = uniform (rng, 0.58f, 0.95f);
    patch.reverbDamp = uniform (rng, 0.28f, 0.72f);
    patch.reverbMix = uniform (rng, 0.28f, 0.52f);
    patch.lfo1Target = 0;

    patch.lfo1Rate = uniform (rng, 0.025f, 0.28f);
    patch.lfo1Depth = uniform (rng, 0.07f, 0.24f);

    if (chance (rng) < 0.55f)
    {
        patch.delayEnabled = true;
        // The index is drawn as for the reverb: type 0 is listed twice, so 2 in 7 delayed patches
        // get it.
        patch.delayType = delayTypeChoices[(size_t) rng.nextInt ((int) delayTypeChoices.size())];
        patch.delayTime = uniform (rng, 0.3f, 0.78f);
        patch.delayFeedback = uniform (rng, 0.18f, 0.46f);
        patch.delayMix = uniform (rng, 0.06f, 0.22f);
    }

    // When this branch or the delay branch is skipped, its draws are not used, so everything drawn
    // later shifts with the outcome of each coin.
    if (chance (rng) < 0.35f)
    {
        patch.lfo2Enabled = true;
        patch.lfo2Target = 0;
        patch.lfo2Rate = uniform (rng, 0.04f, 0.22f);
        patch.lfo2Depth = uniform (rng, 0.01f, 0.07f);
    }
}

// The macros as the drawn voice suggests them: brighter cutoff opens Flux and
// Hue, deeper LFO and a delay raise Tide, more and wider unison copies dive
// deeper and spread wider.
void deriveFirstMacros (PresetData& patch)
{
    // A cutoff in the middle of the range, 3525 Hz, gives 0.18 + 0.5 * 0.7 = 0.53; clamp01 matters
    // only for cutoffs outside 850..6200.
    patch.halvane = clamp01 (mapRange (patch.cutoff, 850.0f, 6200.0f, 0.18f, 0.88f));
    patch.drift = clamp01 (patch.lfo1Depth * 3.2f + (patch.delayEnabled ? 0.18f : 0.0f));
    patch.tone = clamp01 (mapRange (patch.cutoff, 850.0f, 6200.0f, 0.15f, 0.95f));
    patch.motion = clamp01 (mapRange (patch.lfo1Rate, 0.025f, 0.28f, 0.15f, 0.85f));
    // Voices are 4 or 8 at this point, so depth is 0.55 or 0.9.
    patch.depth = clamp01 (mapRange ((float) patch.unisonVoices, 4.0f, 8.0f, 0.55f, 0.9f));
    patch.space = clamp01 (mapRange (patch.reverbMix, 0.28f, 0.52f, 0.48f, 0.96f));
    patch.width = clamp01 (mapRange (patch.unisonSpread, 13.0f, 30.0f, 0.5f, 0.98f));
    patch.air = clamp01 (patch.tone * 0.72f + mapRange (patch.pinkNoiseMix, 0.008f, 0.048f, 0.1f, 0.26f));
    // tone lies in 0..1, so warmth stays in 0.35..1 without a clamp; tone 0.5 gives 0.675.
    patch.warmth = patch.tone * -0.65f + 1.0f;
    patch.chorus = true;
    patch.reverb = true;
    // A chorusMix of 0.24 gives 0.58, and any chorusMix from about 0.45 up is clamped to 1.
    patch.chorusAmount = clamp01 (mapRange (patch.chorusMix, 0.18f, 0.38f, 0.46f, 0.86f));
    // A reverbMix of 0.28 gives 0.605, and any reverbMix from about 0.506 up is clamped to 1.
    patch.reverbAmount = clamp01 (mapRange (patch.reverbMix, 0.22f, 0.46f, 0.5f, 0.92f));
}

// Ensemble and dimension as the factory library draws them, then sparkle and
// glow a little brighter than the factory's.
void drawSpatialEffects (PresetData& patch, juce::Random& rng)
{
    // Runs first, so its draws come before the sparkle and glow draws.
    drawEnsembleAndDimension (patch, rng);

    patch.sparkleGlowEnabled = chance (rng) < 0.84f;
    // Each amount is a fresh draw plus fixed fractions of the macros just derived. For example,
    // glowWarmth 0.86 + 0.16 * 1.0 = 1.02 is clamped to 1, while sparkleAmount reaches at most
    // 0.48 + 0.18 + 0.08 = 0.74.
    patch.sparkleAmount = clamp01 (uniform (rng, 0.1f, 0.48f) + 0.18f * patch.air + 0.08f * patch.space);
    patch.glowAmount = clamp01 (uniform (rng, 0.14f, 0.44f) + 0.24f * patch.halvane + 0.12f * patch.air);
    patch.sparkleColor = clamp01 (uniform (rng, 0.38f, 0.88f) + 0.1f * patch.air + -0.05f * patch.warmth);
    patch.sparkleMotion = clamp01 (uniform (rng, 0.12f, 0.48f) + 0.18f * patch.motion + 0.08f * patch.drift);
    patch.sparkleMix = clamp01 (uniform (rng, 0.12f, 0.36f) + 0.08f * patch.air);
    patch.glowWarmth = clamp01 (uniform (rng, 0.4f, 0.86f) + 0.16f * patch.warmth);
    patch.glowBloom = clamp01 (uniform (rng, 0.18f, 0.56f) + 0.1f * patch.halvane + 0.08f * patch.space);
    patch.glowMix = clamp01 (uniform (rng, 0.12f, 0.36f) + 0.06f * patch.warmth + 0.04f * patch.depth);

    // Cleared so that, within these steps, only the deep archetype case sets them.
    patch.infinite = false;
    patch.breathe = false;
}

// A half-open span [lo, hi) for uniform; draw takes exactly one value from it.
struct DrawRange
{
    float lo;
    float hi;
};

// What every archetype sets first: its oscillators, then (drawn in this order)
// its filter, envelope edges and unison.
struct Archetype
{
    const char* name;
    int waveType;
    int osc2WaveType;
    int osc2Coarse;
    DrawRange cutoff;
    DrawRange resonance;
    DrawRange attack;
    DrawRange release;
    float unisonChance; // below it: unisonIfChosen copies, else unisonOtherwise
    int unisonIfChosen;
    int unisonOtherwise;
    DrawRange unisonSpread;
};

// clang-format off
const std::array<Archetype, numArchetypes> archetypes{ {
    { "Warm Pads",   2, 0, -12, { 900.0f, 1800.0f },  { 0.05f, 0.14f }, { 1.0f, 2.8f }, { 3.2f, 5.8f }, 0.65f, 8, 6, { 12.0f, 19.0f } },
    { "Motion Pads", 4, 1,   0, { 1800.0f, 3600.0f }, { 0.1f, 0.24f },  { 0.5f, 1.6f }, { 2.2f, 4.8f }, 0.55f, 6, 8, { 18.0f, 29.0f } },
    { "Air Pads",    1, 3,   7, { 3000.0f, 6200.0f }, { 0.16f, 0.34f }, { 0.7f, 1.8f }, { 2.0f, 4.2f }, 0.65f, 4, 6, { 20.0f, 32.0f } },
    { "Deep Pads",   0, 2, -12, { 800.0f, 1500.0f },  { 0.04f, 0.11f }, { 1.6f, 3.8f }, { 4.8f, 7.4f }, 0.6f,  8, 6, { 10.0f, 18.0f } },
    { "Cinematic",   3, 4,  12, { 1700.0f, 4200.0f }, { 0.08f, 0.22f }, { 0.8f, 2.4f }, { 2.6f, 6.0f }, 0.52f, 8, 6, { 16.0f, 27.0f } },
} };
// clang-format on

float draw (juce::Random& rng, DrawRange range) { return uniform (rng, range.lo, range.hi); }

// Pushes the patch towards one of five characters; the category it names is
// only a working label that the final category replaces.
void applyArchetype (PresetData& patch, int index, juce::Random& rng)
{
    // index must lie in 0..numArchetypes - 1; createInspiredPreset draws it with rng.nextInt
    // (numArchetypes).
    const auto& type = archetypes[(size_t) index];
    patch.category = type.name;
    patch.waveType = type.waveType;
    patch.osc2WaveType = type.osc2WaveType;
    patch.osc2Coarse = type.osc2Coarse;

    // These replace the cutoff, resonance, attack, release, unison count and spread drawn earlier.
    // The earlier values have already shaped the first macros and the sparkle and glow, and the
    // new ones feed deriveFinalMacros.
    patch.cutoff = draw (rng, type.cutoff);
    patch.resonance = draw (rng, type.resonance);
    patch.attack = draw (rng, type.attack);
    patch.release = draw (rng, type.release);
    // For Warm Pads a coin below 0.65 gives 8 copies and otherwise 6, so six-copy patches come
    // only from archetypes.
    patch.unisonVoices = chance (rng) < type.unisonChance ? type.unisonIfChosen : type.unisonOtherwise;
    patch.unisonSpread = draw (rng, type.unisonSpread);

    // The cases go by table position, so the table rows and these cases must stay in the same
    // order; index 4 reaches default.
    switch (index)
    {
        case 0: // warm: slow, dark and soft-edged
            // Each case overwrites only some macros and layer amounts, and fields it leaves alone
            // keep what earlier steps set. The cases use different numbers of draws, which shifts
            // the category and identity draws that follow.
            patch.motion = uniform (rng, 0.2f, 0.4f);
            patch.air = uniform (rng, 0.18f, 0.34f);
            patch.warmth = uniform (rng, 0.68f, 0.9f);
            patch.harmonicGlowAmount = uniform (rng, 0.06f, 0.14f);
            patch.airTextureAmount = uniform (rng, 0.06f, 0.14f);
            break;

        case 1: // motion: lively inner movement and drift
            patch.motion = uniform (rng, 0.46f, 0.78f);
            patch.space = uniform (rng, 0.56f, 0.86f);
            patch.air = uniform (rng, 0.42f, 0.72f);
            patch.warmth = uniform (rng, 0.3f, 0.58f);
            patch.auraMorph = uniform (rng, 0.22f, 0.44f);
            patch.harmonicGlowAmount = uniform (rng, 0.12f, 0.24f);
            patch.airTextureAmount = uniform (rng, 0.18f, 0.34f);
            patch.airTextureColor = uniform (rng, 0.42f, 0.82f);
            patch.internalMotion2 = uniform (rng, 0.2f, 0.46f);
            patch.internalMotion3 = uniform (rng, 0.16f, 0.42f);
            patch.slowDriftAmount = uniform (rng, 0.1f, 0.24f);
            break;

        case 2: // air: bright, open, with a third-prism aura
            patch.tone = uniform (rng, 0.58f, 0.88f);
            patch.motion = uniform (rng, 0.34f, 0.66f);
            patch.air = uniform (rng, 0.54f, 0.86f);
            patch.warmth = uniform (rng, 0.18f, 0.46f);
            patch.auraCharacter = 2;
            patch.auraAmount = uniform (rng, 0.16f, 0.34f);
            patch.harmonicGlowAmount = uniform (rng, 0.2f, 0.36f);
            patch.harmonicTilt = uniform (rng, 0.56f, 0.86f);
            patch.airTextureAmount = uniform (rng, 0.16f, 0.28f);
            break;

        case 3: // deep: dark and big, sometimes endless or breathing
            patch.motion = uniform (rng, 0.18f, 0.36f);
            patch.space = uniform (rng, 0.6f, 0.92f);
            patch.air = uniform (rng, 0.12f, 0.28f);
            patch.warmth = uniform (rng, 0.72f, 0.94f);
            // Two independent coins: about 34 % of deep patches are endless, 22 % breathe, and
            // 0.34 * 0.22 ≈ 7.5 % do both.
            patch.infinite = chance (rng) < 0.34f;
            patch.breathe = chance (rng) < 0.22f;
            patch.harmonicGlowAmount = uniform (rng, 0.04f, 0.1f);
            patch.airTextureAmount = uniform (rng, 0.04f, 0.1f);
            patch.slowDriftAmount = uniform (rng, 0.12f, 0.28f);
            break;

        default: // cinematic: wide, moving, with a fifth-radiance aura
            patch.motion = uniform (rng, 0.4f, 0.72f);
            patch.space = uniform (rng, 0.5f, 0.86f);
            patch.air = uniform (rng, 0.3f, 0.58f);
            patch.warmth = uniform (rng, 0.32f, 0.62f);
            patch.auraCharacter = 3;
            patch.auraAmount = uniform (rng, 0.14f, 0.3f);
            patch.auraMorph = uniform (rng, 0.18f, 0.42f);
            patch.harmonicGlowAmount = uniform (rng, 0.1f, 0.24f);
            patch.airTextureAmount = uniform (rng, 0.1f, 0.22f);
            patch.internalMotion1 = uniform (rng, 0.12f, 0.34f);
            patch.internalMotion2 = uniform (rng, 0.12f, 0.34f);
            patch.internalMotion3 = uniform (rng, 0.12f, 0.34f);
            break;
    }
}

// The macros and effect amounts again, now from the archetype's filter and
// unison, and the sparkle and glow lifted by the archetype's character.
void deriveFinalMacros (PresetData& patch)
{
    // Motion, space, air and warmth are not touched here and keep what the archetype case or the
    // first macros left. A cutoff of 800 gives tone 0.14 and 6200 gives 0.95.
    patch.tone = clamp01 (mapRange (patch.cutoff, 800.0f, 6200.0f, 0.14f, 0.95f));
    // Voices are now 4, 6 or 8, giving depth 0.52, 0.72 or 0.92.
    patch.depth = clamp01 (mapRange ((float) patch.unisonVoices, 4.0f, 8.0f, 0.52f, 0.92f));
    patch.width = clamp01 (mapRange (patch.unisonSpread, 10.0f, 32.0f, 0.42f, 0.98f));
    patch.halvane = clamp01 (mapRange (patch.cutoff, 800.0f, 6200.0f, 0.16f, 0.92f));
    patch.drift =
        clamp01 (patch.lfo1Depth * 2.9f + patch.slowDriftAmount * 0.75f + (patch.delayEnabled ? 0.16f : 0.0f));
    // Linear rather than mapped: a chorusMix of 0.3 gives 0.655, and a reverbMix of 0.4 gives
    // 0.76.
    patch.chorusAmount = clamp01 (patch.chorusMix * 0.85f + 0.4f);
    patch.reverbAmount = clamp01 (patch.reverbMix * 0.85f + 0.42f);
    // These add to the values drawSpatialEffects left, so this lift stacks on the one applied
    // there.
    patch.sparkleAmount = clamp01 (patch.sparkleAmount + 0.12f * patch.air + 0.08f * patch.motion);
    patch.glowAmount = clamp01 (patch.glowAmount + 0.12f * patch.halvane + 0.08f * patch.space);
    patch.sparkleColor = clamp01 (patch.sparkleColor + 0.08f * patch.air);
    patch.sparkleMotion = clamp01 (patch.sparkleMotion + 0.1f * patch.motion + 0.05f * patch.drift);
    patch.glowWarmth = clamp01 (patch.glowWarmth + 0.1f * patch.warmth);
    patch.glowBloom = clamp01 (patch.glowBloom + 0.08f * patch.space + 0.06f * patch.halvane);
}
} // namespace

// The comparison is exact and case-sensitive, so "all pads" counts as a particular category.
bool namesParticularCategory (const juce::String& categoryBoxText)
{
    return categoryBoxText.isNotEmpty() && categoryBoxText != "All Presets" && categoryBoxText != "All Pads" &&
           categoryBoxText != "User" && categoryBoxText != "Favourites";
}

juce::int64 makeInspireSeed()
{
    // The process-wide random int fills the top 32 bits. The cast to int64 drops the clock's
    // fractional milliseconds, and the XOR mixes the counter into the low bits.
    const auto high = (juce::uint64) (juce::uint32) juce::Random::getSystemRandom().nextInt() << 32;
    const auto clock = (juce::uint64) (juce::int64) juce::Time::getMillisecondCounterHiRes();
    return (juce::int64) (high ^ clock);
}

PresetData createInspiredPreset (juce::int64 seed, const juce::String& categoryBoxText, int nameNumber)
{
    juce::Random rng (seed);
    const bool categoryChosen = namesParticularCategory (categoryBoxText);

    // The archetype is the very first draw, so the seed alone fixes it, whatever the box text.
    const int archetype = rng.nextInt (numArchetypes);

    PresetData patch;
    patch.seed = seed;
    patch.name = names[(size_t) rng.nextInt ((int) names.size())];
    // When the box names a category this draw is skipped. The same seed with a chosen category
    // therefore shifts every later draw and gives a different patch, not just a different label.
    patch.category =
        categoryChosen ? categoryBoxText : juce::String (categories[(size_t) rng.nextInt ((int) categories.size())]);

    drawVoiceAndEffects (patch, rng);
    deriveFirstMacros (patch);
    drawSpatialEffects (patch, rng);
    // Runs before applyArchetype, which then overwrites some of the layer fields set here, such as
    // harmonicGlowAmount and auraMorph.
    configureHiddenPadLayers (patch, rng);
    applyArchetype (patch, archetype, rng);
    deriveFinalMacros (patch);

    // Drawn only when no category was chosen, which again changes the draw that the identity below
    // receives.
    const juce::String category =
        categoryChosen ? categoryBoxText
                       : juce::String (getFactoryBanks()[(size_t) rng.nextInt (numFactoryBanks)].category);
    patch.category = category;

    // The same seed and box text always give the same identity.
    const int identity = rng.nextInt (numSoundIdentities);
    applyProfessionalPresetIdentity (patch, identity);
    applyEvolvingCategoryProfile (patch, category, identity);
    // A box text outside the gain table gets the lowest floor, 1.26.
    polishFactoryPresetLoudness (patch, category);

    // Replaces the drawn name; for example, category "Drones" and nameNumber 3 give "Drones
    // Inspired 3".
    patch.name = category + " Inspired " + juce::String (nameNumber);
    return patch;
}

} // namespace corvessa
