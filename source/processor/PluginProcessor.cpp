/*
 * Sets up one plug-in instance and its host lifecycle. The constructor caches parameter pointers
 * and builds the engine over the running patch. It then loads favourites, user presets and factory
 * presets, and installs the first preset available. prepareToPlay copies the parameters into the
 * running patch and applies the pending seed. It then prepares the engine and the effects, in that
 * order, before the classic-engine refresh. releaseResources releases the engine, then the
 * effects.
 */
#include "PluginProcessor.h"

#include "engine/PadEngine.h"
#include "engine/voice/MorphBank.h"

#include <cmath>

CorvessaAudioProcessor::CorvessaAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout())
{
    // Raw atomic pointers are resolved once so later reads need no look-up by identifier; an
    // identifier the layout lacks leaves the pointer null, which the output and classic-switch
    // readers here test for.
    outputParameter = apvts.getRawParameterValue ("output");
    tambrelModeParameter = apvts.getRawParameterValue ("tambrelMode");
    performanceModeParameter = apvts.getRawParameterValue ("performanceMode");
    cpuSaverParameter = apvts.getRawParameterValue ("cpuSaver");

    // Built in the body, after the four mode pointers above are resolved, because the engine's
    // inputs carry them along with the running patch and macro pointers.
    engine = std::make_unique<corvessa::PadEngine> (
        corvessa::PadEngine::Inputs{currentPad, macroParameters, performanceModeParameter, cpuSaverParameter});

    // The morph wavetable bank is built here, never on the audio thread.
    corvessa::ensureMorphBankBuilt();

    // Favourites and user presets come from disk before the factory list is built, so every list
    // the first-preset choice below consults is filled.
    loadPresetFavouritesFromDisk();
    reloadUserPresetsFromDisk();
    ensureFactoryPresetsBuilt();

    const auto& factoryPresets = presetLibrary.getFactoryPresets();
    const auto& userPresets = presetLibrary.getUserPresets();

    if (!factoryPresets.empty() || !userPresets.empty())
    {
        // The first factory preset wins; only with no factory presets does the first user preset
        // play, and either way its combined index is 0, because user presets start at the factory
        // count.
        applyPresetData (!factoryPresets.empty() ? factoryPresets.front() : userPresets.front());
        currentPresetIndex = 0;
        currentPresetIsFactory = !factoryPresets.empty();
    }
}

CorvessaAudioProcessor::~CorvessaAudioProcessor() = default;

//==============================================================================
const juce::String CorvessaAudioProcessor::getName() const { return "Corvessa"; }
// A 30-second tail lets the host keep processing after input stops, so release and effect tails
// can finish.
double CorvessaAudioProcessor::getTailLengthSeconds() const { return 30.0; }
bool CorvessaAudioProcessor::acceptsMidi() const { return true; }
bool CorvessaAudioProcessor::producesMidi() const { return false; }
bool CorvessaAudioProcessor::isMidiEffect() const { return false; }
// A single fixed program: presets live in the library, not in the host's program list, so program
// changes do nothing.
int CorvessaAudioProcessor::getNumPrograms() { return 1; }
int CorvessaAudioProcessor::getCurrentProgram() { return 0; }
void CorvessaAudioProcessor::setCurrentProgram (int) {}

// Hosts and validators reject a program list entry without a name.
const juce::String CorvessaAudioProcessor::getProgramName (int) { return "Default"; }

void CorvessaAudioProcessor::changeProgramName (int, const juce::String&) {}

// Only a mono or stereo main output is accepted; every other layout is refused.
bool CorvessaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

//==============================================================================
int CorvessaAudioProcessor::getPerformanceMode() const
{
    // The mode comes from both the performance-mode and the CPU-saver parameters;
    // readPerformanceMode decides how they combine.
    return corvessa::readPerformanceMode (performanceModeParameter, cpuSaverParameter);
}

corvessa::SimdLevel CorvessaAudioProcessor::getSimdLevel() const noexcept { return engine->getSimdLevel(); }

// A >= test, so every mode numbered at or above the CPU saver counts, not only that one.
bool CorvessaAudioProcessor::isCpuSaverPerformanceMode() const { return getPerformanceMode() >= performanceCpuSaver; }
bool CorvessaAudioProcessor::isUltraSaverPerformanceMode() const
{
    return getPerformanceMode() == performanceUltraSaver;
}

//==============================================================================
void CorvessaAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A host reporting a block size of zero or less still gets buffers sized for one sample.
    const auto preparedBlock = juce::jmax (1, samplesPerBlock);

    // A rate of zero or less falls back to 44.1 kHz, so nothing is prepared at rate 0.
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;

    // The parameters are copied first, so the seed, engine and effects below all start from the
    // host's current values.
    syncParametersToCurrentPad();

    currentPad.seed = pendingSeed;
    // Any pending reset is dropped, because the prepares below start everything afresh anyway.
    patchResetPending.store (false);

    // The engine's note state, voices, sources and output stage start afresh.
    engine->prepare (currentSampleRate, preparedBlock, pendingSeed);

    // Set directly rather than glided, so the first block does not ramp from a stale level.
    if (outputParameter != nullptr)
        lastOutputGain = corvessa::outputLevelToGain (outputParameter->load());

    // The effects reset with their buffers sized; the running patch gives
    // their starting settings.
    effects.prepare (currentSampleRate, preparedBlock, currentPad);

    // Runs after both prepares, so the effects and voice filters follow the patch just synced.
    syncTambrelEngineFromPad();
}

void CorvessaAudioProcessor::releaseResources()
{
    // Engine first, then effects, which return to the patch's starting settings with emptied
    // buffers.
    engine->release();

    // Every effect back to its start, then the buffers emptied (their memory
    // stays for the next prepare); the stages treat empty buffers as absent.
    effects.release (currentPad);
}

// Sizes come straight from each effect's state: zero after releaseResources, the prepared lengths
// after prepareToPlay.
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
    // Effects follow the patch before the engine refreshes its voices; both read currentPad, so it
    // must already be current.
    effects.followPatch (currentPad);

    engine->syncTambrelEngineFromPad();
}

//==============================================================================
// This creates new instances of the plugin.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new CorvessaAudioProcessor(); }
