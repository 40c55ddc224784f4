// The sources' powers eight to a register: built with -mavx2 -mfma, run only
// where the processor has both. SLEEF's 1-ulp power takes them.
#include "SourceKernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#include <sleef.h>

namespace corvessa
{
namespace
{
void powersOf (const float* bases, const float* exponents, float* out, int count) noexcept
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (out + i, Sleef_powf8_u10avx2 (_mm256_loadu_ps (bases + i), _mm256_loadu_ps (exponents + i)));

    if (i < count)
    {
        // The lanes past the count raise 1 to the first power.
        float restBases[8], restExponents[8], powers[8];
        for (int k = 0; k < 8; ++k)
        {
            restBases[k] = i + k < count ? bases[i + k] : 1.0f;
            restExponents[k] = i + k < count ? exponents[i + k] : 1.0f;
        }
        _mm256_storeu_ps (powers, Sleef_powf8_u10avx2 (_mm256_loadu_ps (restBases), _mm256_loadu_ps (restExponents)));
        for (int k = 0; k < count - i; ++k)
            out[i + k] = powers[k];
    }
}

constexpr SourceKernels kernels{SimdLevel::avx2, powersOf};
} // namespace

const SourceKernels* getSourceKernelsAvx2() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::SourceKernels* corvessa::getSourceKernelsAvx2() noexcept { return nullptr; }
#endif
