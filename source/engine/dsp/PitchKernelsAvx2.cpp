// Four copies at a time: built with -mavx2 -mfma, run only where the
// processor has them.
#include "PitchKernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "PitchWide.h"

#include <xsimd/xsimd.hpp>

namespace corvessa
{
namespace
{
struct Avx2PitchLanes
{
    using D = xsimd::batch<double, xsimd::avx2>;

    // (double) ((float) v + s) per lane.
    static D plusFloat (D v, float s) noexcept
    {
        return _mm256_cvtps_pd (_mm_add_ps (_mm256_cvtpd_ps (v), _mm_set1_ps (s)));
    }

    static void storeFirst (double* out, D v, int count) noexcept
    {
        if (count >= 4)
        {
            _mm256_storeu_pd (out, v);
            return;
        }
        const auto lane = _mm256_setr_epi64x (0, 1, 2, 3);
        _mm256_maskstore_pd (out, _mm256_cmpgt_epi64 (_mm256_set1_epi64x (count), lane), v);
    }
};

constexpr PitchKernels kernels{SimdLevel::avx2, copyIncrementsWide<Avx2PitchLanes>};
} // namespace

const PitchKernels* getPitchKernelsAvx2() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::PitchKernels* corvessa::getPitchKernelsAvx2() noexcept { return nullptr; }
#endif
