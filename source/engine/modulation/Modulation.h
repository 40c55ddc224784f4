#pragma once

#include "MacroFrame.h"
#include "ModulationRoutes.h"
#include "ModulationSources.h"
#include "engine/dsp/SourceKernels.h"
#include "engine/dsp/TailKernels.h"
#include "engine/voice/PadVoice.h"

#include <array>

namespace corvessa
{

// The running state of the global modulation sources. The processor keeps
// these as its own members; this view lets the per-sample step work on them
// (and on a test's copies) without a processor.
struct ModulationSourceState
{
    std::array<double, 3>& lfoPhases;    // radians, 0..2pi
    std::array<float, 3>& lfoOutputs;    // smoothed LFO values
    double& driftPhase;                  // radians
    std::array<float, 3>& randomValues;  // RND values V
    std::array<float, 3>& randomTargets; // RND targets T
    std::array<juce::uint32, 3>& randomStates;
};

// The LFOs' bent shapes (bentLfoShape) and the organic drift of the next
// `length` samples, worked out together from copies of the accumulators. The
// held settings they were made with change only every 8 samples or more,
// where the sums are evaluated, and a new evaluation drops what is held.
struct SourceLookahead
{
    static constexpr int length = 8;
    int next = length; // the next sample's place; length = nothing held
    std::array<std::array<float, length>, 3> bentLfo{};
    std::array<float, length> drift{};
};

// Everything the modulation needs that is fixed for one render call: the
// classified routes, the held source-parameter sums, the clamped RND settings
// and the per-call coefficients. A renderer local, built by
// beginModulationCall and carried through the call's samples.
struct ModulationCall
{
    MatrixRouteLists routes;
    MatrixTargetSums parameterSums; // held between evaluations
    MatrixTargetSums voiceSums;     // scratch of the voice step
    int parameterSumMask = 7;       // evaluate when (i & mask) == 0

    double sampleRate = 44100.0;
    double rateRatio = 1.0; // 48 kHz samples per sample: scales the per-sample steps below
    std::array<float, 3> randomRate{}, randomDepth{}, randomSmooth{}, randomBias{};

    float brightnessCoefficient = 1.0f; // follower step while gated
    float auraCoefficient = 1.0f;
    float brightnessFall = 0.22f, auraFall = 0.16f; // follower steps once released
    float walkStep = 0.00055f;
    bool slowDriftOn = false;
    float slowDriftStep = 0.00004f;
    float morphEnvelopeRise = 0.0036f, morphEnvelopeFall = 0.0018f; // smoothed morph envelope steps
    bool noiseFilterModulated = false;                              // some route reaches noise colour or noise cutoff

    OrganicDrift drift;
    double driftIncrement = 0.0; // radians per sample
    float tideShaped = 0.0f, swayShaped = 0.0f;

    // The LFO and RND settings the held parameter sums leave, worked out
    // again only when the sums are.
    std::array<LfoStep, 3> lfoSteps{};
    std::array<float, 3> lfoDepth{}; // not clamped
    std::array<float, 3> effectiveRandomDepth{}, randomGlide{}, effectiveRandomBias{};
    float lfo1Scale = 0.0f, lfo2Scale = 0.0f; // depths held to 0..1
    float lfo3MotionScale = 0.0f;

    // Factors of the shared wobbles that only the frame sets.
    float pitchDriftScale = 0.0f, pitchMotionScale = 0.0f, cutoffDriftScale = 0.0f;
    float positionBase = 0.0f, positionMotionScale = 0.0f;

    VoiceModulation unmodulated; // what a voice gets when no route reaches it
    VoiceRouteReach voiceReach;  // what the voice routes can change of it
    VoiceModulation lastVoice;   // the unmodulated record with the last stepped voice's reached settings

    // Off the reference path, the voice routes that sum alike for every voice
    // are summed and applied once per sample, by the first voice stepped in
    // it (sampleIndex, set by stepModulationSources; -1 before its first call).
    SplitVoiceRoutes splitRoutes;
    int sampleIndex = -1;
    int sharedRoutesSample = -1;

    // Off the reference path, with kernels given (the engine's
    // beginModulationCall gives its own), the LFOs' bent shapes and the
    // organic drift of the next few samples are worked out side by side.
    const TailKernels* sineKernels = nullptr;
    const SourceKernels* powerKernels = nullptr;
    SourceLookahead ahead;
};

// mode is the performance mode (0 Full .. 3 Ultra Saver); anyLayerEnabled
// tells whether a layer that reads the voice's slow drift runs this call
// (every morph and hidden layer but the air texture).
// heardRouteAmounts: the route amounts the voices hear when they differ from
// the patch's (see collectMatrixRoutes).
ModulationCall beginModulationCall (const PresetData& patch, const MacroFrame& frame, double sampleRate,
                                    int performanceMode, bool anyLayerEnabled,
                                    const MatrixRouteAmounts* heardRouteAmounts = nullptr) noexcept;

// Gives the call's voice and source-parameter routes the amounts of their slots.
void setHeardRouteAmounts (ModulationCall& call, const MatrixRouteAmounts& heard) noexcept;

// The global modulation of one output sample, shared by all voices.
struct SharedModulation
{
    std::array<float, 3> lfo{};         // LFO outputs of this sample
    std::array<float, 3> lfoDepth{};    // effective depths (not clamped)
    std::array<float, 3> random{};      // RND outputs of this sample, -1..1
    std::array<float, 3> randomDepth{}; // effective depths, 0..1
    float drift = 0.0f;                 // organic drift of this sample
    float driftScaled = 0.0f;           // drift x the call's depth factor

    float dLfo1 = 0.0f, dLfo2 = 0.0f; // depth-scaled LFO 1 and 2
    float lfo3Motion = 0.0f;          // LFO 3 as the engine's spatial motion
    std::array<float, 3> dRandom{};   // depth-scaled RND 1..3

    float pitchWobble = 0.0f; // semitones, -0.24..0.24
    float cutoffWobble = 0.0f;
    float resonanceWobble = 0.0f;
    float positionMotion = 0.0f; // wavetable position movement
    float allpassCoefficient = 0.42f;
};

// One sample of the global sources, in order: the source-parameter route sums
// (when due), the effective LFO and RND settings, LFO 1, LFO 2, the organic
// drift, LFO 3, RND 1..3 and the shared derived values.
SharedModulation stepModulationSources (ModulationCall& call, ModulationSourceState& state, const PresetData& patch,
                                        const MacroFrame& frame, int sampleIndex) noexcept;

// One sample of a voice's own modulation (slow drift, followers, the three
// envelopes, the smoothed morph envelope, the random walks), then its route
// sums and what they do. Voice draws come from voice.noiseSeed. The record
// returned lives in `call` and holds until the next voice is stepped.
const VoiceModulation& stepVoiceModulation (PadVoice& voice, ModulationCall& call, const SharedModulation& shared,
                                            const PresetData& patch, const MacroFrame& frame) noexcept;

// Value of a source for the per-voice routes, after the voice's step.
float voiceSourceValue (int source, const PadVoice& voice, const SharedModulation& shared, const PresetData& patch,
                        const MacroFrame& frame) noexcept;

} // namespace corvessa
