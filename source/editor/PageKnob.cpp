/*
 * Builds and draws the labelled rotary knob used on the sub-pages. The constructor sets up two
 * labels that let mouse clicks pass through and a value-carrying slider. Each slider change runs
 * refreshValueText, which writes formatValue's text into the readout below and repaints. resized
 * stacks the caption, an optional gap, the readout and the slider, either filling the middle or as
 * a centred square in compact mode. paint draws the knob itself from the slider's bounds and
 * value, and reads the stored modulation amount and enabled state for its arcs and pointer.
 */
#include "editor/PageKnob.h"

#include "editor/ControlDrawing.h"
#include "editor/ControlMaths.h"
#include "processor/ParameterTable.h"

namespace corvessa
{

namespace
{
// Indexed by the rounded value limited to 0..5, here and in paint's selector dots, so each table
// needs exactly six entries.
const char* const reverbTypeNames[] = {"ROOM", "CHAMBER", "HALL", "PLATE", "CATHEDRAL", "CLOUD"};
const char* const delayTypeNames[] = {"STEREO", "TAPE", "PING PONG", "DIFFUSE", "DUB", "CLOUD"};

// Adds "+" only when the caller's test holds; negative text already carries its minus sign and
// zero gets no prefix.
juce::String withPlusWhenPositive (bool positive, const juce::String& text) { return positive ? "+" + text : text; }
} // namespace

PageKnob::PageKnob (const juce::String& knobName, juce::Colour accentColour, ValueStyle style)
    : name (knobName), accent (accentColour), valueStyle (style)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.96f));
    nameLabel.setFont (plainFont (11.8f));
    nameLabel.setInterceptsMouseClicks (false, false);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.72f));
    valueLabel.setFont (plainFont (10.6f));
    valueLabel.setInterceptsMouseClicks (false, false);

    configureValueCarrier (slider, 0.0, 1.0, 0.001, 0.5);
    // The final true makes the slider stop at both ends rather than wrap around past the end of
    // the sweep.
    slider.setRotaryParameters (2.3038347f, 7.1209435f, true); // 132 to 408 degrees

    // Every value change, from a drag or from a bound parameter, rewrites the readout and repaints
    // the whole knob.
    slider.onValueChange = [this] { refreshValueText(); };

    addAndMakeVisible (slider);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (valueLabel);

    // Fills the readout once with the starting value, since no change notification fires for it.
    refreshValueText();
}

PageKnob::~PageKnob() = default;

void PageKnob::refreshValueText()
{
    valueLabel.setText (formatValue (slider.getValue()), juce::dontSendNotification);
    repaint();
}

// Repaints so that paint picks its faded alphas from isEnabled.
void PageKnob::enablementChanged() { repaint(); }

void PageKnob::setCompactLayout (bool compact)
{
    compactLayout = compact;
    // The flag only takes effect in resized, so the children are laid out again at once.
    resized();
    repaint();
}

void PageKnob::setModulationAmount (float amount)
{
    // updateModulationAmount writes into the member and reports whether the move was large enough
    // to need a repaint.
    if (updateModulationAmount (modulationAmount, amount))
        repaint();
}

juce::String PageKnob::formatValue (double value) const { return formatValue (valueStyle, value); }

juce::String PageKnob::formatValue (ValueStyle style, double v)
{
    switch (style)
    {
        case percent:
            // Example: 0.125 gives 12.5, which rounds half to even to 12, so it reads "12%".
            return juce::String (roundHalfEven (100.0 * v)) + "%";

        case semitones:
        {
            // -2.5 rounds to -2 and reads "-2 st"; 0.4 rounds to 0 and reads "0 st" with no sign.
            const int steps = roundHalfEven (v);
            return withPlusWhenPositive (steps > 0, juce::String (steps)) + " st";
        }

        case cents:
            // The sign follows the unrounded value: 0.04 reads +0.0.
            return withPlusWhenPositive (v > 0.0, juce::String (v, 1)) + " ct";

        case frequency:
            // Two decimals below 10 kHz, one from there up: 1500 reads "1.50 kHz" and 12500 reads
            // "12.5 kHz".
            if (v >= 1000.0)
                return juce::String (v / 1000.0, v < 10000.0 ? 2 : 1) + " kHz";

            // Below 1000 the value rounds to whole hertz: 440.5 reads "440 Hz".
            return juce::String (roundHalfEven (v)) + " Hz";

        case time:
            // 0.25 reads "250 ms"; from one second up the text switches to seconds, so 1.5 reads
            // "1.50 s". A value of 0.9996 still takes this branch and reads "1000 ms".
            if (v < 1.0)
                return juce::String (roundHalfEven (1000.0 * v)) + " ms";

            return juce::String (v, 2) + " s";

        case integer:
            return juce::String (roundHalfEven (v));

        case rate:
            // Three decimals, with no rounding to whole hertz, so slow rates stay readable.
            return juce::String (v, 3) + " Hz";

        case reverbType:
            // Values outside 0..5 show the nearest end's name: 7 reads "CLOUD" and -1 reads
            // "ROOM".
            return reverbTypeNames[juce::jlimit (0, 5, roundHalfEven (v))];

        case delayType:
            return delayTypeNames[juce::jlimit (0, 5, roundHalfEven (v))];

        case bipolarPercent:
        {
            // 0.3 gives "+30%", -0.3 gives "-30%", and anything that rounds to 0 gives "0%".
            const int n = roundHalfEven (100.0 * v);
            return withPlusWhenPositive (n > 0, juce::String (n)) + "%";
        }

        case decimal:
        // Unknown style numbers also land here and read as plain two-decimal numbers.
        default:
            return juce::String (v, 2);
    }
}

void PageKnob::resized()
{
    auto area = getLocalBounds();
    // Each removal is capped at the height that remains, so a very short knob gives its labels
    // what exists and leaves the slider zero height rather than negative.
    nameLabel.setBounds (area.removeFromTop (juce::jmin (16, area.getHeight())));

    // The tuning knobs sit a little lower so their captions clear the row above.
    if (name == "Coarse" || name == "Fine")
        area.removeFromTop (juce::jmin (5, area.getHeight()));

    valueLabel.setBounds (area.removeFromBottom (juce::jmin (15, area.getHeight())));

    const int aw = area.getWidth(), ah = area.getHeight();

    if (!compactLayout)
    {
        // Full layout: the slider fills the middle with a 2-pixel margin, clamped at zero so a
        // tiny knob gets empty bounds.
        slider.setBounds (area.getX() + 2, area.getY() + 2, juce::jmax (aw - 4, 0), juce::jmax (ah - 4, 0));
        return;
    }

    // Compact: the side is the smaller of width less 4 and height less 2, so an 80 by 50 area
    // gives a 48-pixel square centred in it.
    const int side = juce::jmax (juce::jmin (aw - 4, ah - 2), 0);
    slider.setBounds (area.getX() + aw / 2 - side / 2, area.getY() + ah / 2 - side / 2, side, side);
}

void PageKnob::paint (juce::Graphics& g)
{
    // The drawing follows the slider's bounds, so both layouts move it; every radius and stroke
    // length below scales from size.
    const auto [centre, size] = rotaryFaceWithin (slider.getBounds().toFloat(), 4.0f);
    const float bodyDiameter = 0.92f * size;
    const float trackRadius = 0.37f * size;
    const bool enabled = isEnabled();
    const auto value = slider.getValue();
    // The position along the slider's range, limited to 0..1, sets the value arc's end, the start
    // of the modulation arc and the pointer angle.
    const float position = (float) juce::jlimit (0.0, 1.0, slider.valueToProportionOfLength (value));

    // Shadow and body.
    g.setColour (juce::Colours::black.withAlpha (0.38f));
    // The shadow is the body circle shifted 2 units down and drawn first, so the body covers all
    // but its lower edge.
    g.fillEllipse (squareAround (centre.translated (0.0f, 2.0f), bodyDiameter / 2.0f));

    const auto body = squareAround (centre, bodyDiameter / 2.0f);
    g.setGradientFill (diagonalGradient (body, juce::Colours::white.withAlpha (0.1f),
                                         juce::Colours::black.withAlpha (0.7f),
                                         {{0.42, juce::Colour (20, 30, 40).withAlpha (0.9f)}}));
    g.fillEllipse (body);

    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawEllipse (body.reduced (1.5f), 1.0f);

    // Track over the whole scale.
    const auto track =
        arcPolyline (centre, trackRadius, pageKnobScaleStart, pageKnobScaleStart + pageKnobScaleSweep, 80);
    // A wide dark groove, then a thin faint highlight inside it, both over the full sweep.
    strokeRounded (g, track, 6.8f, juce::Colours::black.withAlpha (0.58f));
    strokeRounded (g, track, 3.4f, juce::Colours::white.withAlpha (0.06f));

    // The type selectors show their six positions as dots outside the track.
    if (valueStyle == reverbType || valueStyle == delayType)
    {
        // Uses the same rounding and limit as formatValue, so the lit dot always matches the
        // readout.
        const int selected = juce::jlimit (0, 5, roundHalfEven (value));

        for (int i = 0; i <= 5; ++i)
        {
            // Dots sit 7 units outside the track at fifths of the sweep: i = 0 at the scale start
            // and i = 5 at its end.
            const auto dot =
                pointOnCircle (centre, trackRadius + 7.0f, pageKnobScaleStart + pageKnobScaleSweep * (float) i / 5.0f);

            if (i == selected)
            {
                g.setColour (accent.withAlpha (enabled ? 0.96f : 0.34f));
                g.fillEllipse (squareAround (dot, 2.4f));
                g.setColour (accent.withAlpha (enabled ? 0.22f : 0.08f));
                g.drawEllipse (squareAround (dot, 4.6f), 1.0f);
            }
            else
            {
                g.setColour (juce::Colours::white.withAlpha (enabled ? 0.18f : 0.08f));
                g.fillEllipse (squareAround (dot, 1.6f));
            }
        }
    }

    // Nothing is drawn at the minimum, where the value arc would have no length.
    if (position > 0.0f)
    {
        const auto arc = arcPolyline (centre, trackRadius, pageKnobScaleStart, pageKnobAngle (position), 64);
        strokeRounded (g, arc, 7.8f, accent.withAlpha (0.18f));
        strokeRounded (g, arc, 3.6f, accent.withAlpha (enabled ? 0.9f : 0.3f));
    }

    // An end is returned only when there is a modulation arc to draw; it is drawn from the current
    // position, so it starts where the value arc stops.
    if (const auto end = modulationArcEnd (position, modulationAmount))
    {
        // One factor fades all the modulation strokes' alphas together when the knob is disabled.
        const float k = enabled ? 0.92f : 0.28f;
        drawModulationArc (g, centre, trackRadius, pageKnobAngle (position), pageKnobAngle (*end), modulationAmount,
                           {8.8f, 0.18f * k, 4.0f, 0.72f * k, 1.2f, 0.22f * k});
    }

    // Cap and pointer.
    const auto cap = squareAround (centre, 0.25f * size);
    g.setGradientFill (verticalGradient (cap, juce::Colours::white.withAlpha (0.22f),
                                         juce::Colour (5, 9, 16).withAlpha (0.98f),
                                         {{0.52, juce::Colour (26, 32, 42).withAlpha (0.96f)}}));
    g.fillEllipse (cap);
    g.setColour (juce::Colours::black.withAlpha (0.48f));
    g.drawEllipse (cap, 1.6f);

    const float pointerLength = 0.25f * size;
    // The pointer runs from 18% to 78% of pointerLength out from the centre, at the same angle as
    // the value arc's end.
    const float angle = pageKnobAngle (position);
    g.setColour (juce::Colours::white.withAlpha (enabled ? 0.88f : 0.28f));
    g.drawLine (
        {pointOnCircle (centre, 0.18f * pointerLength, angle), pointOnCircle (centre, 0.78f * pointerLength, angle)},
        1.8f);
}

} // namespace corvessa
