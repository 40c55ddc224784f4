/*
 * Computes the LFO preview's numbers and positions without drawing anything. lfoPreviewValue
 * shapes a single phase, and lfoPreviewCurve samples that shape over one cycle and smooths it. A
 * layout built by makeLfoPreviewLayout then maps values into the panel's plot through pointAt. The
 * curve points and the live marker both pass through the same pointAt, so they share one scale and
 * one depth.
 */
#include "editor/LfoPreview.h"

#include "processor/ParameterTable.h"

#include <cmath>

namespace corvessa
{

namespace
{
// Indexed only through previewShape, so the index stays within these four names.
const char* const shapeNames[] = {"SINE", "TRIANGLE", "SAW", "STEPPED"};

// Limits the shape to 0..3; for example -1 gives 0 (sine) and 7 gives 3 (stepped).
int previewShape (int shape) noexcept { return juce::jlimit (0, 3, shape); }
// Fractional part in [0, 1), negatives included: -0.25 gives 0.75.
float fraction (float x) noexcept { return x - std::floor (x); }
float limitDepth (float depth) noexcept { return juce::jlimit (0.0f, 1.0f, depth); }
} // namespace

float lfoPreviewValue (const LfoPreviewShaping& shaping, float q) noexcept
{
    q = fraction (q);
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    float base = 0.0f;

    switch (previewShape (shaping.shape))
    {
        case 1:
            // Triangle: q = 0 gives -1, q = 0.5 gives +1, q = 1 gives -1 again.
            base = 1.0f - 4.0f * std::abs (q - 0.5f);
            break;
        case 2:
            base = 2.0f * q - 1.0f;
            break;
        case 3:
            // Sine held over 16 equal steps: q = 0.3 gives floor(4.8) = 4, so sin(2 pi 4/16) = 1.
            base = std::sin (twoPi * std::floor (16.0f * q) / 16.0f);
            break;
        case 0:
        default:
            base = std::sin (twoPi * q);
            break;
    }

    // Bend and bias are both centred on 0.5: b runs -1..1 and o runs -0.6..0.6.
    const float b = (juce::jlimit (0.0f, 1.0f, shaping.bend) - 0.5f) * 2.0f;
    const float o = (juce::jlimit (0.0f, 1.0f, shaping.bias) - 0.5f) * 1.2f;
    float u = juce::jlimit (0.0f, 1.0f, 0.5f * base + 0.5f);

    // Bend within 0.001 of the centre leaves u untouched. At b = 1 the exponent is 5, so u = 0.5
    // becomes 0.03125; negative b bends the complement the same way.
    if (b > 0.001f)
        u = std::pow (u, 4.0f * b + 1.0f);
    else if (b < -0.001f)
        u = 1.0f - std::pow (1.0f - u, 1.0f - 4.0f * b);

    // Bias can push the value past the range, for example u = 1 with o = 0.6 gives 1.6, so the
    // result is limited to -1..1.
    return juce::jlimit (-1.0f, 1.0f, 2.0f * u - 1.0f + o);
}

std::array<float, lfoPreviewPointCount> lfoPreviewCurve (const LfoPreviewShaping& shaping) noexcept
{
    const float start = juce::jlimit (0.0f, 1.0f, shaping.phase);
    // Smooth 0 gives k = 1, so each point lands on its shaped value; smooth 1 gives k = 0.14.
    const float k = juce::jlimit (0.08f, 1.0f, 1.0f - 0.86f * juce::jlimit (0.0f, 1.0f, shaping.smooth));
    std::array<float, lfoPreviewPointCount> values{};
    // Seeding y with the start value means point 0 shows no smoothing lag.
    float y = lfoPreviewValue (shaping, start);

    for (int i = 0; i < lfoPreviewPointCount; ++i)
    {
        // t runs from 0 to 1 inclusive in steps of 1/159, so the last sample wraps to the start
        // phase.
        const float t = (float) i / (float) (lfoPreviewPointCount - 1);
        y += (lfoPreviewValue (shaping, start + t) - y) * k;
        values[(size_t) i] = y;
    }

    return values;
}

float lfoPreviewMarkerValue (const LfoPreviewShaping& shaping, float livePhase) noexcept
{
    // Same phase offset as the curve, but with no smoothing.
    return lfoPreviewValue (shaping, juce::jlimit (0.0f, 1.0f, shaping.phase) + fraction (livePhase));
}

juce::Point<float> LfoPreviewLayout::pointAt (float t, float value, float depth) const noexcept
{
    // Positive values go up; at full depth the curve spans 84% of the plot height.
    return {plot.getX() + t * plot.getWidth(), centreY - 0.42f * plot.getHeight() * limitDepth (depth) * value};
}

LfoPreviewLayout makeLfoPreviewLayout (juce::Rectangle<int> area) noexcept
{
    // Example: a 200 x 100 area gives an inner size of 180 x 86, a 16-unit caption and a 70-unit
    // band. The plot then sits at +12, +9 and measures 176 x 66.
    const int innerWidth = juce::jmax (area.getWidth() - 20, 0);
    const int innerHeight = juce::jmax (area.getHeight() - 14, 0);
    const int captionHeight = juce::jmin (innerHeight, 16);
    const int plotBand = innerHeight - captionHeight;

    LfoPreviewLayout layout;
    layout.plot = {(float) (area.getX() + 12), (float) (area.getY() + 9), (float) juce::jmax (innerWidth - 4, 0),
                   (float) juce::jmax (plotBand - 4, 0)};
    layout.centreY = layout.plot.getY() + 0.5f * layout.plot.getHeight();
    layout.caption = {area.getX() + 10, area.getY() + 7 + plotBand, innerWidth, captionHeight};
    return layout;
}

std::array<juce::Point<float>, lfoPreviewPointCount>
lfoPreviewPoints (const LfoPreviewLayout& layout, const LfoPreviewShaping& shaping, float depth) noexcept
{
    const auto values = lfoPreviewCurve (shaping);
    std::array<juce::Point<float>, lfoPreviewPointCount> points;

    for (int i = 0; i < lfoPreviewPointCount; ++i)
        points[(size_t) i] = layout.pointAt ((float) i / (float) (lfoPreviewPointCount - 1), values[(size_t) i], depth);

    return points;
}

juce::Point<float> lfoPreviewMarker (const LfoPreviewLayout& layout, const LfoPreviewShaping& shaping, float depth,
                                     float livePhase) noexcept
{
    // The marker's x is the live phase within the cycle, which matches the curve point showing the
    // value at start + t.
    return layout.pointAt (fraction (livePhase), lfoPreviewMarkerValue (shaping, livePhase), depth);
}

juce::String lfoPreviewCaption (const juce::String& label, int shape, float depth)
{
    // Depth is limited to 0..1 before it is shown as a whole percent.
    return label + " / " + shapeNames[previewShape (shape)] + " / AMP " +
           juce::String (roundHalfEven (100.0 * (double) limitDepth (depth))) + "%";
}

} // namespace corvessa
