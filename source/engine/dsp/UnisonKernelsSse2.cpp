// The baseline: four copies at a time in SSE2 registers (OscillatorLanes.h),
// or one at a time where there is no SSE2.
#include "UnisonKernels.h"

#include "engine/voice/OscillatorLanes.h"
#include "engine/voice/Oscillators.h"

namespace corvessa
{
namespace
{
#if CORVESSA_OSCILLATOR_LANES
// The lane helper hands each lambda two double registers of phases, four copies in all, and the
// first copy's index; the shaped wave has no use for the index.
float sumShapedWave (const ShapedWave& wave, const UnisonPhases& phases, int count) noexcept
{
    return oscillatorLanes::sumOverCopies (
        phases, count, [&wave] (__m128d a, __m128d b, int) { return oscillatorLanes::shapedWave (wave, a, b); });
}

float sumClassicSine (const UnisonPhases& phases, int count) noexcept
{
    return oscillatorLanes::sumOverCopies (
        phases, count, [] (__m128d a, __m128d b, int) { return oscillatorLanes::classicSine (a, b); });
}

float sumClassicSquare (const UnisonPhases& phases, int count) noexcept
{
    return oscillatorLanes::sumOverCopies (
        phases, count, [] (__m128d a, __m128d b, int) { return oscillatorLanes::classicSquare (a, b); });
}

float sumShapedPulse (const UnisonPhases& phases, const std::array<float, unisonCopiesMax>& widths, int count,
                      float level) noexcept
{
    return oscillatorLanes::sumOverCopies (phases, count,
                                           [&widths, level] (__m128d a, __m128d b, int first)
                                           {
                                               // The four widths of this register's copies start at
                                               // index first; the array holds unisonCopiesMax
                                               // entries, so the four-float read stays inside it
                                               // for any first up to 12.
                                               const auto w = _mm_loadu_ps (widths.data() + first);
                                               return oscillatorLanes::shapedPulse (a, b, w, level);
                                           });
}
#else
// Copy by copy, each phase wrapped before it is read, summed in copy order; the wide forms may
// differ from this in the last bits.
float sumShapedWave (const ShapedWave& wave, const UnisonPhases& phases, int count) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += readShapedWave (wave, wrapPhase (phases[(size_t) i]));
    return sum;
}

float sumClassicSine (const UnisonPhases& phases, int count) noexcept
{
    float sum = 0.0f;
    // The same call as sumClassicSquare except for the shape argument, 0 here and 1 there.
    for (int i = 0; i < count; ++i)
        sum += classicWaveValue (0, wrapPhase (phases[(size_t) i]), 0.5f);
    return sum;
}

float sumClassicSquare (const UnisonPhases& phases, int count) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += classicWaveValue (1, wrapPhase (phases[(size_t) i]), 0.5f);
    return sum;
}

float sumShapedPulse (const UnisonPhases& phases, const std::array<float, unisonCopiesMax>& widths, int count,
                      float level) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // Wrapped in double, then narrowed to float before either sine.
        const auto p = (float) wrapPhase (phases[(size_t) i]);
        // The width scales by pi into the shift, so width 0.5 shifts the second sine by about
        // 1.5708.
        const auto shaped = (std::sin (p) - 0.42f * std::sin (widths[(size_t) i] * 3.14159265358979323846f + p)) * 1.7f;
        // Each copy is saturated before level scales it.
        sum += fast::tanh (shaped) * level;
    }
    return sum;
}
#endif

void advanceCopies (UnisonPhases& phases, const UnisonPhases& increments, int count) noexcept
{
    // Passes the arrays' storage to the pointer form of advancePhases.
    advancePhases (phases.data(), increments.data(), count);
}

void readShapedPair (const std::array<UnisonRead, 2>& oscillators, int count, std::array<float, 2>& sums) noexcept
{
    for (size_t o = 0; o < 2; ++o)
    {
        const auto& osc = oscillators[o];
        // Cleared first, so an oscillator not heard reports 0 and, by the continue, keeps its
        // phases.
        sums[o] = 0.0f;
        if (osc.wave == nullptr)
            continue;
        // Read before the advance: the sum is taken at the phases as they were before this
        // sample's step.
        sums[o] = sumShapedWave (*osc.wave, *osc.phases, count);
        advanceCopies (*osc.phases, *osc.increments, count);
    }
}

void readShapedPairs (UnisonPairRead* const* pairs, int count) noexcept
{
    // Each pair keeps its own copy count; every pointer up to count must be valid.
    for (int k = 0; k < count; ++k)
        readShapedPair (pairs[k]->reads, pairs[k]->copies, pairs[k]->sums);
}

// The initialisers follow UnisonKernels' field order, with advanceCopies filling advancePhases.
constexpr UnisonKernels kernels{SimdLevel::sse2, sumShapedWave, sumClassicSine, sumClassicSquare,
                                sumShapedPulse,  advanceCopies, readShapedPair, readShapedPairs};
} // namespace

const UnisonKernels& getUnisonKernelsSse2() noexcept { return kernels; }

// Built in this unit, so the wide units' wraps come from the baseline's wrapPhase.
double wrapUnisonPhase (double phase) noexcept { return wrapPhase (phase); }
} // namespace corvessa
