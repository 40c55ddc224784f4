#pragma once

#include "engine/EffectState.h"
#include "engine/PadVoice.h"
#include "processor/MatrixTables.h"
#include "processor/ParameterTable.h"
#include "processor/PresetData.h"
#include "processor/PresetFields.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

//==============================================================================
// The plug-in's processor: one per plug-in instance. It owns the parameters,
// the running patch, the voices, the effect state and the preset lists; the
// engine, preset and state code are member functions defined in the source
// file of their concern.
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
        performanceFull = 0,
        performanceOptimal = 1,
        performanceCpuSaver = 2,
        performanceUltraSaver = 3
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
    // Unit tests of the host state reach the current preset and the preset lists through this.
    friend struct HostStateTestAccess;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Parameters and matrix tables
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    static juce::StringArray getMatrixSourceNames();
    static juce::StringArray getMatrixTargetNames();
    static bool isMatrixTargetVisible (int index);
    static juce::String getMatrixSourceName (int index);
    static juce::String getMatrixTargetName (int index);
    static juce::String getMatrixTargetParameterID (int index);

    int getPerformanceMode() const;
    bool isCpuSaverPerformanceMode() const;
    bool isUltraSaverPerformanceMode() const;

    double getCurrentSampleRate() const noexcept { return currentSampleRate; }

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

    juce::AudioProcessorValueTreeState apvts;

private:
    //==============================================================================
    // Classic-engine refresh after a patch change (chorus, reverb, voice filters)
    void syncTambrelEngineFromPad();

    //==============================================================================
    // Engine entry points called by the audio callback
    void panicPadVoices();
    void startPadVoice (int key, float velocity);
    void releasePadVoice (int key);
    void renderPadVoices (juce::AudioBuffer<float>& buffer);
    void processPadEffects (juce::AudioBuffer<float>& buffer);
    void publishEnvelopeTelemetry();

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

    // Unit tests reach the running patch and its hand-over state through this.
    friend struct PatchTestAccess;

    //==============================================================================
    // Preset library entry points used at construction
    void loadPresetFavouritesFromDisk();
    void reloadUserPresetsFromDisk();
    void ensureFactoryPresetsBuilt();

    //==============================================================================
    // Cached parameter pointers, resolved once at construction.
    std::atomic<float>* outputParameter = nullptr;
    std::atomic<float>* tambrelModeParameter = nullptr;
    std::atomic<float>* performanceModeParameter = nullptr;
    std::atomic<float>* cpuSaverParameter = nullptr;

    //==============================================================================
    // Preset identity and lists
    int generatedNameCounter = 1;
    int currentPresetIndex = -1;
    bool currentPresetIsFactory = true;
    juce::String currentPresetName { "Ethereal Horizons" };
    juce::String currentPresetCategory { "All Presets" };

    //==============================================================================
    // Running patch
    double currentSampleRate = 44100.0;
    PresetData currentPad;
    std::atomic<bool> patchResetPending { false };
    juce::int64 pendingSeed = 1;

    std::vector<PresetData> factoryPresets;
    std::vector<PresetData> userPresets;
    juce::StringArray favourites;

    //==============================================================================
    // Voices and note state
    std::array<PadVoice, numVoices> voices;

    static constexpr int envelopeTelemetryWords = 11;
    std::array<std::array<std::atomic<juce::int32>, envelopeTelemetryWords>, numVoices> envelopeTelemetry;
    std::array<std::atomic<float>, 3> lfoPhaseTelemetry {};
    std::array<std::atomic<float>, 3> randomSourceTelemetry {};

    std::array<int, numMidiKeys> heldNoteCounts {};
    std::array<bool, numMidiKeys> sustainedNotes {};
    bool sustainPedalDown = false;
    double lastNoteFrequency = 0.0;
    juce::Random engineRandom;
    float smoothedPatchGain = 0.78f;
    float lastOutputGain = 1.0f;

    //==============================================================================
    // Effects
    juce::dsp::Chorus<float> chorus;
    corvessa::EnsembleState ensemble;
    corvessa::DimensionState dimension;
    corvessa::SparkleGlowState sparkleGlow;
    std::array<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, 2> delayLines {
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> (192000),
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> (192000)
    };
    corvessa::DelayState delayState;
    juce::Reverb reverb;
    juce::Reverb::Parameters reverbParameters { 0.5f, 0.5f, 0.33f, 0.4f, 1.0f, 0.0f };
    juce::AudioBuffer<float> effectScratch;
    corvessa::PreReverbState preReverb;

    //==============================================================================
    // Modulation sources
    std::array<double, 3> lfoPhases {};
    std::array<float, 3> lfoOutputs {};
    double driftPhase = 0.0;
    corvessa::SparklePingState sparklePings;
    std::array<float, 2> slewState {};

    juce::uint32 noiseState = 0x2468ACE1u;
    juce::uint32 pingState = 0x13579BDFu;
    std::array<juce::uint32, 3> randomSourceStates { 0x1F2E3D4Cu, 0x5A697887u, 0x1234ABCDu };
    std::array<float, 3> pinkState {};
    std::array<float, 3> randomSourceValues {};
    std::array<float, 3> randomSourceTargets {};
    std::array<float, 2> saturationLow {};
    std::array<float, 2> saturationMid {};

    //==============================================================================
    // Classic switch, mute and fade, master stage
    bool classicSwitchSeen = false;
    bool lastClassicSwitch = false;
    int muteCountdown = 0;
    float fadeGain = 1.0f;
    int effectiveUnisonCount = 4;
    float engineRamp = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvessaAudioProcessor)
};
