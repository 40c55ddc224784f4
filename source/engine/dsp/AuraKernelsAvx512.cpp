// The aura kernel sixteen voices to a register: built with -mavx512f, run
// only where the processor has it.
#include "AuraKernels.h"

#if defined(__AVX512F__)
// GCC's AVX-512 intrinsics start some results from _mm256_undefined_pd, which
// its own -Wuninitialized then reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "AuraWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
constexpr auto kernels = AuraWide<Avx512Lanes>::kernels (SimdLevel::avx512);
} // namespace

const AuraKernels* getAuraKernelsAvx512() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::AuraKernels* corvessa::getAuraKernelsAvx512() noexcept { return nullptr; }
#endif
