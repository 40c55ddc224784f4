// The baseline filter-section kernel: four voices to an SSE2 register. Built
// with the rest of the engine (no fused multiply-adds).
#include "FilterKernels.h"

#include "FilterLanesWide.h"

#include <sleef.h>

#include <cmath>

namespace corvessa
{
namespace
{
struct Sse2FilterLanes
{
    using F = xsimd::batch<float, xsimd::sse2>;

    static F exp2 (F x) noexcept { return Sleef_exp2f4_u10sse2 (x); }

    // Without fused multiply-adds SLEEF's tan and pow take several times
    // the library's time per lane: the library's, lane by lane.
    template <typename Function> static F eachLane (F x, F y, Function&& function) noexcept
    {
        alignas (16) float a[4], b[4];
        x.store_aligned (a);
        y.store_aligned (b);
        for (int k = 0; k < 4; ++k)
            a[k] = function (a[k], b[k]);
        return F::load_aligned (a);
    }

    static F tan (F x) noexcept
    {
        return eachLane (x, x, [] (float v, float) { return std::tan (v); });
    }

    static F pow (F x, F y) noexcept
    {
        return eachLane (x, y, [] (float b, float e) { return std::pow (b, e); });
    }
};

constexpr auto kernels = FilterLanesWide<Sse2FilterLanes>::kernels (SimdLevel::sse2);
} // namespace

const FilterKernels& getFilterKernelsSse2() noexcept { return kernels; }

const FilterKernels& getFilterKernels (SimdLevel level) noexcept
{
    return pickKernelsForLevel (level, getFilterKernelsSse2(), getFilterKernelsAvx2(), getFilterKernelsAvx512());
}
} // namespace corvessa
