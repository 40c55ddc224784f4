// The baseline: four powers at a time with SLEEF's SSE2 form, or one at a
// time with the library's where there is no SSE2.
#include "SourceKernels.h"

#include "EffectVectorMath.h"

#include <cmath>

#if CORVESSA_EFFECT_SSE2
#include <sleef.h>
#endif

namespace corvessa
{
namespace
{
void powersOf (const float* bases, const float* exponents, float* out, int count) noexcept
{
#if CORVESSA_EFFECT_SSE2
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (out + i, Sleef_powf4_u10sse2 (_mm_loadu_ps (bases + i), _mm_loadu_ps (exponents + i)));

    if (i < count)
    {
        // The lanes past the count raise 1 to the first power.
        float restBases[4] = {1.0f, 1.0f, 1.0f, 1.0f}, restExponents[4] = {1.0f, 1.0f, 1.0f, 1.0f}, powers[4];
        for (int k = 0; k < count - i; ++k)
        {
            restBases[k] = bases[i + k];
            restExponents[k] = exponents[i + k];
        }
        _mm_storeu_ps (powers, Sleef_powf4_u10sse2 (_mm_loadu_ps (restBases), _mm_loadu_ps (restExponents)));
        for (int k = 0; k < count - i; ++k)
            out[i + k] = powers[k];
    }
#else
    for (int i = 0; i < count; ++i)
        out[i] = std::pow (bases[i], exponents[i]);
#endif
}

constexpr SourceKernels kernels{SimdLevel::sse2, powersOf};
} // namespace

const SourceKernels& getSourceKernelsSse2() noexcept { return kernels; }

const SourceKernels& getSourceKernels (SimdLevel level) noexcept
{
    return pickKernelsForLevel (level, kernels, getSourceKernelsAvx2(), getSourceKernelsAvx512());
}
} // namespace corvessa
