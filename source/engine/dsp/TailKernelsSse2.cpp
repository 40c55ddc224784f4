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

// One at a time, the floor from the whole-number cast (SSE2 has no rounding
// instruction) as the scalar triangle takes it.
void trianglesOf (const double* angles, float* out, int count) noexcept
{
    constexpr double turn = 6.283185307179586476925286766559;
    for (int i = 0; i < count; ++i)
    {
        const auto turns = angles[i] / turn;
        const auto floor = std::abs (turns) < 4.0e18 ? fast::floorSmall (turns) : std::floor (turns);
        out[i] = (float) (1.0 - 4.0 * std::abs (turns - floor - 0.5));
    }
}

constexpr TailKernels kernels{SimdLevel::sse2, sinesOf, trianglesOf};
} // namespace

const TailKernels& getTailKernelsSse2() noexcept { return kernels; }

const TailKernels& getTailKernels (SimdLevel level) noexcept
{
    return pickKernelsForLevel (level, kernels, getTailKernelsAvx2(), getTailKernelsAvx512());
}
} // namespace corvessa
