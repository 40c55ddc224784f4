#pragma once

// The unison kernels written once for any register width: included only by
// the translation units built for one instruction set each (UnisonKernelsAvx2,
// UnisonKernelsAvx512), which supply `Lanes`: the float and double batches of
// one register, the conversion of two double registers into one float
// register, the sum of a register's lanes, and SLEEF's sine, cosine and exp2 of
// that width: the 3.5-ulp forms (SLEEF's documented bound), within 2.1e-7 of
// the exact values for the unit-sized results here, far inside the millionth
// a copy may stray. Everything here has internal linkage, so no function built
// for a wide set can stand in for one of the baseline's.

#include "UnisonKernels.h"
#include "engine/voice/MorphBank.h"

#include <xsimd/xsimd.hpp>

namespace corvessa
{
namespace
{
template <typename Lanes> struct UnisonWide
{
    using F = typename Lanes::F;
    using D = typename Lanes::D;
    static constexpr int floatLanes = (int) F::size;
    static constexpr int doubleLanes = (int) D::size;
    static constexpr double turn = 6.283185307179586476925286766559;

    static_assert (unisonCopiesMax % floatLanes == 0 && floatLanes == 2 * doubleLanes);

    // The copies first..first+doubleLanes-1 for the read: lanes from `count`
    // on 0, phases outside the turn wrapped (a restored or resting copy).
    static D readable (D p, int first, int count) noexcept
    {
        alignas (64) static constexpr double laneIndex[] = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
        const auto live = D::load_aligned (laneIndex) + D ((double) first) < D ((double) count);
        const auto read = xsimd::select (live, p, D (0.0));
        if (xsimd::all ((read >= D (0.0)) & (read < D (turn))))
            return read;

        alignas (64) double wrapped[D::size];
        read.store_aligned (wrapped);
        for (auto& w : wrapped)
            w = w >= 0.0 && w < turn ? w : wrapUnisonPhase (w);
        return D::load_aligned (wrapped);
    }

    // The copies first..first+doubleLanes-1 of `phases` in one register, read
    // in the turn (wrapped where they are not), and 0 from copy `count` on.
    // The phases are loaded as they lie: the advance stored them a register
    // at a time, so the load takes them straight from those stores.
    static D loadPhases (const UnisonPhases& phases, int first, int count) noexcept
    {
        return readable (D::load_unaligned (phases.data() + first), first, count);
    }

    // Lanes 0..count-1 of v, the rest 0.
    static F firstLanes (F v, int count) noexcept
    {
        alignas (64) static constexpr float laneIndex[] = {0.0f, 1.0f, 2.0f,  3.0f,  4.0f,  5.0f,  6.0f,  7.0f,
                                                           8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f};
        return xsimd::select (F::load_aligned (laneIndex) < F ((float) count), v, F (0.0f));
    }

    // The sum over the copies of wave (phases low, phases high, first copy),
    // one register of copies at a time.
    template <typename Wave> static float sumOverCopies (const UnisonPhases& phases, int count, Wave&& wave) noexcept
    {
        F total (0.0f);
        for (int first = 0; first < count; first += floatLanes)
        {
            auto v = wave (loadPhases (phases, first, count), loadPhases (phases, first + doubleLanes, count), first);
            if (count - first < floatLanes)
                v = firstLanes (v, count - first);
            total += v;
        }
        return Lanes::addAcross (total);
    }

    // The triangle 1 - 4 |frac (scale phase / 2 pi) - 1/2|, worked out in double
    // as the scalar shape does (its corners sit exactly on the turn).
    static F triangles (D low, D high, double scale) noexcept
    {
        const auto triangle = [scale] (D phase)
        {
            const auto z = phase * D (scale / turn);
            return D (1.0) - D (4.0) * xsimd::abs (z - xsimd::floor (z) - D (0.5));
        };
        return Lanes::toFloat (triangle (low), triangle (high));
    }

    // tanh x = (1 - 2^(-2|x| / ln 2)) / (1 + 2^(-2|x| / ln 2)) with the sign of
    // x, as the scalar form takes it: SLEEF's 3.5-ulp exp2 keeps it within
    // 3e-7 of tanh, and it takes a fifth less time than SLEEF's own tanh. Large
    // |x| gives 1, NaN stays NaN.
    static F saturate (F x) noexcept
    {
        const auto t = Lanes::exp2 (F (-2.8853900817779268f) * xsimd::abs (x));
        return xsimd::copysign ((F (1.0f) - t) / (F (1.0f) + t), x);
    }

    // 0.58 sin q + 0.12 sin 2q + 0.16/3 sin 3q + 0.025 sin 4q from sin q and cos q.
    static F additive (F s, F c) noexcept
    {
        const auto s2 = F (2.0f) * s * c;
        const auto c2 = F (1.0f) - F (2.0f) * s * s;
        const auto s3 = s * (F (3.0f) - F (4.0f) * s * s);
        const auto s4 = F (2.0f) * s2 * c2;
        return F (0.58f) * s + F (0.12f) * s2 + F (0.16f / 3.0f) * s3 + F (0.025f) * s4;
    }

    static F shapedWave (const ShapedWave& w, D low, D high) noexcept
    {
        if (w.index == 2)
            return F (w.gain) * triangles (low, high, 1.0);

        // The hybrid shape reads its sines at half the phase: the octave-down saw.
        F s, c;
        if (w.index == 4)
            Lanes::sinCos (Lanes::toFloat (low * D (0.5), high * D (0.5)), s, c);
        else
            Lanes::sinCos (Lanes::toFloat (low, high), s, c);

        // The soft square: the sine less a shifted copy of itself, saturated.
        const auto softSquare = [&]
        {
            const auto shifted = s * F (w.shiftCosine) + c * F (w.shiftSine);
            return saturate ((s - F (0.42f) * shifted) * F (1.7f));
        };

        switch (w.index)
        {
            case 0:
            {
                auto x = F (w.sineWeight) * s + F (w.triangleWeight) * triangles (low, high, 1.0) +
                         F (w.additiveWeight) * additive (s, c);
                if (w.edgeWeight != 0.0f)
                    x += F (w.edgeWeight) * softSquare();
                return saturate (F (0.86f) * x);
            }
            case 1:
                return F (w.gain) * additive (s, c);
            case 3:
                return F (w.gain) * softSquare();
            default:
                return saturate (F (0.42f) * additive (s, c) + F (0.52f) * (F (2.0f) * s * c) +
                                 F (0.16f) * triangles (low, high, 2.0));
        }
    }

    // Up to four copies fill one SSE2 register: a wide register would spend
    // most of its lanes on nothing, and its SLEEF calls cost more than the
    // baseline's inline series.
    static constexpr int baselineCopies = 4;

    static float sumShapedWave (const ShapedWave& wave, const UnisonPhases& phases, int count) noexcept
    {
        if (count <= baselineCopies)
            return getUnisonKernelsSse2().sumShapedWave (wave, phases, count);
        return sumOverCopies (phases, count, [&wave] (D low, D high, int) { return shapedWave (wave, low, high); });
    }

    static float sumClassicSine (const UnisonPhases& phases, int count) noexcept
    {
        if (count <= baselineCopies)
            return getUnisonKernelsSse2().sumClassicSine (phases, count);
        return sumOverCopies (phases, count,
                              [] (D low, D high, int) { return Lanes::sin (Lanes::toFloat (low, high)); });
    }

    static float sumClassicSquare (const UnisonPhases& phases, int count) noexcept
    {
        if (count <= baselineCopies)
            return getUnisonKernelsSse2().sumClassicSquare (phases, count);
        return sumOverCopies (phases, count,
                              [] (D low, D high, int)
                              {
                                  const auto s = Lanes::sin (Lanes::toFloat (low, high));
                                  return xsimd::select (s >= F (0.0f), F (1.0f), F (-1.0f));
                              });
    }

    static float sumShapedPulse (const UnisonPhases& phases, const std::array<float, unisonCopiesMax>& widths,
                                 int count, float level) noexcept
    {
        if (count <= baselineCopies)
            return getUnisonKernelsSse2().sumShapedPulse (phases, widths, count, level);
        return sumOverCopies (phases, count,
                              [&widths, level] (D low, D high, int first)
                              {
                                  // The pulse is a sine less a copy shifted by the width's half turn.
                                  const auto p = Lanes::toFloat (low, high);
                                  const auto shift =
                                      F::load_unaligned (widths.data() + first) * F (3.14159265358979323846f);
                                  const auto shaped = (Lanes::sin (p) - F (0.42f) * Lanes::sin (shift + p)) * F (1.7f);
                                  return saturate (shaped) * F (level);
                              });
    }

    // A register of copies moves on at once while each stays in the turn or
    // crosses its end by less than half a turn (p - 2 pi is then the wrap's
    // own result); otherwise, and past the last whole register, copy by copy.
    static void advancePhases (UnisonPhases& phases, const UnisonPhases& increments, int count) noexcept
    {
        for (int first = 0; first < count; first += doubleLanes)
            advanceFrom (phases, increments, D::load_unaligned (phases.data() + first), first, count);
    }

    // One copy moved on and folded into the turn.
    static void advanceCopy (UnisonPhases& phases, const UnisonPhases& increments, int k) noexcept
    {
        phases[(size_t) k] = wrapUnisonPhase (wrapUnisonPhase (phases[(size_t) k]) + increments[(size_t) k]);
    }

    // The copies first..first+doubleLanes-1 of `phases` moved on from `p`, as
    // they were loaded: the whole register at once while each copy stays in
    // the turn or crosses its end by less than half a turn, else (and in the
    // last, partly filled register) copy by copy.
    static void advanceFrom (UnisonPhases& phases, const UnisonPhases& increments, D p, int first, int count) noexcept
    {
        if (first + doubleLanes > count)
        {
            for (int k = first; k < count; ++k)
                advanceCopy (phases, increments, k);
            return;
        }
        const auto next = p + D::load_unaligned (increments.data() + first);
        const auto inTurn = (p >= D (0.0)) & (p < D (turn)) & (next >= D (0.0)) & (next < D (1.5 * turn));
        if (xsimd::all (inTurn))
            xsimd::select (next >= D (turn), next - D (turn), next).store_unaligned (phases.data() + first);
        else
            for (int k = first; k < first + doubleLanes; ++k)
                advanceCopy (phases, increments, k);
    }

    // Both oscillators a register of copies at a time: each register's
    // phases loaded once, read, then moved on. The two shapes are independent
    // chains side by side, so one's sine and saturation wait while the
    // other's work goes on.
    static void readShapedPair (const std::array<UnisonRead, 2>& oscillators, int count,
                                std::array<float, 2>& sums) noexcept
    {
        if (count <= baselineCopies)
        {
            getUnisonKernelsSse2().readShapedPair (oscillators, count, sums);
            return;
        }

        F totals[2] = {F (0.0f), F (0.0f)};
        for (int first = 0; first < count; first += floatLanes)
            for (size_t o = 0; o < 2; ++o)
            {
                const auto& osc = oscillators[o];
                if (osc.wave == nullptr)
                    continue;
                const auto low = D::load_unaligned (osc.phases->data() + first);
                const auto high = D::load_unaligned (osc.phases->data() + first + doubleLanes);
                auto v =
                    shapedWave (*osc.wave, readable (low, first, count), readable (high, first + doubleLanes, count));
                if (count - first < floatLanes)
                    v = firstLanes (v, count - first);
                totals[o] += v;
                advanceFrom (*osc.phases, *osc.increments, low, first, count);
                advanceFrom (*osc.phases, *osc.increments, high, first + doubleLanes, count);
            }
        for (size_t o = 0; o < 2; ++o)
            sums[o] = oscillators[o].wave != nullptr ? Lanes::addAcross (totals[o]) : 0.0f;
    }

    // The voices' pairs in one loop: the shapes' constants and the kernel
    // stay at hand from one voice to the next, with no call between them.
    static void readShapedPairs (UnisonPairRead* const* pairs, int count) noexcept
    {
        for (int k = 0; k < count; ++k)
            readShapedPair (pairs[k]->reads, pairs[k]->copies, pairs[k]->sums);
    }

    static constexpr UnisonKernels kernels (SimdLevel level) noexcept
    {
        return {level,          sumShapedWave, sumClassicSine, sumClassicSquare,
                sumShapedPulse, advancePhases, readShapedPair, readShapedPairs};
    }
};
} // namespace
} // namespace corvessa
