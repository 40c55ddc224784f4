// The baseline: four voices to an SSE2 register, and the choice of a level's table.
#include "AuraKernels.h"

#include "AuraWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
constexpr auto kernels = AuraWide<Sse2Lanes>::kernels (SimdLevel::sse2);
} // namespace

const AuraKernels& getAuraKernelsSse2() noexcept { return kernels; }

const AuraKernels& getAuraKernels (SimdLevel level) noexcept
{
    return pickKernelsForLevel (level, getAuraKernelsSse2(), getAuraKernelsAvx2(), getAuraKernelsAvx512());
}
} // namespace corvessa
