#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace corvessa
{

// The wideners' circular delay lines and their modulated read taps.

// A widener runs only on two lines of equal length that can hold a tap; after a
// release the lines are empty and the stage sits out.
inline bool canReadWidenerTaps (const std::vector<float>& a, const std::vector<float>& b) noexcept
{
    return a.size() >= 8 && a.size() == b.size();
}

// The sample `delayMs` behind the write index `writeIndex` of a circular line,
// interpolated between its two neighbours. Taps are read before the current
// sample is written, so a delay under one sample would reach into the slot about
// to be overwritten (the oldest audio in the line) and a negative one would
// extrapolate far past it: every delay is held at one sample or more, and the
// read position wraps round the line in both directions.
inline float readDelayTap (const float* line, int length, int writeIndex, float delayMs, float sampleRate) noexcept
{
    const auto delay = juce::jmax (delayMs * 0.001f * sampleRate, 1.0f);
    const auto size = (float) length;

    // Within one line length either way the remainder is the value itself.
    auto position = (float) writeIndex - delay;
    if (!(position > -size && position < size))
        position = std::fmod (position, size);
    if (position < 0.0f)
        position += size;

    auto i = (int) position;
    const auto fraction = position - (float) i;
    if (i >= length) // rounding can land exactly on the end
        i -= length;

    const auto j = i + 1 < length ? i + 1 : 0;
    return line[i] + (line[j] - line[i]) * fraction;
}

// Moves the two modulation phases on by one sample: phase A at the smoothed
// rate (held at 0.01 Hz or more, 1.2 Hz at most), phase B at `ratioB` of it.
inline void advanceWidenerPhases (double& phaseA, double& phaseB, float rate, float ratioB, double sampleRate) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    const auto hz = rate < 0.01f ? 0.01 : (double) juce::jmin (rate, 1.2f);
    const auto increment = twoPi * hz / juce::jmax (sampleRate, 1.0);

    phaseA += increment;
    phaseB += increment * (double) ratioB;

    if (phaseA >= twoPi)
        phaseA -= twoPi;
    if (phaseB >= twoPi)
        phaseB -= twoPi;
}

} // namespace corvessa
