#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace corvessa
{

// The settings that colour the morph-mode dial. The initial values are the ones
// used when the parameter tree lacks a parameter.
struct VisionPaletteInputs
{
    float halvane = 0.35f, drift = 0.25f, tone = 0.5f, motion = 0.5f, depth = 0.5f, width = 0.5f, space = 0.5f,
          air = 0.5f, warmth = 0.5f;
    float glowAmount = 0.28f, sparkleAmount = 0.22f;
    float chorusAmount = 0.64f;
    bool chorus = true;
    float ensembleAmount = 0.0f;
    bool ensemble = false;
    float dimensionAmount = 0.0f;
    bool dimension = false;
    float reverbAmount = 0.68f;
    bool reverb = true;
};

VisionPaletteInputs readVisionPaletteInputs (const juce::AudioProcessorValueTreeState& tree);

// The same settings read through the tree's values, each looked up once: the
// dial reads them on every frame, and finding 19 parameters by name 30 times
// a second is a good part of its work outside the drawing.
class VisionPaletteReader
{
public:
    explicit VisionPaletteReader (const juce::AudioProcessorValueTreeState& tree);

    VisionPaletteInputs read() const noexcept;

private:
    static constexpr int numSettings = 19;
    std::array<const std::atomic<float>*, numSettings> values{}; // null where the tree lacks the parameter
};

// Three colours blended from the sound's macros and effects: A leans on warmth
// and space, B on motion, depth and width, C on tone and the modulation effects.
struct VisionPalette
{
    juce::Colour a, b, c;
};

VisionPalette computeVisionPalette (const VisionPaletteInputs& inputs);

// An animated mix: A towards B by 0.5 + 0.5 sin u, then towards C by b + 0.25 sin s.
juce::Colour visionMix (const VisionPalette& palette, float u, float b, float s);

} // namespace corvessa
