// The unison kernels sixteen floats (eight doubles) to a register: all of an
// oscillator's copies at once. Built with -mavx512f, run only where the
// processor has it.
#include "UnisonKernels.h"

#if defined(__AVX512F__)
// GCC's AVX-512 intrinsics start some results from _mm256_undefined_pd, which
// its own -Wuninitialized then reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "UnisonWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
constexpr auto kernels = UnisonWide<Avx512Lanes>::kernels (SimdLevel::avx512);
} // namespace

const UnisonKernels* getUnisonKernelsAvx512() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::UnisonKernels* corvessa::getUnisonKernelsAvx512() noexcept { return nullptr; }
#endif
