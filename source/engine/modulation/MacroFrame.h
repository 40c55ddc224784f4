#pragma once

#include "processor/PresetData.h"

#include <atomic>

// The parameter tree is only named here: the frame reads raw values, and the
// framework's plug-in side is needed only where the pointers are looked up.
namespace juce
{
class AudioProcessorValueTreeState;
}

namespace corvessa
{

// The effective macro values of one render call or one note-on: the nine
// macros after their shaping curves and the morph mode's pull, the sparkle and
// glow amounts, the engine flags, and the control values the oscillators, the
// filter and the layers derive from them. Matrix routes to the macros are not
// in here: the renderer adds them to its own copy per voice.
struct MacroFrame
{
    float flux = 0.0f; // Flux ("halvane")
    float tide = 0.0f; // Tide ("drift")
    float hue = 0.0f;  // Hue ("tone")
    float sway = 0.0f; // Sway ("motion")
    float dive = 0.0f; // Dive ("depth")
    float span = 0.0f; // Span ("width")
    float aura = 0.0f; // Aura ("space")
    float mist = 0.0f; // Mist ("air")
    float heat = 0.0f; // Heat ("warmth")
    float sparkle = 0.0f;
    float glow = 0.0f;
    bool classic = false;
    bool infinite = false;
    bool breathe = false;

    // 2v - 1 of the final values (Tide has none).
    float fluxBipolar = 0.0f, hueBipolar = 0.0f, swayBipolar = 0.0f, diveBipolar = 0.0f;
    float spanBipolar = 0.0f, auraBipolar = 0.0f, mistBipolar = 0.0f, heatBipolar = 0.0f;

    // What the engine reads: the macros themselves with the morph engine,
    // centred and one-sided versions of them with the classic engine.
    float engineFlux = 0.0f, engineMotion = 0.0f, engineSway = 0.0f, engineDive = 0.0f;
    float engineSpan = 0.0f, engineAura = 0.0f, engineMist = 0.0f, engineHeat = 0.0f;

    float unisonSpread = 0.0f; // cents, 0..34
    float oscMix = 0.5f;       // 0.18..0.82
    float drive = 0.0f;        // 0..5
    float driveAmount = 0.0f;  // drive / 5
    float mistEnergy = 0.0f;
    float brightness = 0.5f;
    float warmthTone = 0.5f;
    float morphFlux = 0.0f; // shape input of the morph oscillators, 0 with the classic engine

    float fluxBase = 0.0f, tideBase = 0.0f, hueBase = 0.0f, swayBase = 0.0f;
};

// Everything the frame is built from: the raw macro parameters and flags, and
// the patch fields that the derived values start from.
struct MacroInputs
{
    float halvane = 0.0f, drift = 0.0f, tone = 0.0f, motion = 0.0f, depth = 0.0f;
    float width = 0.0f, space = 0.0f, air = 0.0f, warmth = 0.0f;
    float sparkleAmount = 0.0f, glowAmount = 0.0f;
    bool classic = false, infinite = false, breathe = false;

    int morphMode = 7;
    float internalMotion2 = 0.0f;
    float unisonSpread = 0.0f;
    float oscMix = 0.5f;
    float filterDrive = 0.0f;
};

// The inputs as the patch holds them (classic off: the patch has no switch).
MacroInputs macroInputsFromPatch (const PresetData& patch) noexcept;

MacroFrame buildMacroFrame (const MacroInputs& inputs) noexcept;

// A parameter's raw value, or `fallback` where it was not found; a switch is
// on from 0.5 up.
inline float readOr (const std::atomic<float>* parameter, float fallback) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : fallback;
}

inline bool readFlagOr (const std::atomic<float>* parameter, bool fallback) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) >= 0.5f : fallback;
}

// The fourteen parameters the frame reads, looked up once. A missing one is
// nullptr and its patch field stands in (the classic switch then reads off).
struct MacroParameterPointers
{
    std::atomic<float>* halvane = nullptr;
    std::atomic<float>* drift = nullptr;
    std::atomic<float>* tone = nullptr;
    std::atomic<float>* motion = nullptr;
    std::atomic<float>* depth = nullptr;
    std::atomic<float>* width = nullptr;
    std::atomic<float>* space = nullptr;
    std::atomic<float>* air = nullptr;
    std::atomic<float>* warmth = nullptr;
    std::atomic<float>* sparkleAmount = nullptr;
    std::atomic<float>* glowAmount = nullptr;
    std::atomic<float>* tambrelMode = nullptr;
    std::atomic<float>* infinite = nullptr;
    std::atomic<float>* breathe = nullptr;

    static MacroParameterPointers resolve (juce::AudioProcessorValueTreeState& parameters);
};

// Raw parameter values where they exist, the running patch's otherwise.
MacroInputs readMacroInputs (const MacroParameterPointers& parameters, const PresetData& patch) noexcept;

} // namespace corvessa
