#pragma once

// The voices' filter sections side by side, one voice in each lane, as wide
// as the processor allows: one kernel per instruction set, each built in a
// translation unit of its own, and one chosen for an engine when it is made.
// The section's state is gathered from the voices into rows (one row per
// value, one column per voice), run through the section's stages in whole
// registers and put back; the gathering and the coefficient caches stay with
// the voices (FilterSection.cpp).

#include "SimdLevel.h"

namespace corvessa
{

// A whole group: every voice the engine has.
constexpr int filterLanesMax = 32;

// The filter stages a section may run, in the order the call names them.
enum class FilterLaneStage
{
    ripple,         // allpass ripple on states 0..4
    stateVariableA, // the voice's first state-variable filter
    stateVariableB, // its second (FILT2, or the classic 24 dB slope)
    ladderSet0,     // the ladder with coefficient set 0
    ladderSet1,     // the ladder with coefficient set 1 (the morph engine's ladder tone)
    clip,           // 0.94 tanh (1.18 x)
    allpass,        // first-order allpass on states 0 and 1
};

// What every voice of one sample runs: the same stages with the same
// switches (the per-voice values are in the rows).
struct FilterLanePlan
{
    bool bypass = false; // only the drive stage shapes the signal
    int numStages = 0;
    FilterLaneStage stages[4]{};
    float rippleFeedback = 0.0f; // how fast the ripple loop's memory follows
    float rippleMix = 0.0f;      // how much of the ripple's difference is added
    float allpassCoefficient = 0.0f;
    bool retuneB = false;      // filterB takes a new cutoff and resonance this sample (rows retune*)
    float radiansPerHz = 0.0f; // pi / sample rate: tan of cutoff x this is the filter's integrator gain

    // The update block's smoothing: the share of the way to the goals, and the resonance's ceiling.
    float smoothing = 0.0f, resonanceCeiling = 0.0f;
};

// The rows. Columns past the voices count are zero, which every stage keeps at zero.
struct FilterLanes
{
    using Row = float[filterLanesMax];

    alignas (64) Row x; // in: the section's input; out: its output

    // Drive curves: x moves towards tanh (k x) / tanh (k) by the amount (0 = off).
    alignas (64) Row preSteepness;
    alignas (64) Row preInverse;
    alignas (64) Row preAmount;
    alignas (64) Row postSteepness;
    alignas (64) Row postInverse;
    alignas (64) Row postAmount;

    // Ripple: the two allpass coefficients and the loop gain; states [0..4].
    alignas (64) Row rippleA1;
    alignas (64) Row rippleA2;
    alignas (64) Row rippleGain;
    alignas (64) Row stage[5];

    // State-variable filters A (0) and B (1): integrator gain g, damping 1 / Q,
    // the loop's solution h, the two integrators and the type (0 low-pass,
    // 1 band-pass, 2 high-pass).
    alignas (64) Row svfG[2];
    alignas (64) Row svfR2[2];
    alignas (64) Row svfH[2];
    alignas (64) Row svfS1[2];
    alignas (64) Row svfS2[2];
    alignas (64) Row svfType[2];

    // filterB's new cutoff (Hz, already held to its range) and resonance when the plan retunes it.
    alignas (64) Row retuneCutoff;
    alignas (64) Row retuneResonance;

    // Ladder: each set's pole gain and feedback, and the four poles.
    alignas (64) Row ladderT[2];
    alignas (64) Row ladderO[2];
    alignas (64) Row poles[4];

    // The update block's goals before their powers (FilterTargetParts), and
    // the smoothed cutoff (Hz) and resonance that move towards them.
    alignas (64) Row targetFront;
    alignas (64) Row targetBeforeKey;
    alignas (64) Row targetKeyExponent;
    alignas (64) Row targetBrightness;
    alignas (64) Row targetResonanceBase;
    alignas (64) Row targetResonanceScale;
    alignas (64) Row smoothedCutoff;
    alignas (64) Row smoothedResonance;

    // The state-variable filters' coefficients for a cutoff (Hz, within the
    // filters' range) and resonance (at least 0.01) that the update block gives them.
    alignas (64) Row tuneCutoff;
    alignas (64) Row tuneResonance;
    alignas (64) Row tuneG;
    alignas (64) Row tuneR2;
    alignas (64) Row tuneH;
};

struct FilterKernels
{
    SimdLevel level;

    // Runs the plan on columns 0..count-1 of the rows (1 <= count <= 32),
    // whole registers at a time: the padding columns must hold zeros.
    void (*process) (FilterLanes& lanes, const FilterLanePlan& plan, int count) noexcept;

    // Moves the smoothed cutoff and resonance of columns 0..count-1 a step
    // (plan.smoothing) towards their goals: cutoff front x (beforeKey x
    // 2^keyExponent x brightness) within 20..20000 Hz, resonance 0.01 +
    // scale x base^0.78 within 0.01..plan.resonanceCeiling.
    void (*moveTargets) (FilterLanes& lanes, const FilterLanePlan& plan, int count) noexcept;

    // The coefficients (rows tuneG, tuneR2, tuneH) of columns 0..count-1
    // for their rows tuneCutoff and tuneResonance.
    void (*tuneFilters) (FilterLanes& lanes, const FilterLanePlan& plan, int count) noexcept;
};

// Each level's kernel; null where this build has none for it.
const FilterKernels& getFilterKernelsSse2() noexcept;
const FilterKernels* getFilterKernelsAvx2() noexcept;
const FilterKernels* getFilterKernelsAvx512() noexcept;

// The kernel of a level the processor runs (see chooseSimdLevel).
const FilterKernels& getFilterKernels (SimdLevel level) noexcept;

} // namespace corvessa
