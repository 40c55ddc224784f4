#pragma once

// The voices' tail sines taken side by side: every running voice leaves the
// angles of its last sines of a sample (the wobble's sway, the shimmer, the
// texture swell, the breathing and the shimmer overtone's sine and cosine)
// and of its two triangles (the sub and the shimmer's), and one call of each
// kind takes them all, as wide as the processor allows. One table of
// functions per instruction set, each built in a translation unit of its own,
// and one table chosen for an engine when it is made.

#include "SimdLevel.h"

namespace corvessa
{

struct TailKernels
{
    SimdLevel level;

    // out[i] = sin (angles[i]) in single precision for i < count, each angle
    // (below 1e6 radians in size) first brought within half a turn of zero in
    // double: within 5e-7 of the library's sine of the double angle. Nothing
    // from out[count] on is written.
    void (*sinesOf) (const double* angles, float* out, int count) noexcept;

    // out[i] = the triangle of angles[i] / 2 pi turns, -1 at whole turns and
    // +1 half way (1 - 4 |fraction - 1/2|), for i < count: the division and
    // the floor are exact, so each is the scalar triangle of the same angle to
    // the bit. Nothing from out[count] on is written.
    void (*trianglesOf) (const double* angles, float* out, int count) noexcept;
};

// Each level's table; null where this build has no kernels for it.
const TailKernels& getTailKernelsSse2() noexcept;
const TailKernels* getTailKernelsAvx2() noexcept;
const TailKernels* getTailKernelsAvx512() noexcept;

// The table of a level the processor runs (see chooseSimdLevel).
const TailKernels& getTailKernels (SimdLevel level) noexcept;

} // namespace corvessa
