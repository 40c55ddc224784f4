/*
 * Runs the Morph tab: eleven knobs built from a spec table, two choice boxes and two toggles, all
 * bound through attachments, plus an animated flow drawing between the architecture columns. While
 * the page is shown, the 30 Hz timer advances flowPhase and refreshes the mode status, the toggle
 * texts and the knobs' modulation indicators. It then repaints only the flow's area. When drawing
 * lands on whole screen pixels, paint composes the parent's background, the still modules and the
 * flow panel into one cached picture (flowBackdrop) and draws only the moving parts over it. That
 * picture is rebuilt when the panel's two settings change or the page's visibility changes.
 * getOpaqueAreaInParent reports the part of the parent that the composed picture covers.
 */
#include "editor/pages/MorphPage.h"

#include "editor/ControlDrawing.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"

namespace corvessa
{

namespace
{
using KnobSpec = PageKnobSpec;

// In member order, which is also the order of the attachments and of the
// modulation updates.
constexpr KnobSpec knobSpecs[MorphPage::numKnobs] = {
    {"Amount", 72, 214, 238, PageKnob::percent, "auraAmount"},
    {"Morph", 84, 232, 202, PageKnob::percent, "auraMorph"},
    {"Rate", 116, 226, 190, PageKnob::rate, "auraRate"},
    {"Amount", 166, 232, 170, PageKnob::percent, "harmonicGlowAmount"},
    {"Tilt", 196, 236, 154, PageKnob::percent, "harmonicTilt"},
    {"Amount", 104, 202, 248, PageKnob::percent, "airTextureAmount"},
    {"Color", 134, 222, 242, PageKnob::percent, "airTextureColor"},
    {"Core Motion", 94, 218, 238, PageKnob::percent, "internalMotion1"},
    {"Morph Motion", 84, 232, 204, PageKnob::percent, "internalMotion2"},
    {"Spatial Motion", 100, 206, 248, PageKnob::percent, "internalMotion3"},
    {"Slow Drift", 132, 226, 190, PageKnob::percent, "slowDriftAmount"},
};

// Knob rows: first knob, count and the widest a knob may grow.
struct KnobRow
{
    int first, count, widest;
};
// Aura uses knobs 0..2, glow 3..4, air 5..6 and motion 7..10; together the four rows place all
// eleven knobs once.
constexpr KnobRow auraRow{0, 3, 118}, glowRow{3, 2, 126}, airRow{5, 2, 126}, motionRow{7, 4, 150};

juce::StringArray choiceItems (const char* parameterId)
{
    // When no parameter spec has this ID, the box is given no items.
    if (const auto* spec = findParameterSpec (parameterId))
        return getChoiceTexts (*spec);

    return {};
}

// The panel's rectangle inside the flow display's area: on pixel centres.
juce::Rectangle<float> getFlowPanelRect (juce::Rectangle<int> area)
{
    // The rectangle moves onto pixel centres and shrinks by one unit. Example: (0, 0, 300, 200)
    // becomes (0.5, 0.5, 299, 199).
    return {(float) area.getX() + 0.5f, (float) area.getY() + 0.5f, (float) juce::jmax (area.getWidth() - 1, 0),
            (float) juce::jmax (area.getHeight() - 1, 0)};
}

// Takes 10 units off every side, then another 30 off the top.
juce::Rectangle<int> contentOf (juce::Rectangle<int> module) { return module.reduced (10).withTrimmedTop (30); }

juce::Rectangle<float> ellipseAround (juce::Point<float> centre, float halfWidth, float halfHeight)
{
    return {centre.x - halfWidth, centre.y - halfHeight, 2.0f * halfWidth, 2.0f * halfHeight};
}
} // namespace

//==============================================================================
MorphPage::MorphPage (CorvessaAudioProcessor& owner) : PageFrame (owner), attachments (owner.apvts)
{
    // Knobs are created in spec order, so knobs[i] always belongs to knobSpecs[i].
    for (const auto& spec : knobSpecs)
        knobs.add (new PageKnob (spec.label, juce::Colour (spec.red, spec.green, spec.blue), spec.style));

    setOpaque (false);

    configureComboBox (morphModeBox, choiceItems ("morphMode"));
    configureComboBox (auraCharacterBox, choiceItems ("auraCharacter"));
    configureToggleButton (infiniteButton, "INFINITE");
    configureToggleButton (breatheButton, "BREATHE");

    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.62f));
    statusLabel.setFont (plainFont (11.2f));
    statusLabel.setInterceptsMouseClicks (false, false);

    for (auto* knob : knobs)
        addAndMakeVisible (knob);
    addAndMakeVisible (morphModeBox);
    addAndMakeVisible (auraCharacterBox);
    addAndMakeVisible (infiniteButton);
    addAndMakeVisible (breatheButton);
    addAndMakeVisible (statusLabel);

    // The widgets are added before they are bound, and the knob bindings follow the spec order.
    for (int i = 0; i < numKnobs; ++i)
        attachments.attach (*knobs[i], knobSpecs[i].parameterId);

    attachments.attach (infiniteButton, "infinite");
    attachments.attach (breatheButton, "breathe");
    attachments.attach (morphModeBox, "morphMode");
    attachments.attach (auraCharacterBox, "auraCharacter");

    // Fills the status line and the toggle texts before the timer first runs.
    updateArchitectureStatus();
    startTimerHz (30);
}

MorphPage::~MorphPage() { closePage (attachments); }

juce::Component* MorphPage::findControl (const juce::String& parameterId)
{
    // The search is linear over the specs, and the first knob whose ID matches wins. An ID that no
    // control uses returns null.
    for (int i = 0; i < numKnobs; ++i)
        if (parameterId == knobSpecs[i].parameterId)
            return knobs[i];

    if (parameterId == "morphMode")
        return &morphModeBox;
    if (parameterId == "auraCharacter")
        return &auraCharacterBox;
    if (parameterId == "infinite")
        return &infiniteButton;
    if (parameterId == "breathe")
        return &breatheButton;

    return nullptr;
}

//==============================================================================
void MorphPage::updateArchitectureStatus()
{
    const int index = morphModeIndexFromValue (readRawParameter ("morphMode", 7.0f));

    // The label is only reset when the mode index changes, not on every tick.
    if (index != lastModeIndex)
    {
        lastModeIndex = index;
        statusLabel.setText (getMorphModeDescription (index), juce::dontSendNotification);
    }

    // The texts follow the toggle state on every tick, so a change from the host shows within a
    // tick.
    infiniteButton.setButtonText (infiniteButton.getToggleState() ? "INFINITE ON" : "INFINITE");
    breatheButton.setButtonText (breatheButton.getToggleState() ? "BREATHE ON" : "BREATHE");
}

void MorphPage::timerCallback()
{
    // A hidden page does no work, and its flow phase stays where it was until the page is shown
    // again.
    if (!isShowing())
        return;

    flowPhase =
        advanceFlowPhase (flowPhase, readRawParameter ("auraRate", 0.045f), readRawParameter ("internalMotion2", 0.1f),
                          readRawParameter ("slowDriftAmount", 0.1f));
    updateArchitectureStatus();

    for (int i = 0; i < numKnobs; ++i)
        updateModulationIndicator (*knobs[i], knobSpecs[i].parameterId);

    // Only the flow drawing moves on every tick; the knobs, the status line and
    // the toggles repaint themselves when they change.
    repaint (getFlowRepaintArea());
}

// Example: a flow area of (100, 50, 300, 200) repaints (99, 47, 302, 206). An empty area stays
// empty, so nothing is repainted.
juce::Rectangle<int> MorphPage::getFlowRepaintArea() const
{
    // The panel's shadow hangs 2 units below the area.
    return flowArea.isEmpty() ? flowArea : flowArea.expanded (1, 3);
}

juce::Rectangle<int> MorphPage::getOpaqueAreaInParent (float parentPixelScale) const
{
    // paint composes the flow's backdrop into one opaque picture only where
    // its pixels land on screen pixels and when it has a parent to draw.
    const auto& transform = getTransform();
    // The square root of the determinant turns the transform's area scale into a length scale.
    // Example: doubling both axes gives a determinant of 4, and so a factor of 2.
    const float scale = parentPixelScale * std::sqrt (std::abs (transform.getDeterminant()));

    if (!isVisible() || getParentComponent() == nullptr || flowArea.getWidth() < 1 || flowArea.getHeight() < 1 ||
        !CachedDrawing::isWholeScale (scale))
        return {};

    // The whole parent units inside the picture's area.
    const auto area = (getFlowRepaintArea() + getPosition()).toFloat().transformedBy (transform);
    // Only whole parent units inside the picture count. Left and top round up, right and bottom
    // round down. Example: 10.3 to 50.7 gives 11 to 50.
    const int left = (int) std::ceil (area.getX()), top = (int) std::ceil (area.getY());
    const int right = (int) std::floor (area.getRight()), bottom = (int) std::floor (area.getBottom());
    return right > left && bottom > top ? juce::Rectangle<int> (left, top, right - left, bottom - top)
                                        : juce::Rectangle<int>();
}

//==============================================================================
FlowSettings MorphPage::readFlowSettings() const
{
    FlowSettings s;
    // Each member's own initial value is passed as the second argument, so a member keeps that
    // value when its parameter cannot be read.
    s.auraAmount = readRawParameter ("auraAmount", s.auraAmount);
    s.auraMorph = readRawParameter ("auraMorph", s.auraMorph);
    s.glowAmount = readRawParameter ("harmonicGlowAmount", s.glowAmount);
    s.harmonicTilt = readRawParameter ("harmonicTilt", s.harmonicTilt);
    s.airAmount = readRawParameter ("airTextureAmount", s.airAmount);
    s.airColour = readRawParameter ("airTextureColor", s.airColour);
    s.coreMotion = readRawParameter ("internalMotion1", s.coreMotion);
    s.morphMotion = readRawParameter ("internalMotion2", s.morphMotion);
    s.spatialMotion = readRawParameter ("internalMotion3", s.spatialMotion);
    s.slowDrift = readRawParameter ("slowDriftAmount", s.slowDrift);
    s.morphMode = readRawParameter ("morphMode", s.morphMode);
    return s;
}

void MorphPage::drawFlowDisplay (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return;

    const auto s = readFlowSettings();
    // The path used when drawing is not pixel-aligned draws everything on each call, but the panel
    // picture is still only rebuilt when its settings change.
    updateFlowPanelSettings (s);
    drawFlowPanelPicture (g, area, s);
    drawFlowAnimation (g, area, s);
}

bool MorphPage::updateFlowPanelSettings (const FlowSettings& s) const
{
    // The panel depends only on the aura amount and the morph motion, compared exactly. An empty
    // optional, as on the first call, always counts as a change.
    if (flowPanelSettings.has_value() && flowPanelSettings->first == s.auraAmount &&
        flowPanelSettings->second == s.morphMotion)
        return false;

    flowPanel.invalidate();
    flowPanelSettings = std::make_pair (s.auraAmount, s.morphMotion);
    return true;
}

void MorphPage::drawFlowPanelPicture (juce::Graphics& g, juce::Rectangle<int> area, const FlowSettings& s) const
{
    const auto r = getFlowPanelRect (area);

    // The picture is 3 units taller than the area so that it includes the panel's shadow, which
    // drawFlowPanel draws 2 units below the panel.
    flowPanel.draw (g, area.withHeight (area.getHeight() + 3),
                    [&r, &s] (juce::Graphics& target) { drawFlowPanel (target, r, s); });
}

void MorphPage::drawFlowAnimation (juce::Graphics& g, juce::Rectangle<int> area, const FlowSettings& s) const
{
    using namespace flowColours;
    const float phi = flowPhase;
    const float twoPi = juce::MathConstants<float>::twoPi;

    const auto r = getFlowPanelRect (area);
    const auto c = r.getCentre();

    // Rings: the spatial motion widens them, the core motion makes them taller,
    // the drift makes them breathe.
    const float b = 0.2f * juce::jmin (r.getWidth(), r.getHeight());
    const float sx = 1.0f + 0.34f * s.spatialMotion;
    const float sy = 0.62f + 0.16f * s.coreMotion;

    for (int k = 0; k < 4; ++k)
    {
        // Four rings with u = 0, 1/3, 2/3 and 1. Each ring's pulse runs between 0 and 1, and the
        // outermost has a base radius 74% larger. Its colour moves from cyan to green. Example:
        // alpha is 0.21 for the inner ring at full pulse and 0.08 for the outer ring at zero
        // pulse.
        const float u = (float) k / 3.0f;
        const float pulse = 0.5f + 0.5f * std::sin (phi * (0.82f + 0.24f * u) + 2.4f * u);
        const float rho = b * (1.0f + 0.74f * u) + pulse * (3.0f + 8.0f * s.slowDrift);
        g.setColour (cyan.interpolatedWith (green, u).withAlpha (0.16f - 0.08f * u + 0.05f * pulse));
        g.drawEllipse (ellipseAround (c, rho * sx, rho * sy), 1.0f + 0.4f * u);
    }

    // Waves: the morph mode, the aura, the glow and the air each steer one.
    const float amp = (0.12f + 0.1f * s.auraAmount + 0.06f * s.morphMotion) * r.getHeight();

    const auto strokeWave = [&] (juce::Colour colour, const FlowWave& wave, float alpha)
    {
        constexpr int points = 150;
        float displacement[points];
        // flowWaveDisplacements fills the 150 vertical offsets from the wave, the settings and the
        // phase.
        flowWaveDisplacements (wave, s, phi, displacement, points);

        // The paths keep their storage from one wave and tick to the next.
        wavePath.clear();
        wavePath.startNewSubPath (r.getX(), c.y);

        for (int n = 1; n < points; ++n)
        {
            // t runs from 1/149 to 1, so the last point lands on the panel's right edge.
            const float t = (float) n / (float) (points - 1);
            wavePath.lineTo (r.getX() + t * r.getWidth(), c.y + displacement[n]);
        }

        // A wide faint glow, then the line itself.
        strokeRounded (g, wavePath, 7.0f, colour.withAlpha (0.18f * alpha), waveStroke);
        strokeRounded (g, wavePath, 1.6f, colour.withAlpha (alpha), waveStroke);
    };

    // The first wave's third value grows with the morph mode, taken over 0..7 and clamped: mode 0
    // gives 1.05 and mode 7 gives 1.9. The third wave's opacity rises from 0.42 to 0.76 with the
    // glow amount.
    strokeWave (cyan, {0.0f, amp, 1.05f + 0.85f * juce::jlimit (0.0f, 1.0f, s.morphMode / 7.0f)}, 0.72f);
    strokeWave (green, {1.72f, (0.72f + 0.34f * s.coreMotion) * amp, 1.48f + 0.82f * s.auraMorph}, 0.64f);
    strokeWave (flowTiltWaveColour (s.harmonicTilt),
                {3.24f, (0.48f + 0.52f * s.airAmount) * amp, 2.12f + 1.2f * s.airColour}, 0.42f + 0.34f * s.glowAmount);

    // Centre orb: grows with the aura and the glow.
    const float orb = 2.0f * (22.0f + 18.0f * s.auraAmount + 12.0f * s.glowAmount);
    const float halo = orb + 2.0f * (18.0f + 12.0f * s.morphMotion);
    g.setColour (green.withAlpha (0.12f + 0.12f * s.auraAmount));
    g.fillEllipse (ellipseAround (c, halo / 2.0f, halo / 2.0f));

    const auto orbBounds = ellipseAround (c, orb / 2.0f, orb / 2.0f);
    g.setGradientFill (verticalGradient (orbBounds, juce::Colours::white.withAlpha (0.56f),
                                         green.withAlpha (0.42f + 0.28f * s.auraAmount),
                                         {{0.56, cyan.withAlpha (0.54f + 0.2f * s.glowAmount)}}));
    g.fillEllipse (orbBounds);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    const float rim = juce::jmax (orb - 4.0f, 0.0f);
    // The rim's ellipse starts 2 units inside the orb's bounds and is 4 units smaller in diameter.
    g.drawEllipse (c.x - orb / 2.0f + 2.0f, c.y - orb / 2.0f + 2.0f, rim, rim, 1.0f);

    // Particles circling the orb.
    const float rx = b * (1.1f + 0.56f * s.spatialMotion);
    const float ry = b * (0.44f + 0.2f * s.coreMotion);

    for (int i = 0; i < 12; ++i)
    {
        // Twelve particles are spaced 30 degrees apart on an ellipse and turn with the phase; the
        // spatial motion speeds them up.
        const float theta = phi * (0.44f + 0.52f * s.spatialMotion) + twoPi * (float) i / 12.0f;
        const juce::Point<float> p (c.x + rx * std::cos (theta), c.y + ry * std::sin (theta));
        // The core dot's diameter runs from 2.4 up to 7.0 with full air. The glow behind it, drawn
        // first, is three times as wide.
        const float size =
            2.4f + (2.0f + 2.6f * s.airAmount) * (0.5f + 0.5f * std::sin (1.7f * theta + 3.0f * s.auraMorph));
        const auto colour = flowParticleColour (i, s.harmonicTilt);

        g.setColour (colour.withAlpha (0.12f + 0.18f * s.airAmount));
        g.fillEllipse (ellipseAround (p, 1.5f * size, 1.5f * size));
        g.setColour (colour.withAlpha (0.54f + 0.24f * s.auraAmount));
        g.fillEllipse (ellipseAround (p, 0.5f * size, 0.5f * size));
    }

    // Caption in the bottom 18 rows of the area less a 12-unit margin.
    const int inner = juce::jmax (area.getHeight() - 24, 0);
    const int captionHeight = juce::jmin (inner, 18);
    // Laying out its glyphs costs more than copying their picture; the waves
    // pass under it, so it is drawn last.
    const juce::Rectangle<int> captionBox (area.getX() + 12, area.getY() + 12 + inner - captionHeight,
                                           juce::jmax (area.getWidth() - 24, 0), captionHeight);
    // The caption goes through its own cached picture, so its glyphs are laid out once.
    flowCaption.draw (g, captionBox,
                      [captionBox] (juce::Graphics& target)
                      {
                          target.setFont (plainFont (10.4f));
                          target.setColour (juce::Colours::white.withAlpha (0.44f));
                          target.drawFittedText ("MORPH FLOW", captionBox, juce::Justification::centred, 1);
                      });
}

void MorphPage::drawFlowPanel (juce::Graphics& g, juce::Rectangle<float> r, const FlowSettings& s)
{
    using namespace flowColours;
    g.setColour (juce::Colours::black.withAlpha (0.38f));
    // A shadow 2 units below the panel. The gradient's cyan corner grows with the aura amount and
    // its green band with the morph motion, which is why updateFlowPanelSettings watches only
    // these two.
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 13.0f);
    g.setGradientFill (diagonalGradient (
        r, cyan.withAlpha (0.08f + 0.05f * s.auraAmount), juce::Colour (4, 10, 18).withAlpha (0.96f),
        {{0.42, juce::Colour (8, 24, 32).withAlpha (0.94f)}, {0.76, green.withAlpha (0.04f + 0.05f * s.morphMotion)}}));
    g.fillRoundedRectangle (r, 13.0f);
    g.setColour (cyan.withAlpha (0.22f));
    g.drawRoundedRectangle ({r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                             juce::jmax (r.getHeight() - 1.0f, 0.0f)},
                            13.0f, 1.1f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // A faint second outline 2 units inside, with a smaller radius to follow the corners.
    g.drawRoundedRectangle ({r.getX() + 2.0f, r.getY() + 2.0f, juce::jmax (r.getWidth() - 4.0f, 0.0f),
                             juce::jmax (r.getHeight() - 4.0f, 0.0f)},
                            11.0f, 1.0f);
}

void MorphPage::paint (juce::Graphics& g)
{
    const auto paintStill = [this] (juce::Graphics& target) { paintModules (target); };

    // Pictures composed once match those drawn one over the other only where
    // their pixels land on screen pixels; between them each is resampled.
    if (!CachedDrawing::isPixelAligned (g))
    {
        // Without pixel alignment nothing is composed: the still layer and the whole flow are
        // drawn directly.
        drawStillLayer (g, paintStill);
        drawFlowDisplay (g, flowArea);
        return;
    }

    const auto stillUnderFlow = getFlowRepaintArea();

    {
        // Everything except the flow's repaint area gets the still layer directly; that area is
        // covered by the composed backdrop. The saved state restores the clip afterwards.
        const juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (stillUnderFlow);
        drawStillLayer (g, paintStill);
    }

    if (flowArea.getWidth() < 1 || flowArea.getHeight() < 1)
        return;

    // The panel changes only with the aura amount and the morph motion, so
    // its picture is kept between the animation's frames.
    const auto s = readFlowSettings();

    // A panel change rebuilds both pictures, because the backdrop contains the panel.
    if (updateFlowPanelSettings (s))
        flowBackdrop.invalidate();

    // The same pictures as painted one over the other, composed once: with
    // the editor's background under them the result covers every pixel.
    flowBackdrop.draw (
        g, stillUnderFlow,
        [&] (juce::Graphics& target)
        {
            paintBeneath (target);
            drawStillLayer (target, paintStill);
            drawFlowPanelPicture (target, flowArea, s);
        },
        getParentComponent() != nullptr);

    // The moving parts are drawn over the backdrop on every frame and are never cached.
    drawFlowAnimation (g, flowArea, s);
}

void MorphPage::paintBeneath (juce::Graphics& g)
{
    // This calls only the parent's own paint method, so the parent's other children are not
    // included. With no parent nothing is drawn.
    if (auto* parent = getParentComponent())
    {
        // From the parent's coordinates to this page's: undo the page's
        // transform, then its position.
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (getTransform().inverted().translated ((float) -getX(), (float) -getY()));
        parent->paint (g);
    }
}

void MorphPage::visibilityChanged()
{
    // What the editor paints behind the pages may have changed meanwhile.
    flowBackdrop.invalidate();
}

void MorphPage::paintModules (juce::Graphics& g)
{
    paintPageBackground (g, getLocalBounds());

    drawModule (g, moduleAreas[architecture], "MORPH ARCHITECTURE", juce::Colour (84, 224, 236));
    drawModule (g, moduleAreas[auraLayer], "AURA LAYER", juce::Colour (74, 222, 218));
    drawModule (g, moduleAreas[harmonicGlow], "HARMONIC GLOW", juce::Colour (176, 232, 164));
    drawModule (g, moduleAreas[airTexture], "AIR TEXTURE", juce::Colour (112, 208, 246));
    drawModule (g, moduleAreas[internalMotion], "INTERNAL MOTION", juce::Colour (96, 224, 208));

    drawComboLabel (g, morphModeBox, "Morph Mode");
    drawComboLabel (g, auraCharacterBox, "Character");
}

//==============================================================================
void MorphPage::resized()
{
    // Fixed sizes with an 18-unit margin: a 244-tall architecture module, then a 190-tall row
    // split into 420, 330 and the rest with 10-unit gaps, then internal motion below.
    // removeFromTop and removeFromLeft take no more than there is, so a small page ends with
    // zero-sized modules.
    auto content = getLocalBounds().reduced (18);

    moduleAreas[architecture] = content.removeFromTop (244);
    content.removeFromTop (12);
    auto layerRow = content.removeFromTop (190);
    moduleAreas[auraLayer] = layerRow.removeFromLeft (420);
    layerRow.removeFromLeft (10);
    moduleAreas[harmonicGlow] = layerRow.removeFromLeft (330);
    layerRow.removeFromLeft (10);
    moduleAreas[airTexture] = layerRow;
    content.removeFromTop (12);
    moduleAreas[internalMotion] = content;

    // Architecture: the mode and switches on the left, the character and the
    // status line on the right, the flow drawing between them.
    auto arch = contentOf (moduleAreas[architecture]);
    const auto leftColumn = arch.removeFromLeft (220);
    const auto rightColumn = arch.removeFromRight (220);
    // The flow gets the middle between two 220-wide columns, less 16 units at each side and 2 at
    // the top and bottom.
    flowArea = arch.reduced (12, 0).reduced (4, 2);

    morphModeBox.setBounds (leftColumn.getX() + 14, leftColumn.getY() + 15, leftColumn.getWidth() - 28, 26);
    infiniteButton.setBounds (leftColumn.getX() + 18, leftColumn.getY() + 65, leftColumn.getWidth() - 36, 26);
    breatheButton.setBounds (leftColumn.getX() + 18, leftColumn.getY() + 101, leftColumn.getWidth() - 36, 26);
    auraCharacterBox.setBounds (rightColumn.getX() + 14, rightColumn.getY() + 15, rightColumn.getWidth() - 28, 26);
    statusLabel.setBounds (rightColumn.getX() + 4, rightColumn.getY() + 66, rightColumn.getWidth() - 8, 48);

    // Knobs share their module's width evenly up to a cap, 8 apart, centred.
    const auto placeRow = [this] (const KnobRow& row, juce::Rectangle<int> module)
    {
        constexpr int gap = 8;
        const auto area = contentOf (module);
        // Example: the aura module 420 wide has content 400 wide, and three knobs would get (400 -
        // 16) / 3 = 128 each. The cap of 118 wins, and the row of 370 units is centred.
        const int width = juce::jmin (row.widest, (area.getWidth() - (row.count - 1) * gap) / row.count);
        const int left = area.getCentreX() - (row.count * width + (row.count - 1) * gap) / 2;

        // Each knob spans its module's full content height.
        for (int i = 0; i < row.count; ++i)
            knobs[row.first + i]->setBounds (left + i * (width + gap), area.getY(), width, area.getHeight());
    };

    placeRow (auraRow, moduleAreas[auraLayer]);
    placeRow (glowRow, moduleAreas[harmonicGlow]);
    placeRow (airRow, moduleAreas[airTexture]);
    placeRow (motionRow, moduleAreas[internalMotion]);
}

} // namespace corvessa
