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

// 2^(j / 64) for j = 0..63, each rounded once to double.
alignas (64) inline constexpr double exp2Steps[64] = {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0, 0x1.0b5586cf9890fp+0,
    0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0, 0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0,
    0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0, 0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0,
    0x1.2d285a6e4030bp+0, 0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0, 0x1.4bfdad5362a27p+0,
    0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0, 0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0,
    0x1.6247eb03a5585p+0, 0x1.6623882552225p+0, 0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0,
    0x1.75feb564267c9p+0, 0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0, 0x1.9c49182a3f090p+0,
    0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0, 0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0,
    0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0, 0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0,
    0x1.d072d4a07897cp+0, 0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0};

// 2^x per lane: x is split into a whole number of 64ths, k, and a rest r of at
// most 1/128; 2^(k / 64) comes from the table and the exponent, e^t for
// t = r ln 2 (|t| <= 0.0055) from a series to t^6 (relative error near 2e-16).
// The series is taken in two short halves rather than one long chain: the
// update block waits on this result, so its latency is what counts.
// Lanes are held to [-1022, 1023].
inline Pair exp2 (Pair x) noexcept
{
    x = _mm_min_pd (_mm_max_pd (x, _mm_set1_pd (-1022.0)), _mm_set1_pd (1023.0));
    const auto y = _mm_mul_pd (x, _mm_set1_pd (64.0)); // exact

    // Adding 1.5 x 2^52 rounds to a whole number held in the low mantissa bits.
    const auto magic = _mm_set1_pd (6755399441055744.0);
    const auto shifted = _mm_add_pd (y, magic);
    const auto k = _mm_sub_pd (shifted, magic);
    const auto t = _mm_mul_pd (_mm_sub_pd (y, k), _mm_set1_pd (0.69314718055994530942 / 64.0));

    // e^t - 1 = (t + t^2 / 2) + t^3 ((1/6 + t / 24) + t^2 (1/120 + t / 720)).
    const auto t2 = _mm_mul_pd (t, t);
    const auto low = _mm_add_pd (t, _mm_mul_pd (t2, _mm_set1_pd (0.5)));
    const auto mid = _mm_add_pd (_mm_set1_pd (1.0 / 6.0), _mm_mul_pd (t, _mm_set1_pd (1.0 / 24.0)));
    const auto high = _mm_add_pd (_mm_set1_pd (1.0 / 120.0), _mm_mul_pd (t, _mm_set1_pd (1.0 / 720.0)));
    const auto rest = _mm_add_pd (low, _mm_mul_pd (_mm_mul_pd (t2, t), _mm_add_pd (mid, _mm_mul_pd (t2, high))));

    // k + 65536 is positive for every held lane, so its 64ths shift down
    // without sign: they give the exponent 1024 too high, its low six bits
    // the table's row.
    const auto whole =
        _mm_add_epi64 (_mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (magic)), _mm_set1_epi64x (65536));
    const auto row = _mm_and_si128 (whole, _mm_set1_epi64x (63));
    const auto row0 = _mm_cvtsi128_si64 (row), row1 = _mm_cvtsi128_si64 (_mm_unpackhi_epi64 (row, row));
    const auto step = _mm_loadh_pd (_mm_load_sd (exp2Steps + row0), exp2Steps + row1);
    const auto scale = _mm_slli_epi64 (_mm_sub_epi64 (_mm_srli_epi64 (whole, 6), _mm_set1_epi64x (1)), 52);
    return _mm_mul_pd (_mm_add_pd (step, _mm_mul_pd (step, rest)), _mm_castsi128_pd (scale));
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
