#include "editor/VisionCore.h"

#include "editor/ControlDrawing.h"
#include "editor/ControlMaths.h"
#include "editor/VisionPalette.h"
#include "processor/ParameterTable.h"

namespace corvessa
{

namespace
{
const char* const modeNames[numMorphModes] = {"Still", "Drift", "Flow", "Bloom", "Orbit", "Ripple", "Shimmer", "Nexus"};

const juce::Colour modeColours[numMorphModes] = {juce::Colour (126, 206, 224), juce::Colour (84, 220, 204),
                                                 juce::Colour (72, 190, 250),  juce::Colour (126, 232, 188),
                                                 juce::Colour (92, 214, 244),  juce::Colour (74, 228, 216),
                                                 juce::Colour (170, 236, 218), juce::Colour (118, 226, 238)};

int clampMode (int index) { return juce::jlimit (0, numMorphModes - 1, index); }

// A point off the centre on an ellipse of radii (rx, ry), the angle in radians.
juce::Point<float> offCentre (juce::Point<float> centre, float rx, float ry, float radians)
{
    return {centre.x + rx * std::cos (radians), centre.y + ry * std::sin (radians)};
}

} // namespace

VisionCore::VisionCore (juce::AudioProcessorValueTreeState& tree) : parameters (tree), paletteSettings (tree)
{
    captionLabel.setText ("MORPH MODE", juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.76f));
    captionLabel.setFont (plainFont (15.0f));
    captionLabel.setInterceptsMouseClicks (false, false);

    modeLabel.setJustificationType (juce::Justification::centred);
    modeLabel.setFont (plainFont (19.0f));
    modeLabel.setInterceptsMouseClicks (false, false);

    configureValueCarrier (slider, 0.0, numMorphModes - 1, 1.0, numMorphModes - 1);
    slider.setRotaryParameters (2.1642084f, 7.26057f, true); // 124 to 416 degrees
    slider.setInterceptsMouseClicks (false, false);
    slider.onValueChange = [this]
    {
        updateModeLabel();
        modeMarks.invalidate();
        repaint();
    };

    addAndMakeVisible (slider);
    addAndMakeVisible (captionLabel);
    addAndMakeVisible (modeLabel);

    // The labels lie over the swirl, which repaints under them on every tick:
    // their text is kept as pictures, drawn again only when it changes. The
    // mode's name is short in a box as wide as the dial: its picture is
    // drawn only around the name.
    captionLabel.setBufferedToImage (true);
    modeLabel.setCachedComponentImage (new CachedImageWithin (modeLabel, [this] { return getModeNameArea(); }));
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    updateModeLabel();
    startTimerHz (30);
}

VisionCore::~VisionCore() { stopTimer(); }

juce::String VisionCore::getModeName (int index) { return modeNames[clampMode (index)]; }
juce::Colour VisionCore::getModeColour (int index) { return modeColours[clampMode (index)]; }

int VisionCore::getSelectedMode() const { return clampMode (roundHalfEven (slider.getValue())); }

void VisionCore::updateModeLabel()
{
    const int mode = getSelectedMode();
    modeLabel.setText (getModeName (mode), juce::dontSendNotification);
    modeLabel.setColour (juce::Label::textColourId, getModeColour (mode).withAlpha (0.94f));
}

juce::Rectangle<int> VisionCore::getModeNameArea() const
{
    // The name centred in the label, with a letter's height spare on either
    // side for the glyphs' overhang and soft edges.
    const auto font = modeLabel.getFont();
    const float width = textWidth (font, modeLabel.getText()) + 2.0f * font.getHeight();
    const auto bounds = modeLabel.getLocalBounds().toFloat();
    return bounds.withSizeKeepingCentre (width, bounds.getHeight()).getSmallestIntegerContainer();
}

void VisionCore::resized()
{
    slider.setBounds (getLocalBounds());
    // The caption's box starts above the dial, but its letters must not: the
    // dial's bounds clip them. From 5 above the top the capitals begin about
    // 1.5 inside it, a whole pixel even at the smallest editor size, and the
    // line still ends above the halo.
    captionLabel.setBounds (0, -5, getWidth(), 24);
    modeLabel.setBounds (0, getHeight() / 2 - 18, getWidth(), 36);
}

juce::Point<float> VisionCore::getDialCentre() const noexcept
{
    return {(float) getWidth() / 2.0f, (float) getHeight() / 2.0f};
}

float VisionCore::getCoreRadius() const noexcept
{
    return ((float) juce::jmin (getWidth(), getHeight()) - 24.0f) / 2.0f;
}

bool VisionCore::hitTest (int x, int y)
{
    return getDialCentre().getDistanceFrom ({(float) x, (float) y}) <= getCoreRadius() + 8.0f;
}

void VisionCore::mouseDown (const juce::MouseEvent& event)
{
    if (gesture.begin (event, parameters.getParameter ("morphMode")))
        updateValueFromMouse (event.position);
}

void VisionCore::mouseDrag (const juce::MouseEvent& event)
{
    if (gesture.isFrom (event))
        selectModeAt (pointing.drag (event.position - getDialCentre(),
                                     (double) getSelectedMode() / (double) (numMorphModes - 1)));
}

void VisionCore::mouseUp (const juce::MouseEvent& event)
{
    if (gesture.isFrom (event))
        gesture.end();
}

void VisionCore::updateValueFromMouse (juce::Point<float> position)
{
    selectModeAt (pointing.press (position - getDialCentre()));
}

void VisionCore::selectModeAt (std::optional<double> scalePosition)
{
    if (scalePosition)
        slider.setValue (morphModeForScalePosition (*scalePosition), juce::sendNotificationSync);
}

void VisionCore::timerCallback()
{
    if (!isShowing())
        return;

    animationPhase = advanceVisionPhase (animationPhase);
    repaint (getAnimatedArea());
}

juce::Rectangle<int> VisionCore::getAnimatedArea() const
{
    // Everything that moves lies within the halo, 16 units outside the core.
    return squareAround (getDialCentre(), getCoreRadius() + 16.0f)
        .getSmallestIntegerContainer()
        .expanded (1)
        .getIntersection (getLocalBounds());
}

void VisionCore::paint (juce::Graphics& g)
{
    const auto palette = computeVisionPalette (paletteSettings.read());
    const float p = animationPhase;
    const auto c = getDialCentre();
    const float diameter = (float) juce::jmin (getWidth(), getHeight()) - 24.0f;
    const float r = diameter / 2.0f;
    const auto mix = [&palette] (float u, float b, float s) { return visionMix (palette, u, b, s); };

    const auto outlineColour = juce::Colours::black.withAlpha (0.36f);
    const auto innerCircle = squareAround (c, r - 16.0f), rim = squareAround (c, r - 2.0f);
    const auto innerCircleColour = juce::Colours::white.withAlpha (0.07f);
    const auto rimColour = mix (4.4f + 0.94f * p, 0.24f, 0.8f + 0.67f * p).withAlpha (0.44f);
    bool ringsDrawn = false;

    // Halo and body: a radial gradient whose bright centre wanders slowly
    // inside the core, over a faint disc 16 wider.
    const auto bodyArea = squareAround (c, r);
    {
        const float g1 = 1.15f + 0.34f * p, g2 = 4.05f + 0.28f * p;
        juce::ColourGradient body (mix (0.6f + 0.52f * p, 0.34f, 1.8f + 0.41f * p).darker (0.8f).withAlpha (0.94f),
                                   offCentre (c, 0.46f * r, 0.42f * r, g1), juce::Colour (8, 12, 24).withAlpha (0.985f),
                                   offCentre (c, 0.52f * r, 0.48f * r, g2), true);
        body.addColour (0.27, mix (2.2f + 0.71f * p, 0.28f, 0.9f + 0.57f * p).withAlpha (0.34f));
        body.addColour (0.58, mix (4.1f + 0.49f * p, 0.38f, 1.7f + 0.66f * p).darker (0.82f).withAlpha (0.86f));
        const auto haloColour = mix (0.63f * p, 0.22f, 0.47f * p).withAlpha (0.18f);
        const auto haloArea = squareAround (c, juce::jmax (diameter + 32.0f, 0.0f) / 2.0f);

        // The outline and the two inner circles have still shapes: with the
        // halo beneath and the body they are composed in one image, blended
        // onto the screen once. The inner circles come last in the drawing,
        // but nothing drawn between lies within 16 of the rim (the swirl ends
        // at 0.825 r and 2.6 units thick), so they may join it early; on a
        // dial too small for that gap they keep their place.
        ringsDrawn =
            r * (1.0f - 0.825f) > 16.0f + 0.5f + 1.3f + 2.0f &&
            bodyFill.fillEllipseOverWithRings (
                g, bodyArea, body, haloColour, haloArea,
                {{bodyArea, 3.2f, outlineColour}, {innerCircle, 1.0f, innerCircleColour}, {rim, 2.0f, rimColour}});

        if (!ringsDrawn)
        {
            // The halo lies under the body: the two are blended in one step
            // where both cover whole pixels.
            bodyFill.fillEllipseOver (g, bodyArea, body, haloColour, haloArea);
            g.setColour (outlineColour);
            g.drawEllipse (bodyArea, 3.2f);
        }
    }

    // Swirl: 26 arcs from the inside out, each drifting on its own phase.
    for (int j = 0; j < 26; ++j)
    {
        const float t = (float) j / 25.0f;
        const float radius = r * (0.3f + 0.5f * t + 0.025f * std::sin (1.4f * p + 11.0f * t));
        const float from = -144.0f + 332.0f * t + 18.0f * std::sin (p + 7.0f * t);
        const float to = from + 70.0f + 48.0f * std::sin (0.7f * p + 8.7f * t);
        const auto colour =
            palette.a
                .interpolatedWith (palette.b, juce::jlimit (0.0f, 1.0f, 0.5f + 0.5f * std::sin (0.82f * p + 10.0f * t)))
                .interpolatedWith (palette.c, juce::jlimit (0.0f, 1.0f,
                                                            0.22f + 0.14f * std::sin (0.31f * p + 9.0f * t) +
                                                                0.25f * std::sin (0.57f * p + 6.6f * t)));
        strokeArc (g, c, radius, from, to, 2.6f - 1.1f * t, colour.withAlpha (0.11f + 0.24f * (1.0f - t)));
    }

    strokeArc (g, c, 0.43f * r, -142.0f + 16.0f * std::sin (0.8f * p), 28.0f + 20.0f * std::cos (0.6f * p), 5.8f,
               mix (0.2f + 1.14f * p, 0.16f, 1.6f + 0.63f * p).withAlpha (0.54f));
    strokeArc (g, c, 0.33f * r, 22.0f + 20.0f * std::cos (0.9f * p), 196.0f + 14.0f * std::sin (0.7f * p), 5.2f,
               mix (2.7f + 0.93f * p, 0.18f, 0.5f + 0.74f * p).withAlpha (0.56f));

    // Heart and spark.
    {
        const float g3 = 2.1f + 0.58f * p, g4 = 5.0f + 0.51f * p;
        juce::ColourGradient heart (mix (1.0f + 0.77f * p, 0.24f, 2.2f + 0.48f * p).brighter (0.12f).withAlpha (0.48f),
                                    offCentre (c, 0.21f * r, 0.19f * r, g3),
                                    mix (3.9f + 0.68f * p, 0.2f, 4.8f + 0.58f * p).brighter (0.06f).withAlpha (0.46f),
                                    offCentre (c, 0.23f * r, 0.21f * r, g4), true);
        heart.addColour (0.35, mix (5.4f + 0.59f * p, 0.3f, 1.4f + 0.43f * p).withAlpha (0.26f));
        heart.addColour (0.52, mix (2.9f + 0.86f * p, 0.42f, 3.5f + 0.69f * p).darker (1.04f).withAlpha (0.84f));
        heartFill.fillEllipse (g, squareAround (c, 0.64f * r), heart);
    }

    g.setColour (mix (0.9f + 1.02f * p, 0.26f, 2.6f + 0.88f * p).withAlpha (0.2f));
    g.fillEllipse (squareAround (c, 0.32f * 0.64f * r));

    if (!ringsDrawn)
    {
        g.setColour (innerCircleColour);
        g.drawEllipse (innerCircle, 1.0f);
        g.setColour (rimColour);
        g.drawEllipse (rim, 2.0f);
    }

    // The marks, names and needle hold still while the core swirls under them.
    // Their picture is mostly empty: it is copied only where they lie.
    modeMarks.drawParts (g, getLocalBounds(), getModeMarkAreas(),
                         [this] (juce::Graphics& target) { paintModeMarks (target); });
}

void VisionCore::strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromDegrees,
                            float toDegrees, float thickness, juce::Colour colour)
{
    // Into paths that keep their storage: 28 arcs a tick would otherwise
    // allocate two paths each.
    arcPath.clear();
    arcPath.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::degreesToRadians (fromDegrees),
                           juce::degreesToRadians (toDegrees), true);

    // The framework lays out a filled shape's coverage over every row of the
    // clip, here the whole halo square, and an arc spans a part of its rows.
    // Clipped to the arc's bounds (its curve's control points, half the
    // stroke and a pixel for the soft edge) the layout is that much smaller
    // and the pixels are the same.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (arcPath.getBounds().expanded (thickness * 0.5f + 1.0f).getSmallestIntegerContainer());
    strokeRounded (g, arcPath, thickness, colour, arcStroke);
}

juce::RectangleList<int> VisionCore::getModeMarkAreas() const
{
    // Worked out again only when the size or the selected mode changed: the
    // names' widths come from their fonts.
    const int selected = getSelectedMode();

    if (markAreasSize == getLocalBounds() && markAreasMode == selected)
        return markAreas;

    const auto c = getDialCentre();
    const float r = getCoreRadius();
    markAreas.clear();

    for (int i = 0; i < numMorphModes; ++i)
    {
        const bool isSelected = i == selected;
        const float angle = morphModeAngle (i);
        // The selected mark's glow, 12 around its centre; another mark's
        // black disc, 5 around it; each with a pixel to spare for the
        // antialiased edges.
        markAreas.add (squareAround (pointOnCircle (c, 0.66f * r, angle), isSelected ? 12.0f : 5.0f)
                           .getSmallestIntegerContainer()
                           .expanded (1));

        // The name, centred in its box: its letters with two units to spare
        // on either side for their overhang and soft edges.
        const auto label = pointOnCircle (c, 0.84f * r, angle);
        const juce::Rectangle<int> box (juce::roundToInt (label.x - 34.0f), juce::roundToInt (label.y - 8.0f), 68, 16);
        const float nameWidth = textWidth (plainFont (isSelected ? 10.6f : 9.6f), getModeName (i)) + 4.0f;
        markAreas.add (box.toFloat()
                           .withSizeKeepingCentre (juce::jmin (nameWidth, (float) box.getWidth()), 16.0f)
                           .getSmallestIntegerContainer()
                           .expanded (1));
    }

    // The needle with its shadow: from 0.18 r to 0.54 r, 1.5 lower, 4.2 thick.
    const float needleAngle = morphModeAngle (selected);
    const auto from = pointOnCircle (c, 0.18f * r, needleAngle), to = pointOnCircle (c, 0.54f * r, needleAngle);
    markAreas.add (juce::Rectangle<float> (from, to)
                       .withHeight (juce::Rectangle<float> (from, to).getHeight() + 1.5f)
                       .expanded (4.0f)
                       .getSmallestIntegerContainer());
    markAreasSize = getLocalBounds();
    markAreasMode = selected;
    return markAreas;
}

void VisionCore::paintModeMarks (juce::Graphics& g) const
{
    const auto c = getDialCentre();
    const float r = ((float) juce::jmin (getWidth(), getHeight()) - 24.0f) / 2.0f;

    // Mode marks with their names outside them.
    const int selected = getSelectedMode();

    for (int i = 0; i < numMorphModes; ++i)
    {
        const bool isSelected = i == selected;
        const float angle = morphModeAngle (i);
        const auto mark = pointOnCircle (c, 0.66f * r, angle);
        const auto colour = getModeColour (i);

        g.setColour (juce::Colours::black.withAlpha (0.52f));
        g.fillEllipse (squareAround (mark, isSelected ? 9.0f : 5.0f));

        if (isSelected)
        {
            g.setColour (colour.withAlpha (0.24f));
            g.fillEllipse (squareAround (mark, 12.0f));
        }

        g.setColour (colour.withAlpha (isSelected ? 0.96f : 0.32f));
        g.fillEllipse (squareAround (mark, isSelected ? 5.0f : 3.0f));

        const auto label = pointOnCircle (c, 0.84f * r, angle);
        g.setFont (plainFont (isSelected ? 10.6f : 9.6f));
        g.setColour (isSelected ? colour : juce::Colours::white.withAlpha (0.74f));
        g.drawText (
            getModeName (i),
            juce::Rectangle<int> (juce::roundToInt (label.x - 34.0f), juce::roundToInt (label.y - 8.0f), 68, 16),
            juce::Justification::centred, false);
    }

    const float needleAngle = morphModeAngle (selected);
    drawShadowedLine (g, {pointOnCircle (c, 0.18f * r, needleAngle), pointOnCircle (c, 0.54f * r, needleAngle)}, 1.5f,
                      4.2f, juce::Colours::black.withAlpha (0.42f), 2.6f, getModeColour (selected).withAlpha (0.94f));
}

} // namespace corvessa
