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

    syncParametersToCurrentPad();

    if (patchResetPending.exchange (false))
    {
        currentPad.seed = pendingSeed;
        engineRandom.setSeed (pendingSeed);
        panicPadVoices();
        syncTambrelEngineFromPad();
        cutTail = lastOutputSamples;
    }

    const bool classic = tambrelModeParameter != nullptr && tambrelModeParameter->load (std::memory_order_relaxed) >= 0.5f;

    if (! classicSwitchSeen)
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
        const auto message = metadata.getMessage();
        renderUpTo (juce::jlimit (0, n, metadata.samplePosition));

        if (message.isNoteOn())
        {
            const auto key = juce::jlimit (0, numMidiKeys - 1, message.getNoteNumber());
            const auto count = heldNoteCounts[(size_t) key];
            heldNoteCounts[(size_t) key] = juce::jmin (count, maxRepeatsPerKey - 1) + 1;
            sustainedNotes[(size_t) key] = false;

            if (count == 0)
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

            if (wasDown && ! sustainPedalDown)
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

    renderUpTo (n);

    processPadEffects (buffer);

    if (outputParameter != nullptr)
    {
        const auto target = corvessa::outputLevelToGain (outputParameter->load (std::memory_order_relaxed));

        if (ch > 0 && n > 0 && ! buffer.hasBeenCleared())
            applyRamp (buffer, 0, n, lastOutputGain, (target - lastOutputGain) / (float) n);

        lastOutputGain = target;
    }

    // A sound cut off by a switch or a new patch dies away with this time constant.
    const auto tailDecay = (float) std::exp (-1.0 / (0.0015 * currentSampleRate));

    if (n > 0 && ch > 0)
    {
        const auto m = muteCountdown > 0 ? juce::jmin (muteCountdown, n) : 0;

        if (m > 0 && ! buffer.hasBeenCleared())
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

            if (! buffer.hasBeenCleared())
                applyRamp (buffer, m, rampLength, fadeGain, step);

            fadeGain = newGain;
        }
    }

    // The sound a new patch cut off dies away from where it stood.
    if (n > 0 && ch > 0)
    {
        for (int c = 0; c < juce::jmin (ch, (int) numMuteTailChannels); ++c)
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
    }

    if (n > 0)
        for (int c = 0; c < juce::jmin (ch, (int) numMuteTailChannels); ++c)
            lastOutputSamples[(size_t) c] = buffer.getSample (c, n - 1);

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

// With the host's bypass on the output is silence, but the notes go on being
// played as in any other block: a note-off, a pedal release or an all-notes-off
// that arrived only while bypassed would otherwise be lost, and its key would
// stay held for good (pressing it again only counts it twice).
void CorvessaAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlock (buffer, midi);
    buffer.clear();
    lastOutputSamples.fill (0.0f);
    cutTail.fill (0.0f);
}
