/*
 * Final level pass for generated patches: a gain floor looked up by exact category name, a sustain
 * floor for a separate set of pad-like names, then the soft clipper and the noise limit.
 */
#include "LoudnessPolish.h"

#include "processor/NoiseLimit.h"

namespace corvessa
{

float getCategoryGainFloor (const juce::String& category)
{
    if (category == "Warm Bloom" || category == "Deep Night")
        return 1.38f;
    if (category == "Foundations" || category == "Slow Drift")
        return 1.32f;
    if (category == "Harmonic Glass" || category == "Organic Grain")
        return 1.30f;
    if (category == "Air Motion" || category == "Pulse Memory")
        return 1.28f;
    return 1.26f;
}

void polishFactoryPresetLoudness (PresetData& patch, const juce::String& category)
{
    // For example, gain 0.9 in "Deep Night" becomes 1.38. No floor exceeds 1.38, so the upper
    // limit only trims gains above 2.
    patch.gain = juce::jlimit (0.0f, 2.0f, juce::jmax (getCategoryGainFloor (category), patch.gain));

    // Sustained categories must not fade to a whisper while a key is held.
    const bool sustained = category == "Pads" || category == "Atmospheres" || category == "Drones" ||
                           category == "Textures" || category == "Formants";
    if (sustained)
        patch.sustain = juce::jmin (1.0f, juce::jmax (0.58f, patch.sustain));

    patch.softClipEnabled = true;
    enforcePresetNoiseAmountLimit (patch);
}

} // namespace corvessa
