#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace corvessa
{

// Every random signal of the engine comes from one 32-bit xorshift step: three
// shifts and three XORs, no table and no library generator on the audio path.

// The constants the clock reading is mixed with, one per generator state.
constexpr juce::uint32 noiseSeedConstant = 0x2468ACE1u;
constexpr juce::uint32 pingSeedConstant = 0x13579BDFu;
constexpr std::array<juce::uint32, 3> randomSourceSeedConstants{0x1F2E3D4Cu, 0x5A697887u, 0x1234ABCDu};

// A xorshift state seeded from a clock reading: counter XOR constant, or the
// constant itself when that comes out 0 (a zero state would never move again).
inline juce::uint32 seedXorshiftState (juce::uint32 counter, juce::uint32 constant) noexcept
{
    const auto seed = counter ^ constant;
    return seed != 0 ? seed : constant;
}

// One step of a generator state; returns the new state.
inline juce::uint32 nextXorshift (juce::uint32& state) noexcept
{
    auto x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

// The low 24 bits of a draw mapped onto -1..1 inclusive: 0 gives -1 and
// 0xFFFFFF gives exactly +1.
inline float bipolarFromDraw (juce::uint32 draw) noexcept { return (float) (draw & 0xFFFFFFu) / 8388607.5f - 1.0f; }

// One draw of a state as a value -1..1 (white noise, random targets, pings).
inline float nextBipolar (juce::uint32& state) noexcept { return bipolarFromDraw (nextXorshift (state)); }

// Pink noise from white: three leaky integrators at spread corner frequencies
// sum to a slope of about -3 dB per octave over the audible range (the
// economy three-pole pink filter). The output is held to -1..1 however far
// the filter state wanders.
inline float pinkNoiseStep (std::array<float, 3>& b, float white) noexcept
{
    b[0] = 0.99765f * b[0] + 0.099046f * white;
    b[1] = 0.963f * b[1] + 0.2965164f * white;
    b[2] = 0.57f * b[2] + 1.0526913f * white;
    return juce::jlimit (-1.0f, 1.0f, (b[0] + b[1] + b[2] + 0.1848f * white) * 0.2f);
}

// One pink sample: one white draw from `state` through the shared pink filter.
inline float nextPinkNoise (juce::uint32& state, std::array<float, 3>& pink) noexcept
{
    return pinkNoiseStep (pink, nextBipolar (state));
}

// The five generator states of the processor, seeded together by a panic.
struct GeneratorSeeds
{
    juce::uint32 noise, ping;
    std::array<juce::uint32, 3> randomSources;
};

// Seeds for a panic from five successive clock readings (noise, ping, then
// the three random sources), each mixed with its own constant and never 0.
template <typename ReadCounter> GeneratorSeeds makeGeneratorSeeds (ReadCounter&& readCounter)
{
    GeneratorSeeds seeds{};
    seeds.noise = seedXorshiftState (readCounter(), noiseSeedConstant);
    seeds.ping = seedXorshiftState (readCounter(), pingSeedConstant);
    for (size_t k = 0; k < seeds.randomSources.size(); ++k)
        seeds.randomSources[k] = seedXorshiftState (readCounter(), randomSourceSeedConstants[k]);
    return seeds;
}

} // namespace corvessa
