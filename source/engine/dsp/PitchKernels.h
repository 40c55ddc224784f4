#pragma once

// The unison copies' oscillator increments of one voice, taken as wide as the
// processor allows: the update block sets every copy's increment around the
// voice's pitch each time it runs. One table of functions per instruction
// set, each built in a translation unit of its own, and one table chosen for
// an engine when it is made.

#include "SimdLevel.h"

namespace corvessa
{

// The copies of one voice around their centre pitch.
struct CopyIncrementsCall
{
    const double* places = nullptr; // each copy's place in the spread, -1..1; 16 entries, zeros past the last copy
    int copies = 1;                 // 1..16
    double spreadCents = 0.0;       // within 60 cents either way
    float centreSemitones = 0.0f;   // the unspread pitch, within 1000 semitones
    double centreStep = 0.0;        // an unspread copy's increment (radians per sample)
    double osc2Ratio = 1.0;         // oscillator 2's frequency over oscillator 1's
};

struct PitchKernels
{
    SimdLevel level;

    // increments1[j] = centreStep x 2^((s_j - centreSemitones) / 12) and
    // increments2[j] = increments1[j] x osc2Ratio for copies j < copies, where
    // s_j = (float) (places[j] x spreadCents / 1200) + centreSemitones, taken
    // in single precision as the copies' pitches are. Within 2e-15 of the
    // library's powers. Entries from `copies` on are not written.
    void (*copyIncrements) (const CopyIncrementsCall& call, double* increments1, double* increments2) noexcept;
};

// Each level's table; null where this build has no kernels for it.
const PitchKernels& getPitchKernelsSse2() noexcept;
const PitchKernels* getPitchKernelsAvx2() noexcept;
const PitchKernels* getPitchKernelsAvx512() noexcept;

// The table of a level the processor runs (see chooseSimdLevel).
const PitchKernels& getPitchKernels (SimdLevel level) noexcept;

} // namespace corvessa
