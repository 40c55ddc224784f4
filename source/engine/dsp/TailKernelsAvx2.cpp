// The tail sines eight to a register: built with -mavx2 -mfma, run only where
// the processor has both. The angles are brought within half a turn of zero
// in double, then SLEEF's 3.5-ulp single-precision sine (its documented bound,
// within 2.1e-7 for these unit-sized results) takes the rest.
#include "TailKernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#include <sleef.h>

namespace corvessa
{
namespace
{
constexpr double turn = 6.283185307179586476925286766559;

// Four angles less their nearest whole turns, in single precision.
__m128 reduceToHalfTurn (__m256d x) noexcept
{
    const auto turns =
        _mm256_round_pd (_mm256_mul_pd (x, _mm256_set1_pd (1.0 / turn)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    return _mm256_cvtpd_ps (_mm256_fnmadd_pd (turns, _mm256_set1_pd (turn), x));
}

__m256 sinesOf8 (const double* angles) noexcept
{
    const auto low = reduceToHalfTurn (_mm256_loadu_pd (angles));
    const auto high = reduceToHalfTurn (_mm256_loadu_pd (angles + 4));
    return Sleef_sinf8_u35avx2 (_mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1));
}

void sinesOf (const double* angles, float* out, int count) noexcept
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (out + i, sinesOf8 (angles + i));

    if (i < count)
    {
        double rest[8] = {};
        float sines[8];
        for (int k = 0; k < count - i; ++k)
            rest[k] = angles[i + k];
        _mm256_storeu_ps (sines, sinesOf8 (rest));
        for (int k = 0; k < count - i; ++k)
            out[i + k] = sines[k];
    }
}

// Four triangles of angles / 2 pi turns; multiplying by 4 is exact, so
// whether the last step fuses makes no difference.
__m128 trianglesOf4 (__m256d angles) noexcept
{
    const auto turns = _mm256_div_pd (angles, _mm256_set1_pd (turn));
    const auto fraction = _mm256_sub_pd (turns, _mm256_floor_pd (turns));
    const auto centred = _mm256_sub_pd (fraction, _mm256_set1_pd (0.5));
    const auto distance = _mm256_andnot_pd (_mm256_set1_pd (-0.0), centred);
    return _mm256_cvtpd_ps (_mm256_sub_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (_mm256_set1_pd (4.0), distance)));
}

void trianglesOf (const double* angles, float* out, int count) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (out + i, trianglesOf4 (_mm256_loadu_pd (angles + i)));

    if (i < count)
    {
        double rest[4] = {};
        float triangles[4];
        for (int k = 0; k < count - i; ++k)
            rest[k] = angles[i + k];
        _mm_storeu_ps (triangles, trianglesOf4 (_mm256_loadu_pd (rest)));
        for (int k = 0; k < count - i; ++k)
            out[i + k] = triangles[k];
    }
}

constexpr TailKernels kernels{SimdLevel::avx2, sinesOf, trianglesOf};
} // namespace

const TailKernels* getTailKernelsAvx2() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::TailKernels* corvessa::getTailKernelsAvx2() noexcept { return nullptr; }
#endif
