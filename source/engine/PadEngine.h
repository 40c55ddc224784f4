#pragma once

#include "engine/EngineRate.h"
#include "engine/PerformanceMode.h"
#include "engine/Telemetry.h"
#include "engine/dsp/EngineKernels.h"
#include "engine/dsp/FilterKernels.h"
#include "engine/dsp/LayerKernels.h"
#include "engine/dsp/PitchKernels.h"
#include "engine/dsp/SourceKernels.h"
#include "engine/dsp/TailKernels.h"
#include "engine/dsp/UnisonKernels.h"
#include "engine/modulation/MacroFrame.h"
#include "engine/modulation/Modulation.h"
#include "engine/voice/Noise.h"
#include "engine/voice/PadVoice.h"
#include "engine/voice/VoiceRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace corvessa
{

struct EffectVoiceSources;
struct WaitingOscillatorPair;

// Multiplies every channel from `start` on by a linear ramp that starts at
// `from` and moves by `step` per sample.
void applyRamp (juce::AudioBuffer<float>& buffer, int start, int length, float from, float step);

//==============================================================================
// The sound engine: the 32 voices, the note state, the modulation sources, the
// noise and random generators, the switch mute and fade, and the telemetry the
// editor reads. It is handed what it reads (the running patch, the parameters
// it follows, the sample rate) and knows nothing of the plug-in around it; a
// parameter pointer left null falls back to the patch.
class PadEngine
{
public:
    static constexpr int numVoices = 32;
    static constexpr int numMidiKeys = 128;
    static constexpr int maxRepeatsPerKey = 64;

    // What the engine reads and never writes. The patch is owned by the caller
    // and must outlive the engine.
    struct Inputs
    {
        const PresetData& patch;
        MacroParameterPointers macroParameters{};
        const std::atomic<float>* performanceModeParameter = nullptr;
        const std::atomic<float>* cpuSaverParameter = nullptr;
    };

    explicit PadEngine (const Inputs& inputs);

    //==============================================================================
    // Host operations. prepare sets the rate and starts the engine from rest with
    // the random generator seeded by `seed`; release drops every voice and rests
    // the sources.
    void prepare (double sampleRate, int maximumBlockSize, juce::int64 seed);
    void release();
    double getSampleRate() const noexcept { return currentSampleRate; }

    int getPerformanceMode() const noexcept;
    SimdLevel getSimdLevel() const noexcept { return unisonKernels.level; }
    const FilterKernels& getFilterSectionKernels() const noexcept { return filterKernels; }
    const LayerKernels& getLayerKernels() const noexcept { return layerKernels; }
    const TailKernels& getTailKernels() const noexcept { return tailKernels; }
    const EngineKernels& getEngineKernels() const noexcept { return engineKernels; }
    const UnisonKernels& getUnisonCopyKernels() const noexcept { return unisonKernels; }

    //==============================================================================
    // Notes and rendering
    void handleNoteEvent (const juce::MidiMessage& message, bool startVoices);
    void panicPadVoices();
    void startPadVoice (int key, float velocity);
    void releasePadVoice (int key);
    void renderPadVoices (juce::AudioBuffer<float>& buffer);
    void setRandomSeed (juce::int64 seed) { engineRandom.setSeed (seed); }

    // The voices' part of a new patch: filters and pitch increments.
    void syncTambrelEngineFromPad();

    // The voice filters' type (from the filter mode and model), cutoff and
    // resonance from the patch. Runs with the refresh above, right after the
    // classic switch, and in any block whose filter settings differ from the
    // ones it last applied. With glide, the type is set at once and the new
    // cutoff and resonance reach the voices through saverFilterGlide.
    void syncVoiceFiltersFromPad (bool glide = false);

    // Gives every voice's two filters the cutoff and resonance.
    void setVoiceFilters (float cutoff, float resonance);

    // Voice allocation: phase increments of one voice's 16 + 16 unison copies.
    void updateVoicePhaseDelta (PadVoice& voice);

    //==============================================================================
    // The block's steps around the rendering, in the callback's order: the
    // classic switch (true when it changed, and the caller then panics and
    // calls beginClassicSwitchMute), the settings that switch rather than glide,
    // the voice filters, then after the effects the mute and fade-in, the cut
    // tail and the telemetry.
    bool followClassicSwitch (bool classic) noexcept;
    void beginClassicSwitchMute();
    void followVoiceSwitches();
    void followVoiceFilters();
    void applyMuteAndFade (juce::AudioBuffer<float>& buffer);
    void addCutTail (juce::AudioBuffer<float>& buffer);
    void publishBlockTelemetry();

    // What was last output starts dying away from where it stood (a new patch,
    // the host's bypass).
    void cutOffSound() noexcept { cutTail = lastOutputSamples; }

    // Back from the host's bypass: the released voices dropped, the master
    // stage and the switch mute and fade from silence.
    void resumeAfterBypass();

    float getCutTailDecay() const noexcept;

    //==============================================================================
    // The two oscillator kinds: one sample of oscillator 1 or 2 summed over the
    // voice's unison copies. The two unnamed floats are unused by both.
    float renderClassicTambrelOscillator (PadVoice& voice, bool second, float, float, float pulseMod);
    float renderTambrelOscillator (PadVoice& voice, bool second, float, float, float brightness, float warmthTone,
                                   float morphFlux, float pulseMod);
    // Both shaped oscillators of a voice, each where `read1` / `read2` asks
    // for it (0 for one not read): o1 and o2 as renderTambrelOscillator gives
    // them, their copies side by side in one pass where the shapes allow.
    // With `waiting`, such a pass is left there instead (o1 and o2 are then
    // 0) and true is returned.
    bool renderTambrelPair (PadVoice& voice, bool read1, bool read2, float brightness, float warmthTone,
                            float morphFlux, float pulseMod, float& o1, float& o2, WaitingOscillatorPair* waiting);

    // Voice rendering: renderPadVoices builds a VoiceRenderCall once per call;
    // every active voice then runs, per sample, its modulation, glide and
    // update block and its signal chain. renderVoiceSample runs the whole
    // sample and returns what the voice adds to each output side;
    // beginVoiceSample stops before the last stage and leaves its inputs in
    // `parts`, with the aura's and glow's reads waiting there
    // (readWaitingLayers, then finishVoiceSample). `sounding` is set when the
    // voice is audible.
    float renderVoiceSample (PadVoice& voice, VoiceRenderCall& call, const SharedModulation& shared, int sampleIndex,
                             bool& sounding);
    void beginVoiceSample (PadVoice& voice, VoiceRenderCall& call, const SharedModulation& shared, int sampleIndex,
                           bool& sounding, VoiceSampleParts& parts);

    //==============================================================================
    // Macro frame: the shaped, morph-pulled macros and their derived control
    // values, built once per render call and once per note-on.
    MacroFrame buildMacroFrame() const;

    // Modulation: the per-call route lists and settings, then one step of the
    // LFOs, drift and random sources per sample (voices step with
    // stepVoiceModulation). Publishes the RND telemetry.
    ModulationCall beginModulationCall (const MacroFrame& frame, int performanceMode, bool anyLayerEnabled,
                                        const MatrixRouteAmounts* heardRouteAmounts = nullptr) const;
    SharedModulation stepModulationSources (ModulationCall& call, const MacroFrame& frame, int sampleIndex);

    // Noise generators: shared white and pink voice noise from noiseState;
    // a panic reseeds all five generator states, prepare the three RND ones.
    // Inline: every voice draws them each sample, in the begin pass's loop.
    float getNextWhiteNoiseSample() noexcept { return nextBipolar (noiseState); }
    float getNextPinkNoiseSample() noexcept { return nextPinkNoise (noiseState, pinkState); }
    void reseedNoiseGenerators();
    void reseedRandomSources();

    // Puts the five generator states where `seeds` says and the pink filter
    // at rest: two engines so seeded render alike. restRandomSources also
    // brings the random sources' values and targets back to 0.
    void setGeneratorSeeds (const GeneratorSeeds& seeds) noexcept;
    void restRandomSources() noexcept;

    //==============================================================================
    // Telemetry: written at the end of each block, read by the editor.
    void publishEnvelopeTelemetry();
    void publishStoppedEngineTelemetry(); // voices idle, random sources 0, outside any block
    EnvelopeTelemetrySnapshot getEnvelopeTelemetrySnapshot() const;
    LfoPhaseSnapshot getLfoPhaseSnapshot() const;
    std::array<float, 3> getRandomSourceSnapshot() const;
    const EnvelopeTelemetryWords& getEnvelopeTelemetry() const noexcept { return envelopeTelemetry; }

    // The stores themselves, for a reader's tests to publish into.
    EnvelopeTelemetryWords& getEnvelopeTelemetry() noexcept { return envelopeTelemetry; }
    std::array<std::atomic<float>, 3>& getLfoPhaseTelemetry() noexcept { return lfoPhaseTelemetry; }
    std::array<std::atomic<float>, 3>& getRandomSourceTelemetry() noexcept { return randomSourceTelemetry; }

    //==============================================================================
    // State the effects and the tests read.
    const std::array<PadVoice, numVoices>& getVoices() const noexcept { return voices; }
    std::array<PadVoice, numVoices>& getVoices() noexcept { return voices; }
    const std::array<double, 3>& getLfoPhases() const noexcept { return lfoPhases; }
    void setLfoPhases (const std::array<double, 3>& phases) noexcept { lfoPhases = phases; }
    const std::array<float, 3>& getRandomSourceValues() const noexcept { return randomSourceValues; }
    const std::array<float, 3>& getRandomSourceTargets() const noexcept { return randomSourceTargets; }
    const std::array<float, 3>& getPinkNoiseState() const noexcept { return pinkState; }
    GeneratorSeeds getGeneratorStates() const noexcept { return {noiseState, pingState, randomSourceStates}; }
    double getDriftPhase() const noexcept { return driftPhase; }
    int getHeldNoteCount (int key) const noexcept { return heldNoteCounts[(size_t) key]; }
    double getLastNoteFrequency() const noexcept { return lastNoteFrequency; }
    void setLastNoteFrequency (double frequency) noexcept { lastNoteFrequency = frequency; }
    int getEffectiveUnisonCount() const noexcept { return effectiveUnisonCount; }
    void setEffectiveUnisonCount (int count) noexcept { effectiveUnisonCount = count; }
    float getSmoothedPatchGain() const noexcept { return smoothedPatchGain; }
    SparklePing& getSparklePings() noexcept { return sparklePings; }

    // The sparkle and glow stage draws its noise from the pings' generator.
    juce::uint32& getPingState() noexcept { return pingState; }

    // The voices' maxima the effects' matrix routes read.
    EffectVoiceSources getEffectVoiceSources() const noexcept;

    // The envelope display levels of a voice (amp, filter, morph, brightness,
    // aura), each 0..1.
    static std::array<float, 5> getVoiceDisplayLevels (const PadVoice& voice);

private:
    // The resets prepare, release and panic share.
    void resetNoteState() noexcept;
    void resetSwitchMuteAndFade() noexcept;

    // The chain both voice renderers run (defined and used in VoiceChain.cpp only).
    inline void runVoiceChain (PadVoice& voice, VoiceRenderCall& call, const SharedModulation& shared, int sampleIndex,
                               bool& sounding, VoiceSampleParts& parts, bool readLater);

    //==============================================================================
    // What the engine reads
    const PresetData& currentPad;
    const MacroParameterPointers macroParameters;
    const std::atomic<float>* const performanceModeParameter;
    const std::atomic<float>* const cpuSaverParameter;

    double currentSampleRate = 44100.0;
    // 48 kHz samples per sample at the current rate (1 at 48 kHz): the engine's
    // per-sample steps are scaled by it so that they take the same time at any rate.
    double rateRatio = tuningSamplesPerSample (44100.0);
    float pulseWidthStep = stepForRate (0.0025f, rateRatio); // the pulse width's glide per copy

    //==============================================================================
    // Voices and note state
    std::array<PadVoice, numVoices> voices;

    // Telemetry for the editor: written by the audio thread, read by the
    // editor's timers without a lock (every word a relaxed atomic).
    EnvelopeTelemetryWords envelopeTelemetry;
    std::array<std::atomic<float>, 3> lfoPhaseTelemetry{};
    std::array<std::atomic<float>, 3> randomSourceTelemetry{};

    std::array<int, numMidiKeys> heldNoteCounts{};
    std::array<bool, numMidiKeys> sustainedNotes{};
    bool sustainPedalDown = false;
    double lastNoteFrequency = 0.0;
    juce::Random engineRandom;
    float smoothedPatchGain = 0.78f;
    // The engine mixes the voices hear, gliding to the patch's; below 0 after a
    // panic or prepare (the next call starts on the patch's).
    std::array<float, 3> glidedEngineMixes{-1.0f, -1.0f, -1.0f};
    float glidedDriveAmount = -1.0f; // the filter drive amount the voices hear, likewise
    // The matrix route amounts the voices hear, likewise; taken from the patch
    // by the next call while routeAmountsFresh.
    MatrixRouteAmounts glidedRouteAmounts{};
    bool routeAmountsFresh = true;

    //==============================================================================
    // Modulation sources
    std::array<double, 3> lfoPhases{};
    std::array<float, 3> lfoOutputs{};
    double driftPhase = 0.0;
    SparklePing sparklePings;         // the renderer's sparkle pings
    std::array<float, 2> slewState{}; // last left and right output of the master stage
    SwitchFade switchFade;            // joins the sound across a switched setting
    static constexpr double switchFadeSeconds = 0.004;

    juce::uint32 noiseState = noiseSeedConstant;
    juce::uint32 pingState = pingSeedConstant;
    std::array<juce::uint32, 3> randomSourceStates = randomSourceSeedConstants;
    std::array<float, 3> pinkState{};
    std::array<float, 3> randomSourceValues{};
    std::array<float, 3> randomSourceTargets{};

    //==============================================================================
    // Classic switch, mute and fade
    bool classicSwitchSeen = false;
    bool lastClassicSwitch = false;
    int muteCountdown = 0;
    // The last sample of each of the first channels as the host got it; the
    // classic switch's mute starts from there and dies away within a few
    // milliseconds instead of cutting a sounding chord dead.
    static constexpr size_t numMuteTailChannels = 8;
    std::array<float, numMuteTailChannels> lastOutputSamples{};
    std::array<float, numMuteTailChannels> muteTail{};
    // What a new patch cut off: it dies away from the last output, added to the new sound.
    std::array<float, numMuteTailChannels> cutTail{};
    float fadeGain = 1.0f;
    int effectiveUnisonCount = 4;
    // The unison copies' wide arithmetic, chosen for this engine once.
    const UnisonKernels& unisonKernels = getUnisonKernels (chooseSimdLevelForEngine());
    // The voices' filter sections side by side, at the same level.
    const FilterKernels& filterKernels = getFilterKernels (unisonKernels.level);
    // The voices' layers read side by side at the same level.
    const LayerKernels& layerKernels = corvessa::getLayerKernels (unisonKernels.level);
    // The voices one render call runs, and their side-by-side state.
    std::unique_ptr<RunningVoices> runningVoices = std::make_unique<RunningVoices>();
    // The voices' tail sines side by side, at the same level.
    const TailKernels& tailKernels = corvessa::getTailKernels (unisonKernels.level);
    // The global modulation sources' powers of the samples ahead, at the same level.
    const SourceKernels& sourceKernels = corvessa::getSourceKernels (unisonKernels.level);
    // The voices' engines mixed side by side, at the same level.
    const EngineKernels& engineKernels = corvessa::getEngineKernels (unisonKernels.level);
    // The update block's copy increments, at the same level.
    const PitchKernels& pitchKernels = corvessa::getPitchKernels (unisonKernels.level);
    // Each shaped oscillator's wave and the shape and controls it was made
    // from: every voice reads the call's frame, so the weights and the
    // square's offset sine are worked out once a call, not once a voice and
    // sample.
    struct ShapedWaveMemo
    {
        int index = -1;
        float a = 0.0f, b = 0.0f, c = 0.0f;
        ShapedWave wave;
    };
    std::array<ShapedWaveMemo, 2> shapedWaveMemos;
    float engineRamp = 1.0f;

    // The filter settings the voice filters were last given.
    struct VoiceFilterSettings
    {
        int mode = -1, model = -1;
        float cutoff = 0.0f, resonance = 0.0f;

        static VoiceFilterSettings of (const PresetData& patch) noexcept
        {
            return {patch.filterMode, patch.filterModel, patch.cutoff, patch.resonance};
        }

        bool operator== (const VoiceFilterSettings& other) const noexcept
        {
            return mode == other.mode && model == other.model && cutoff == other.cutoff && resonance == other.resonance;
        }

        bool operator!= (const VoiceFilterSettings& other) const noexcept { return !(*this == other); }
    };
    VoiceFilterSettings appliedVoiceFilters;
    // The savers' way to a new cutoff and resonance (renderPadVoices runs it).
    SaverFilterGlide saverFilterGlide;

    // The settings that switch the voices' sound at once rather than glide:
    // engine modes, filter types and stages, the unison count and the
    // performance mode. A change starts the switch fade.
    using VoiceSwitches = std::array<int, 12>;
    VoiceSwitches voiceSwitchesOf (const PresetData& patch) const noexcept;
    VoiceSwitches appliedVoiceSwitches{};
    bool voiceSwitchesSeen = false;

    JUCE_DECLARE_NON_COPYABLE (PadEngine)
};

} // namespace corvessa
