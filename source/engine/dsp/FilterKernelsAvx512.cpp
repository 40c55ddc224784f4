// The filter-section kernel sixteen voices to a register: built with
// -mavx512f, run only where the processor has it.
#include "FilterKernels.h"

#if defined(__AVX512F__)
// GCC's AVX-512 intrinsics start some results from _mm256_undefined_pd, which
// its own -Wuninitialized then reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "FilterLanesWide.h"

#include <sleef.h>

namespace corvessa
{
namespace
{
struct Avx512FilterLanes
{
    using F = xsimd::batch<float, xsimd::avx512f>;

    static F tan (F x) noexcept { return Sleef_tanf16_u10avx512f (x); }
    static F exp2 (F x) noexcept { return Sleef_exp2f16_u10avx512f (x); }
    static F pow (F x, F y) noexcept { return Sleef_powf16_u10avx512f (x, y); }
};

constexpr auto kernels = FilterLanesWide<Avx512FilterLanes>::kernels (SimdLevel::avx512);
} // namespace

const FilterKernels* getFilterKernelsAvx512() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::FilterKernels* corvessa::getFilterKernelsAvx512() noexcept { return nullptr; }
#endif
