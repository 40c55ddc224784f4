#include "VoicePitch.h"

#include "Oscillators.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/PairMath.h"

#include <cmath>

namespace corvessa
{

double glideCoefficient (float glideTime, double sampleRate) noexcept
{
    const auto g = juce::jlimit (0.0f, 2.0f, glideTime);
    if (g <= 0.0001f)
        return 1.0;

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

void scaleVoiceIncrements (PadVoice& voice, double ratio) noexcept
{
    for (auto& increment : voice.phaseIncrements1)
        increment *= ratio;
    for (auto& increment : voice.phaseIncrements2)
        increment *= ratio;
}

namespace
{
// Each copy's place in the spread, -1..1, for every copy count: copy j of n
// sits at 2j / (n - 1) - 1 (a lone copy at 0).
struct SpreadPlaces
{
    double x[PadVoice::maxUnison + 1][PadVoice::maxUnison + 1]{};
};

constexpr SpreadPlaces makeSpreadPlaces() noexcept
{
    SpreadPlaces places;
    for (int n = 1; n <= PadVoice::maxUnison; ++n)
        for (int j = 0; j < n; ++j)
            places.x[n][j] = n >= 2 ? 2.0 * j / (double) (n - 1) - 1.0 : 0.0;
    return places;
}

constexpr SpreadPlaces spreadPlaces = makeSpreadPlaces();
} // namespace

void updateVoiceIncrements (PadVoice& voice, int copies, float osc1Semitones, double osc2Ratio, float spreadCents,
                            double sampleRate, double pitchPower, const PitchKernels* kernels) noexcept
{
    const auto n = juce::jlimit (1, PadVoice::maxUnison, copies);
    const auto radiansPerHz = juce::MathConstants<double>::twoPi / sampleRate;
    const auto f = voice.currentFrequency;

    if (EngineMath::reference)
    {
        for (int j = 0; j < n; ++j)
        {
            const auto x = n >= 2 ? 2.0 * j / (double) (n - 1) - 1.0 : 0.0;
            const auto semitones = (float) (x * spreadCents / 1200.0) + osc1Semitones;
            const auto increment = f * std::pow (2.0, (double) semitones / 12.0) * radiansPerHz;
            voice.phaseIncrements1[(size_t) j] = increment;
            voice.phaseIncrements2[(size_t) j] = increment * osc2Ratio;
        }
        return;
    }

    const auto* const places = spreadPlaces.x[n];

    // Within a narrow spread every copy's pitch lies close to osc1Semitones, so
    // its 2^(semitones / 12) is the centre's power times 2^(small / 12), with
    // small = semitones - osc1Semitones (exact in double): a short series per
    // copy in place of a full 2^x, all copies side by side in the kernels.
    if (std::abs (spreadCents) <= 60.0f && std::abs (osc1Semitones) < 1000.0f)
    {
        CopyIncrementsCall call;
        call.places = places;
        call.copies = n;
        call.spreadCents = spreadCents;
        call.centreSemitones = osc1Semitones;
        call.centreStep =
            f * (pitchPower > 0.0 ? pitchPower : fast::exp2d ((double) osc1Semitones / 12.0)) * radiansPerHz;
        call.osc2Ratio = osc2Ratio;
        (kernels != nullptr ? *kernels : getPitchKernelsSse2())
            .copyIncrements (call, voice.phaseIncrements1.data(), voice.phaseIncrements2.data());
        return;
    }

    // Wider spreads: a full 2^x per copy, two copies at a time, the copy's
    // pitch still rounded to single precision as above; 2^x in double keeps
    // the increments (and so the phases over a long note) where the library's
    // pow puts them.
    using namespace pair;
    const auto spread = broadcast ((double) spreadCents);
    const auto frequency = broadcast (f), toRadians = broadcast (radiansPerHz), ratio2 = broadcast (osc2Ratio);

    for (int j = 0; j < n; j += 2)
    {
        const auto x = load (places + j); // past the last copy the row holds zeros
        const auto semitones = plusFloat (div (mul (x, spread), broadcast (1200.0)), osc1Semitones);
        const auto increment = mul (mul (frequency, exp2 (div (semitones, broadcast (12.0)))), toRadians);

        auto* const out1 = voice.phaseIncrements1.data() + j;
        auto* const out2 = voice.phaseIncrements2.data() + j;

        if (j + 1 < n)
        {
            store (out1, increment);
            store (out2, mul (increment, ratio2));
        }
        else
        {
            storeLow (out1, increment);
            storeLow (out2, mul (increment, ratio2));
        }
    }
}

void setRestingOscillatorSteps (PadVoice& voice, int copies, float osc1Semitones, double osc2Ratio, float spreadCents,
                                double sampleRate, double pitchPower) noexcept
{
    const auto n = juce::jlimit (1, PadVoice::maxUnison, copies);
    if (voice.restingCopies != 0 && (voice.restingCopies != n || voice.restingSpread != spreadCents))
        moveRestingCopiesOn (voice);

    voice.restingCopies = n;
    voice.restingSpread = spreadCents;
    const auto power = pitchPower > 0.0 ? pitchPower : std::exp2 ((double) osc1Semitones / 12.0);
    voice.restingStep1 = voice.currentFrequency * power * (juce::MathConstants<double>::twoPi / sampleRate);
    voice.restingStep2 = voice.restingStep1 * osc2Ratio;
}

namespace
{
// A phase moved on by `turned` radians, back in [0, 2 pi); whole turns are
// taken off the step first, so a long rest keeps the phase's precision.
double movedOn (double phase, double turned) noexcept
{
    return wrapPhase (phase + (turned < twoPi ? turned : std::fmod (turned, twoPi)));
}
} // namespace

void moveRestingCopiesOn (PadVoice& voice) noexcept
{
    const auto n = juce::jlimit (0, PadVoice::maxUnison, voice.restingCopies);
    const auto spread = (double) voice.restingSpread;
    for (int j = 0; j < n; ++j)
    {
        const auto x = n >= 2 ? 2.0 * j / (double) (n - 1) - 1.0 : 0.0;
        const auto place = std::exp2 (x * spread / 14400.0);
        voice.oscPhases1[(size_t) j] = movedOn (voice.oscPhases1[(size_t) j], place * voice.restingTurns1);
        voice.oscPhases2[(size_t) j] = movedOn (voice.oscPhases2[(size_t) j], place * voice.restingTurns2);
    }
    voice.restingTurns1 = voice.restingTurns2 = 0.0;
}

} // namespace corvessa
