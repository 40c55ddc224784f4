/*
 * Builds factory patches from a fixed table of twenty sound identities.
 * applyProfessionalPresetIdentity copies one table row into a PresetData and derives further
 * settings from the identity number by arithmetic; applyEvolvingCategoryProfile then lays a bank
 * category's envelope, cutoff and a few category-specific changes over it. The profile should run
 * after the identity, because it reads and bounds fields the identity wrote (unison voices,
 * second-oscillator coarse tuning, delay mix, air texture, harmonic glow). Neither function draws
 * random numbers, so the same identity and category always give the same patch. The bank table and
 * the BankCategory enum share one order, which the profile's switch relies on.
 */
#include "SoundIdentities.h"

#include "GeneratorMath.h"

namespace corvessa
{

namespace
{
using generator::wrapIndex;

// clang-format off
const std::array<SoundIdentity, numSoundIdentities> professionalPresetIdentities { {
    // wave osc2 coarse  fine   mix    fMode model slope uni spread  e1 e2 e3 layer fx
    { 0, 1,   0,  0.0f, 0.34f,   0, 0, 1,   4, 11.0f,  1, 2, 1,   0, 0 },
    { 2, 0,   7,  2.0f, 0.58f,   1, 1, 0,   2,  3.0f,  0, 1, 3,   1, 1 },
    { 1, 3,  12, -3.0f, 0.46f,   0, 0, 1,   6, 18.0f,  2, 3, 1,   2, 2 },
    { 4, 2,   5,  0.0f, 0.64f,   2, 0, 0,   1,  0.0f,  3, 2, 0,   3, 3 },
    { 3, 1, -12,  4.0f, 0.27f,   0, 1, 1,   8, 24.0f,  1, 4, 2,   4, 4 },
    { 0, 4,  19, -2.0f, 0.41f,   1, 0, 0,   3,  7.0f,  4, 1, 3,   5, 5 },
    { 2, 3,  -5,  0.0f, 0.53f,   0, 0, 0,   2,  5.0f,  0, 2, 4,   6, 1 },
    { 1, 0,  12,  5.0f, 0.69f,   1, 0, 1,   5, 14.0f,  2, 0, 1,   7, 3 },
    { 4, 1,   4, -4.0f, 0.38f,   0, 1, 0,   1,  0.0f,  3, 3, 0,   2, 0 },
    { 3, 4,   7,  0.0f, 0.57f,   2, 0, 1,   7, 29.0f,  4, 2, 4,   5, 4 },
    { 0, 2, -12,  2.0f, 0.31f,   0, 0, 1,   3,  8.0f,  1, 1, 2,   0, 2 },
    { 1, 4,  24, -5.0f, 0.62f,   1, 1, 0,   4, 16.0f,  2, 4, 3,   4, 5 },
    { 2, 1,  -7,  0.0f, 0.44f,   2, 0, 1,   2,  2.0f,  0, 3, 1,   6, 3 },
    { 4, 0,   3,  3.0f, 0.72f,   0, 1, 0,   6, 21.0f,  3, 1, 4,   3, 1 },
    { 3, 2,   0, -2.0f, 0.49f,   1, 0, 1,   1,  0.0f,  4, 0, 2,   7, 4 },
    { 0, 3,   5,  0.0f, 0.36f,   0, 0, 1,   8, 32.0f,  1, 3, 3,   1, 5 },
    { 1, 2,  12,  4.0f, 0.55f,   1, 0, 0,   3,  9.0f,  2, 2, 1,   5, 2 },
    { 4, 3,  19, -3.0f, 0.43f,   2, 1, 1,   5, 19.0f,  4, 4, 0,   4, 3 },
    { 2, 0,  -5,  2.0f, 0.66f,   0, 0, 0,   2,  4.0f,  0, 1, 2,   0, 0 },
    { 3, 1,   7, -4.0f, 0.29f,   2, 0, 1,   7, 27.0f,  3, 2, 4,   7, 4 },
} };
// clang-format on

const std::array<const char*, numSoundIdentities> identityNames{
    "Amber", "Velvet", "Solar",  "Lunar",  "Prism",  "Tidal",   "Nocturne", "Ivory", "Copper", "Glass",
    "Halo",  "Nebula", "Aurora", "Silent", "Frozen", "Radiant", "Hollow",   "Ether", "Astral", "Infinite"};

// Each entry pairs a category string with a second string. Position b here is enum value b of
// BankCategory, so adding, removing or reordering an entry must be matched in the enum below.
const std::array<FactoryBank, numFactoryBanks> banks{{
    {"Pads", "Morph Pad"},
    {"Atmospheres", "Atmosphere"},
    {"FX", "Transition"},
    {"Bells & Mallets", "Resonance Bell"},
    {"Leads", "Morph Lead"},
    {"Motion", "Motion"},
    {"Plucks", "Morph Pluck"},
    {"Keys", "Morph Keys"},
    {"Basses", "Morph Bass"},
    {"Textures", "Texture"},
    {"Drones", "Drone"},
    {"Rhythmic", "Pulse"},
    {"Organic", "Organic"},
    {"Formants", "Formant"},
}};

// Values follow the order of `banks`, so the index returned by findBankCategory can be switched on
// directly and `banks[rhythmic]` names the Rhythmic category.
enum BankCategory
{
    pads,
    atmospheres,
    fx,
    bellsAndMallets,
    leads,
    motion,
    plucks,
    keys,
    basses,
    textures,
    drones,
    rhythmic,
    organic,
    formants
};

// Musical delay times in seconds, and LFO rates in Hz for the rhythmic categories.
const std::array<float, 10> delayTimes{0.125f, 0.166667f, 0.25f, 0.333333f, 0.375f,
                                       0.5f,   0.666667f, 0.75f, 0.833333f, 1.0f};
// Indexed by wrapIndex (c + i, 6), so the rate of a motion or rhythmic preset depends on both its
// category and its identity.
const std::array<float, 6> rates{0.125f, 0.166667f, 0.25f, 0.333333f, 0.5f, 0.666667f};

// Matrix targets that move a sound musically: cutoff, resonance, osc mix, the
// three engine mixes, air texture, aura, span and core motion.
const std::array<int, numSoundIdentities> musicalTargets{10, 11, 5, 7, 8, 9,  57, 52, 48, 59,
                                                         10, 11, 7, 8, 9, 57, 52, 48, 59, 5};

// The bank index of a category, or -1 when it is none of them.
int findBankCategory (const juce::String& category)
{
    // A linear search with juce::String equality, which is case-sensitive: "pads" finds no bank.
    for (int b = 0; b < numFactoryBanks; ++b)
        if (category == banks[(size_t) b].category)
            return b;
    // Callers treat -1 differently: factoryCategoryIndex turns it into 0, while the profile's
    // switch sends it to the default case.
    return -1;
}

float asFloat (int value) noexcept { return static_cast<float> (value); }

// The amp envelope and the cutoff a category profile sets together.
struct EnvelopeAndCutoff
{
    float attack, decay, sustain, release, cutoff;
};

// Sets all five fields together; callers that want to keep one (textures and formants keep decay
// and sustain, organic keeps cutoff) pass the patch's current value back in.
void shapeEnvelopeAndCutoff (PresetData& patch, const EnvelopeAndCutoff& shape)
{
    patch.attack = shape.attack;
    patch.decay = shape.decay;
    patch.sustain = shape.sustain;
    patch.release = shape.release;
    patch.cutoff = shape.cutoff;
}

void clearRoutes (PresetData& patch)
{
    // Every route slot is zeroed, so routes left over from an earlier patch cannot survive beside
    // the two routes the identity sets.
    patch.matrixSource.fill (0);
    patch.matrixTarget.fill (0);
    patch.matrixAmount.fill (0.0f);
}
} // namespace

// Returns the static table itself, not a copy.
const std::array<SoundIdentity, numSoundIdentities>& getSoundIdentities() { return professionalPresetIdentities; }

const char* getSoundIdentityName (int identity)
{
    // An out-of-range identity is clamped, so -3 gives the first name and 25 the last.
    return identityNames[(size_t) juce::jlimit (0, numSoundIdentities - 1, identity)];
}

const std::array<FactoryBank, numFactoryBanks>& getFactoryBanks() { return banks; }

// An unknown category counts as index 0, the same as Pads, when it feeds the p, q and rate
// formulas.
int factoryCategoryIndex (const juce::String& category) { return juce::jmax (0, findBankCategory (category)); }

void applyProfessionalPresetIdentity (PresetData& patch, int identity)
{
    // The raw identity drives the formulas below while `row` is clamped for table look-ups, so
    // identities past 19 share row 19's design but still differ in the derived values.
    const int i = identity;
    const int row = juce::jlimit (0, numSoundIdentities - 1, identity);
    const auto& design = professionalPresetIdentities[(size_t) row];
    const auto step = [i] (int divisor) { return asFloat (wrapIndex (i, divisor)); };

    patch.waveType = design.waveType;
    patch.osc2WaveType = design.osc2WaveType;
    patch.osc2Coarse = design.osc2Coarse;
    patch.osc1Coarse = 0;

    // The first oscillator leans a little the other way from the second, widening the beat.
    patch.osc1Fine = -0.35f * design.osc2Fine;
    patch.osc2Fine = design.osc2Fine;
    patch.oscMix = design.oscMix;

    // A derived value: when wrapIndex gives 14, the pulse width is 0.22 + 0.037 * 14 = 0.738.
    patch.pulseWidth = 0.22f + 0.037f * asFloat (wrapIndex (7 * i + 3, 15));
    // Pulse width modulation needs wave type 4 on either oscillator, and even then is skipped for
    // identities where wrapIndex (i, 3) is 0.
    patch.pwmEnabled = (patch.waveType == 4 || patch.osc2WaveType == 4) && wrapIndex (i, 3) != 0;

    patch.filterMode = design.filterMode;
    patch.filterModel = design.filterModel;
    patch.filterSlope = design.filterSlope;
    patch.unisonVoices = design.unisonVoices;
    patch.unisonSpread = design.unisonSpread;

    patch.unisonPhaseWidth = 0.12f + 0.09f * asFloat (wrapIndex (5 * i, 9));
    patch.unisonRandomPhaseEnabled = wrapIndex (i, 4) != 0;

    patch.engine1Mode = design.engine1Mode;
    patch.engine2Mode = design.engine2Mode;
    patch.engine3Mode = design.engine3Mode;
    // The three engine mixes use different multipliers and offsets of i, so one identity does not
    // put all three at the same step.
    patch.engine1Mix = 0.34f + 0.055f * asFloat (wrapIndex (3 * i, 5));
    patch.engine2Mix = 0.22f + 0.05f * asFloat (wrapIndex (5 * i + 1, 5));
    patch.engine3Mix = 0.12f + 0.042f * asFloat (wrapIndex (7 * i + 2, 5));

    const int layer = design.layerProfile;
    // The layer profile picks one of two levels for each layer; for example profile 4 raises aura
    // and sparkle and leaves the others low.
    patch.airTextureAmount = (layer == 2 || layer == 7) ? 0.25f : 0.07f;
    patch.whiteNoiseMix = layer == 3 ? 0.055f : 0.008f;
    patch.pinkNoiseMix = layer == 6 ? 0.07f : 0.015f;
    patch.auraAmount = (layer == 0 || layer == 4) ? 0.3f : 0.1f;
    patch.harmonicGlowAmount = (layer == 1 || layer == 5) ? 0.27f : 0.08f;
    patch.sparkleAmount = layer == 4 ? 0.34f : 0.11f;
    patch.glowAmount = layer == 5 ? 0.36f : 0.13f;

    const int effects = design.fxProfile;
    // The effects profile switches units on in fixed combinations: profile 4 gives chorus and
    // ensemble, profile 3 delay alone, profile 5 dimension and delay. Reverb is always on.
    patch.chorus = effects == 0 || effects == 2 || effects == 4;
    patch.ensemble = effects == 1 || effects == 4;
    patch.dimension = effects == 2 || effects == 5;
    patch.delayEnabled = effects == 1 || effects == 3 || effects == 5;
    patch.reverb = true;

    // A unit that is off gets a mix of zero; one that is on gets a small base plus a step chosen
    // by the identity.
    patch.chorusMix = patch.chorus ? 0.1f + 0.045f * step (4) : 0.0f;
    patch.ensembleMix = patch.ensemble ? 0.1f + 0.055f * step (3) : 0.0f;
    patch.dimensionMix = patch.dimension ? 0.08f + 0.04f * step (4) : 0.0f;

    // The time and feedback are set even when delay is off, so a later change that switches delay
    // on (the fx, motion and rhythmic profiles do) finds them already set.
    patch.delayTime = delayTimes[(size_t) wrapIndex (3 * i + effects, 10)];
    patch.delayFeedback = 0.12f + 0.045f * asFloat (wrapIndex (5 * i, 7));
    patch.delayMix = patch.delayEnabled ? 0.055f + 0.021f * asFloat (wrapIndex (2 * i, 6)) : 0.0f;

    // Two gentle routes: an LFO on a musical target and a slow random or the
    // amp envelope on another one.
    clearRoutes (patch);
    const float lfoAmount = 0.06f + 0.02f * step (5);
    // Slot 0's source is wrapIndex (i, 3) + 1, and its polarity is negative exactly when that
    // wrapIndex is 0.
    patch.matrixSource[0] = wrapIndex (i, 3) + 1;
    patch.matrixTarget[0] = musicalTargets[(size_t) row];
    patch.matrixAmount[0] = wrapIndex (i, 3) == 0 ? -lfoAmount : lfoAmount;
    // Slot 1 uses wrapIndex (i, 2) + 6 as its source and a target from a different table position,
    // which can land on the same target as slot 0.
    patch.matrixSource[1] = wrapIndex (i, 2) + 6;
    patch.matrixTarget[1] = musicalTargets[(size_t) wrapIndex (7 * i + 3, 20)];
    patch.matrixAmount[1] = 0.1f + 0.022f * step (6);
}

void applyEvolvingCategoryProfile (PresetData& patch, const juce::String& category, int identity)
{
    const int i = identity;
    // Used only inside the p, q and rate formulas; the switch below makes its own look-up, so an
    // unknown category gets index 0 here yet no case there.
    const int c = factoryCategoryIndex (category);

    // Two positions in 0..1 that depend only on the category and the identity:
    // they spread the presets of one bank over the category's typical range.
    const float p = asFloat (wrapIndex (7 * i + 5 * c + 4, 19)) / 18.0f;
    // A worked value: if wrapIndex (11 * i + 7 * c + 9, 20) gives 19, q is 1 and a pad's release
    // is 1.7 + 4.8 = 6.5 seconds.
    const float q = asFloat (wrapIndex (11 * i + 7 * c + 9, 20)) / 19.0f;
    const auto step = [i] (int divisor) { return asFloat (wrapIndex (i, divisor)); };

    // A category that matches no bank takes the default case and receives only the settings
    // applied after the switch.
    switch (findBankCategory (category))
    {
        case pads:
            shapeEnvelopeAndCutoff (patch, {0.28f + 2.75f * p, 0.75f + 2.1f * q, 0.63f + 0.072f * step (5),
                                            1.7f + 4.8f * q, 1450.0f + 7200.0f * p});
            // Pads are raised to at least four unison voices; a row asking for more keeps its
            // count.
            patch.unisonVoices = juce::jmax (patch.unisonVoices, 4);
            patch.reverbMix = 0.18f + 0.042f * step (6);
            break;

        case atmospheres:
            shapeEnvelopeAndCutoff (patch, {0.55f + 3.7f * p, 1.2f + 3.2f * q, 0.52f + 0.075f * step (6),
                                            2.4f + 5.8f * q, 1050.0f + 6600.0f * p});
            patch.airTextureAmount = juce::jmax (0.18f + 0.2f * q, patch.airTextureAmount);
            patch.reverbMix = 0.24f + 0.046f * step (6);
            break;

        case fx:
        {
            // Every fourth transition is a hit: instant attack, almost no sustain.
            const bool hit = wrapIndex (i, 4) == 0;
            // With p and q spanning 0..1, a non-hit transition's attack runs from 0.2 to 3.0
            // seconds and its cutoff from 700 to 10500 Hz.
            shapeEnvelopeAndCutoff (patch, {hit ? 0.003f : 0.2f + 2.8f * p, 0.22f + 3.4f * q,
                                            hit ? 0.08f : 0.42f + 0.3f * p, 0.42f + 4.2f * q, 700.0f + 9800.0f * q});
            patch.delayEnabled = true;
            patch.airTextureAmount = juce::jmax (0.22f + 0.24f * p, patch.airTextureAmount);
            break;
        }

        case bellsAndMallets:
            shapeEnvelopeAndCutoff (patch,
                                    {0.003f + 0.004f * step (4), 0.34f + 2.35f * p,
                                     wrapIndex (i, 5) == 0 ? 0.16f : 0.02f, 0.32f + 3.1f * q, 1600.0f + 10500.0f * q});
            patch.filterEnvAmount = 0.18f + 0.22f * p;
            // Bells and plucks are capped at four unison voices, leads at six; basses are bounded
            // to one to four.
            patch.unisonVoices = juce::jmin (patch.unisonVoices, 4);
            patch.harmonicGlowAmount = juce::jmax (0.22f, patch.harmonicGlowAmount);
            break;

        case leads:
            shapeEnvelopeAndCutoff (patch, {0.006f + 0.17f * p, 0.14f + 0.82f * q, 0.58f + 0.085f * step (5),
                                            0.18f + 2.2f * q, 1450.0f + 8700.0f * p});
            // Only identities where wrapIndex (i, 4) is 1 get glide; every other lead has none.
            patch.glideTime = wrapIndex (i, 4) == 1 ? 0.035f + 0.25f * p : 0.0f;
            patch.unisonVoices = juce::jlimit (1, 6, patch.unisonVoices);
            break;

        case motion:
        case rhythmic:
            shapeEnvelopeAndCutoff (patch, {0.003f + 0.008f * step (3), 0.16f + 0.68f * p, 0.12f + 0.105f * step (5),
                                            0.12f + 0.72f * q, 780.0f + 8800.0f * p});
            // Rhythmic presets always use LFO shape 3, while motion presets take their shape from
            // the identity.
            patch.lfo1Shape = category == banks[rhythmic].category ? 3 : wrapIndex (i, 4);
            patch.lfo1Rate = rates[(size_t) wrapIndex (c + i, 6)];
            patch.lfo1Depth = 0.11f + 0.12f * p;
            patch.delayEnabled = true;
            break;

        case plucks:
            shapeEnvelopeAndCutoff (patch,
                                    {0.003f + 0.005f * step (4), 0.16f + 1.55f * p,
                                     wrapIndex (i, 6) == 0 ? 0.14f : 0.02f, 0.15f + 1.85f * q, 900.0f + 9700.0f * q});
            patch.filterEnvAmount = 0.16f + 0.24f * p;
            patch.unisonVoices = juce::jmin (patch.unisonVoices, 4);
            break;

        case keys:
            shapeEnvelopeAndCutoff (patch, {0.004f + 0.14f * p, 0.34f + 1.85f * q, 0.34f + 0.095f * step (6),
                                            0.35f + 2.7f * p, 720.0f + 8200.0f * q});
            patch.velocityToAmp = 0.42f + 0.38f * q;
            patch.velocityToFilter = 0.22f + 0.34f * p;
            break;

        case basses:
            shapeEnvelopeAndCutoff (patch, {0.003f + 0.07f * p, 0.16f + 0.92f * q, 0.6f + 0.08f * step (5),
                                            0.12f + 1.25f * p, 850.0f + 3800.0f * q});
            // A second oscillator an octave or more away thins a bass: keep it at unison.
            if (std::abs (patch.osc2Coarse) >= 8)
                patch.osc2Coarse = 0;
            patch.filterMode = 0;
            patch.unisonVoices = juce::jlimit (1, 4, patch.unisonVoices);
            patch.unisonSpread = juce::jmin (patch.unisonSpread, 12.0f);
            patch.reverbMix = 0.045f + 0.025f * step (4);
            patch.delayMix = juce::jmin (patch.delayMix, 0.09f);
            break;

        case textures:
            shapeEnvelopeAndCutoff (
                patch, {0.35f + 2.6f * p, patch.decay, patch.sustain, 1.4f + 4.8f * q, 2200.0f + 9200.0f * q});
            patch.air = 0.58f + 0.36f * p;
            patch.airTextureAmount = 0.28f + 0.34f * q;
            patch.sparkleGlowEnabled = true;
            patch.sparkleAmount = 0.28f + 0.34f * p;
            break;

        case drones:
            shapeEnvelopeAndCutoff (patch, {0.75f + 3.8f * p, 1.4f + 3.0f * q, 0.72f + 0.07f * step (4),
                                            3.2f + 5.6f * q, 620.0f + 3600.0f * p});
            // Only identities where wrapIndex (i, 4) is 0 become infinite drones.
            patch.infinite = wrapIndex (i, 4) == 0;
            patch.slowDriftAmount = 0.18f + 0.28f * q;
            break;

        case organic:
            shapeEnvelopeAndCutoff (
                patch, {0.006f + 0.42f * p, 0.34f + 1.9f * q, 0.3f + 0.11f * step (5), 0.48f + 2.4f * p, patch.cutoff});
            patch.whiteNoiseMix = 0.012f + 0.045f * p;
            patch.pinkNoiseMix = 0.018f + 0.055f * q;
            // Overrides the identity row's second engine mode with wrapIndex (i, 3) + 2.
            patch.engine2Mode = wrapIndex (i, 3) + 2;
            patch.resonance = 0.1f + 0.3f * p;
            break;

        case formants:
            shapeEnvelopeAndCutoff (
                patch, {0.28f + 1.8f * p, patch.decay, patch.sustain, 1.4f + 4.2f * q, 1200.0f + 5200.0f * q});
            patch.resonance = 0.28f + 0.62f * p;
            // Formants never use filter mode 0 here: wrapIndex (i, 2) + 1 gives mode 1 or 2 when
            // wrapIndex returns 0 or 1.
            patch.filterMode = wrapIndex (i, 2) + 1;
            patch.filterModel = wrapIndex (i, 3) == 0 ? 1 : 0;
            patch.harmonicGlowAmount = 0.24f + 0.28f * p;
            patch.ensemble = true;
            break;

        default:
            break;
    }

    // These settings apply to every category, including unknown ones. Chorus is switched on even
    // where the identity stage turned it off, and that stage's chorus mix is kept as it was, zero
    // included.
    patch.category = category;
    patch.chorus = true;
    patch.reverb = true;
    patch.filterBypass = false;
    // Filter modes are clamped to 0..3 and gain to 0..2, so out-of-range values already on the
    // patch end up in range.
    patch.filter1Mode = juce::jlimit (0, 3, patch.filter1Mode);
    patch.filter2Mode = juce::jlimit (0, 3, patch.filter2Mode);
    patch.filter3Mode = juce::jlimit (0, 3, patch.filter3Mode);
    patch.gain = juce::jlimit (0.0f, 2.0f, patch.gain);
}

} // namespace corvessa
