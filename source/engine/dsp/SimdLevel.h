#pragma once

// The instruction sets the wide kernels are built for, and the choice of one
// of them for this processor: made once, when an engine is constructed.

namespace corvessa
{

enum class SimdLevel
{
    sse2 = 0,   // every x86-64 processor
    avx2 = 1,   // AVX2 with fused multiply-adds
    avx512 = 2, // AVX-512F
};

// "sse2", "avx2" or "avx512".
const char* getSimdLevelName (SimdLevel level) noexcept;

// The widest level this processor runs and this build has kernels for.
SimdLevel getBestSimdLevel() noexcept;

// The level to use when `request` (a level's name, or null for none) is asked
// for on a processor whose best level is `best`: the request when the
// processor has it, else the best it has. `fellBack` tells whether a request
// could not be met (an unknown name counts as such).
SimdLevel chooseSimdLevel (const char* request, SimdLevel best, bool& fellBack) noexcept;

// The level for a new engine: CORVESSA_SIMD when set (for tests and the
// benchmark), else the best the processor has. A request that cannot be met
// is answered with one line on stderr naming the level taken instead.
SimdLevel chooseSimdLevelForEngine() noexcept;

// One set of kernels' table for `level`: the level's own, or the baseline's
// where this build has none for it.
template <typename Kernels>
const Kernels& pickKernelsForLevel (SimdLevel level, const Kernels& sse2, const Kernels* avx2,
                                    const Kernels* avx512) noexcept
{
    const Kernels* chosen = level == SimdLevel::avx512 ? avx512 : (level == SimdLevel::avx2 ? avx2 : nullptr);
    return chosen != nullptr ? *chosen : sse2;
}

} // namespace corvessa
