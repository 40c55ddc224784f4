// The baseline: one power at a time with the engine's own power (a log2
// series and the library's exp2). SLEEF's SSE2 power, without fused
// multiply-adds, costs more than four of these.
#include "SourceKernels.h"

#include "FastMath.h"

namespace corvessa
{
namespace
{
void powersOf (const float* bases, const float* exponents, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = fast::pow (bases[i], exponents[i]);
}

constexpr SourceKernels kernels{SimdLevel::sse2, powersOf};
} // namespace

const SourceKernels& getSourceKernelsSse2() noexcept { return kernels; }

const SourceKernels& getSourceKernels (SimdLevel level) noexcept
{
    return pickKernelsForLevel (level, kernels, getSourceKernelsAvx2(), getSourceKernelsAvx512());
}
} // namespace corvessa
