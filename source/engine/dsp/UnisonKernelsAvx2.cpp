// The unison kernels eight floats (four doubles) to a register: built with
// -mavx2 -mfma, run only where the processor has both.
#include "UnisonKernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "UnisonWide.h"

#include <sleef.h>

namespace corvessa
{
namespace
{
struct Avx2Lanes
{
    using F = xsimd::batch<float, xsimd::avx2>;
    using D = xsimd::batch<double, xsimd::avx2>;

    static F toFloat (D low, D high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low)), _mm256_cvtpd_ps (high), 1);
    }

    static float addAcross (F v) noexcept
    {
        auto x = _mm_add_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
        x = _mm_add_ps (x, _mm_movehl_ps (x, x));
        return _mm_cvtss_f32 (_mm_add_ss (x, _mm_shuffle_ps (x, x, 1)));
    }

    static void sinCos (F x, F& s, F& c) noexcept
    {
        const auto both = Sleef_sincosf8_u35avx2 (x);
        s = both.x;
        c = both.y;
    }

    static F sin (F x) noexcept { return Sleef_sinf8_u35avx2 (x); }
    static F exp2 (F x) noexcept { return Sleef_exp2f8_u35avx2 (x); }
};

constexpr auto kernels = UnisonWide<Avx2Lanes>::kernels (SimdLevel::avx2);
} // namespace

const UnisonKernels* getUnisonKernelsAvx2() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::UnisonKernels* corvessa::getUnisonKernelsAvx2() noexcept { return nullptr; }
#endif
