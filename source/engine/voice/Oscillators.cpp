/*
 * Reads one or two voice oscillators across their unison copies, sums the copies and scales by one
 * over the square root of the copy count. Scalar wave formulas sit beside four-lane forms that use
 * the SSE2 lane code when it is built and a scalar loop otherwise. Each render reads every copy at
 * its current phase, then advances all phases. Outside the reference math mode the waves go
 * through the unison kernels; the reference mode, and shapes whose partials fade near half the
 * sample rate, are read copy by copy.
 */
#include "Oscillators.h"
#include "OscillatorLanes.h"
#include "VoiceChain.h"
#include "engine/PadEngine.h"
#include "engine/dsp/FastMath.h"

namespace corvessa
{

// Phase is in radians and read as x = phase / 2π, wrapped to one turn by the callers. The triangle
// is -1 at x 0, 0 at x 0.25 and +1 at x 0.5; the saw rises from -1 to +1; the pulse is +1 while x
// is below the width, so width 0.3 at x 0.2 gives +1. An unknown type gives 0.
float classicWaveValue (int waveType, double phase, float pulseWidth) noexcept
{
    const auto x = (float) (phase / twoPi);

    switch (waveType)
    {
        case 0:
            return std::sin ((float) phase);
        case 1:
            return std::sin ((float) phase) >= 0.0f ? 1.0f : -1.0f;
        case 2:
            return 1.0f - 2.0f * std::abs (2.0f * x - 1.0f);
        case 3:
            return 2.0f * x - 1.0f;
        case 4:
            return pulseWidth > x ? 1.0f : -1.0f;
        default:
            return 0.0f;
    }
}

// Four phases in, four values out; both pointers must reach four elements.
void readShapedWave4 (const ShapedWave& w, const double* phases, float* out) noexcept
{
#if CORVESSA_OSCILLATOR_LANES
    _mm_storeu_ps (out, oscillatorLanes::shapedWave (w, _mm_loadu_pd (phases), _mm_loadu_pd (phases + 2)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = readShapedWave (w, phases[i]);
#endif
}

void classicSines4 (const double* phases, float* out) noexcept
{
#if CORVESSA_OSCILLATOR_LANES
    _mm_storeu_ps (out, oscillatorLanes::classicSine (_mm_loadu_pd (phases), _mm_loadu_pd (phases + 2)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = std::sin ((float) phases[i]);
#endif
}

// A soft pulse: sin p minus 0.42 times the sine shifted by width·π, gained by 1.7 and bent by
// tanh. The level is 0.62 + 0.12 brightness + 0.12 morphFlux, so brightness 0.5 and morphFlux 0
// give 0.68.
float shapedPulseValue (double p, float pulseWidth, float brightness, float morphFlux) noexcept
{
    const auto sinP = std::sin ((float) p);
    const auto shifted = std::sin (pulseWidth * juce::MathConstants<float>::pi + (float) p);
    const auto shaped = (sinP - 0.42f * shifted) * 1.7f;
    return (EngineMath::reference ? std::tanh (shaped) : fast::tanh (shaped)) *
           (0.62f + 0.12f * brightness + 0.12f * morphFlux);
}

// Each of the four phases takes its own width; brightness and morphFlux set one level for all
// four.
void shapedPulseValues4 (const double* phases, const float (&pulseWidths)[4], float brightness, float morphFlux,
                         float (&out)[4]) noexcept
{
#if CORVESSA_OSCILLATOR_LANES
    const auto widths = _mm_setr_ps (pulseWidths[0], pulseWidths[1], pulseWidths[2], pulseWidths[3]);
    _mm_storeu_ps (out, oscillatorLanes::shapedPulse (_mm_loadu_pd (phases), _mm_loadu_pd (phases + 2), widths,
                                                      0.62f + 0.12f * brightness + 0.12f * morphFlux));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = shapedPulseValue (phases[i], pulseWidths[i], brightness, morphFlux);
#endif
}

} // namespace corvessa

//==============================================================================
namespace
{
// A positive effective count overrides the patch's unison; the clamp keeps at least one copy, so
// the divisions by sqrt(n) never see zero.
int oscillatorCopyCount (int effectiveUnisonCount, int patchUnison) noexcept
{
    const auto n = effectiveUnisonCount > 0 ? effectiveUnisonCount : patchUnison;
    return juce::jlimit (1, corvessa::PadVoice::maxUnison, n);
}

// Every copy reads the same shape with the same controls: the shape is made
// again only when they change.
template <typename Memo>
const corvessa::ShapedWave& memoisedShape (Memo& memo, int index, float a, float b, float c) noexcept
{
    // Exact float compares: any change in a control rebuilds the shape, and the returned reference
    // points into the memo, so it changes with the next rebuild.
    if (memo.index != index || memo.a != a || memo.b != b || memo.c != c)
        memo = {index, a, b, c, corvessa::makeShapedWave (index, a, b, c)};
    return memo.wave;
}

// The copies' highest pitch in cycles a sample (the spread runs from the first
// copy to the last).
double topCopyCycles (const std::array<double, corvessa::PadVoice::maxUnison>& increments, int n) noexcept
{
    // Increments are in radians a sample, so 0.0628 gives about 0.01 cycles; n must be at least 1.
    return std::max (std::abs (increments[0]), std::abs (increments[(size_t) n - 1])) * (1.0 / corvessa::twoPi);
}
} // namespace

float corvessa::PadEngine::renderClassicTambrelOscillator (PadVoice& voice, bool second, float, float, float pulseMod)
{
    const auto n = oscillatorCopyCount (effectiveUnisonCount, currentPad.unisonVoices);
    const auto waveType = second ? currentPad.osc2WaveType : currentPad.waveType;
    auto& phases = second ? voice.oscPhases2 : voice.oscPhases1;
    const auto& increments = second ? voice.phaseIncrements2 : voice.phaseIncrements1;
    const auto target = corvessa::pulseWidthTarget (currentPad.pulseWidth, pulseMod);

    float sum = 0.0f;

    // In the reference mode the sine and square also take the scalar loop below.
    if ((waveType == 0 || waveType == 1) && !corvessa::EngineMath::reference)
    {
        // The sine and the square (its sign), the copies side by side.
        sum = waveType == 0 ? unisonKernels.sumClassicSine (phases, n) : unisonKernels.sumClassicSquare (phases, n);
        unisonKernels.advancePhases (phases, increments, n);
        return sum / std::sqrt ((float) n);
    }

    for (int i = 0; i < n; ++i)
    {
        // Only the pulse moves the width, one glide step per copy, so with more copies it nears
        // its target in fewer samples.
        if (waveType == 4)
            voice.pulseWidth += (target - voice.pulseWidth) * pulseWidthStep;

        // The clamp applies only to the read; the stored glide value stays unclamped.
        sum += corvessa::classicWaveValue (waveType, corvessa::wrapPhase (phases[(size_t) i]),
                                           juce::jlimit (0.05f, 0.95f, voice.pulseWidth));
    }

    // Phases advance only after every copy is read, so each sample reads the phases left by the
    // previous one.
    corvessa::advancePhases (phases.data(), increments.data(), n);
    return sum / std::sqrt ((float) n);
}

float corvessa::PadEngine::renderTambrelOscillator (PadVoice& voice, bool second, float, float, float brightness,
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

    // The copies' highest pitch in cycles a sample (the spread runs from the
    // first copy to the last): the soft saw's partials that would reach half
    // the sample rate there fade out in every copy.
    const auto topCycles = topCopyCycles (increments, n);

    if (!isPulse && !corvessa::EngineMath::reference)
    {
        // auto copies the memoised shape, so the fade below changes only this call's copy; a wave
        // type with no shaped index reads shape 4.
        auto wave = memoisedShape (shapedWaveMemos[second ? 1 : 0], shapeIndex < 0 ? 4 : shapeIndex, brightness,
                                   warmthTone, morphFlux);
        // The fade is worked out only when four times the top pitch, where the fourth additive
        // partial sits, is not clear of it.
        if (!corvessa::partialsClearOfFade (4.0 * topCycles))
            corvessa::fadeAdditivePartials (wave, topCycles);
        // The wide kernels read the unfaded shape; a shape with partials fading
        // near half the sample rate is read copy by copy.
        if (!wave.additiveKeep.faded)
            sum = unisonKernels.sumShapedWave (wave, phases, n);
        else
            for (int i = 0; i < n; ++i)
                sum += corvessa::readShapedWave (wave, corvessa::wrapPhase (phases[(size_t) i]));
        unisonKernels.advancePhases (phases, increments, n);
        return sum / std::sqrt ((float) n);
    }

    if (isPulse && !corvessa::EngineMath::reference)
    {
        // The width glides one step per copy, in copy order; the waves then
        // come side by side.
        std::array<float, corvessa::unisonCopiesMax> widths;
        for (int i = 0; i < n; ++i)
        {
            voice.pulseWidth += (target - voice.pulseWidth) * pulseWidthStep;
            widths[(size_t) i] = voice.pulseWidth;
        }
        // Entries past n get width 0.5, so the whole array is set before the kernel takes it.
        for (int i = n; i < corvessa::unisonCopiesMax; ++i)
            widths[(size_t) i] = 0.5f;
        sum = unisonKernels.sumShapedPulse (phases, widths, n, 0.62f + 0.12f * brightness + 0.12f * morphFlux);
        unisonKernels.advancePhases (phases, increments, n);
        return sum / std::sqrt ((float) n);
    }

    // Reference mode: each copy is read at its wrapped phase by the scalar formulas.
    for (int i = 0; i < n; ++i)
    {
        const auto p = corvessa::wrapPhase (phases[(size_t) i]);

        if (isPulse)
        {
            voice.pulseWidth += (target - voice.pulseWidth) * pulseWidthStep;
            sum += corvessa::shapedPulseValue (p, voice.pulseWidth, brightness, morphFlux);
        }
        else
        {
            sum +=
                corvessa::waveByType (shapeIndex < 0 ? 4 : shapeIndex, p, brightness, warmthTone, morphFlux, topCycles);
        }
    }

    corvessa::advancePhases (phases.data(), increments.data(), n);
    return sum / std::sqrt ((float) n);
}

// Reads both oscillators through one paired kernel when each wanted oscillator has a shaped index
// and the fade leaves its shape unchanged; otherwise reads them one at a time. Returns true only
// when the reads were stored in `waiting`, with both outputs left at 0.
bool corvessa::PadEngine::renderTambrelPair (PadVoice& voice, bool read1, bool read2, float brightness,
                                             float warmthTone, float morphFlux, float pulseMod, float& o1, float& o2,
                                             WaitingOscillatorPair* waiting)
{
    const auto n = oscillatorCopyCount (effectiveUnisonCount, currentPad.unisonVoices);
    const auto read = [&] (bool second) -> float
    { return renderTambrelOscillator (voice, second, 0.0f, 0.0f, brightness, warmthTone, morphFlux, pulseMod); };
    const auto oneByOne = [&]
    {
        // Any read already prepared in the loop is dropped; an unwanted oscillator gives 0.
        o1 = read1 ? read (false) : 0.0f;
        o2 = read2 ? read (true) : 0.0f;
        return false;
    };

    // The pulse glides its width copy by copy, and a shape with partials
    // fading near half the sample rate is read copy by copy: those take the
    // oscillators one at a time.
    std::array<UnisonRead, 2> reads;
    const bool wanted[] = {read1, read2};
    for (size_t o = 0; o < 2; ++o)
    {
        if (!wanted[o])
            continue;
        const auto second = o == 1;
        const auto shapeIndex =
            corvessa::shapedIndexForWaveType (second ? currentPad.osc2WaveType : currentPad.waveType);
        // One oscillator without a shaped index, or the reference mode, sends both down the
        // fallback.
        if (shapeIndex < 0 || corvessa::EngineMath::reference)
            return oneByOne();
        const auto& increments = second ? voice.phaseIncrements2 : voice.phaseIncrements1;
        const auto& wave = memoisedShape (shapedWaveMemos[o], shapeIndex, brightness, warmthTone, morphFlux);
        const auto topCycles = topCopyCycles (increments, n);
        if (!corvessa::partialsClearOfFade (4.0 * topCycles))
        {
            // The fade is tried on a copy only to decide; the paired kernel reads the unfaded memo
            // shape.
            auto faded = wave;
            corvessa::fadeAdditivePartials (faded, topCycles);
            if (faded.additiveKeep.faded)
                return oneByOne();
        }
        reads[o] = {&wave, second ? &voice.oscPhases2 : &voice.oscPhases1, &increments};
        // A stored read keeps its own copy of the shape, since the memo behind the pointer can be
        // rebuilt before the kernel runs.
        if (waiting != nullptr)
        {
            waiting->waves[o] = wave;
            reads[o].wave = &waiting->waves[o];
        }
    }

    o1 = o2 = 0.0f;
    if (waiting != nullptr)
    {
        waiting->reads = reads;
        waiting->copies = n;
        return true;
    }

    std::array<float, 2> sums;
    unisonKernels.readShapedPair (reads, n, sums);
    // Both oscillators share n, so both sums take the same scale.
    const auto scale = std::sqrt ((float) n);
    o1 = sums[0] / scale;
    o2 = sums[1] / scale;
    return false;
}
