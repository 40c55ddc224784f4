/*
 * Turns the plug-in's sound settings into the dial's three palette colours, and mixes those
 * colours for drawing. VisionPaletteReader looks up each setting's atomic value once, in the order
 * of paletteSettingIds. Its read then loads them into a VisionPaletteInputs in that same order,
 * leaving any missing setting at its default. computeVisionPalette builds a and b from weighted
 * fixed colours, then builds c from more colours plus a and b, so c must come last. visionMix
 * picks a colour among a, b and c from sines of its arguments.
 */
#include "editor/VisionPalette.h"

#include <initializer_list>

namespace corvessa
{

namespace
{
// A colour and how much it counts in weightedAverage.
struct WeightedColour
{
    juce::Colour colour;
    float weight;
};

// A weight from a setting: scale x + offset, never negative.
float weightOf (float scale, float x, float offset) { return juce::jmax (scale * x + offset, 0.0f); }

// Averages the members' red, green and blue by weight, ignoring their alpha, and returns an opaque
// colour. For example, pure red at weight 1 and pure blue at weight 3 give red 0.25 and blue 0.75.
juce::Colour weightedAverage (std::initializer_list<WeightedColour> members)
{
    float red = 0.0f, green = 0.0f, blue = 0.0f, total = 0.0f;

    for (const auto& member : members)
    {
        red += member.colour.getFloatRed() * member.weight;
        green += member.colour.getFloatGreen() * member.weight;
        blue += member.colour.getFloatBlue() * member.weight;
        total += member.weight;
    }

    // When every weight is clamped to zero, the sum is near zero and dividing by it would blow up,
    // so a fixed colour is returned instead.
    if (total <= 0.0001f)
        return juce::Colour (76, 188, 220);

    return juce::Colour::fromFloatRGBA (red / total, green / total, blue / total, 1.0f);
}
} // namespace

namespace
{
// In the order VisionPaletteReader::read takes them.
const char* const paletteSettingIds[] = {
    "halvane",  "drift",           "tone",       "motion",        "depth",        "width",  "space",
    "air",      "warmth",          "glowAmount", "sparkleAmount", "chorusAmount", "chorus", "ensembleAmount",
    "ensemble", "dimensionAmount", "dimension",  "reverbAmount",  "reverb"};
} // namespace

VisionPaletteReader::VisionPaletteReader (const juce::AudioProcessorValueTreeState& tree)
{
    // The ids and the reads must match in count, but their order is kept in step by hand in read.
    static_assert (std::size (paletteSettingIds) == numSettings);

    // A null pointer is stored for any id the tree lacks, and read skips it.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = tree.getRawParameterValue (paletteSettingIds[i]);
}

VisionPaletteInputs VisionPaletteReader::read() const noexcept
{
    VisionPaletteInputs in;
    // Index into values that each read or readSwitch call advances, so the calls below must follow
    // the order of paletteSettingIds exactly.
    size_t next = 0;
    // A missing parameter keeps the setting's fallback.
    const auto read = [this, &next] (float& value)
    {
        if (const auto* raw = values[next++])
            value = raw->load (std::memory_order_relaxed);
    };
    // A switch counts as on from 0.5 up, so a raw 0 or 1 becomes false or true.
    const auto readSwitch = [this, &next] (bool& on)
    {
        if (const auto* raw = values[next++])
            on = raw->load (std::memory_order_relaxed) >= 0.5f;
    };

    read (in.halvane);
    read (in.drift);
    read (in.tone);
    read (in.motion);
    read (in.depth);
    read (in.width);
    read (in.space);
    read (in.air);
    read (in.warmth);
    read (in.glowAmount);
    read (in.sparkleAmount);
    read (in.chorusAmount);
    readSwitch (in.chorus);
    read (in.ensembleAmount);
    readSwitch (in.ensemble);
    read (in.dimensionAmount);
    readSwitch (in.dimension);
    read (in.reverbAmount);
    readSwitch (in.reverb);
    return in;
}

VisionPaletteInputs readVisionPaletteInputs (const juce::AudioProcessorValueTreeState& tree)
{
    // Looks up every pointer again on each call; a kept VisionPaletteReader avoids that for
    // repeated reads.
    return VisionPaletteReader (tree).read();
}

VisionPalette computeVisionPalette (const VisionPaletteInputs& in)
{
    // A switched-off effect does not colour the dial, whatever its amount.
    const float chorus = in.chorus ? in.chorusAmount : 0.0f;
    const float ensemble = in.ensemble ? in.ensembleAmount : 0.0f;
    const float dimension = in.dimension ? in.dimensionAmount : 0.0f;
    const float reverb = in.reverb ? in.reverbAmount : 0.0f;
    const juce::Colour glowBlue (180, 235, 255);

    VisionPalette palette;
    palette.a = weightedAverage ({{juce::Colour (102, 232, 170), weightOf (1.8f, in.warmth, 0.9f)},
                                  {juce::Colour (52, 226, 198), weightOf (1.55f, in.space, 0.72f)},
                                  {juce::Colour (104, 240, 184), weightOf (1.4f, in.sparkleAmount, 0.45f)},
                                  {juce::Colour (58, 232, 214), weightOf (0.9f, in.drift, 0.3f)},
                                  {juce::Colour (66, 220, 228), weightOf (0.85f, reverb, 0.2f)}});
    palette.b = weightedAverage ({{juce::Colour (62, 210, 236), weightOf (1.75f, in.motion, 0.85f)},
                                  {juce::Colour (40, 210, 255), weightOf (1.55f, in.depth, 0.8f)},
                                  {juce::Colour (30, 230, 220), weightOf (1.4f, in.width, 0.72f)},
                                  {juce::Colour (76, 214, 255), weightOf (1.25f, in.air, 0.5f)},
                                  {glowBlue, weightOf (1.55f, in.glowAmount, 0.42f)},
                                  {juce::Colour (70, 206, 245), weightOf (1.05f, in.halvane, 0.3f)},
                                  {juce::Colour (70, 214, 255), weightOf (0.9f, dimension, 0.16f)}});
    // c takes in a and b at a fixed weight of 0.6 each, so it leans toward them; both must already
    // be worked out here.
    palette.c = weightedAverage ({{juce::Colour (72, 186, 246), weightOf (1.4f, in.tone, 0.9f)},
                                  {juce::Colour (78, 182, 250), weightOf (1.05f, chorus, 0.35f)},
                                  {juce::Colour (98, 228, 192), weightOf (0.95f, ensemble, 0.22f)},
                                  {glowBlue, weightOf (1.15f, in.glowAmount, 0.28f)},
                                  {palette.a, 0.6f},
                                  {palette.b, 0.6f}});
    return palette;
}

juce::Colour visionMix (const VisionPalette& palette, float u, float b, float s)
{
    // The first blend moves from a to b by 0.5 + 0.5 sin u: all a at sin u = -1, all b at +1. The
    // second moves toward c by the argument b plus 0.25 sin s, clamped to 0..1. For example, b =
    // 0.34 with sin s = 1 goes 0.59 of the way toward c.
    return palette.a.interpolatedWith (palette.b, juce::jlimit (0.0f, 1.0f, 0.5f + 0.5f * std::sin (u)))
        .interpolatedWith (palette.c, juce::jlimit (0.0f, 1.0f, b + 0.25f * std::sin (s)));
}

} // namespace corvessa
