// The aura kernel eight voices to a register: built with -mavx2 -mfma, run
// only where the processor has both.
#include "AuraKernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "AuraWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
constexpr auto kernels = AuraWide<Avx2Lanes>::kernels (SimdLevel::avx2);
} // namespace

const AuraKernels* getAuraKernelsAvx2() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::AuraKernels* corvessa::getAuraKernelsAvx2() noexcept { return nullptr; }
#endif
