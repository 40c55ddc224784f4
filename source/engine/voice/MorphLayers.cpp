/*
 * Computes the per-sample output of a voice's morph layers: a wavetable core, an additive harmonic
 * series, a two-grain granular layer, filtered-noise texture and air layers, a two-voice wave
 * aura, a harmonic glow and an air texture. fillMorphLayerSettings turns a frame and a patch into
 * one MorphLayerSettings holding every per-frame constant. Each sample, a step function advances
 * the caller-owned phases, filters and noise seed and packs what the read needs, and a read
 * function turns that step into a sample; render functions do both at once. EngineMath::reference
 * picks between library sines and tanh and fast paths built on angle recurrences, multiple-angle
 * identities and SSE2 lanes. refreshMorphLayerSettings caches settings inside the patch with a
 * generation number, while the frame-and-patch overloads at the end rebuild settings on every
 * call.
 */
#include "MorphLayers.h"

#include "engine/EngineRate.h"
#include "engine/dsp/BatchSine.h"
#include "engine/dsp/FastMath.h"

#include "MorphBank.h"
#include "MorphLayerSteps.h"
#include "OscillatorLanes.h"
#include "PartialFade.h"
#include "processor/PresetData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace corvessa
{

using namespace layerSteps;

namespace
{

// Used for the aura's second-voice offset and to check twoPi below.
constexpr double pi = 3.141592653589793238462643383279502884;
// Compilation fails if the two constants ever disagree, so phases wrapped with twoPi and offsets
// built from pi here describe the same circle.
static_assert (twoPi == 2.0 * pi); // the turn the oscillators' header gives

// The library's tanh stays out of line so that the fast one inlines where it is used.
[[gnu::noinline]] float libraryTanh (float x) noexcept { return std::tanh (x); }

// Single precision of the (double) phase; the library's sine is the quickest form here.
inline float sineOf (double radians) noexcept { return std::sin (static_cast<float> (radians)); }

// Every saturation in the layers goes through here: reference builds match the library tanh, while
// other builds use fast::tanh.
inline float tanhOf (float x) noexcept { return EngineMath::reference ? libraryTanh (x) : fast::tanh (x); }

// sin and cos of a small angle u (|u| <= 0.3 by short series, error below 1e-8;
// larger angles by the fast sine).
void smallSinCos (float u, float& s, float& c) noexcept
{
    // Past 0.3 the truncated series loses accuracy, so the fast sine takes over; exactly 0.3 still
    // uses the series.
    if (std::abs (u) > 0.3f)
    {
        fast::sinCos (u, s, c);
        return;
    }
    // Taylor series to u^7 for the sine and u^8 for the cosine in Horner form; for u = 0.1 this
    // gives s ≈ 0.0998334 and c ≈ 0.9950042.
    const float u2 = u * u;
    s = u * (1.0f + u2 * (-1.6666667e-1f + u2 * (8.3333333e-3f - u2 * 1.9841270e-4f)));
    c = 1.0f + u2 * (-0.5f + u2 * (4.1666667e-2f + u2 * (-1.3888889e-3f + u2 * 2.4801587e-5f)));
}

#ifdef CORVESSA_BATCH_SINE_SSE2
// smallSinCos of four angles side by side (the same steps, so the same results).
CORVESSA_FAST_INLINE void smallSinCos (__m128 x, __m128& sine, __m128& cosine) noexcept
{
    // Clearing the sign bit gives |x| in each lane.
    const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
    // The series runs only when no lane exceeds 0.3; a single larger lane sends all four through
    // the scalar function, so every lane matches what smallSinCos (float) gives for it.
    if (_mm_movemask_ps (_mm_cmpgt_ps (magnitude, _mm_set1_ps (0.3f))) == 0)
    {
        const auto k = [] (float v) { return _mm_set1_ps (v); };
        const __m128 x2 = _mm_mul_ps (x, x);
        // The Horner steps below nest in the same order as the scalar series, for the sine first
        // and then the cosine.
        __m128 ps = _mm_sub_ps (k (8.3333333e-3f), _mm_mul_ps (x2, k (1.9841270e-4f)));
        ps = _mm_add_ps (k (-1.6666667e-1f), _mm_mul_ps (x2, ps));
        ps = _mm_add_ps (k (1.0f), _mm_mul_ps (x2, ps));
        __m128 pc = _mm_add_ps (k (-1.3888889e-3f), _mm_mul_ps (x2, k (2.4801587e-5f)));
        pc = _mm_add_ps (k (4.1666667e-2f), _mm_mul_ps (x2, pc));
        pc = _mm_add_ps (k (-0.5f), _mm_mul_ps (x2, pc));
        sine = _mm_mul_ps (x, ps);
        cosine = _mm_add_ps (k (1.0f), _mm_mul_ps (x2, pc));
        return;
    }

    // The aligned stores and loads need 16-byte alignment, hence alignas.
    alignas (16) float u[4], s[4], c[4];
    _mm_store_ps (u, x);
    for (int i = 0; i < 4; ++i)
        smallSinCos (u[i], s[i], c[i]);
    sine = _mm_load_ps (s);
    cosine = _mm_load_ps (c);
}
#endif

// Unaligned loads and stores, since the caller's plain arrays carry no alignment. The glow read
// passes its four moving offsets here.
void smallSinCos4 (const float (&u)[4], float (&s)[4], float (&c)[4]) noexcept
{
#ifdef CORVESSA_BATCH_SINE_SSE2
    __m128 sine, cosine;
    smallSinCos (_mm_loadu_ps (u), sine, cosine);
    _mm_storeu_ps (s, sine);
    _mm_storeu_ps (c, cosine);
#else
    for (int i = 0; i < 4; ++i)
        smallSinCos (u[i], s[i], c[i]);
#endif
}

// The sine and cosine of a fixed angle.
struct TurnedAngle
{
    // Both values are constants fixed at compile time (see the glow centres).
    float sine, cosine;
};

// sin (a + centre + u) from the sine and cosine of a, of the fixed centre and of a small u.
inline float sineOfSum (float sa, float ca, TurnedAngle centre, float su, float cu) noexcept
{
    // Angle addition gives the sine and cosine of a + centre, and the return adds u the same way.
    // For a = 0, centre 0.12 and u = 0 (su 0, cu 1) it returns sin 0.12.
    const float s = sa * centre.cosine + ca * centre.sine;
    const float c = ca * centre.cosine - sa * centre.sine;
    return s * cu + c * su;
}

// sin (i step + start) for i = 1, 2, ... from the sine and cosine of step + start and
// of step: each call to next() turns the angle on by one step.
class SineSeries
{
public:
    // Starts at the value for i = 1, so the first value() is already the first term; the step's
    // sine and cosine stay fixed.
    SineSeries (float s, float c, float stepS, float stepC) noexcept
        : sine (s), cosine (c), stepSine (stepS), stepCosine (stepC)
    {
    }

    // The sine for the current i. After one next() from a start of 0.5 with a step of 0.5 it gives
    // sin 1.0.
    double value() const noexcept { return sine; }

    // A rotation by the step. The new sine is kept in a temporary because the cosine update still
    // needs the old sine.
    void next() noexcept
    {
        const double s = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = s;
    }

private:
    // Held in double although the inputs are float, so rounding added by each rotation stays small
    // over a run of partials.
    double sine, cosine, stepSine, stepCosine;
};

// Sway above 0.45 counts only a fifth as much: the grains stay usable at full sway.
float shapedSway (float sway) noexcept { return sway <= 0.45f ? sway : 0.45f + 0.2f * (sway - 0.45f); }

// Partial weights 1 / i^power as exp(-power ln i): one exp per partial instead of a pow.
constexpr std::array<float, 11> logOfPartial{0.0f,         0.0f,         0.693147181f, 1.098612289f,
                                             1.386294361f, 1.609437912f, 1.791759469f, 1.945910149f,
                                             2.079441542f, 2.197224577f, 2.302585093f};

// The weights 1 / i^power for i = 1..10 from the primes below ten: the others are
// products of these.
void fillPartialWeights (float power, std::array<float, maxHarmonicPartials + 1>& w) noexcept
{
    // e^(-power ln k) for the primes k = 2, 3, 5, 7 side by side: the steps of fast::exp
    // (whose range checks these exponents, -6 .. -1, never reach), four at a time.
#ifdef CORVESSA_BATCH_SINE_SSE2
    const __m128 x = _mm_mul_ps (_mm_set1_ps (-power),
                                 _mm_setr_ps (logOfPartial[2], logOfPartial[3], logOfPartial[5], logOfPartial[7]));
    // Scaling by 1 / ln 2 turns e^x into 2^e, which splits into a whole power of two and a
    // fraction.
    const __m128 e = _mm_mul_ps (_mm_set1_ps (1.44269504088896341f), x);
    // Truncation toward zero, pulled down by one where it lands above e + 0.5, gives n = floor(e +
    // 0.5), the nearest integer, so f = e − n lies in −0.5..0.5. For power 1 and k = 3: e ≈
    // −1.585, e + 0.5 = −1.085 truncates to −1, which is above −1.085, so n = −2 and f ≈ 0.415.
    const __m128 rounded = _mm_add_ps (e, _mm_set1_ps (0.5f));
    __m128 n = _mm_cvtepi32_ps (_mm_cvttps_epi32 (rounded));
    n = _mm_sub_ps (n, _mm_and_ps (_mm_cmpgt_ps (n, rounded), _mm_set1_ps (1.0f))); // floor
    const __m128 f = _mm_sub_ps (e, n);
    const auto term = [&f] (__m128 acc, float c) { return _mm_add_ps (_mm_set1_ps (c), _mm_mul_ps (f, acc)); };
    // A polynomial in f for 2^f, evaluated by Horner from the highest term down to the constant 1.
    __m128 poly = _mm_set1_ps (1.5252734e-5f);
    poly = term (poly, 1.5403530e-4f);
    poly = term (poly, 1.3333558e-3f);
    poly = term (poly, 9.6181291e-3f);
    poly = term (poly, 5.5504109e-2f);
    poly = term (poly, 2.4022651e-1f);
    poly = term (poly, 6.9314718e-1f);
    poly = term (poly, 1.0f);
    // 2^n is built by writing n + 127 into the float exponent field. Continuing the example: 2^−2
    // = 0.25, and 2^0.415 ≈ 1.333 times 0.25 gives w[3] ≈ 1/3.
    const __m128i bits = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127)), 23);
    alignas (16) float primes[4];
    _mm_store_ps (primes, _mm_mul_ps (poly, _mm_castsi128_ps (bits)));
    // The lanes come out in the order set above: 2, 3, 5, 7.
    w[2] = primes[0];
    w[3] = primes[1];
    w[5] = primes[2];
    w[7] = primes[3];
#else
    // The same four weights one at a time.
    w[2] = fast::exp (-power * logOfPartial[2]);
    w[3] = fast::exp (-power * logOfPartial[3]);
    w[5] = fast::exp (-power * logOfPartial[5]);
    w[7] = fast::exp (-power * logOfPartial[7]);
#endif
    // Composites as products of primes: 4 = 2·2, 6 = 2·3, 8 = 4·2, 9 = 3·3, 10 = 2·5. For power 1
    // this gives w[4] = 0.25 and w[10] = 0.1, matching 1/i with one exp per prime.
    w[1] = 1.0f;
    w[4] = w[2] * w[2];
    w[6] = w[2] * w[3];
    w[8] = w[4] * w[2];
    w[9] = w[3] * w[3];
    w[10] = w[2] * w[5];
}

// The aura's two wave voices per character: the shape of each (waveByType index)
// and its frequency ratio to the voice pitch at no morph plus its growth with morph.
struct AuraCharacter
{
    // Passed as the shape index to shapedWaveWeights and waveByType.
    int shapeA;
    int shapeB;
    // The frequency ratio at morph 0; ratioAMorph is added per unit of morph. For Octave Halo at
    // morph 0.5, ratioA = 2.0 + 0.3 × 0.5 = 2.15.
    float ratioA;
    float ratioAMorph;
    float ratioB;
    float ratioBMorph;
};

// Indexed by auraCharacter after it is clamped to 0..3, so every index the code forms has an
// entry.
constexpr std::array<AuraCharacter, 4> auraCharacters{{
    {4, 0, 2.0f, 0.3f, 1.0f, 0.12f},   // Octave Halo: hybrid an octave up over the pitch
    {2, 1, 1.0f, 0.1f, 0.5f, 0.08f},   // Subharmonic Veil: triangle on the pitch, saw an octave down
    {0, 4, 1.25f, 0.18f, 2.0f, 0.26f}, // Third Prism: a major third above, hybrid an octave up
    {1, 2, 1.5f, 0.22f, 2.0f, 0.16f},  // Fifth Radiance: a fifth above, triangle an octave up
}};

} // namespace

// Copies only the preset fields the layers read and derives nothing from them, so a changed preset
// reaches the layers only through a new patch made here.
MorphLayerPatch makeMorphLayerPatch (const PresetData& patch)
{
    MorphLayerPatch layers;
    layers.auraAmount = patch.auraAmount;
    layers.auraMorph = patch.auraMorph;
    layers.auraRate = patch.auraRate;
    layers.auraCharacter = patch.auraCharacter;
    layers.harmonicGlowAmount = patch.harmonicGlowAmount;
    layers.harmonicTilt = patch.harmonicTilt;
    layers.airTextureAmount = patch.airTextureAmount;
    layers.airTextureColor = patch.airTextureColor;
    layers.env2Amount = patch.env2Amount;
    layers.env3Amount = patch.env3Amount;
    layers.internalMotion1 = patch.internalMotion1;
    layers.internalMotion2 = patch.internalMotion2;
    layers.internalMotion3 = patch.internalMotion3;
    layers.slowDriftAmount = patch.slowDriftAmount;
    return layers;
}

namespace
{
// Folds `next` into 0..span; rounding can land exactly on either end.
double foldIntoSpan (double next, double span) noexcept
{
    // Floor-based remainder, so negatives and several spans fold in one step. With span 2π: 7.0
    // gives 0.7168, and −0.5 gives floor(−0.08) = −1, so −0.5 + 6.2832 = 5.7832.
    next -= span * std::floor (next / span);
    // Rounding in the floor line can leave a tiny negative; one more span brings it back.
    if (next < 0.0)
        next += span;
    // A tiny negative plus a span can round up to exactly span; it becomes 0, so the result stays
    // in [0, span).
    if (next >= span)
        next = 0.0;
    return next;
}
} // namespace

// Keeps audio-rate phases in [0, 2π).
double wrapAdvancedPhase (double next) noexcept { return foldIntoSpan (next, twoPi); }

// Keeps the slow motion angle in [0, slowMotionSpan).
double wrapSlowMotionAngle (double next) noexcept { return foldIntoSpan (next, slowMotionSpan); }

// A fixed blend of frame and patch controls; the weights sum to 1.0. With flux 1 and every other
// input 0 the core sits at 0.34.
float coreLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept
{
    return clamp01 (0.34f * frame.flux + 0.18f * frame.sway + 0.24f * patch.auraMorph + 0.12f * patch.internalMotion2 +
                    0.12f * patch.harmonicGlowAmount);
}

// Weights sum to 0.96, so harmonic glow alone at 1 gives 0.26.
float harmonicLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept
{
    return clamp01 (0.28f * frame.flux + 0.2f * frame.hue + 0.12f * frame.dive + 0.26f * patch.harmonicGlowAmount +
                    0.1f * patch.internalMotion1);
}

// Sway enters through shapedSway, so full sway adds 0.22 × 0.56 ≈ 0.12 rather than 0.22.
float granularLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept
{
    return clamp01 (0.18f * patch.auraMorph + 0.12f * frame.aura + 0.2f * frame.flux + 0.22f * shapedSway (frame.sway) +
                    0.22f * frame.mist);
}

// Weights sum to 0.94; mist carries the most.
float textureLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept
{
    return clamp01 (0.1f * patch.internalMotion3 + 0.26f * patch.airTextureAmount + 0.12f * frame.dive +
                    0.28f * frame.mist + 0.18f * frame.sway);
}

// Weights sum to 0.88; mist and aura lead.
float airLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept
{
    return clamp01 (0.1f * patch.env2Amount + 0.14f * patch.airTextureColor + 0.12f * frame.sway + 0.34f * frame.mist +
                    0.18f * frame.aura);
}

// The patch's aura amount enters at full weight, so a large aura amount alone saturates it.
// variationC varies per voice. fillMorphLayerSettings copies these weights without the variation
// term into auraAmountBase, so a change here must also be made there.
float auraLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch, float variationC) noexcept
{
    return clamp01 (patch.auraAmount + 0.26f * frame.flux + 0.08f * frame.mist + 0.24f * frame.glow +
                    0.08f * variationC);
}

// Glow amount at full weight, so glow 1 alone reaches 0.34 more.
float harmonicGlowLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept
{
    return clamp01 (patch.harmonicGlowAmount + 0.2f * frame.flux + 0.1f * frame.mist + 0.34f * frame.glow);
}

// Weights can add to 1.48, so the clamp is reached well before every input reaches 1.
float airTextureLayerAmount (const MorphLayerFrame& frame, const MorphLayerPatch& patch) noexcept
{
    return clamp01 (0.55f * frame.mistEnergy + 0.6f * patch.airTextureAmount + 0.2f * frame.mist + 0.05f * frame.flux +
                    0.08f * frame.glow);
}

namespace
{
// Every layer's per-frame constants are worked out here once, so the per-sample steps only advance
// phases, filters and noise. The frame is copied into s, and steps read it from there.
void fillMorphLayerSettings (MorphLayerSettings& s, const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                             double sampleRate) noexcept
{
    const auto& f = frame;
    s.frame = frame;
    s.sampleRate = sampleRate;
    // Records the flag the harmonic weights below are built with.
    s.reference = EngineMath::reference;
    s.slowDriftAmount = patch.slowDriftAmount;
    // For a drift amount of 0.5 this is 0.006.
    s.slowDriftScale = 0.012 * patch.slowDriftAmount;

    // The texture, air and air-texture layers filter the voice's draws with
    // one-poles whose steps were set at 48 kHz: scaled by the rate (these
    // steps are small enough for the plain product) and with the draws' gain
    // for the rate, they keep their colour and level at any rate.
    const auto ratio = tuningSamplesPerSample (sampleRate);
    // Kept as float because it scales the float filter steps below.
    const auto noiseStepScale = (float) ratio;
    s.noiseGain = noiseGainForRate (ratio);

    s.coreAmount = coreLayerAmount (f, patch);
    // Core settings: pitch, sweep, bank position, thickening, stereo spread and level, all driven
    // by hue, mist, flux and sway.
    s.corePitch = 0.5 + 0.4 * f.hue + 0.25 * f.mist;
    s.coreSweepRate = 0.7 + 0.45 * patch.internalMotion2;
    s.corePosition = 0.58f * f.flux + 0.18f * f.hue + 0.12f * f.mist;
    // The offset −0.34 and gain 1.65 keep thickening at 0 until the weighted sum passes 0.34, then
    // reach 1 near 0.95. For flux 1 with the rest 0: 0.28 − 0.34 < 0, so 0.
    s.coreThicken =
        clamp01 ((0.16f * patch.internalMotion2 + 0.28f * f.flux + 0.42f * f.hue + 0.3f * f.mist - 0.34f) * 1.65f);
    s.coreSpread = 0.35 + 0.22 * f.sway;
    // Heat lowers the level slightly; the clamp keeps it in 0.45..1.35.
    s.coreLevel = std::clamp (0.72f + 0.32f * f.hue + 0.24f * f.mist - 0.08f * f.heat, 0.45f, 1.35f);

    s.harmonicAmount = harmonicLayerAmount (f, patch);
    s.harmonicPitch = 0.75 + 0.35 * f.hue + 0.22 * f.flux;
    // Mist and tilt darken the series: the partials fall as 1/i up to 1/i^2.4.
    const float tilt = 0.24f * f.mist + 0.66f * patch.harmonicTilt + 0.1f * f.hue;
    // A negative tilt keeps plain 1/i; tilt is capped at 1, so power is at most 2.4. For tilt 0.5:
    // 1 + 1.4 × 0.5 = 1.7.
    const float power = tilt < 0.0f ? 1.0f : 1.0f + 1.4f * std::min (1.0f, tilt);
    if (s.reference)
    {
        // The reference path takes each weight from the library exp.
        for (size_t i = 1; i < s.harmonicWeights.size(); ++i)
            s.harmonicWeights[i] = std::exp (-power * logOfPartial[i]);
    }
    else
    {
        fillPartialWeights (power, s.harmonicWeights);
    }
    float total = 0.0f;
    // Running totals, so entry i is the sum of weights 1..i and a sum over the first i partials
    // can be normalised without adding again. For power 1: 1, 1.5, 1.833, ...
    for (size_t i = 1; i < s.harmonicWeights.size(); ++i)
        s.harmonicTotals[i] = total += s.harmonicWeights[i];
    s.harmonicMotionDepth = 0.1f + 0.18f * f.sway + 0.08f * patch.internalMotion2;
    s.harmonicBlend =
        clamp01 ((0.34f * f.hue + 0.22f * f.flux + 0.12f * patch.internalMotion1 + 0.34f * f.mist - 0.3f) * 1.55f);
    s.harmonicLevel = std::clamp (0.75f + 0.25f * f.mist + 0.2f * f.hue - 0.08f * f.heat, 0.55f, 1.35f);
    s.harmonicFollower = 0.42f + 0.34f * patch.env3Amount;

    s.granularAmount = granularLayerAmount (f, patch);
    const float sway = shapedSway (f.sway);
    s.granularSway = sway;
    // The grain rate in Hz, kept within 1.6..18.
    s.granularRate = std::clamp (2.2f + 6.0f * sway + 1.8f * f.tide + 1.8f * patch.internalMotion2, 1.6f, 18.0f);
    // The clock's advance per sample in cycles. For 6 Hz at 48 kHz this is 1.25e-4.
    s.granularStep = s.granularRate / sampleRate;
    s.granularSize = std::clamp (0.07f + 0.14f * f.aura + 0.08f * f.mist + 0.04f * sway, 0.04f, 0.28f);
    s.granularSmear =
        clamp01 ((0.2f * patch.internalMotion2 + 0.24f * sway + 0.3f * f.mist + 0.26f * f.hue - 0.33f) * 1.7f);
    // Measured in cycles of the wave, as the granular read adds it straight to its cycle
    // positions; with aura and sway at 0 it is 0.014 of a cycle.
    s.granularSmearStep = 0.014 + 0.026 * f.aura + 0.014 * sway;
    s.granularLevel = std::clamp (0.74f + 0.2f * f.mist + 0.18f * f.hue - 0.06f * f.heat, 0.6f, 1.38f);
    s.granularFollower = 0.32f + 0.22f * patch.env2Amount;

    s.textureAmount = textureLayerAmount (f, patch);
    // Filter coefficients for the texture noise, scaled with the rate as described above.
    s.textureSlow = (0.0018f + 0.01f * f.mist + 0.004f * f.sway) * noiseStepScale;
    s.textureBand = (0.01f + 0.018f * f.hue + 0.008f * f.mist) * noiseStepScale;
    s.textureRate = 0.18 + 0.72 * f.sway + 0.36 * patch.internalMotion2;
    s.textureLevel = std::clamp (0.74f + 0.22f * f.hue + 0.24f * f.mist - 0.1f * f.heat, 0.5f, 1.38f);

    s.airAmount = airLayerAmount (f, patch);
    // The air layer's two filter coefficients, with the mix and slow motion set between them.
    s.airFirst = (0.008f + 0.015f * f.mist + 0.006f * f.sway) * noiseStepScale;
    s.airMix = 0.55f + 0.35f * f.mist + 0.18f * f.aura;
    s.airSecond = (0.0016f + 0.0045f * f.aura + 0.002f * f.sway) * noiseStepScale;
    s.airMotionRate = 0.33 + 0.18 * f.sway;
    s.airFollower = 0.4f + 0.3f * patch.env2Amount;
    s.airLevel = std::clamp (0.76f + 0.26f * f.mist + 0.16f * f.aura + 0.1f * f.hue, 0.6f, 1.36f);

    // The aura's amount less its variation term (see auraLayerAmount).
    s.auraAmountBase = patch.auraAmount + 0.26f * f.flux + 0.08f * f.mist + 0.24f * f.glow;
    s.auraRateScale = 0.65f + 1.3f * patch.internalMotion2 + 0.4f * f.tide + 0.18f * f.sway;
    s.auraRate = patch.auraRate;
    s.auraMorph = patch.auraMorph;
    // Keeps any preset value a valid index into auraCharacters.
    s.auraCharacter = std::clamp (patch.auraCharacter, 0, 3);
    s.auraColour = clamp01 (0.3f * f.glow + 0.22f * f.flux + 0.3f * f.hue + 0.44f * f.mist);
    s.auraWarmth = clamp01 (0.62f * (1.0f - f.hue) + 0.1f * f.flux);
    s.auraLevel = 0.05f * f.glow + 0.07f * patch.auraMorph + 0.08f;
    s.auraFollower = 0.48f + 0.42f * patch.env3Amount;
    const auto& character = auraCharacters[static_cast<size_t> (s.auraCharacter)];
    // Filled by shapedWaveWeights as an output.
    double shiftA = 0.0, shiftB = 0.0;
    // The whole wave is assigned first, then its shift's sine and cosine are written into it; in
    // the other order the assignment would overwrite them. Doing the trig here means the
    // per-sample reads need none for the shift.
    s.auraWaveA = shapedWaveWeights (character.shapeA, s.auraColour, s.auraWarmth, f.flux, shiftA);
    fast::sinCos (static_cast<float> (shiftA), s.auraWaveA.shiftSine, s.auraWaveA.shiftCosine);
    s.auraWaveB = shapedWaveWeights (character.shapeB, s.auraColour, s.auraWarmth, f.flux, shiftB);
    fast::sinCos (static_cast<float> (shiftB), s.auraWaveB.shiftSine, s.auraWaveB.shiftCosine);

    s.glowAmount = harmonicGlowLayerAmount (f, patch);
    // Glow settings: fundamental weight, wander depth and rate, drift scale, tilt and the third,
    // fifth and seventh weights.
    s.glowFundamental = 0.03f + 0.03f * (1.0f - f.hue);
    s.glowWanderDepth = 0.04f + 0.04f * f.sway + 0.04f * f.tide;
    s.glowWanderRate = 0.34 + 0.22 * patch.internalMotion2;
    s.glowDriftScale = 0.55f + 0.45f * patch.slowDriftAmount;
    s.glowTilt = 0.26f * f.mist + 0.58f * patch.harmonicTilt + 0.1f * f.tide;
    s.glowThird = 0.16f + 0.08f * f.flux;
    s.glowFifth = 0.08f + 0.12f * f.mist;
    s.glowSeventh = 0.01f + 0.04f * f.mist + 0.02f * f.tide;
    s.glowFollower = 0.56f + 0.3f * patch.env3Amount;

    s.airTextureAmount = airTextureLayerAmount (f, patch);
    // Worked out before the three lines that use it.
    s.airTextureColour = clamp01 (0.22f * f.glow + 0.08f * f.hue + 0.52f * patch.airTextureColor + 0.3f * f.mist);
    s.airTextureFirst = (0.0018f + 0.012f * s.airTextureColour + 0.0025f * f.sway) * noiseStepScale;
    s.airTextureSecond = (0.004f + 0.01f * s.airTextureColour) * noiseStepScale;
    s.airTextureFollower = 0.44f + 0.26f * patch.env2Amount;
    s.airTextureLevel = 0.06f + 0.05f * s.airTextureColour;
}
} // namespace

MorphLayerSettings makeMorphLayerSettings (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                           double sampleRate) noexcept
{
    // A fresh value with no cache involved.
    MorphLayerSettings s;
    fillMorphLayerSettings (s, frame, patch, sampleRate);
    return s;
}

const MorphLayerSettings& refreshMorphLayerSettings (MorphLayerPatch& patch, const MorphLayerFrame& frame,
                                                     double sampleRate) noexcept
{
    // Filled in place inside the patch, so the cached copy always matches the last frame passed
    // here.
    fillMorphLayerSettings (patch.settingsCache.settings, frame, patch, sampleRate);
    // Each refresh stamps a new generation from the patch's refresh counter, so a holder of an
    // older generation can tell that the settings changed.
    patch.settingsCache.settings.generation = ++patch.settingsCache.refreshes;
    patch.settingsCache.valid = true;
    // A reference into the patch, overwritten by the next refresh of the same patch.
    return patch.settingsCache.settings;
}

CoreStep stepMorphWavetableCore (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& wavetablePhase,
                                 double auraMotion) noexcept
{
    // Advances wavetablePhase now; the returned step can be read later, alone or as part of a
    // group.
    return makeCoreStep (s, voice, wavetablePhase, auraMotion);
}

namespace
{
CORVESSA_FAST_INLINE float readWavetableCoreStep (const CoreStep& step) noexcept
{
    if (step.silent)
        return 0.0f;

    // The bank position wanders with the slow aura phase on top of flux, hue and mist.
    const float x = step.x;
    // A slow 0..1 sweep from the step's angle.
    const float sweep = 0.5f + 0.5f * sineOf (step.sweepAngle);
    // For position 0.5, sweep 1 and x 0 the bank is read at 0.7; the clamp keeps it inside the
    // bank.
    const float position = clamp01 (step.position + 0.2f * sweep + 0.1f * x);
    const auto& bank = morphBankForReading();
    // The phase here is in radians, the unit readMorphBankSlice takes (the granular read passes
    // twoPi times cycles to it).
    float value = readMorphBankSlice (sliceMorphWavetableBank (bank, position), step.phase);

    // Softening: average with two reads about half a sample's step ahead and behind, a
    // gentle low-pass that grows with hue and mist.
    const float thicken = step.thicken;
    // Below the threshold the two extra reads are skipped entirely.
    if (thicken > morphLayerThreshold)
    {
        const float shiftedPosition = clamp01 (position + 0.08f * x);
        const auto shifted = sliceMorphWavetableBank (bank, shiftedPosition);
        const float ahead = readMorphBankSlice (shifted, step.phase + step.offset);
        const float behind = readMorphBankSlice (shifted, step.phase - step.offset);
        // Moves the value toward the three-point average by thicken. For ahead 0.2, value 0.6,
        // behind 0.4 and thicken 0.5, the average is 0.4, giving 0.6 + (0.4 − 0.6) × 0.5 = 0.5.
        value += ((ahead + value + behind) / 3.0f - value) * thicken;
    }

    return step.amount * value * step.level * 0.26f;
}
} // namespace

// Reads a step made earlier by stepMorphWavetableCore.
float readMorphWavetableCore (const CoreStep& step) noexcept { return readWavetableCoreStep (step); }

float renderMorphWavetableCore (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& wavetablePhase,
                                double auraMotion) noexcept
{
    // Makes and reads in one call, for callers not grouping steps.
    return readWavetableCoreStep (makeCoreStep (s, voice, wavetablePhase, auraMotion));
}

HarmonicStep stepMorphHarmonicLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& harmonicPhase,
                                     double auraMotion) noexcept
{
    // Advances harmonicPhase; the read may follow later.
    return makeHarmonicStep (s, voice, harmonicPhase, auraMotion);
}

namespace
{
CORVESSA_FAST_INLINE float readHarmonicLayerStep (const HarmonicStep& step) noexcept
{
    if (step.silent)
        return 0.0f;

    const float x = step.x;
    const double phase = step.phase, auraMotion = step.auraMotion;
    const int partials = step.partials;
    const float motionDepth = step.motionDepth;
    const auto& weights = step.weights;
    float sum = 0.0f;
    if (EngineMath::reference)
    {
        for (int i = 1; i <= partials; ++i)
        {
            const float weight = weights[static_cast<size_t> (i)];
            // The motion's angle is 0.25·auraMotion + 1.2·offset plus i × (0.73 +
            // 0.05·auraMotion), so each partial sways at its own offset.
            const double motion = std::sin (0.73 * i + (0.05 * i + 0.25) * auraMotion + 1.2 * step.randomPhaseOffset);
            // The partial's angle is i × (0.04x + phase) plus 0.18x + 0.6·variationC, so it steps
            // evenly with i, which the fast path relies on.
            const float partial = sineOf ((0.04 * i + 0.18) * x + i * phase + 0.6 * step.variationC);
            sum += weight * partial * (1.0f + static_cast<float> (motion) * motionDepth);
        }
    }
    else
    {
        // Both the partial and its motion are sines of an angle growing by a fixed step with i.
        double angles[4];
        // Slot 0 holds the partial's angle at i = 1 and slot 1 its step; slots 2 and 3 do the same
        // for the motion, as the SineSeries constructors below take them.
        harmonicSeriesAngles (step, angles);
        float sn[4], cs[4];
        sinCos4 (angles, sn, cs);
#ifdef CORVESSA_BATCH_SINE_SSE2
        // The two series side by side (partial low, motion high), the steps of SineSeries.
        __m128d sine = _mm_setr_pd (sn[0], sn[2]), cosine = _mm_setr_pd (cs[0], cs[2]);
        const __m128d stepSine = _mm_setr_pd (sn[1], sn[3]), stepCosine = _mm_setr_pd (cs[1], cs[3]);
        for (int i = 1; i <= partials; ++i)
        {
            // Both lanes go to float together; the shuffle brings the motion's lane to the bottom
            // for extraction.
            const __m128 both = _mm_cvtpd_ps (sine);
            const float partial = _mm_cvtss_f32 (both);
            const float motion = _mm_cvtss_f32 (_mm_shuffle_ps (both, both, 1));
            sum += weights[static_cast<size_t> (i)] * partial * (1.0f + motion * motionDepth);
            // The SineSeries rotation on both lanes; the new sine is held in next because the
            // cosine update needs the old one.
            const __m128d next = _mm_add_pd (_mm_mul_pd (sine, stepCosine), _mm_mul_pd (cosine, stepSine));
            cosine = _mm_sub_pd (_mm_mul_pd (cosine, stepCosine), _mm_mul_pd (sine, stepSine));
            sine = next;
        }
#else
        // The two series kept separately when the paired lanes are not built.
        SineSeries partial (sn[0], cs[0], sn[1], cs[1]);
        SineSeries motion (sn[2], cs[2], sn[3], cs[3]);
        for (int i = 1; i <= partials; ++i)
        {
            sum += weights[static_cast<size_t> (i)] * static_cast<float> (partial.value()) *
                   (1.0f + static_cast<float> (motion.value()) * motionDepth);
            partial.next();
            motion.next();
        }
#endif
    }
    // Dividing by the summed weight keeps the level from depending on the tilt or the partial
    // count. If every partial's sine is 1 with power 1 and 3 partials, the result is 1.833 / 1.833
    // = 1.
    float value = sum / step.total;

    // Blend towards a softly saturated average with two slightly shifted sines.
    const float blend = step.blend;
    if (blend > morphLayerThreshold)
    {
        // Two saturated neighbours of the value, each mixed with a sine shifted forward or back
        // from the phase.
        const float up = tanhOf ((step.depth * sineOf (phase + step.shift) + value) * 1.08f);
        const float down = tanhOf ((step.depth * sineOf (phase - step.shift) + value) * 1.08f);
        // The same pull toward a three-point average as the core's thickening, weighted by blend.
        value += ((up + value + down) / 3.0f - value) * blend;
    }

    // A last soft clip at gain 1.1 keeps the summed series bounded before the level and envelope
    // follower scale it.
    return step.amount * tanhOf (1.1f * value) * step.level * step.follow * 0.22f;
}
} // namespace

float readMorphHarmonicLayer (const HarmonicStep& step) noexcept { return readHarmonicLayerStep (step); }

float renderMorphHarmonicLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& harmonicPhase,
                                double auraMotion) noexcept
{
    return readHarmonicLayerStep (makeHarmonicStep (s, voice, harmonicPhase, auraMotion));
}

GranularStep stepMorphGranularLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& grainClock,
                                     float& grainStartA, float& grainStartB, float& grainPositionA,
                                     float& grainPositionB, std::uint32_t& noiseSeed) noexcept
{
    // Advances the grain clock, both grains' start and read positions, and the noise seed the
    // grains draw from.
    return makeGranularStep (s, voice, grainClock, grainStartA, grainStartB, grainPositionA, grainPositionB, noiseSeed);
}

namespace
{
CORVESSA_FAST_INLINE float readGranularLayerStep (const GranularStep& step) noexcept
{
    if (step.silent)
        return 0.0f;

    float windowA, windowB;
    if (EngineMath::reference)
    {
        // Hann windows from each grain's own clock.
        windowA = 0.5f - 0.5f * std::cos (static_cast<float> (twoPi * step.clock));
        windowB = 0.5f - 0.5f * std::cos (static_cast<float> (twoPi * step.tB));
    }
    else
    {
        // Grain B runs half a cycle behind A: its window is A's upside down.
        float sn, cs;
        // Shifting by half a cycle negates the cosine, so windowB = 1 − windowA and the two always
        // sum to 1. At clock 0, A is 0 and B is 1; at 0.25 both are 0.5.
        fast::sinCos (static_cast<float> (twoPi * step.clock), sn, cs);
        windowA = 0.5f - 0.5f * cs;
        windowB = 0.5f + 0.5f * cs;
    }

    const auto& bank = morphBankForReading();
    const auto sliceA = sliceMorphWavetableBank (bank, step.positionA);
    const auto sliceB = sliceMorphWavetableBank (bank, step.positionB);
    // The fast path reads the grains at their cycle positions, without the turn to
    // radians and back.
    const bool inCycles = !EngineMath::reference;
    // Cycle reads and radian reads give the same wave position; only the unit differs.
    const auto read = [inCycles] (const MorphBankSlice& slice, double cycles)
    { return inCycles ? readMorphBankCycle (slice, cycles) : readMorphBankSlice (slice, twoPi * cycles); };
    // Crossfades the two grains by their windows and trims the sum to 0.92.
    const auto grains = [&] (double readA, double readB)
    { return (windowA * read (sliceA, readA) + windowB * read (sliceB, readB)) * 0.92f; };
    const double uA = step.uA, uB = step.uB;
    float value = grains (uA, uB);

    // Smear each grain over a few neighbouring read positions.
    const float smear = step.smear;
    if (smear > morphLayerThreshold)
    {
        const double d = step.smearStep;
        // Adding 1.0 before subtracting keeps the argument positive for small positions: with uA
        // 0.005 and d 0.014, wrapUnit receives 0.991 rather than −0.009.
        const float later = grains (wrapUnit (uA + d), wrapUnit (uB + d));
        const float earlier = grains (wrapUnit (uA - d + 1.0), wrapUnit (uB - d + 1.0));
        // The same three-point pull as the core, weighted by smear.
        value += ((later + value + earlier) / 3.0f - value) * smear;
    }

    // The amount, level and envelope follower scale the grains together.
    return step.amount * value * step.level * step.follow * 0.3f;
}
} // namespace

float readMorphGranularLayer (const GranularStep& step) noexcept { return readGranularLayerStep (step); }

float renderMorphGranularLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& grainClock,
                                float& grainStartA, float& grainStartB, float& grainPositionA, float& grainPositionB,
                                std::uint32_t& noiseSeed) noexcept
{
    return readGranularLayerStep (
        makeGranularStep (s, voice, grainClock, grainStartA, grainStartB, grainPositionA, grainPositionB, noiseSeed));
}

float renderMorphTextureLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, float& slowLowPass,
                               float& bandLowPass, double& texturePhase, std::uint32_t& noiseSeed) noexcept
{
    // A classic frame mutes this layer.
    if (s.frame.classic)
        return 0.0f;
    const float amount = s.textureAmount;
    // Returning before stepTexture means the filters, phase and seed stay frozen while the layer
    // is quiet.
    if (amount <= morphLayerThreshold)
        return 0.0f;

    const double angle = stepTexture (s, voice, slowLowPass, bandLowPass, texturePhase, noiseSeed);
    // A swell between 0.52 and 1.0 driven by the texture phase.
    const float swell = 0.76f + 0.24f * sineOf (angle);

    // Mixes the slow and band-filtered noise 38 to 62.
    return (0.38f * slowLowPass + 0.62f * bandLowPass) * amount * swell * s.textureLevel * 0.2f;
}

float renderMorphAirLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, float& firstLowPass,
                           float& secondLowPass, double textureMotion, std::uint32_t& noiseSeed) noexcept
{
    if (s.frame.classic)
        return 0.0f;
    const float amount = s.airAmount;
    if (amount <= morphLayerThreshold)
        return 0.0f;

    // The motion ranges 0.48..1.0, from the angle stepAir returns after advancing the filters.
    const float motion =
        0.74f + 0.26f * sineOf (stepAir (s, voice, firstLowPass, secondLowPass, textureMotion, noiseSeed));

    // The 0.18 floor keeps some air when the brightness follower is at 0.
    return secondLowPass * amount * motion * (s.airFollower * voice.brightnessFollower + 0.18f) * s.airLevel * 0.24f;
}

AuraStep stepHiddenWavetableAura (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& auraPhaseA,
                                  double& auraPhaseB, double& auraMotion) noexcept
{
    // Returned unchanged when quiet, before silent is cleared below.
    AuraStep step;
    const auto& frame = s.frame;
    const float amount = clamp01 (s.auraAmountBase + 0.08f * voice.variationC);
    // Returning here leaves both phases and auraMotion unadvanced, so the slow motion shared with
    // the other layers holds still while the aura is quiet.
    if (amount <= morphLayerThreshold)
        return step;

    // The slow aura motion, a fraction of a hertz, shared with the core, harmonic and glow layers.
    const float rate = std::clamp ((1.0f + 0.2f * voice.variationD) * s.auraRateScale * s.auraRate, 0.004f, 0.45f);
    const double motionPhase = advanceSlowMotionAngle (auraMotion, radiansPerSample (rate, voice));
    // A 0..1 cycle of the motion, offset by the voice's slow drift.
    const float cycle = 0.5f + 0.5f * sineOf (0.9 * voice.slowDrift + motionPhase);

    // Scaled by the patch's morph, so morph 0 leaves both ratios at their base. With cycle 0.5 and
    // tide and drift 0 this is 0.21 × auraMorph.
    const float morph = (0.1f + 0.22f * cycle + 0.08f * frame.tide + 0.12f * voice.driftScaled) * s.auraMorph;
    const auto& character = auraCharacters[static_cast<size_t> (s.auraCharacter)];
    const double ratioA = character.ratioA + character.ratioAMorph * morph;
    const double ratioB = character.ratioB + character.ratioBMorph * morph;

    // Both voices follow the voice's own pitch (not the glow amount).
    const double stepA = radiansPerSample (ratioA * voice.currentFrequency, voice);
    const double stepB = radiansPerSample (ratioB * voice.currentFrequency, voice);
    step.phaseA = advancePhase (auraPhaseA, stepA);
    const double phaseB = advancePhase (auraPhaseB, stepB);

    step.silent = false;
    // variationC × π shifts voice B's read per voice, so stacked voices do not read B in step.
    step.readB = voice.variationC * pi + phaseB;
    step.colour = s.auraColour;
    // B's colour follows the cycle between 0.86 and 1.0 of the frame colour.
    step.colourB = (0.86f + 0.14f * cycle) * step.colour;
    step.warmth = s.auraWarmth;
    step.flux = frame.flux;
    step.shapeA = character.shapeA;
    step.shapeB = character.shapeB;
    // The frame's wave weights are copied into the step, so the per-sample changes below leave the
    // settings untouched.
    step.waveA = s.auraWaveA;
    step.waveB = s.auraWaveB;
    setShapeFirstControl (step.waveB, step.colourB);
    // High notes lose the soft saw's partials that reach half the sample rate.
    step.cyclesA = stepA * (1.0 / twoPi);
    // Cycles per sample, the form partialsClearOfFade and fadeAdditivePartials take.
    step.cyclesB = stepB * (1.0 / twoPi);
    // The check is made at four times the fundamental; when it fails, that voice's additive
    // partials are faded for this sample only.
    if (!partialsClearOfFade (4.0 * step.cyclesA))
        fadeAdditivePartials (step.waveA, step.cyclesA);
    if (!partialsClearOfFade (4.0 * step.cyclesB))
        fadeAdditivePartials (step.waveB, step.cyclesB);
    step.level = s.auraLevel;
    step.amount = amount;
    // The 0.16 floor keeps the aura present at a zero follower.
    step.follow = s.auraFollower * voice.auraFollower + 0.16f;
    return step;
}

float readHiddenWavetableAura (const AuraStep& step) noexcept
{
    if (step.silent)
        return 0.0f;

    float voiceA, voiceB;
    if (EngineMath::reference)
    {
        // The reference path evaluates each shape in full.
        voiceA = waveByType (step.shapeA, step.phaseA, step.colour, step.warmth, step.flux, step.cyclesA);
        voiceB = waveByType (step.shapeB, step.readB, step.colourB, step.warmth, step.flux, step.cyclesB);
    }
    else
    {
        // The two voices' sines side by side.
        const double angles[4] = {shapedWaveAngle (step.waveA, step.phaseA), shapedWaveAngle (step.waveB, step.readB),
                                  0.0, 0.0};
        float sn[4], cs[4];
        sinCos4 (angles, sn, cs);
        voiceA = readShapedWaveFrom (step.waveA, step.phaseA, sn[0], cs[0]);
        voiceB = readShapedWaveFrom (step.waveB, step.readB, sn[1], cs[1]);
    }

    // Voice A leads at 68 percent, voice B fills the rest.
    return (0.68f * voiceA + 0.32f * voiceB) * step.level * step.amount * step.follow;
}

float renderHiddenWavetableAura (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& auraPhaseA,
                                 double& auraPhaseB, double& auraMotion) noexcept
{
    // Makes and reads the aura in one call.
    return readHiddenWavetableAura (stepHiddenWavetableAura (s, voice, auraPhaseA, auraPhaseB, auraMotion));
}

namespace
{
// A wave voice's shape, weights and pitch ratios into lane k.
void putAuraWave (AuraWaveLanes& lanes, size_t k, const ShapedWave& w, float ratio, float ratioMorph) noexcept
{
    // Stored as float so the lane code can keep the index alongside its other float fields.
    lanes.shape[k] = static_cast<float> (w.index);
    lanes.sineWeight[k] = w.sineWeight;
    lanes.triangleWeight[k] = w.triangleWeight;
    lanes.additiveWeight[k] = w.additiveWeight;
    lanes.edgeWeight[k] = w.edgeWeight;
    lanes.gain[k] = w.gain;
    lanes.shiftSine[k] = w.shiftSine;
    lanes.shiftCosine[k] = w.shiftCosine;
    lanes.ratio[k] = ratio;
    lanes.ratioMorph[k] = ratioMorph;
}
} // namespace

// Fills one lane of the four-voice aura layout. The lane indexes the arrays directly, so it must
// lie within them.
void putAuraSettings (AuraLanes& lanes, int lane, const MorphLayerSettings& s, const MorphLayerVoice& voice) noexcept
{
    const auto k = static_cast<size_t> (lane);
    // Radians per sample for 1 Hz, so the lane code gets each voice's step as this times its
    // frequency and ratio.
    lanes.radiansPerHz[k] = radiansPerSample (1.0, voice);
    lanes.tide[k] = s.frame.tide;
    lanes.morphDepth[k] = s.auraMorph;
    lanes.colour[k] = s.auraColour;
    lanes.level[k] = s.auraLevel;
    const auto& character = auraCharacters[static_cast<size_t> (s.auraCharacter)];
    // The character's base ratios and morph growth go in with each wave, matching
    // stepHiddenWavetableAura's ratio sums.
    putAuraWave (lanes.waveA, k, s.auraWaveA, character.ratioA, character.ratioAMorph);
    putAuraWave (lanes.waveB, k, s.auraWaveB, character.ratioB, character.ratioBMorph);
}

GlowStep stepHiddenHarmonicGlow (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& glowPhase,
                                 double auraMotion) noexcept
{
    // Advances glowPhase; the read can come later or be grouped by readHiddenHarmonicGlow4.
    return makeGlowStep (s, voice, glowPhase, auraMotion);
}

namespace
{
// The partials' angles from one sine and cosine of p by the multiple-angle forms;
// each phase offset is a fixed angle plus a small moving one.
constexpr TurnedAngle glowCentre2{1.197122073e-01f, 9.928086359e-01f};  // sin and cos of 0.12
constexpr TurnedAngle glowCentre3{5.480239368e-01f, 8.364626499e-01f};  // sin and cos of 0.58
constexpr TurnedAngle glowCentre5{8.624042272e-01f, 5.062202572e-01f};  // sin and cos of 1.04
constexpr TurnedAngle glowCentre7{9.802244728e-01f, -1.978888146e-01f}; // sin and cos of 1.77

float glowValue (const GlowStep& step, float sum) noexcept
{
    // The gain grows with tilt and glow. The four-voice read repeats this formula inline, so both
    // must change together.
    return sum * step.amount * step.follow * (0.18f + 0.08f * step.tilt + 0.06f * step.glow);
}
} // namespace

float readHiddenHarmonicGlow (const GlowStep& step) noexcept
{
    if (step.silent)
        return 0.0f;

    const float p = step.p, drift = step.drift;
    // A slow wander of the upper partials' offsets.
    const float wander = step.wanderDepth * sineOf (step.wanderAngle);
    // The third's weight sways with the wander, scaled by thirdKeep.
    const float w1 = step.w1, w2 = step.w2, w3 = (step.third + 0.2f * wander) * step.thirdKeep, w5 = step.w5,
                w7 = step.w7;
    float sum;
    if (EngineMath::reference)
    {
        // Partials 1, 2, 3, 5 and 7, each with a fixed offset plus a moving one.
        sum = sineOf (p) * w1 + sineOf (2.0f * p + 0.12f + wander) * w2 +
              sineOf (3.0f * p + 0.58f - 0.8f * wander) * w3 + sineOf (5.0f * p + 1.04f + 0.2f * drift) * w5 +
              sineOf (7.0f * p + 1.77f - 0.14f * drift) * w7;
    }
    else
    {
        float s1, c1;
        fast::sinCos (p, s1, c1);
        // Multiple angles from a single sine and cosine: 2p from the double-angle forms, then 3p =
        // 2p + p, 5p = 3p + 2p and 7p = 5p + 2p, in double so the chained products lose little.
        // For p = π/2: s2 = 0, c2 = −1, s3 = −1.
        const double s2 = 2.0 * s1 * c1, c2 = 1.0 - 2.0 * (double) s1 * s1;
        const double s3 = s2 * c1 + c2 * s1, c3 = c2 * c1 - s2 * s1;
        const double s5 = s3 * c2 + c3 * s2, c5 = c3 * c2 - s3 * s2;
        const double s7 = s5 * c2 + c5 * s2, c7 = c5 * c2 - s5 * s2;

        // The same moving offsets as the reference sum, in the same partial order.
        const float moves[4] = {wander, -0.8f * wander, 0.2f * drift, -0.14f * drift};
        float su[4], cu[4];
        smallSinCos4 (moves, su, cu);

        // Each upper partial is the sine of its multiple, its fixed centre and its small move.
        sum = s1 * w1 + sineOfSum ((float) s2, (float) c2, glowCentre2, su[0], cu[0]) * w2 +
              sineOfSum ((float) s3, (float) c3, glowCentre3, su[1], cu[1]) * w3 +
              sineOfSum ((float) s5, (float) c5, glowCentre5, su[2], cu[2]) * w5 +
              sineOfSum ((float) s7, (float) c7, glowCentre7, su[3], cu[3]) * w7;
    }

    return glowValue (step, sum);
}

float renderHiddenHarmonicGlow (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& glowPhase,
                                double auraMotion) noexcept
{
    return readHiddenHarmonicGlow (stepHiddenHarmonicGlow (s, voice, glowPhase, auraMotion));
}

#if CORVESSA_OSCILLATOR_LANES
namespace
{
// A float per lane from four steps (a caller with fewer repeats one).
template <typename Step, typename Field> __m128 gatherLanes (const Step* const (&steps)[4], Field field) noexcept
{
    // Lane i takes the field from steps[i].
    return _mm_setr_ps (field (*steps[0]), field (*steps[1]), field (*steps[2]), field (*steps[3]));
}

// The same for doubles, as two pairs.
template <typename Step, typename Field>
void gatherLanePairs (const Step* const (&steps)[4], Field field, __m128d& v01, __m128d& v23) noexcept
{
    // Lanes 0–1 and 2–3 as two double pairs.
    v01 = _mm_setr_pd (field (*steps[0]), field (*steps[1]));
    v23 = _mm_setr_pd (field (*steps[2]), field (*steps[3]));
}

// `count` (1..4) steps as four: the lanes past count repeat the first step
// (their values are left unread).
template <typename Step> void fillLanes (const Step* const (&steps)[4], int count, const Step* (&lanes)[4]) noexcept
{
    // Lanes past count point at steps[0], so every lane reads a real step.
    for (int i = 0; i < 4; ++i)
        lanes[i] = steps[i < count ? i : 0];
}

// Below this many voices the four-wide reads cost more than reading the
// voices one by one.
constexpr int minimumLaneCount = 3;

// Lanes 0..count-1 of v into out.
void storeLanes (__m128 v, int count, float (&out)[4]) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, v);
    // Only the first count entries of out are written; the rest keep whatever they held.
    for (int i = 0; i < count; ++i)
        out[i] = lanes[i];
}
} // namespace
#endif

void readHiddenHarmonicGlow4 (const GlowStep* const (&steps)[4], int count, float (&values)[4]) noexcept
{
#if CORVESSA_OSCILLATOR_LANES
    // The lanes are used only outside reference mode, for enough voices, and when no voice is
    // silent, since a silent step must read exactly 0.
    bool lanes = !EngineMath::reference && count >= minimumLaneCount;
    for (int i = 0; i < count && lanes; ++i)
        lanes = !steps[i]->silent;
    if (lanes)
    {
        const GlowStep* all[4];
        fillLanes (steps, count, all);
        const auto& in = all;
        // Gathers one float member from all four steps into a vector.
        const auto field = [&in] (float GlowStep::*member)
        { return gatherLanes (in, [member] (const GlowStep& s) { return s.*member; }); };
        const auto mul = [] (__m128 a, __m128 b) { return _mm_mul_ps (a, b); };
        const auto add = [] (__m128 a, __m128 b) { return _mm_add_ps (a, b); };
        const auto sub = [] (__m128 a, __m128 b) { return _mm_sub_ps (a, b); };
        const auto k = [] (float v) { return _mm_set1_ps (v); };

        // The wander's sine of the angle in single precision, as the one-by-one read takes it.
        __m128d w01, w23;
        // Rounding the angle to float before widening matches the single-precision angle sineOf
        // takes in the one-by-one read.
        gatherLanePairs (
            in, [] (const GlowStep& s) { return (double) (float) s.wanderAngle; }, w01, w23);
        const auto wander = mul (field (&GlowStep::wanderDepth), vec::sin4 (w01, w23));
        const auto drift = field (&GlowStep::drift);

        // sin and cos of p, then the multiple angles in double, a pair of lanes at a time.
        const auto p = field (&GlowStep::p);
        __m128 s1, c1;
        // p is widened to double in two pairs, low lanes first and then the high ones moved down.
        sinCos4 (_mm_cvtps_pd (p), _mm_cvtps_pd (_mm_movehl_ps (p, p)), s1, c1);
        __m128 s2f, c2f, s3f, c3f, s5f, c5f, s7f, c7f;
        {
            const auto half = [] (__m128 v, bool high) { return _mm_cvtps_pd (high ? _mm_movehl_ps (v, v) : v); };
            __m128 parts[8][2];
            // The same multiple-angle chain as the scalar read, done on each pair of lanes in
            // double, then narrowed back to float.
            for (int h = 0; h < 2; ++h)
            {
                const auto sd = half (s1, h == 1), cd = half (c1, h == 1);
                const auto two = _mm_set1_pd (2.0);
                const auto s2 = _mm_mul_pd (_mm_mul_pd (two, sd), cd);
                const auto c2 = _mm_sub_pd (_mm_set1_pd (1.0), _mm_mul_pd (_mm_mul_pd (two, sd), sd));
                const auto s3 = _mm_add_pd (_mm_mul_pd (s2, cd), _mm_mul_pd (c2, sd));
                const auto c3 = _mm_sub_pd (_mm_mul_pd (c2, cd), _mm_mul_pd (s2, sd));
                const auto s5 = _mm_add_pd (_mm_mul_pd (s3, c2), _mm_mul_pd (c3, s2));
                const auto c5 = _mm_sub_pd (_mm_mul_pd (c3, c2), _mm_mul_pd (s3, s2));
                const auto s7 = _mm_add_pd (_mm_mul_pd (s5, c2), _mm_mul_pd (c5, s2));
                const auto c7 = _mm_sub_pd (_mm_mul_pd (c5, c2), _mm_mul_pd (s5, s2));
                const __m128d angles[8] = {s2, c2, s3, c3, s5, c5, s7, c7};
                for (int j = 0; j < 8; ++j)
                    parts[j][h] = _mm_cvtpd_ps (angles[j]);
            }
            // Rejoins each result's low and high pairs into four lanes.
            const auto join = [&] (int j) { return _mm_movelh_ps (parts[j][0], parts[j][1]); };
            s2f = join (0), c2f = join (1), s3f = join (2), c3f = join (3);
            s5f = join (4), c5f = join (5), s7f = join (6), c7f = join (7);
        }

        // The small moving angles, as smallSinCos takes them (its series while
        // every lane is within 0.3, else the fast sine lane by lane).
        const __m128 moves[4] = {wander, mul (k (-0.8f), wander), mul (k (0.2f), drift), mul (k (-0.14f), drift)};
        __m128 su[4], cu[4];
        for (int m = 0; m < 4; ++m)
            smallSinCos (moves[m], su[m], cu[m]);

        // sineOfSum on four lanes.
        const auto sineOfSum4 = [&] (__m128 sa, __m128 ca, TurnedAngle centre, __m128 sinU, __m128 cosU)
        {
            const auto s = add (mul (sa, k (centre.cosine)), mul (ca, k (centre.sine)));
            const auto c = sub (mul (ca, k (centre.cosine)), mul (sa, k (centre.sine)));
            return add (mul (s, cosU), mul (c, sinU));
        };
        // The third's weight with its wander, as in the scalar read.
        const auto w3 = mul (add (field (&GlowStep::third), mul (k (0.2f), wander)), field (&GlowStep::thirdKeep));
        auto sum = mul (s1, field (&GlowStep::w1));
        sum = add (sum, mul (sineOfSum4 (s2f, c2f, glowCentre2, su[0], cu[0]), field (&GlowStep::w2)));
        sum = add (sum, mul (sineOfSum4 (s3f, c3f, glowCentre3, su[1], cu[1]), w3));
        sum = add (sum, mul (sineOfSum4 (s5f, c5f, glowCentre5, su[2], cu[2]), field (&GlowStep::w5)));
        sum = add (sum, mul (sineOfSum4 (s7f, c7f, glowCentre7, su[3], cu[3]), field (&GlowStep::w7)));

        // glowValue on four lanes.
        auto v = mul (mul (sum, field (&GlowStep::amount)), field (&GlowStep::follow));
        v = mul (v, add (add (k (0.18f), mul (k (0.08f), field (&GlowStep::tilt))),
                         mul (k (0.06f), field (&GlowStep::glow))));
        storeLanes (v, count, values);
        return;
    }
#endif
    // Reads one at a time in reference mode, for few voices, or when any voice is silent.
    for (int i = 0; i < count; ++i)
        values[i] = readHiddenHarmonicGlow (*steps[i]);
}

float renderAirTextureLayer (const MorphLayerSettings& s, const MorphLayerVoice& voice, float& firstLowPass,
                             float& secondLowPass, float slowTextureNoise, double textureMotion,
                             std::uint32_t& noiseSeed) noexcept
{
    // This layer checks its amount but not frame.classic. Below the threshold it returns before
    // stepAirTexture, so its filters and seed hold still.
    const float amount = s.airTextureAmount;
    if (amount <= morphLayerThreshold)
        return 0.0f;

    const float motion = sineOf (stepAirTexture (s, voice, firstLowPass, secondLowPass, textureMotion, noiseSeed));
    // The caller's slow texture noise adds 18 percent beneath the filtered air.
    const float texture = 0.82f * secondLowPass + 0.18f * slowTextureNoise;

    // The 0.14 floor keeps some air texture at a zero follower; the motion swings the level
    // between 0.44 and 1.0.
    return amount * (s.airTextureFollower * voice.brightnessFollower + 0.14f) * s.airTextureLevel * texture *
           (0.72f + 0.28f * motion);
}

// The same layers with their settings made for this one sample.

float renderMorphWavetableCore (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& wavetablePhase, double auraMotion) noexcept
{
    // Each of these overloads builds complete settings, harmonic weights and aura waves included,
    // on every call, then hands them to the settings overload of the same layer. For many samples,
    // building settings once per frame is much less work.
    return renderMorphWavetableCore (makeMorphLayerSettings (frame, patch, voice.sampleRate), voice, wavetablePhase,
                                     auraMotion);
}

float renderMorphHarmonicLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& harmonicPhase, double auraMotion) noexcept
{
    // Settings are rebuilt for this call only, at the voice's own sample rate.
    return renderMorphHarmonicLayer (makeMorphLayerSettings (frame, patch, voice.sampleRate), voice, harmonicPhase,
                                     auraMotion);
}

float renderMorphGranularLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& grainClock, float& grainStartA,
                                float& grainStartB, float& grainPositionA, float& grainPositionB,
                                std::uint32_t& noiseSeed) noexcept
{
    // The granular state passes straight through to the settings overload.
    return renderMorphGranularLayer (makeMorphLayerSettings (frame, patch, voice.sampleRate), voice, grainClock,
                                     grainStartA, grainStartB, grainPositionA, grainPositionB, noiseSeed);
}

float renderMorphTextureLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch, const MorphLayerVoice& voice,
                               float& slowLowPass, float& bandLowPass, double& texturePhase,
                               std::uint32_t& noiseSeed) noexcept
{
    // The texture filters, phase and seed pass through unchanged.
    return renderMorphTextureLayer (makeMorphLayerSettings (frame, patch, voice.sampleRate), voice, slowLowPass,
                                    bandLowPass, texturePhase, noiseSeed);
}

float renderMorphAirLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch, const MorphLayerVoice& voice,
                           float& firstLowPass, float& secondLowPass, double textureMotion,
                           std::uint32_t& noiseSeed) noexcept
{
    // The air filters and seed pass through unchanged.
    return renderMorphAirLayer (makeMorphLayerSettings (frame, patch, voice.sampleRate), voice, firstLowPass,
                                secondLowPass, textureMotion, noiseSeed);
}

float renderHiddenWavetableAura (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                 const MorphLayerVoice& voice, double& auraPhaseA, double& auraPhaseB,
                                 double& auraMotion) noexcept
{
    // The aura phases and shared motion advance only when the rebuilt amount clears the threshold.
    return renderHiddenWavetableAura (makeMorphLayerSettings (frame, patch, voice.sampleRate), voice, auraPhaseA,
                                      auraPhaseB, auraMotion);
}

float renderHiddenHarmonicGlow (const MorphLayerFrame& frame, const MorphLayerPatch& patch,
                                const MorphLayerVoice& voice, double& glowPhase, double auraMotion) noexcept
{
    // The glow phase is advanced by the settings overload's step.
    return renderHiddenHarmonicGlow (makeMorphLayerSettings (frame, patch, voice.sampleRate), voice, glowPhase,
                                     auraMotion);
}

float renderAirTextureLayer (const MorphLayerFrame& frame, const MorphLayerPatch& patch, const MorphLayerVoice& voice,
                             float& firstLowPass, float& secondLowPass, float slowTextureNoise, double textureMotion,
                             std::uint32_t& noiseSeed) noexcept
{
    // The slow texture noise and both filters pass through to the settings overload.
    return renderAirTextureLayer (makeMorphLayerSettings (frame, patch, voice.sampleRate), voice, firstLowPass,
                                  secondLowPass, slowTextureNoise, textureMotion, noiseSeed);
}

} // namespace corvessa
