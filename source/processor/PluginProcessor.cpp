#include "PluginProcessor.h"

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

    for (auto& record : envelopeTelemetry)
        for (size_t word = 0; word < record.size(); ++word)
            record[word].store (word == 2 ? -1 : 0, std::memory_order_relaxed);

    loadPresetFavouritesFromDisk();
    reloadUserPresetsFromDisk();
    ensureFactoryPresetsBuilt();

    if (! factoryPresets.empty() || ! userPresets.empty())
    {
        applyPresetData (! factoryPresets.empty() ? factoryPresets.front() : userPresets.front());
        currentPresetIndex = 0;
        currentPresetIsFactory = ! factoryPresets.empty();
    }
}

CorvessaAudioProcessor::~CorvessaAudioProcessor() = default;

//==============================================================================
const juce::String CorvessaAudioProcessor::getName() const { return "Corvessa"; }
double CorvessaAudioProcessor::getTailLengthSeconds() const { return 30.0; }
bool CorvessaAudioProcessor::acceptsMidi() const { return true; }
bool CorvessaAudioProcessor::producesMidi() const { return false; }
bool CorvessaAudioProcessor::isMidiEffect() const { return false; }
bool CorvessaAudioProcessor::hasEditor() const { return true; }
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

juce::AudioProcessorEditor* CorvessaAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
int CorvessaAudioProcessor::getPerformanceMode() const
{
    if (performanceModeParameter != nullptr)
        return juce::jlimit (0, 3, corvessa::roundHalfEven (performanceModeParameter->load (std::memory_order_relaxed)));

    if (cpuSaverParameter != nullptr)
        return cpuSaverParameter->load (std::memory_order_relaxed) >= 0.5f ? performanceCpuSaver : performanceOptimal;

    return performanceOptimal;
}

bool CorvessaAudioProcessor::isCpuSaverPerformanceMode() const { return getPerformanceMode() >= performanceCpuSaver; }
bool CorvessaAudioProcessor::isUltraSaverPerformanceMode() const { return getPerformanceMode() == performanceUltraSaver; }

//==============================================================================
namespace
{
template <typename Vector>
void resizeZeroed (Vector& v, size_t size)
{
    if (v.size() != size)
        v.assign (size, 0.0f);
}
} // namespace

void CorvessaAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto preparedBlock = juce::jmax (1, samplesPerBlock);
    const auto numChannels = juce::jmax (getTotalNumOutputChannels(), 1);

    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;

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
    saturationLow.fill (0.0f);
    saturationMid.fill (0.0f);
    {
        static constexpr juce::uint32 constants[3] = { 0x1F2E3D4Cu, 0x5A697887u, 0x1234ABCDu };
        for (size_t i = 0; i < 3; ++i)
            randomSourceStates[i] = corvessa::seedXorshiftState (juce::Time::getMillisecondCounter(), constants[i]);
    }

    lfoOutputs.fill (0.0f);
    classicSwitchSeen = false;
    muteCountdown = 0;
    fadeGain = 1.0f;
    effectiveUnisonCount = juce::jlimit (1, 16, currentPad.unisonVoices);
    engineRamp = 1.0f;

    if (outputParameter != nullptr)
        lastOutputGain = corvessa::outputLevelToGain (outputParameter->load());

    const juce::dsp::ProcessSpec voiceSpec { currentSampleRate, (juce::uint32) preparedBlock, 1 };
    for (auto& voice : voices)
    {
        voice.reset();
        voice.ampEnvelope.setSampleRate (currentSampleRate);
        voice.filterEnvelope.setSampleRate (currentSampleRate);
        voice.morphEnvelope.setSampleRate (currentSampleRate);
        voice.filterA.prepare (voiceSpec);
        voice.filterB.prepare (voiceSpec);
    }

    const auto ensembleSize = (size_t) juce::jmax ((int) (0.08 * currentSampleRate) + 8, 4 * preparedBlock);
    if (ensemble.bufferL.size() != ensembleSize || ensemble.bufferR.size() != ensembleSize)
    {
        resizeZeroed (ensemble.bufferL, ensembleSize);
        resizeZeroed (ensemble.bufferR, ensembleSize);
        ensemble.writeIndex = 0;
    }

    const auto dimensionSize = (size_t) juce::jmax ((int) (0.09 * currentSampleRate) + 8, 4 * preparedBlock);
    if (dimension.bufferA.size() != dimensionSize || dimension.bufferB.size() != dimensionSize)
    {
        resizeZeroed (dimension.bufferA, dimensionSize);
        resizeZeroed (dimension.bufferB, dimensionSize);
        dimension.writeIndex = 0;
    }

    const auto preDelaySize = (size_t) juce::jmax ((int) (1.2 * currentSampleRate), 4 * preparedBlock);
    if (preReverb.bufferL.size() != preDelaySize)
    {
        resizeZeroed (preReverb.bufferL, preDelaySize);
        resizeZeroed (preReverb.bufferR, preDelaySize);
        preReverb.writeIndex = 0;
    }

    const juce::dsp::ProcessSpec effectSpec { currentSampleRate, (juce::uint32) preparedBlock, (juce::uint32) numChannels };
    chorus.prepare (effectSpec);
    chorus.reset();

    ensemble.writeIndex = 0;
    ensemble.phaseA = 0.0;
    ensemble.phaseB = 0.37 * juce::MathConstants<double>::pi;
    ensemble.extra = 0.0;
    ensemble.smoothedRate = currentPad.ensembleRate;
    ensemble.smoothedDepth = currentPad.ensembleDepth;
    ensemble.smoothedSpread = currentPad.ensembleSpread;
    ensemble.state.fill (0.0f);

    dimension.writeIndex = 0;
    dimension.phaseA = 0.0;
    dimension.phaseB = 0.61 * juce::MathConstants<double>::pi;
    dimension.state.fill (0.0f);
    dimension.smoothedRate = currentPad.dimensionRate;
    dimension.smoothedDepth = currentPad.dimensionDepth;
    dimension.smoothedSpread = currentPad.dimensionSpread;
    dimension.smoothedTone = currentPad.dimensionTone;

    sparkleGlow.state.fill (0.0f);
    sparkleGlow.phaseA = 0.0;
    sparkleGlow.phaseB = 0.29 * juce::MathConstants<double>::pi;
    sparkleGlow.sparkleAmount = currentPad.sparkleAmount;
    sparkleGlow.sparkleColor = currentPad.sparkleColor;
    sparkleGlow.sparkleMotion = currentPad.sparkleMotion;
    sparkleGlow.glowAmount = currentPad.glowAmount;
    sparkleGlow.glowWarmth = currentPad.glowWarmth;
    sparkleGlow.glowBloom = currentPad.glowBloom;

    for (auto& line : delayLines)
    {
        line.prepare (effectSpec);
        line.reset();
    }
    delayState = {};

    effectScratch.setSize (2, preparedBlock, false, false, true);

    preReverb.state.fill (0.0f);
    reverb.reset();
    reverb.setSampleRate (currentSampleRate);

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
    saturationLow.fill (0.0f);
    saturationMid.fill (0.0f);

    chorus.reset();

    ensemble.bufferL.clear();
    ensemble.bufferR.clear();
    ensemble.writeIndex = 0;
    ensemble.phaseA = ensemble.phaseB = 0.0;
    ensemble.extra = 0.0;
    ensemble.state.fill (0.0f);
    ensemble.smoothedRate = currentPad.ensembleRate;
    ensemble.smoothedDepth = currentPad.ensembleDepth;
    ensemble.smoothedSpread = currentPad.ensembleSpread;

    dimension.bufferA.clear();
    dimension.bufferB.clear();
    dimension.writeIndex = 0;
    dimension.phaseA = dimension.phaseB = 0.0;
    dimension.state.fill (0.0f);
    dimension.smoothedRate = currentPad.dimensionRate;
    dimension.smoothedDepth = currentPad.dimensionDepth;
    dimension.smoothedSpread = currentPad.dimensionSpread;
    dimension.smoothedTone = currentPad.dimensionTone;

    for (auto& line : delayLines)
        line.reset();
    delayState = {};

    reverb.reset();
    preReverb.state.fill (0.0f);
    preReverb.bufferL.clear();
    preReverb.bufferR.clear();
    preReverb.writeIndex = 0;

    classicSwitchSeen = false;
    muteCountdown = 0;
    fadeGain = 1.0f;
    effectiveUnisonCount = 1;
    engineRamp = 1.0f;
}

CorvessaAudioProcessor::EffectBufferSizes CorvessaAudioProcessor::getEffectBufferSizes() const noexcept
{
    return { ensemble.bufferL.size(), ensemble.bufferR.size(), dimension.bufferA.size(),
             dimension.bufferB.size(), preReverb.bufferL.size(), preReverb.bufferR.size() };
}

//==============================================================================
void CorvessaAudioProcessor::syncTambrelEngineFromPad()
{
    chorus.setRate (currentPad.chorusRate);
    chorus.setDepth (currentPad.chorusDepth);
    chorus.setMix (1.0f);

    // Voice filters and reverb are refreshed by the engine once it exists.
}

//==============================================================================
// This creates new instances of the plugin.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CorvessaAudioProcessor();
}
