/*
 * Draws and drives the main page's two macro controls. MacroOrb keeps its value in a slider that
 * never receives the mouse. Its own handlers open a gesture on press, turn pointer offsets from
 * the slider's centre into values through PointedDrag, and close the gesture on release.
 * SmallMacroKnob lets its slider take the drag directly and paints only the face around it. Both
 * derive every radius from the slider's bounds, which resized sets, and both repaint on any value
 * or modulation change.
 */
#include "editor/MacroControls.h"

#include "editor/CachedDrawing.h"
#include "editor/ControlDrawing.h"
#include "editor/ControlMaths.h"

namespace corvessa
{

//==============================================================================
MacroOrb::MacroOrb (const juce::String& orbName, juce::Colour accentColour) : name (orbName), accent (accentColour)
{
    configureValueCarrier (slider, 0.0, 1.0, 0.001, 0.0);
    // The slider takes no clicks, so presses reach the orb's handlers below.
    slider.setInterceptsMouseClicks (false, false);
    // Whatever sets the value, whether the pointer or anything holding the slider, triggers a
    // repaint.
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    // The morph-mode dial beside the orb repaints its overlap 30 times a
    // second; the orb's picture is kept and drawn again only when the orb
    // itself repaints (its value or modulation moved). The overlap is the
    // orb's empty corner: its picture is drawn only around the ring.
    setCachedComponentImage (new CachedImageWithin (*this, [this] { return getDrawnArea(); }));
}

MacroOrb::~MacroOrb() = default;

void MacroOrb::resized()
{
    // The shorter side is limited to 204..322 and then reduced by 84, giving 120..238. For
    // example, a 300 x 260 orb gets a 176-unit slider square centred in it.
    const int side = juce::jlimit (204, 322, juce::jmin (getWidth(), getHeight())) - 84;
    slider.setBounds (getWidth() / 2 - side / 2, getHeight() / 2 - side / 2, side, side);
}

MacroOrb::Geometry MacroOrb::getGeometry() const noexcept
{
    const auto face = rotaryFaceWithin (slider.getBounds().toFloat(), 8.0f);
    const float k = 0.37f * face.size;
    // All the ring radii hang off k = 0.37 of the face size: the ticks run from k + 36 to k + 48,
    // with the middle at k + 42.
    return {face.centre, k, k + 36.0f, k + 48.0f, k + 42.0f};
}

juce::Rectangle<int> MacroOrb::getDrawnArea() const
{
    // The outermost strokes (the tick ring's seat, 8 thick at k + 47, and the
    // modulation arc, 17 thick at k + 42) end 51 units out; the rest lies
    // inside them. Two units spare for their soft edges.
    const auto geometry = getGeometry();
    return squareAround (geometry.centre, geometry.coreRadius + 53.0f).getSmallestIntegerContainer();
}

bool MacroOrb::hitTest (int x, int y)
{
    const auto geometry = getGeometry();
    // Hits count within k + 56, a circle a little wider than the drawn square's half side (k +
    // 53). Presses in the component's corners outside it pass through.
    return geometry.centre.getDistanceFrom ({(float) x, (float) y}) <= geometry.coreRadius + 56.0f;
}

void MacroOrb::mouseDown (const juce::MouseEvent& event)
{
    // A value is set only when the gesture begins. The drag and release handlers below act only on
    // events that gesture.isFrom accepts, tying them to that press.
    if (gesture.begin (event, gestureParameter))
        setValueFromPointer (pointing.press (getPointerOffset (event.position)));
}

void MacroOrb::mouseDrag (const juce::MouseEvent& event)
{
    // The current value goes in with the offset, and an empty result leaves the value as it is.
    if (gesture.isFrom (event))
        setValueFromPointer (pointing.drag (getPointerOffset (event.position), slider.getValue()));
}

void MacroOrb::mouseUp (const juce::MouseEvent& event)
{
    if (gesture.isFrom (event))
        gesture.end();
}

juce::Point<float> MacroOrb::getPointerOffset (juce::Point<float> position) const
{
    return position - slider.getBounds().toFloat().getCentre();
}

void MacroOrb::setValueFromPointer (std::optional<double> value)
{
    // Synchronous notification means the repaint and the slider's listeners run before this
    // returns.
    if (value)
        slider.setValue (*value, juce::sendNotificationSync);
}

void MacroOrb::setModulationAmount (float amount)
{
    // Repaints only when updateModulationAmount reports that the stored amount changed.
    if (updateModulationAmount (modulationAmount, amount))
        repaint();
}

void MacroOrb::paint (juce::Graphics& g)
{
    const auto geometry = getGeometry();
    const auto c = geometry.centre;
    const float k = geometry.coreRadius, ri = geometry.tickInnerRadius, ro = geometry.tickOuterRadius,
                rm = geometry.tickMiddleRadius;
    const double value = slider.getValue();
    // The orb named "FLUX" gets its own tick colours from orbTickColour.
    const bool flux = name == "FLUX";

    // Seat of the tick ring.
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    // An 8-thick ring at k + 47 reaches k + 51, which is the outermost edge that getDrawnArea
    // allows for.
    g.drawEllipse (squareAround (c, rm + 5.0f), 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.055f));
    g.drawEllipse (squareAround (c, rm + 2.0f), 1.2f);
    g.setColour (juce::Colours::black.withAlpha (0.34f));
    g.drawEllipse (squareAround (c, ri - 14.0f), 3.0f);

    // The band follows the pointing scale with 96 steps. It is stroked 5 units wider than the
    // 12-unit tick length, then given a thin highlight.
    const auto band =
        arcPolyline (c, rm, (float) pointingScaleStart, (float) (pointingScaleStart + pointingScaleSweep), 96);
    strokeRounded (g, band, (ro - ri) + 5.0f, juce::Colours::black.withAlpha (0.42f));
    strokeRounded (g, band, (ro - ri) + 0.8f, juce::Colours::white.withAlpha (0.08f));

    const int lit = orbLitTickCount (value);

    // Ticks below the lit count get a wide faint glow under a bright line, while the rest are
    // drawn dim at one thickness.
    for (int i = 0; i < orbTickCount; ++i)
    {
        const bool major = isMajorOrbTick (i);
        // Minor ticks are 0.8 shorter at each end than major ones.
        const float inset = major ? 0.0f : 0.8f;
        const float angle = orbTickAngle (i);
        const juce::Line<float> tick (pointOnCircle (c, ri + inset, angle), pointOnCircle (c, ro - inset, angle));
        const auto colour = orbTickColour (i, flux);
        const float thickness = major ? 3.6f : 2.8f;

        if (i < lit)
        {
            g.setColour (colour.withAlpha (0.18f));
            g.drawLine (tick, major ? 9.0f : 7.4f);
            g.setColour (colour.withAlpha (0.98f));
        }
        else
        {
            g.setColour (colour.withAlpha (0.24f));
        }

        g.drawLine (tick, thickness);
    }

    // The modulation arc runs along the middle tick radius from the value's angle to the end
    // angle, and only when modulationArcEnd gives one.
    if (const auto end = modulationArcEnd ((float) value, modulationAmount))
        drawModulationArc (g, c, rm, orbAngle (value), orbAngle (*end), modulationAmount,
                           {(ro - ri) + 5.0f, 0.2f, 4.2f, 0.88f, 1.2f, 0.2f});

    // Core, accent ring and inner disc.
    const auto core = squareAround (c, k);
    g.setGradientFill (diagonalGradient (core, juce::Colours::white.withAlpha (0.22f),
                                         juce::Colour (8, 12, 23).withAlpha (0.98f),
                                         {{0.45, juce::Colour (28, 35, 52).withAlpha (0.95f)}}));
    g.fillEllipse (core);
    g.setColour (juce::Colours::black.withAlpha (0.48f));
    g.drawEllipse (core, 2.5f);

    g.setColour (accent.withAlpha (0.28f));
    g.drawEllipse (core.reduced (5.0f), 1.8f);

    // The inner disc is the core less 10 on each side, so its diameter is 2k - 20, which is passed
    // to drawName.
    const auto inner = core.reduced (10.0f);
    g.setGradientFill (verticalGradient (inner, juce::Colours::white.withAlpha (0.18f),
                                         juce::Colour (7, 12, 24).withAlpha (0.98f),
                                         {{0.55, juce::Colour (17, 27, 42).withAlpha (0.96f)}}));
    g.fillEllipse (inner);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawEllipse (inner, 1.0f);

    const float angle = orbAngle (value);
    // The pointer runs across the core from 0.52 k to 0.88 k at the value's angle.
    drawShadowedLine (g, {pointOnCircle (c, 0.52f * k, angle), pointOnCircle (c, 0.88f * k, angle)}, 1.0f, 4.0f,
                      juce::Colours::black.withAlpha (0.4f), 3.0f, juce::Colours::white.withAlpha (0.9f));

    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.drawEllipse (squareAround (c, k + 14.0f), 1.1f);

    drawName (g, c, inner.getWidth());
}

void MacroOrb::drawName (juce::Graphics& g, juce::Point<float> centre, float innerDiameter) const
{
    constexpr float letterGap = 2.4f;
    // The name may use 90% of the inner diameter less 16, and never less than zero.
    const float room = 0.9f * juce::jmax (innerDiameter - 16.0f, 0.0f);

    float height = 31.0f;
    auto font = plainFont (height);

    // The font shrinks one unit at a time from 31, stopping at 24 even if the name still does not
    // fit.
    while (textWidth (font, name) > room && height > 24.0f)
        font = plainFont (height -= 1.0f);

    float total = 0.0f;

    // The width is measured letter by letter, with the same 2.4 gaps the layout loop below adds,
    // so the centring matches what is drawn.
    for (int i = 0; i < name.length(); ++i)
        total += textWidth (font, juce::String::charToString (name[i])) + (i > 0 ? letterGap : 0.0f);

    // The baseline sits 1 + 0.34 height below the centre; at height 31 that is 11.54 units down.
    const float baseline = centre.y + 1.0f + 0.34f * height;
    float x = centre.x - total / 2.0f;
    juce::GlyphArrangement glyphs;

    for (int i = 0; i < name.length(); ++i)
    {
        const auto character = juce::String::charToString (name[i]);
        glyphs.addLineOfText (font, character, x, baseline);
        x += textWidth (font, character) + letterGap;
    }

    g.setColour (juce::Colour (128, 242, 224).withAlpha (0.88f));
    glyphs.draw (g);
}

//==============================================================================
SmallMacroKnob::SmallMacroKnob (const juce::String& knobName, juce::Colour accentColour)
    : name (knobName), accent (accentColour)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.78f));
    nameLabel.setFont (plainFont (11.2f));

    // Only the dial takes the mouse: the knobs of the two arcs overlap their
    // neighbours' boxes, and a caption or an empty corner would otherwise
    // swallow a press on the knob drawn beneath it.
    nameLabel.setInterceptsMouseClicks (false, false);
    // The component ignores clicks but its children do not, and the label is muted too, so only
    // the slider takes presses.
    setInterceptsMouseClicks (false, true);

    // The value starts at 0.5, unlike the orb's 0.
    configureValueCarrier (slider, 0.0, 1.0, 0.001, 0.5);
    slider.onValueChange = [this] { repaint(); };

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (slider);
}

SmallMacroKnob::~SmallMacroKnob() = default;

void SmallMacroKnob::resized()
{
    // The caption is a 16-unit strip at y = 6.
    nameLabel.setBounds (0, 6, getWidth(), 16);
    // The dial fits within the width less 8 and the height less 28, centred and moved 10 down. An
    // 80 x 100 knob gets a 72-unit dial at (4, 24).
    const int side = juce::jmax (juce::jmin (getWidth() - 8, getHeight() - 28), 0);
    slider.setBounds (getWidth() / 2 - side / 2, getHeight() / 2 - side / 2 + 10, side, side);
}

void SmallMacroKnob::setModulationAmount (float amount)
{
    if (updateModulationAmount (modulationAmount, amount))
        repaint();
}

void SmallMacroKnob::paint (juce::Graphics& g)
{
    const auto [c, size] = rotaryFaceWithin (slider.getBounds().toFloat(), 4.0f);
    const float bodyRadius = 0.56f * size;
    const float trackRadius = 0.45f * size;
    const double value = slider.getValue();

    g.setColour (juce::Colours::black.withAlpha (0.34f));
    // The shadow is the body disc shifted 3 units down.
    g.fillEllipse (squareAround (c.translated (0.0f, 3.0f), bodyRadius));

    const auto body = squareAround (c, bodyRadius);
    g.setGradientFill (diagonalGradient (body, juce::Colours::white.withAlpha (0.12f),
                                         juce::Colours::black.withAlpha (0.66f),
                                         {{0.42, juce::Colour (28, 30, 42).withAlpha (0.78f)}}));
    g.fillEllipse (body);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawEllipse (body.reduced (2.0f), 1.1f);

    // The track sweeps a full 360 degrees and is closed, so it shows no ends.
    auto track = arcPolyline (c, trackRadius, 90.0f, 450.0f, 120);
    track.closeSubPath();
    strokeRounded (g, track, 8.0f, juce::Colours::black.withAlpha (0.54f));
    strokeRounded (g, track, 4.8f, juce::Colours::white.withAlpha (0.065f));

    // The value arc is lit segment by segment so its colour can run from green
    // through the accent to cyan.
    const int segments = smallKnobSegmentCount (value);

    for (int j = 0; j < segments; ++j)
    {
        const double from = (double) j / smallKnobSegmentTotal;
        // Each segment covers 1/smallKnobSegmentTotal of the range, but the last lit one is
        // clipped to the value so the arc ends exactly at it.
        const double to = juce::jmin (value, (double) (j + 1) / smallKnobSegmentTotal);
        const auto segment = arcPolyline (c, trackRadius, smallKnobAngle (from), smallKnobAngle (to), 4);
        const auto colour = smallKnobSegmentColour (accent, j);
        strokeRounded (g, segment, 9.2f, colour.withAlpha (0.18f));
        strokeRounded (g, segment, 4.6f, colour.withAlpha (0.93f));
    }

    // Same rule as the orb's arc, drawn on the track radius with the track's stroke widths.
    if (const auto end = modulationArcEnd ((float) value, modulationAmount))
        drawModulationArc (g, c, trackRadius, smallKnobAngle (value), smallKnobAngle (*end), modulationAmount,
                           {9.2f, 0.2f, 4.6f, 0.86f, 1.1f, 0.2f});

    g.setColour (accent.withAlpha (0.26f));
    g.drawEllipse (body.reduced (8.0f), 1.1f);

    // The cap has radius 0.3 size, and the pointer runs from 0.18 to 0.78 of that radius.
    const auto cap = squareAround (c, 0.3f * size);
    g.setGradientFill (verticalGradient (cap, juce::Colours::white.withAlpha (0.24f),
                                         juce::Colour (7, 10, 18).withAlpha (0.98f),
                                         {{0.52, juce::Colour (29, 33, 44).withAlpha (0.95f)}}));
    g.fillEllipse (cap);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (cap, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawEllipse (cap.reduced (4.0f), 1.0f);

    const float angle = smallKnobAngle (value);
    const float reach = 0.3f * size;
    drawShadowedLine (g, {pointOnCircle (c, 0.18f * reach, angle), pointOnCircle (c, 0.78f * reach, angle)}, 1.0f, 2.9f,
                      juce::Colours::black.withAlpha (0.34f), 2.0f, juce::Colours::white.withAlpha (0.9f));
}

} // namespace corvessa
