/*
 * Checks the effect maths against worked numbers: smoothing coefficients, glides that must arrive,
 * the rules that move and clamp modulated settings, and route summing into effect modulation. It
 * also checks per-block source values, the per-mode effect frame, and the vector tanh and sine
 * against the standard library. The helpers start from a patch with every route slot cleared. They
 * evaluate sources with LFO phases, random values and angle all at zero, so each test sees only
 * the routes and settings it sets itself.
 */
#include "engine/EffectMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace effectsMathTest
{

using namespace corvessa;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// A patch with no routes, so each test adds only the routes it means.
PresetData patchWithoutRoutes()
{
    PresetData pad;
    pad.matrixSource.fill (0);
    pad.matrixTarget.fill (0);
    pad.matrixAmount.fill (0.0f);
    return pad;
}

// The route number indexes the three matrix arrays directly, so it must lie within their size.
void setRoute (PresetData& pad, int route, int source, int target, float amount)
{
    pad.matrixSource[(size_t) route] = source;
    pad.matrixTarget[(size_t) route] = target;
    pad.matrixAmount[(size_t) route] = amount;
}

// Computes the block's source values with zeroed LFO phases and random values and angle 0, then
// sums the patch's routes into an EffectModulation. By default no voice is active.
EffectModulation modulationOf (const PresetData& pad, const EffectVoiceSources& voices = {})
{
    const std::array<double, 3> lfoPhases{};
    const std::array<float, 3> randomValues{};
    return sumEffectRoutes (pad, computeEffectSourceValues (pad, lfoPhases, randomValues, 0.0, voices));
}
} // namespace

TEST (EffectsMath, SmoothingCoefficientWorkedValues)
{
    struct Case
    {
        double frequency, sampleRate;
        float expected;
        const char* why;
    };

    // The values match 1 - exp(-2π f / rate); for example, 1000 Hz at 48 kHz gives 1 -
    // exp(-0.1309) ≈ 0.1227. The 30000 Hz case and the rate-0 case both come out at the value for
    // 0.45 of the rate, 1 - exp(-0.9·π) ≈ 0.9408.
    const Case cases[] = {
        {1000.0, 48000.0, 0.12269423f, "plain corner"},
        {18.0, 44100.0, 0.0025612797f, "setting smoother"},
        {11500.0, 44100.0, 0.80572340f, "ensemble low-pass"},
        {0.5, 44100.0, 0.00014246571f, "below 1 Hz acts as 1 Hz"},
        {30000.0, 48000.0, 0.94083549f, "held at 0.45 of the sample rate"},
        {1.0, 0.0, 0.94083549f, "sample rate 0 acts as 1 Hz sample rate"},
        {1.0, 1.0e9, 0.000001f, "never below the floor"},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (onePoleCoefficient (c.frequency, c.sampleRate), c.expected, 1.0e-5f * c.expected) << c.why;
}

// The settings that glide (engine mixes, chorus blend, delay settings, the
// savers' filter) must arrive and then stand on their target, however small
// `near` is against the float steps of a slow glide at a high rate.
TEST (EffectsMath, AGlideArrivesAtEveryRate)
{
    struct Case
    {
        float from, to, near;
        double corner, sampleRate;
    };

    // Rises and falls, a 5 Hz corner at 192 kHz where each step is smallest, targets above 1 with
    // a looser near, and a glide whose start equals its target.
    const Case cases[] = {
        {0.0f, 0.44f, 1.0e-6f, 30.0, 48000.0}, {1.0f, 0.44f, 1.0e-6f, 30.0, 48000.0},
        {0.0f, 1.0f, 1.0e-6f, 30.0, 192000.0}, {0.0f, 0.05f, 1.0e-6f, 30.0, 22050.0},
        {0.9f, 0.7f, 1.0e-5f, 5.0, 192000.0},  {7.6f, 14.3f, 1.0e-4f, 30.0, 192000.0},
        {14.3f, 4.3f, 1.0e-4f, 30.0, 48000.0}, {0.0f, 0.0f, 1.0e-6f, 30.0, 48000.0},
    };

    for (const auto& c : cases)
    {
        const auto k = onePoleCoefficient (c.corner, c.sampleRate);
        auto value = c.from;
        const auto limit = (long) (5.0 * c.sampleRate); // far beyond the glide's own time
        long n = 0;
        bool arrived = false;
        // Steps until glideStep reports arrival or the limit is reached, for example 960000 steps
        // at 192 kHz.
        while (!arrived && n < limit)
        {
            arrived = glideStep (value, c.to, k, c.near);
            ++n;
        }

        EXPECT_TRUE (arrived) << c.from << " to " << c.to << " at " << c.sampleRate << " Hz";
        // The caller then sets the value on the target: a jump too small to hear.
        EXPECT_NEAR (value, c.to, 1.0e-3f * std::max (1.0f, std::abs (c.to)));
    }
}

TEST (EffectsMath, ModulationTermsMoveAndClampEachKindOfSetting)
{
    struct Case
    {
        const char* rule;
        float value, m, expected;
    };

    // For example, an amount of 0.5 moved by m 0.5 gives 0.7, and 0.8 moved by 1 is held at 1. A
    // chorus rate stays within the 0.03 and 0.95 passed in, so 0.02 unmodulated comes back as
    // 0.03. A delay time of 1 at m 1 stops at 1.2.
    const Case cases[] = {
        {"amount", 0.5f, 0.5f, 0.7f},
        {"amount", 0.8f, 1.0f, 1.0f},
        {"amount", 0.1f, -1.0f, 0.0f},
        {"setting", 0.5f, 1.0f, 0.85f},
        {"setting", 0.2f, -1.0f, 0.0f},
        {"chorus rate", 0.3f, -1.0f, 0.15f},
        {"chorus rate", 0.6f, 1.0f, 0.95f},
        {"chorus rate", 0.02f, 0.0f, 0.03f},
        {"delay time", 0.46f, 1.0f, 1.1591274f},
        {"delay time", 1.0f, 1.0f, 1.2f},
        {"delay time", 0.02f, -1.0f, 0.02f},
        {"delay time", 0.5f, -0.75f, 0.25f},
    };

    for (const auto& c : cases)
    {
        const juce::String rule (c.rule);
        // Any rule name other than the first three falls through to modulateDelayTime.
        const auto result = rule == "amount"        ? modulateAmount (c.value, c.m)
                            : rule == "setting"     ? modulateSetting (c.value, c.m)
                            : rule == "chorus rate" ? modulateRate (c.value, c.m, 0.03f, 0.95f)
                                                    : modulateDelayTime (c.value, c.m);
        EXPECT_NEAR (result, c.expected, 1.0e-5f) << c.rule << " " << c.value << " m " << c.m;
    }
}

TEST (EffectsMath, RoutesReachOnlyEffectTargetsAndSumBeforeTheClamp)
{
    struct Case
    {
        const char* name;
        std::vector<std::array<float, 3>> routes; // source, target, amount
        int target;
        float expected;
    };

    // Macro Flux at halvane 1 is +1, Macro Drift at drift 0 is -1.
    const Case cases[] = {
        {"two routes add, then clamp", {{17, 75, 0.8f}, {17, 75, 0.8f}}, 75, 1.0f},
        {"opposite routes cancel", {{17, 94, 0.5f}, {18, 94, 0.5f}}, 94, 0.0f},
        {"tiny amount ignored", {{17, 75, 0.00005f}}, 75, 0.0f},
        {"amount beyond 1 counts as 1", {{18, 104, 1.7f}}, 104, -1.0f},
        {"negative amount", {{17, 90, -0.25f}}, 90, -0.25f},
        {"source 0 contributes nothing", {{0, 75, 1.0f}}, 75, 0.0f},
        {"a voice target is not an effect target", {{17, 74, 1.0f}}, 74, 0.0f},
        {"target beyond the table clamps to 122, no effect", {{17, 300, 1.0f}}, 104, 0.0f},
        {"source beyond the table clamps to Macro Glow", {{99, 101, 0.5f}}, 101, 0.5f * (2.0f * 0.28f - 1.0f)},
    };

    for (const auto& c : cases)
    {
        auto pad = patchWithoutRoutes();
        // Each expected value is then just the summed amounts after clamping. For example, two
        // routes of 0.8 give 1.6, which is held at 1.
        pad.halvane = 1.0f;
        pad.drift = 0.0f;
        for (size_t r = 0; r < c.routes.size(); ++r)
            setRoute (pad, (int) r, (int) c.routes[r][0], (int) c.routes[r][1], c.routes[r][2]);

        // Routes fill slots from 0 in the order given, and only the named target's value is
        // compared.
        EXPECT_NEAR (modulationOf (pad)[c.target], c.expected, 1.0e-6f) << c.name;
    }
}

TEST (EffectsMath, BlockSourceValues)
{
    auto pad = patchWithoutRoutes();
    pad.lfo1Shape = 1; // triangle
    pad.lfo2Shape = 2; // saw
    pad.lfo3Shape = 3; // 16 steps
    pad.rnd1Bias = 0.0f;
    pad.rnd2Bias = -0.3f;
    pad.rnd3Bias = 1.0f;
    pad.slowDriftAmount = 0.5f;
    pad.warmth = 0.75f;

    // LFO 1 sits at half a turn, LFO 2 at a quarter turn, and LFO 3 at a thirty-second of a turn,
    // which is still inside its first of 16 steps.
    const std::array<double, 3> lfoPhases{pi, 0.5 * pi, 2.0 * pi / 32.0};
    // The third random value also feeds slow drift: 0.5 × 0.6 = 0.3 at s[16].
    const std::array<float, 3> randomValues{0.2f, 0.0f, 0.6f};
    // An angle of π/2 puts organic drift at sin(π/2) = 1.
    const auto s = computeEffectSourceValues (pad, lfoPhases, randomValues, 0.5 * pi, {});

    EXPECT_NEAR (s[1], 1.0f, 1.0e-6f) << "triangle peaks half way";
    EXPECT_NEAR (s[2], -0.5f, 1.0e-6f) << "saw a quarter into its cycle";
    EXPECT_NEAR (s[3], 0.0f, 1.0e-6f) << "first step holds sin 0";
    EXPECT_NEAR (s[4], 0.2f - 0.625f, 1.0e-6f) << "bias 0 pulls down";
    EXPECT_NEAR (s[5], -0.625f, 1.0e-6f) << "negative bias pulls down as bias 0";
    EXPECT_NEAR (s[6], 1.0f, 1.0e-6f) << "bias 1 pushes up, clamped";
    EXPECT_NEAR (s[15], 1.0f, 1.0e-6f) << "organic drift is the sine of its angle";
    EXPECT_NEAR (s[16], 0.3f, 1.0e-6f) << "slow drift scales the third random value, without bias";
    // A warmth of 0.75 gives 0.5, as 2·0.75 − 1 would, the same form s[26] is checked against.
    EXPECT_NEAR (s[25], 0.5f, 1.0e-6f) << "Macro Heat from warmth";
    EXPECT_NEAR (s[26], 2.0f * pad.sparkleAmount - 1.0f, 1.0e-6f);

    // Sources 7 to 14 come from voices; with the empty voice sources passed above they all read 0.
    for (int voiceSource = 7; voiceSource <= 14; ++voiceSource)
        EXPECT_EQ (s[(size_t) voiceSource], 0.0f) << "no voice sounds: source " << voiceSource;
}

TEST (EffectsMath, VoiceSourcesNeverGoNegativeForKeyTrack)
{
    // One active voice at note 48 with a negative key track: source 13 is held at 0, while source
    // 14 spreads the note over -1 to 1, giving 2·48/127 − 1 ≈ -0.244.
    EffectVoiceSources low;
    low.anyActive = true;
    low.keyTrack = -0.25f; // only notes below 60
    low.noteNumber = 48.0f / 127.0f;

    const auto s = computeEffectSourceValues (patchWithoutRoutes(), {}, {}, 0.0, low);
    EXPECT_EQ (s[13], 0.0f);
    EXPECT_NEAR (s[14], 2.0f * 48.0f / 127.0f - 1.0f, 1.0e-6f);
}

TEST (EffectsMath, FramePerPerformanceMode)
{
    auto pad = patchWithoutRoutes();
    pad.chorusMix = 1.0f;
    pad.ensembleMix = 1.0f;
    pad.dimensionMix = 1.0f;
    pad.sparkleGlowEnabled = true;
    pad.delayEnabled = true;
    pad.delayMix = 1.0f;

    EffectRawSettings raw;
    raw.chorusAmount = raw.ensembleAmount = raw.dimensionAmount = 0.5f;
    raw.reverbAmount = 1.0f;
    raw.chorus = raw.ensemble = raw.dimension = raw.reverb = true;

    struct Case
    {
        int mode;
        bool rich;
        float reverbWet;
    };

    // Full and Optimal keep the rich stages with the reverb fully wet. CPU Saver and Ultra Saver
    // drop those stages and lower reverb wet to 0.35 and 0.22.
    const Case cases[] = {{0, true, 1.0f}, {1, true, 1.0f}, {2, false, 0.35f}, {3, false, 0.22f}};

    for (const auto& c : cases)
    {
        const auto f = deriveEffectFrame (c.mode, raw, pad, {});
        EXPECT_NEAR (f.reverbWet, c.reverbWet, 1.0e-6f) << "mode " << c.mode;
        EXPECT_EQ (isSaturationWanted (f), c.rich) << "mode " << c.mode;
        EXPECT_EQ (f.delayOn, c.rich) << "mode " << c.mode;
        EXPECT_EQ (f.sparkleGlowOn, c.rich) << "mode " << c.mode;
        EXPECT_NEAR (f.chorusBlend, c.rich ? 0.5f : 0.0f, 1.0e-6f) << "mode " << c.mode;
        EXPECT_NEAR (f.ensembleMix, c.rich ? 0.65f : 0.0f, 1.0e-6f) << "mode " << c.mode;
        EXPECT_NEAR (f.dimensionMix, c.rich ? 0.62f : 0.0f, 1.0e-6f) << "(0.28 + 0.36) capped, mode " << c.mode;
        // The delay's wet level is capped at 0.7 in every mode, even in the savers where delayOn
        // is false.
        EXPECT_NEAR (f.delayWet, 0.7f, 1.0e-6f) << "delay wet is capped in every mode";
    }

    raw.reverb = false;
    // With the raw reverb switch off, the wet level is exactly 0, even in Full.
    EXPECT_EQ (deriveEffectFrame (0, raw, pad, {}).reverbWet, 0.0f);
}

TEST (EffectsMath, VectorTanhFollowsTheLibraryAndKeepsItsEdges)
{
    // Across the curve and beyond where it saturates, in stretches whose
    // length is no multiple of four so the tail path runs too.
    constexpr int count = 240003;
    std::vector<float> x (count), y (count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = -12.0f + 24.0f * (float) i / (float) (count - 1);

    y = x;
    // In stretches of 61 (fifteen fours plus one), each stretch leaves a one-sample tail, and the
    // last stretch of 29 does as well.
    for (int start = 0; start < count; start += 61)
        vec::tanhInPlace (y.data() + start, std::min (61, count - start));

    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max (worst, std::abs ((double) y[i] - std::tanh ((double) x[i])));
    EXPECT_LT (worst, 2.0e-7);

    struct Case
    {
        float in, out;
    };
    // Exact results: zero stays zero, ±9 already give exactly ±1, and magnitudes of 1e30 also come
    // back as exactly ±1.
    const Case edges[] = {{0.0f, 0.0f}, {9.0f, 1.0f}, {-9.0f, -1.0f}, {1.0e30f, 1.0f}, {-1.0e30f, -1.0f}};
    for (const auto& c : edges)
    {
        float v[] = {c.in};
        vec::tanhInPlace (v, 1);
        EXPECT_EQ (v[0], c.out) << c.in;
    }

    // A count of 2 covers only NaN and minus zero. The 0.5 at index 2 must stay as written.
    float v[] = {std::nanf (""), -0.0f, 0.5f, 7.0f, 3.0f};
    vec::tanhInPlace (v, 2);
    EXPECT_TRUE (std::isnan (v[0]));
    EXPECT_TRUE (std::signbit (v[1])) << "minus zero keeps its sign";
    EXPECT_EQ (v[2], 0.5f) << "nothing past the count is touched";
}

TEST (EffectsMath, VectorSineFollowsTheLibraryOnBothSidesOfZero)
{
    // Whole and negative turns and odd stretch lengths: the quarter-turn
    // reduction and the tail both run.
    constexpr int count = 200003;
    // Outputs start at 9.0, so any sample the sine leaves unwritten shows up as a large error.
    std::vector<double> x (count), y (count, 9.0);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = -60.0 + 120.0 * (double) i / (double) (count - 1);

    // In stretches of 53 over 200003 samples, the last stretch is 34 long, so both full stretches
    // and a short one run.
    for (int start = 0; start < count; start += 53)
        vec::sinOf (x.data() + start, y.data() + start, std::min (53, count - start));

    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max (worst, std::abs (y[i] - std::sin (x[i])));
    EXPECT_LT (worst, 4.0e-7);

    // Exact quarter and whole turns, negative as well as positive, where the reduction lands on
    // its boundaries.
    const double quarterTurns[] = {0.0, pi / 2, pi, 1.5 * pi, -pi / 2, 2.0 * pi};
    double out[6];
    vec::sinOf (quarterTurns, out, 6);
    for (size_t i = 0; i < std::size (quarterTurns); ++i)
        EXPECT_NEAR (out[i], std::sin (quarterTurns[i]), 1.0e-7) << quarterTurns[i];
}
} // namespace effectsMathTest
