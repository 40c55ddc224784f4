#include "NoiseLimit.h"

namespace corvessa
{

namespace
{
// Louder noise than this turns a pad into hiss; NaN counts as silence.
constexpr float noiseAmountCap = 0.05f;

float capNoiseAmount (float value) noexcept { return value > 0.0f ? juce::jmin (value, noiseAmountCap) : 0.0f; }

// Matrix targets whose routes are dropped with the cap: white and pink noise
// mix, "Heat" and the air texture amount. "Mist" (50) stays routable.
bool isMaskedNoiseTarget (int target) noexcept { return target == 15 || target == 16 || target == 51 || target == 57; }
} // namespace

void enforcePresetNoiseAmountLimit (PresetData& preset)
{
    preset.whiteNoiseMix = capNoiseAmount (preset.whiteNoiseMix);
    preset.pinkNoiseMix = capNoiseAmount (preset.pinkNoiseMix);
    preset.air = capNoiseAmount (preset.air);
    preset.airTextureAmount = capNoiseAmount (preset.airTextureAmount);

    for (size_t r = 0; r < (size_t) numMatrixRoutes; ++r)
    {
        if (isMaskedNoiseTarget (preset.matrixTarget[r]))
        {
            preset.matrixSource[r] = 0;
            preset.matrixTarget[r] = 0;
            preset.matrixAmount[r] = 0.0f;
        }
    }
}

} // namespace corvessa
