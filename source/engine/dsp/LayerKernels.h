#pragma once

// The morph and hidden layers of many voices read side by side, one
// voice in each lane, as wide as the processor allows: one table of functions
// per instruction set, each built in a translation unit of its own, and one
// table chosen for an engine when it is made (as the unison kernels are).
// The voices' steps are laid out field by field here (one array per field),
// so that a register loads the same field of several voices at once.

#include "AuraKernels.h"
#include "SimdLevel.h"

#include <array>

namespace corvessa
{

// At most this many voices are read at once.
constexpr int layerLanesMax = 32;

template <typename T> using LayerLane = std::array<T, layerLanesMax>;

// What moves per voice and sample that the core, harmonic, granular and glow
// layers read, given once per voice for all four: its pitch in Hz, its slow
// aura motion angle, its drift, slow drift, fixed phase offset and variation,
// and its aura and brightness followers.
struct LayerVoiceLanes
{
    alignas (64) LayerLane<double> frequency{}, auraMotion{}, drift{}, slowDrift{}, randomPhaseOffset{}, variationC{};
    alignas (64) LayerLane<float> auraFollower{}, brightness{};
};

// The harmonic layer's partials (up to ten) read as two sine series: the
// partial i's angle and its motion's angle grow by a fixed step with i.
// The layer's phase stays in the lanes while the same voices keep the same
// lanes (see LayerLaneSet); each sample brings only what moves per voice
// (LayerVoiceLanes), and the step (stepHarmonic) works out the series from it
// before the read.
struct HarmonicLanes
{
    static constexpr int maxPartials = 10;

    int count = 0; // voices filled in (lanes 0..count-1)

    // Memory: the layer's phase in radians.
    alignas (64) LayerLane<double> phase{};

    // What the step leaves for the read. The first partial's angle and the
    // step to the next, and the same for the partials' slow motion (any size:
    // the kernels fold them by whole turns).
    alignas (64) LayerLane<double> start, step, motionStart, motionStep;
    // The layer's pitch in Hz and radians a sample: the kernels count each
    // voice's partials (fewer for high notes) and fade those that reach half
    // the sample rate.
    alignas (64) LayerLane<double> pitch, increment;
    // Where the blend's two shifted sines are read (the phase plus and minus its shift).
    alignas (64) LayerLane<float> up, down, follow;

    // Settings, kept while the voice's settings stay the same (generation):
    // each partial's weight before any fade, and the motion, blend, level and
    // amount (0 for a silent layer); the pitch factor, the slow drift's share
    // of the pitch and of the blend's shift, radians a sample per Hz (0 for a
    // silent layer, whose phase then stands still) and 0.48 of the sample rate.
    alignas (64) std::array<LayerLane<float>, maxPartials> weights;
    alignas (64) LayerLane<float> motionDepth, blend, level, amount{}, follower;
    alignas (64) LayerLane<double> pitchFactor, slowDriftScale, slowDriftAmount, radiansPerHz{}, partialsLimit;
    std::array<unsigned, layerLanesMax> generation{}; // the settings' (0: none kept)
};

// The core's three reads of the morph bank: at the phase and, when the voice
// thickens, a shifted position half a step ahead and behind. The phase is the
// voice's wavetable phase, which its engines move on as well: it moves on in
// the voice and comes in per sample; the sweep, the drift and the thickening
// reads' offset are worked out in the lanes from LayerVoiceLanes.
struct CoreLanes
{
    int count = 0;
    alignas (64) LayerLane<double> phase; // per sample: where the bank is read
    // Settings, kept while the voice's settings stay the same (generation):
    // the sweep's rate, the thickening's spread (a share of the pitch) and
    // radians a sample per Hz; the position before the sweep and the drift,
    // the thickening, the amount (both 0 for a silent core) and the level.
    alignas (64) LayerLane<double> sweepRate{}, spread{}, radiansPerHz{};
    alignas (64) LayerLane<float> position{}, thicken{}, amount{}, level{};
    std::array<unsigned, layerLanesMax> generation{}; // the settings' (0: none kept)
};

// The granular layer's two grains, each a Hann window over a read of the
// bank, smeared (when the voice smears) by reads a little ahead and behind.
// The clock and the grains' starts and positions move on in the voice (the
// new ones take its draws) and come in per sample.
struct GranularLanes
{
    int count = 0;
    // Grain A's place in its window (0..1; grain B's is half a window on) and
    // each grain's start in its table, in cycles; where each reads its table
    // is worked out from these in the lanes, with the drift's move of both.
    alignas (64) LayerLane<double> clock, startA, startB;
    alignas (64) LayerLane<float> positionA, positionB; // the grains' bank positions
    // Settings, kept while the voice's settings stay the same (generation):
    // the grains' length in cycles of the table, the smear's reach in cycles,
    // the slow drift's share of the grains' move, the smear and the amount
    // (both 0 for a silent layer), the level and the follower's share.
    alignas (64) LayerLane<double> size{}, smearStep{}, slowDriftAmount{};
    alignas (64) LayerLane<float> smear{}, amount{}, level{}, follower{};
    std::array<unsigned, layerLanesMax> generation{}; // the settings' (0: none kept)
};

// The harmonic glow: partials 1, 2, 3, 5 and 7 of the voice pitch from one
// sine and cosine of the fundamental's phase, the upper ones' phases moved a
// little by the wander and the drift. The fundamental's phase stays in the
// lanes as the harmonic layer's does; the step (stepGlow) works out the
// partials' weights and moves from what each sample brings (LayerVoiceLanes),
// then reads.
struct GlowLanes
{
    int count = 0;

    // Memory: the fundamental's phase in radians.
    alignas (64) LayerLane<double> phase{};

    // Settings, kept while the voice's settings stay the same (generation):
    // radians a sample per Hz (0 for a silent glow, whose phase then stands
    // still), the wander's rate and depth, the drift's share, the tilt before
    // the drift, the frame's flux and glow, the partials' weights before the
    // tilt and the fade, the follower's share and the amount (0 when silent).
    alignas (64) LayerLane<double> radiansPerHz{}, wanderRate{};
    alignas (64) LayerLane<float> wanderDepth{}, driftScale{}, tiltBase{}, flux{}, glow{};
    alignas (64) LayerLane<float> fundamental{}, third{}, fifth{}, seventh{}, follower{}, amount{};
    std::array<unsigned, layerLanesMax> generation{}; // the settings' (0: none kept)

    // What the step leaves for the read.
    alignas (64) LayerLane<double> wanderAngle; // any size: the kernels fold it by whole turns
    alignas (64) LayerLane<float> p, drift, tilt;
    alignas (64) LayerLane<float> w1, w2, w5, w7, thirdKeep; // the partials' weights (the third's keep apart)
    alignas (64) LayerLane<float> follow;
};

// The texture, air and air-texture layers of many voices stepped and read
// side by side: each a voice's draw through a pair of one-pole filters,
// swayed by one sine. The filters' memory and the texture's phase stay in
// the lanes while the same voices keep the same lanes (see LayerLaneSet),
// sample after sample; the draws (taken by each voice's own pass, in
// the order of its other draws) and the few values that move per sample come
// in per sample. A lane's settings are kept while its voice's settings stay
// the same (generation); a silent layer's coefficients and amount are 0 there,
// so its memory stands still and it reads 0.
struct NoiseLayerLanes
{
    int count = 0;                                         // voices filled in (lanes 0..count-1)
    bool texture = false, air = false, airTexture = false; // the layers some voice steps this sample

    // Memory.
    alignas (64) LayerLane<float> textureSlow{}, textureBand{}, airFirst{}, airSecond{};
    alignas (64) LayerLane<float> airTextureFirst{}, airTextureSecond{};
    alignas (64) LayerLane<double> texturePhase{};

    // Per sample: the draws (times their gain), the drift, the voice's fixed
    // phase offset, the texture motion angle, the slow texture noise and the
    // brightness follower.
    alignas (64) LayerLane<float> textureNoise{}, airNoise{}, airTextureNoise{};
    alignas (64) LayerLane<double> drift{}, randomPhaseOffset{}, textureMotion{};
    alignas (64) LayerLane<float> slowNoise{}, brightness{};

    // Settings: each layer's amount, its filters' coefficients and its level.
    alignas (64) LayerLane<float> textureAmount{}, textureSlowStep{}, textureBandStep{}, textureLevel{};
    alignas (64) LayerLane<double> textureRate{}, textureRadiansPerHz{}, airMotionRate{};
    alignas (64) LayerLane<float> airAmount{}, airFirstStep{}, airMix{}, airSecondStep{}, airLevel{}, airFollower{};
    alignas (64) LayerLane<float> airTextureAmount{}, airTextureFirstStep{}, airTextureSecondStep{};
    alignas (64) LayerLane<float> airTextureLevel{}, airTextureFollower{};
    std::array<unsigned, layerLanesMax> generation{}; // the settings' (0: none kept)
};

// The lanes of the layers for one sample of all running voices.
struct LayerLaneSet
{
    CoreLanes core;
    HarmonicLanes harmonic;
    GranularLanes granular;
    GlowLanes glow;

    AuraLanes aura; // the aura's step and read

    NoiseLayerLanes noise; // the texture's, air's and air texture's steps and reads

    LayerVoiceLanes voice; // what the layers read of each voice this sample

    // The voices whose memory the harmonic, glow and noise lanes hold
    // (owners[k] is lane k's), and the voice each lane was given this sample
    // (opaque here: the voice chain keeps them).
    std::array<void*, layerLanesMax> owners{}, voiceAt{};
    int numOwners = 0;
};

struct LayerKernels
{
    SimdLevel level;

    // values[i] for the voices 0..lanes.count-1; lanes past count are read
    // (and stepped) but their values not written. The harmonic layer's and
    // the glow's phases move on in the lanes before they are read.
    void (*stepHarmonic) (HarmonicLanes& lanes, const LayerVoiceLanes& voices, float* values) noexcept;
    void (*readCore) (const CoreLanes& lanes, const LayerVoiceLanes& voices, const float* bank, float* values) noexcept;
    void (*readGranular) (const GranularLanes& lanes, const LayerVoiceLanes& voices, const float* bank,
                          float* values) noexcept;
    void (*stepGlow) (GlowLanes& lanes, const LayerVoiceLanes& voices, float* values) noexcept;
    // The layers of lanes.texture, lanes.air and lanes.airTexture: their
    // memory moves on in the lanes and each voice's value goes to the
    // layer's array (lanes past count are stepped but not written).
    void (*stepNoiseLayers) (NoiseLayerLanes& lanes, float* texture, float* air, float* airTexture) noexcept;
};

// Each level's table; null where this build has no kernels for it.
const LayerKernels& getLayerKernelsSse2() noexcept;
const LayerKernels* getLayerKernelsAvx2() noexcept;
const LayerKernels* getLayerKernelsAvx512() noexcept;

// The table of a level the processor runs (see chooseSimdLevel).
const LayerKernels& getLayerKernels (SimdLevel level) noexcept;

} // namespace corvessa
