/*
 * Moves a voice's pitch toward its target with a one-pole exponential glide. It then turns the
 * current pitch into per-sample phase increments for each unison copy of both oscillators.
 * stepGlide returns true only when the frequency moved, which is when the increments go stale.
 */
#include "VoicePitch.h"

#include <cmath>

namespace corvessa
{

double glideCoefficient (float glideTime, double sampleRate) noexcept
{
    const auto g = juce::jlimit (0.0f, 2.0f, glideTime);
    if (g <= 0.0001f)
        return 1.0;

    // Per-sample fraction of the remaining gap: 0.5 s at 48000 Hz gives 1/24000. Times too short
    // for one sample are capped at 1, which jumps straight to the target.
    return juce::jmin (1.0, 1.0 / ((double) g * juce::jmax (sampleRate, 1.0)));
}

bool stepGlide (PadVoice& voice, double sampleRate) noexcept
{
    if (voice.currentFrequency == voice.targetFrequency)
        return false;

    voice.currentFrequency +=
        (voice.targetFrequency - voice.currentFrequency) * glideCoefficient (voice.glideTime, sampleRate);

    // An exponential approach never quite arrives; without landing, the
    // increments would be recomputed on every sample for the rest of the note.
    if (std::abs (voice.targetFrequency - voice.currentFrequency) <= 1.0e-6 * std::abs (voice.targetFrequency))
        voice.currentFrequency = voice.targetFrequency;

    return true;
}

void updateVoiceIncrements (PadVoice& voice, int copies, float osc1Semitones, double osc2Ratio, float spreadCents,
                            double sampleRate) noexcept
{
    const auto n = juce::jlimit (1, PadVoice::maxUnison, copies);
    const auto radiansPerHz = juce::MathConstants<double>::twoPi / sampleRate;

    for (int j = 0; j < n; ++j)
    {
        // Spreads copies evenly from -1 to +1; three copies sit at -1, 0 and 1.
        const auto x = n >= 2 ? 2.0 * j / (double) (n - 1) - 1.0 : 0.0;
        const auto semitones = (float) (x * spreadCents / 1200.0) + osc1Semitones;
        // Radians per sample: 440 Hz at 48000 Hz with no offset gives about 0.0576.
        const auto increment = voice.currentFrequency * std::pow (2.0, (double) semitones / 12.0) * radiansPerHz;
        voice.phaseIncrements1[(size_t) j] = increment;
        voice.phaseIncrements2[(size_t) j] = increment * osc2Ratio;
    }
}

} // namespace corvessa
