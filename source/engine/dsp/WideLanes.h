#pragma once

// One register of floats and one of doubles at each instruction set the wide
// kernels are built for, with what the kernels take from the set: the
// narrowing of two double registers into one float register (and of doubles
// to the nearest floats in place), the sum of a
// register's lanes, a gather of floats by 32-bit indices, and SLEEF's sine,
// sine-and-cosine and exp2 of that width (the 3.5-ulp forms, SLEEF's
// documented bound). A set's lanes exist only in a translation unit built for
// it, and have internal linkage there.

#include <xsimd/xsimd.hpp>

#include <sleef.h>

#include <cstdint>

namespace corvessa
{
namespace
{
#if defined(__AVX512F__)
struct Avx512Lanes
{
    using F = xsimd::batch<float, xsimd::avx512f>;
    using D = xsimd::batch<double, xsimd::avx512f>;

    static F toFloat (D low, D high) noexcept
    {
        const auto halves = _mm512_insertf64x4 (_mm512_setzero_pd(), _mm256_castps_pd (_mm512_cvtpd_ps (low)), 0);
        return _mm512_castpd_ps (_mm512_insertf64x4 (halves, _mm256_castps_pd (_mm512_cvtpd_ps (high)), 1));
    }

    // Each double rounded to the nearest float and widened back.
    static D roundedToFloat (D x) noexcept { return _mm512_cvtps_pd (_mm512_cvtpd_ps (x)); }

    static float addAcross (F v) noexcept
    {
        const auto halves =
            _mm256_add_ps (_mm512_castps512_ps256 (v), _mm512_castps512_ps256 (_mm512_shuffle_f32x4 (v, v, 0xee)));
        auto x = _mm_add_ps (_mm256_castps256_ps128 (halves), _mm256_extractf128_ps (halves, 1));
        x = _mm_add_ps (x, _mm_movehl_ps (x, x));
        return _mm_cvtss_f32 (_mm_add_ss (x, _mm_shuffle_ps (x, x, 1)));
    }

    static F gather (const float* table, xsimd::batch<std::int32_t, xsimd::avx512f> index) noexcept
    {
        return _mm512_i32gather_ps (index, table, 4);
    }

    static void sinCos (F x, F& s, F& c) noexcept
    {
        const auto both = Sleef_sincosf16_u35avx512f (x);
        s = both.x;
        c = both.y;
    }

    static F sin (F x) noexcept { return Sleef_sinf16_u35avx512f (x); }
    static F exp2 (F x) noexcept { return Sleef_exp2f16_u35avx512f (x); }
};
#endif

#if defined(__AVX2__) && defined(__FMA__)
struct Avx2Lanes
{
    using F = xsimd::batch<float, xsimd::avx2>;
    using D = xsimd::batch<double, xsimd::avx2>;

    static F toFloat (D low, D high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low)), _mm256_cvtpd_ps (high), 1);
    }

    static D roundedToFloat (D x) noexcept { return _mm256_cvtps_pd (_mm256_cvtpd_ps (x)); }

    static float addAcross (F v) noexcept
    {
        auto x = _mm_add_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
        x = _mm_add_ps (x, _mm_movehl_ps (x, x));
        return _mm_cvtss_f32 (_mm_add_ss (x, _mm_shuffle_ps (x, x, 1)));
    }

    static F gather (const float* table, xsimd::batch<std::int32_t, xsimd::avx2> index) noexcept
    {
        return _mm256_i32gather_ps (table, index, 4);
    }

    static void sinCos (F x, F& s, F& c) noexcept
    {
        const auto both = Sleef_sincosf8_u35avx2 (x);
        s = both.x;
        c = both.y;
    }

    static F sin (F x) noexcept { return Sleef_sinf8_u35avx2 (x); }
    static F exp2 (F x) noexcept { return Sleef_exp2f8_u35avx2 (x); }
};
#endif

#if defined(__SSE2__)
struct Sse2Lanes
{
    using F = xsimd::batch<float, xsimd::sse2>;
    using D = xsimd::batch<double, xsimd::sse2>;

    static F toFloat (D low, D high) noexcept { return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)); }

    static D roundedToFloat (D x) noexcept { return _mm_cvtps_pd (_mm_cvtpd_ps (x)); }

    // SSE2 has no gather: the four loads one by one.
    static F gather (const float* table, xsimd::batch<std::int32_t, xsimd::sse2> index) noexcept
    {
        alignas (16) std::int32_t at[4];
        index.store_aligned (at);
        return _mm_setr_ps (table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
    }

    static void sinCos (F x, F& s, F& c) noexcept
    {
        const auto both = Sleef_sincosf4_u35sse2 (x);
        s = both.x;
        c = both.y;
    }

    static F sin (F x) noexcept { return Sleef_sinf4_u35sse2 (x); }
    static F exp2 (F x) noexcept { return Sleef_exp2f4_u35sse2 (x); }
};
#endif
} // namespace
} // namespace corvessa
