/*
 * Produces the pad voices' oscillator waveforms: the classic engine's plain shapes and the morph
 * engine's shaped waves and saturated pulse, each summed over the voice's unison copies. Both
 * render methods first read every copy at its current phase. They then advance all copy phases
 * together with advancePhases and divide the sum by the square root of the copy count. Outside
 * reference mode the shaped paths take four copies at a time, reading phases straight from the
 * voice array when they lie inside the turn and from a wrapped copy otherwise. The pulse width is
 * voice state that glides one step per copy per sample, in copy order.
 */
#include "Oscillators.h"
#include "EffectVectorMath.h"
#include "FastMath.h"
#include "processor/PluginProcessor.h"

namespace corvessa
{

float classicWaveValue (int waveType, double phase, float pulseWidth) noexcept
{
    // The phase is expected in 0..2 pi, and x is its part of a cycle. Unknown wave types give
    // silence.
    const auto x = (float) (phase / twoPi);

    switch (waveType)
    {
        case 0: return std::sin ((float) phase);
        // Square from the sign of the sine: +1 while the sine is non-negative, in the first
        // half-cycle.
        case 1: return std::sin ((float) phase) >= 0.0f ? 1.0f : -1.0f;
        // Triangle: -1 at x = 0 and x = 1, +1 at x = 0.5.
        case 2: return 1.0f - 2.0f * std::abs (2.0f * x - 1.0f);
        case 3: return 2.0f * x - 1.0f;
        // The pulse is high while the cycle part is below the width; width 0.25 is high for the
        // first quarter.
        case 4: return pulseWidth > x ? 1.0f : -1.0f;
        default: return 0.0f;
    }
}

float shapedPulseValue (double p, float pulseWidth, float brightness, float morphFlux) noexcept
{
    const auto sinP = std::sin ((float) p);
    const auto shifted = std::sin (pulseWidth * juce::MathConstants<float>::pi + (float) p);
    // Subtracting a sine shifted by width times pi and then saturating with tanh rounds the pulse.
    // The level rises from 0.62 to 0.86 as brightness and morphFlux go from 0 to 1.
    const auto shaped = (sinP - 0.42f * shifted) * 1.7f;
    return (EngineMath::reference ? std::tanh (shaped) : fast::tanh (shaped)) *
           (0.62f + 0.12f * brightness + 0.12f * morphFlux);
}

void shapedPulseValues4 (const double* phases, const float (&pulseWidths)[4], float brightness, float morphFlux,
                         float (&out)[4]) noexcept
{
#if CORVESSA_EFFECT_SSE2
    // The scalar form's sine arguments, in single precision as it takes them.
    const auto p = _mm_movelh_ps (_mm_cvtpd_ps (_mm_loadu_pd (phases)), _mm_cvtpd_ps (_mm_loadu_pd (phases + 2)));
    const auto widths = _mm_setr_ps (pulseWidths[0], pulseWidths[1], pulseWidths[2], pulseWidths[3]);
    const auto s = _mm_add_ps (_mm_mul_ps (widths, _mm_set1_ps (juce::MathConstants<float>::pi)), p);
    // vec::sin4 takes doubles, so the float arguments are widened back, keeping the
    // single-precision rounding of the scalar path's arguments.
    const auto inDouble = [] (__m128 v, __m128d& low, __m128d& high)
    {
        low = _mm_cvtps_pd (v);
        high = _mm_cvtps_pd (_mm_movehl_ps (v, v));
    };
    __m128d p01, p23, s01, s23;
    inDouble (p, p01, p23);
    inDouble (s, s01, s23);

    const auto sinP = vec::sin4 (p01, p23), shifted = vec::sin4 (s01, s23);
    const auto shaped = _mm_mul_ps (_mm_sub_ps (sinP, _mm_mul_ps (_mm_set1_ps (0.42f), shifted)), _mm_set1_ps (1.7f));
    _mm_storeu_ps (out, _mm_mul_ps (vec::tanh4 (shaped), _mm_set1_ps (0.62f + 0.12f * brightness + 0.12f * morphFlux)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = shapedPulseValue (phases[i], pulseWidths[i], brightness, morphFlux);
#endif
}

} // namespace corvessa

//==============================================================================
namespace
{
int oscillatorCopyCount (int effectiveUnisonCount, int patchUnison) noexcept
{
    // A positive effectiveUnisonCount overrides the patch's unison; the result is held to
    // 1..maxUnison.
    const auto n = effectiveUnisonCount > 0 ? effectiveUnisonCount : patchUnison;
    return juce::jlimit (1, CorvessaAudioProcessor::PadVoice::maxUnison, n);
}

// The phases of copies i..i+3 for a four-wide read: straight from the voice's
// array while the `count` copies that are summed lie inside the turn (as the
// phase steps leave them; a last group past the copies in use reads phases
// that are not summed), else wrapped into `wrapped`.
template <size_t copies>
const double* copyGroup (const std::array<double, copies>& phases, int i, int count, double (&wrapped)[4]) noexcept
{
    // With a length that is a multiple of 4, a four-wide read starting at a multiple of 4 inside
    // the array also ends inside it.
    static_assert (copies % 4 == 0);
    const auto* group = phases.data() + i;
    bool inTurn = true;
    // Only the copies that are summed are tested; the phases past count may hold anything.
    for (int k = 0; k < count; ++k)
        inTurn = inTurn && group[k] >= 0.0 && group[k] < corvessa::twoPi;
    if (inTurn)
        return group;

    for (int k = 0; k < 4; ++k)
        wrapped[k] = k < count ? corvessa::wrapPhase (group[k]) : 0.0;
    return wrapped;
}
} // namespace

float CorvessaAudioProcessor::renderClassicTambrelOscillator (PadVoice& voice, bool second, float, float, float pulseMod)
{
    const auto n = oscillatorCopyCount (effectiveUnisonCount, currentPad.unisonVoices);
    const auto waveType = second ? currentPad.osc2WaveType : currentPad.waveType;
    auto& phases = second ? voice.oscPhases2 : voice.oscPhases1;
    const auto& increments = second ? voice.phaseIncrements2 : voice.phaseIncrements1;
    const auto target = corvessa::pulseWidthTarget (currentPad.pulseWidth, pulseMod);

    float sum = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // The width glides once per copy, so n copies move it n steps per sample. The stored width
        // is not clamped; only its use is held to 0.05..0.95.
        if (waveType == 4)
            voice.pulseWidth += (target - voice.pulseWidth) * 0.0025f;

        // classicWaveValue expects 0..2 pi, so each phase is wrapped first.
        sum += corvessa::classicWaveValue (waveType, corvessa::wrapPhase (phases[(size_t) i]),
                                           juce::jlimit (0.05f, 0.95f, voice.pulseWidth));
    }

    corvessa::advancePhases (phases.data(), increments.data(), n);
    // Dividing by sqrt (n) keeps the level of uncorrelated copies about steady; four copies are
    // divided by 2.
    return sum / std::sqrt ((float) n);
}

float CorvessaAudioProcessor::renderTambrelOscillator (PadVoice& voice, bool second, float, float, float brightness,
                                                      float warmthTone, float morphFlux, float pulseMod)
{
    const auto n = oscillatorCopyCount (effectiveUnisonCount, currentPad.unisonVoices);
    const auto waveType = second ? currentPad.osc2WaveType : currentPad.waveType;
    auto& phases = second ? voice.oscPhases2 : voice.oscPhases1;
    const auto& increments = second ? voice.phaseIncrements2 : voice.phaseIncrements1;
    const auto isPulse = waveType == 4;
    const auto shapeIndex = corvessa::shapedIndexForWaveType (waveType);
    const auto target = corvessa::pulseWidthTarget (currentPad.pulseWidth, pulseMod);

    float sum = 0.0f;

    if (!isPulse && !corvessa::EngineMath::reference)
    {
        // Every copy reads the same shape with the same controls, four copies at
        // a time.
        const auto wave = corvessa::makeShapedWave (shapeIndex < 0 ? 4 : shapeIndex, brightness, warmthTone, morphFlux);
        // i starts each group at a multiple of 4. The last group may hold fewer than four copies,
        // and only count values are summed.
        for (int i = 0; i < n; i += 4)
        {
            const auto count = juce::jmin (4, n - i);
            double wrapped[4];
            float values[4];
            corvessa::readShapedWave4 (wave, copyGroup (phases, i, count, wrapped), values);
            for (int k = 0; k < count; ++k)
                sum += values[k];
        }

        // Phases advance only after all copies are read, so every copy uses this sample's phase.
        corvessa::advancePhases (phases.data(), increments.data(), n);
        return sum / std::sqrt ((float) n);
    }

    if (isPulse && !corvessa::EngineMath::reference)
    {
        // The width glides one step per copy, in copy order; the waves then
        // come four copies at a time.
        for (int i = 0; i < n; i += 4)
        {
            const auto count = juce::jmin (4, n - i);
            // Unused slots get a neutral width; their values are not summed.
            float widths[4] = {0.5f, 0.5f, 0.5f, 0.5f};
            for (int k = 0; k < count; ++k)
            {
                // This glides in the same order as the scalar pulse path, so voice.pulseWidth ends
                // the sample at the same value on either path.
                voice.pulseWidth += (target - voice.pulseWidth) * 0.0025f;
                widths[k] = voice.pulseWidth;
            }

            double wrapped[4];
            float values[4];
            corvessa::shapedPulseValues4 (copyGroup (phases, i, count, wrapped), widths, brightness, morphFlux,
                                          values);
            for (int k = 0; k < count; ++k)
                sum += values[k];
        }

        corvessa::advancePhases (phases.data(), increments.data(), n);
        return sum / std::sqrt ((float) n);
    }

    for (int i = 0; i < n; ++i)
    {
        // Reference mode reads each copy alone, through wrapPhase and the scalar wave functions.
        const auto p = corvessa::wrapPhase (phases[(size_t) i]);

        if (isPulse)
        {
            voice.pulseWidth += (target - voice.pulseWidth) * 0.0025f;
            sum += corvessa::shapedPulseValue (p, voice.pulseWidth, brightness, morphFlux);
        }
        else
        {
            // A negative shape index falls back to shape 4, as on the four-wide path.
            sum += corvessa::waveByType (shapeIndex < 0 ? 4 : shapeIndex, p, brightness, warmthTone, morphFlux);
        }
    }

    corvessa::advancePhases (phases.data(), increments.data(), n);
    return sum / std::sqrt ((float) n);
}
