#pragma once

// The hidden wavetable aura of many voices side by side, one voice in each
// lane, as wide as the processor allows: one table of functions per
// instruction set, each built in a translation unit of its own, picked by
// the engine's level (as the layer kernels are).
//
// The voice's own pass moves the slow motion on and records, field by field,
// what the rest of the aura's sample needs (the settings only when they
// change); the kernel then takes, for all
// waiting voices at once, the motion's sine, the two wave voices' pitches and
// phases, their shapes and the aura's value.

#include "SimdLevel.h"

#include <array>

namespace corvessa
{

// At most this many voices wait at once (as many as the layer lanes hold).
constexpr int auraLanesMax = 32;

template <typename T> using AuraLane = std::array<T, auraLanesMax>;

// One of the aura's two wave voices: its shape and the shape's weights.
struct AuraWaveLanes
{
    // The shape (0 morph, 1 saw, 2 triangle, 3 square, 4 hybrid) as a float,
    // so that a register compares it with the other floats' masks.
    alignas (64) AuraLane<float> shape{};
    alignas (64) AuraLane<float> sineWeight{}, triangleWeight{}, additiveWeight{}, edgeWeight{}, gain{};
    alignas (64) AuraLane<float> shiftSine{}, shiftCosine{};
    // The pitch's ratio to the voice's at no morph and its growth with morph.
    alignas (64) AuraLane<float> ratio{}, ratioMorph{};
};

struct AuraLanes
{
    int count = 0; // voices filled in (lanes 0..count-1)

    // 0 in a silent lane: it reads 0 and its phases stand still.
    alignas (64) AuraLane<float> amount{};
    // Where the motion's sine is read (the drift plus the motion angle), any size
    // up to the motion's span: the sine is of its single-precision value.
    alignas (64) AuraLane<double> motionAngle{};
    // The voice's pitch in Hz and radians a sample per Hz.
    alignas (64) AuraLane<double> frequency{}, radiansPerHz{};
    // The wave voices' phases before the sample (the kernel moves them on in
    // place), and how far voice B is read ahead of its phase.
    alignas (64) AuraLane<double> phaseA{}, phaseB{}, offsetB{};
    // What the morph adds up from besides the motion (tide and drift), and its depth.
    alignas (64) AuraLane<float> tide{}, drift{}, morphDepth{};
    alignas (64) AuraLane<float> colour{}, level{}, follow{};
    AuraWaveLanes waveA, waveB; // waveB's first control follows the colour the motion moves

    // Where each voice's phases live, for the caller to write them back.
    std::array<double*, auraLanesMax> phaseAAt{}, phaseBAt{};

    // The generation of the settings a lane keeps (0: none): radians per Hz,
    // tide, morph depth, colour, level and both wave voices stay while its
    // voice's settings stay the same.
    std::array<unsigned, auraLanesMax> generation{};

    const struct AuraKernels* kernels = nullptr; // the reader's, found on first use
};

struct AuraKernels
{
    SimdLevel level;

    // values[i] of the voices 0..lanes.count-1 (0 for a silent one); the
    // phases of the sounding lanes move on in lanes.phaseA and lanes.phaseB.
    void (*stepAndRead) (AuraLanes& lanes, float* values) noexcept;
};

// Each level's table; null where this build has no kernels for it.
const AuraKernels& getAuraKernelsSse2() noexcept;
const AuraKernels* getAuraKernelsAvx2() noexcept;
const AuraKernels* getAuraKernelsAvx512() noexcept;

// The table of a level the processor runs (see chooseSimdLevel).
const AuraKernels& getAuraKernels (SimdLevel level) noexcept;

} // namespace corvessa
