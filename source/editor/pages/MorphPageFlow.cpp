#include "editor/pages/MorphPageFlow.h"

#include "processor/ParameterTable.h"

namespace corvessa
{

int morphModeIndexFromValue (float rawValue) noexcept { return juce::jlimit (0, 7, roundHalfEven (rawValue)); }

juce::String getMorphModeDescription (int index)
{
    static const char* const descriptions[] = {
        "STILL | STABLE MORPH FIELD",       "DRIFT | SLOW ORGANIC MOVEMENT",   "FLOW | CONTINUOUS FORWARD MOTION",
        "BLOOM | EXPANDING HARMONIC FIELD", "ORBIT | CYCLICAL SPATIAL MOTION", "RIPPLE | PHASED RESONANT MOVEMENT",
        "SHIMMER | BRIGHT AIRY EVOLUTION",  "NEXUS | FULL MULTI-LAYER MORPH",
    };

    return descriptions[juce::jlimit (0, 7, index)];
}

float advanceFlowPhase (float phase, float auraRate, float morphMotion, float slowDrift) noexcept
{
    phase += 0.012f + 0.34f * auraRate + 0.03f * morphMotion + 0.018f * slowDrift;
    return phase > flowPhaseWrap ? 0.0f : phase;
}

float flowWaveDisplacement (const FlowWave& wave, const FlowSettings& s, float phase, float t) noexcept
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float o = wave.offset, d = s.slowDrift;
    const float overtone = 2.0f * wave.frequency + 0.45f;

    // A slow drift swell, the main wave, and an overtone running against the flow.
    const float v =
        wave.amplitude * (0.18f * d * std::sin (twoPi * t * 0.74f + (0.22f + 0.28f * d) * phase + o) +
                          0.68f * std::sin (twoPi * t * wave.frequency + phase + o) +
                          (0.12f + 0.2f * s.auraMorph) *
                              std::sin (twoPi * t * overtone - (0.42f + 0.36f * s.morphMotion) * phase + 1.6f * o));

    return v * std::sin (juce::MathConstants<float>::pi * t);
}

} // namespace corvessa
