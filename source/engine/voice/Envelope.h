#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvessa
{

// The three envelope settings a voice actually plays: the stored records of
// the note with the voice's own time variation applied and the times held to
// the ranges each envelope can sound well in.
struct VoiceEnvelopeSettings
{
    juce::ADSR::Parameters amp, filter, morph;
};

// attackScale / releaseScale are the voice's drawn factors, variation is the
// patch's voice variation clamped to 0..1 (it slows the morph envelope).
VoiceEnvelopeSettings scaleVoiceEnvelopes (const juce::ADSR::Parameters& amp, const juce::ADSR::Parameters& filter,
                                           const juce::ADSR::Parameters& morph, float attackScale, float releaseScale,
                                           float variation) noexcept;

// Restarts an envelope from idle at level 0 with new settings and gives it its
// note-on: attack, or decay from 1 when the attack time is 0, or straight to
// the sustain level when there is nothing to decay either.
void restartEnvelope (juce::ADSR& envelope, double sampleRate, const juce::ADSR::Parameters& parameters) noexcept;

} // namespace corvessa
