#pragma once

#include "FilterSection.h"
#include "MorphLayers.h"
#include "PadVoice.h"
#include "engine/EffectMath.h"
#include "engine/dsp/EngineKernels.h"
#include "engine/dsp/TailKernels.h"
#include "engine/dsp/UnisonKernels.h"
#include "engine/modulation/MacroFrame.h"
#include "engine/modulation/ModulationRoutes.h"

#include <array>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace corvessa
{

// What one voice's signal chain needs that is fixed for one render call: the
// levels and switches of the tails and layers, the engine modes and mixes,
// the noise filter and the coefficients of the amplitude stage.
struct VoiceChainCall
{
    double sampleRate = 44100.0;
    double secondsPerSample = 1.0 / 44100.0;
    double radiansPerHz = 0.0; // 2 pi / sample rate
    bool saver = false;        // CPU Saver or Ultra Saver: one sine per voice
    bool classic = false;      // classic engine
    bool hiddenOn = false;     // Full or Optimal with the morph engine: hidden layers, texture and breath may run
    bool runEngines = false;   // morph engine in Full, Optimal or CPU Saver: the three engines shape the source

    // The tails: a triangle an octave down, a shimmer above, slow texture noise
    // and breath noise; each runs only above a negligible level.
    float subLevel = 0.0f, shimmerLevel = 0.0f, textureNoiseLevel = 0.0f, breathLevel = 0.0f;
    bool subOn = false, shimmerOn = false, textureNoiseOn = false, breathOn = false;
    float shimmerRatio = 1.5f; // a fifth up, towards an octave with mist and flux

    // The layers that may run this call (a disabled one is never called).
    bool harmonicOn = false, granularOn = false, textureOn = false, airOn = false;
    bool auraOn = false, glowOn = false, airTextureOn = false;
    bool anyLayerOn = false;
    bool slowDriftLayerOn = false; // a layer that reads the voice's slow drift (all but the air texture)
    bool textureMotionOn = false;  // the texture motion phase advances
    MorphLayerPatch layerPatch;

    float wobbleDepth = 0.0f; // slow level wobble of the voice (the morph engine adds internal motion per voice)
    float textureRateExtra = 0.0f;

    std::array<int, 3> engineModes{};   // 0..4
    std::array<float, 3> engineMixes{}; // patch mixes 0..1
    // Whether some engine's mode reads S, and Z (only the second engine's
    // fifth mode); a generator no mode reads is not computed.
    bool sourceRead = true, subSineRead = false;
    // Generator settings from the call's macros: the wavetable's pitch factor
    // and level, the inharmonic sines' and the detuned sine's levels, the
    // hue offsets of their pitches (semitones and cents) and the shaped sway.
    float wavetableRate = 0.5f, wavetableLevel = 0.0f, inharmonicLevel = 0.0f, detunedLevel = 0.0f;
    float inharmonicSemitones = 0.0f, detunedCents = 0.0f, swayShaped = 0.0f, tideShaped = 0.0f;
    // Each engine's share of each generator in its mode, for the engines
    // mixed side by side (mixEngineLane and the engine kernels).
    EngineMixTable engineShares;
    // What generatorsNeeded answers for these modes, by how the weights fall
    // (makeGeneratorNeedsTable, lookUpGeneratorNeeds).
    std::array<std::uint8_t, 32> generatorNeeds{};

    float noiseCoefficient = 1.0f; // one-pole coefficient of the voice noise when no route moves its cutoff
    double saverPitchRatio = 1.0;  // the saver sine sits at oscillator 1's coarse pitch

    float removalLevel = 0.00035f, removalEnvelope = 0.00025f; // a released voice below both is freed
    double releaseLimit = 0.0;                                 // savers: a release longer than this is cut (0 = none)
    float attackCoefficient = 1.0f, fallCoefficient = 1.0f;    // level follower towards the amplitude goal
    float layerSmoothing = 1.0f; // the morph engine smooths the layer sum over about 10 ms
    float onsetStep = 1.0f;      // the onset ramp rises over 3.5 ms

    // Per-sample factors set at 48 kHz, scaled for the rate (EngineRate.h).
    float dcPole = 0.995f;         // the output's DC blocker
    float stealCarryDecay = 0.97f; // what a stolen voice left dies away by this per sample
    float saverLayerDecay = 0.96f; // the layer sum dies away by this per sample in the savers
    float slowNoiseKeep = 0.9965f; // the slow texture noise: a one-pole on the voice's draws
    float slowNoiseStep = 0.0035f; // (its step carries the draws' gain for the rate)
};

VoiceChainCall makeVoiceChainCall (const PresetData& patch, const MacroFrame& frame, int performanceMode,
                                   double sampleRate) noexcept;

// The frame values the layers read. A voice's layers get the frame with its
// own macros (makeVoiceMacroFrame); the call's enables, the call's frame.
MorphLayerFrame makeMorphLayerFrame (const MacroFrame& frame) noexcept;

//==============================================================================
// The three engines. Each has a mode 0..4 that mixes the generators: S (the
// oscillator pair or the saver sine), W (the swept wavetable), M (three
// inharmonic sines), U (a slowly detuned sine) and Z (the sub sine).
struct EngineGenerators
{
    float s = 0.0f, w = 0.0f, m = 0.0f, u = 0.0f, z = 0.0f;
};

// Which of S, W, M and U the engines use: S at any weight above zero, the
// others with a weight above 0.0008 (generatorsNeeded below).
struct GeneratorNeeds
{
    bool s = false, w = false, m = false, u = false;
};

// A generator counts as heard when its engine's weight is above this.
constexpr float engineGeneratorThreshold = 0.0008f;

// Output of engine (0, 1, 2) in `mode` (0..4).
inline float engineOutput (int engine, int mode, const EngineGenerators& g) noexcept
{
    switch (engine)
    {
        case 0:
            switch (mode)
            {
                case 0:
                    return 0.9f * g.s;
                case 1:
                    return 1.05f * g.w;
                case 2:
                    return 0.95f * g.m;
                case 3:
                    return 0.92f * (0.45f * g.w + g.u);
                default:
                    return 0.52f * g.w + 0.38f * g.s + 0.2f * g.m;
            }
        case 1:
            switch (mode)
            {
                case 0:
                    return 0.72f * g.s;
                case 1:
                    return 1.1f * g.m;
                case 2:
                    return 1.02f * (0.64f * g.m + 0.36f * g.u);
                case 3:
                    return 0.82f * g.m + 0.28f * g.w;
                default:
                    return 0.72f * g.m + 0.26f * g.z;
            }
        default:
            switch (mode)
            {
                case 0:
                    return 1.16f * g.u;
                case 1:
                    return 0.56f * g.u + 0.16f * g.w;
                case 2:
                    return 0.52f * g.u + 0.32f * g.w;
                case 3:
                    return 0.48f * g.u + 0.26f * g.m;
                default:
                    return 0.44f * g.u + 0.22f * g.w + 0.18f * g.m;
            }
    }
}

// Each engine's share of each generator in `modes` (0..4 each): engine k's
// output is the sum of its shares times the generators.
EngineMixTable makeEngineMixTable (const std::array<int, 3>& modes) noexcept;

// The filter input of one voice waiting in lane `lane`: 1.1 (the engines'
// weighted mix + noise), with the library's sines. The engines of a voice that
// cannot wait for the others, and the form the engine kernels are held to.
float mixEngineLane (const EngineLanes& lanes, const EngineMixTable& table, int lane) noexcept;

// Weights of the three engines, each 0..1 and then divided by their sum
// (at least 0.0001, so all-zero weights stay zero).
inline std::array<float, 3> normaliseEngineWeights (std::array<float, 3> weights) noexcept
{
    for (auto& w : weights)
        w = clamp01 (w);

    const auto sum = juce::jmax (weights[0] + weights[1] + weights[2], 0.0001f);
#if defined(__SSE2__) || defined(_M_X64)
    // The three quotients in one packed division: each lane is rounded as its
    // own division would be, so the weights are the same to the bit.
    alignas (16) float quotients[4];
    _mm_store_ps (quotients, _mm_div_ps (_mm_setr_ps (weights[0], weights[1], weights[2], 0.0f), _mm_set1_ps (sum)));
    return {quotients[0], quotients[1], quotients[2]};
#else
    for (auto& w : weights)
        w /= sum;

    return weights;
#endif
}

inline GeneratorNeeds generatorsNeeded (const std::array<int, 3>& modes, const std::array<float, 3>& weights) noexcept
{
    const auto on1 = weights[0] > engineGeneratorThreshold, on2 = weights[1] > engineGeneratorThreshold,
               on3 = weights[2] > engineGeneratorThreshold;
    const auto e1 = modes[0], e2 = modes[1], e3 = modes[2];

    GeneratorNeeds needs;
    // The source is heard at any weight above zero: only W, M and U are left
    // out below the threshold.
    needs.s = (weights[0] > 0.0f && (e1 == 0 || e1 == 4)) || (weights[1] > 0.0f && e2 == 0);
    needs.w = (on1 && (e1 == 1 || e1 == 3 || e1 == 4)) || (on2 && e2 == 3) || (on3 && (e3 == 1 || e3 == 2 || e3 == 4));
    needs.m = (on1 && (e1 == 2 || e1 == 4)) || (on2 && e2 >= 1) || (on3 && (e3 == 3 || e3 == 4));
    needs.u = (on1 && e1 == 3) || (on2 && e2 == 2) || on3;
    return needs;
}

// generatorsNeeded depends on the weights only through five comparisons:
// engines 1 and 2 above zero, and each engine above the threshold. With the
// modes fixed for a render call, its answers for all 32 ways those can fall
// are worked out once (one bit each for S, W, M and U), and each sample only
// looks its way up.
using GeneratorNeedsTable = std::array<std::uint8_t, 32>;

GeneratorNeedsTable makeGeneratorNeedsTable (const std::array<int, 3>& modes) noexcept;

inline GeneratorNeeds lookUpGeneratorNeeds (const GeneratorNeedsTable& table,
                                            const std::array<float, 3>& weights) noexcept
{
    const auto way = (weights[0] > 0.0f ? 1u : 0u) | (weights[1] > 0.0f ? 2u : 0u) |
                     (weights[0] > engineGeneratorThreshold ? 4u : 0u) |
                     (weights[1] > engineGeneratorThreshold ? 8u : 0u) |
                     (weights[2] > engineGeneratorThreshold ? 16u : 0u);
    const auto bits = table[way];
    return {(bits & 1u) != 0, (bits & 2u) != 0, (bits & 4u) != 0, (bits & 8u) != 0};
}

//==============================================================================
// The tails of one voice's sample as far as they go without their sines and
// triangles: the sines' angles (sway, shimmer, swell, breathing, and the
// shimmer overtone's angle and that angle a quarter turn on, for its cosine),
// the triangles' angles and what the sines are weighed with.
struct TailStep
{
    enum Sine
    {
        sway,
        shimmer,
        swell,
        breathing,
        overtone,
        overtoneCosine,
        count
    };

    // The triangles waiting with the sines: the sub's (of its phase) and the
    // shimmer's own (of 2.01 times its phase + 1.7).
    enum Triangle
    {
        subTriangle,
        shimmerTriangle,
        triangleCount
    };

    double angles[count] = {};
    float sines[count] = {};
    double triangleAngles[triangleCount] = {};
    float triangles[triangleCount] = {};
    float wobbleDepth = 0.0f;
    float shimmerSineKeep = 1.0f; // what is left of the shimmer's sine at the top of the keyboard
    AdditiveKeep overtoneKeep;    // and of its soft saw's partials
    float textureNoise = 0.0f;    // the slow texture noise times its level
};

//==============================================================================
// One voice's sample between its chain and its last stage (the layer sum, the
// level, the onset ramp and the DC blocker). The aura's, the glow's, the
// core's, the harmonic and the granular layer's reads may wait here, so that the reads of several voices are taken side
// by side before the voices finish their samples (finishVoiceSample).
// A voice's shaped oscillator pair as it waits to be read side by side with
// the other voices': the reads (pointing at the shapes and at the voice's
// phases), the copies and the sums the read leaves; the shapes (copied, so
// that every voice keeps its own) and the pair's mix.
struct WaitingOscillatorPair : UnisonPairRead
{
    std::array<ShapedWave, 2> waves;
    float mix = 0.0f;
};

struct VoiceSampleParts
{
    bool removed = false;                   // freed early this sample: it adds nothing
    bool layered = false;                   // Full or Optimal: the layers and tails are summed
    float x = 0.0f;                         // the filter section's output
    bool filterWaiting = false;             // the filter section waits for the side-by-side pass (then fills x)
    WaitingFilterSection* filter = nullptr; // where it waits (given to voices begun side by side)
    bool enginesWaiting = false;            // the engines' sines and mix wait too (then fill filter->input)
    EngineLanes* engines = nullptr;         // where they wait, in lane `lane` (given to voices begun side by side)
    bool oscillatorsWaiting = false;        // with the engines, the oscillator pair's read waits too (then fills
                                            // engines->source)
    WaitingOscillatorPair oscillators;      // how it waits
    float wobble = 1.0f, breathing = 1.0f;
    float ampEnvelope = 0.0f;
    float tails = 0.0f; // 0.82 shimmer + sub + 0.68 texture noise
    float morph = 0.0f, air = 0.0f;
    float motion = 1.0f; // the voice's layer motion factor
    bool auraOn = false, glowOn = false, airTextureOn = false;
    float auraGain = 0.0f, glowGain = 0.0f;
    float airTexture = 0.0f; // the air texture, its gain applied
    GlowStep glow;
    bool readsWaiting = false; // the aura's and glow's reads are still to be taken
    float auraValue = 0.0f, glowValue = 0.0f;
    // With lanes (set by the caller that reads them) every layer's read waits
    // in lane `lane` of `lanes`, the glow's too; morph, air and airTexture are
    // then filled in when the reads are taken.
    bool coreWaiting = false, harmonicWaiting = false, granularWaiting = false;
    bool textureWaiting = false, airWaiting = false, airTextureWaiting = false;
    float airTextureGain = 0.0f;
    LayerLaneSet* lanes = nullptr;
    int lane = 0;
    // With auraLanes the aura's step and read wait in lane `lane` there (given
    // with lanes, and on its own where the other layers read voice by voice).
    AuraLanes* auraLanes = nullptr;

    // On the fast path of Full and Optimal the tails' sines may wait as well,
    // so that those of all voices are taken side by side (takeWaitingTailSines);
    // the wobble, the breathing and the tails are then set when the voice
    // finishes its sample.
    bool tailsWaiting = false;
    TailStep tail;
};

// The last stage of a voice's sample: returns what the voice adds to each
// output side (0 once it has been freed).
float finishVoiceSample (PadVoice& voice, const VoiceChainCall& chain, const MacroFrame& frame,
                         VoiceSampleParts& parts) noexcept;

// Takes the waiting reads of `count` (at most 32) voices' parts: the aura's
// steps and reads from its lanes (part i's in lane i) by the aura kernels of
// `kernels`' level; the glow four at a time where no lanes were given, the
// core, harmonic and granular layers from `lanes` by `kernels`.
void readWaitingLayers (VoiceSampleParts* parts, int count, const LayerKernels& kernels, LayerLaneSet& lanes) noexcept;

// The layers' memory the lanes hold (the texture's, air's and air texture's
// filters and the texture's phase, the harmonic layer's and the glow's
// phases) back into the voices that still run, and every lane's kept settings
// forgotten: the settings count their generations afresh in each render call,
// so a generation kept from an earlier call may name other settings. Before
// those voices' layers are read or changed elsewhere, and at the end of each
// render call.
void storeLayerLanes (LayerLaneSet& lanes) noexcept;

// Reads the waiting oscillator pairs of `count` voices' parts with
// `kernels`, moves their copies on, and puts each one's source in its lane of
// `lanes` (before mixWaitingEngines mixes them).
void readWaitingOscillators (VoiceSampleParts* parts, int count, const UnisonKernels& kernels,
                             EngineLanes& lanes) noexcept;

// Moves the waiting engines' inharmonic and detuned sines of `count` voices
// (voices[i] with part i, its lane in `lanes`) on by this sample's steps,
// their powers of two taken in two calls of `kernels`, and puts the sines'
// phases and factors into the lanes: before mixWaitingEngines.
void stepWaitingEngineSines (PadVoice* const* voices, VoiceSampleParts* parts, int count, const EngineKernels& kernels,
                             EngineLanes& lanes, const VoiceChainCall& chain) noexcept;

// The same for one part, at once: a voice freed in its own sample mixes its
// engines before the others' pass. Its pair then waits no more.
void readWaitingOscillatorPair (VoiceSampleParts& part, const UnisonKernels& kernels, EngineLanes& lanes) noexcept;

// Mixes the waiting engines of `count` voices' parts (part i's in lane i of
// `lanes`) in one call of `kernels`, and hands each waiting part's filter
// section its input. Every lane below `count` must hold a voice's step.
void mixWaitingEngines (VoiceSampleParts* parts, int count, const EngineKernels& kernels, EngineLanes& lanes,
                        const EngineMixTable& table) noexcept;

// Takes the waiting tail sines and triangles of `count` voices' parts in one
// call each of the engine's kernels (the parts that do not wait get those of
// whatever angles they hold).
void takeWaitingTailSines (VoiceSampleParts* parts, int count, const TailKernels& kernels) noexcept;

//==============================================================================
// The amplitude stage: the voice's level follows its goal (velocity-scaled
// amplitude envelope), rising within about 2 to 5.5 ms and falling within 6.5 ms.
void stepVoiceLevel (PadVoice& voice, float goal, const VoiceChainCall& call) noexcept;

// Whether a voice should be freed before its envelopes finish: released and
// quiet, or (in the savers) released for longer than the saver's limit.
bool isVoiceDoneEarly (const PadVoice& voice, float ampEnvelope, const VoiceChainCall& call) noexcept;

// The factor that presses the layer sum together as it gets louder (never
// below 0.48); dive and drive press harder. layers and tails are the two
// halves of the sum (the morph layers, then the tails and hidden layers).
float layerCompressionFactor (float layers, float tails, float dive, float driveAmount) noexcept;

// DC blocker at the voice output (a pole at 0.995 at 48 kHz): returns the filtered sample.
float blockVoiceDc (PadVoice& voice, float x, float pole) noexcept;

// The voice's level in each output side: equal in both, so a voice sits in the
// centre; 0.707 x 1.15.
constexpr float voiceSideGain = 0.70710677f * 1.15f;

} // namespace corvessa
