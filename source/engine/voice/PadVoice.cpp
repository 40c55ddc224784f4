/*
 * Runs a voice through its life. reset returns every field to a free voice, start fills the record
 * for a new note, release moves it into its release, and clearRestingOscillators forgets the
 * resting oscillators' summed steps. start draws each per-voice random value from the engine's
 * shared random source in a fixed order. It builds the envelopes from the three parameter records
 * the caller stored beforehand. voiceDisplayLevels only reads the record, for display.
 */
#include "PadVoice.h"

#include "Envelope.h"

namespace corvessa
{

void PadVoice::reset()
{
    note = -1;
    velocity = 0.0f;
    velocityToAmp = 0.0f;
    velocityToFilter = 0.0f;
    glideTime = 0.0f;
    active = false;
    releasing = false;
    gate = false;
    age = 0.0;
    releaseAge = 0.0;
    noteFrequency = currentFrequency = targetFrequency = 440.0;

    layerPhases.fill (0.0);
    oscPhases1.fill (0.0);
    phaseIncrements1.fill (0.0);
    oscPhases2.fill (0.0);
    phaseIncrements2.fill (0.0);
    unisonOffsets.fill (0.0f);
    // This also sets restingCopies to 0, which marks that no update block has set the resting
    // steps yet.
    clearRestingOscillators();
    // The xorshift noise state must never be 0, so a freed voice gets 1 rather than a cleared
    // value.
    noiseSeed = 1;

    auxPhases.fill (0.0);
    auxState.fill (0.0f);
    auxPhase3 = 0.0;
    auxPosition = 0.0;
    auxRandom.fill (0.0f);
    // These are the same non-zero positions the header gives as the defaults.
    fluxSpread = {0.2f, 0.7f};
    randomWalks.fill (0.0f);

    pulseWidth = 0.5f;
    smoothedCutoff = 2000.0f;
    smoothedResonance = 0.7f;
    slowDrift = slowDriftTarget = 0.0f;

    detuneCents = 0.0f;
    variationB = 0.0f;
    attackScale = releaseScale = 1.0f;
    variationC = variationD = 0.0f;

    brightnessFollower = auraFollower = 0.0f;
    smoothedMorphEnvelope = 0.0f;
    envelopeLevels.fill (0.0f);

    level = onsetGain = stealCarry = smoothedLayerSum = 0.0f;
    dcInput = lastOutput = 0.0f;

    ladderStages.fill (0.0f);
    // A key of -1 matches no cutoff or resonance, so the ladder's first use after a reset works
    // out both coefficient sets afresh.
    ladderCacheKeys.fill (-1.0f);
    ladderCoefficients.fill (0.0f);
    ladderCountdowns.fill (0);
    // reset clears these stages, but start leaves them alone, so a voice restarted without a reset
    // carries them over.
    stageStates.fill (0.0f);

    ampEnvelope.reset();
    filterEnvelope.reset();
    morphEnvelope.reset();
    filterA.reset();
    filterB.reset();
}

void PadVoice::start (int noteNumber, float noteVelocity, double sampleRate, juce::Random& random,
                      const PresetData& patch)
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;

    // halvane is used as it stands; it only shapes the two grains' bank positions below.
    const auto flux = patch.halvane;
    // t is held to 0..1 and widens every per-voice variation drawn below.
    const auto t = juce::jlimit (0.0f, 1.0f, patch.voiceVariation);

    note = noteNumber;
    velocity = juce::jlimit (0.0f, 1.0f, noteVelocity);
    velocityToAmp = juce::jlimit (0.0f, 1.0f, patch.velocityToAmp);
    velocityToFilter = juce::jlimit (0.0f, 1.0f, patch.velocityToFilter);
    glideTime = juce::jlimit (0.0f, 2.0f, patch.glideTime);
    active = true;
    releasing = false;
    gate = true;
    age = releaseAge = 0.0;
    // Key 69 gives 440 Hz and key 60 about 261.63 Hz. All three frequencies start equal, and the
    // caller may move currentFrequency afterwards for glide.
    noteFrequency = currentFrequency = targetFrequency = juce::MidiMessage::getMidiNoteInHertz (noteNumber, 440.0);

    pulseWidth = 0.5f;
    level = onsetGain = stealCarry = smoothedLayerSum = 0.0f;
    dcInput = lastOutput = 0.0f;
    ladderStages.fill (0.0f);
    ladderCoefficients.fill (0.0f);
    ladderCountdowns.fill (0);
    ladderCacheKeys.fill (-1.0f);

    // The draw order below is part of the sound: the engine's random source
    // restarts from the patch seed, so the same patch plays the same voices.
    const auto nextBipolar = [&random] { return 2.0f * random.nextFloat() - 1.0f; };

    for (auto& phase : layerPhases)
        phase = random.nextDouble() * twoPi;

    // All 16 copies draw their values whatever the unison count, three draws each and interleaved
    // per copy, so later draws never depend on the patch's copy count.
    for (int i = 0; i < maxUnison; ++i)
    {
        oscPhases1[(size_t) i] = random.nextDouble() * twoPi;
        oscPhases2[(size_t) i] = random.nextDouble() * twoPi;
        unisonOffsets[(size_t) i] = nextBipolar();
    }
    // These stay 0 until the caller works out the increments after start.
    phaseIncrements1.fill (0.0);
    phaseIncrements2.fill (0.0);
    clearRestingOscillators();

    // nextInt (2147483646) gives 0..2147483645, so the seed lands in 1..2147483646 and is never 0.
    noiseSeed = (juce::uint32) random.nextInt (2147483646) + 1u;

    auxPhases[AuxPhaseSlot::textureMotion] = random.nextDouble() * twoPi;
    auxPhases[AuxPhaseSlot::breathing] = random.nextDouble() * twoPi;
    auxState.fill (0.0f);
    auxPhase3 = random.nextDouble() * twoPi;
    auxPosition = random.nextDouble();
    auxRandom[GrainSlot::grainA] = random.nextFloat();
    auxRandom[GrainSlot::grainB] = random.nextFloat();
    // For example, flux 0.5 with a draw of 0.4 gives grain A 0.35 + 0.1 = 0.45 and grain B 0.2 +
    // 0.35 + 0.1 = 0.65.
    fluxSpread[GrainSlot::grainA] = juce::jlimit (0.0f, 1.0f, 0.7f * flux + 0.25f * random.nextFloat());
    fluxSpread[GrainSlot::grainB] = juce::jlimit (0.0f, 1.0f, 0.4f * flux + 0.35f + 0.25f * random.nextFloat());

    for (auto& walk : randomWalks)
        walk = nextBipolar();

    // At t = 0 the detune stays within ±0.5 cents; at t = 1 it reaches up to ±5.5 cents.
    detuneCents = (5.0f * t + 0.5f) * nextBipolar();
    random.nextFloat(); // a draw kept only for the order of the ones after it
    variationB = (0.055f * t + 0.005f) * nextBipolar();
    // At t = 1 the attack scale falls within 1 ± 0.135 and the release scale within 1 ± 0.18.
    attackScale = 1.0f + (0.12f * t + 0.015f) * nextBipolar();
    releaseScale = 1.0f + (0.16f * t + 0.02f) * nextBipolar();
    variationC = (0.24f * t + 0.02f) * nextBipolar();
    variationD = (0.18f * t + 0.01f) * nextBipolar();
    slowDrift = nextBipolar();
    slowDriftTarget = nextBipolar();

    brightnessFollower = auraFollower = 0.0f;
    smoothedMorphEnvelope = 0.0f;
    envelopeLevels.fill (0.0f);

    // The envelope records the caller stored are scaled by this voice's attack and release scales
    // and by t. Each envelope then restarts at the sample rate, which is why the records must be
    // in place before start.
    const auto settings =
        scaleVoiceEnvelopes (ampParameters, filterParameters, morphParameters, attackScale, releaseScale, t);
    restartEnvelope (ampEnvelope, sampleRate, settings.amp);
    restartEnvelope (filterEnvelope, sampleRate, settings.filter);
    restartEnvelope (morphEnvelope, sampleRate, settings.morph);
    filterA.reset();
    filterB.reset();
}

void PadVoice::clearRestingOscillators() noexcept
{
    restingSamples = 0;
    restingStep1 = restingStep2 = 0.0;
    restingTurns1 = restingTurns2 = 0.0;
    restingPulseSteps = 0.0;
    restingSpread = 0.0f;
    restingCopies = 0;
}

void PadVoice::release()
{
    // Only the first note-off restarts the release clock, so a repeated release does not reset
    // releaseAge.
    if (!releasing)
        releaseAge = 0.0;

    releasing = true;
    gate = false;

    // An idle envelope ignores note-off; a running one releases from where it
    // is, or stops at once when its release time is 0.
    ampEnvelope.noteOff();
    filterEnvelope.noteOff();
    morphEnvelope.noteOff();
}

std::array<float, 5> voiceDisplayLevels (const PadVoice& voice) noexcept
{
    // The shown values are clamped only for display; the voice's own levels are not changed.
    const auto shown = [] (float level) { return juce::jlimit (0.0f, 1.0f, level); };
    return {shown (voice.envelopeLevels[EnvelopeSlot::amp]), shown (voice.envelopeLevels[EnvelopeSlot::filter]),
            shown (voice.envelopeLevels[EnvelopeSlot::morph]), shown (voice.brightnessFollower),
            shown (voice.auraFollower)};
}

} // namespace corvessa
