#include "MorphBank.h"

#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace corvessa
{

namespace
{

constexpr double pi = 3.141592653589793238462643383279502884;
constexpr double twoPi = 2.0 * pi;

// Sines are single precision of the (double) argument.
float sineOf (double radians) noexcept { return std::sin (static_cast<float> (radians)); }

float clamp01 (float value) noexcept { return std::clamp (value, 0.0f, 1.0f); }

// The square-ish shape shared by the morph and square waves: a sine minus a
// phase-shifted sine, pushed into soft clipping.
float softSquare (float sine, double shiftedPhase) noexcept
{
    return std::tanh ((sine - 0.42f * sineOf (shiftedPhase)) * 1.7f);
}

// Published once the bank exists; the audio thread only ever loads it.
std::atomic<const MorphWavetableBank*> publishedBank{nullptr};
static_assert (std::atomic<const MorphWavetableBank*>::is_always_lock_free);

} // namespace

float additiveShape (double q) noexcept
{
    return 0.58f * sineOf (q) + 0.12f * sineOf (2.0 * q) + (0.16f / 3.0f) * sineOf (3.0 * q) +
           0.025f * sineOf (4.0 * q);
}

float additiveShape (double q, const AdditiveKeep& keep) noexcept
{
    if (!keep.faded)
        return additiveShape (q);
    return 0.58f * keep.partial[0] * sineOf (q) + 0.12f * keep.partial[1] * sineOf (2.0 * q) +
           (0.16f / 3.0f) * keep.partial[2] * sineOf (3.0 * q) + 0.025f * keep.partial[3] * sineOf (4.0 * q);
}

float waveByType (int index, double phase, float a, float b, float c) noexcept
{
    return waveByType (index, phase, a, b, c, 0.0);
}

float waveByType (int index, double phase, float a, float b, float c, double cyclesPerSample) noexcept
{
    const float sine = sineOf (phase);
    const auto keep = additiveKeepAt (additiveCycles (std::clamp (index, 0, 4), cyclesPerSample));

    switch (std::clamp (index, 0, 4))
    {
        case 0:
        {
            // A blend of sine, triangle, soft saw and soft square; brightness (a)
            // trades sine for saw, b lifts the triangle, c adds the square's edge.
            const float bright = clamp01 (0.74f * a);
            const float edge = clamp01 (0.58f * c);
            const float warm = 0.72f * b;
            const float triangleWeight = warm < 0.0f ? 0.28f : 0.28f + 0.2f * std::min (1.0f, warm);
            const float square = softSquare (sine, (0.28 + 0.16 * static_cast<double> (b)) * pi + phase);
            return std::tanh (0.86f * ((0.62f - 0.2f * bright) * sine + triangleWeight * triangleShape (phase / twoPi) +
                                       (0.18f + 0.36f * bright) * additiveShape (phase, keep) + 0.18f * edge * square));
        }
        case 1:
            return (0.74f + 0.36f * a) * additiveShape (phase, keep);
        case 2:
            return (0.82f + 0.22f * b) * triangleShape (phase / twoPi);
        case 3:
            return (0.58f + 0.3f * c) * softSquare (sine, (0.31 + 0.15 * static_cast<double> (b)) * pi + phase);
        default:
            // The half-speed saw term makes this shape sound an octave below its phase.
            return std::tanh (0.42f * additiveShape (0.5 * phase, keep) + 0.52f * sine +
                              0.16f * triangleShape (2.0 * phase / twoPi));
    }
}

namespace
{
float softSquareFromSinCos (float s, float c, const ShapedWave& w) noexcept
{
    return fast::tanh ((s - 0.42f * (s * w.shiftCosine + c * w.shiftSine)) * 1.7f);
}
} // namespace

ShapedWave shapedWaveWeights (int index, float a, float b, float c, double& shift) noexcept
{
    ShapedWave w;
    w.index = std::clamp (index, 0, 4);

    shift = 0.0;
    switch (w.index)
    {
        case 0:
        {
            const float edge = clamp01 (0.58f * c);
            const float warm = 0.72f * b;
            w.triangleWeight = warm < 0.0f ? 0.28f : 0.28f + 0.2f * std::min (1.0f, warm);
            w.edgeWeight = 0.18f * edge;
            setShapeFirstControl (w, a);
            shift = (0.28 + 0.16 * static_cast<double> (b)) * pi;
            break;
        }
        case 1:
            setShapeFirstControl (w, a);
            break;
        case 2:
            w.gain = 0.82f + 0.22f * b;
            break;
        case 3:
            w.gain = 0.58f + 0.3f * c;
            shift = (0.31 + 0.15 * static_cast<double> (b)) * pi;
            break;
        default:
            break;
    }

    return w;
}

ShapedWave makeShapedWave (int index, float a, float b, float c) noexcept
{
    double shift = 0.0;
    auto w = shapedWaveWeights (index, a, b, c, shift);
    w.shiftSine = std::sin (static_cast<float> (shift));
    w.shiftCosine = std::cos (static_cast<float> (shift));
    return w;
}

namespace
{
// Inlined into both readers below: the oscillators call readShapedWave for every copy.
CORVESSA_FAST_INLINE float shapeFromSinCos (const ShapedWave& w, double phase, float s, float c) noexcept
{
    switch (w.index)
    {
        case 0:
        {
            const float square = w.edgeWeight != 0.0f ? w.edgeWeight * softSquareFromSinCos (s, c, w) : 0.0f;
            return fast::tanh (0.86f * (w.sineWeight * s + w.triangleWeight * triangleShape (phase / twoPi) +
                                        w.additiveWeight * additiveFromSinCos (s, c, w.additiveKeep) + square));
        }
        case 1:
            return w.gain * additiveFromSinCos (s, c, w.additiveKeep);
        case 2:
            return w.gain * triangleShape (phase / twoPi);
        case 3:
            return w.gain * softSquareFromSinCos (s, c, w);
        default:
        {
            // Half-angle sine and cosine give both the octave-down saw and the sine.
            const float sine = 2.0f * s * c;
            return fast::tanh (0.42f * additiveFromSinCos (s, c, w.additiveKeep) + 0.52f * sine +
                               0.16f * triangleShape (2.0 * phase / twoPi));
        }
    }
}
} // namespace

float readShapedWaveFrom (const ShapedWave& w, double phase, float s, float c) noexcept
{
    return shapeFromSinCos (w, phase, s, c);
}

float readShapedWave (const ShapedWave& w, double phase) noexcept
{
    float s = 0.0f, c = 1.0f;
    if (w.index != 2) // the triangle takes no sine
        fast::sinCos (shapedWaveAngle (w, phase), s, c);
    return shapeFromSinCos (w, phase, s, c);
}

MorphWavetableBank makeMorphWavetableBank()
{
    MorphWavetableBank bank{};

    for (size_t n = 0; n < static_cast<size_t> (morphTableLength); ++n)
    {
        const double y = twoPi * static_cast<double> (n) / morphTableLength;

        // 0: a warm sine with a little second and third harmonic.
        bank[0][n] = 0.84f * sineOf (y) + 0.18f * sineOf (2.0 * y) + 0.08f * sineOf (3.0 * y);
        // 1: soft saw with an offset double-speed triangle.
        bank[1][n] = 0.82f * additiveShape (y) + 0.22f * triangleShape ((2.0 * y + 0.35) / twoPi);
        // 2: soft square over a half-speed saw, with a touch of the third.
        bank[2][n] = 0.58f * softSquare (sineOf (y), y + 0.34 * pi) + 0.3f * additiveShape (0.5 * y + 0.2) +
                     0.12f * sineOf (3.0 * y + 0.6);
        // 3: the brightest, a saturated mix of an octave saw, the fifth partial and a fast triangle.
        bank[3][n] = std::tanh (0.1f * triangleShape ((7.0 * y + 0.7) / twoPi) + 0.32f * sineOf (y) +
                                0.28f * additiveShape (2.0 * y) + 0.14f * sineOf (5.0 * y));
    }

    for (auto& table : bank)
    {
        float peak = 0.001f;
        for (const float value : table)
            peak = std::max (peak, std::abs (value));
        for (float& value : table)
            value /= peak;
    }

    return bank;
}

const MorphWavetableBank& ensureMorphBankBuilt()
{
    // A function-local static: the first caller builds, concurrent callers wait.
    static const MorphWavetableBank bank = makeMorphWavetableBank();
    publishedBank.store (&bank, std::memory_order_release);
    return bank;
}

float readMorphWavetableBank (const MorphWavetableBank& bank, double phase, float position) noexcept
{
    return readMorphBankSlice (sliceMorphWavetableBank (bank, position), phase);
}

const MorphWavetableBank& morphBankForReading() noexcept
{
    static constexpr MorphWavetableBank silence{};
    const auto* bank = publishedBank.load (std::memory_order_acquire);
    return bank != nullptr ? *bank : silence;
}

float sampleMorphWavetableBank (double phase, float position) noexcept
{
    const auto* bank = publishedBank.load (std::memory_order_acquire);
    return bank != nullptr ? readMorphWavetableBank (*bank, phase, position) : 0.0f;
}

} // namespace corvessa
