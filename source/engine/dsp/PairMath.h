#pragma once

// Two doubles at a time for the unison copies' pitch and phase work. SSE2 is
// part of every x86-64 processor; elsewhere the same steps run one lane at a
// time through a plain two-element type.

#include "FastMath.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define CORVESSA_PAIR_SSE2 1
#else
#define CORVESSA_PAIR_SSE2 0
#endif

namespace corvessa::pair
{

#if CORVESSA_PAIR_SSE2
using Pair = __m128d;

inline Pair load (const double* p) noexcept { return _mm_loadu_pd (p); }
inline void store (double* p, Pair v) noexcept { _mm_storeu_pd (p, v); }
inline void storeLow (double* p, Pair v) noexcept { _mm_store_sd (p, v); }
inline Pair broadcast (double x) noexcept { return _mm_set1_pd (x); }
inline Pair make (double low, double high) noexcept { return _mm_set_pd (high, low); }
inline Pair add (Pair a, Pair b) noexcept { return _mm_add_pd (a, b); }
inline Pair sub (Pair a, Pair b) noexcept { return _mm_sub_pd (a, b); }
inline Pair mul (Pair a, Pair b) noexcept { return _mm_mul_pd (a, b); }
inline Pair div (Pair a, Pair b) noexcept { return _mm_div_pd (a, b); }

// Both lanes of a and of b in [lo, hi) (false for NaN).
inline bool allWithin (Pair a, Pair b, Pair lo, Pair hi) noexcept
{
    return _mm_movemask_pd (_mm_and_pd (_mm_cmpge_pd (_mm_min_pd (a, b), lo), _mm_cmplt_pd (_mm_max_pd (a, b), hi))) ==
           3;
}

// Each lane rounded to single precision, plus s in single precision, back to double:
// (double) ((float) v + s) per lane.
inline Pair plusFloat (Pair v, float s) noexcept
{
    return _mm_cvtps_pd (_mm_add_ps (_mm_cvtpd_ps (v), _mm_set1_ps (s)));
}

// 2^x per lane: the nearest whole number goes into the exponent, e^t for the
// rest (|t| <= 0.347) is the Taylor series to t^13 (relative error near 2e-16).
// Lanes are held to [-1022, 1023].
inline Pair exp2 (Pair x) noexcept
{
    x = _mm_min_pd (_mm_max_pd (x, _mm_set1_pd (-1022.0)), _mm_set1_pd (1023.0));

    // Adding 1.5 x 2^52 rounds to a whole number held in the low mantissa bits.
    const auto magic = _mm_set1_pd (6755399441055744.0);
    const auto shifted = _mm_add_pd (x, magic);
    const auto n = _mm_sub_pd (shifted, magic);
    const auto t = _mm_mul_pd (_mm_sub_pd (x, n), _mm_set1_pd (0.69314718055994530942));

    auto p = _mm_set1_pd (1.0 / 6227020800.0);
    const double coefficients[] = {1.0 / 479001600.0,
                                   1.0 / 39916800.0,
                                   1.0 / 3628800.0,
                                   1.0 / 362880.0,
                                   1.0 / 40320.0,
                                   1.0 / 5040.0,
                                   1.0 / 720.0,
                                   1.0 / 120.0,
                                   1.0 / 24.0,
                                   1.0 / 6.0,
                                   0.5,
                                   1.0,
                                   1.0};
    for (const auto c : coefficients)
        p = _mm_add_pd (_mm_mul_pd (p, t), _mm_set1_pd (c));

    const auto whole = _mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (magic));
    const auto scale = _mm_slli_epi64 (_mm_add_epi64 (whole, _mm_set1_epi64x (1023)), 52);
    return _mm_mul_pd (p, _mm_castsi128_pd (scale));
}
#else
struct Pair
{
    double lane[2];
};

inline Pair load (const double* p) noexcept { return {{p[0], p[1]}}; }
inline void store (double* p, Pair v) noexcept
{
    p[0] = v.lane[0];
    p[1] = v.lane[1];
}
inline void storeLow (double* p, Pair v) noexcept { p[0] = v.lane[0]; }
inline Pair broadcast (double x) noexcept { return {{x, x}}; }
inline Pair make (double low, double high) noexcept { return {{low, high}}; }
inline Pair add (Pair a, Pair b) noexcept { return {{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1]}}; }
inline Pair sub (Pair a, Pair b) noexcept { return {{a.lane[0] - b.lane[0], a.lane[1] - b.lane[1]}}; }
inline Pair mul (Pair a, Pair b) noexcept { return {{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1]}}; }
inline Pair div (Pair a, Pair b) noexcept { return {{a.lane[0] / b.lane[0], a.lane[1] / b.lane[1]}}; }

inline bool allWithin (Pair a, Pair b, Pair lo, Pair hi) noexcept
{
    for (int i = 0; i < 2; ++i)
        if (!(a.lane[i] >= lo.lane[i] && a.lane[i] < hi.lane[i] && b.lane[i] >= lo.lane[i] && b.lane[i] < hi.lane[i]))
            return false;
    return true;
}

inline Pair plusFloat (Pair v, float s) noexcept
{
    return {{(double) ((float) v.lane[0] + s), (double) ((float) v.lane[1] + s)}};
}

inline Pair exp2 (Pair x) noexcept { return {{fast::exp2d (x.lane[0]), fast::exp2d (x.lane[1])}}; }
#endif

} // namespace corvessa::pair
