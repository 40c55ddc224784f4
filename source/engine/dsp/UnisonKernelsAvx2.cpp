// The unison kernels eight floats (four doubles) to a register: built with
// -mavx2 -mfma, run only where the processor has both.
#include "UnisonKernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "UnisonWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
constexpr auto kernels = UnisonWide<Avx2Lanes>::kernels (SimdLevel::avx2);
} // namespace

const UnisonKernels* getUnisonKernelsAvx2() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::UnisonKernels* corvessa::getUnisonKernelsAvx2() noexcept { return nullptr; }
#endif
