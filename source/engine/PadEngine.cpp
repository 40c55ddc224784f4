/*
 * Runs the engine's lifecycle, note handling and block-edge steps. prepare and release reset the
 * shared note, modulation and switch state. handleNoteEvent counts presses per key and holds
 * releases back while the sustain pedal is down. The follow methods compare the patch with what
 * was last applied, then retype the filters, start a mute or set a switch fade pending. After the
 * effects, applyMuteAndFade and addCutTail shape the output so that a switch or cut dies away
 * instead of clicking. addCutTail records lastOutputSamples at each block's end, and
 * beginClassicSwitchMute and cutOffSound start from those values.
 */
#include "PadEngine.h"

#include "EffectMath.h"

#include <cmath>

namespace corvessa
{

// Each channel restarts at `from`, so all channels get the same ramp; after `length` samples the
// gain has reached from + length * step.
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

PadEngine::PadEngine (const Inputs& inputs)
    : currentPad (inputs.patch), macroParameters (inputs.macroParameters),
      performanceModeParameter (inputs.performanceModeParameter), cpuSaverParameter (inputs.cpuSaverParameter)
{
}

int PadEngine::getPerformanceMode() const noexcept
{
    return readPerformanceMode (performanceModeParameter, cpuSaverParameter);
}

//==============================================================================
void PadEngine::resetNoteState() noexcept
{
    // With every count at 0, the next note-on of any key starts a voice again.
    heldNoteCounts.fill (0);
    lastNoteFrequency = 0.0;
    sustainedNotes.fill (false);
    sustainPedalDown = false;
}

void PadEngine::resetSwitchMuteAndFade() noexcept
{
    // Clearing the seen flags makes the next followClassicSwitch and followVoiceSwitches only
    // record the settings, so a prepare or release never triggers a mute or fade by itself.
    classicSwitchSeen = false;
    voiceSwitchesSeen = false;
    lastOutputSamples.fill (0.0f);
    muteTail.fill (0.0f);
    cutTail.fill (0.0f);
    switchFade = {};
    muteCountdown = 0;
    fadeGain = 1.0f;
}

void PadEngine::prepare (double sampleRate, int maximumBlockSize, juce::int64 seed)
{
    currentSampleRate = sampleRate;
    rateRatio = tuningSamplesPerSample (currentSampleRate);
    // Depends on rateRatio, so it must follow the line above.
    pulseWidthStep = stepForRate (0.0025f, rateRatio);

    engineRandom.setSeed (seed);

    resetNoteState();
    slewState.fill (0.0f);

    randomSourceValues.fill (0.0f);
    randomSourceTargets.fill (0.0f);
    reseedRandomSources();

    lfoOutputs.fill (0.0f);
    resetSwitchMuteAndFade();
    // The patch's unison count is clamped to 1..16.
    effectiveUnisonCount = juce::jlimit (1, 16, currentPad.unisonVoices);
    engineRamp = 1.0f;
    // Below 0 means unset: the next render call starts these glides on the patch's own values.
    glidedEngineMixes.fill (-1.0f);
    glidedDriveAmount = -1.0f;
    routeAmountsFresh = true;

    // A block size of 0 or less is raised to 1; each filter is prepared for one channel.
    const juce::dsp::ProcessSpec voiceSpec{currentSampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 1};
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
}

void PadEngine::release()
{
    resetNoteState();

    for (auto& voice : voices)
        voice.reset();

    slewState.fill (0.0f);
    lfoOutputs.fill (0.0f);
    randomSourceValues.fill (0.0f);
    randomSourceTargets.fill (0.0f);
    publishStoppedEngineTelemetry();

    resetSwitchMuteAndFade();
    // release leaves one unison copy, where prepare takes the patch's clamped count.
    effectiveUnisonCount = 1;
    engineRamp = 1.0f;
}

//==============================================================================
void PadEngine::syncTambrelEngineFromPad()
{
    syncVoiceFiltersFromPad();

    // Only sounding voices need new phase increments; an idle voice gets them when it starts.
    for (auto& voice : voices)
        if (voice.active)
            updateVoicePhaseDelta (voice);
}

void PadEngine::syncVoiceFiltersFromPad (bool glide)
{
    appliedVoiceFilters = VoiceFilterSettings::of (currentPad);

    // The ladder model runs its own low-pass stage, so its voice filters stay
    // low-pass whatever the mode.
    using FilterType = juce::dsp::StateVariableTPTFilterType;
    const auto svf = currentPad.filterModel == 0;
    // For example, mode 1 with model 0 gives a band-pass, but mode 1 with any other model stays
    // low-pass.
    const auto type = currentPad.filterMode == 1 && svf   ? FilterType::bandpass
                      : currentPad.filterMode == 2 && svf ? FilterType::highpass
                                                          : FilterType::lowpass;
    // Keeps the cutoff between 20 Hz and just under Nyquist, e.g. 21609 Hz at 44100 Hz.
    const auto cutoff = juce::jlimit (20.0f, (float) (0.49 * currentSampleRate), currentPad.cutoff);
    // A resonance below 0.01 is raised to 0.01.
    const auto resonance = juce::jmax (currentPad.resonance, 0.01f);

    for (auto& voice : voices)
    {
        voice.filterA.setType (type);
        voice.filterB.setType (type);
    }

    // A glide is only taken when saverFilterGlide already has a goal; otherwise the new values
    // land at once.
    if (glide && saverFilterGlide.hasGoal())
    {
        saverFilterGlide.glideTo (cutoff, resonance);
        return;
    }

    // Jumping resets the glide's position too, so a later glide starts from these values.
    saverFilterGlide.setAt (cutoff, resonance);
    setVoiceFilters (cutoff, resonance);
}

void PadEngine::setVoiceFilters (float cutoff, float resonance)
{
    for (auto& voice : voices)
    {
        voice.filterA.setCutoffAndResonance (cutoff, resonance);
        voice.filterB.setCutoffAndResonance (cutoff, resonance);
    }
}

//==============================================================================
void PadEngine::handleNoteEvent (const juce::MidiMessage& message, bool startVoices)
{
    if (message.isNoteOn())
    {
        const auto key = juce::jlimit (0, numMidiKeys - 1, message.getNoteNumber());
        const auto count = heldNoteCounts[(size_t) key];
        // Caps the count at maxRepeatsPerKey: 63 becomes 64, and 64 stays 64. Only the first press
        // (count 0) starts a voice; repeats only count.
        heldNoteCounts[(size_t) key] = juce::jmin (count, maxRepeatsPerKey - 1) + 1;
        // A key pressed again is no longer waiting for the pedal's release.
        sustainedNotes[(size_t) key] = false;

        if (count == 0 && startVoices)
            startPadVoice (key, message.getFloatVelocity());
    }
    else if (message.isNoteOff())
    {
        const auto key = juce::jlimit (0, numMidiKeys - 1, message.getNoteNumber());
        // A note-off for an unheld key leaves the count at 0 instead of going negative, and still
        // releases the key's voice below.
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
        // Controller 64 counts as down from value 64 up.
        sustainPedalDown = message.getControllerValue() >= 64;

        if (wasDown && !sustainPedalDown)
        {
            // Only keys that are up are released; a key pressed again while the pedal was down
            // already had its flag cleared.
            for (int key = 0; key < numMidiKeys; ++key)
                if (sustainedNotes[(size_t) key] && heldNoteCounts[(size_t) key] == 0)
                    releasePadVoice (key);

            sustainedNotes.fill (false);
        }
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        // The voices are released, not reset, so they fade through their envelopes; pedal and
        // counts return to rest.
        resetNoteState();

        for (auto& voice : voices)
            voice.release();
    }
}

//==============================================================================
bool PadEngine::followClassicSwitch (bool classic) noexcept
{
    // The first call only records the switch, so starting up never counts as a change.
    if (!classicSwitchSeen)
    {
        lastClassicSwitch = classic;
        classicSwitchSeen = true;
        return false;
    }

    if (classic == lastClassicSwitch)
        return false;

    lastClassicSwitch = classic;
    return true;
}

void PadEngine::beginClassicSwitchMute()
{
    // The morph engine's FILT2 leaves filterB with its own type; the
    // classic engine needs the patch's type back.
    syncVoiceFiltersFromPad();
    // The mute lasts 12 ms but at least 64 samples: 576 samples at 48 kHz, 64 at 4 kHz.
    muteCountdown = juce::jmax (64, (int) (currentSampleRate * 0.012));
    // Starting the fade at 0 makes applyMuteAndFade ramp the sound in once the mute ends.
    fadeGain = 0.0f;
    muteTail = lastOutputSamples;
    cutTail.fill (0.0f); // the mute carries the cut sound on
}

void PadEngine::followVoiceSwitches()
{
    const auto switches = voiceSwitchesOf (currentPad);
    // The first call after a reset only records the switches, without a fade.
    if (voiceSwitchesSeen && switches != appliedVoiceSwitches)
        switchFade.pending = true;
    appliedVoiceSwitches = switches;
    voiceSwitchesSeen = true;
}

void PadEngine::followVoiceFilters()
{
    // A changed filter mode or model retypes the voice filters at once. The
    // savers, which have no update block, also take a new cutoff and resonance
    // from here: over a few milliseconds while the type stays.
    const auto wantedFilters = VoiceFilterSettings::of (currentPad);
    // Glides only in the CPU saver modes and only for a cutoff or resonance change; a new mode or
    // model retypes and sets at once.
    if (wantedFilters != appliedVoiceFilters)
        syncVoiceFiltersFromPad (getPerformanceMode() >= performanceCpuSaver &&
                                 wantedFilters.mode == appliedVoiceFilters.mode &&
                                 wantedFilters.model == appliedVoiceFilters.model);
}

PadEngine::VoiceSwitches PadEngine::voiceSwitchesOf (const PresetData& patch) const noexcept
{
    // Twelve entries; the bypass flag is stored as 0 or 1 so that all of them compare as ints.
    return {patch.engine1Mode, patch.engine2Mode, patch.engine3Mode,          patch.filterMode,
            patch.filterModel, patch.filterSlope, patch.filterBypass ? 1 : 0, patch.filter1Mode,
            patch.filter2Mode, patch.filter3Mode, patch.unisonVoices,         getPerformanceMode()};
}

//==============================================================================
void PadEngine::applyMuteAndFade (juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();
    const auto ch = buffer.getNumChannels();
    if (n <= 0 || ch <= 0)
        return;

    const auto tailDecay = getCutTailDecay();
    // m is how many of this block's samples the mute still covers.
    const auto m = muteCountdown > 0 ? juce::jmin (muteCountdown, n) : 0;

    if (m > 0 && !buffer.hasBeenCleared())
    {
        for (int c = 0; c < ch; ++c)
        {
            auto* data = buffer.getWritePointer (c);
            // Channels past the first eight have no tail and are muted to silence.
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

    // The countdown advances even for a cleared buffer, so the mute's length is kept in time.
    muteCountdown -= m;

    // The fade-in only covers the samples after the mute, and stops once the gain is within 0.0001
    // of 1.
    if (m < n && fadeGain < 0.9999f)
    {
        // One step per sample over 40 ms: 1/1920 at 48 kHz.
        const auto step = juce::jlimit (0.000001f, 1.0f, 1.0f / (float) (currentSampleRate * 0.04));
        // For example, fadeGain 0, step 1/1920 and 512 samples left give 0.2667 for the next
        // block.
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

float PadEngine::getCutTailDecay() const noexcept
{
    // A sound cut off by a switch, a new patch or the bypass dies away with this time constant.
    return (float) std::exp (-1.0 / (0.0015 * currentSampleRate));
}

void PadEngine::addCutTail (juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();
    const auto ch = juce::jmin (buffer.getNumChannels(), (int) numMuteTailChannels);
    if (n <= 0)
        return;

    const auto tailDecay = getCutTailDecay();
    for (int c = 0; c < ch; ++c)
    {
        auto tail = cutTail[(size_t) c];
        // A tail below 1e-7 is silence; it is skipped and, once the loop decays it there, snapped
        // to 0.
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

    // Taken after the tail is added, so the next mute or cut starts from what the host really got;
    // only the first eight channels are kept.
    for (int c = 0; c < ch; ++c)
        lastOutputSamples[(size_t) c] = buffer.getSample (c, n - 1);
}

void PadEngine::resumeAfterBypass()
{
    for (auto& voice : voices)
        if (voice.active && !voice.gate)
            voice.reset();

    sparklePings = {};
    slewState.fill (0.0f);
    switchFade = {};
    muteCountdown = 0;
    muteTail.fill (0.0f);
    cutTail.fill (0.0f);
    lastOutputSamples.fill (0.0f);
    // From 0 the output fades in over 40 ms through applyMuteAndFade.
    fadeGain = 0.0f;
}

//==============================================================================
void PadEngine::setGeneratorSeeds (const GeneratorSeeds& seeds) noexcept
{
    noiseState = seeds.noise;
    pingState = seeds.ping;
    randomSourceStates = seeds.randomSources;
    // Rests the pink filter so that two engines given the same seeds produce the same samples.
    pinkState.fill (0.0f);
}

void PadEngine::restRandomSources() noexcept
{
    randomSourceValues.fill (0.0f);
    randomSourceTargets.fill (0.0f);
}

EffectVoiceSources PadEngine::getEffectVoiceSources() const noexcept
{
    EffectVoiceSources voiceSources;
    for (const auto& voice : voices)
    {
        if (!voice.active)
            continue;

        // Each field is the maximum over the active voices.
        voiceSources.anyActive = true;
        voiceSources.velocity = juce::jmax (voiceSources.velocity, voice.velocity);
        voiceSources.keyTrack =
            juce::jmax (voiceSources.keyTrack, juce::jlimit (-1.0f, 1.0f, (float) (voice.note - 60) / 48.0f));
        voiceSources.noteNumber =
            juce::jmax (voiceSources.noteNumber, juce::jlimit (-1.0f, 1.0f, (float) voice.note / 127.0f));

        const auto levels = getVoiceDisplayLevels (voice);
        for (size_t k = 0; k < levels.size(); ++k)
            voiceSources.levels[k] = juce::jmax (voiceSources.levels[k], levels[k]);
    }
    return voiceSources;
}

} // namespace corvessa
