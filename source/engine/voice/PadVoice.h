#pragma once

#include "StateVariableFilter.h"
#include "processor/PresetData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvessa
{

// The slots of the voice's state arrays. They stay arrays because a voice's
// start draws their values in slot order, a reset clears each at once and
// the random walks are stepped in a loop; everything else reads a slot by its
// name. In the index notation the engine was first written in:
//   layerPhases[0]  auraA (in the savers the voice's plain sine)
//   layerPhases[1]  glow            layerPhases[2]  shimmer
//   layerPhases[3]  sub (the sub triangle and the engines' sub sine Z)
//   layerPhases[4]  wavetable (the engines' swept wavetable W and the morph core)
//   layerPhases[5]  harmonic        layerPhases[6]  auraB
//   layerPhases[7]  auraMotion (the slow angle the core, harmonic and glow read)
//   layerPhases[8..10] inharmonic1..3 (the engines' M)
//   layerPhases[11] detuned (the engines' U)
//   auxState[0] slowTextureNoise    auxState[1] voiceNoiseLowPass
//   auxState[2], [3] airTextureFirst, airTextureSecond
//   auxState[4], [5] textureSlow, textureBand
//   auxState[6], [7] airFirst, airSecond
//   auxPhases[0] textureMotion      auxPhases[1] breathing
//   auxRandom[k], fluxSpread[k]: grain A (k = 0), grain B (k = 1)
//   randomWalks[0] / [1] firstValue / firstTarget, [2] / [3] secondValue /
//   secondTarget, [4] phaseOffset
//   envelopeLevels[0..2] amp, filter, morph
//   ladderCacheKeys[s], [2 + s]: cutoffKey, resonanceKey of coefficient set s
//   ladderCoefficients[s], [2 + s]: poleGain, feedbackGain of coefficient set s
struct LayerPhaseSlot
{
    static constexpr std::size_t auraA = 0, saverSine = 0, glow = 1, shimmer = 2, sub = 3, wavetable = 4, harmonic = 5,
                                 auraB = 6, auraMotion = 7, inharmonic1 = 8, inharmonic2 = 9, inharmonic3 = 10,
                                 detuned = 11, count = 12;
};

// One-pole filter states.
struct AuxStateSlot
{
    static constexpr std::size_t slowTextureNoise = 0, voiceNoiseLowPass = 1, airTextureFirst = 2, airTextureSecond = 3,
                                 textureSlow = 4, textureBand = 5, airFirst = 6, airSecond = 7, count = 8;
};

// Slow motion angles: the texture motion and the breathing's phase offset.
struct AuxPhaseSlot
{
    static constexpr std::size_t textureMotion = 0, breathing = 1, count = 2;
};

// The granular layer's two grains (auxRandom: start offsets, fluxSpread: bank
// positions); grain A takes over grain B's values at the grain clock's wrap.
struct GrainSlot
{
    static constexpr std::size_t grainA = 0, grainB = 1, count = 2;
};

// Two random walks, each a value and the target it moves to (the target in
// the slot after its value), and a fixed random phase offset.
struct RandomWalkSlot
{
    static constexpr std::size_t firstValue = 0, firstTarget = 1, secondValue = 2, secondTarget = 3, phaseOffset = 4,
                                 count = 5;
};

struct EnvelopeSlot
{
    static constexpr std::size_t amp = 0, filter = 1, morph = 2, count = 3;
};

// The ladder's two coefficient sets: slot base + set number (0 or 1).
struct LadderSlot
{
    static constexpr std::size_t cutoffKey = 0, resonanceKey = 2; // in ladderCacheKeys
    static constexpr std::size_t poleGain = 0, feedbackGain = 2;  // in ladderCoefficients
    static constexpr std::size_t count = 4;
};

// One voice of the 32. A plain record: the processor keeps all of them by
// value and the engine's member functions drive them. Everything a note needs
// from its start to its last sample lives here, so starting a voice never
// allocates.
struct PadVoice
{
    static constexpr int maxUnison = 16;

    int note = -1;         // MIDI key, -1 = free
    float velocity = 0.0f; // 0..1
    float velocityToAmp = 0.0f;
    float velocityToFilter = 0.0f;
    float glideTime = 0.0f; // seconds, 0..2
    bool active = false;
    bool releasing = false;  // note-off received
    bool gate = false;       // the key (or pedal) still holds the note
    double age = 0.0;        // seconds since start
    double releaseAge = 0.0; // seconds since release began
    double noteFrequency = 440.0;
    double currentFrequency = 440.0; // glides toward targetFrequency
    double targetFrequency = 440.0;

    std::array<double, LayerPhaseSlot::count> layerPhases{}; // radians; slots named by LayerPhaseSlot
    std::array<double, maxUnison> oscPhases1{};              // radians, per unison copy
    std::array<double, maxUnison> phaseIncrements1{};        // radians per sample
    std::array<double, maxUnison> oscPhases2{};
    std::array<double, maxUnison> phaseIncrements2{};
    std::array<float, maxUnison> unisonOffsets{}; // -1..1 per copy
    // While no engine mode reads the oscillator pair (Full and Optimal) its
    // copies rest: per oscillator only the steps of an unspread copy are summed
    // (at the step the last update block set), and the spread and copy count in
    // force share them out over the copies when a mode reads the pair again.
    std::int64_t restingSamples = 0;                 // samples summed so far
    double restingStep1 = 0.0, restingStep2 = 0.0;   // an unspread copy's step, radians
    double restingTurns1 = 0.0, restingTurns2 = 0.0; // summed steps, radians
    double restingPulseSteps = 0.0;                  // pulse-width glide steps not yet taken (48 kHz ones)
    float restingSpread = 0.0f;                      // cents
    int restingCopies = 0;                           // 0 = no update block has set the steps yet

    juce::uint32 noiseSeed = 1; // the voice's own xorshift state, never 0

    std::array<double, AuxPhaseSlot::count> auxPhases{}; // layer motion phases (AuxPhaseSlot)
    std::array<float, AuxStateSlot::count> auxState{};   // one-pole states (AuxStateSlot)
    double auxPhase3 = 0.0;                              // texture-layer phase
    double auxPosition = 0.0;                            // grain position 0..1
    std::array<float, GrainSlot::count> auxRandom{};     // grain offsets (GrainSlot)
    std::array<float, GrainSlot::count> fluxSpread{};    // grain table positions (0.2, 0.7 after reset)
    std::array<float, RandomWalkSlot::count> randomWalks{};

    float pulseWidth = 0.5f;
    // The drive curves' normalisers as last worked out, and the drive they
    // are for (below 0: none yet).
    struct DriveNormalisers
    {
        float drive = -1.0f;
        float preInverse = 1.0f, postInverse = 1.0f;
    } driveNormalisers;
    float smoothedCutoff = 2000.0f; // Hz
    float smoothedResonance = 0.7f;
    float slowDrift = 0.0f, slowDriftTarget = 0.0f;

    // Per-voice variation drawn at start, scaled by the patch's voice variation.
    float detuneCents = 0.0f;
    float variationB = 0.0f; // cutoff factor 1 + variationB
    float attackScale = 1.0f, releaseScale = 1.0f;
    float variationC = 0.0f, variationD = 0.0f; // morph layer phase / level and aura rate offsets

    float brightnessFollower = 0.0f, auraFollower = 0.0f;
    float smoothedMorphEnvelope = 0.0f;
    std::array<float, EnvelopeSlot::count> envelopeLevels{}; // last amp, filter, morph values

    float level = 0.0f;      // smoothed amplitude, used for reclaim and stealing
    float onsetGain = 0.0f;  // onset ramp rising to 1
    float stealCarry = 0.0f; // last output of a stolen note, decayed into the new one
    float smoothedLayerSum = 0.0f;
    float dcInput = 0.0f, lastOutput = 0.0f; // DC blocker

    std::array<float, 4> ladderStages{};
    // Cutoff of set 0 and set 1, then resonance of set 0 and set 1; -1 = none yet.
    std::array<float, LadderSlot::count> ladderCacheKeys{-1.0f, -1.0f, -1.0f, -1.0f};
    // Pole gain of set 0 and set 1, then feedback gain of set 0 and set 1.
    std::array<float, LadderSlot::count> ladderCoefficients{};
    std::array<int, 2> ladderCountdowns{};
    std::array<float, 5> stageStates{}; // ripple and allpass stages; a restarted voice keeps them

    juce::ADSR ampEnvelope;
    juce::ADSR::Parameters ampParameters{0.1f, 0.1f, 1.0f, 0.1f};
    juce::ADSR filterEnvelope;
    juce::ADSR::Parameters filterParameters{0.1f, 0.1f, 1.0f, 0.1f};
    juce::ADSR morphEnvelope;
    juce::ADSR::Parameters morphParameters{0.1f, 0.1f, 1.0f, 0.1f};

    // The update block only stores new settings in these; each works out its
    // coefficients when it next processes a sample, so a filter the voice's
    // path does not use costs nothing (and is right when a mode change brings
    // it in).
    StateVariableFilter filterA, filterB;

    // Makes the voice free. Envelopes go idle at level 0 and keep their parameters.
    void reset();

    // Begins a note. The caller has stored the note's three envelope records in
    // ampParameters / filterParameters / morphParameters; every per-voice random
    // value is drawn from `random` in a fixed order, so a patch seed gives the same
    // voices on every build.
    void start (int noteNumber, float noteVelocity, double sampleRate, juce::Random& random, const PresetData& patch);

    // Note-off: every running envelope releases from its present level.
    void release();

    // Forgets the resting oscillators' summed steps.
    void clearRestingOscillators() noexcept;
};

// What a voice shows of its envelopes: the last amp, filter and morph envelope
// values and the brightness and aura followers, each held to 0..1.
std::array<float, 5> voiceDisplayLevels (const PadVoice& voice) noexcept;

} // namespace corvessa
