/*
 * Draws and edits a four-stage envelope. The attack, decay, sustain and release parameters are
 * read from the processor on every call, turned into geometry, and drawn as a cached curve picture
 * with lettered handles, with a live dot for each active voice on top. The mouse handlers hit-test
 * the handles, open a host gesture on press, and solve each drag from the geometry and position
 * captured at that press. hoverTarget and dragTarget are shared by the mouse handlers and the
 * painting, and both feed the cache key. refreshVoices reads voice state and repaints either only
 * the dot areas that changed or the whole graph, measured against the last picture it asked for.
 */
#include "editor/EnvelopeGraph.h"

#include "editor/ControlDrawing.h"
#include "editor/EnvelopeGraphTelemetry.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace corvessa
{

namespace
{
// Attack and decay are cubic curves, sustain is a straight segment, and release is another cubic.
// The same path is stroked, and a copy closed to the baseline is filled.
juce::Path curvePath (const EnvelopeGraphGeometry& g)
{
    juce::Path path;
    path.startNewSubPath (g.start);
    path.cubicTo (g.attackControl1, g.attackControl2, g.attackPeak);
    path.cubicTo (g.decayControl1, g.decayControl2, g.decayEnd);
    path.lineTo (g.sustainEnd);
    path.cubicTo (g.releaseControl1, g.releaseControl2, g.releaseEnd);
    return path;
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    // The diameter is halved because squareAround takes a radius.
    g.fillEllipse (squareAround (centre, 0.5f * diameter));
}
} // namespace

EnvelopeGraph::EnvelopeGraph (CorvessaAudioProcessor& owner, const juce::String& graphTitle, juce::Colour accent,
                              Source levelSource, const char* attackId, const char* decayId, const char* sustainId,
                              const char* releaseId)
    : processor (owner), title (graphTitle), colour (accent), source (levelSource), attackParameterId (attackId),
      decayParameterId (decayId), sustainParameterId (sustainId), releaseParameterId (releaseId)
{
    // Not opaque: the rounded panel leaves its corners unpainted, so whatever lies behind must
    // show through.
    setOpaque (false);
    // Clicks are taken by the graph itself and never passed to child components.
    setInterceptsMouseClicks (true, false);
}

// A graph removed in the middle of a drag still closes the host's gesture (the
// gesture member does).
EnvelopeGraph::~EnvelopeGraph() = default;

float EnvelopeGraph::getParameterValue (const char* parameterId, float fallback) const
{
    // A stage built with a null id is drawn from the default shape's value and cannot be dragged.
    if (parameterId == nullptr)
        return fallback;

    // An id the parameter state does not know also falls back. A relaxed load reads the atomic
    // without ordering any other memory.
    if (const auto* value = processor.apvts.getRawParameterValue (parameterId))
        return value->load (std::memory_order_relaxed);

    return fallback;
}

EnvelopeGraph::GraphGeometry EnvelopeGraph::createGeometry() const
{
    // A default-constructed EnvelopeShape supplies the fallback value for each stage.
    const EnvelopeShape fallback;
    return makeEnvelopeGraphGeometry (getLocalBounds(), {getParameterValue (attackParameterId, fallback.attack),
                                                         getParameterValue (decayParameterId, fallback.decay),
                                                         getParameterValue (sustainParameterId, fallback.sustain),
                                                         getParameterValue (releaseParameterId, fallback.release)});
}

EnvelopeGraph::DragTarget EnvelopeGraph::findDragTarget (juce::Point<float> position,
                                                         const GraphGeometry& geometry) const
{
    return findEnvelopeDragTarget (position, geometry);
}

juce::RangedAudioParameter* EnvelopeGraph::getParameterForTarget (DragTarget target) const
{
    const char* id = nullptr;

    // Only the four handle targets map to an id. none yields nullptr, which mouseDown treats as a
    // press off every handle.
    switch (target)
    {
        case DragTarget::attack:
            id = attackParameterId;
            break;
        case DragTarget::decay:
            id = decayParameterId;
            break;
        case DragTarget::sustain:
            id = sustainParameterId;
            break;
        case DragTarget::release:
            id = releaseParameterId;
            break;
        case DragTarget::none:
        default:
            break;
    }

    // getParameter also returns nullptr for an id it does not know, so that case also starts no
    // drag.
    return id != nullptr ? processor.apvts.getParameter (id) : nullptr;
}

void EnvelopeGraph::updateCursorForTarget (DragTarget target)
{
    // The sustain handle shows an up-down cursor, and every other handle a left-right one.
    if (target == DragTarget::none)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else if (target == DragTarget::sustain)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

//==============================================================================
void EnvelopeGraph::mouseMove (const juce::MouseEvent& event)
{
    // While a handle is dragged, the hover target stays frozen, so the highlight and cursor stay
    // on that handle.
    if (draggedParameter != nullptr)
        return;

    const auto target = findDragTarget (event.position, createGeometry());

    // A repaint happens only when the target changes. Because the target is part of the cache key,
    // that repaint also redraws the curve picture.
    if (target != hoverTarget)
    {
        hoverTarget = target;
        updateCursorForTarget (target);
        repaint();
    }
}

void EnvelopeGraph::mouseExit (const juce::MouseEvent&)
{
    // Leaving the graph mid-drag keeps the drag's highlight and cursor; mouseUp clears them.
    if (draggedParameter != nullptr)
        return;

    hoverTarget = DragTarget::none;
    updateCursorForTarget (DragTarget::none);
    repaint();
}

void EnvelopeGraph::mouseDown (const juce::MouseEvent& event)
{
    // A second pointer (touch) waits until the one dragging a handle is lifted.
    if (gesture.isHeld() && !gesture.isFrom (event))
        return;

    // The geometry is built once, used for the hit test and, when a handle is hit, kept as the
    // drag's reference.
    const auto geometry = createGeometry();
    const auto target = findDragTarget (event.position, geometry);
    // Setting both targets makes the pressed handle highlighted in the very next paint.
    hoverTarget = dragTarget = target;

    if (auto* parameter = getParameterForTarget (target))
    {
        draggedParameter = parameter;
        // Every later drag step is solved against this press-time geometry and position, not the
        // previous step, so the pixel-to-value mapping stays fixed while the curve reshapes.
        dragStartGeometry = geometry;
        dragStartPosition = event.position;
        gesture.begin (event, parameter);
        updateCursorForTarget (dragTarget);
        repaint();
        return;
    }

    // A press off every handle closes any gesture still open and clears the drag state.
    gesture.end();
    draggedParameter = nullptr;
    dragTarget = DragTarget::none;
    updateCursorForTarget (target);
}

void EnvelopeGraph::mouseDrag (const juce::MouseEvent& event)
{
    // Only the pointer that began the gesture moves the value.
    if (gesture.isFrom (event))
        updateDraggedParameter (event.position);
}

void EnvelopeGraph::mouseUp (const juce::MouseEvent& event)
{
    // A release from a second pointer leaves the current drag running.
    if (gesture.isHeld() && !gesture.isFrom (event))
        return;

    if (draggedParameter != nullptr)
    {
        // The release point is applied once more before the gesture closes, so the stored value
        // matches where the pointer was lifted.
        updateDraggedParameter (event.position);
        gesture.end();
    }

    draggedParameter = nullptr;
    dragTarget = DragTarget::none;
    // The hover target comes from fresh geometry, because the handle may now sit somewhere else.
    hoverTarget = findDragTarget (event.position, createGeometry());
    updateCursorForTarget (hoverTarget);
    repaint();
}

void EnvelopeGraph::updateDraggedParameter (juce::Point<float> position)
{
    const auto& area = dragStartGeometry.area;

    // With no dragged parameter, no target or a flat press-time area, there is nothing to solve
    // against, so the drag is ignored.
    if (draggedParameter == nullptr || dragTarget == DragTarget::none || area.getWidth() <= 0.0f ||
        area.getHeight() <= 0.0f)
        return;

    const auto& range = draggedParameter->getNormalisableRange();
    // The range's real ends are passed so that the solver works in parameter units rather than
    // 0..1.
    const float lo = range.convertFrom0to1 (0.0f), hi = range.convertFrom0to1 (1.0f);
    const float value = solveEnvelopeDrag (dragStartGeometry, dragTarget, dragStartPosition, position, lo, hi);
    // The solved value is converted back to 0..1 and clamped there before the host is notified.
    draggedParameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, draggedParameter->convertTo0to1 (value)));
    repaint();
}

//==============================================================================
void EnvelopeGraph::paint (juce::Graphics& g)
{
    const auto geometry = createGeometry();

    // A graph whose geometry is empty draws nothing, not even its title.
    if (geometry.isEmpty())
        return;

    // The panel, grid, curve and handles hold still while the dots ride over
    // them: their picture is drawn again only when the curve or a handle's
    // highlight changed.
    const CurveLook look{geometry.bounds,      geometry.attackTime, geometry.decayTime, geometry.sustainLevel,
                         geometry.releaseTime, hoverTarget,         dragTarget};

    // Any change in bounds, stage values or either target, or the first paint, invalidates the
    // cached curve so that draw runs paintCurve again.
    if (!curveLook.has_value() || *curveLook != look)
    {
        curvePicture.invalidate();
        curveLook = look;
    }

    // The curve picture covers the whole component, and the voice dots are painted live over it on
    // every paint.
    curvePicture.draw (g, getLocalBounds(),
                       [this, &geometry] (juce::Graphics& target) { paintCurve (target, geometry); });
    paintVoices (g, geometry);

    // The title lies over the dots that pass under it.
    const auto titleArea = geometry.labelArea.toNearestInt();
    // The title's picture spans the label area plus 2 pixels on each side, and its lambda captures
    // the integer area by value.
    titlePicture.draw (g, titleArea.expanded (2),
                       [this, titleArea] (juce::Graphics& target)
                       {
                           target.setFont (plainFont (10.2f));
                           target.setColour (juce::Colours::white.withAlpha (0.42f));
                           target.drawFittedText (title, titleArea, juce::Justification::centred, 1);
                       });
}

void EnvelopeGraph::paintCurve (juce::Graphics& g, const GraphGeometry& geometry) const
{
    const auto& bounds = geometry.bounds;
    const auto& area = geometry.area;

    g.setColour (juce::Colours::black.withAlpha (0.38f));
    // A copy shifted 2 pixels down in translucent black gives the panel a drop shadow.
    g.fillRoundedRectangle (bounds.translated (0.0f, 2.0f), 11.0f);

    // A diagonal fill with a dark middle stop at 0.48, faintly tinted by the accent at the
    // top-left.
    g.setGradientFill (diagonalGradient (bounds, colour.withAlpha (0.09f), juce::Colour (4, 10, 17).withAlpha (0.97f),
                                         {{0.48, juce::Colour (8, 22, 30).withAlpha (0.95f)}}));
    g.fillRoundedRectangle (bounds, 11.0f);

    g.setColour (colour.withAlpha (0.24f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 11.0f, 1.1f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawRoundedRectangle (bounds.reduced (2.0f), 9.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.035f));

    // Three horizontal lines split the plot area into quarters, and seven vertical lines split it
    // into eighths.
    for (int k = 1; k <= 3; ++k)
        g.drawHorizontalLine (juce::roundToInt (area.getY() + area.getHeight() * (float) k / 4.0f), area.getX(),
                              area.getRight());

    for (int k = 1; k <= 7; ++k)
        g.drawVerticalLine (juce::roundToInt (area.getX() + area.getWidth() * (float) k / 8.0f), area.getY(),
                            area.getBottom());

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawLine (geometry.left, geometry.bottom, geometry.right, geometry.bottom, 1.0f);
    g.setColour (colour.withAlpha (0.1f));

    // Faint guides mark where attack, decay and sustain end.
    for (const float x : {geometry.attackX, geometry.decayX, geometry.sustainEndX})
        g.drawLine (x, area.getY(), x, area.getBottom(), 1.0f);

    const auto curve = curvePath (geometry);
    // The fill copies the curve and closes it along the baseline back to the left edge, so the
    // area under the curve gets the vertical gradient.
    auto fill = curve;
    fill.lineTo (geometry.right, geometry.bottom);
    fill.lineTo (geometry.left, geometry.bottom);
    fill.closeSubPath();
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.18f), area.getCentreX(), area.getY(),
                                             colour.withAlpha (0.01f), area.getCentreX(), area.getBottom(), false));
    g.fillPath (fill);

    // A wide, faint stroke under a thin, bright one gives the curve its glow.
    strokeRounded (g, curve, 7.0f, colour.withAlpha (0.16f));
    strokeRounded (g, curve, 1.8f, colour.withAlpha (0.92f));

    paintHandles (g, geometry);
}

void EnvelopeGraph::paintHandles (juce::Graphics& g, const GraphGeometry& geometry) const
{
    struct Handle
    {
        const char* letter;
        juce::Point<float> point;
        DragTarget target;
    };

    const Handle handles[] = {{"A", geometry.attackPeak, DragTarget::attack},
                              {"D", geometry.decayEnd, DragTarget::decay},
                              {"S", geometry.sustainEnd, DragTarget::sustain},
                              {"R", geometry.releaseEnd, DragTarget::release}};

    for (const auto& handle : handles)
    {
        // A handle is highlighted when hovered or dragged: its halo grows from 16 to 22 and its
        // dot from 7 to 9.
        const bool active = handle.target == hoverTarget || handle.target == dragTarget;
        const float dot = active ? 9.0f : 7.0f;

        fillDisc (g, handle.point, active ? 22.0f : 16.0f, colour.withAlpha (active ? 0.24f : 0.14f));
        fillDisc (g, handle.point, dot, colour.withAlpha (active ? 1.0f : 0.92f));

        g.setColour (juce::Colours::white.withAlpha (active ? 0.92f : 0.7f));
        g.drawEllipse (squareAround (handle.point, 0.5f * dot).reduced (0.5f), active ? 1.3f : 1.0f);

        g.setFont (plainFont (active ? 10.4f : 9.8f));
        g.setColour (juce::Colours::white.withAlpha (active ? 0.82f : 0.52f));
        // Each letter sits in a 24 × 13 box centred on the handle's x, 2 pixels below the plot
        // area, whatever the handle's height.
        g.drawText (handle.letter,
                    juce::Rectangle<int> (juce::roundToInt (handle.point.x - 12.0f),
                                          juce::roundToInt (geometry.area.getBottom() + 2.0f), 24, 13),
                    juce::Justification::centred, false);
    }
}

void EnvelopeGraph::paintVoices (juce::Graphics& g, const GraphGeometry& geometry) const
{
    for (const auto& dot : getVoiceDots (geometry))
    {
        const auto voiceColour = envelopeVoiceColour (dot.note, dot.index);
        const float s = dot.strength;

        // Three nested discs of 20, 11 and 6 all scale their alpha by the voice's strength, so a
        // strength of 0 leaves the dot invisible.
        fillDisc (g, dot.point, 20.0f, voiceColour.withAlpha (0.12f * s));
        fillDisc (g, dot.point, 11.0f, voiceColour.withAlpha (0.3f * s));
        fillDisc (g, dot.point, 6.0f, voiceColour.withAlpha (0.98f * s));
        g.setColour (juce::Colours::white.withAlpha (0.76f * s));
        g.drawEllipse (squareAround (dot.point, 2.6f), 0.9f);
    }
}

std::vector<EnvelopeGraph::VoiceDot> EnvelopeGraph::getVoiceDots (const GraphGeometry& geometry) const
{
    std::vector<VoiceDot> dots;

    for (size_t i = 0; i < voices.size(); ++i)
    {
        const auto& voice = voices[i];

        if (!voice.active)
            continue;

        // The level comes from levels only when source lies between amp and morph; any other
        // source gives level 0.
        const float level = source >= amp && source <= morph ? voice.levels[(size_t) source] : 0.0f;
        dots.push_back (
            {(int) i,
             envelopeVoicePosition (geometry, voice.releasing, voice.age, voice.releaseTime, voice.note, (int) i),
             envelopeVoiceStrength (level), voice.note});
    }

    return dots;
}

bool EnvelopeGraph::CurveLook::operator== (const CurveLook& other) const noexcept
{
    // Exact float equality: any change in a stage value, even by one ulp, redraws the curve.
    return bounds == other.bounds && attack == other.attack && decay == other.decay && sustain == other.sustain &&
           release == other.release && hover == other.hover && drag == other.drag;
}

juce::Rectangle<int> EnvelopeGraph::getDotArea (const VoiceDot& dot)
{
    // The widest disc is 20 across; a pixel more for its antialiased edge.
    return squareAround (dot.point, 10.0f).getSmallestIntegerContainer().expanded (1);
}

bool EnvelopeGraph::Picture::operator== (const Picture& other) const noexcept
{
    // Unlike CurveLook, this includes the dots and leaves out the targets. refreshVoices uses it
    // to decide whether to repaint at all.
    return bounds == other.bounds && attack == other.attack && decay == other.decay && sustain == other.sustain &&
           release == other.release && dots == other.dots;
}

EnvelopeGraph::Picture EnvelopeGraph::getPicture() const
{
    const auto geometry = createGeometry();
    return {geometry.bounds,       geometry.attackTime,  geometry.decayTime,
            geometry.sustainLevel, geometry.releaseTime, getVoiceDots (geometry)};
}

void EnvelopeGraph::refreshVoices()
{
    // Voices are replaced before getPicture so that the new picture's dots come from this read.
    voices = readEnvelopeGraphVoices (processor);
    auto picture = getPicture();

    // Nothing changed since the last request, so no repaint is needed.
    if (requestedPicture.has_value() && *requestedPicture == picture)
        return;

    // Only the dots can differ when the bounds and all four stage values match.
    const bool onlyDotsMoved = requestedPicture.has_value() && requestedPicture->bounds == picture.bounds &&
                               requestedPicture->attack == picture.attack && requestedPicture->decay == picture.decay &&
                               requestedPicture->sustain == picture.sustain &&
                               requestedPicture->release == picture.release;

    if (onlyDotsMoved)
    {
        // Each dot that changed, where it was and where it is now.
        const auto repaintChanged = [this] (const std::vector<VoiceDot>& dots, const std::vector<VoiceDot>& others)
        {
            for (const auto& dot : dots)
                if (std::find (others.begin(), others.end(), dot) == others.end())
                    repaint (getDotArea (dot));
        };

        // Run both ways: an old dot missing from the new list repaints the spot it leaves, and a
        // new dot missing from the old list repaints where it appears. With three dots and one
        // moved, that repaints two small areas.
        repaintChanged (requestedPicture->dots, picture.dots);
        repaintChanged (picture.dots, requestedPicture->dots);
    }
    else
    {
        // A change of shape or bounds, or the first call, repaints the whole graph.
        repaint();
    }

    // Kept as the reference for the next call, so each comparison is against what was last
    // requested rather than what was last painted.
    requestedPicture = std::move (picture);
}

} // namespace corvessa
