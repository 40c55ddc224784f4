// The filter-section kernel eight voices to a register: built with -mavx2
// -mfma, run only where the processor has both.
#include "FilterKernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "FilterLanesWide.h"

#include <sleef.h>

namespace corvessa
{
namespace
{
struct Avx2FilterLanes
{
    using F = xsimd::batch<float, xsimd::avx2>;

    static F tan (F x) noexcept { return Sleef_tanf8_u10avx2 (x); }
    static F exp2 (F x) noexcept { return Sleef_exp2f8_u10avx2 (x); }
    static F pow (F x, F y) noexcept { return Sleef_powf8_u10avx2 (x, y); }
};

constexpr auto kernels = FilterLanesWide<Avx2FilterLanes>::kernels (SimdLevel::avx2);
} // namespace

const FilterKernels* getFilterKernelsAvx2() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::FilterKernels* corvessa::getFilterKernelsAvx2() noexcept { return nullptr; }
#endif
