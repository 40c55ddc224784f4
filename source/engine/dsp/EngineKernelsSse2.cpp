// The baseline: four voices to an SSE2 register, and the choice of a level's table.
#include "EngineKernels.h"

#include "EngineWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
constexpr auto kernels = EngineWide<Sse2Lanes>::kernels (SimdLevel::sse2);
} // namespace

const EngineKernels& getEngineKernelsSse2() noexcept { return kernels; }

const EngineKernels& getEngineKernels (SimdLevel level) noexcept
{
    return pickKernelsForLevel (level, getEngineKernelsSse2(), getEngineKernelsAvx2(), getEngineKernelsAvx512());
}
} // namespace corvessa
