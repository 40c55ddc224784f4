/*
 * Holds the main page's constant tables and the stateless helpers behind its saver-mode fading,
 * output readout and backdrop outline. The knob table is read in SmallKnobIndex order and the
 * toggle table in EffectToggleIndex order, so a new row has to keep both orders. Every bounds
 * value here is in design units of the main space.
 */
#include "editor/MainPage.h"

#include <cmath>

namespace corvessa
{

// The seven macro knobs form an arc 98 units apart; the six effect knobs a
// second arc below it (from the left GLOW, CHORUS, ENSEMBLE, DIMENSION,
// REVERB, SPARKLE), also 98 apart.
const std::array<SmallKnobSpec, numSmallMacroKnobs> smallMacroKnobSpecs{{
    {"HUE", 80, 170, 245, {256, 430, 80, 100}, "tone"},
    {"SWAY", 54, 205, 190, {354, 420, 80, 100}, "motion"},
    {"DIVE", 40, 210, 255, {452, 410, 80, 100}, "depth"},
    {"SPAN", 30, 230, 220, {550, 402, 80, 100}, "width"},
    {"AURA", 58, 226, 196, {648, 410, 80, 100}, "space"},
    {"MIST", 86, 208, 255, {746, 420, 80, 100}, "air"},
    {"HEAT", 110, 224, 160, {844, 430, 80, 100}, "warmth"},
    {"CHORUS", 72, 178, 255, {407, 508, 72, 82}, "chorusAmount"},
    {"ENSEMBLE", 88, 218, 196, {505, 500, 72, 82}, "ensembleAmount"},
    {"DIMENSION", 70, 214, 255, {603, 500, 72, 82}, "dimensionAmount"},
    {"REVERB", 58, 210, 235, {701, 508, 72, 82}, "reverbAmount"},
    {"SPARKLE", 148, 236, 132, {799, 514, 72, 82}, "sparkleAmount"},
    {"GLOW", 180, 235, 255, {309, 514, 72, 82}, "glowAmount"},
}};

const std::array<EffectToggleSpec, numEffectToggles> effectToggleSpecs{{
    {"INFINITE", {42, 634, 92, 25}, "infinite"},
    {"BREATHE", {42, 667, 92, 25}, "breathe"},
    {"CHORUS", {954, 568, 184, 25}, "chorus"},
    {"ENSEMBLE", {954, 601, 184, 25}, "ensemble"},
    {"DIMENSION", {954, 634, 184, 25}, "dimension"},
    {"REVERB", {954, 667, 184, 25}, "reverb"},
}};

const std::array<juce::Rectangle<int>, numPerformanceModes> performanceButtonBounds{{
    {742, 32, 54, 27},
    {800, 32, 78, 27},
    {882, 32, 94, 27},
    {980, 32, 92, 27},
}};

//==============================================================================
PerformanceRestriction getPerformanceRestriction (int mode) noexcept
{
    // Modes 0 and 1 keep the effects, while modes 2 and 3 disable them and fade them to 0.3. The
    // reverb fades to 0.68 in mode 3 only.
    const bool enabled = mode < 2;
    return {enabled, enabled ? 1.0f : 0.3f, mode == 3 ? 0.68f : 1.0f};
}

juce::String formatOutputLevel (float value)
{
    // The negated test also catches zero, negatives and NaN, all of which read minus infinity dB.
    if (!(value > 0.0f))
        return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"));

    // Levels a hair below 0 dB (the knob's 0.001 steps land there) read 0.0, not -0.0.
    auto text = juce::String (39.0f * value - 36.0f, 1);

    if (text == "-0.0")
        text = "0.0";

    return text + " dB";
}

//==============================================================================
juce::Path createMainBackdropPath()
{
    // All four arcs share this radius.
    constexpr float radius = 180.0f;
    juce::Path path;

    // Straight steps along a circle of `centre`, at t = from + sweep i / steps for
    // i = 1..steps (degrees clockwise from the positive x axis).
    auto arc = [&] (juce::Point<float> centre, float from, float sweep, int steps)
    {
        for (int i = 1; i <= steps; ++i)
        {
            const auto t = juce::degreesToRadians (from + sweep * (float) i / (float) steps);
            path.lineTo (centre.x + radius * std::cos (t), centre.y + radius * std::sin (t));
        }
    };

    // The flux and tide centres sit 347 units either side of the dial's x.
    const juce::Point<float> fluxCentre (243.0f, 250.0f), dialCentre (590.0f, 190.0f), tideCentre (937.0f, 250.0f);

    // The start point is also where the last cubic ends, so the outline closes on itself.
    path.startNewSubPath (376.766052f, 129.556488f);
    // Negative sweeps turn counter-clockwise; this one runs 260 degrees around the flux orb in 96
    // steps.
    arc (fluxCentre, -42.0f, -260.0f, 96);
    path.cubicTo (369.611664f, 383.949707f, 445.040131f, 318.441925f, 474.298218f, 327.888f);
    // The dial's lower arc (80 degrees) joins the two orbs along the bottom, and its upper arc
    // (100 degrees) closes along the top.
    arc (dialCentre, 130.0f, -80.0f, 56);
    path.cubicTo (734.9599f, 318.441956f, 810.388306f, 383.949707f, 841.614502f, 402.648651f);
    arc (tideCentre, 122.0f, -260.0f, 96);
    path.cubicTo (783.99231f, 142.590179f, 746.55011f, 94.4666977f, 727.888f, 74.2982254f);
    arc (dialCentre, -40.0f, -100.0f, 64);
    path.cubicTo (433.44989f, 94.4667282f, 396.00769f, 142.590179f, 376.766052f, 129.556488f);
    path.closeSubPath();
    return path;
}

} // namespace corvessa
