// The baseline: four angles at a time with the engine's own four-wide sine,
// or one at a time where there is no SSE2.
#include "TailKernels.h"

#include "EffectVectorMath.h"

#include <cmath>

namespace corvessa
{
namespace
{
void sinesOf (const double* angles, float* out, int count) noexcept
{
#if CORVESSA_EFFECT_SSE2
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (out + i, vec::sin4 (angles + i));

    if (i < count)
    {
        double rest[4] = {};
        float sines[4];
        for (int k = 0; k < count - i; ++k)
            rest[k] = angles[i + k];
        _mm_storeu_ps (sines, vec::sin4 (rest));
        for (int k = 0; k < count - i; ++k)
            out[i + k] = sines[k];
    }
#else
    for (int i = 0; i < count; ++i)
        out[i] = fast::sin (angles[i]);
#endif
}

constexpr TailKernels kernels{SimdLevel::sse2, sinesOf};
} // namespace

const TailKernels& getTailKernelsSse2() noexcept { return kernels; }

const TailKernels& getTailKernels (SimdLevel level) noexcept
{
    return pickKernelsForLevel (level, kernels, getTailKernelsAvx2(), getTailKernelsAvx512());
}
} // namespace corvessa
