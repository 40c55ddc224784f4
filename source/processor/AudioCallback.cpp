#include "PluginProcessor.h"

#include "engine/PadEngine.h"

void CorvessaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    if (bypassed)
        resumeAfterBypass();

    syncParametersToCurrentPad();
    takePendingPatch();
    followClassicSwitch();
    engine->followVoiceSwitches();
    engine->followVoiceFilters();

    buffer.clear();
    renderVoicesBetweenEvents (buffer, midi);
    processPadEffects (buffer);
    applyOutputGain (buffer);
    engine->applyMuteAndFade (buffer);

    // The sound a new patch cut off dies away from where it stood.
    addCutTail (buffer);

    engine->publishBlockTelemetry();
    midi.clear();
}

void CorvessaAudioProcessor::takePendingPatch()
{
    if (!patchResetPending.exchange (false))
        return;

    currentPad.seed = pendingSeed;
    engine->setRandomSeed (pendingSeed);
    panicPadVoices();
    syncTambrelEngineFromPad();
    engine->cutOffSound();
}

void CorvessaAudioProcessor::followClassicSwitch()
{
    const bool classic =
        tambrelModeParameter != nullptr && tambrelModeParameter->load (std::memory_order_relaxed) >= 0.5f;

    if (engine->followClassicSwitch (classic))
    {
        panicPadVoices();
        engine->beginClassicSwitchMute();
    }
}

// Each stretch up to the next MIDI event is rendered before the event takes
// effect, so a note starts on its own sample.
void CorvessaAudioProcessor::renderVoicesBetweenEvents (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto ch = buffer.getNumChannels();

    int renderedUpTo = 0;
    auto renderUpTo = [&] (int end)
    {
        if (ch > 0 && end > renderedUpTo)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), ch, renderedUpTo, end - renderedUpTo);
            renderPadVoices (view);
            renderedUpTo = end;
        }
    };

    for (const auto metadata : midi)
    {
        renderUpTo (juce::jlimit (0, n, metadata.samplePosition));
        handleNoteEvent (metadata.getMessage(), true);
    }

    renderUpTo (n);
}

// The output level glides from the last block's gain to the new one across the block.
void CorvessaAudioProcessor::applyOutputGain (juce::AudioBuffer<float>& buffer)
{
    if (outputParameter == nullptr)
        return;

    const auto n = buffer.getNumSamples();
    const auto target = corvessa::outputLevelToGain (outputParameter->load (std::memory_order_relaxed));

    if (buffer.getNumChannels() > 0 && n > 0 && !buffer.hasBeenCleared())
        corvessa::applyRamp (buffer, 0, n, lastOutputGain, (target - lastOutputGain) / (float) n);

    lastOutputGain = target;
}

// With the host's bypass on, nothing is rendered and the output is silence.
// Only the note state follows the MIDI, so that a note-off, a pedal release or
// an all-notes-off that arrives while bypassed is not lost (its key would stay
// held for good); a note struck meanwhile starts no voice, so it does not sound
// once the bypass ends. What sounded when the bypass began dies away within a
// few milliseconds from the last output sample instead of stopping dead.
void CorvessaAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    if (!bypassed)
    {
        bypassed = true;
        engine->cutOffSound();
    }

    for (const auto metadata : midi)
        handleNoteEvent (metadata.getMessage(), false);

    buffer.clear();
    addCutTail (buffer);

    publishEnvelopeTelemetry();
    midi.clear();
}

// Back from the bypass the engine picks up as a player would expect of a mute:
// the notes still held (by key or pedal) sound on where they stopped, faded in
// over the 40 ms fade-in from silence; a note released before or during the
// bypass would have died away meanwhile and is dropped, and so are the effect
// tails (delay, reverb, wideners) that hold the sound from before the bypass.
void CorvessaAudioProcessor::resumeAfterBypass()
{
    bypassed = false;
    resetEffectState();
    engine->resumeAfterBypass();
}
