#pragma once

// An oscillator's unison copies four at a time (SSE2): the shaped waves, the
// shaped pulse and the classic sine of four phases in two pairs of doubles,
// and the sum of such a wave over a voice's copies.

#include "MorphBank.h"
#include "Oscillators.h"
#include "engine/dsp/BatchSine.h"
#include "engine/dsp/EffectVectorMath.h"

#include <array>
#include <cstddef>

#if CORVESSA_EFFECT_SSE2 && defined(CORVESSA_BATCH_SINE_SSE2)
#define CORVESSA_OSCILLATOR_LANES 1

namespace corvessa::oscillatorLanes
{
constexpr double turn = 2.0 * 3.141592653589793238462643383279502884;

// A shape's weights lane by lane: the lanes may read one shape with
// different controls (the aura's voices each move the first control).
struct ShapedWeights
{
    __m128 sineWeight, triangleWeight, additiveWeight, edgeWeight, gain, shiftSine, shiftCosine;
    bool anyEdge; // some lane's edge weight is not 0
};

// The same weights in every lane.
inline ShapedWeights broadcastWeights (const ShapedWave& w) noexcept
{
    return {_mm_set1_ps (w.sineWeight),     _mm_set1_ps (w.triangleWeight),
            _mm_set1_ps (w.additiveWeight), _mm_set1_ps (w.edgeWeight),
            _mm_set1_ps (w.gain),           _mm_set1_ps (w.shiftSine),
            _mm_set1_ps (w.shiftCosine),    w.edgeWeight != 0.0f};
}

// readShapedWave lane by lane (each phase within 2^30 turns of zero), with the
// four-wide tanh in place of the scalar one: shape `index` (0..4) with each
// lane's own weights.
inline __m128 shapedWave (int index, const ShapedWeights& w, __m128d p01, __m128d p23) noexcept
{
    // triangleShape (scale phase / 2 pi) of the four phases, in double as the scalar form.
    const auto triangles = [p01, p23] (double scale)
    {
        const auto pair = [scale] (__m128d p)
        {
            const auto z = _mm_div_pd (_mm_mul_pd (p, _mm_set1_pd (scale)), _mm_set1_pd (turn));
            auto whole = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (z));
            whole = _mm_sub_pd (whole, _mm_and_pd (_mm_cmpgt_pd (whole, z), _mm_set1_pd (1.0))); // floor
            const auto offCentre = _mm_sub_pd (_mm_sub_pd (z, whole), _mm_set1_pd (0.5));
            const auto distance = _mm_andnot_pd (_mm_set1_pd (-0.0), offCentre);
            return _mm_cvtpd_ps (_mm_sub_pd (_mm_set1_pd (1.0), _mm_mul_pd (_mm_set1_pd (4.0), distance)));
        };
        return _mm_movelh_ps (pair (p01), pair (p23));
    };

    if (index == 2)
        return _mm_mul_ps (w.gain, triangles (1.0));

    // shapedWaveAngle: the hybrid shape reads its sines at half the phase.
    const auto angleScale = _mm_set1_pd (index == 4 ? 0.5 : 1.0);
    __m128 s, c;
    sinCos4 (_mm_mul_pd (p01, angleScale), _mm_mul_pd (p23, angleScale), s, c);
    const auto k = [] (float v) { return _mm_set1_ps (v); };
    const auto mul = [] (__m128 a, __m128 b) { return _mm_mul_ps (a, b); };
    const auto add = [] (__m128 a, __m128 b) { return _mm_add_ps (a, b); };
    const auto sub = [] (__m128 a, __m128 b) { return _mm_sub_ps (a, b); };

    // additiveFromSinCos, term by term.
    const auto additive = [&]
    {
        const auto s2 = mul (mul (k (2.0f), s), c);
        const auto c2 = sub (k (1.0f), mul (mul (k (2.0f), s), s));
        const auto s3 = mul (s, sub (k (3.0f), mul (mul (k (4.0f), s), s)));
        const auto s4 = mul (mul (k (2.0f), s2), c2);
        return add (add (add (mul (k (0.58f), s), mul (k (0.12f), s2)), mul (k (0.16f / 3.0f), s3)),
                    mul (k (0.025f), s4));
    };
    const auto softSquare = [&]
    {
        const auto shifted = add (mul (s, w.shiftCosine), mul (c, w.shiftSine));
        return vec::tanh4 (mul (sub (s, mul (k (0.42f), shifted)), k (1.7f)));
    };

    __m128 y;
    switch (index)
    {
        case 0:
        {
            auto x = add (add (mul (w.sineWeight, s), mul (w.triangleWeight, triangles (1.0))),
                          mul (w.additiveWeight, additive()));
            if (w.anyEdge)
                x = add (x, mul (w.edgeWeight, softSquare()));
            y = vec::tanh4 (mul (k (0.86f), x));
            break;
        }
        case 1:
            y = mul (w.gain, additive());
            break;
        case 3:
            y = mul (w.gain, softSquare());
            break;
        default:
        {
            const auto sine = mul (mul (k (2.0f), s), c);
            y = vec::tanh4 (
                add (add (mul (k (0.42f), additive()), mul (k (0.52f), sine)), mul (k (0.16f), triangles (2.0))));
            break;
        }
    }
    return y;
}

// One shape with the same controls in every lane (the oscillators' copies).
inline __m128 shapedWave (const ShapedWave& w, __m128d p01, __m128d p23) noexcept
{
    return shapedWave (w.index, broadcastWeights (w), p01, p23);
}

// sin ((float) phase) lane by lane: the classic sine.
inline __m128 classicSine (__m128d p01, __m128d p23) noexcept
{
    return vec::sin4 (_mm_cvtps_pd (_mm_cvtpd_ps (p01)), _mm_cvtps_pd (_mm_cvtpd_ps (p23)));
}

// The classic square: the sign of the classic sine (1 from +0 on).
inline __m128 classicSquare (__m128d p01, __m128d p23) noexcept
{
    const auto up = _mm_cmpge_ps (classicSine (p01, p23), _mm_setzero_ps());
    return _mm_or_ps (_mm_and_ps (up, _mm_set1_ps (1.0f)), _mm_andnot_ps (up, _mm_set1_ps (-1.0f)));
}

// shapedPulseValue lane by lane, each copy with its own width; `level` is the
// form's 0.62 + 0.12 brightness + 0.12 morphFlux.
inline __m128 shapedPulse (__m128d p01, __m128d p23, __m128 widths, float level) noexcept
{
    // The scalar form's sine arguments, in single precision as it takes them.
    const auto p = _mm_movelh_ps (_mm_cvtpd_ps (p01), _mm_cvtpd_ps (p23));
    const auto s = _mm_add_ps (_mm_mul_ps (widths, _mm_set1_ps (3.14159265358979323846f)), p);
    const auto sinP = vec::sin4 (_mm_cvtps_pd (p), _mm_cvtps_pd (_mm_movehl_ps (p, p)));
    const auto shifted = vec::sin4 (_mm_cvtps_pd (s), _mm_cvtps_pd (_mm_movehl_ps (s, s)));
    const auto shaped = _mm_mul_ps (_mm_sub_ps (sinP, _mm_mul_ps (_mm_set1_ps (0.42f), shifted)), _mm_set1_ps (1.7f));
    return _mm_mul_ps (vec::tanh4 (shaped), _mm_set1_ps (level));
}

// The sum over copies 0..n-1 (1 <= n <= copies) of wave (p01, p23, first),
// the values of the four copies from `first` (0, 4, 8, ...); the lanes of a
// last group past n count nothing. Phases outside the turn (the phase steps
// leave none) are read wrapped. The lanes are added across at the end, so the
// sum may differ from one taken copy by copy in its last bits.
template <size_t copies, typename Wave>
float sumOverCopies (const std::array<double, copies>& phases, int n, Wave&& wave) noexcept
{
    static_assert (copies % 4 == 0);
    const double* source = phases.data();

    auto inTurn = _mm_castsi128_pd (_mm_set1_epi32 (-1));
    for (int i = 0; i < n; i += 2)
    {
        const auto p = _mm_loadu_pd (source + i);
        inTurn =
            _mm_and_pd (inTurn, _mm_and_pd (_mm_cmpge_pd (p, _mm_setzero_pd()), _mm_cmplt_pd (p, _mm_set1_pd (turn))));
    }
    std::array<double, copies> wrapped;
    if (_mm_movemask_pd (inTurn) != 3)
    {
        for (size_t k = 0; k < copies; ++k)
            wrapped[k] = (int) k < n ? wrapPhase (phases[k]) : 0.0;
        source = wrapped.data();
    }

    auto sum = _mm_setzero_ps();
    for (int i = 0; i < n; i += 4)
    {
        auto values = wave (_mm_loadu_pd (source + i), _mm_loadu_pd (source + i + 2), i);
        if (n - i < 4)
            values = _mm_and_ps (
                values, _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_setr_epi32 (0, 1, 2, 3), _mm_set1_epi32 (n - i))));
        sum = _mm_add_ps (sum, values);
    }

    sum = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
    sum = _mm_add_ss (sum, _mm_shuffle_ps (sum, sum, 1));
    return _mm_cvtss_f32 (sum);
}
} // namespace corvessa::oscillatorLanes

#else
#define CORVESSA_OSCILLATOR_LANES 0
#endif
