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
// Four exponents widened to double, SLEEF's exp2 there, rounded back.
void exp2Of (const float* x, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += 4)
        _mm_storeu_ps (out + i, _mm256_cvtpd_ps (Sleef_exp2d4_u10avx2 (_mm256_cvtps_pd (_mm_loadu_ps (x + i)))));
}

constexpr auto kernels = EngineWide<Avx2Lanes>::kernels (SimdLevel::avx2, exp2Of);
} // namespace

const EngineKernels* getEngineKernelsAvx2() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::EngineKernels* corvessa::getEngineKernelsAvx2() noexcept { return nullptr; }
#endif
