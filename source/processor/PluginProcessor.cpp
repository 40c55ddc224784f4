#include "PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "engine/Delay.h"
#include "engine/MorphBank.h"
#include "engine/PadEngine.h"
#include "engine/Reverb.h"

#include <cmath>

CorvessaAudioProcessor::CorvessaAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout())
{
    outputParameter = apvts.getRawParameterValue ("output");
    tambrelModeParameter = apvts.getRawParameterValue ("tambrelMode");
    performanceModeParameter = apvts.getRawParameterValue ("performanceMode");
    cpuSaverParameter = apvts.getRawParameterValue ("cpuSaver");

    engine = std::make_unique<corvessa::PadEngine> (
        corvessa::PadEngine::Inputs{currentPad, macroParameters, performanceModeParameter, cpuSaverParameter});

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

juce::AudioProcessorEditor* CorvessaAudioProcessor::createEditor() { return new CorvessaAudioProcessorEditor (*this); }

//==============================================================================
int CorvessaAudioProcessor::getPerformanceMode() const
{
    return corvessa::readPerformanceMode (performanceModeParameter, cpuSaverParameter);
}

corvessa::SimdLevel CorvessaAudioProcessor::getSimdLevel() const noexcept { return engine->getSimdLevel(); }

bool CorvessaAudioProcessor::isCpuSaverPerformanceMode() const { return getPerformanceMode() >= performanceCpuSaver; }
bool CorvessaAudioProcessor::isUltraSaverPerformanceMode() const
{
    return getPerformanceMode() == performanceUltraSaver;
}

//==============================================================================
namespace
{
template <typename Vector> void resizeZeroed (Vector& v, size_t size)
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
    patchResetPending.store (false);

    saturationLow.fill (0.0f);
    saturationMid.fill (0.0f);
    engine->prepare (currentSampleRate, preparedBlock, pendingSeed);

    if (outputParameter != nullptr)
        lastOutputGain = corvessa::outputLevelToGain (outputParameter->load());

    // Effect buffers: at least four blocks each, resized (and so zero-filled) only
    // when their length changes.
    const auto ensembleSize = (size_t) juce::jmax ((int) (0.08 * currentSampleRate) + 8, 4 * preparedBlock);
    resizeZeroed (ensemble.bufferL, ensembleSize);
    resizeZeroed (ensemble.bufferR, ensembleSize);

    const auto dimensionSize = (size_t) juce::jmax ((int) (0.09 * currentSampleRate) + 8, 4 * preparedBlock);
    resizeZeroed (dimension.bufferA, dimensionSize);
    resizeZeroed (dimension.bufferB, dimensionSize);

    const auto preDelaySize = (size_t) juce::jmax ((int) (1.2 * currentSampleRate), 4 * preparedBlock);
    resizeZeroed (preReverb.bufferL, preDelaySize);
    resizeZeroed (preReverb.bufferR, preDelaySize);

    // The chorus only ever processes the two-channel scratch, so it is prepared
    // for two channels whatever the output layout.
    effectScratch.setSize (2, preparedBlock, false, false, true);
    chorus.prepare ({currentSampleRate, (juce::uint32) preparedBlock, (juce::uint32) effectScratch.getNumChannels()});

    const juce::dsp::ProcessSpec effectSpec{currentSampleRate, (juce::uint32) preparedBlock,
                                            (juce::uint32) numChannels};
    for (auto& line : delayLines)
    {
        line.setMaximumDelayInSamples (corvessa::getEffectDelayCapacity (currentSampleRate));
        line.prepare (effectSpec);
    }

    // The reverb gets its settings before the sample rate, which snaps its
    // internal smoothers onto them: otherwise its first 10 ms would still fade
    // out the framework's default dry signal inside the wet path.
    reverbParameters =
        corvessa::makeReverbParameters (currentPad.reverbType, currentPad.reverbSize, currentPad.reverbDamp);
    reverb.setParameters (reverbParameters);
    reverb.setSampleRate (currentSampleRate);
    resetEffectState();

    syncTambrelEngineFromPad();
}

void CorvessaAudioProcessor::releaseResources()
{
    engine->release();
    saturationLow.fill (0.0f);
    saturationMid.fill (0.0f);

    // Every effect back to its start, then the buffers emptied (their memory
    // stays for the next prepare); the stages treat empty buffers as absent.
    // Sparkle and glow keep their smoothers, filters and shimmer phases: they
    // own no buffer, and the next prepare starts them from the patch anyway.
    const auto keptSparkleGlow = sparkleGlow;
    resetEffectState();
    sparkleGlow = keptSparkleGlow;
    ensemble.bufferL.clear();
    ensemble.bufferR.clear();
    dimension.bufferA.clear();
    dimension.bufferB.clear();
    preReverb.bufferL.clear();
    preReverb.bufferR.clear();
}

CorvessaAudioProcessor::EffectBufferSizes CorvessaAudioProcessor::getEffectBufferSizes() const noexcept
{
    return {ensemble.bufferL.size(),  ensemble.bufferR.size(),  dimension.bufferA.size(),
            dimension.bufferB.size(), preReverb.bufferL.size(), preReverb.bufferR.size()};
}

//==============================================================================
void CorvessaAudioProcessor::syncTambrelEngineFromPad()
{
    chorus.setRate (currentPad.chorusRate);
    chorus.setDepth (currentPad.chorusDepth);
    chorus.setMix (1.0f);

    reverbParameters =
        corvessa::makeReverbParameters (currentPad.reverbType, currentPad.reverbSize, currentPad.reverbDamp);
    reverb.setParameters (reverbParameters);

    engine->syncTambrelEngineFromPad();
}

//==============================================================================
// This creates new instances of the plugin.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new CorvessaAudioProcessor(); }
