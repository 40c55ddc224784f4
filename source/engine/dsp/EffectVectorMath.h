#pragma once

#include "engine/dsp/FastMath.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define CORVESSA_EFFECT_SSE2 1
#else
#define CORVESSA_EFFECT_SSE2 0
#endif

namespace corvessa::vec
{
#if CORVESSA_EFFECT_SSE2

// tanh of four floats at once (SSE2), the engine's fast tanh formula:
// (1 - 2^-v) / (1 + 2^-v) with v = 2 log2(e) |x|, the sign of x, and 1 from
// |x| = 9 on. 2^-v splits into a whole power, set straight into the exponent,
// and 2^f for |f| <= 0.5 from a series to f^7. NaN stays NaN.
inline __m128 tanh4 (__m128 x) noexcept
{
    const auto signMask = _mm_set1_ps (-0.0f);
    const auto one = _mm_set1_ps (1.0f);
    const auto limit = _mm_set1_ps (9.0f);

    const auto ax = _mm_andnot_ps (signMask, x);
    const auto v = _mm_mul_ps (_mm_min_ps (limit, ax), _mm_set1_ps (2.8853900817779268f)); // 0 <= v <= 26
    const auto k = _mm_cvttps_epi32 (_mm_add_ps (v, _mm_set1_ps (0.5f)));                  // nearest whole
    const auto f = _mm_sub_ps (_mm_cvtepi32_ps (k), v);                                    // 2^-v = 2^-k 2^f

    auto p = _mm_set1_ps (1.5252734e-5f);
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.5403530e-4f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.3333558e-3f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (9.6181291e-3f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (5.5504109e-2f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (2.4022651e-1f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (6.9314718e-1f));
    p = _mm_add_ps (_mm_mul_ps (p, f), one);

    const auto scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (127), k), 23));
    const auto t = _mm_mul_ps (p, scale);
    const auto y = _mm_div_ps (_mm_sub_ps (one, t), _mm_add_ps (one, t));

    const auto saturated = _mm_cmpge_ps (ax, limit);
    const auto magnitude = _mm_or_ps (_mm_and_ps (saturated, one), _mm_andnot_ps (saturated, y));
    return _mm_or_ps (magnitude, _mm_and_ps (signMask, x));
}

// values[i] = tanh (values[i]) for i < count, four at a time.
inline void tanhInPlace (float* values, int count) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (values + i, tanh4 (_mm_loadu_ps (values + i)));

    if (i < count)
    {
        float rest[4] = {};
        std::copy (values + i, values + count, rest);
        _mm_storeu_ps (rest, tanh4 (_mm_loadu_ps (rest)));
        std::copy (rest, rest + (count - i), values + i);
    }
}

namespace detail
{
// The nearest quarter turn q of x (as a whole number) and x - q pi/2 in double.
inline __m128d quarterTurns (__m128d x, __m128i& q) noexcept
{
    const auto halfPi = _mm_set1_pd (1.5707963267948966192);
    const auto y = _mm_add_pd (_mm_mul_pd (x, _mm_set1_pd (1.0 / 1.5707963267948966192)), _mm_set1_pd (0.5));
    auto whole = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (y));
    whole = _mm_sub_pd (whole, _mm_and_pd (_mm_cmpgt_pd (whole, y), _mm_set1_pd (1.0))); // truncation to floor
    q = _mm_cvttpd_epi32 (whole);
    return _mm_sub_pd (x, _mm_mul_pd (whole, halfPi));
}
} // namespace detail

// sin of four angles in radians (|x| below 2^31 quarter turns), the engine's
// fast sine formula: reduced in double to the nearest quarter turn, then the
// series of the reduced angle in single precision.
// x01 holds angles 0 and 1, x23 angles 2 and 3.
inline __m128 sin4 (__m128d x01, __m128d x23) noexcept
{
    __m128i q0, q1;
    const auto r0 = _mm_cvtpd_ps (detail::quarterTurns (x01, q0));
    const auto r1 = _mm_cvtpd_ps (detail::quarterTurns (x23, q1));
    const auto r = _mm_movelh_ps (r0, r1);
    const auto q = _mm_unpacklo_epi64 (q0, q1);

    const auto r2 = _mm_mul_ps (r, r);
    auto ps = _mm_set1_ps (-2.5052108e-8f);
    ps = _mm_add_ps (_mm_set1_ps (2.7557319e-6f), _mm_mul_ps (r2, ps));
    ps = _mm_add_ps (_mm_set1_ps (-1.9841270e-4f), _mm_mul_ps (r2, ps));
    ps = _mm_add_ps (_mm_set1_ps (8.3333333e-3f), _mm_mul_ps (r2, ps));
    ps = _mm_add_ps (_mm_set1_ps (-1.6666667e-1f), _mm_mul_ps (r2, ps));
    const auto s = _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (r, r2), ps));

    auto pc = _mm_set1_ps (2.0876757e-9f);
    pc = _mm_add_ps (_mm_set1_ps (-2.7557319e-7f), _mm_mul_ps (r2, pc));
    pc = _mm_add_ps (_mm_set1_ps (2.4801587e-5f), _mm_mul_ps (r2, pc));
    pc = _mm_add_ps (_mm_set1_ps (-1.3888889e-3f), _mm_mul_ps (r2, pc));
    pc = _mm_add_ps (_mm_set1_ps (4.1666667e-2f), _mm_mul_ps (r2, pc));
    pc = _mm_add_ps (_mm_set1_ps (-0.5f), _mm_mul_ps (r2, pc));
    const auto c = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (r2, pc));

    // Odd quarter turns take the cosine, the second half turn flips the sign.
    const auto odd = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (q, _mm_set1_epi32 (1)), _mm_set1_epi32 (1)));
    const auto flip = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (q, _mm_set1_epi32 (2)), 30));
    return _mm_xor_ps (_mm_or_ps (_mm_and_ps (odd, c), _mm_andnot_ps (odd, s)), flip);
}

// The same for the four angles at x.
inline __m128 sin4 (const double* x) noexcept { return sin4 (_mm_loadu_pd (x), _mm_loadu_pd (x + 2)); }

// out = the sines of a, b, c and d (angles just worked out: an array written
// one by one and read back four at a time would wait for the stores).
inline void sinOf4 (double a, double b, double c, double d, float* out) noexcept
{
    _mm_storeu_ps (out, sin4 (_mm_setr_pd (a, b), _mm_setr_pd (c, d)));
}

// out[i] = sin (x[i]) for i < count, four at a time.
inline void sinOf (const double* x, double* out, int count) noexcept
{
    const auto store = [] (double* to, __m128 v)
    {
        _mm_storeu_pd (to, _mm_cvtps_pd (v));
        _mm_storeu_pd (to + 2, _mm_cvtps_pd (_mm_movehl_ps (v, v)));
    };

    int i = 0;
    for (; i + 4 <= count; i += 4)
        store (out + i, sin4 (x + i));

    if (i < count)
    {
        double rest[4] = {}, result[4];
        std::copy (x + i, x + count, rest);
        store (result, sin4 (rest));
        std::copy (result, result + (count - i), out + i);
    }
}

#else
// Processors without SSE2: the same forms one value at a time.
inline void tanhInPlace (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = fast::tanh (values[i]);
}

inline void sinOf4 (double a, double b, double c, double d, float* out) noexcept
{
    const double x[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        out[i] = fast::sin (x[i]);
}

inline void sinOf (const double* x, double* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = (double) fast::sin (x[i]);
}
#endif

} // namespace corvessa::vec
