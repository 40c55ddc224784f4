#pragma once

// The filter-section kernel written once for any register width: included
// only by the translation units built for one instruction set each
// (FilterKernelsSse2, FilterKernelsAvx2, FilterKernelsAvx512), which supply
// `Lanes`: the float batch of one register and SLEEF's tan, exp2 and pow of
// that width, the 1-ulp forms: within about 1.2e-7 relative of the exact
// values, far inside what a voice's sound may stray. Everything here has internal linkage, so no
// function built for a wide set can stand in for one of the baseline's.

#include "FilterKernels.h"

#include <xsimd/xsimd.hpp>

namespace corvessa
{
namespace
{
template <typename Lanes> struct FilterLanesWide
{
    using F = typename Lanes::F;
    static constexpr int width = (int) F::size;

    static_assert (filterLanesMax % width == 0);

    static F load (const float* row, int first) noexcept { return F::load_aligned (row + first); }
    static void store (float* row, int first, F v) noexcept { v.store_aligned (row + first); }

    static F limit (F lo, F hi, F v) noexcept { return xsimd::min (hi, xsimd::max (lo, v)); }

    // tanh x = (1 - 2^(-2|x| / ln 2)) / (1 + 2^(-2|x| / ln 2)) with the sign of
    // x, as the scalar fast form takes it: within 3e-7 of tanh, and far
    // quicker than SLEEF's own tanh where there are no fused multiply-adds
    // (SSE2). Large |x| gives 1, NaN stays NaN.
    static F tanh (F x) noexcept
    {
        const auto t = Lanes::exp2 (F (-2.8853900817779268f) * xsimd::abs (x));
        return xsimd::copysign ((F (1.0f) - t) / (F (1.0f) + t), x);
    }

    // x moved towards tanh (k x) / tanh (k) by `amount`: with amount 0 the
    // voice's x comes back unchanged.
    static F towardsTanh (F x, F steepness, F inverse, F amount) noexcept
    {
        return x + (tanh (steepness * x) * inverse - x) * amount;
    }

    static F ripple (FilterLanes& l, int i, F x, const FilterLanePlan& plan) noexcept
    {
        const auto a1 = load (l.rippleA1, i), a2 = load (l.rippleA2, i);
        auto s0 = load (l.stage[0], i), s1 = load (l.stage[1], i), s2 = load (l.stage[2], i), s3 = load (l.stage[3], i),
             s4 = load (l.stage[4], i);

        const auto u = x + load (l.rippleGain, i) * s4;
        const auto y1 = a1 * s1 + s0 - a1 * u;
        s0 = u;
        s1 = y1;
        const auto y2 = a2 * s3 + s2 - a2 * y1;
        s2 = y1;
        s3 = y2;
        const auto difference = y2 - u;
        s4 += (difference - s4) * F (plan.rippleFeedback);

        store (l.stage[0], i, s0);
        store (l.stage[1], i, s1);
        store (l.stage[2], i, s2);
        store (l.stage[3], i, s3);
        store (l.stage[4], i, s4);
        return limit (F (-3.0f), F (3.0f), x + difference * F (plan.rippleMix));
    }

    static F allpass (FilterLanes& l, int i, F x, float a) noexcept
    {
        const auto y = F (-a) * x + load (l.stage[0], i) + F (a) * load (l.stage[1], i);
        store (l.stage[0], i, x);
        store (l.stage[1], i, y);
        return y;
    }

    // A state-variable filter's coefficients for a cutoff (Hz, within its
    // range) and resonance: g = tan (pi fc / sr), r2 = 1 / q, h = 1 / (1 + r2 g + g^2).
    static void workCoefficients (const float* cutoff, const float* resonance, float* gRow, float* r2Row, float* hRow,
                                  int i, float radiansPerHz) noexcept
    {
        const auto g = Lanes::tan (load (cutoff, i) * F (radiansPerHz));
        const auto r2 = F (1.0f) / load (resonance, i);
        store (gRow, i, g);
        store (r2Row, i, r2);
        store (hRow, i, F (1.0f) / (F (1.0f) + r2 * g + g * g));
    }

    // filterB's coefficients for its new cutoff and resonance.
    static void retune (FilterLanes& l, int i, float radiansPerHz) noexcept
    {
        workCoefficients (l.retuneCutoff, l.retuneResonance, l.svfG[1], l.svfR2[1], l.svfH[1], i, radiansPerHz);
    }

    static F stateVariable (FilterLanes& l, int f, int i, F x) noexcept
    {
        const auto g = load (l.svfG[f], i), h = load (l.svfH[f], i), r2 = load (l.svfR2[f], i);
        auto s1 = load (l.svfS1[f], i), s2 = load (l.svfS2[f], i);

        const auto high = h * (x - s1 * (g + r2) - s2);
        const auto band = high * g + s1;
        s1 = high * g + band;
        const auto low = band * g + s2;
        s2 = band * g + low;
        store (l.svfS1[f], i, s1);
        store (l.svfS2[f], i, s2);

        const auto type = load (l.svfType[f], i);
        return xsimd::select (type == F (1.0f), band, xsimd::select (type == F (2.0f), high, low));
    }

    // Four one-poles with the last fed back; a runaway (not finite, or beyond
    // 64) clears the poles and gives 0.
    static F ladder (FilterLanes& l, int set, int i, F x) noexcept
    {
        const auto t = load (l.ladderT[set], i), o = load (l.ladderO[set], i);
        auto p0 = load (l.poles[0], i), p1 = load (l.poles[1], i), p2 = load (l.poles[2], i), p3 = load (l.poles[3], i);
        p0 += (x - o * p3 - p0) * t;
        p1 += (p0 - p1) * t;
        p2 += (p1 - p2) * t;
        p3 += (p2 - p3) * t;

        const auto held = xsimd::abs (p3) <= F (64.0f);
        const auto zero = F (0.0f);
        store (l.poles[0], i, xsimd::select (held, p0, zero));
        store (l.poles[1], i, xsimd::select (held, p1, zero));
        store (l.poles[2], i, xsimd::select (held, p2, zero));
        p3 = xsimd::select (held, p3, zero);
        store (l.poles[3], i, p3);
        return p3;
    }

    static void process (FilterLanes& l, const FilterLanePlan& plan, int count) noexcept
    {
        for (int i = 0; i < count; i += width)
        {
            auto x = load (l.x, i);
            x = towardsTanh (x, load (l.preSteepness, i), load (l.preInverse, i), load (l.preAmount, i));

            if (!plan.bypass)
            {
                for (int s = 0; s < plan.numStages; ++s)
                {
                    switch (plan.stages[s])
                    {
                        case FilterLaneStage::ripple:
                            x = ripple (l, i, x, plan);
                            break;
                        case FilterLaneStage::stateVariableA:
                            x = stateVariable (l, 0, i, x);
                            break;
                        case FilterLaneStage::stateVariableB:
                            if (plan.retuneB)
                                retune (l, i, plan.radiansPerHz);
                            x = stateVariable (l, 1, i, x);
                            break;
                        case FilterLaneStage::ladderSet0:
                            x = ladder (l, 0, i, x);
                            break;
                        case FilterLaneStage::ladderSet1:
                            x = ladder (l, 1, i, x);
                            break;
                        case FilterLaneStage::clip:
                            x = F (0.94f) * tanh (F (1.18f) * x);
                            break;
                        case FilterLaneStage::allpass:
                            x = allpass (l, i, x, plan.allpassCoefficient);
                            break;
                    }
                }

                x = towardsTanh (x, load (l.postSteepness, i), load (l.postInverse, i), load (l.postAmount, i));
            }

            store (l.x, i, x);
        }
    }

    static void moveTargets (FilterLanes& l, const FilterLanePlan& plan, int count) noexcept
    {
        const F smoothing (plan.smoothing), ceiling (plan.resonanceCeiling);
        for (int i = 0; i < count; i += width)
        {
            const auto key = Lanes::exp2 (load (l.targetKeyExponent, i));
            const auto cutoff =
                load (l.targetFront, i) * (load (l.targetBeforeKey, i) * key * load (l.targetBrightness, i));
            const auto resonance =
                F (0.01f) + load (l.targetResonanceScale, i) * Lanes::pow (load (l.targetResonanceBase, i), F (0.78f));

            auto smoothedCutoff = load (l.smoothedCutoff, i);
            smoothedCutoff += (limit (F (20.0f), F (20000.0f), cutoff) - smoothedCutoff) * smoothing;
            store (l.smoothedCutoff, i, limit (F (20.0f), F (20000.0f), smoothedCutoff));

            auto smoothedResonance = load (l.smoothedResonance, i);
            smoothedResonance += (limit (F (0.01f), ceiling, resonance) - smoothedResonance) * smoothing;
            store (l.smoothedResonance, i, limit (F (0.01f), ceiling, smoothedResonance));
        }
    }

    static void tuneFilters (FilterLanes& l, const FilterLanePlan& plan, int count) noexcept
    {
        for (int i = 0; i < count; i += width)
            workCoefficients (l.tuneCutoff, l.tuneResonance, l.tuneG, l.tuneR2, l.tuneH, i, plan.radiansPerHz);
    }

    static constexpr FilterKernels kernels (SimdLevel level) noexcept
    {
        return {level, process, moveTargets, tuneFilters};
    }
};
} // namespace
} // namespace corvessa
