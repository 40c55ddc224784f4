#pragma once

// The engine kernels written once for any register width: included only by
// the translation units built for one instruction set each (EngineKernelsSse2,
// EngineKernelsAvx2, EngineKernelsAvx512), which supply `Lanes` (WideLanes.h).
// Each lane is one voice; the lanes follow the voice chain's one-lane mix
// (mixEngineLane) step for step, with SLEEF's sines in place of the library's
// and the layers' wide read of the morph bank. Everything here has internal
// linkage, so no function built for a wide set can stand in for one of the
// baseline's.

#include "EngineKernels.h"
#include "LayerWide.h"

#include <xsimd/xsimd.hpp>

namespace corvessa
{
namespace
{
template <typename Lanes> struct EngineWide
{
    using F = typename Lanes::F;
    using D = typename Lanes::D;
    static constexpr int floatLanes = (int) F::size;
    static constexpr int doubleLanes = (int) D::size;

    static_assert (engineLanesMax % floatLanes == 0 && floatLanes == 2 * doubleLanes);

    static F at (const float* row, int first) noexcept { return F::load_aligned (row + first); }

    // The sine of each phase narrowed to single precision (the phases stay
    // within one turn, so nothing is lost before the narrowing).
    static F sineOf (const double* row, int first) noexcept
    {
        return Lanes::sin (Lanes::toFloat (D::load_aligned (row + first), D::load_aligned (row + first + doubleLanes)));
    }

    static void mixEngines (EngineLanes& lanes, const EngineMixTable& table, const float* bank, int count) noexcept
    {
        using Bank = LayerWide<Lanes>;
        const auto& level = lanes.sineLevels;
        const auto* reads = table.reads;
        for (int first = 0; first < count; first += floatLanes)
        {
            // A generator no mode reads stays 0 (its share is 0 too).
            F g[EngineGenerator::count] = {F (0.0f), F (0.0f), F (0.0f), F (0.0f), F (0.0f)};
            if (reads[EngineGenerator::source])
                g[EngineGenerator::source] = at (lanes.source, first);
            if (reads[EngineGenerator::wavetable])
                g[EngineGenerator::wavetable] =
                    at (lanes.wavetableLevel, first) *
                    Bank::read (bank, Bank::slice (at (lanes.wavetablePosition, first)),
                                D::load_aligned (lanes.wavetablePhase + first),
                                D::load_aligned (lanes.wavetablePhase + first + doubleLanes));
            if (reads[EngineGenerator::inharmonic])
                g[EngineGenerator::inharmonic] =
                    at (level[EngineSine::inharmonic1], first) * sineOf (lanes.phases[EngineSine::inharmonic1], first) +
                    at (level[EngineSine::inharmonic2], first) * sineOf (lanes.phases[EngineSine::inharmonic2], first) +
                    at (level[EngineSine::inharmonic3], first) * sineOf (lanes.phases[EngineSine::inharmonic3], first);
            if (reads[EngineGenerator::detuned])
                g[EngineGenerator::detuned] =
                    at (level[EngineSine::detuned], first) * sineOf (lanes.phases[EngineSine::detuned], first);
            if (reads[EngineGenerator::sub])
                g[EngineGenerator::sub] =
                    at (level[EngineSine::sub], first) * sineOf (lanes.phases[EngineSine::sub], first);

            F mix (0.0f);
            for (int e = 0; e < 3; ++e)
            {
                F out (0.0f);
                for (int k = 0; k < EngineGenerator::count; ++k)
                    out = out + F (table.shares[e][k]) * g[k];
                mix = mix + at (lanes.weights[e], first) * out;
            }
            ((mix + at (lanes.noise, first)) * F (1.1f)).store_aligned (lanes.filterInput + first);
        }
    }

    using Exp2Of = void (*) (const float*, float*, int) noexcept;
    static constexpr EngineKernels kernels (SimdLevel level, Exp2Of exp2Of) noexcept
    {
        return {level, mixEngines, exp2Of};
    }
};
} // namespace
} // namespace corvessa
