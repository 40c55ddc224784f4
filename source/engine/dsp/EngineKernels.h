#pragma once

// The three engines of the voices taken side by side: every running voice
// leaves its generators' step of a sample (the sines' and the wavetable's
// phases after their advance and what each is weighed with, the source, the
// engines' weights and its noise), and one call takes the sines and the
// wavetable reads, weighs the engines and mixes them into each voice's filter
// input, as wide as the processor allows. One table of functions per
// instruction set, each built in a translation unit of its own, and one table
// chosen for an engine when it is made.

#include "SimdLevel.h"

namespace corvessa
{

constexpr int engineLanesMax = 32;

// The generators the engines mix: S (the source), W (the wavetable), M (three
// inharmonic sines), U (a detuned sine) and Z (the sub sine).
struct EngineGenerator
{
    enum
    {
        source,
        wavetable,
        inharmonic,
        detuned,
        sub,
        count
    };
};

// The sines behind M, U and Z, each a row of the lanes.
struct EngineSine
{
    enum
    {
        inharmonic1,
        inharmonic2,
        inharmonic3,
        detuned,
        sub,
        count
    };
};

// Each engine's share of each generator in its mode: fixed for a render call,
// since the modes are. The sum of engine k's shares times the generators is
// what engine k puts out; the weights then blend the three.
struct EngineMixTable
{
    float shares[3][EngineGenerator::count] = {};
    bool reads[EngineGenerator::count] = {}; // some mode reads the generator: otherwise its lanes are left alone
};

// One voice per lane, lane i of every row. A generator's level is 0 while it
// is not heard: its phases then stand, and it adds nothing.
struct EngineLanes
{
    alignas (64) double phases[EngineSine::count][engineLanesMax] = {};    // radians, 0..2 pi
    alignas (64) float sineLevels[EngineSine::count][engineLanesMax] = {}; // each sine's factor in its generator
    alignas (64) double wavetablePhase[engineLanesMax] = {};               // radians, 0..2 pi
    alignas (64) float wavetablePosition[engineLanesMax] = {};             // 0..1 across the bank's tables
    alignas (64) float wavetableLevel[engineLanesMax] = {};
    alignas (64) float weights[3][engineLanesMax] = {};  // the engines' weights, summing to 1 or 0
    alignas (64) float source[engineLanesMax] = {};      // S
    alignas (64) float noise[engineLanesMax] = {};       // the noise and breath of the filter input
    alignas (64) float filterInput[engineLanesMax] = {}; // what the mix leaves: 1.1 (the engines' mix + noise)

    // The inharmonic and detuned sines' pitch factors as powers of two wait
    // here until the side-by-side pass takes them (exp2Of): the inharmonic
    // exponents in the first engineLanesMax places, the detuned ones after.
    alignas (64) float stepExponents[2 * engineLanesMax] = {};
    alignas (64) float stepPowers[2 * engineLanesMax] = {}; // 2^exponent, filled by the pass
    bool stepsInharmonic[engineLanesMax] = {};              // the lane's inharmonic sines move this sample
    bool stepsDetuned[engineLanesMax] = {};                 // and its detuned sine
};

struct EngineKernels
{
    SimdLevel level;

    // Fills lanes.filterInput[i] for i < count (lanes up to the next whole
    // register may be written too; they stay within the rows). `bank` is the
    // morph bank's four tables one after another. The sines are SLEEF's
    // single-precision ones of the phases in single precision; the bank is
    // read as the layers' kernels read it.
    void (*mixEngines) (EngineLanes& lanes, const EngineMixTable& table, const float* bank, int count) noexcept;

    // out[i] = 2^x[i] for i < count, as the C library's single-precision exp2
    // gives it. The baseline takes the library's own; the wide sets take
    // SLEEF's double-precision exp2 (1 ulp) of the widened value rounded to
    // single precision, which is the correctly rounded value (the library's
    // is one unit in the last place off it about once in 20000 arguments).
    // x and out are read and written up to the next multiple of 8 past count.
    void (*exp2Of) (const float* x, float* out, int count) noexcept;
};

// Each level's table; null where this build has no kernels for it.
const EngineKernels& getEngineKernelsSse2() noexcept;
const EngineKernels* getEngineKernelsAvx2() noexcept;
const EngineKernels* getEngineKernelsAvx512() noexcept;

// The table of a level the processor runs (see chooseSimdLevel).
const EngineKernels& getEngineKernels (SimdLevel level) noexcept;

} // namespace corvessa
