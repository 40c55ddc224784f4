#pragma once

// An oscillator's unison copies read side by side, as wide as the processor
// allows: one table of functions per instruction set, built in a translation
// unit of its own, and one table chosen for an engine when it is made.
// Every form sums the copies' values in lanes and adds the lanes at the end,
// so a sum may differ from one taken copy by copy in its last bits; the waves
// themselves stay within a millionth of the scalar shapes.

#include "SimdLevel.h"

#include <array>

namespace corvessa
{

struct ShapedWave;

constexpr int unisonCopiesMax = 16;
using UnisonPhases = std::array<double, unisonCopiesMax>;

// One oscillator's copies to read and move on in a sample: its shape (null
// for an oscillator not heard, whose copies then stay where they are), its
// phases and their steps.
struct UnisonRead
{
    const ShapedWave* wave = nullptr;
    UnisonPhases* phases = nullptr;
    const UnisonPhases* increments = nullptr;
};

// A voice's oscillator pair read in a pass over many voices: its two
// oscillators, their copies, and the sums the read leaves (as readShapedPair
// gives them).
struct UnisonPairRead
{
    std::array<UnisonRead, 2> reads;
    int copies = 1;
    std::array<float, 2> sums{};
};

struct UnisonKernels
{
    SimdLevel level;

    // The sum over copies 0..count-1 (1 <= count <= 16) of readShapedWave at
    // each copy's phase; phases outside the turn are read wrapped.
    float (*sumShapedWave) (const ShapedWave& wave, const UnisonPhases& phases, int count) noexcept;

    // The classic sine, sin ((float) phase), and square (its sign, +1 from +0
    // on), summed over the copies.
    float (*sumClassicSine) (const UnisonPhases& phases, int count) noexcept;
    float (*sumClassicSquare) (const UnisonPhases& phases, int count) noexcept;

    // shapedPulseValue summed over the copies, copy i with width widths[i];
    // `level` is the pulse's 0.62 + 0.12 brightness + 0.12 morphFlux.
    float (*sumShapedPulse) (const UnisonPhases& phases, const std::array<float, unisonCopiesMax>& widths, int count,
                             float level) noexcept;

    // phases[i] = wrapPhase (wrapPhase (phases[i]) + increments[i]) for the
    // copies 0..count-1, bit for bit.
    void (*advancePhases) (UnisonPhases& phases, const UnisonPhases& increments, int count) noexcept;

    // A voice's two oscillators in one pass: sums[o] is sumShapedWave over
    // oscillator o's copies 0..count-1 (0 where it is not heard), and then its
    // phases move on as advancePhases moves them; bit for bit the same as
    // those calls, oscillator by oscillator. The two oscillators' copies are
    // read side by side, each phase loaded once for its read and its step.
    void (*readShapedPair) (const std::array<UnisonRead, 2>& oscillators, int count,
                            std::array<float, 2>& sums) noexcept;

    // readShapedPair for each of `count` voices' pairs in turn, in one call:
    // the voices' shapes and copy counts may differ; the results are those of
    // one call per pair, bit for bit.
    void (*readShapedPairs) (UnisonPairRead* const* pairs, int count) noexcept;
};

// Each level's table; null where this build has no kernels for it.
const UnisonKernels& getUnisonKernelsSse2() noexcept;
const UnisonKernels* getUnisonKernelsAvx2() noexcept;
const UnisonKernels* getUnisonKernelsAvx512() noexcept;

// wrapPhase, built without fused multiply-adds: the wide kernels' rare wraps
// come out bit for bit as the scalar ones.
double wrapUnisonPhase (double phase) noexcept;

// The table of a level the processor runs (see chooseSimdLevel).
const UnisonKernels& getUnisonKernels (SimdLevel level) noexcept;

} // namespace corvessa
