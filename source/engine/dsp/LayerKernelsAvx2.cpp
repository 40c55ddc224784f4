// The layer kernels eight voices to a register: built with -mavx2 -mfma, run
// only where the processor has both.
#include "LayerKernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "LayerWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
constexpr auto kernels = LayerWide<Avx2Lanes>::kernels (SimdLevel::avx2);
} // namespace

const LayerKernels* getLayerKernelsAvx2() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::LayerKernels* corvessa::getLayerKernelsAvx2() noexcept { return nullptr; }
#endif
