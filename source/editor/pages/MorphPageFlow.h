#pragma once

#include <juce_graphics/juce_graphics.h>

// The Morph page's text and animation arithmetic: the status line of each
// morph mode and the "MORPH FLOW" drawing's phase, waves and colours.
namespace corvessa
{

//==============================================================================
// Status line

// The morph mode a raw parameter value selects: rounded (halves to even) and
// limited to 0..7.
int morphModeIndexFromValue (float rawValue) noexcept;

// "NAME | WHAT IT DOES" for a morph mode; other indices are limited to 0..7.
juce::String getMorphModeDescription (int index);

//==============================================================================
// Flow animation

// The phase wraps to 0 once it passes 64 pi, so the float keeps its precision.
constexpr float flowPhaseWrap = 201.061935f;

// One 30 Hz tick: the flow speeds up with the aura rate, the morph motion and
// the slow drift, and never stands still.
float advanceFlowPhase (float phase, float auraRate, float morphMotion, float slowDrift) noexcept;

// The raw values the drawing reads; a missing parameter keeps its default here.
struct FlowSettings
{
    float auraAmount = 0.18f;
    float auraMorph = 0.18f;
    float glowAmount = 0.12f;
    float harmonicTilt = 0.5f;
    float airAmount = 0.14f;
    float airColour = 0.44f;
    float coreMotion = 0.14f;    // internalMotion1
    float morphMotion = 0.1f;    // internalMotion2
    float spatialMotion = 0.12f; // internalMotion3
    float slowDrift = 0.1f;
    float morphMode = 7.0f;
};

struct FlowWave
{
    float offset, amplitude, frequency;
};

// Vertical displacement of a wave from the display's centre line at t (0..1
// across the display). The sin(pi t) envelope pins both ends to the centre.
float flowWaveDisplacement (const FlowWave& wave, const FlowSettings& settings, float phase, float t) noexcept;

// The displacements at `count` points evenly spread over t = 0..1, as
// flowWaveDisplacement gives them one by one. Each sine along the wave is
// stepped by rotating its phasor instead of being evaluated anew: the drawing
// needs 150 points of three waves 30 times a second.
void flowWaveDisplacements (const FlowWave& wave, const FlowSettings& settings, float phase, float* out,
                            int count) noexcept;

namespace flowColours
{
const juce::Colour cyan (74, 218, 244), green (76, 232, 198), lime (184, 236, 166), sky (126, 210, 248);
}

// The third wave turns from sky to lime as the harmonic tilt rises.
inline juce::Colour flowTiltWaveColour (float harmonicTilt)
{
    return flowColours::sky.interpolatedWith (flowColours::lime, harmonicTilt);
}

// Particle i of 12: cyan turning to lime by its place in the ring and the tilt.
inline juce::Colour flowParticleColour (int index, float harmonicTilt)
{
    const float u = (float) index / 12.0f;
    return flowColours::cyan.interpolatedWith (flowColours::lime,
                                               juce::jlimit (0.0f, 1.0f, 0.28f * u + 0.72f * harmonicTilt));
}

} // namespace corvessa
