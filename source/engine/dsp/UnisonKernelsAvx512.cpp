// The unison kernels sixteen floats (eight doubles) to a register: all of an
// oscillator's copies at once. Built with -mavx512f, run only where the
// processor has it.
#include "UnisonKernels.h"

#if defined(__AVX512F__)
// GCC's AVX-512 intrinsics start some results from _mm256_undefined_pd, which
// its own -Wuninitialized then reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "UnisonWide.h"

#include <sleef.h>

namespace corvessa
{
namespace
{
struct Avx512Lanes
{
    using F = xsimd::batch<float, xsimd::avx512f>;
    using D = xsimd::batch<double, xsimd::avx512f>;

    static F toFloat (D low, D high) noexcept
    {
        const auto halves = _mm512_insertf64x4 (_mm512_setzero_pd(), _mm256_castps_pd (_mm512_cvtpd_ps (low)), 0);
        return _mm512_castpd_ps (_mm512_insertf64x4 (halves, _mm256_castps_pd (_mm512_cvtpd_ps (high)), 1));
    }

    static float addAcross (F v) noexcept
    {
        const auto halves =
            _mm256_add_ps (_mm512_castps512_ps256 (v), _mm512_castps512_ps256 (_mm512_shuffle_f32x4 (v, v, 0xee)));
        auto x = _mm_add_ps (_mm256_castps256_ps128 (halves), _mm256_extractf128_ps (halves, 1));
        x = _mm_add_ps (x, _mm_movehl_ps (x, x));
        return _mm_cvtss_f32 (_mm_add_ss (x, _mm_shuffle_ps (x, x, 1)));
    }

    static void sinCos (F x, F& s, F& c) noexcept
    {
        const auto both = Sleef_sincosf16_u35avx512f (x);
        s = both.x;
        c = both.y;
    }

    static F sin (F x) noexcept { return Sleef_sinf16_u35avx512f (x); }
    static F exp2 (F x) noexcept { return Sleef_exp2f16_u35avx512f (x); }
};

constexpr auto kernels = UnisonWide<Avx512Lanes>::kernels (SimdLevel::avx512);
} // namespace

const UnisonKernels* getUnisonKernelsAvx512() noexcept { return &kernels; }
} // namespace corvessa

#else
const corvessa::UnisonKernels* corvessa::getUnisonKernelsAvx512() noexcept { return nullptr; }
#endif
