#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The fast forms sit in the innermost loops: always inlined in optimised builds.
#if defined(_MSC_VER)
#define CORVESSA_FAST_INLINE __forceinline
#elif defined(NDEBUG)
#define CORVESSA_FAST_INLINE inline __attribute__ ((always_inline))
#else
#define CORVESSA_FAST_INLINE inline
#endif

namespace corvessa
{

// Which arithmetic the per-sample paths use. The fast forms below replace the
// library's sin, exp2 and tanh in the hottest loops; they agree with them to
// well under a millionth of full scale. `reference` switches the engine back
// to the library calls so that tests can hold the two side by side.
struct EngineMath
{
    static inline bool reference = false;
};

namespace fast
{
// sin and cos of r for |r| <= pi/4: short minimax polynomials, good to about
// one unit in the last place of single precision.
CORVESSA_FAST_INLINE void sinCosReduced (float r, float& s, float& c) noexcept
{
    const float r2 = r * r;
    s = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    c = 1.0f - 0.5f * r2 +
        r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
}

// floor for |x| < 2^62 without a library call (SSE2 has no rounding instruction).
CORVESSA_FAST_INLINE double floorSmall (double x) noexcept
{
    const auto truncated = (double) (std::int64_t) x;
    return truncated > x ? truncated - 1.0 : truncated;
}

// sin and cos of x radians: reduced in double to the nearest quarter turn, the
// quadrant applied without branches (audio-rate phases change quadrant too
// often for a branch to be predicted). Beyond 1e15 radians, and for NaN, the
// library answers.
CORVESSA_FAST_INLINE void sinCos (double x, float& s, float& c) noexcept
{
    if (!(std::abs (x) < 1.0e15))
    {
        s = (float) std::sin (x);
        c = (float) std::cos (x);
        return;
    }

    constexpr double halfPi = 1.5707963267948966192;
    const double q = floorSmall (x * (1.0 / halfPi) + 0.5);
    const auto r = (float) (x - q * halfPi);
    float sr, cr;
    sinCosReduced (r, sr, cr);

    const auto quadrant = (std::uint32_t) (std::int64_t) q;
    std::uint32_t sBits, cBits;
    std::memcpy (&sBits, &sr, sizeof (sBits));
    std::memcpy (&cBits, &cr, sizeof (cBits));
    const std::uint32_t swap = 0u - (quadrant & 1u);
    std::uint32_t sinBits = (sBits & ~swap) | (cBits & swap);
    std::uint32_t cosBits = (cBits & ~swap) | (sBits & swap);
    sinBits ^= (quadrant & 2u) << 30;
    cosBits ^= ((quadrant + 1u) & 2u) << 30;
    std::memcpy (&s, &sinBits, sizeof (s));
    std::memcpy (&c, &cosBits, sizeof (c));
}

// Within a turn either side of zero (where every phase the engine reads
// lies) the C library's single-precision sine of the rounded argument is the
// quickest route: it outruns the series above, which builds without fused
// multiply-adds, and rounding the argument costs at most 2.4e-7. Larger
// arguments are reduced in double precision first.
CORVESSA_FAST_INLINE float sin (double x) noexcept
{
    if (std::abs (x) < 6.283185307179586)
        return std::sin ((float) x);

    float s, c;
    sinCos (x, s, c);
    return s;
}

// 2^x: the C library's single-precision exp2 is as exact as a series and
// quicker here; only the top is held so that the result stays finite.
CORVESSA_FAST_INLINE float exp2 (float x) noexcept { return std::exp2 (x > 127.0f ? 127.0f : x); }

// e^x for the single-precision paths.
CORVESSA_FAST_INLINE float exp (float x) noexcept { return std::exp (x > 88.0f ? 88.0f : x); }

// log2 x for x > 0: the exponent, and log2 of the mantissa in [sqrt 1/2, sqrt 2)
// from the atanh series (error below 1e-8 before rounding). 0 gives -inf,
// negative and NaN give NaN, as the library does.
inline float log2 (float x) noexcept
{
    if (!(x > 0.0f) || x > 3.4e38f)
        return x == 0.0f ? -HUGE_VALF : (x > 0.0f ? x : std::nanf (""));

    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    int e = (int) ((bits >> 23) & 0xffu) - 127;
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy (&m, &bits, sizeof (m));
    if (e == -127) // denormal: scale up first
        return log2 (x * 8388608.0f) - 23.0f;
    if (m > 1.41421356f)
    {
        m *= 0.5f;
        ++e;
    }
    const float z = (m - 1.0f) / (m + 1.0f), z2 = z * z;
    const float series =
        z * (2.8853900817779268f +
             z2 * (0.96179669392597560f +
                   z2 * (0.57707801635558536f + z2 * (0.41219858311113240f + z2 * 0.32059889797532520f))));
    return (float) e + series;
}

// b^e for b > 0 (the callers hold b positive); b == 0 gives 0 for e > 0.
inline float pow (float b, float e) noexcept
{
    if (b == 0.0f)
        return e > 0.0f ? 0.0f : (e == 0.0f ? 1.0f : HUGE_VALF);
    return exp2 (e * log2 (b));
}

// 2^x in double precision, for pitch ratios that feed phase increments: the
// library's exp2 (a pow of base 2 costs three times as much).
CORVESSA_FAST_INLINE double exp2d (double x) noexcept { return std::exp2 (x > 1023.0 ? 1023.0 : x); }

// tanh x = (1 - e^-2|x|) / (1 + e^-2|x|) with the sign of x; 1 beyond |x| = 9,
// where single precision cannot tell them apart.
CORVESSA_FAST_INLINE float tanh (float x) noexcept
{
    const float ax = std::abs (x);
    if (!(ax < 9.0f))
        return ax >= 9.0f ? (x < 0.0f ? -1.0f : 1.0f) : x;

    const float t = exp2 (-2.8853900817779268f * ax);
    const float y = (1.0f - t) / (1.0f + t);
    return x < 0.0f ? -y : y;
}
} // namespace fast

} // namespace corvessa
