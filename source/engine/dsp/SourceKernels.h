#pragma once

// The global modulation sources' powers taken side by side: the LFOs' bent
// shapes of several samples ahead are raised to their bend exponents in one
// call, as wide as the processor allows. One table of functions per
// instruction set, each built in a translation unit of its own, and one table
// chosen for an engine when it is made.

#include "SimdLevel.h"

namespace corvessa
{

struct SourceKernels
{
    SimdLevel level;

    // out[i] = bases[i] ^ exponents[i] for i < count, with bases in 0..1 and
    // exponents 1..5, within 2.5e-7 of the library's for these (SLEEF's
    // 1-ulp power in the wide levels, the engine's own in the baseline):
    // 0 ^ e = 0 and 1 ^ e = 1. Nothing from out[count] on is written.
    void (*powersOf) (const float* bases, const float* exponents, float* out, int count) noexcept;
};

// Each level's table; null where this build has no kernels for it.
const SourceKernels& getSourceKernelsSse2() noexcept;
const SourceKernels* getSourceKernelsAvx2() noexcept;
const SourceKernels* getSourceKernelsAvx512() noexcept;

// The table of a level the processor runs (see chooseSimdLevel).
const SourceKernels& getSourceKernels (SimdLevel level) noexcept;

} // namespace corvessa
