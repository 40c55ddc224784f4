/*
 * Turns the macro knobs into one MacroFrame. readMacroInputs takes each raw parameter where it was
 * found and the patch's field otherwise. buildMacroFrame then either shapes the nine macros with
 * curves and small cross-leans (the morph engine) or takes them raw (the classic engine), and
 * pulls them towards the morph mode's character. From that result it derives the bipolar,
 * engine-facing and control values. Nothing is kept between calls: each frame is built afresh from
 * its inputs.
 */
#include "MacroFrame.h"

#include "engine/EffectMath.h"
#include "engine/PadEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace corvessa
{

namespace
{
// Smoothstep: the macro moves slowly near both ends of its knob.
float smooth (float x) noexcept
{
    // Example: x = 0.25 gives 0.0625 × 2.5 ≈ 0.156, while x = 0.5 stays 0.5, so the middle of the
    // knob is unchanged.
    const auto c = clamp01 (x);
    return c * c * (3.0f - 2.0f * c);
}

// 2v - 1: 0 maps to -1, 0.5 to 0 and 0.75 to 0.5.
float bip (float v) noexcept { return (v - 0.5f) + (v - 0.5f); }

// w = 0 keeps a and w = 1 gives b.
float lerp (float a, float b, float w) noexcept { return a + (b - a) * w; }

// x^e on the knob's range; a value below 0 counts as 0 (a negative base has no
// real power and would turn the whole frame into NaN).
float curve (float x, float exponent) noexcept { return clamp01 (std::pow (juce::jmax (x, 0.0f), exponent)); }

// The nine macros with sparkle and glow while the frame is being built.
struct Macros
{
    // The field order is the knobs' order (halvane, drift, tone, motion, depth, width, space, air,
    // warmth, sparkle, glow). buildMacroFrame fills the classic engine's Macros by position, so
    // reordering these fields remaps the knobs.
    float flux, tide, hue, sway, dive, span, aura, mist, heat, sparkle, glow;
};

Macros shapeForMorphEngine (const MacroInputs& in) noexcept
{
    Macros m{};
    // Exponents above 1 sink the middle of a knob and those below 1 lift it: drift at 0.5 becomes
    // 0.5^1.28 ≈ 0.41, while depth at 0.5 becomes 0.5^0.82 ≈ 0.57.
    m.flux = curve (in.halvane, 0.9f);
    m.tide = curve (in.drift, 1.28f);
    m.dive = curve (in.depth, 0.82f);
    m.span = smooth (in.width);
    const auto aura0 = curve (in.space, 0.92f);
    const auto mist0 = curve (in.air, 1.08f);
    const auto heat0 = smooth (in.warmth);
    const auto hue0 = smooth (in.tone);
    const auto sway0 = smooth (in.motion);
    m.sparkle = curve (in.sparkleAmount, 1.16f);
    m.glow = curve (in.glowAmount, 1.04f);

    // The macros lean on each other a little: mist brightens the hue, heat
    // darkens it, tide and the morph motion stir sway, and so on.
    m.hue = clamp01 (hue0 + 0.08f * juce::jmax (mist0 - 0.5f, 0.0f) - 0.06f * juce::jmax (heat0 - 0.5f, 0.0f));
    // The leans read the un-leaned hue0, mist0 and heat0, but aura reads the already leaned span
    // and sway, so sway must be set before aura. Example for hue: hue0 0.5, mist0 0.9 and heat0
    // 0.5 give 0.5 + 0.08 × 0.4 = 0.532.
    m.sway = clamp01 (sway0 + 0.08f * m.tide + 0.05f * in.internalMotion2);
    m.aura = clamp01 (aura0 + 0.06f * m.span + 0.03f * m.sway);
    m.mist = clamp01 (mist0 + 0.05f * juce::jmax (hue0 - 0.5f, 0.0f));
    // Only a tone below the middle adds heat: hue0 = 0 adds 0.08, and hue0 at or above 0.5 adds
    // nothing.
    m.heat = clamp01 (heat0 + 0.08f * juce::jmax (1.0f - 2.0f * hue0, 0.0f));
    return m;
}

// Pulls the macros towards the character of a morph mode by w. Targets are
// taken from the shaped values `s`; Flow and Orbit first blend one macro and
// build the others' targets on that blended value.
Macros applyMorphMode (const Macros& s, int mode, float w) noexcept
{
    // Every target below reads `s`, the values before the pull, except the blended sway of Flow
    // and the blended span of Orbit. Outside those two cases the assignments within a case can be
    // reordered freely.
    auto m = s;
    // Example: Still with tide 0.5 and w = 0.5 pulls tide towards 0.08 and lands at 0.5 + (0.08 -
    // 0.5) × 0.5 = 0.29. Each result is clamped to 0..1.
    const auto pull = [w] (float from, float target) { return clamp01 (lerp (from, target, w)); };

    switch (mode)
    {
        case 0: // Still
            m.tide = pull (s.tide, 0.16f * s.tide);
            m.sway = pull (s.sway, 0.18f * s.sway);
            m.span = pull (s.span, 0.72f * s.span);
            m.aura = pull (s.aura, 0.78f * s.aura);
            m.sparkle = pull (s.sparkle, 0.5f * s.sparkle);
            m.glow = pull (s.glow, 0.65f * s.glow);
            break;

        case 1: // Drift
            m.tide = pull (s.tide, clamp01 (1.18f * s.tide + 0.16f * s.flux));
            m.sway = pull (s.sway, clamp01 (0.76f * s.sway + 0.32f * s.tide));
            m.span = pull (s.span, clamp01 (s.span + 0.10f * s.tide));
            m.aura = pull (s.aura, clamp01 (s.aura + 0.08f * s.tide));
            break;

        case 2: // Flow
        {
            const auto sway = pull (s.sway, clamp01 (1.16f * s.sway + 0.22f * s.tide));
            m.sway = sway;
            m.tide = pull (s.tide, clamp01 (0.68f * s.tide + 0.18f * sway));
            m.span = pull (s.span, clamp01 (s.span + 0.08f * sway));
            m.aura = pull (s.aura, clamp01 (s.aura + 0.06f * sway));
            break;
        }

        case 3: // Bloom
            m.flux = pull (s.flux, clamp01 (1.10f * s.flux + 0.08f * s.tide));
            m.hue = pull (s.hue, clamp01 (s.hue + 0.06f * s.flux));
            m.sway = pull (s.sway, 0.68f * s.sway);
            m.aura = pull (s.aura, clamp01 (s.aura + 0.14f * s.flux));
            m.mist = pull (s.mist, clamp01 (s.mist + 0.12f * s.flux));
            m.glow = pull (s.glow, clamp01 (s.glow + 0.18f * s.flux));
            break;

        case 4: // Orbit
        {
            const auto span = pull (s.span, clamp01 (s.span + 0.28f * s.tide + 0.06f * s.flux));
            m.span = span;
            m.tide = pull (s.tide, clamp01 (s.tide + 0.08f * span));
            m.sway = pull (s.sway, clamp01 (s.sway + 0.12f * s.tide));
            m.aura = pull (s.aura, clamp01 (s.aura + 0.16f * s.tide));
            break;
        }

        case 5: // Ripple
            m.flux = pull (s.flux, clamp01 (1.10f * s.flux + 0.08f * s.tide));
            // Ripple's hue target reads the shaped heat, so a warmer patch darkens it by 0.03 per
            // unit of heat.
            m.hue = pull (s.hue, clamp01 (s.hue + 0.08f * s.flux - 0.03f * s.heat));
            m.sway = pull (s.sway, clamp01 (s.sway + 0.10f * s.tide));
            m.dive = pull (s.dive, clamp01 (s.dive + 0.14f * s.flux));
            break;

        case 6: // Shimmer
            m.flux = pull (s.flux, clamp01 (1.10f * s.flux));
            m.aura = pull (s.aura, clamp01 (s.aura + 0.12f * s.tide));
            m.mist = pull (s.mist, clamp01 (s.mist + 0.20f * s.flux));
            m.sparkle = pull (s.sparkle, clamp01 (s.sparkle + 0.28f * s.flux + 0.08f * s.tide));
            m.glow = pull (s.glow, clamp01 (s.glow + 0.22f * s.flux));
            break;

        // Mode 7 lands here, and buildMacroFrame's clamp also turns any mode above 7 into 7, so
        // the macros stay as shaped.
        default: // Nexus: the macros as shaped
            break;
    }

    return m;
}
} // namespace

// classic is never read from the patch: it is set false here, and only readMacroInputs can turn it
// on.
MacroInputs macroInputsFromPatch (const PresetData& patch) noexcept
{
    MacroInputs in;
    in.halvane = patch.halvane;
    in.drift = patch.drift;
    in.tone = patch.tone;
    in.motion = patch.motion;
    in.depth = patch.depth;
    in.width = patch.width;
    in.space = patch.space;
    in.air = patch.air;
    in.warmth = patch.warmth;
    in.sparkleAmount = patch.sparkleAmount;
    in.glowAmount = patch.glowAmount;
    in.classic = false;
    in.infinite = patch.infinite;
    in.breathe = patch.breathe;
    in.morphMode = patch.morphMode;
    in.internalMotion2 = patch.internalMotion2;
    in.unisonSpread = patch.unisonSpread;
    in.oscMix = patch.oscMix;
    in.filterDrive = patch.filterDrive;
    return in;
}

MacroFrame buildMacroFrame (const MacroInputs& in) noexcept
{
    MacroFrame f;
    f.classic = in.classic;
    f.infinite = in.infinite;
    f.breathe = in.breathe;

    // The classic engine takes the knobs as they stand.
    const auto shaped = in.classic ? Macros{in.halvane, in.drift, in.tone,   in.motion,        in.depth,     in.width,
                                            in.space,   in.air,   in.warmth, in.sparkleAmount, in.glowAmount}
                                   : shapeForMorphEngine (in);

    // Flux and tide decide how strongly the morph mode takes hold.
    const auto w = clamp01 (0.18f + 0.44f * shaped.flux + 0.38f * shaped.tide);
    // The weight w runs from 0.18, with flux and tide at 0, up to 1, with both at 1; flux 0.5 and
    // tide 0.5 give 0.18 + 0.22 + 0.19 = 0.59. The morph mode applies with the classic engine too.
    // The mode is clamped to 0..7, so a negative mode acts as Still.
    const auto m = applyMorphMode (shaped, juce::jlimit (0, 7, in.morphMode), w);

    f.flux = m.flux;
    f.tide = m.tide;
    f.hue = m.hue;
    f.sway = m.sway;
    f.dive = m.dive;
    f.span = m.span;
    f.aura = m.aura;
    f.mist = m.mist;
    f.heat = m.heat;
    f.sparkle = m.sparkle;
    f.glow = m.glow;

    // These come from the macros after the morph pull, so they move with the morph mode.
    f.fluxBipolar = bip (f.flux);
    f.hueBipolar = bip (f.hue);
    f.swayBipolar = bip (f.sway);
    f.diveBipolar = bip (f.dive);
    f.spanBipolar = bip (f.span);
    f.auraBipolar = bip (f.aura);
    f.mistBipolar = bip (f.mist);
    f.heatBipolar = bip (f.heat);

    if (in.classic)
    {
        // Classic: flux, dive and span stay centred (-1..1), while motion, sway, aura, mist and
        // heat are cut at 0, so only the upper half of those knobs acts. Example: tide 0.5 and
        // sway 0.75 give engineMotion 0.9 × 0 + 0.5 = 0.5.
        f.engineFlux = bip (f.flux);
        f.engineMotion = juce::jmax (0.9f * bip (f.tide) + bip (f.sway), 0.0f);
        f.engineSway = juce::jmax (bip (f.sway), 0.0f);
        f.engineDive = bip (f.dive);
        f.engineSpan = bip (f.span);
        f.engineAura = juce::jmax (bip (f.aura), 0.0f);
        f.engineMist = juce::jmax (bip (f.mist), 0.0f);
        f.engineHeat = juce::jmax (bip (f.heat), 0.0f);
    }
    else
    {
        // The morph engine's macros are already 0..1, so they pass through as they are.
        f.engineFlux = f.flux;
        f.engineMotion = f.tide;
        f.engineSway = f.sway;
        f.engineDive = f.dive;
        f.engineSpan = f.span;
        f.engineAura = f.aura;
        f.engineMist = f.mist;
        f.engineHeat = f.heat;
    }

    // Example with the morph engine: a patch spread of 10, with dive, span and tide at 0.5, gives
    // 10 + 2 + 1.5 + 1.5 = 15 cents.
    f.unisonSpread =
        juce::jlimit (0.0f, 34.0f, in.unisonSpread + 4.0f * f.engineDive + 3.0f * f.engineSpan + 3.0f * f.engineMotion);
    f.oscMix = juce::jlimit (0.18f, 0.82f, in.oscMix + 0.08f * f.engineDive + 0.06f * f.engineFlux);
    // Only positive flux and heat add drive, so with the classic engine the lower half of those
    // knobs leaves the patch's drive untouched; flux and heat at 1 add 0.65 + 0.3.
    f.drive = juce::jlimit (
        0.0f, 5.0f, in.filterDrive + 0.65f * juce::jmax (f.engineFlux, 0.0f) + 0.3f * juce::jmax (f.engineHeat, 0.0f));
    f.driveAmount = clamp01 (f.drive / 5.0f);
    // Squared, so half mist gives a quarter of the energy.
    f.mistEnergy = juce::jmin (f.engineMist * f.engineMist, 1.0f);
    // brightness and warmthTone read hue, mist and heat rather than the engine values, so they
    // stay within 0..1 with either engine.
    f.brightness = clamp01 (0.58f * f.hue + 0.42f * f.mist);
    f.warmthTone = clamp01 (0.78f * f.heat + 0.18f * (1.0f - f.hue));
    f.morphFlux = in.classic ? 0.0f : clamp01 (f.flux);

    // The modulation reads fluxBase and tideBase, not flux and tide, when it builds its call.
    f.fluxBase = f.flux;
    f.tideBase = f.tide;
    f.hueBase = f.hue;
    f.swayBase = f.sway;
    return f;
}

// getRawParameterValue gives nullptr for an identifier the tree does not hold; readOr and
// readFlagOr then fall back to the patch's value.
MacroParameterPointers MacroParameterPointers::resolve (juce::AudioProcessorValueTreeState& parameters)
{
    MacroParameterPointers p;
    p.halvane = parameters.getRawParameterValue ("halvane");
    p.drift = parameters.getRawParameterValue ("drift");
    p.tone = parameters.getRawParameterValue ("tone");
    p.motion = parameters.getRawParameterValue ("motion");
    p.depth = parameters.getRawParameterValue ("depth");
    p.width = parameters.getRawParameterValue ("width");
    p.space = parameters.getRawParameterValue ("space");
    p.air = parameters.getRawParameterValue ("air");
    p.warmth = parameters.getRawParameterValue ("warmth");
    p.sparkleAmount = parameters.getRawParameterValue ("sparkleAmount");
    p.glowAmount = parameters.getRawParameterValue ("glowAmount");
    p.tambrelMode = parameters.getRawParameterValue ("tambrelMode");
    p.infinite = parameters.getRawParameterValue ("infinite");
    p.breathe = parameters.getRawParameterValue ("breathe");
    return p;
}

MacroInputs readMacroInputs (const MacroParameterPointers& p, const PresetData& patch) noexcept
{
    // Because the inputs start from the patch, morphMode, internalMotion2, unisonSpread, oscMix
    // and filterDrive always come from the patch, whatever the parameters hold.
    auto in = macroInputsFromPatch (patch);
    in.halvane = readOr (p.halvane, in.halvane);
    in.drift = readOr (p.drift, in.drift);
    in.tone = readOr (p.tone, in.tone);
    in.motion = readOr (p.motion, in.motion);
    in.depth = readOr (p.depth, in.depth);
    in.width = readOr (p.width, in.width);
    in.space = readOr (p.space, in.space);
    in.air = readOr (p.air, in.air);
    in.warmth = readOr (p.warmth, in.warmth);
    in.sparkleAmount = readOr (p.sparkleAmount, in.sparkleAmount);
    in.glowAmount = readOr (p.glowAmount, in.glowAmount);
    // The classic switch falls back to off rather than to the patch, which has no such field.
    in.classic = readFlagOr (p.tambrelMode, false);
    in.infinite = readFlagOr (p.infinite, in.infinite);
    in.breathe = readFlagOr (p.breathe, in.breathe);
    return in;
}

} // namespace corvessa

corvessa::MacroFrame corvessa::PadEngine::buildMacroFrame() const
{
    // The live parameters are read, with the current pad as fallback, so each call reflects the
    // knobs as they stand at that moment.
    return corvessa::buildMacroFrame (corvessa::readMacroInputs (macroParameters, currentPad));
}
