// The baseline filter-section kernel: four voices to an SSE2 register. Built
// with the rest of the engine (no fused multiply-adds).
#include "FilterKernels.h"

#include "FilterLanesWide.h"

#include <sleef.h>

namespace corvessa
{
namespace
{
struct Sse2FilterLanes
{
    using F = xsimd::batch<float, xsimd::sse2>;

    static F tanh (F x) noexcept { return Sleef_tanhf4_u10sse2 (x); }
    static F tan (F x) noexcept { return Sleef_tanf4_u10sse2 (x); }
    static F exp2 (F x) noexcept { return Sleef_exp2f4_u10sse2 (x); }
    static F pow (F x, F y) noexcept { return Sleef_powf4_u10sse2 (x, y); }
};

constexpr auto kernels = FilterLanesWide<Sse2FilterLanes>::kernels (SimdLevel::sse2);
} // namespace

const FilterKernels& getFilterKernelsSse2() noexcept { return kernels; }

const FilterKernels& getFilterKernels (SimdLevel level) noexcept
{
    const FilterKernels* chosen = nullptr;
    if (level == SimdLevel::avx512)
        chosen = getFilterKernelsAvx512();
    else if (level == SimdLevel::avx2)
        chosen = getFilterKernelsAvx2();
    return chosen != nullptr ? *chosen : getFilterKernelsSse2();
}
} // namespace corvessa
