// The sources' powers sixteen to a register: built with -mavx512f, run only
// where the processor has it. SLEEF's 1-ulp power takes them; a last
// part-filled register is read and written through lane masks (the lanes
// left out raise 1 to the first power).
#include "SourceKernels.h"

#if defined(__AVX512F__)
// GCC's AVX-512 intrinsics start some results from _mm256_undefined_pd, which
// its own -Wuninitialized then reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#include <sleef.h>

namespace corvessa
{
namespace
{
void powersOf (const float* bases, const float* exponents, float* out, int count) noexcept
{
    const auto one = _mm512_set1_ps (1.0f);
    for (int i = 0; i < count; i += 16)
    {
        const auto rest = count - i;
        const auto mask = (__mmask16) (rest >= 16 ? 0xffffu : (1u << rest) - 1u);
        const auto powers = Sleef_powf16_u10avx512f (_mm512_mask_loadu_ps (one, mask, bases + i),
                                                     _mm512_mask_loadu_ps (one, mask, exponents + i));
        _mm512_mask_storeu_ps (out + i, mask, powers);
    }
}

constexpr SourceKernels kernels{SimdLevel::avx512, powersOf};
} // namespace

const SourceKernels* getSourceKernelsAvx512() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::SourceKernels* corvessa::getSourceKernelsAvx512() noexcept { return nullptr; }
#endif
