// The baseline: two copies at a time.
#include "PitchWide.h"

#include <xsimd/xsimd.hpp>

namespace corvessa
{
namespace
{
// The lane set copyIncrementsWide is built with here, two doubles to a register.
struct Sse2PitchLanes
{
    using D = xsimd::batch<double, xsimd::sse2>;

    // (double) ((float) v + s) per lane.
    static D plusFloat (D v, float s) noexcept { return _mm_cvtps_pd (_mm_add_ps (_mm_cvtpd_ps (v), _mm_set1_ps (s))); }

    static void storeFirst (double* out, D v, int count) noexcept
    {
        // With one copy left, only the low lane is written: three copies give passes with counts 2
        // and 1, leaving entry 3 untouched.
        if (count >= 2)
            _mm_storeu_pd (out, v);
        else
            _mm_store_sd (out, v);
    }
};

constexpr PitchKernels kernels{SimdLevel::sse2, copyIncrementsWide<Sse2PitchLanes>};
} // namespace

const PitchKernels& getPitchKernelsSse2() noexcept { return kernels; }

const PitchKernels& getPitchKernels (SimdLevel level) noexcept
{
    // The AVX getters return null when not built, and this table is taken instead.
    return pickKernelsForLevel (level, kernels, getPitchKernelsAvx2(), getPitchKernelsAvx512());
}
} // namespace corvessa
