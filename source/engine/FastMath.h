#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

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
// sin and cos of r for |r| <= pi/4 (series to r^11 and r^12: error below 1e-10
// before rounding to single precision).
inline void sinCosReduced (float r, float& s, float& c) noexcept
{
    const float r2 = r * r;
    s = r + r * r2 * (-1.6666667e-1f + r2 * (8.3333333e-3f + r2 * (-1.9841270e-4f + r2 * (2.7557319e-6f + r2 * -2.5052108e-8f))));
    c = 1.0f + r2 * (-0.5f + r2 * (4.1666667e-2f + r2 * (-1.3888889e-3f + r2 * (2.4801587e-5f + r2 * (-2.7557319e-7f + r2 * 2.0876757e-9f)))));
}

// sin and cos of x radians: reduced in double to the nearest quarter turn.
inline void sinCos (double x, float& s, float& c) noexcept
{
    constexpr double halfPi = 1.5707963267948966192;
    const double q = std::floor (x * (1.0 / halfPi) + 0.5);
    const auto r = (float) (x - q * halfPi);
    float sr, cr;
    sinCosReduced (r, sr, cr);

    switch ((int) ((std::int64_t) q & 3))
    {
        case 0: s = sr; c = cr; break;
        case 1: s = cr; c = -sr; break;
        case 2: s = -sr; c = -cr; break;
        default: s = -cr; c = sr; break;
    }
}

inline float sin (double x) noexcept
{
    float s, c;
    sinCos (x, s, c);
    return s;
}

// 2^x: the whole part goes into the exponent, 2^f for |f| <= 0.5 is a series
// to f^7 (error below 1e-8 before rounding). Saturates outside [-126, 127].
inline float exp2 (float x) noexcept
{
    if (!(x > -126.0f))
        return x < -126.0f ? 0.0f : x; // NaN stays NaN
    if (x > 127.0f)
        x = 127.0f;

    const float n = std::floor (x + 0.5f);
    const float f = x - n;
    const float p = 1.0f + f * (6.9314718e-1f + f * (2.4022651e-1f + f * (5.5504109e-2f + f * (9.6181291e-3f +
                    f * (1.3333558e-3f + f * (1.5403530e-4f + f * 1.5252734e-5f))))));
    const auto bits = (std::uint32_t) ((int) n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

// tanh x = (1 - e^-2|x|) / (1 + e^-2|x|) with the sign of x; 1 beyond |x| = 9,
// where single precision cannot tell them apart.
inline float tanh (float x) noexcept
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
