// The engine kernels sixteen voices to a register: built with -mavx512f, run
// only where the processor has it.
#include "EngineKernels.h"

#if defined(__AVX512F__)
// GCC's AVX-512 intrinsics start some results from _mm256_undefined_pd, which
// its own -Wuninitialized then reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "EngineWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
constexpr auto kernels = EngineWide<Avx512Lanes>::kernels (SimdLevel::avx512);
} // namespace

const EngineKernels* getEngineKernelsAvx512() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::EngineKernels* corvessa::getEngineKernelsAvx512() noexcept { return nullptr; }
#endif
