/*
 * Builds a varied copy of a patch using a random generator that the caller supplies. The copy gets
 * a fresh seed and a settled category. evolveCommon then moves the settings both engines share,
 * and evolveClassic or evolveMorph moves that engine's own, before the loudness polish and a new
 * name. Continuous settings change through tables of Nudge entries, each naming a float member of
 * PresetData with its jitter and bounds; discrete ones switch through happens, anotherChoice and
 * direct draws. Every step reads the same generator in a fixed order, so adding, removing or
 * reordering a draw changes every setting drawn after it.
 */
#include "Evolve.h"

#include "GeneratorMath.h"
#include "LoudnessPolish.h"
#include "engine/effects/Reverb.h"

namespace corvessa
{

namespace
{
using generator::clamp01;
using generator::uniform;
using generator::wrapIndex;

// Second-oscillator intervals and unison sizes an evolved patch may jump to.
const std::array<int, 6> tambrelIntervals{-24, -12, -7, 0, 7, 12};
// Both arrays are indexed through nextInt over their own size, so each listed value is equally
// likely and a jump can only land on a value listed here.
const std::array<int, 3> tambrelUnisonChoices{4, 6, 8};

// anotherChoice asks nextInt for count - 1 values, so each count passed to it must be at least 2.
constexpr int delayTypeCount = 6;     // stereo, tape, ping pong, diffuse, dub, cloud
constexpr int auraCharacterCount = 4; // octave, subharmonic, third, fifth

// nextFloat lies in 0 up to but not including 1, so a probability of 0 never fires and 1 always
// does; each call takes exactly one draw whether or not it fires.
bool happens (juce::Random& rng, float probability) { return rng.nextFloat() < probability; }

// A value moved by up to `amount` either way, then kept inside lo..hi.
float nudged (juce::Random& rng, float value, float amount, float lo, float hi)
{
    const float r = rng.nextFloat();
    // With r from 0 up to 1 the jitter spans -amount up to amount: for value 0.5, amount 0.14 and
    // r 0.25 the jitter is -0.07, giving 0.43.
    const float jitter = -amount + r * (amount * 2.0f);
    const float moved = jitter + value;
    // A value that starts outside lo..hi is pulled to the nearest bound when the jitter can't
    // bring it back: 0.05 with amount 0.14 and lo 0.16 reaches at most 0.19 and ends at 0.16
    // whenever the jitter is under 0.11.
    return moved < lo ? lo : std::min (moved, hi);
}

// One nudged setting: how far it may move and the bounds it stays in.
struct Nudge
{
    // Pointer to the PresetData float this entry moves, applied with .* so one table serves any
    // patch.
    float PresetData::*field;
    float amount;
    float lo;
    float hi;
};

// Entries run in array order, one draw each, and each reads the value left by earlier steps, so a
// table's order is part of the result.
template <size_t count> void applyNudges (PresetData& patch, juce::Random& rng, const Nudge (&nudges)[count])
{
    for (const auto& n : nudges)
        patch.*(n.field) = nudged (rng, patch.*(n.field), n.amount, n.lo, n.hi);
}

using P = PresetData;

// clang-format off
// The classic engine has fewer settings to play with, so its macros and effect
// amounts wander further; the morph engine's stay closer to the sound.
const Nudge classicMacros[] {
    { &P::halvane, 0.14f, 0.16f, 0.96f }, { &P::drift, 0.16f, 0.14f, 0.96f },
    { &P::tone, 0.12f, 0.12f, 0.94f },    { &P::motion, 0.14f, 0.12f, 0.96f },
    { &P::depth, 0.12f, 0.24f, 0.98f },   { &P::width, 0.14f, 0.24f, 0.98f },
    { &P::space, 0.14f, 0.24f, 0.98f },   { &P::air, 0.12f, 0.1f, 0.98f },
    { &P::warmth, 0.12f, 0.1f, 0.94f },
};

// Smaller jitter than classicMacros, such as 0.1 against 0.14 for halvane, and higher floors, such
// as 0.42 against 0.24 for width and space.
const Nudge morphMacros[] {
    { &P::halvane, 0.1f, 0.18f, 0.94f },  { &P::drift, 0.12f, 0.18f, 0.92f },
    { &P::tone, 0.08f, 0.18f, 0.9f },     { &P::motion, 0.1f, 0.16f, 0.92f },
    { &P::depth, 0.09f, 0.3f, 0.96f },    { &P::width, 0.08f, 0.42f, 0.98f },
    { &P::space, 0.08f, 0.42f, 0.98f },   { &P::air, 0.08f, 0.14f, 0.96f },
    { &P::warmth, 0.08f, 0.14f, 0.9f },
};

// Oscillators, envelope, filter, unison, chorus, ensemble and dimension.
const Nudge voiceAndChorusNudges[] {
    { &P::osc1Fine, 0.8f, -2.5f, 2.5f },        { &P::osc2Fine, 1.2f, -5.0f, 5.0f },
    { &P::oscMix, 0.14f, 0.28f, 0.78f },        { &P::gain, 0.04f, 0.6f, 1.65f },
    { &P::pulseWidth, 0.04f, 0.38f, 0.62f },
    { &P::attack, 0.35f, 0.65f, 2.8f },         { &P::decay, 0.3f, 0.8f, 2.8f },
    { &P::sustain, 0.05f, 0.68f, 1.0f },        { &P::release, 0.5f, 1.4f, 4.6f },
    { &P::cutoff, 1300.0f, 700.0f, 7200.0f },   { &P::resonance, 0.11f, 0.03f, 0.54f },
    { &P::filterEnvAmount, 0.05f, 0.04f, 0.32f }, { &P::filterDrive, 0.12f, 0.0f, 0.85f },
    { &P::filterKeyTrack, 0.05f, 0.1f, 0.45f },
    { &P::unisonSpread, 4.8f, 8.0f, 34.0f },
    { &P::chorusRate, 0.05f, 0.06f, 0.45f },    { &P::chorusDepth, 0.08f, 0.28f, 0.68f },
    { &P::chorusMix, 0.08f, 0.12f, 0.52f },
    { &P::ensembleRate, 0.04f, 0.02f, 0.55f },  { &P::ensembleDepth, 0.1f, 0.22f, 0.92f },
    { &P::ensembleSpread, 0.1f, 0.32f, 1.0f },  { &P::ensembleMix, 0.08f, 0.12f, 0.62f },
    { &P::dimensionRate, 0.05f, 0.02f, 0.55f }, { &P::dimensionDepth, 0.1f, 0.2f, 0.92f },
    { &P::dimensionSpread, 0.1f, 0.3f, 1.0f },  { &P::dimensionTone, 0.1f, 0.2f, 1.0f },
    { &P::dimensionMix, 0.08f, 0.1f, 0.58f },
};

const Nudge sparkleGlowNudges[] {
    { &P::sparkleColor, 0.1f, 0.16f, 1.0f },  { &P::sparkleMotion, 0.1f, 0.0f, 0.82f },
    { &P::sparkleMix, 0.08f, 0.06f, 0.46f },  { &P::glowWarmth, 0.1f, 0.18f, 1.0f },
    { &P::glowBloom, 0.1f, 0.04f, 0.78f },    { &P::glowMix, 0.08f, 0.06f, 0.48f },
};

const Nudge reverbNudges[] {
    { &P::reverbSize, 0.08f, 0.58f, 0.95f }, { &P::reverbMix, 0.09f, 0.16f, 0.62f },
};

// Chosen by engine in evolveCommon; evolveMorph later overwrites ensembleAmount and
// dimensionAmount where they disagree with the ensemble and dimension switches.
const Nudge classicEffectAmounts[] {
    { &P::chorusAmount, 0.14f, 0.3f, 0.92f },   { &P::ensembleAmount, 0.14f, 0.0f, 0.72f },
    { &P::dimensionAmount, 0.14f, 0.0f, 0.72f }, { &P::reverbAmount, 0.14f, 0.34f, 0.96f },
    { &P::sparkleAmount, 0.12f, 0.0f, 0.78f },  { &P::glowAmount, 0.12f, 0.0f, 0.86f },
};

const Nudge morphEffectAmounts[] {
    { &P::chorusAmount, 0.1f, 0.38f, 0.92f },   { &P::ensembleAmount, 0.12f, 0.0f, 0.78f },
    { &P::dimensionAmount, 0.12f, 0.0f, 0.76f }, { &P::reverbAmount, 0.1f, 0.42f, 0.96f },
    { &P::sparkleAmount, 0.14f, 0.0f, 0.86f },  { &P::glowAmount, 0.12f, 0.06f, 0.92f },
};

// LFOs, random sources, engine mixes and the filter and morph envelopes.
const Nudge modulationNudges[] {
    { &P::lfo1Rate, 0.04f, 0.025f, 0.28f },  { &P::lfo1Depth, 0.04f, 0.045f, 0.2f },
    { &P::lfo3Rate, 0.08f, 0.05f, 0.6f },    { &P::lfo3Depth, 0.1f, 0.02f, 0.72f },
    { &P::lfo3Phase, 0.18f, 0.0f, 1.0f },    { &P::lfo3Smooth, 0.08f, 0.0f, 0.55f },
    { &P::lfo3Bend, 0.1f, 0.18f, 0.82f },    { &P::lfo3Bias, 0.08f, 0.2f, 0.8f },
    { &P::rnd1Rate, 0.08f, 0.02f, 0.4f },    { &P::rnd2Rate, 0.06f, 0.01f, 0.3f },
    { &P::rnd3Rate, 0.04f, 0.005f, 0.24f },  { &P::rnd1Depth, 0.1f, 0.0f, 0.44f },
    { &P::rnd2Depth, 0.1f, 0.0f, 0.38f },    { &P::rnd3Depth, 0.08f, 0.0f, 0.3f },
    { &P::rnd1Smooth, 0.12f, 0.0f, 0.86f },  { &P::rnd2Smooth, 0.12f, 0.0f, 0.9f },
    { &P::rnd3Smooth, 0.12f, 0.0f, 0.92f },  { &P::rnd1Bias, 0.08f, 0.25f, 0.75f },
    { &P::rnd2Bias, 0.08f, 0.25f, 0.75f },   { &P::rnd3Bias, 0.08f, 0.25f, 0.75f },
    { &P::engine1Mix, 0.1f, 0.16f, 0.7f },   { &P::engine2Mix, 0.1f, 0.1f, 0.62f },
    { &P::engine3Mix, 0.08f, 0.08f, 0.52f },
    { &P::env2Attack, 0.25f, 0.05f, 3.5f },  { &P::env2Decay, 0.25f, 0.08f, 3.8f },
    { &P::env2Sustain, 0.08f, 0.2f, 1.0f },  { &P::env2Release, 0.35f, 0.1f, 6.0f },
    { &P::env3Attack, 0.35f, 0.08f, 7.0f },  { &P::env3Decay, 0.3f, 0.08f, 5.0f },
    { &P::env3Sustain, 0.08f, 0.2f, 1.0f },  { &P::env3Release, 0.45f, 0.2f, 8.0f },
};

// The morph engine's hidden layers.
const Nudge hiddenLayerNudges[] {
    { &P::auraAmount, 0.08f, 0.06f, 0.52f },        { &P::auraMorph, 0.08f, 0.04f, 0.54f },
    { &P::auraRate, 0.025f, 0.008f, 0.22f },        { &P::harmonicGlowAmount, 0.07f, 0.02f, 0.44f },
    { &P::harmonicTilt, 0.1f, 0.18f, 0.9f },        { &P::airTextureAmount, 0.08f, 0.02f, 0.42f },
    { &P::airTextureColor, 0.1f, 0.1f, 0.96f },     { &P::env2Amount, 0.08f, 0.08f, 0.58f },
    { &P::env2Rate, 0.1f, 0.08f, 0.92f },           { &P::env3Amount, 0.08f, 0.06f, 0.52f },
    { &P::env3Rate, 0.1f, 0.04f, 0.82f },           { &P::internalMotion1, 0.14f, 0.02f, 0.72f },
    { &P::internalMotion2, 0.14f, 0.02f, 0.68f },   { &P::internalMotion3, 0.14f, 0.02f, 0.68f },
    { &P::slowDriftAmount, 0.08f, 0.02f, 0.42f },   { &P::voiceVariation, 0.08f, 0.02f, 0.4f },
};
// clang-format on

// A different value of a choice with `count` entries: one of the others, each as likely.
int anotherChoice (juce::Random& rng, int value, int count)
{
    // The offset added to value runs from 1 to count - 1 and is never 0; for value 2 and count 6
    // the sum runs 3..7 before wrapIndex.
    return wrapIndex (value + rng.nextInt (count - 1) + 1, count);
}

// Each shape is tested and redrawn on its own; nextInt (4) allows shapes 0..3, while the factory
// draws use only 0..2, so an evolved patch can reach shape 3.
void varyLfoShapes (PresetData& patch, juce::Random& rng, float probability)
{
    for (auto* shape : {&patch.lfo1Shape, &patch.lfo2Shape, &patch.lfo3Shape})
        if (happens (rng, probability))
            *shape = rng.nextInt (4);
}

// Settings both engines share.
void evolveCommon (PresetData& patch, bool classic, juce::Random& rng)
{
    // Only the macro and effect amount tables differ by engine; every other table here is shared.
    applyNudges (patch, rng, classic ? classicMacros : morphMacros);
    applyNudges (patch, rng, voiceAndChorusNudges);

    // The toggle is decided before sparkleGlowNudges runs, and those nudges run either way, so a
    // switched-off stage still has its settings moved.
    if (happens (rng, 0.1f))
        patch.sparkleGlowEnabled = !patch.sparkleGlowEnabled;

    applyNudges (patch, rng, sparkleGlowNudges);

    // When this fires, anotherChoice takes a second draw, shifting every later draw by one; the
    // same holds wherever happens guards a draw.
    if (happens (rng, 0.14f))
        patch.delayType = anotherChoice (rng, patch.delayType, delayTypeCount);

    applyNudges (patch, rng, reverbNudges);

    if (happens (rng, 0.14f))
        patch.reverbType = anotherChoice (rng, patch.reverbType, numReverbTypes);

    applyNudges (patch, rng, classic ? classicEffectAmounts : morphEffectAmounts);
    applyNudges (patch, rng, modulationNudges);
}

// The classic engine: shapes, intervals, unison size and the delay and second LFO switches.
void evolveClassic (PresetData& patch, juce::Random& rng)
{
    // Each waveform is redrawn from 0..4, which may give back the current value, unlike
    // anotherChoice.
    if (happens (rng, 0.42f))
        patch.waveType = rng.nextInt (5);
    if (happens (rng, 0.42f))
        patch.osc2WaveType = rng.nextInt (5);

    varyLfoShapes (patch, rng, 0.3f);

    if (happens (rng, 0.34f))
        patch.osc2Coarse = tambrelIntervals[(size_t) rng.nextInt ((int) tambrelIntervals.size())];
    if (happens (rng, 0.34f))
        patch.unisonVoices = tambrelUnisonChoices[(size_t) rng.nextInt ((int) tambrelUnisonChoices.size())];

    // Chorus and reverb are switched on whatever the incoming patch had.
    patch.chorus = true;
    patch.reverb = true;

    if (happens (rng, 0.3f))
        patch.delayEnabled = !patch.delayEnabled;
    if (happens (rng, 0.24f))
        patch.lfo2Enabled = !patch.lfo2Enabled;
}

// A boost of a layer amount by chance, on top of its nudge.
void maybeLiftLayer (PresetData& patch, float PresetData::*field, float lo, float hi, juce::Random& rng)
{
    // uniform draws only when this fires; the lift adds to the nudged value and clamp01 holds it,
    // so a layer can pass its nudge bound: auraAmount at 0.52 plus a 0.2 lift gives 0.72.
    if (happens (rng, 0.2f))
        patch.*field = clamp01 (uniform (rng, lo, hi) + patch.*field);
}

// The morph engine: hidden layers, engine and filter modes, ensemble and dimension.
void evolveMorph (PresetData& patch, juce::Random& rng)
{
    // Hidden layers are nudged before the mode switches and lifts below, so maybeLiftLayer starts
    // from the nudged values.
    applyNudges (patch, rng, hiddenLayerNudges);

    if (happens (rng, 0.3f))
        patch.waveType = rng.nextInt (5);
    if (happens (rng, 0.3f))
        patch.osc2WaveType = rng.nextInt (5);

    for (auto* mode : {&patch.engine1Mode, &patch.engine2Mode, &patch.engine3Mode})
        if (happens (rng, 0.22f))
            *mode = rng.nextInt (5);

    varyLfoShapes (patch, rng, 0.18f);

    // Filter stage modes come from 0..3 here, whereas the factory draws give 1..3, so an evolved
    // stage may land on mode 0, which the factory code notes as off.
    for (auto* mode : {&patch.filter1Mode, &patch.filter2Mode, &patch.filter3Mode})
        if (happens (rng, 0.2f))
            *mode = rng.nextInt (4);

    if (happens (rng, 0.24f))
        patch.osc2Coarse = tambrelIntervals[(size_t) rng.nextInt ((int) tambrelIntervals.size())];
    if (happens (rng, 0.26f))
        patch.unisonVoices = tambrelUnisonChoices[(size_t) rng.nextInt ((int) tambrelUnisonChoices.size())];

    maybeLiftLayer (patch, &PresetData::airTextureAmount, 0.1f, 0.24f, rng);
    maybeLiftLayer (patch, &PresetData::harmonicGlowAmount, 0.1f, 0.22f, rng);
    maybeLiftLayer (patch, &PresetData::auraAmount, 0.08f, 0.2f, rng);

    if (happens (rng, 0.18f))
        patch.ensemble = !patch.ensemble;
    if (happens (rng, 0.16f))
        patch.dimension = !patch.dimension;
    if (happens (rng, 0.12f))
        patch.auraCharacter = anotherChoice (rng, patch.auraCharacter, auraCharacterCount);

    patch.chorus = true;
    patch.reverb = true;

    // A stage that is switched on must be heard; one that is off stays quiet.
    if (patch.ensemble && patch.ensembleAmount < 0.2f)
        patch.ensembleAmount = nudged (rng, 0.42f, 0.1f, 0.3f, 0.78f);
    else if (!patch.ensemble)
        patch.ensembleAmount = 0.0f;

    // As with the ensemble above (an on stage under 0.2 gets 0.32..0.52), an on dimension stage
    // under 0.18 gets an amount of 0.3..0.5 and a mix of 0.22..0.38; when off, its amount is
    // zeroed and its mix capped at 0.18.
    if (patch.dimension && patch.dimensionAmount < 0.18f)
    {
        patch.dimensionAmount = nudged (rng, 0.4f, 0.1f, 0.28f, 0.76f);
        patch.dimensionMix = nudged (rng, 0.3f, 0.08f, 0.18f, 0.52f);
    }
    else if (!patch.dimension)
    {
        patch.dimensionAmount = 0.0f;
        patch.dimensionMix = std::min (0.18f, patch.dimensionMix);
    }

    // These only switch breathe and infinite on, never off; the && skips the draw unless the macro
    // test passes.
    if (patch.motion > 0.58f && happens (rng, 0.28f))
        patch.breathe = true;
    if (patch.drift > 0.76f && happens (rng, 0.2f))
        patch.infinite = true;
}
} // namespace

PresetData evolvePreset (const PresetData& current, bool classicMode, juce::Random& rng, int nameNumber)
{
    PresetData patch = current;
    // The seed is the generator's first draw in every evolve, taken before any setting moves.
    patch.seed = rng.nextInt64();

    // An empty category, or one of the two whole-library names, becomes Pads for the polish and
    // the name; any other category is kept.
    const bool showsEverything =
        patch.category.isEmpty() || patch.category == "All Presets" || patch.category == "All Pads";
    const juce::String category = showsEverything ? juce::String ("Pads") : patch.category;
    patch.category = category;

    evolveCommon (patch, classicMode, rng);

    if (classicMode)
        evolveClassic (patch, rng);
    else
        evolveMorph (patch, rng);

    // The polish runs after all draws so it sees the final values, and it gets the settled
    // category.
    polishFactoryPresetLoudness (patch, category);

    // For category Pads and nameNumber 3 this gives Pads Evolved 3; the number is not checked
    // against other names.
    patch.name = category + " Evolved " + juce::String (nameNumber);
    return patch;
}

} // namespace corvessa
