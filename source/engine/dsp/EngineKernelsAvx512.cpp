// The engine kernels sixteen voices to a register: built with -mavx512f, run
// only where the processor has it.
#include "EngineKernels.h"

#if defined(__AVX512F__)
// GCC's AVX-512 intrinsics start some results from _mm256_undefined_pd, which
// its own -Wuninitialized then reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "EngineWide.h"
#include "WideLanes.h"

namespace corvessa
{
namespace
{
// Eight exponents widened to double, SLEEF's exp2 there, rounded back.
void exp2Of (const float* x, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += 8)
        _mm256_storeu_ps (out + i,
                          _mm512_cvtpd_ps (Sleef_exp2d8_u10avx512f (_mm512_cvtps_pd (_mm256_loadu_ps (x + i)))));
}

constexpr auto kernels = EngineWide<Avx512Lanes>::kernels (SimdLevel::avx512, exp2Of);
} // namespace

const EngineKernels* getEngineKernelsAvx512() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::EngineKernels* corvessa::getEngineKernelsAvx512() noexcept { return nullptr; }
#endif
