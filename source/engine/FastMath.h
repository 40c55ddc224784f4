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
    c = 1.0f - 0.5f * r2 + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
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

CORVESSA_FAST_INLINE float sin (double x) noexcept
{
    float s, c;
    sinCos (x, s, c);
    return s;
}

// 2^x: the whole part goes into the exponent, 2^f for |f| <= 0.5 is a series
// to f^7 (error below 1e-8 before rounding). Saturates outside [-126, 127].
CORVESSA_FAST_INLINE float exp2 (float x) noexcept
{
    if (!(x > -126.0f))
        return x < -126.0f ? 0.0f : x; // NaN stays NaN
    if (x > 127.0f)
        x = 127.0f;

    const float n = (float) ((int) (x + 128.5f) - 128); // nearest whole number, x in [-126, 127]
    const float f = x - n;
    const float p = 1.0f + f * (6.9314718e-1f + f * (2.4022651e-1f + f * (5.5504109e-2f + f * (9.6181291e-3f +
                    f * (1.3333558e-3f + f * (1.5403530e-4f + f * 1.5252734e-5f))))));
    const auto bits = (std::uint32_t) ((int) n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

// e^x for the single-precision paths (relative error about 2e-7 for |x| < 10).
CORVESSA_FAST_INLINE float exp (float x) noexcept { return exp2 (1.44269504088896341f * x); }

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
    const float series = z * (2.8853900817779268f + z2 * (0.96179669392597560f + z2 * (0.57707801635558536f +
                         z2 * (0.41219858311113240f + z2 * 0.32059889797532520f))));
    return (float) e + series;
}

// b^e for b > 0 (the callers hold b positive); b == 0 gives 0 for e > 0.
inline float pow (float b, float e) noexcept
{
    if (b == 0.0f)
        return e > 0.0f ? 0.0f : (e == 0.0f ? 1.0f : HUGE_VALF);
    return exp2 (e * log2 (b));
}

// 2^x in double precision (relative error near 2e-16) for pitch ratios that
// feed phase increments, where single precision would let phases wander.
inline double exp2d (double x) noexcept
{
    if (!(x > -1022.0))
        return x < -1022.0 ? 0.0 : x;
    if (x > 1023.0)
        x = 1023.0;

    const double n = (double) ((std::int64_t) (x + 2048.5) - 2048); // nearest whole number
    const double t = (x - n) * 0.69314718055994530942;
    // e^t for |t| <= 0.347: Taylor series to t^13.
    double p = 1.0 / 6227020800.0;
    p = p * t + 1.0 / 479001600.0;
    p = p * t + 1.0 / 39916800.0;
    p = p * t + 1.0 / 3628800.0;
    p = p * t + 1.0 / 362880.0;
    p = p * t + 1.0 / 40320.0;
    p = p * t + 1.0 / 5040.0;
    p = p * t + 1.0 / 720.0;
    p = p * t + 1.0 / 120.0;
    p = p * t + 1.0 / 24.0;
    p = p * t + 1.0 / 6.0;
    p = p * t + 0.5;
    p = p * t + 1.0;
    p = p * t + 1.0;
    const auto bits = (std::uint64_t) ((std::int64_t) n + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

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
