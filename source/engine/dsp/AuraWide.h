#pragma once

// The aura kernel written once for any register width: included only by the
// translation units built for one instruction set each (AuraKernelsSse2,
// AuraKernelsAvx2, AuraKernelsAvx512), which supply `Lanes` (WideLanes.h).
// Each lane is one voice; the lanes follow the scalar aura step and read
// (MorphLayers.cpp) step for step, within a few millionths of their values.
// Everything here has internal linkage, so no function built for a wide set
// can stand in for one of the baseline's.

#include "AuraKernels.h"
#include "UnisonWide.h"
#include "engine/voice/MorphLayers.h"

#include <xsimd/xsimd.hpp>

namespace corvessa
{
namespace
{
// A register of floats widened into two registers of doubles (low lanes, high lanes).
#if defined(__AVX512F__)
inline void widen (xsimd::batch<float, xsimd::avx512f> v, xsimd::batch<double, xsimd::avx512f>& low,
                   xsimd::batch<double, xsimd::avx512f>& high) noexcept
{
    low = _mm512_cvtps_pd (_mm512_castps512_ps256 (v));
    high = _mm512_cvtps_pd (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1)));
}
#endif

#if defined(__AVX2__)
inline void widen (xsimd::batch<float, xsimd::avx2> v, xsimd::batch<double, xsimd::avx2>& low,
                   xsimd::batch<double, xsimd::avx2>& high) noexcept
{
    low = _mm256_cvtps_pd (_mm256_castps256_ps128 (v));
    high = _mm256_cvtps_pd (_mm256_extractf128_ps (v, 1));
}
#endif

#if defined(__SSE2__)
inline void widen (xsimd::batch<float, xsimd::sse2> v, xsimd::batch<double, xsimd::sse2>& low,
                   xsimd::batch<double, xsimd::sse2>& high) noexcept
{
    low = _mm_cvtps_pd (v);
    high = _mm_cvtps_pd (_mm_movehl_ps (v, v));
}
#endif

template <typename Lanes> struct AuraWide
{
    using F = typename Lanes::F;
    using D = typename Lanes::D;
    using Shapes = UnisonWide<Lanes>;
    static constexpr int floatLanes = (int) F::size;
    static constexpr int doubleLanes = (int) D::size;
    static constexpr double turn = 6.283185307179586476925286766559;

    static_assert (auraLanesMax % floatLanes == 0 && floatLanes == 2 * doubleLanes);

    static F at (const AuraLane<float>& lane, int first) noexcept { return F::load_aligned (lane.data() + first); }

    static void atDouble (const AuraLane<double>& lane, int first, D& low, D& high) noexcept
    {
        low = D::load_aligned (lane.data() + first);
        high = D::load_aligned (lane.data() + first + doubleLanes);
    }

    // One wave voice's shape weights in the lanes of a register, and the soft
    // saw's four partials' shares (1 below the fade at the top of the keyboard).
    struct Weights
    {
        F shape, sineWeight, triangleWeight, additiveWeight, edgeWeight, gain, shiftSine, shiftCosine;
        F keep[4];
    };

    static Weights weightsOf (const AuraWaveLanes& wave, int first) noexcept
    {
        return {
            at (wave.shape, first),          at (wave.sineWeight, first),  at (wave.triangleWeight, first),
            at (wave.additiveWeight, first), at (wave.edgeWeight, first),  at (wave.gain, first),
            at (wave.shiftSine, first),      at (wave.shiftCosine, first), {F (1.0f), F (1.0f), F (1.0f), F (1.0f)}};
    }

    // A partial's share at `cycles` cycles a sample: whole up to 0.48, a
    // smoothstep down to nothing at half the sample rate.
    static D partialKeep (D cycles) noexcept
    {
        const auto c = xsimd::abs (cycles);
        const auto t = (D (0.5) - c) / D (0.5 - 0.48);
        const auto faded = xsimd::select (c < D (0.5), t * t * (D (3.0) - D (2.0) * t), D (0.0));
        return xsimd::select (c <= D (0.48), D (1.0), faded);
    }

    // High notes lose the soft saw's partials that reach half the sample rate:
    // the shares of a wave voice turning `low`/`high` radians a sample (the
    // hybrid reads its saw at half the phase).
    static void fadePartials (Weights& w, D low, D high) noexcept
    {
        D halfLow, halfHigh;
        widen (xsimd::select (w.shape == F (4.0f), F (0.5f), F (1.0f)), halfLow, halfHigh);
        const auto cyclesLow = low * D (1.0 / turn) * halfLow, cyclesHigh = high * D (1.0 / turn) * halfHigh;
        if (!xsimd::any ((D (4.0) * xsimd::abs (cyclesLow) > D (0.48)) |
                         (D (4.0) * xsimd::abs (cyclesHigh) > D (0.48))))
            return;
        for (int k = 0; k < 4; ++k)
            w.keep[k] = Lanes::toFloat (partialKeep (D (k + 1.0) * cyclesLow), partialKeep (D (k + 1.0) * cyclesHigh));
    }

    // 0.58 sin q + 0.12 sin 2q + 0.16/3 sin 3q + 0.025 sin 4q, each partial by its share.
    static F additive (F s, F c, const Weights& w) noexcept
    {
        const auto s2 = F (2.0f) * s * c;
        const auto c2 = F (1.0f) - F (2.0f) * s * s;
        const auto s3 = s * (F (3.0f) - F (4.0f) * s * s);
        const auto s4 = F (2.0f) * s2 * c2;
        return F (0.58f) * w.keep[0] * s + F (0.12f) * w.keep[1] * s2 + F (0.16f / 3.0f) * w.keep[2] * s3 +
               F (0.025f) * w.keep[3] * s4;
    }

    // Shape `index` of every lane at the phases low/high, with each lane's own weights.
    static F shapedWave (int index, const Weights& w, D low, D high) noexcept
    {
        if (index == 2)
            return w.gain * Shapes::triangles (low, high, 1.0);

        // The hybrid shape reads its sines at half the phase: the octave-down saw.
        F s, c;
        if (index == 4)
            Lanes::sinCos (Lanes::toFloat (low * D (0.5), high * D (0.5)), s, c);
        else
            Lanes::sinCos (Lanes::toFloat (low, high), s, c);

        // The soft square: the sine less a shifted copy of itself, saturated.
        const auto softSquare = [&]
        {
            const auto shifted = s * w.shiftCosine + c * w.shiftSine;
            return Shapes::saturate ((s - F (0.42f) * shifted) * F (1.7f));
        };

        switch (index)
        {
            case 0:
            {
                auto x = w.sineWeight * s + w.triangleWeight * Shapes::triangles (low, high, 1.0) +
                         w.additiveWeight * additive (s, c, w);
                if (xsimd::any (w.edgeWeight != F (0.0f)))
                    x += w.edgeWeight * softSquare();
                return Shapes::saturate (F (0.86f) * x);
            }
            case 1:
                return w.gain * additive (s, c, w);
            case 3:
                return w.gain * softSquare();
            default:
                return Shapes::saturate (F (0.42f) * additive (s, c, w) + F (0.52f) * (F (2.0f) * s * c) +
                                         F (0.16f) * Shapes::triangles (low, high, 2.0));
        }
    }

    // Each lane's own shape among the sounding lanes: one shape per register
    // when the voices share the patch's character, each present shape in turn otherwise.
    static F anyShape (const Weights& w, xsimd::batch_bool<float, typename F::arch_type> sounding, D low,
                       D high) noexcept
    {
        F value (0.0f);
        for (int index = 0; index <= 4; ++index)
        {
            const auto mine = sounding & (w.shape == F ((float) index));
            if (!xsimd::any (mine))
                continue;
            const auto v = shapedWave (index, w, low, high);
            if (xsimd::all (mine == sounding))
                return v;
            value = xsimd::select (mine, v, value);
        }
        return value;
    }

    // phase + increment folded into the turn. A lane that stays in the turn
    // or crosses its end by less than a turn moves at once (the fold's own
    // result); any other, rare, by the scalar fold.
    static D advance (D phase, D increment) noexcept
    {
        const auto next = phase + increment;
        const auto wrapped = xsimd::select (next >= D (turn), next - D (turn), next);
        if (xsimd::all ((next >= D (0.0)) & (next < D (2.0 * turn))))
            return wrapped;

        alignas (64) double lanes[D::size];
        next.store_aligned (lanes);
        for (auto& p : lanes)
            p = p >= 0.0 && p < turn ? p : wrapAdvancedPhase (p);
        return D::load_aligned (lanes);
    }

    static void stepAndRead (AuraLanes& in, float* values) noexcept
    {
        for (int first = 0; first < in.count; first += floatLanes)
        {
            const auto amount = at (in.amount, first);
            const auto sounding = amount > F (0.0f);
            if (!xsimd::any (sounding))
            {
                for (int k = first; k < first + floatLanes && k < in.count; ++k)
                    values[k] = 0.0f;
                continue;
            }

            // The slow motion's cycle bends the two voices' pitches apart.
            D angleLow, angleHigh;
            atDouble (in.motionAngle, first, angleLow, angleHigh);
            const auto cycle = F (0.5f) + F (0.5f) * Lanes::sin (Lanes::toFloat (angleLow, angleHigh));
            const auto morph =
                (F (0.1f) + F (0.22f) * cycle + F (0.08f) * at (in.tide, first) + F (0.12f) * at (in.drift, first)) *
                at (in.morphDepth, first);

            D frequencyLow, frequencyHigh, perHzLow, perHzHigh;
            atDouble (in.frequency, first, frequencyLow, frequencyHigh);
            atDouble (in.radiansPerHz, first, perHzLow, perHzHigh);
            const auto stepOf = [&] (const AuraWaveLanes& wave, D& low, D& high)
            {
                D ratioLow, ratioHigh;
                widen (at (wave.ratio, first) + at (wave.ratioMorph, first) * morph, ratioLow, ratioHigh);
                low = ratioLow * frequencyLow * perHzLow;
                high = ratioHigh * frequencyHigh * perHzHigh;
            };
            D stepALow, stepAHigh, stepBLow, stepBHigh;
            stepOf (in.waveA, stepALow, stepAHigh);
            stepOf (in.waveB, stepBLow, stepBHigh);

            D aLow, aHigh, bLow, bHigh;
            atDouble (in.phaseA, first, aLow, aHigh);
            atDouble (in.phaseB, first, bLow, bHigh);
            aLow = advance (aLow, stepALow);
            aHigh = advance (aHigh, stepAHigh);
            bLow = advance (bLow, stepBLow);
            bHigh = advance (bHigh, stepBHigh);
            aLow.store_aligned (in.phaseA.data() + first);
            aHigh.store_aligned (in.phaseA.data() + first + doubleLanes);
            bLow.store_aligned (in.phaseB.data() + first);
            bHigh.store_aligned (in.phaseB.data() + first + doubleLanes);
            D offsetLow, offsetHigh;
            atDouble (in.offsetB, first, offsetLow, offsetHigh);

            auto weightsA = weightsOf (in.waveA, first);
            auto weightsB = weightsOf (in.waveB, first);
            // Voice B's colour follows the cycle: its first control moves the
            // morph shape's brightness and the saw's gain.
            const auto colourB = (F (0.86f) + F (0.14f) * cycle) * at (in.colour, first);
            const auto bright = xsimd::min (xsimd::max (F (0.74f) * colourB, F (0.0f)), F (1.0f));
            const auto morphShape = weightsB.shape == F (0.0f);
            weightsB.sineWeight = xsimd::select (morphShape, F (0.62f) - F (0.2f) * bright, weightsB.sineWeight);
            weightsB.additiveWeight =
                xsimd::select (morphShape, F (0.18f) + F (0.36f) * bright, weightsB.additiveWeight);
            weightsB.gain = xsimd::select (weightsB.shape == F (1.0f), F (0.74f) + F (0.36f) * colourB, weightsB.gain);
            fadePartials (weightsA, stepALow, stepAHigh);
            fadePartials (weightsB, stepBLow, stepBHigh);

            const auto voiceA = anyShape (weightsA, sounding, aLow, aHigh);
            const auto voiceB = anyShape (weightsB, sounding, bLow + offsetLow, bHigh + offsetHigh);
            const auto value =
                (F (0.68f) * voiceA + F (0.32f) * voiceB) * at (in.level, first) * amount * at (in.follow, first);

            alignas (64) float lanes[F::size];
            xsimd::select (sounding, value, F (0.0f)).store_aligned (lanes);
            for (int k = 0; k < floatLanes && first + k < in.count; ++k)
                values[first + k] = lanes[k];
        }
    }

    static constexpr AuraKernels kernels (SimdLevel level) noexcept { return {level, stepAndRead}; }
};
} // namespace
} // namespace corvessa
