#pragma once

#include "PartialFade.h"
#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace corvessa
{

// std::floor without the library call for every value the shapes and readers meet
// (the same value; the library only for magnitudes the whole-number cast cannot hold).
inline double floorOf (double x) noexcept { return std::abs (x) < 4.0e18 ? fast::floorSmall (x) : std::floor (x); }

// Single-cycle shapes shared by the morph wavetable bank, the aura voices and the
// shaped oscillators. Every sine is taken in single precision of its argument.

// Symmetric triangle of z cycles: -1 at whole cycles, +1 half way. Floor-based,
// so negative z folds the same way as positive z.
inline float triangleShape (double z) noexcept
{
    const double cyclePosition = z - floorOf (z);
    return static_cast<float> (1.0 - 4.0 * std::abs (cyclePosition - 0.5));
}

// A soft saw of four partials falling faster than 1/n:
// 0.58 sin q + 0.12 sin 2q + (0.16/3) sin 3q + 0.025 sin 4q.
float additiveShape (double q) noexcept;

// The four partials' shares of the soft saw when q turns `cyclesPerSample`
// cycles a sample (partialKeep of each); `faded` is false while all four are
// whole, and the shape is then the plain one bit for bit.
struct AdditiveKeep
{
    bool faded = false;
    float partial[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

inline AdditiveKeep additiveKeepAt (double cyclesPerSample) noexcept
{
    AdditiveKeep keep;
    if (partialsClearOfFade (4.0 * cyclesPerSample))
        return keep;
    keep.faded = true;
    for (int k = 0; k < 4; ++k)
        keep.partial[k] = partialKeep ((k + 1) * cyclesPerSample);
    return keep;
}

// additiveShape with each partial scaled by its share.
float additiveShape (double q, const AdditiveKeep& keep) noexcept;

// The same shape from the sine and cosine of q (multiple-angle forms).
inline float additiveFromSinCos (float s, float c) noexcept
{
    const float s2 = 2.0f * s * c;
    const float c2 = 1.0f - 2.0f * s * s;
    const float s3 = s * (3.0f - 4.0f * s * s);
    const float s4 = 2.0f * s2 * c2;
    return 0.58f * s + 0.12f * s2 + (0.16f / 3.0f) * s3 + 0.025f * s4;
}

inline float additiveFromSinCos (float s, float c, const AdditiveKeep& keep) noexcept
{
    if (!keep.faded)
        return additiveFromSinCos (s, c);
    const float s2 = 2.0f * s * c;
    const float c2 = 1.0f - 2.0f * s * s;
    const float s3 = s * (3.0f - 4.0f * s * s);
    const float s4 = 2.0f * s2 * c2;
    return 0.58f * keep.partial[0] * s + 0.12f * keep.partial[1] * s2 + (0.16f / 3.0f) * keep.partial[2] * s3 +
           0.025f * keep.partial[3] * s4;
}

// additiveShape from one fast sine and cosine (within a millionth of it), or
// the library form itself with EngineMath::reference on.
inline float additiveShapeFast (double q) noexcept
{
    if (EngineMath::reference)
        return additiveShape (q);
    float s, c;
    fast::sinCos (q, s, c);
    return additiveFromSinCos (s, c);
}

// The same with each partial scaled by its share.
inline float additiveShapeFast (double q, const AdditiveKeep& keep) noexcept
{
    if (!keep.faded)
        return additiveShapeFast (q);
    if (EngineMath::reference)
        return additiveShape (q, keep);
    float s, c;
    fast::sinCos (q, s, c);
    return additiveFromSinCos (s, c, keep);
}

// One sample of shape `index` (0 morph, 1 saw, 2 triangle, 3 square, 4 hybrid;
// below 0 counts as 0, above 4 as 4) at `phase` radians, coloured by the three
// shape controls a, b, c (the oscillators pass brightness, warmthTone and
// morphFlux; the aura passes its own colour, warmth and flux values).
float waveByType (int index, double phase, float a, float b, float c) noexcept;

// The same for a phase turning `cyclesPerSample` cycles a sample: the soft
// saw's partials that reach half the sample rate fade out (see PartialFade.h).
float waveByType (int index, double phase, float a, float b, float c, double cyclesPerSample) noexcept;

// The same shapes with the controls' share worked out once and the sines and
// soft clipping taken by the fast forms (within a millionth of waveByType):
// the oscillators read one shape with the same controls for all their copies.
struct ShapedWave
{
    int index = 0;
    float sineWeight = 0.0f, triangleWeight = 0.0f, additiveWeight = 0.0f, edgeWeight = 0.0f;
    float gain = 1.0f;                          // saw, triangle and square
    float shiftSine = 0.0f, shiftCosine = 1.0f; // of the square's phase offset
    AdditiveKeep additiveKeep;                  // the soft saw's partials' shares (fadeAdditivePartials)
};

// Cycles a sample of the soft saw's q for a shape read at a phase turning
// `cyclesPerSample` (the hybrid reads it at half the phase).
inline double additiveCycles (int index, double cyclesPerSample) noexcept
{
    return index >= 4 ? 0.5 * cyclesPerSample : cyclesPerSample;
}

// Fades the soft saw's partials of `w` that reach half the sample rate when it
// is read at a phase turning `cyclesPerSample` cycles a sample (shapes without
// the soft saw are left alone).
inline void fadeAdditivePartials (ShapedWave& w, double cyclesPerSample) noexcept
{
    if (w.index == 0 || w.index == 1 || w.index == 4)
        w.additiveKeep = additiveKeepAt (additiveCycles (w.index, cyclesPerSample));
}

ShapedWave makeShapedWave (int index, float a, float b, float c) noexcept;

// Sets the weights that follow the first control `a` (the morph shape's brightness,
// the saw's gain; the other shapes have none), for a caller that moves only it.
inline void setShapeFirstControl (ShapedWave& w, float a) noexcept
{
    if (w.index == 0)
    {
        const float bright = std::clamp (0.74f * a, 0.0f, 1.0f);
        w.sineWeight = 0.62f - 0.2f * bright;
        w.additiveWeight = 0.18f + 0.36f * bright;
    }
    else if (w.index == 1)
    {
        w.gain = 0.74f + 0.36f * a;
    }
}
float readShapedWave (const ShapedWave& wave, double phase) noexcept;

// The same in parts, for callers that take their sines in batches: the weights with
// the square's phase offset left in `shift` (whose sine and cosine go into
// shiftSine and shiftCosine when shapeReadsShift), the angle whose sine and cosine
// a read takes, and the read from them (readShapedWave is these with fast::sinCos).
ShapedWave shapedWaveWeights (int index, float a, float b, float c, double& shift) noexcept;

inline bool shapeReadsShift (const ShapedWave& w) noexcept
{
    return w.index == 3 || (w.index == 0 && w.edgeWeight != 0.0f);
}

inline double shapedWaveAngle (const ShapedWave& w, double phase) noexcept
{
    return w.index == 4 ? 0.5 * phase : phase;
}

float readShapedWaveFrom (const ShapedWave& w, double phase, float sine, float cosine) noexcept;

// The morph wavetable bank: four single-cycle tables, each normalised to a peak
// of 1, read with linear interpolation along the cycle and between neighbouring
// tables.
constexpr int morphTableCount = 4;
constexpr int morphTableLength = 256;
using MorphWavetableBank = std::array<std::array<float, morphTableLength>, morphTableCount>;

// Computes the four tables (by value; pure, no shared state).
MorphWavetableBank makeMorphWavetableBank();

// Builds the process-wide bank once and publishes it for sampleMorphWavetableBank.
// Call it when an instance is constructed or prepared, never from the audio
// callback: several instances starting at once are safe (one builds, the others
// wait for it). Later calls only return the built bank.
const MorphWavetableBank& ensureMorphBankBuilt();

// Reads `bank` at `phase` (radians, any value: the cycle position is
// phase / 2pi - floor(phase / 2pi)) and `position` (clamped to 0..1: 0 reads
// table 0, 1/3 table 1, 2/3 table 2, 1 table 3, blends in between).
float readMorphWavetableBank (const MorphWavetableBank& bank, double phase, float position) noexcept;

// One bank position resolved to its two neighbouring tables and the blend between
// them, for several reads at the same position (each read then equals
// readMorphWavetableBank at that position exactly).
struct MorphBankSlice
{
    const std::array<float, morphTableLength>* lower;
    const std::array<float, morphTableLength>* upper;
    float blend;
};

inline MorphBankSlice sliceMorphWavetableBank (const MorphWavetableBank& bank, float position) noexcept
{
    const float scaled = std::clamp (position, 0.0f, 1.0f) * static_cast<float> (morphTableCount - 1);
    const int whole = static_cast<int> (scaled); // scaled is 0..3 here, so this is its floor
    const int lowerTable = std::clamp (whole, 0, morphTableCount - 1);
    const int upperTable = std::clamp (whole, 0, morphTableCount - 2) + 1;
    return {&bank[static_cast<size_t> (lowerTable)], &bank[static_cast<size_t> (upperTable)],
            scaled - static_cast<float> (lowerTable)};
}

// The same read at a position in cycles (any value: its fraction is read), for
// callers that count in cycles rather than radians.
inline float readMorphBankCycle (const MorphBankSlice& slice, double cycles) noexcept
{
    const double index = (cycles - floorOf (cycles)) * morphTableLength;
    const int i = std::clamp (static_cast<int> (index), 0, morphTableLength - 1);
    const int j = (i + 1) % morphTableLength;
    const float g = static_cast<float> (index - i);

    const auto& lower = *slice.lower;
    const auto& upper = *slice.upper;
    const float fromLower =
        lower[static_cast<size_t> (i)] + g * (lower[static_cast<size_t> (j)] - lower[static_cast<size_t> (i)]);
    const float fromUpper =
        upper[static_cast<size_t> (i)] + g * (upper[static_cast<size_t> (j)] - upper[static_cast<size_t> (i)]);
    return fromLower + slice.blend * (fromUpper - fromLower);
}

inline float readMorphBankSlice (const MorphBankSlice& slice, double phase) noexcept
{
    constexpr double twoPi = 2.0 * 3.141592653589793238462643383279502884;
    return readMorphBankCycle (slice, phase / twoPi);
}

// The process-wide bank for slicing on the audio thread; lock-free. Until
// ensureMorphBankBuilt() has run this is a bank of silence, so every read gives 0
// as sampleMorphWavetableBank does.
const MorphWavetableBank& morphBankForReading() noexcept;

// Reads the process-wide bank; lock-free and allocation-free. Returns 0 while
// ensureMorphBankBuilt() has not yet been called: the bank is never built here,
// so the audio thread never pays for it.
float sampleMorphWavetableBank (double phase, float position) noexcept;

} // namespace corvessa
