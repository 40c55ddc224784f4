// The tail sines sixteen to a register: built with -mavx512f, run only where
// the processor has it. The angles are brought within half a turn of zero in
// double, then SLEEF's 3.5-ulp single-precision sine takes the rest; a last
// part-filled register is read and written through lane masks.
#include "TailKernels.h"

#if defined(__AVX512F__)
// GCC's AVX-512 intrinsics start some results from _mm256_undefined_pd, which
// its own -Wuninitialized then reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#include <sleef.h>

namespace corvessa
{
namespace
{
constexpr double turn = 6.283185307179586476925286766559;

// Eight angles less their nearest whole turns, in single precision.
__m256 reduceToHalfTurn (__m512d x) noexcept
{
    const auto turns = _mm512_roundscale_pd (_mm512_mul_pd (x, _mm512_set1_pd (1.0 / turn)),
                                             _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    return _mm512_cvtpd_ps (_mm512_fnmadd_pd (turns, _mm512_set1_pd (turn), x));
}

__m512 sinesOf16 (__m512d low, __m512d high) noexcept
{
    const auto lowHalf = _mm256_castps_pd (reduceToHalfTurn (low));
    const auto highHalf = _mm256_castps_pd (reduceToHalfTurn (high));
    const auto both = _mm512_insertf64x4 (_mm512_castpd256_pd512 (lowHalf), highHalf, 1);
    return Sleef_sinf16_u35avx512f (_mm512_castpd_ps (both));
}

void sinesOf (const double* angles, float* out, int count) noexcept
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
        _mm512_storeu_ps (out + i, sinesOf16 (_mm512_loadu_pd (angles + i), _mm512_loadu_pd (angles + i + 8)));

    if (i < count)
    {
        const auto rest = count - i;
        const auto lowMask = (__mmask8) ((1u << (rest < 8 ? rest : 8)) - 1u);
        const auto highMask = (__mmask8) (rest > 8 ? (1u << (rest - 8)) - 1u : 0u);
        const auto sines =
            sinesOf16 (_mm512_maskz_loadu_pd (lowMask, angles + i), _mm512_maskz_loadu_pd (highMask, angles + i + 8));
        _mm512_mask_storeu_ps (out + i, (__mmask16) ((1u << rest) - 1u), sines);
    }
}

// Eight triangles of angles / 2 pi turns; multiplying by 4 is exact, so
// whether the last step fuses makes no difference.
__m256 trianglesOf8 (__m512d angles) noexcept
{
    const auto turns = _mm512_div_pd (angles, _mm512_set1_pd (turn));
    const auto fraction =
        _mm512_sub_pd (turns, _mm512_roundscale_pd (turns, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    const auto distance = _mm512_abs_pd (_mm512_sub_pd (fraction, _mm512_set1_pd (0.5)));
    return _mm512_cvtpd_ps (_mm512_sub_pd (_mm512_set1_pd (1.0), _mm512_mul_pd (_mm512_set1_pd (4.0), distance)));
}

void trianglesOf (const double* angles, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += 16)
    {
        const auto rest = count - i;
        const auto lowMask = (__mmask8) (rest >= 8 ? 0xffu : (1u << rest) - 1u);
        const auto highMask = (__mmask8) (rest >= 16 ? 0xffu : (rest > 8 ? (1u << (rest - 8)) - 1u : 0u));
        const auto low = _mm256_castps_pd (trianglesOf8 (_mm512_maskz_loadu_pd (lowMask, angles + i)));
        const auto high = _mm256_castps_pd (trianglesOf8 (_mm512_maskz_loadu_pd (highMask, angles + i + 8)));
        const auto both = _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (low), high, 1));
        _mm512_mask_storeu_ps (out + i, (__mmask16) (rest >= 16 ? 0xffffu : (1u << rest) - 1u), both);
    }
}

constexpr TailKernels kernels{SimdLevel::avx512, sinesOf, trianglesOf};
} // namespace

const TailKernels* getTailKernelsAvx512() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::TailKernels* corvessa::getTailKernelsAvx512() noexcept { return nullptr; }
#endif
