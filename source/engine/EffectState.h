#pragma once

#include <array>
#include <vector>

namespace corvessa
{

// Per-instance state of the effect stages. Buffers are sized in prepare and
// only emptied in release; nothing here allocates on the audio thread.

struct EnsembleState
{
    std::vector<float> bufferL, bufferR;
    int writeIndex = 0;
    double phaseA = 0.0, phaseB = 0.0;
    double extra = 0.0;
    float smoothedRate = 0.11f, smoothedDepth = 0.58f, smoothedSpread = 0.72f;
    std::array<float, 8> state {};
};

struct DimensionState
{
    std::vector<float> bufferA, bufferB;
    int writeIndex = 0;
    double phaseA = 0.0, phaseB = 0.0;
    float smoothedRate = 0.18f, smoothedDepth = 0.44f, smoothedSpread = 0.72f, smoothedTone = 0.62f;
    std::array<float, 8> state {};
};

struct SparkleGlowState
{
    float sparkleAmount = 0.22f, sparkleColor = 0.62f, sparkleMotion = 0.28f;
    float glowAmount = 0.28f, glowWarmth = 0.6f, glowBloom = 0.38f;
    double phaseA = 0.0, phaseB = 0.0;
    std::array<float, 16> state {};
};

struct DelayState
{
    std::array<float, 16> state {};
};

// The reverb stage's own pre-delay lines and filter state.
struct PreReverbState
{
    std::vector<float> bufferL, bufferR;
    int writeIndex = 0;
    std::array<float, 16> state {};
};

// The master stage's sparkle pings.
struct SparklePingState
{
    double phase = 0.0, increment = 0.0;
    float amplitudeL = 0.0f, amplitudeR = 0.0f, amplitude = 0.0f, pan = 0.0f;
    int countdown = 0;
};

} // namespace corvessa
