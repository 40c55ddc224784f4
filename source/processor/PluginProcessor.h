#pragma once

#include "engine/EffectMath.h"
#include "engine/PerformanceMode.h"
#include "engine/Telemetry.h"
#include "engine/dsp/SimdLevel.h"
#include "engine/effects/EffectsChain.h"
#include "engine/modulation/MacroFrame.h"
#include "engine/modulation/ModulationEstimate.h"
#include "presets/PresetLibrary.h"
#include "processor/EffectFrame.h"
#include "processor/MatrixTables.h"
#include "processor/ParameterLayout.h"
#include "processor/ParameterTable.h"
#include "processor/PresetData.h"
#include "processor/PresetFields.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace corvessa
{
class PadEngine;
struct PadVoice;
struct VoiceRenderCall;
struct SharedModulation;
struct VoiceSampleParts;
struct ModulationCall;
} // namespace corvessa

//==============================================================================
// The plug-in's processor: one per plug-in instance. It owns the parameters,
// the running patch, the sound engine, the effect state and the preset lists;
// the engine's entry points are kept here under their names as forwarders, and
// the preset and state code are member functions defined in the source file of
// their concern.
class CorvessaAudioProcessor : public juce::AudioProcessor
{
public:
    using PresetData = corvessa::PresetData;
    using PadVoice = corvessa::PadVoice;

    static constexpr int numVoices = 32;
    static constexpr int numMidiKeys = 128;
    static constexpr int maxRepeatsPerKey = 64;

    enum PerformanceMode
    {
        performanceFull = corvessa::performanceFull,
        performanceOptimal = corvessa::performanceOptimal,
        performanceCpuSaver = corvessa::performanceCpuSaver,
        performanceUltraSaver = corvessa::performanceUltraSaver
    };

    CorvessaAudioProcessor();
    ~CorvessaAudioProcessor() override;

    //==============================================================================
    // Host operations
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    // The host's bypass: silence out, only the note state kept (see the definition).
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Parameters and matrix tables
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        return corvessa::createParameterLayout();
    }

    static juce::StringArray getMatrixSourceNames() { return corvessa::getMatrixSourceNames(); }
    static juce::StringArray getMatrixTargetNames() { return corvessa::getMatrixTargetNames(); }
    static bool isMatrixTargetVisible (int index) { return corvessa::isMatrixTargetVisible (index); }
    static juce::String getMatrixSourceName (int index) { return corvessa::getMatrixSourceName (index); }
    static juce::String getMatrixTargetName (int index) { return corvessa::getMatrixTargetName (index); }
    static juce::String getMatrixTargetParameterID (int index) { return corvessa::getMatrixTargetParameterID (index); }

    int getPerformanceMode() const;
    // The instruction set the unison copies run in (chosen at construction).
    corvessa::SimdLevel getSimdLevel() const noexcept;
    bool isCpuSaverPerformanceMode() const;
    bool isUltraSaverPerformanceMode() const;

    double getCurrentSampleRate() const noexcept { return currentSampleRate; }

    // The sound engine: voices, note state, modulation sources, telemetry.
    corvessa::PadEngine& getEngine() noexcept { return *engine; }
    const corvessa::PadEngine& getEngine() const noexcept { return *engine; }

    // The patch the audio thread plays: the parameters as of its last block.
    const PresetData& getRunningPatch() const noexcept { return currentPad; }

    // Silences everything at once: every voice cut, the note state, the
    // modulation sources and the effect tails back to their start.
    void panicPadVoices();

    // Sizes of the effect delay buffers as last prepared or released, for checks.
    struct EffectBufferSizes
    {
        size_t ensembleL = 0, ensembleR = 0, dimensionA = 0, dimensionB = 0, preDelayL = 0, preDelayR = 0;
    };
    EffectBufferSizes getEffectBufferSizes() const noexcept;

    //==============================================================================
    // Patch model: install, capture, XML form, parameter helpers
    void applyPresetData (const PresetData& preset);
    PresetData captureCurrentPresetData() const;
    juce::ValueTree presetDataToValueTree (const PresetData& preset) const;
    PresetData valueTreeToPresetData (const juce::ValueTree& tree) const;

    float getFloatParameter (const juce::String& id, float fallback) const;
    bool getBoolParameter (const juce::String& id, bool fallback) const;
    void setFloatParameter (const juce::String& id, float value);
    void setBoolParameter (const juce::String& id, bool value);

    //==============================================================================
    // Preset library (message thread). One combined list: the factory presets
    // (indices 0..F-1), then the user presets; -1 names no entry. Filters are
    // "All Presets", "All Pads", "Favourites", "User" or a category. Nothing
    // here notifies the editor: it queries again after every action.
    juce::File getUserPresetDirectory() const;
    bool saveCurrentPresetToFile (const juce::File& file, const juce::String& name, const juce::String& category);
    bool loadUserPresetFromFile (const juce::File& file);

    juce::File getPresetFavouritesFile() const;
    bool savePresetFavouritesToDisk() const; // false when the file could not be written
    juce::String makePresetFavouriteId (const juce::String& name, bool isFactory) const;
    bool isPresetFavourite (const juce::String& name, bool isFactory) const;
    bool isCurrentPresetFavourite() const;
    bool toggleCurrentPresetFavourite();

    int getBuiltInFactoryPresetCount() const;
    PresetData getPresetData (int index) const;
    juce::StringArray getFactoryCategories() const;
    juce::StringArray getFactoryPresetNames (const juce::String& filter) const;
    int findFactoryPresetIndex (const juce::String& filter, const juce::String& name) const;

    // The preset behind entry `entry` of getFactoryPresetNames (filter): its
    // combined index, or -1 outside the list. The way from a list row to its
    // preset; unlike a look-up by name it stays right when names repeat.
    int getPresetListEntryIndex (const juce::String& filter, int entry) const;

    void loadFactoryPreset (int index);

    juce::String getCurrentPresetName() const;
    juce::String getCurrentPresetCategory() const;
    bool isCurrentPresetFactory() const;
    // The running preset's combined index, or -1 for a patch that stands in
    // no list (a generated one). Tells apart presets that share a name.
    int getCurrentPresetIndex() const;
    // Counts the host's state restores: an open editor that sees it move shows
    // the restored preset (a restore may come from any thread).
    int getHostStateRestoreCount() const noexcept { return hostStateRestores.load (std::memory_order_acquire); }

    juce::AudioProcessorValueTreeState apvts;

    //==============================================================================
    // Editor queries (message thread): how strongly a parameter is being
    // modulated right now, -0.85..0.85, for the knobs' live modulation arcs.
    float getModulationLedAmountForParameter (const juce::String& parameterId) const;
    // The same from the matrix routes alone (the LED amount adds the cutoff's
    // own envelope and motion).
    float getMatrixModulationAmountForParameter (const juce::String& parameterId) const;

    // Copies of what the audio thread published at the end of its last block:
    // the voices' envelope rows for the envelope graphs, the LFO phases for the
    // LFO page. Lock-free; a copy taken during a block may mix two blocks.
    using EnvelopeTelemetrySnapshot = corvessa::EnvelopeTelemetrySnapshot;
    using LfoPhaseSnapshot = corvessa::LfoPhaseSnapshot;
    EnvelopeTelemetrySnapshot getEnvelopeTelemetrySnapshot() const;
    LfoPhaseSnapshot getLfoPhaseSnapshot() const;

private:
    //==============================================================================
    // Classic-engine refresh after a patch change (chorus, reverb, voice filters)
    void syncTambrelEngineFromPad();

    // The voice filters' type (from the filter mode and model), cutoff and
    // resonance from the patch. Runs with the refresh above, right after the
    // classic switch, and in any block whose filter settings differ from the
    // ones it last applied. With glide, the type is set at once and the new
    // cutoff and resonance reach the voices through saverFilterGlide.
    void syncVoiceFiltersFromPad (bool glide = false);

    // Gives every voice's two filters the cutoff and resonance.
    void setVoiceFilters (float cutoff, float resonance);

    //==============================================================================
    // The audio callback's parts: one MIDI event's note bookkeeping (starting a
    // voice only with startVoices), the return from the host's bypass, and the
    // dying tail of a sound that was cut off (it also notes the last output).
    void handleNoteEvent (const juce::MidiMessage& message, bool startVoices);
    void resumeAfterBypass();

    // The callback's named steps: a patch handed over by the message thread
    // (the seed, a panic and the cut tail), the classic switch (a panic and a
    // short mute), the voices rendered up to each MIDI event in turn, and the
    // output level's glide.
    void takePendingPatch();
    void followClassicSwitch();
    void renderVoicesBetweenEvents (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
    void applyOutputGain (juce::AudioBuffer<float>& buffer);
    float getCutTailDecay() const noexcept;
    void addCutTail (juce::AudioBuffer<float>& buffer);

    //==============================================================================
    // Engine entry points called by the audio callback
    void startPadVoice (int key, float velocity);
    void releasePadVoice (int key);
    void renderPadVoices (juce::AudioBuffer<float>& buffer);
    void processPadEffects (juce::AudioBuffer<float>& buffer);
    void publishEnvelopeTelemetry();
    void publishStoppedEngineTelemetry(); // voices idle, random sources 0, outside any block

    // Voice allocation: phase increments of one voice's 16 + 16 unison copies.
    void updateVoicePhaseDelta (PadVoice& voice);

    // The two oscillator kinds: one sample of oscillator 1 or 2 summed over the
    // voice's unison copies. The two unnamed floats are unused by both.
    float renderClassicTambrelOscillator (PadVoice& voice, bool second, float, float, float pulseMod);
    float renderTambrelOscillator (PadVoice& voice, bool second, float, float, float brightness, float warmthTone,
                                   float morphFlux, float pulseMod);

    // Voice rendering: renderPadVoices builds a corvessa::VoiceRenderCall once
    // per call; every active voice then runs, per sample, its modulation,
    // glide and update block and its signal chain. renderVoiceSample runs the
    // whole sample and returns what the voice adds to each output side;
    // beginVoiceSample stops before the last stage and leaves its inputs in
    // `parts`, with the aura's and glow's reads waiting there
    // (corvessa::readWaitingLayers, then corvessa::finishVoiceSample).
    // `sounding` is set when the voice is audible.
    float renderVoiceSample (PadVoice& voice, corvessa::VoiceRenderCall& call, const corvessa::SharedModulation& shared,
                             int sampleIndex, bool& sounding);
    void beginVoiceSample (PadVoice& voice, corvessa::VoiceRenderCall& call, const corvessa::SharedModulation& shared,
                           int sampleIndex, bool& sounding, corvessa::VoiceSampleParts& parts);
    //==============================================================================
    // Macro frame: the shaped, morph-pulled macros and their derived control
    // values, built once per render call and once per note-on.
    corvessa::MacroFrame buildMacroFrame() const;

    // Modulation: the per-call route lists and settings, then one step of the
    // LFOs, drift and random sources per sample (voices step with
    // corvessa::stepVoiceModulation). Publishes the RND telemetry.
    corvessa::ModulationCall
    beginModulationCall (const corvessa::MacroFrame& frame, int performanceMode, bool anyLayerEnabled,
                         const std::array<float, corvessa::numMatrixRoutes>* heardRouteAmounts = nullptr) const;
    corvessa::SharedModulation stepModulationSources (corvessa::ModulationCall& call, const corvessa::MacroFrame& frame,
                                                      int sampleIndex);

    // Noise generators: shared white and pink voice noise from noiseState;
    // a panic reseeds all five generator states, prepare the three RND ones.
    float getNextWhiteNoiseSample() noexcept;
    float getNextPinkNoiseSample() noexcept;
    void reseedNoiseGenerators();
    void reseedRandomSources();

    // Patch sync: copies the parameters into the running patch every block
    void syncParametersToCurrentPad();

    // Reads every patch parameter into a record the way the sync does (the
    // capture shares it); allocation-free, no look-ups by identifier.
    void readPatchParameters (PresetData& patch) const noexcept;

    // One binding per patch field, in field-table order, resolved once at
    // construction (empty for name, category and seed).
    struct PatchParameterBinding
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* value = nullptr;
        corvessa::ParameterBounds bounds;
    };
    using PatchParameterBindings = std::array<PatchParameterBinding, corvessa::numPresetFields>;
    static PatchParameterBindings bindPatchParameters (juce::AudioProcessorValueTreeState& state);
    const PatchParameterBindings patchParameterBindings = bindPatchParameters (apvts);

    //==============================================================================
    // Installs a list entry and records it as the current preset, all under the
    // callback lock, so a host saving its state never sees a half-made change.
    void installPresetListEntry (const PresetData& patch, int index, bool isFactory);

    //==============================================================================
    // Preset library entry points used at construction
    void loadPresetFavouritesFromDisk();
    void reloadUserPresetsFromDisk();
    // Builds the 280 generated factory presets on first use; a cache, hence const.
    void ensureFactoryPresetsBuilt() const;

public:
    // New patches for the INSPIRE and EVOLVE buttons: each only builds the patch
    // (the caller installs it with applyPresetData) and numbers its name from
    // generatedNameCounter, which both share. Message thread only.
    PresetData createRandomPadPreset (const juce::String& category);
    PresetData evolveCurrentPadPreset();

    // The library behind the preset operations above (message thread). The
    // host's state restore reads its user list under the callback lock: a
    // caller that changes the list holds that lock, as the operations above do.
    corvessa::PresetLibrary& getPresetLibrary() noexcept { return presetLibrary; }
    const corvessa::PresetLibrary& getPresetLibrary() const noexcept { return presetLibrary; }

private:
    //==============================================================================
    // Cached parameter pointers, resolved once at construction.
    std::atomic<float>* outputParameter = nullptr;
    std::atomic<float>* tambrelModeParameter = nullptr;
    std::atomic<float>* performanceModeParameter = nullptr;
    std::atomic<float>* cpuSaverParameter = nullptr;
    // The macro frame's fourteen parameters (apvts is built before this).
    corvessa::MacroParameterPointers macroParameters = corvessa::MacroParameterPointers::resolve (apvts);

    //==============================================================================
    // The current preset: the preset bar's idea of what is playing
    int currentPresetIndex = -1;
    bool currentPresetIsFactory = true;
    juce::String currentPresetName{"Ethereal Horizons"};
    juce::String currentPresetCategory{"All Presets"};

    //==============================================================================
    // Running patch
    double currentSampleRate = 44100.0;
    PresetData currentPad;
    std::atomic<bool> patchResetPending{false};
    std::atomic<int> hostStateRestores{0};
    juce::int64 pendingSeed = 1;

    // Factory list, user presets and favourites. The user list changes on the
    // message thread under the callback lock (a host restore reads it from its own thread).
    corvessa::PresetLibrary presetLibrary;

    //==============================================================================
    // The sound engine, reading currentPad and the parameters above.
    std::unique_ptr<corvessa::PadEngine> engine;

    // What the editor's modulation estimate reads, resolved once (after apvts).
    const corvessa::ModulationEstimateParameters modulationEstimateParameters =
        corvessa::ModulationEstimateParameters::resolve (apvts);

    float lastOutputGain = 1.0f;

    //==============================================================================
    // Effects: the chain runs once per block on the rendered voices, with the
    // frame built from the parameters, the patch, the modulation sources and
    // the voices (EffectFrame.cpp).

    // Puts every effect back to its starting state (tails, delay lines, reverb,
    // smoothers) without resizing anything; the panic and prepare call it.
    void resetEffectState();

    static corvessa::EffectParameterPointers resolveEffectParameters (juce::AudioProcessorValueTreeState& state);

    corvessa::EffectParameterPointers effectParameters = resolveEffectParameters (apvts);
    corvessa::EffectsChain effects;

    bool bypassed = false; // the last block was the host's bypass

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvessaAudioProcessor)
};
