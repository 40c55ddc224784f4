/*
 * Builds the LFO page: three LFO modules, each with a shape box, six knobs and a waveform preview,
 * and one module of three random generators with four knobs each. A 30 Hz timer refreshes the
 * modulation indicators and reads the live LFO phases. It then compares each preview's current
 * state with the one it last asked to paint, and repaints either only the marker's old and new
 * spots or the whole preview. paint() draws the still module layer, then for each LFO a cached
 * panel picture that is rebuilt only when its shaping changes, and finally the live marker. Every
 * area that painting and the timer use is computed in resized().
 */
#include "editor/pages/LfoPage.h"

#include "editor/ControlDrawing.h"
#include "editor/LfoPreview.h"
#include "editor/LfoPreviewTelemetry.h"
#include "processor/PluginProcessor.h"

#include <utility>

namespace corvessa
{

namespace
{
// One knob's label, its colour as RGB bytes, and the ID of the parameter it binds.
struct KnobSpec
{
    const char* label;
    juce::uint8 red, green, blue;
    const char* parameterId;
};

// Per LFO: Rate, Depth, Phase, Smooth, Bend, Bias; per random generator:
// Rate, Depth, Smooth, Bias.
constexpr int knobsPerLfo = 6;
constexpr int knobsPerGenerator = 4;
// The generator knobs start after the 3 x 6 = 18 LFO knobs, so generator c begins at 18 + 4c.
constexpr int firstGeneratorKnob = LfoPage::numLfos * knobsPerLfo;
// Offsets inside one LFO's group of six, matching the table's row order. Knob k of LFO n is at n *
// 6 + k; LFO 2's Depth, for example, is at 1 * 6 + 1 = 7, the "lfo2Depth" row.
enum LfoKnob
{
    lfoRate,
    lfoDepth,
    lfoPhase,
    lfoSmooth,
    lfoBend,
    lfoBias
};

// Table order is also knob order and binding order: 18 LFO rows, three groups of six, then 12
// generator rows, three groups of four.
const std::array<KnobSpec, LfoPage::numKnobs> knobSpecs{{
    {"Rate", 78, 214, 244, "lfo1Rate"},      {"Depth", 96, 230, 222, "lfo1Depth"},
    {"Phase", 118, 220, 244, "lfo1Phase"},   {"Smooth", 132, 232, 232, "lfo1Smooth"},
    {"Bend", 146, 224, 246, "lfo1Bend"},     {"Bias", 160, 236, 224, "lfo1Bias"},
    {"Rate", 86, 230, 196, "lfo2Rate"},      {"Depth", 116, 238, 184, "lfo2Depth"},
    {"Phase", 112, 234, 202, "lfo2Phase"},   {"Smooth", 126, 240, 192, "lfo2Smooth"},
    {"Bend", 140, 232, 206, "lfo2Bend"},     {"Bias", 154, 244, 196, "lfo2Bias"},
    {"Rate", 132, 214, 246, "lfo3Rate"},     {"Depth", 154, 226, 246, "lfo3Depth"},
    {"Phase", 136, 218, 246, "lfo3Phase"},   {"Smooth", 150, 228, 246, "lfo3Smooth"},
    {"Bend", 164, 220, 248, "lfo3Bend"},     {"Bias", 176, 232, 246, "lfo3Bias"},
    {"Rate", 164, 226, 184, "rnd1Rate"},     {"Depth", 184, 236, 196, "rnd1Depth"},
    {"Smooth", 170, 232, 206, "rnd1Smooth"}, {"Bias", 198, 238, 190, "rnd1Bias"},
    {"Rate", 142, 218, 196, "rnd2Rate"},     {"Depth", 166, 232, 208, "rnd2Depth"},
    {"Smooth", 154, 226, 214, "rnd2Smooth"}, {"Bias", 184, 236, 204, "rnd2Bias"},
    {"Rate", 132, 206, 210, "rnd3Rate"},     {"Depth", 154, 222, 220, "rnd3Depth"},
    {"Smooth", 146, 216, 226, "rnd3Smooth"}, {"Bias", 174, 228, 216, "rnd3Bias"},
}};

// Entry n is the parameter bound to LFO n's shape box.
const char* const shapeParameterIds[LfoPage::numLfos] = {"lfo1Shape", "lfo2Shape", "lfo3Shape"};

const juce::Colour lfoColours[LfoPage::numLfos] = {juce::Colour (78, 214, 244), juce::Colour (86, 230, 196),
                                                   juce::Colour (132, 214, 246)};
const juce::Colour generatorColour (164, 226, 184);

// The pack expands over every table index, so each PageKnob is constructed directly inside the
// returned array with its row's label and colour. The style depends only on whether the label is
// exactly "Rate".
template <size_t... index> std::array<PageKnob, LfoPage::numKnobs> makeKnobs (std::index_sequence<index...>)
{
    // Every rate reads in Hz; everything else is a 0..1 amount.
    return {{PageKnob (knobSpecs[index].label,
                       juce::Colour (knobSpecs[index].red, knobSpecs[index].green, knobSpecs[index].blue),
                       juce::String (knobSpecs[index].label) == "Rate" ? PageKnob::rate : PageKnob::percent)...}};
}

// `count` widgets of `width`, `gap` apart, centred in `column`.
void placeRow (PageKnob* row, int count, juce::Rectangle<int> column, int top, int width, int height, int gap)
{
    // The row is centred by its total width. With a 280-wide column, count 2, width 108 and gap 8,
    // the row is 224 wide and starts 28 units in.
    const int left = column.getX() + (column.getWidth() - (count * width + gap * (count - 1))) / 2;

    for (int k = 0; k < count; ++k)
        row[k].setBounds (left + k * (width + gap), top, width, height);
}

// Two rows in `grid`, `rowGap` apart; the second takes what the first leaves.
void placeTwoRows (PageKnob* knobs, int perRow, juce::Rectangle<int> grid, int width, int gap, int rowGap)
{
    // With a 100-unit grid and a rowGap of 5, the first row gets 47 and the second 48.
    const int firstHeight = (grid.getHeight() - rowGap) / 2;
    placeRow (knobs, perRow, grid, grid.getY(), width, firstHeight, gap);
    placeRow (knobs + perRow, perRow, grid, grid.getY() + firstHeight + rowGap, width,
              grid.getHeight() - firstHeight - rowGap, gap);
}

// A module's body: the module less a 12-unit rim and its title strip.
juce::Rectangle<int> moduleBody (juce::Rectangle<int> module, int titleStrip)
{
    // The rim is removed on all four sides before the title strip is cut from the top.
    return module.reduced (12).withTrimmedTop (titleStrip);
}
} // namespace

LfoPage::LfoPage (CorvessaAudioProcessor& owner)
    : PageFrame (owner), knobs (makeKnobs (std::make_index_sequence<numKnobs>{})), attachments (owner.apvts)
{
    setOpaque (false);

    for (auto& box : shapeBoxes)
    {
        configureComboBox (box, {"Sine", "Triangle", "Saw", "Stepped"});
        // A new shape repaints the whole page at once instead of waiting for the next timer tick.
        box.onChange = [this] { repaint(); }; // the preview follows a new shape at once
    }

    for (auto& knob : knobs)
    {
        knob.setCompactLayout (true);
        addAndMakeVisible (knob);
    }

    for (auto& box : shapeBoxes)
        addAndMakeVisible (box);

    for (int k = 0; k < numKnobs; ++k)
        attachments.attach (knobs[(size_t) k], knobSpecs[(size_t) k].parameterId);

    for (int n = 0; n < numLfos; ++n)
        attachments.attach (shapeBoxes[(size_t) n], shapeParameterIds[n]);

    // Phases are read before the first paint so the markers start at the live phase rather than a
    // default one.
    livePhases = readLfoPhases (processor);
    startTimerHz (30);
}

LfoPage::~LfoPage() { closePage (attachments); }

// The index must be in 0 to numKnobs - 1; the ID comes from the same table row as knob index.
juce::String LfoPage::getKnobParameterId (int index) { return knobSpecs[(size_t) index].parameterId; }

void LfoPage::timerCallback()
{
    // While the page is hidden, neither the indicators nor the phases are refreshed; the first
    // tick after it shows again catches both up.
    if (!isShowing())
        return;

    for (int k = 0; k < numKnobs; ++k)
        updateModulationIndicator (knobs[(size_t) k], knobSpecs[(size_t) k].parameterId);

    // A preview repaints when its marker moved or its knobs reshaped it; the
    // rest of the page holds still.
    livePhases = readLfoPhases (processor);

    for (int n = 0; n < numLfos; ++n)
    {
        // The state comes from the current knob and shape values, the fresh live phase and the
        // display area set by resized().
        const auto state = getPreviewState (n);
        auto& requested = requestedPreviews[(size_t) n];

        // On the first tick there is no earlier state, which forces a full preview repaint.
        if (requested.has_value() && isSameShape (*requested, state))
        {
            // Only the marker moved: its old and new places.
            if (requested->marker != state.marker)
            {
                // Both spots are repainted: the old one to erase the marker and the new one to
                // draw it.
                repaint (getMarkerRepaintArea (requested->marker));
                repaint (getMarkerRepaintArea (state.marker));
            }
        }
        else
        {
            repaint (getPreviewRepaintArea (n));
        }

        // What was requested this tick becomes the baseline for the next tick's comparison.
        requested = state;
    }
}

bool LfoPage::isSameShape (const PreviewState& a, const PreviewState& b) noexcept
{
    // The marker is left out on purpose, so a moving marker alone does not count as a shape
    // change. Every float is compared exactly, so any change in a knob value counts.
    return a.shaping.shape == b.shaping.shape && a.shaping.phase == b.shaping.phase &&
           a.shaping.smooth == b.shaping.smooth && a.shaping.bend == b.shaping.bend &&
           a.shaping.bias == b.shaping.bias && a.depth == b.depth;
}

LfoPage::PreviewState LfoPage::getPreviewState (int n) const
{
    // Reads knob offset knob of LFO n from its slider, as a float.
    const auto knobValue = [&] (int knob)
    { return (float) knobs[(size_t) (n * knobsPerLfo + knob)].getSlider().getValue(); };

    PreviewState state;
    state.shaping = {shapeBoxes[(size_t) n].getSelectedItemIndex(), knobValue (lfoPhase), knobValue (lfoSmooth),
                     knobValue (lfoBend), knobValue (lfoBias)};
    state.depth = knobValue (lfoDepth);
    // The marker position depends on displayAreas, so it is only meaningful after resized() has
    // run.
    state.marker = lfoPreviewMarker (makeLfoPreviewLayout (displayAreas[(size_t) n]), state.shaping, state.depth,
                                     livePhases[(size_t) n]);
    return state;
}

juce::Rectangle<int> LfoPage::getPreviewRepaintArea (int n) const
{
    // The panel's shadow hangs 2 units below it.
    const auto& area = displayAreas[(size_t) n];
    // Expanding by 1 across and 3 down and up covers the shadow and the outline. A 200 x 80 area
    // becomes 202 x 86. An empty area is returned unchanged.
    return area.isEmpty() ? area : area.expanded (1, 3);
}

//==============================================================================
void LfoPage::paint (juce::Graphics& g)
{
    // The previews lie on no caption or module title, so they can come last.
    drawStillLayer (g, [this] (juce::Graphics& target) { paintModules (target); });

    for (int n = 0; n < numLfos; ++n)
    {
        // paint builds the same state the timer compares, so both agree on when the shaping has
        // changed.
        const auto state = getPreviewState (n);
        const auto& area = displayAreas[(size_t) n];
        auto& panel = previewPanels[(size_t) n];

        // The panel with its curve and caption changes only with the knobs.
        if (!panel.shaping.has_value() || !isSameShape (*panel.shaping, state))
        {
            // The cached picture is thrown away only when the shaping or depth changes; marker
            // motion never invalidates it.
            panel.picture.invalidate();
            panel.shaping = state;
        }

        // The picture uses the same rectangle the timer repaints when the shape changes. The
        // lambda captures area and state by reference, so it draws the values current for this
        // paint.
        panel.picture.draw (g, getPreviewRepaintArea (n),
                            [&] (juce::Graphics& target)
                            {
                                drawWaveformPanel (target, area, state.shaping.shape, state.shaping.phase,
                                                   state.shaping.smooth, state.shaping.bend, state.shaping.bias,
                                                   state.depth, "LFO " + juce::String (n + 1), lfoColours[n]);
                            });

        // The marker is drawn outside the cached picture and on top of it, every paint.
        drawLiveMarker (g, area, state.shaping, state.depth, livePhases[(size_t) n], lfoColours[n]);
    }
}

void LfoPage::paintModules (juce::Graphics& g)
{
    paintPageBackground (g, getLocalBounds());

    drawModule (g, lfoModules[0], "LFO 1", "PRIMARY MATRIX MODULATION SOURCE", lfoColours[0]);
    drawModule (g, lfoModules[1], "LFO 2", "SECONDARY MATRIX MODULATION SOURCE", lfoColours[1]);
    drawModule (g, lfoModules[2], "LFO 3 / INTERNAL MOTION", "CORVESSA ENGINE MOVEMENT", lfoColours[2]);
    drawModule (g, randomModule, "RANDOM GENERATORS", "THREE SLOW ORGANIC MODULATION SOURCES", generatorColour);

    for (const auto& box : shapeBoxes)
        drawComboLabel (g, box, "Shape");

    for (const auto& area : curveShapingAreas)
        drawTargetLabel (g, area);

    // Each non-empty column gets an "RND n" caption in its top 22 units. Empty columns are
    // skipped.
    for (size_t c = 0; c < randomColumns.size(); ++c)
    {
        const auto& column = randomColumns[c];

        if (column.isEmpty())
            continue;

        g.setFont (plainFont (11.2f));
        g.setColour (generatorColour.brighter (0.12f).withAlpha (0.84f));
        g.drawFittedText ("RND " + juce::String ((int) c + 1), column.withHeight (juce::jmin (column.getHeight(), 22)),
                          juce::Justification::centred, 1);
    }

    g.setColour (generatorColour.withAlpha (0.12f));

    // Dividers follow only the first two columns, 5 units to the right of each, in the middle of
    // the 10-unit gap. They are shortened by 12 units at each end.
    for (size_t c = 0; c < 2; ++c)
    {
        const auto& column = randomColumns[c];

        if (!column.isEmpty())
            g.drawLine ((float) (column.getRight() + 5), (float) (column.getY() + 12), (float) (column.getRight() + 5),
                        (float) (column.getBottom() - 12), 1.0f);
    }
}

// The label sits in the area's top 18 units, above the knob grid placed 22 units down in
// resized().
void LfoPage::drawTargetLabel (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;

    g.setFont (plainFont (10.8f));
    g.setColour (juce::Colours::white.withAlpha (0.76f));
    g.drawFittedText ("CURVE SHAPING", area.withHeight (juce::jmin (area.getHeight(), 18)),
                      juce::Justification::centred, 1);
}

// Draws panel and marker in one call; the page's own paint calls the two halves separately so the
// panel can be cached.
void LfoPage::drawWaveformDisplay (juce::Graphics& g, juce::Rectangle<int> area, int shape, float phase, float smooth,
                                   float bend, float bias, float depth, float livePhase, const juce::String& label,
                                   juce::Colour colour)
{
    drawWaveformPanel (g, area, shape, phase, smooth, bend, bias, depth, label, colour);
    drawLiveMarker (g, area, {shape, phase, smooth, bend, bias}, depth, livePhase, colour);
}

void LfoPage::drawWaveformPanel (juce::Graphics& g, juce::Rectangle<int> area, int shape, float phase, float smooth,
                                 float bend, float bias, float depth, const juce::String& label, juce::Colour colour)
{
    // An empty area draws nothing, which also covers previews not yet laid out.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    // Half-unit inset so the 1-unit outline falls on pixel centres.
    const juce::Rectangle<float> r ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                    (float) juce::jmax (area.getWidth() - 1, 0),
                                    (float) juce::jmax (area.getHeight() - 1, 0));

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 9.0f);
    g.setGradientFill (diagonalGradient (r, colour.withAlpha (0.1f), juce::Colour (4, 10, 17).withAlpha (0.96f),
                                         {{0.48, juce::Colour (8, 22, 29).withAlpha (0.94f)}}));
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (colour.withAlpha (0.24f));
    g.drawRoundedRectangle (r.reduced (0.5f), 9.0f, 1.0f);

    const auto layout = makeLfoPreviewLayout (area);
    const auto& plot = layout.plot;

    g.setColour (juce::Colours::white.withAlpha (0.055f));

    // Faint vertical guides at a quarter, a half and three quarters of the plot's width.
    for (const float share : {0.25f, 0.5f, 0.75f})
        g.drawVerticalLine (juce::roundToInt (plot.getX() + share * plot.getWidth()), plot.getY(), plot.getBottom());

    g.setColour (juce::Colours::white.withAlpha (0.09f));
    // A slightly brighter horizontal line at the layout's centre height.
    g.drawHorizontalLine (juce::roundToInt (layout.centreY), plot.getX(), plot.getRight());

    const LfoPreviewShaping shaping{shape, phase, smooth, bend, bias};
    const auto points = lfoPreviewPoints (layout, shaping, depth);
    juce::Path curve;
    curve.startNewSubPath (points.front());

    for (size_t i = 1; i < points.size(); ++i)
        curve.lineTo (points[i]);

    // Steps keep their corners; the smooth shapes get rounded joints.
    const auto joint = shape >= 3 ? juce::PathStrokeType::mitered : juce::PathStrokeType::curved;
    // A wide, faint stroke under a thin, bright one gives the curve a glow.
    g.setColour (colour.withAlpha (0.16f));
    g.strokePath (curve, juce::PathStrokeType (5.0f, joint, juce::PathStrokeType::rounded));
    g.setColour (colour.brighter (0.12f).withAlpha (0.88f));
    g.strokePath (curve, juce::PathStrokeType (1.6f, joint, juce::PathStrokeType::rounded));

    // The caption lies below the plot, clear of the marker, which is drawn later.
    g.setFont (plainFont (9.8f));
    g.setColour (juce::Colours::white.withAlpha (0.64f));
    g.drawFittedText (lfoPreviewCaption (label, shape, depth), layout.caption, juce::Justification::centred, 1);
}

void LfoPage::drawLiveMarker (juce::Graphics& g, juce::Rectangle<int> area, const LfoPreviewShaping& shaping,
                              float depth, float livePhase, juce::Colour colour)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    // The position is recomputed from the area with the same function getPreviewState uses, so the
    // drawn marker matches the spot the timer repaints.
    const auto marker = lfoPreviewMarker (makeLfoPreviewLayout (area), shaping, depth, livePhase);
    g.setColour (colour.withAlpha (0.22f));
    // A translucent halo of radius 8.5, a bright dot of radius 3.5, and a white ring of radius 2.8
    // over the dot.
    g.fillEllipse (squareAround (marker, 8.5f));
    g.setColour (colour.brighter (0.28f).withAlpha (0.96f));
    g.fillEllipse (squareAround (marker, 3.5f));
    g.setColour (juce::Colours::white.withAlpha (0.84f));
    g.drawEllipse (squareAround (marker, 2.8f), 1.0f);
}

// 9.5 must stay at least the halo radius in drawLiveMarker (8.5), or a moving marker leaves traces
// behind.
juce::Rectangle<int> LfoPage::getMarkerRepaintArea (juce::Point<float> marker)
{
    // The marker's halo is 17 units across; one more on each side for its edge.
    return squareAround (marker, 9.5f).getSmallestIntegerContainer();
}

//==============================================================================
void LfoPage::resized()
{
    // Two LFO modules side by side on top; LFO 3 and the random generators
    // below, 10 apart, inside an 18-unit margin.
    auto content = getLocalBounds().reduced (18);
    // The top row gets half of the height left after the 10-unit gap; the bottom row keeps the
    // rest.
    auto topRow = content.removeFromTop ((content.getHeight() - 10) / 2);
    content.removeFromTop (10);
    // Both top modules get halfWidth. With an odd leftover, as in a 1201-wide row, the second
    // module is 595 wide and one unit at the right stays unused.
    const int halfWidth = (topRow.getWidth() - 10) / 2;
    lfoModules[0] = topRow.removeFromLeft (halfWidth);
    topRow.removeFromLeft (10);
    lfoModules[1] = topRow.withWidth (halfWidth);
    // LFO 3 takes the content width, capped at 690, less 270. In a 1200-wide content area that is
    // 420, leaving 770 for the random module.
    lfoModules[2] = content.removeFromLeft (juce::jmin (content.getWidth(), 690) - 270);
    content.removeFromLeft (10);
    randomModule = content;

    // LFO 1 and 2: the shape box and Rate/Depth in a 280-wide left column; the
    // preview over the "CURVE SHAPING" group with two knob rows on the right.
    for (int n = 0; n < 2; ++n)
    {
        auto body = moduleBody (lfoModules[(size_t) n], 26);
        const auto left = body.removeFromLeft (280);
        body.removeFromLeft (12);
        // The preview band is the top third of the right-hand body; the part below it becomes the
        // curve-shaping group.
        const auto previewBand = body.removeFromTop (body.getHeight() / 3);
        // Points at LFO n's first knob; the enum offsets select knobs from here.
        auto* lfoKnobs = &knobs[(size_t) (n * knobsPerLfo)];

        shapeBoxes[(size_t) n].setBounds (left.getX() + (left.getWidth() - 170) / 2, left.getY() + 25, 170, 26);
        // Rate and Depth side by side at offset lfoRate, each 108 x 106, 62 units below the column
        // top.
        placeRow (lfoKnobs + lfoRate, 2, left, left.getY() + 62, 108, 106, 8);

        // The preview is inset 8 units in the band and is always 80 tall, whatever the band's
        // height.
        displayAreas[(size_t) n] = {previewBand.getX() + 8, previewBand.getY() + 8, previewBand.getWidth() - 16, 80};
        curveShapingAreas[(size_t) n] = body;
        // From offset lfoPhase, Phase and Smooth fill the first row and Bend and Bias the second,
        // below the 22-unit label strip.
        placeTwoRows (lfoKnobs + lfoPhase, 2, body.withTrimmedTop (22).withTrimmedBottom (2), 74, 8, 5);
    }

    // LFO 3: the shape box over a 3 x 2 knob grid in a 236-wide left column,
    // the tall preview to its right.
    {
        auto body = moduleBody (lfoModules[2], 26);
        const auto left = body.removeFromLeft (236);
        body.removeFromLeft (12);

        shapeBoxes[2].setBounds (left.getX() + (left.getWidth() - 180) / 2, left.getY() + 24, 180, 26);
        // All six of LFO 3's knobs fill a 3 x 2 grid in table order: Rate, Depth and Phase on top,
        // Smooth, Bend and Bias below.
        placeTwoRows (&knobs[2 * knobsPerLfo], 3, left.withTrimmedTop (58), 66, 8, 5);
        // The preview fills the right body, less 32 units at the top and 28 at the bottom, and is
        // 10 units narrower.
        displayAreas[2] = {body.getX() + 4, body.getY() + 32, body.getWidth() - 10, body.getHeight() - 60};
    }

    // Random generators: three columns 10 apart (the last takes the
    // remainder), each with its caption strip over a 2 x 2 knob grid.
    {
        auto body = moduleBody (randomModule, 30);
        // Each of the first two columns is a third of the width left after the two 10-unit gaps.
        const int columnWidth = (body.getWidth() - 20) / 3;

        for (size_t c = 0; c < randomColumns.size(); ++c)
        {
            // The third column takes the rest of the body; the trim after it changes only the
            // local body, not the stored column.
            randomColumns[c] = c < 2 ? body.removeFromLeft (columnWidth) : body;
            body.removeFromLeft (10);
            // Generator c's four knobs start at 18 + 4c and fill a 2 x 2 grid below the column's
            // 19-unit caption strip.
            placeTwoRows (&knobs[(size_t) firstGeneratorKnob + c * knobsPerGenerator], 2,
                          randomColumns[c].withTrimmedTop (19), 80, 8, 4);
        }
    }
}

} // namespace corvessa
