#include "Envelope.h"

namespace corvessa
{

VoiceEnvelopeSettings scaleVoiceEnvelopes (const juce::ADSR::Parameters& amp, const juce::ADSR::Parameters& filter,
                                           const juce::ADSR::Parameters& morph, float attackScale, float releaseScale,
                                           float variation) noexcept
{
    VoiceEnvelopeSettings s{amp, filter, morph};

    s.amp.attack = juce::jlimit (0.001f, 12.0f, amp.attack * attackScale);
    s.amp.release = juce::jlimit (0.05f, 18.0f, amp.release * releaseScale);

    s.filter.attack = juce::jlimit (0.001f, 24.0f, filter.attack * attackScale);
    s.filter.release = juce::jlimit (0.001f, 30.0f, filter.release * releaseScale);

    // The morph envelope is not varied per voice, only stretched by the patch's
    // variation, so morphing voices drift apart slowly rather than jitter.
    s.morph.attack = juce::jlimit (0.02f, 16.0f, morph.attack * (1.0f + 0.18f * variation));
    s.morph.decay = juce::jlimit (0.03f, 20.0f, morph.decay);
    s.morph.release = juce::jlimit (0.05f, 22.0f, morph.release * (1.0f + 0.2f * variation));

    return s;
}

void restartEnvelope (juce::ADSR& envelope, double sampleRate, const juce::ADSR::Parameters& parameters) noexcept
{
    envelope.setSampleRate (sampleRate);
    envelope.reset();
    envelope.setParameters (parameters);
    envelope.noteOn();
}

} // namespace corvessa
