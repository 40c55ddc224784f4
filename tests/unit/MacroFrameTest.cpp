/*
 * Checks buildMacroFrame, which turns a MacroInputs into a MacroFrame of shaped macros plus
 * derived engine values, and readMacroInputs, which fills MacroInputs from parameter pointers and
 * falls back to a patch. Inputs come either from a default PresetData through macroInputsFromPatch
 * or from fullPullInputs, which sets every knob by hand. Most tests compare named fields against
 * tabulated values through pointers to members, so a failure names the field. The others cover
 * morph-mode clamping, output ranges under wild inputs, the classic engine's mist, and the
 * parameter-or-patch choice.
 */
#include "engine/modulation/MacroFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using corvessa::MacroFrame;
using corvessa::MacroInputs;

namespace
{
// Pairs a macro's printable name with a pointer to its MacroFrame member, so one loop can read any
// macro as f.*member and say which one failed.
struct Field
{
    const char* name;
    float MacroFrame::*member;
};

// The eleven shaped macros. Only these are held to 0..1 in the out-of-range test and compared one
// by one in the mode-clamping test; the derived fields are checked separately.
const Field macroFields[] = {
    {"flux", &MacroFrame::flux},       {"tide", &MacroFrame::tide}, {"hue", &MacroFrame::hue},
    {"sway", &MacroFrame::sway},       {"dive", &MacroFrame::dive}, {"span", &MacroFrame::span},
    {"aura", &MacroFrame::aura},       {"mist", &MacroFrame::mist}, {"heat", &MacroFrame::heat},
    {"sparkle", &MacroFrame::sparkle}, {"glow", &MacroFrame::glow},
};

struct Expected
{
    const char* name;
    float MacroFrame::*member;
    float value;
};
// Builds an Expected from a bare member name. #field gives the text for the failure message and
// &MacroFrame::field gives the member, so the label and the field checked cannot disagree.
#define AT(field, value)                                                                                               \
    Expected { #field, &MacroFrame::field, value }

// Every expected field gets its own EXPECT_NEAR, so one call reports every mismatching field
// rather than stopping at the first. The default tolerance of 1e-5 absorbs float rounding in the
// shaping.
void expectValues (const MacroFrame& f, const std::vector<Expected>& expected, float tolerance = 1.0e-5f)
{
    for (const auto& e : expected)
        EXPECT_NEAR (f.*e.member, e.value, tolerance) << e.name;
}

// Starts from the defaults of an empty PresetData so the expectations follow the patch defaults.
// Only the engine switch is overridden afterwards.
MacroInputs defaultInputs (bool classic)
{
    auto in = corvessa::macroInputsFromPatch (corvessa::PresetData{});
    in.classic = classic;
    return in;
}

// Flux and tide at full: the mode's pull is complete (w = 1). Sway, span and
// aura come out of the shaping as 0.08, 0.5 and 0.0324.
MacroInputs fullPullInputs (int mode)
{
    // Fields not assigned below, such as unisonSpread, oscMix and filterDrive, keep the values
    // MacroInputs starts with.
    MacroInputs in;
    in.halvane = 1.0f;
    in.drift = 1.0f;
    in.tone = 0.5f;
    in.motion = 0.0f;
    in.depth = 0.0f;
    in.width = 0.5f;
    in.space = 0.0f;
    in.air = 0.0f;
    in.warmth = 0.5f;
    in.sparkleAmount = 1.0f;
    in.glowAmount = 0.0f;
    in.internalMotion2 = 0.0f;
    in.morphMode = mode;
    return in;
}
} // namespace

// The classic expectations show how the derived values relate: engineFlux and fluxBipolar are 2 x
// 0.35 - 1 = -0.3, mistBipolar is 2 x 0.05 - 1 = -0.9, and driveAmount is drive / 5, so 0.24 gives
// 0.048.
TEST (MacroFrame, ClassicEngineAtDefaultsTakesTheKnobsAsTheyStand)
{
    const auto f = corvessa::buildMacroFrame (defaultInputs (true));

    expectValues (f,
                  {AT (flux, 0.35f),        AT (tide, 0.25f),         AT (hue, 0.5f),           AT (sway, 0.5f),
                   AT (dive, 0.5f),         AT (span, 0.5f),          AT (aura, 0.5f),          AT (mist, 0.05f),
                   AT (heat, 0.5f),         AT (sparkle, 0.22f),      AT (glow, 0.28f),         AT (engineFlux, -0.3f),
                   AT (engineMotion, 0.0f), AT (engineSway, 0.0f),    AT (engineDive, 0.0f),    AT (engineMist, 0.0f),
                   AT (fluxBipolar, -0.3f), AT (mistBipolar, -0.9f),  AT (unisonSpread, 14.0f), AT (oscMix, 0.502f),
                   AT (drive, 0.24f),       AT (driveAmount, 0.048f), AT (mistEnergy, 0.0f),    AT (brightness, 0.311f),
                   AT (warmthTone, 0.48f),  AT (morphFlux, 0.0f),     AT (fluxBase, 0.35f),     AT (tideBase, 0.25f)});
    // The classic switch is carried from the inputs into the frame; infinite stays off as the
    // default patch leaves it.
    EXPECT_TRUE (f.classic);
    EXPECT_FALSE (f.infinite);
}

// Same inputs as the classic test with the engine switch off. Flux, tide, sway, dive, aura, mist,
// sparkle and glow move away from the knob values, while hue, span and heat stay at 0.5.
// engineFlux and morphFlux follow the shaped flux, engineMotion follows the shaped tide, and
// driveAmount is again drive / 5 (0.642682 gives 0.128536).
TEST (MacroFrame, MorphEngineAtDefaultsShapesTheMacros)
{
    // Nexus: the shaped values unchanged by any mode.
    const auto f = corvessa::buildMacroFrame (defaultInputs (false));

    expectValues (f, {AT (flux, 0.388742f),         AT (tide, 0.169576f),          AT (hue, 0.5f),
                      AT (sway, 0.518566f),         AT (dive, 0.566442f),          AT (span, 0.5f),
                      AT (aura, 0.574066f),         AT (mist, 0.039345f),          AT (heat, 0.5f),
                      AT (sparkle, 0.172667f),      AT (glow, 0.266100f),          AT (engineFlux, 0.388742f),
                      AT (engineMotion, 0.169576f), AT (unisonSpread, 18.274494f), AT (oscMix, 0.588640f),
                      AT (drive, 0.642682f),        AT (driveAmount, 0.128536f),   AT (mistEnergy, 0.001548f),
                      AT (brightness, 0.306525f),   AT (warmthTone, 0.48f),        AT (morphFlux, 0.388742f)});
}

// Mode 7 returns the shaped values untouched, so its row is the baseline for reading the other
// modes. Each other row lists fields that its mode pulls toward its own targets; for example, mode
// 0 takes tide from 1 to 0.16 and sparkle from 1 to 0.5, while flux stays at 1.
TEST (MacroFrame, EachMorphModePullsItsMacros)
{
    struct Case
    {
        int mode;
        std::vector<Expected> expected;
    };
    // Shaped values at full pull: flux 1, tide 1, hue 0.5, sway 0.08, dive 0,
    // span 0.5, aura 0.0324, mist 0, heat 0.5, sparkle 1, glow 0.
    const Case cases[] = {
        {7,
         {AT (flux, 1.0f), AT (tide, 1.0f), AT (hue, 0.5f), AT (sway, 0.08f), AT (span, 0.5f), AT (aura, 0.0324f),
          AT (sparkle, 1.0f)}},
        {0,
         {AT (tide, 0.16f), AT (sway, 0.0144f), AT (span, 0.36f), AT (aura, 0.025272f), AT (sparkle, 0.5f),
          AT (glow, 0.0f), AT (flux, 1.0f)}},
        {1, {AT (tide, 1.0f), AT (sway, 0.3808f), AT (span, 0.6f), AT (aura, 0.1124f), AT (hue, 0.5f)}},
        {2, {AT (sway, 0.3128f), AT (tide, 0.736304f), AT (span, 0.525024f), AT (aura, 0.051168f)}},
        {3,
         {AT (flux, 1.0f), AT (hue, 0.56f), AT (sway, 0.0544f), AT (aura, 0.1724f), AT (mist, 0.12f),
          AT (glow, 0.18f)}},
        {4, {AT (span, 0.84f), AT (tide, 1.0f), AT (sway, 0.2f), AT (aura, 0.1924f)}},
        {5, {AT (flux, 1.0f), AT (hue, 0.565f), AT (sway, 0.18f), AT (dive, 0.14f)}},
        {6, {AT (flux, 1.0f), AT (aura, 0.1524f), AT (mist, 0.2f), AT (sparkle, 1.0f), AT (glow, 0.22f)}},
    };

    for (const auto& c : cases)
    {
        // Labels every failure with its mode, since the field expectations alone do not show which
        // case failed.
        SCOPED_TRACE ("mode " + std::to_string (c.mode));
        expectValues (corvessa::buildMacroFrame (fullPullInputs (c.mode)), c.expected);
    }
}

TEST (MacroFrame, FluxAndTideSetHowFarTheModePulls)
{
    // Flux = tide = 0: w = 0.18, so Still moves sway only 18 % of the way
    // from 1 to its target 0.18.
    auto in = fullPullInputs (0);
    in.halvane = 0.0f;
    in.drift = 0.0f;
    in.motion = 1.0f;
    // With the numbers filled in, sway is 1 - 0.82 x 0.18 = 0.8524.
    EXPECT_NEAR (corvessa::buildMacroFrame (in).sway, 1.0f - 0.82f * 0.18f, 1.0e-6f);

    // The classic engine goes through the same pull, from the raw values.
    in.classic = true;
    in.halvane = 0.5f;
    in.drift = 0.5f;
    in.motion = 0.8f; // w = 0.18 + 0.22 + 0.19 = 0.59
    // Classic takes sway straight from motion, 0.8, and Still's target scales with it to 0.18 x
    // 0.8 = 0.144. Sway is therefore 0.8 + (0.144 - 0.8) x 0.59 = 0.41296.
    EXPECT_NEAR (corvessa::buildMacroFrame (in).sway, 0.8f + (0.18f * 0.8f - 0.8f) * 0.59f, 1.0e-6f);
}

TEST (MacroFrame, MorphModesOutsideTheTableActAsTheirNearestEnd)
{
    // EXPECT_EQ, not NEAR: an out-of-range mode must follow exactly the same path as the end it
    // clamps to. 12 and 8 lie above the last mode, 7, and -3 lies below mode 0.
    const auto compare = [] (int stored, int actsAs)
    {
        const auto a = corvessa::buildMacroFrame (fullPullInputs (stored));
        const auto b = corvessa::buildMacroFrame (fullPullInputs (actsAs));
        for (const auto& field : macroFields)
            EXPECT_EQ (a.*field.member, b.*field.member) << "mode " << stored << " " << field.name;
    };
    compare (12, 7);
    compare (8, 7);
    compare (-3, 0);
}

// Every knob, the sparkle and glow amounts and the three engine inputs are pushed past their
// ranges in both directions, for both engines, with mode 7 so that no pull is involved.
TEST (MacroFrame, OutOfRangeInputsGiveValuesInRange)
{
    struct Case
    {
        const char* name;
        bool classic;
        float knobs, unisonSpread, oscMix, filterDrive;
    };
    const Case cases[] = {
        {"morph, all high", false, 3.0f, 60.0f, 2.0f, 9.0f},
        {"morph, all negative", false, -2.0f, -10.0f, -1.0f, -3.0f},
        {"classic, all high", true, 10.0f, 60.0f, 2.0f, 9.0f},
        {"classic, all negative", true, -10.0f, -10.0f, -1.0f, -3.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MacroInputs in;
        in.classic = c.classic;
        in.halvane = in.drift = in.tone = in.motion = in.depth = in.width = in.space = in.air = in.warmth = c.knobs;
        in.sparkleAmount = in.glowAmount = c.knobs;
        in.unisonSpread = c.unisonSpread;
        in.oscMix = c.oscMix;
        in.filterDrive = c.filterDrive;
        in.morphMode = 7;

        const auto f = corvessa::buildMacroFrame (in);

        // Only the morph engine's eleven macros are required to stay within 0..1; the classic
        // frame is not checked on them.
        if (!c.classic)
            for (const auto& field : macroFields)
            {
                EXPECT_GE (f.*field.member, 0.0f) << field.name;
                EXPECT_LE (f.*field.member, 1.0f) << field.name;
            }

        // For both engines the derived outputs stay bounded: unisonSpread 0..34, oscMix
        // 0.18..0.82, drive 0..5 and driveAmount 0..1. mistEnergy is bounded only from above, and
        // brightness, warmthTone and morphFlux are only required to be finite.
        EXPECT_GE (f.unisonSpread, 0.0f);
        EXPECT_LE (f.unisonSpread, 34.0f);
        EXPECT_GE (f.oscMix, 0.18f);
        EXPECT_LE (f.oscMix, 0.82f);
        EXPECT_GE (f.drive, 0.0f);
        EXPECT_LE (f.drive, 5.0f);
        EXPECT_GE (f.driveAmount, 0.0f);
        EXPECT_LE (f.driveAmount, 1.0f);
        EXPECT_LE (f.mistEnergy, 1.0f);
        EXPECT_TRUE (std::isfinite (f.brightness) && std::isfinite (f.warmthTone) && std::isfinite (f.morphFlux));
    }
}

// In these cases engineMist stays 0 up to air 0.5 and then rises as (air - 0.5) x 2, and
// mistEnergy equals engineMist squared: air 0.75 gives 0.5, which gives 0.25.
TEST (MacroFrame, ClassicMistSetsTheMistEnergy)
{
    struct Case
    {
        float air, engineMist, mistEnergy;
    };
    for (const auto& c :
         {Case{0.0f, 0.0f, 0.0f}, Case{0.5f, 0.0f, 0.0f}, Case{0.75f, 0.5f, 0.25f}, Case{1.0f, 1.0f, 1.0f}})
    {
        auto in = defaultInputs (true);
        in.air = c.air;
        const auto f = corvessa::buildMacroFrame (in);
        EXPECT_NEAR (f.engineMist, c.engineMist, 1.0e-6f) << c.air;
        EXPECT_NEAR (f.mistEnergy, c.mistEnergy, 1.0e-6f) << c.air;
    }
}

// readMacroInputs takes each value from its parameter pointer when that pointer is set, and from
// the patch when it is not.
TEST (MacroFrame, ParametersStandInForThePatchWhereTheyExist)
{
    corvessa::PresetData patch;
    patch.halvane = 0.9f;
    patch.infinite = true;
    patch.morphMode = 3;

    // No parameters at all: the patch's values, and the classic switch off.
    const auto fromPatch = corvessa::readMacroInputs ({}, patch);
    EXPECT_EQ (fromPatch.halvane, 0.9f);
    EXPECT_TRUE (fromPatch.infinite);
    EXPECT_FALSE (fromPatch.classic);
    EXPECT_EQ (fromPatch.morphMode, 3);

    // The atomic named flux feeds halvane. The classic atomic at 0.5 is read through tambrelMode,
    // and infinite at 0 is set against the patch's true.
    std::atomic<float> flux{0.2f}, classic{0.5f}, infinite{0.0f};
    corvessa::MacroParameterPointers pointers;
    pointers.halvane = &flux;
    pointers.tambrelMode = &classic;
    pointers.infinite = &infinite;

    const auto fromParameters = corvessa::readMacroInputs (pointers, patch);
    EXPECT_EQ (fromParameters.halvane, 0.2f);
    // A tambrelMode value of 0.5 counts as classic on.
    EXPECT_TRUE (fromParameters.classic);
    // The parameter, at 0, wins over patch.infinite = true.
    EXPECT_FALSE (fromParameters.infinite);
    EXPECT_EQ (fromParameters.drift, patch.drift); // missing one: the patch's
}
