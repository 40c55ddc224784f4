// Eight copies at a time, sixteen in two registers: built with -mavx512f, run
// only where the processor has it.
#include "PitchKernels.h"

#if defined(__AVX512F__)
// GCC's AVX-512 intrinsics start some results from _mm256_undefined_pd, which
// its own -Wuninitialized then reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "PitchWide.h"

#include <xsimd/xsimd.hpp>

namespace corvessa
{
namespace
{
struct Avx512PitchLanes
{
    using D = xsimd::batch<double, xsimd::avx512f>;

    // (double) ((float) v + s) per lane.
    static D plusFloat (D v, float s) noexcept
    {
        return _mm512_cvtps_pd (_mm256_add_ps (_mm512_cvtpd_ps (v), _mm256_set1_ps (s)));
    }

    static void storeFirst (double* out, D v, int count) noexcept
    {
        _mm512_mask_storeu_pd (out, (__mmask8) ((1u << count) - 1u), v);
    }
};

constexpr PitchKernels kernels{SimdLevel::avx512, copyIncrementsWide<Avx512PitchLanes>};
} // namespace

const PitchKernels* getPitchKernelsAvx512() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::PitchKernels* corvessa::getPitchKernelsAvx512() noexcept { return nullptr; }
#endif
