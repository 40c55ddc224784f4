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
    return pickKernelsForLevel (level, getLayerKernelsSse2(), getLayerKernelsAvx2(), getLayerKernelsAvx512());
}
} // namespace corvessa
