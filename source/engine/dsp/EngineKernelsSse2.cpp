// The baseline: four voices to an SSE2 register, and the choice of a level's table.
#include "EngineKernels.h"

#include "EngineWide.h"
#include "WideLanes.h"

#include <cmath>

namespace corvessa
{
namespace
{
// The library's exp2 one value at a time: in two-double registers SLEEF's
// form costs more than it saves.
void exp2Of (const float* x, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = std::exp2 (x[i]);
}

constexpr auto kernels = EngineWide<Sse2Lanes>::kernels (SimdLevel::sse2, exp2Of);
} // namespace

const EngineKernels& getEngineKernelsSse2() noexcept { return kernels; }

const EngineKernels& getEngineKernels (SimdLevel level) noexcept
{
    return pickKernelsForLevel (level, getEngineKernelsSse2(), getEngineKernelsAvx2(), getEngineKernelsAvx512());
}
} // namespace corvessa
