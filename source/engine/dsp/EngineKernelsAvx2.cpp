// The engine kernels eight voices to a register: built with -mavx2 -mfma, run
// only where the processor has both.
#include "EngineKernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "EngineWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
constexpr auto kernels = EngineWide<Avx2Lanes>::kernels (SimdLevel::avx2);
} // namespace

const EngineKernels* getEngineKernelsAvx2() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::EngineKernels* corvessa::getEngineKernelsAvx2() noexcept { return nullptr; }
#endif
