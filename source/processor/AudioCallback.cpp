#include "PluginProcessor.h"

#include <cmath>

namespace
{
// Multiplies every channel by a linear ramp that starts at `from` and moves by
// `step` per sample.
void applyRamp (juce::AudioBuffer<float>& buffer, int start, int length, float from, float step)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch, start);
        auto gain = from;

        for (int i = 0; i < length; ++i)
        {
            data[i] *= gain;
            gain += step;
        }
    }
}
} // namespace

void CorvessaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    const auto ch = buffer.getNumChannels();

    if (bypassed)
        resumeAfterBypass();

    syncParametersToCurrentPad();

    if (patchResetPending.exchange (false))
    {
        currentPad.seed = pendingSeed;
        engineRandom.setSeed (pendingSeed);
        panicPadVoices();
        syncTambrelEngineFromPad();
        cutTail = lastOutputSamples;
    }

    const bool classic =
        tambrelModeParameter != nullptr && tambrelModeParameter->load (std::memory_order_relaxed) >= 0.5f;

    if (!classicSwitchSeen)
    {
        lastClassicSwitch = classic;
        classicSwitchSeen = true;
    }
    else if (classic != lastClassicSwitch)
    {
        lastClassicSwitch = classic;
        panicPadVoices();
        // The morph engine's FILT2 leaves filterB with its own type; the
        // classic engine needs the patch's type back.
        syncVoiceFiltersFromPad();
        muteCountdown = juce::jmax (64, (int) (currentSampleRate * 0.012));
        fadeGain = 0.0f;
        muteTail = lastOutputSamples;
        cutTail.fill (0.0f); // the mute carries the cut sound on
    }

    const auto switches = voiceSwitchesOf (currentPad);
    if (voiceSwitchesSeen && switches != appliedVoiceSwitches)
        switchFade.pending = true;
    appliedVoiceSwitches = switches;
    voiceSwitchesSeen = true;

    // A changed filter mode or model retypes the voice filters at once. The
    // savers, which have no update block, also take a new cutoff and resonance
    // from here: over a few milliseconds while the type stays.
    const auto wantedFilters = VoiceFilterSettings::of (currentPad);
    if (wantedFilters != appliedVoiceFilters)
        syncVoiceFiltersFromPad (getPerformanceMode() >= performanceCpuSaver &&
                                 wantedFilters.mode == appliedVoiceFilters.mode &&
                                 wantedFilters.model == appliedVoiceFilters.model);

    buffer.clear();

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

    processPadEffects (buffer);

    if (outputParameter != nullptr)
    {
        const auto target = corvessa::outputLevelToGain (outputParameter->load (std::memory_order_relaxed));

        if (ch > 0 && n > 0 && !buffer.hasBeenCleared())
            applyRamp (buffer, 0, n, lastOutputGain, (target - lastOutputGain) / (float) n);

        lastOutputGain = target;
    }

    const auto tailDecay = getCutTailDecay();

    if (n > 0 && ch > 0)
    {
        const auto m = muteCountdown > 0 ? juce::jmin (muteCountdown, n) : 0;

        if (m > 0 && !buffer.hasBeenCleared())
        {
            for (int c = 0; c < ch; ++c)
            {
                auto* data = buffer.getWritePointer (c);
                auto tail = (size_t) c < numMuteTailChannels ? muteTail[(size_t) c] : 0.0f;

                for (int i = 0; i < m; ++i)
                {
                    data[i] = tail;
                    tail *= tailDecay;
                }

                if ((size_t) c < numMuteTailChannels)
                    muteTail[(size_t) c] = tail;
            }
        }

        muteCountdown -= m;

        if (m < n && fadeGain < 0.9999f)
        {
            const auto step = juce::jlimit (0.000001f, 1.0f, 1.0f / (float) (currentSampleRate * 0.04));
            const auto newGain = juce::jlimit (0.0f, 1.0f, fadeGain + step * (float) (n - m));

            // The ramp climbs by `step` per sample until it reaches 1 and the rest
            // of the block passes as it is, so the fade lasts 40 ms whatever the
            // block size (a block longer than the fade would otherwise stretch it).
            const auto rampLength = juce::jmin (n - m, (int) std::ceil ((1.0f - fadeGain) / step));

            if (!buffer.hasBeenCleared())
                applyRamp (buffer, m, rampLength, fadeGain, step);

            fadeGain = newGain;
        }
    }

    // The sound a new patch cut off dies away from where it stood.
    addCutTail (buffer);

    publishEnvelopeTelemetry();

    for (size_t k = 0; k < 3; ++k)
    {
        const auto x = lfoPhases[k] / juce::MathConstants<double>::twoPi;
        lfoPhaseTelemetry[k].store (juce::jlimit (0.0f, 1.0f, (float) (x - std::floor (x))), std::memory_order_relaxed);
    }

    midi.clear();
}

CorvessaAudioProcessor::VoiceSwitches CorvessaAudioProcessor::voiceSwitchesOf (const PresetData& patch) const noexcept
{
    return {patch.engine1Mode, patch.engine2Mode, patch.engine3Mode,          patch.filterMode,
            patch.filterModel, patch.filterSlope, patch.filterBypass ? 1 : 0, patch.filter1Mode,
            patch.filter2Mode, patch.filter3Mode, patch.unisonVoices,         getPerformanceMode()};
}

void CorvessaAudioProcessor::handleNoteEvent (const juce::MidiMessage& message, bool startVoices)
{
    if (message.isNoteOn())
    {
        const auto key = juce::jlimit (0, numMidiKeys - 1, message.getNoteNumber());
        const auto count = heldNoteCounts[(size_t) key];
        heldNoteCounts[(size_t) key] = juce::jmin (count, maxRepeatsPerKey - 1) + 1;
        sustainedNotes[(size_t) key] = false;

        if (count == 0 && startVoices)
            startPadVoice (key, message.getFloatVelocity());
    }
    else if (message.isNoteOff())
    {
        const auto key = juce::jlimit (0, numMidiKeys - 1, message.getNoteNumber());
        const auto count = juce::jmax (heldNoteCounts[(size_t) key], 1) - 1;
        heldNoteCounts[(size_t) key] = count;

        if (count == 0)
        {
            if (sustainPedalDown)
                sustainedNotes[(size_t) key] = true;
            else
                releasePadVoice (key);
        }
    }
    else if (message.isController() && message.getControllerNumber() == 64)
    {
        const auto wasDown = sustainPedalDown;
        sustainPedalDown = message.getControllerValue() >= 64;

        if (wasDown && !sustainPedalDown)
        {
            for (int key = 0; key < numMidiKeys; ++key)
                if (sustainedNotes[(size_t) key] && heldNoteCounts[(size_t) key] == 0)
                    releasePadVoice (key);

            sustainedNotes.fill (false);
        }
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        heldNoteCounts.fill (0);
        lastNoteFrequency = 0.0;
        sustainedNotes.fill (false);
        sustainPedalDown = false;

        for (auto& voice : voices)
            voice.release();
    }
}

float CorvessaAudioProcessor::getCutTailDecay() const noexcept
{
    // A sound cut off by a switch, a new patch or the bypass dies away with this time constant.
    return (float) std::exp (-1.0 / (0.0015 * currentSampleRate));
}

void CorvessaAudioProcessor::addCutTail (juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();
    const auto ch = juce::jmin (buffer.getNumChannels(), (int) numMuteTailChannels);
    if (n <= 0)
        return;

    const auto tailDecay = getCutTailDecay();
    for (int c = 0; c < ch; ++c)
    {
        auto tail = cutTail[(size_t) c];
        if (std::abs (tail) < 1.0e-7f)
            continue;

        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
        {
            data[i] += tail;
            tail *= tailDecay;
        }
        cutTail[(size_t) c] = std::abs (tail) < 1.0e-7f ? 0.0f : tail;
    }

    for (int c = 0; c < ch; ++c)
        lastOutputSamples[(size_t) c] = buffer.getSample (c, n - 1);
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
        cutTail = lastOutputSamples;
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

    for (auto& voice : voices)
        if (voice.active && !voice.gate)
            voice.reset();

    resetEffectState();
    sparklePings = {};
    slewState.fill (0.0f);
    switchFade = {};
    muteCountdown = 0;
    muteTail.fill (0.0f);
    cutTail.fill (0.0f);
    lastOutputSamples.fill (0.0f);
    fadeGain = 0.0f;
}
