#pragma once

#include "FastMath.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define CORVESSA_BATCH_SINE_SSE2 1
#endif

namespace corvessa
{

#ifdef CORVESSA_BATCH_SINE_SSE2
// fast::sinCos of four angles (each below 1e9 radians) at once, with the same steps
// and polynomials and so the same results (a test holds the two together). x01
// holds angles 0 and 1, x23 angles 2 and 3: callers with the angles in registers
// pass them so (angles just written one by one and read back four at a time
// would wait for the stores).
inline void sinCos4 (__m128d x01, __m128d x23, __m128& sineOut, __m128& cosineOut) noexcept
{
    constexpr double halfPi = 1.5707963267948966192;
    const auto quarterTurns = [] (__m128d v)
    {
        const __m128d t = _mm_add_pd (_mm_mul_pd (v, _mm_set1_pd (1.0 / halfPi)), _mm_set1_pd (0.5));
        const __m128d whole = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (t));
        return _mm_sub_pd (whole, _mm_and_pd (_mm_cmpgt_pd (whole, t), _mm_set1_pd (1.0))); // floor
    };
    const __m128d q01 = quarterTurns (x01), q23 = quarterTurns (x23);
    const __m128 r = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (x01, _mm_mul_pd (q01, _mm_set1_pd (halfPi)))),
                                    _mm_cvtpd_ps (_mm_sub_pd (x23, _mm_mul_pd (q23, _mm_set1_pd (halfPi)))));
    const __m128i q = _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (q01), _mm_cvttpd_epi32 (q23));

    const auto term = [] (__m128 acc, __m128 r2, float k)
    { return _mm_add_ps (_mm_set1_ps (k), _mm_mul_ps (r2, acc)); };
    const __m128 r2 = _mm_mul_ps (r, r);
    __m128 ps = _mm_set1_ps (-1.9515295891e-4f);
    ps = term (ps, r2, 8.3321608736e-3f);
    ps = term (ps, r2, -1.6666654611e-1f);
    const __m128 sr = _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (r, r2), ps));
    __m128 pc = _mm_set1_ps (2.443315711809948e-5f);
    pc = term (pc, r2, -1.388731625493765e-3f);
    pc = term (pc, r2, 4.166664568298827e-2f);
    const __m128 cr = _mm_add_ps (_mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_set1_ps (0.5f), r2)),
                                  _mm_mul_ps (_mm_mul_ps (r2, r2), pc));

    // Quarter turn q: odd q swaps sine and cosine, q = 2, 3 negate the sine, q = 1, 2 the cosine.
    const __m128 swap = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (q, _mm_set1_epi32 (1)), _mm_set1_epi32 (1)));
    const __m128 sineSign = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (q, _mm_set1_epi32 (2)), 30));
    const __m128 cosineSign = _mm_castsi128_ps (
        _mm_slli_epi32 (_mm_and_si128 (_mm_add_epi32 (q, _mm_set1_epi32 (1)), _mm_set1_epi32 (2)), 30));
    const __m128 sine = _mm_or_ps (_mm_and_ps (swap, cr), _mm_andnot_ps (swap, sr));
    const __m128 cosine = _mm_or_ps (_mm_and_ps (swap, sr), _mm_andnot_ps (swap, cr));
    sineOut = _mm_xor_ps (sine, sineSign);
    cosineOut = _mm_xor_ps (cosine, cosineSign);
}
#endif

// The same from and into arrays.
inline void sinCos4 (const double (&x)[4], float (&s)[4], float (&c)[4]) noexcept
{
#ifdef CORVESSA_BATCH_SINE_SSE2
    __m128 sine, cosine;
    sinCos4 (_mm_loadu_pd (x), _mm_loadu_pd (x + 2), sine, cosine);
    _mm_storeu_ps (s, sine);
    _mm_storeu_ps (c, cosine);
#else
    for (int i = 0; i < 4; ++i)
        fast::sinCos (x[i], s[i], c[i]);
#endif
}

} // namespace corvessa
