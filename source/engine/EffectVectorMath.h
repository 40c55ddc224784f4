#pragma once

#include <emmintrin.h>

#include <algorithm>

namespace corvessa::vec
{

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
    const auto k = _mm_cvttps_epi32 (_mm_add_ps (v, _mm_set1_ps (0.5f)));                   // nearest whole
    const auto f = _mm_sub_ps (_mm_cvtepi32_ps (k), v);                                      // 2^-v = 2^-k 2^f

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

} // namespace corvessa::vec
