#include "PluginProcessor.h"

#include "engine/MorphBank.h"
#include "engine/Noise.h"

#include <cmath>

CorvessaAudioProcessor::CorvessaAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout())
{
    outputParameter = apvts.getRawParameterValue ("output");
    tambrelModeParameter = apvts.getRawParameterValue ("tambrelMode");
    performanceModeParameter = apvts.getRawParameterValue ("performanceMode");
    cpuSaverParameter = apvts.getRawParameterValue ("cpuSaver");

    // The morph wavetable bank is built here, never on the audio thread.
    corvessa::ensureMorphBankBuilt();

    loadPresetFavouritesFromDisk();
    reloadUserPresetsFromDisk();
    ensureFactoryPresetsBuilt();

    const auto& factoryPresets = presetLibrary.getFactoryPresets();
    const auto& userPresets = presetLibrary.getUserPresets();

    if (!factoryPresets.empty() || !userPresets.empty())
    {
        applyPresetData (!factoryPresets.empty() ? factoryPresets.front() : userPresets.front());
        currentPresetIndex = 0;
        currentPresetIsFactory = !factoryPresets.empty();
    }
}

CorvessaAudioProcessor::~CorvessaAudioProcessor() = default;

//==============================================================================
const juce::String CorvessaAudioProcessor::getName() const { return "Corvessa"; }
double CorvessaAudioProcessor::getTailLengthSeconds() const { return 30.0; }
bool CorvessaAudioProcessor::acceptsMidi() const { return true; }
bool CorvessaAudioProcessor::producesMidi() const { return false; }
bool CorvessaAudioProcessor::isMidiEffect() const { return false; }
int CorvessaAudioProcessor::getNumPrograms() { return 1; }
int CorvessaAudioProcessor::getCurrentProgram() { return 0; }
void CorvessaAudioProcessor::setCurrentProgram (int) {}

// Hosts and validators reject a program list entry without a name.
const juce::String CorvessaAudioProcessor::getProgramName (int) { return "Default"; }

void CorvessaAudioProcessor::changeProgramName (int, const juce::String&) {}

bool CorvessaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

//==============================================================================
int CorvessaAudioProcessor::getPerformanceMode() const
{
    if (performanceModeParameter != nullptr)
        return juce::jlimit (0, 3,
                             corvessa::roundHalfEven (performanceModeParameter->load (std::memory_order_relaxed)));

    if (cpuSaverParameter != nullptr)
        return cpuSaverParameter->load (std::memory_order_relaxed) >= 0.5f ? performanceCpuSaver : performanceOptimal;

    return performanceOptimal;
}

bool CorvessaAudioProcessor::isCpuSaverPerformanceMode() const { return getPerformanceMode() >= performanceCpuSaver; }
bool CorvessaAudioProcessor::isUltraSaverPerformanceMode() const
{
    return getPerformanceMode() == performanceUltraSaver;
}

//==============================================================================
void CorvessaAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto preparedBlock = juce::jmax (1, samplesPerBlock);

    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    rateRatio = corvessa::tuningSamplesPerSample (currentSampleRate);
    pulseWidthStep = corvessa::stepForRate (0.0025f, rateRatio);

    syncParametersToCurrentPad();

    currentPad.seed = pendingSeed;
    engineRandom.setSeed (pendingSeed);
    patchResetPending.store (false);

    heldNoteCounts.fill (0);
    lastNoteFrequency = 0.0;
    sustainedNotes.fill (false);
    sustainPedalDown = false;
    slewState.fill (0.0f);

    randomSourceValues.fill (0.0f);
    randomSourceTargets.fill (0.0f);
    reseedRandomSources();

    lfoOutputs.fill (0.0f);
    classicSwitchSeen = false;
    voiceSwitchesSeen = false;
    lastOutputSamples.fill (0.0f);
    muteTail.fill (0.0f);
    cutTail.fill (0.0f);
    switchFade = {};
    muteCountdown = 0;
    fadeGain = 1.0f;
    effectiveUnisonCount = juce::jlimit (1, 16, currentPad.unisonVoices);
    engineRamp = 1.0f;
    glidedEngineMixes.fill (-1.0f);
    glidedDriveAmount = -1.0f;
    routeAmountsFresh = true;

    if (outputParameter != nullptr)
        lastOutputGain = corvessa::outputLevelToGain (outputParameter->load());

    const juce::dsp::ProcessSpec voiceSpec{currentSampleRate, (juce::uint32) preparedBlock, 1};
    for (auto& voice : voices)
    {
        voice.reset();
        voice.ampEnvelope.setSampleRate (currentSampleRate);
        voice.filterEnvelope.setSampleRate (currentSampleRate);
        voice.morphEnvelope.setSampleRate (currentSampleRate);
        voice.filterA.prepare (voiceSpec);
        voice.filterB.prepare (voiceSpec);
    }

    publishStoppedEngineTelemetry();

    // The effects reset with their buffers sized; the running patch gives
    // their starting settings.
    effects.prepare (currentSampleRate, preparedBlock, currentPad);

    syncTambrelEngineFromPad();
}

void CorvessaAudioProcessor::releaseResources()
{
    heldNoteCounts.fill (0);
    lastNoteFrequency = 0.0;
    sustainedNotes.fill (false);
    sustainPedalDown = false;

    for (auto& voice : voices)
        voice.reset();

    slewState.fill (0.0f);
    lfoOutputs.fill (0.0f);
    randomSourceValues.fill (0.0f);
    randomSourceTargets.fill (0.0f);
    publishStoppedEngineTelemetry();

    // Every effect back to its start, then the buffers emptied (their memory
    // stays for the next prepare); the stages treat empty buffers as absent.
    effects.release (currentPad);

    classicSwitchSeen = false;
    voiceSwitchesSeen = false;
    lastOutputSamples.fill (0.0f);
    muteTail.fill (0.0f);
    cutTail.fill (0.0f);
    switchFade = {};
    muteCountdown = 0;
    fadeGain = 1.0f;
    effectiveUnisonCount = 1;
    engineRamp = 1.0f;
}

CorvessaAudioProcessor::EffectBufferSizes CorvessaAudioProcessor::getEffectBufferSizes() const noexcept
{
    const auto& ensemble = effects.getEnsemble().getState();
    const auto& dimension = effects.getDimension().getState();
    const auto& preDelay = effects.getReverb().getState();
    return {ensemble.bufferL.size(),  ensemble.bufferR.size(), dimension.bufferA.size(),
            dimension.bufferB.size(), preDelay.bufferL.size(), preDelay.bufferR.size()};
}

//==============================================================================
void CorvessaAudioProcessor::syncTambrelEngineFromPad()
{
    effects.followPatch (currentPad);

    syncVoiceFiltersFromPad();

    for (auto& voice : voices)
        if (voice.active)
            updateVoicePhaseDelta (voice);
}

void CorvessaAudioProcessor::syncVoiceFiltersFromPad (bool glide)
{
    appliedVoiceFilters = VoiceFilterSettings::of (currentPad);

    // The ladder model runs its own low-pass stage, so its voice filters stay
    // low-pass whatever the mode.
    using FilterType = juce::dsp::StateVariableTPTFilterType;
    const auto svf = currentPad.filterModel == 0;
    const auto type = currentPad.filterMode == 1 && svf   ? FilterType::bandpass
                      : currentPad.filterMode == 2 && svf ? FilterType::highpass
                                                          : FilterType::lowpass;
    const auto cutoff = juce::jlimit (20.0f, (float) (0.49 * currentSampleRate), currentPad.cutoff);
    const auto resonance = juce::jmax (currentPad.resonance, 0.01f);

    for (auto& voice : voices)
    {
        voice.filterA.setType (type);
        voice.filterB.setType (type);
    }

    if (glide && saverFilterGlide.hasGoal())
    {
        saverFilterGlide.glideTo (cutoff, resonance);
        return;
    }

    saverFilterGlide.setAt (cutoff, resonance);
    setVoiceFilters (cutoff, resonance);
}

void CorvessaAudioProcessor::setVoiceFilters (float cutoff, float resonance)
{
    for (auto& voice : voices)
    {
        voice.filterA.setCutoffAndResonance (cutoff, resonance);
        voice.filterB.setCutoffAndResonance (cutoff, resonance);
    }
}

//==============================================================================
// This creates new instances of the plugin.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new CorvessaAudioProcessor(); }
