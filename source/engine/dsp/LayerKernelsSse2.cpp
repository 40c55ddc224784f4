// The baseline: four voices to an SSE2 register, and the choice of a level's table.
#include "LayerKernels.h"

#include "LayerWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
constexpr auto kernels = LayerWide<Sse2Lanes>::kernels (SimdLevel::sse2);
} // namespace

const LayerKernels& getLayerKernelsSse2() noexcept { return kernels; }

const LayerKernels& getLayerKernels (SimdLevel level) noexcept
{
    const LayerKernels* chosen = nullptr;
    if (level == SimdLevel::avx512)
        chosen = getLayerKernelsAvx512();
    else if (level == SimdLevel::avx2)
        chosen = getLayerKernelsAvx2();
    return chosen != nullptr ? *chosen : getLayerKernelsSse2();
}
} // namespace corvessa
