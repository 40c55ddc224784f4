/*
 * Builds the twelve route rows and keeps them in step with the processor's parameters. The
 * constructor looks up each route's parameters once and binds the source boxes and depth knobs
 * through attachments. The target boxes are written by hand: a user choice goes through
 * applyTargetChoice to setMatrixTargetParameter. The 20 Hz timer calls
 * syncTargetComboBoxesFromParameters and repaints any row whose active state flipped. paint draws
 * the two modules, the column captions and each row panel, and sets each row's dimming and button
 * light from the same activity test. resized copies every rectangle from computeMatrixPageLayout.
 * The syncingTargets flag, shownTargetIds and rowsDrawnActive are shared by these steps.
 */
#include "editor/pages/MatrixPage.h"

#include "editor/ControlDrawing.h"
#include "editor/pages/MatrixPageRules.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"

namespace corvessa
{

namespace
{
// Element i is route i + 1's accent, used for its depth knob and, while the route is active, its
// panel's gradient, outline and side bar.
const juce::Colour routeAccents[numMatrixRoutes] = {
    juce::Colour (82, 214, 246),  juce::Colour (92, 232, 214),  juce::Colour (126, 224, 246),
    juce::Colour (152, 230, 190), juce::Colour (178, 224, 178), juce::Colour (126, 214, 202),
    juce::Colour (96, 202, 248),  juce::Colour (118, 236, 196), juce::Colour (174, 232, 216),
    juce::Colour (140, 220, 246), juce::Colour (104, 236, 222), juce::Colour (188, 226, 198)};

// Colours the title and column captions of the left module; the right one below does the same for
// routes 7 - 12.
const juce::Colour leftModuleColour (120, 222, 246);  // routes 1 - 6
const juce::Colour rightModuleColour (120, 238, 204); // routes 7 - 12

// The index a box shows: its item id less one, or, with no id selected, its
// item index (-1 for none).
int shownIndex (const juce::ComboBox& box)
{
    // An id of 0 means no item is selected by id, so the box's item index is used instead, and
    // that is -1 when nothing is selected. Example: id 4 gives index 3. Any result below 1 makes
    // isMatrixRouteActive treat the source or target as off.
    const int id = box.getSelectedId();
    return id > 0 ? id - 1 : box.getSelectedItemIndex();
}

juce::Rectangle<float> halfPixelInset (juce::Rectangle<int> area)
{
    // Moves the rectangle onto pixel centres and shrinks it by one unit, so a one-unit stroke
    // covers whole pixels. Example: (10, 20, 100, 40) becomes (10.5, 20.5, 99, 39). Sizes below
    // one are clamped to 0.
    return {(float) area.getX() + 0.5f, (float) area.getY() + 0.5f, (float) juce::jmax (area.getWidth() - 1, 0),
            (float) juce::jmax (area.getHeight() - 1, 0)};
}

void drawColumnCaptions (juce::Graphics& g, juce::Rectangle<int> module, juce::Colour colour)
{
    // The caption rectangles come from the same rules file as the page layout, so resizing moves
    // them together with the rows.
    const auto captions = computeMatrixColumnCaptions (module);
    g.setFont (plainFont (8.8f));
    g.setColour (colour.withAlpha (0.68f));
    g.drawFittedText ("SLOT", captions.slot, juce::Justification::centredLeft, 1);
    g.drawFittedText ("SOURCE", captions.source, juce::Justification::centredLeft, 1);
    g.drawFittedText ("TARGET", captions.target, juce::Justification::centredLeft, 1);
    g.drawFittedText ("DEPTH", captions.depth, juce::Justification::centred, 1);
}
} // namespace

//==============================================================================
MatrixPage::MatrixRouteRow::MatrixRouteRow (int routeNumber, juce::Colour accent)
    : rowName ("ROUTE " + juce::String (routeNumber)), accentColour (accent),
      amountKnob ("Amount", accent, PageKnob::bipolarPercent)
{
    // The button reads "M" plus whatever follows the first space of the row name. Example: "ROUTE
    // 7" gives "M7".
    routeToggleButton.setButtonText ("M" + rowName.fromFirstOccurrenceOf (" ", false, false));
    amountKnob.setCompactLayout (true);
}

//==============================================================================
MatrixPage::MatrixPage (CorvessaAudioProcessor& owner) : PageFrame (owner), attachments (owner.apvts)
{
    // Marks the page as not opaque, so the framework paints what lies behind it before calling
    // paint.
    setOpaque (false);

    auto& tree = processor.apvts;
    const auto sourceNames = getMatrixSourceNames();

    for (int i = 0; i < numMatrixRoutes; ++i)
    {
        const auto& ids = getMatrixRouteParameterIds (i);
        // Each lookup yields null when the parameter ID is missing. switchRoute,
        // setMatrixTargetParameter and the sync check these pointers before using them, so a
        // missing parameter disables that route's button and target writes instead of crashing.
        routeParameters[(size_t) i] = {tree.getParameter (ids.target), tree.getParameter (ids.amount),
                                       tree.getRawParameterValue (ids.source), tree.getRawParameterValue (ids.target),
                                       tree.getRawParameterValue (ids.amount)};

        // Rows are numbered from 1, so row i shows "ROUTE i + 1" and uses accent i.
        auto row = std::make_unique<MatrixRouteRow> (i + 1, routeAccents[i]);
        styleButton (row->routeToggleButton, "primary-action");
        configureComboBox (row->sourceBox, sourceNames);
        configureTargetComboBox (row->targetBox);

        addAndMakeVisible (row->routeToggleButton);
        addAndMakeVisible (row->sourceBox);
        addAndMakeVisible (row->targetBox);
        addAndMakeVisible (row->amountKnob);

        row->routeToggleButton.onClick = [this, i] { switchRoute (i); };
        // The sync selects items itself. This guard keeps such a selection from being taken for a
        // user choice and written back to the parameter.
        row->targetBox.onChange = [this, i]
        {
            if (!syncingTargets)
                applyTargetChoice (i);
        };

        routeRows[(size_t) i] = std::move (row);
    }

    // Binding runs only after every row exists, and only for parameters that exist. The target
    // boxes get no attachment; the timer keeps them in step instead.
    for (int i = 0; i < numMatrixRoutes; ++i)
    {
        const auto& ids = getMatrixRouteParameterIds (i);

        if (tree.getParameter (ids.source) != nullptr)
            attachments.attach (getRow (i).sourceBox, ids.source);

        if (tree.getParameter (ids.amount) != nullptr)
            attachments.attach (getRow (i).amountKnob, ids.amount);
    }

    // Shows the stored targets before the first tick. It also fills shownTargetIds, which start at
    // 0 and match the boxes' empty selection, so no choice is applied here.
    syncTargetComboBoxesFromParameters();
    startTimerHz (20);
}

MatrixPage::~MatrixPage() { closePage (attachments); }

void MatrixPage::configureTargetComboBox (juce::ComboBox& box)
{
    // Hidden targets get no item, but each shown target keeps the id t + 1. The ids can therefore
    // skip numbers, and id minus one is always the target index, never the item's position in the
    // list.
    configureComboBox (box, {});

    for (int t = 0; t < numMatrixTargets; ++t)
        if (isMatrixTargetVisible (t))
            box.addItem (getMatrixTargetName (t), t + 1);
}

//==============================================================================
void MatrixPage::timerCallback()
{
    // Runs while the editor is open, shown or not: the boxes follow host
    // automation and preset loads, and reserved targets never survive a tick.
    syncTargetComboBoxesFromParameters();

    // The row panels are drawn by the page: a source, target or depth change
    // repaints only its own widget, so a route that went on or off gets its
    // whole panel redrawn here.
    for (int i = 0; i < numMatrixRoutes; ++i)
    {
        const bool active = isRowActive (getRow (i));

        // rowsDrawnActive starts all false, so the first tick repaints every row that is already
        // active.
        if (active != rowsDrawnActive[(size_t) i])
        {
            rowsDrawnActive[(size_t) i] = active;
            repaint (getRow (i).rowArea);
        }
    }
}

void MatrixPage::setMatrixTargetParameter (int route, int target)
{
    // An out-of-range route is clamped to the nearest real route rather than indexing past the
    // array.
    auto* parameter = routeParameters[(size_t) juce::jlimit (0, numMatrixRoutes - 1, route)].target;

    if (parameter == nullptr)
        return;

    // storableMatrixTarget turns a hidden target into 0 ("Off") and limits the rest to the table.
    // The plain index is then mapped into the parameter's 0..1 range.
    const float normalised = parameter->convertTo0to1 ((float) storableMatrixTarget (target));

    // A write within 0.000001 of the current value is skipped. This keeps the timer's repeated
    // calls from sending gestures to the host when nothing changed.
    if (!isMatrixParameterChange (parameter->getValue(), normalised))
        return;

    // Bracketing the write in a begin/end gesture lets the host record it as one automation
    // change.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void MatrixPage::applyTargetChoice (int route)
{
    // The id is stored before writing, so the next sync sees no pending choice for this box. With
    // no selection (id 0), target 0 is written.
    const auto id = getRow (route).targetBox.getSelectedId();
    shownTargetIds[(size_t) route] = id;
    setMatrixTargetParameter (route, juce::jmax (id - 1, 0));
}

void MatrixPage::syncTargetComboBoxesFromParameters()
{
    // Holds syncingTargets at true for the whole loop and restores its previous value when the
    // function leaves.
    const juce::ScopedValueSetter<bool> syncing (syncingTargets, true);

    for (int i = 0; i < numMatrixRoutes; ++i)
    {
        // A box reports a choice from its menu later, from the message queue:
        // write such a choice now, or the box would be set back to the old
        // target before its change arrives and the choice would be lost.
        if (getRow (i).targetBox.getSelectedId() != shownTargetIds[(size_t) i])
            applyTargetChoice (i);

        const auto* value = routeParameters[(size_t) i].targetValue;
        // The raw value is rounded half to even and clamped to the table. A missing parameter
        // reads as target 0.
        int target = value != nullptr ? matrixTargetFromRawValue (value->load (std::memory_order_relaxed)) : 0;

        // This is where a reserved target set by a host or a preset is written back as "Off" and
        // shown as such.
        if (!isMatrixTargetVisible (target))
        {
            setMatrixTargetParameter (i, 0);
            target = 0;
        }

        auto& box = getRow (i).targetBox;

        // The box is only touched when it differs, and without a notification, so onChange does
        // not fire.
        if (box.getSelectedId() != target + 1)
            box.setSelectedId (target + 1, juce::dontSendNotification);
        // The id is read back from the box rather than stored as target + 1. A box with no item
        // for that id reports 0, and storing that keeps the next tick's comparison from seeing a
        // phantom pending choice.
        shownTargetIds[(size_t) i] = box.getSelectedId();
    }
}

void MatrixPage::switchRoute (int route)
{
    const auto& parameters = routeParameters[(size_t) route];

    if (parameters.sourceValue == nullptr || parameters.targetValue == nullptr || parameters.amountValue == nullptr ||
        parameters.amount == nullptr)
        return;

    // A source or target that rounds below 1 is "Off", so the button leaves such a route's depth
    // untouched.
    if (roundHalfEven (parameters.sourceValue->load()) < 1 || roundHalfEven (parameters.targetValue->load()) < 1)
        return;

    // Example: a depth of 0.5 or -0.5 becomes 0. A depth of 0 or 0.0003, which is below the
    // threshold, becomes 0.24. The sign of the old depth is not kept.
    const float amount = toggledMatrixRouteAmount (parameters.amountValue->load());

    parameters.amount->beginChangeGesture();
    parameters.amount->setValueNotifyingHost (parameters.amount->convertTo0to1 (amount));
    parameters.amount->endChangeGesture();

    // The button's light is set from the depth just written, without a notification, and the whole
    // page repaints so the row panel follows.
    getRow (route).routeToggleButton.setToggleState (amount > matrixRouteActiveThreshold, juce::dontSendNotification);
    repaint();
}

//==============================================================================
bool MatrixPage::isRowActive (const MatrixRouteRow& row) const
{
    // Reads the widgets rather than the parameters, so the panel matches what the row shows,
    // including a target chosen but not yet written.
    return isMatrixRouteActive (shownIndex (row.sourceBox), shownIndex (row.targetBox),
                                (float) row.amountKnob.getSlider().getValue());
}

void MatrixPage::drawRouteRow (juce::Graphics& g, const MatrixRouteRow& row, int index) const
{
    const auto area = row.rowArea;

    // Rows that have not been laid out yet, or that a small page squeezed to nothing, are not
    // drawn.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    const bool active = isRowActive (row);
    const auto r = halfPixelInset (area);
    const auto lineColour = active ? row.accentColour : juce::Colours::white;

    // A shadow 1.5 units below the panel; it is darker when the route is inactive.
    g.setColour (juce::Colours::black.withAlpha (active ? 0.28f : 0.34f));
    g.fillRoundedRectangle (r.translated (0.0f, 1.5f), 9.0f);

    if (active)
        g.setGradientFill (diagonalGradient (r, row.accentColour.withAlpha (0.13f),
                                             juce::Colour (5, 12, 18).withAlpha (0.78f),
                                             {{0.52, juce::Colour (12, 28, 34).withAlpha (0.76f)}}));
    else
        g.setGradientFill (diagonalGradient (r, juce::Colours::white.withAlpha (0.012f),
                                             juce::Colour (4, 7, 10).withAlpha (0.88f),
                                             {{0.52, juce::Colour (12, 28, 34).withAlpha (0.34f)}}));
    g.fillRoundedRectangle (r, 9.0f);

    g.setColour (lineColour.withAlpha (active ? 0.3f : 0.045f));
    // The outline sits another half unit inside, so its one-unit stroke stays within the panel.
    g.drawRoundedRectangle ({r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                             juce::jmax (r.getHeight() - 1.0f, 0.0f)},
                            9.0f, 1.0f);

    g.setColour (lineColour.withAlpha (active ? 0.86f : 0.07f));
    // A 3-unit bar on the left edge, 8 units short of the top and of the bottom, bright in the
    // accent colour when the route is active.
    g.fillRoundedRectangle ({r.getX(), r.getY() + 8.0f, 3.0f, juce::jmax (r.getHeight() - 16.0f, 0.0f)}, 1.5f);

    const int innerHeight = juce::jmax (area.getHeight() - 16, 0);
    // The caption sits in the button column, below the button. Example: a row 80 tall has an inner
    // height of 64, so the caption starts 33 below the row's top and is 39 tall, at most 48 wide.
    const int captionDrop = juce::jmin (innerHeight, 25);
    g.setFont (plainFont (8.8f));
    g.setColour (juce::Colours::white.withAlpha (active ? 0.42f : 0.22f));
    g.drawFittedText ("ROUTE " + juce::String (index + 1),
                      {area.getX() + 12, area.getY() + 8 + captionDrop,
                       juce::jmin (juce::jmax (area.getWidth() - 24, 0), 48), innerHeight - captionDrop},
                      juce::Justification::centred, 1);
}

void MatrixPage::paint (juce::Graphics& g)
{
    paintPageBackground (g, getLocalBounds());

    drawModule (g, leftModuleArea, "MATRIX ROUTES 1 - 6", "SOURCE / TARGET / DEPTH", leftModuleColour);
    drawModule (g, rightModuleArea, "MATRIX ROUTES 7 - 12", "SOURCE / TARGET / DEPTH", rightModuleColour);
    drawColumnCaptions (g, leftModuleArea, leftModuleColour);
    drawColumnCaptions (g, rightModuleArea, rightModuleColour);

    // The rows' controls mirror whether the route sounds: dimmed when it does
    // not, and the button lit when it does.
    for (int i = 0; i < numMatrixRoutes; ++i)
    {
        auto& row = getRow (i);
        const bool active = isRowActive (row);

        // The button's light is corrected here as well as in switchRoute, so a depth change from
        // the knob or a host still lights or dims it.
        if (row.routeToggleButton.getToggleState() != active)
            row.routeToggleButton.setToggleState (active, juce::dontSendNotification);

        // Inactive rows draw their boxes and knob at 38% opacity and the button at 58%.
        const float alpha = active ? 1.0f : 0.38f;
        row.sourceBox.setAlpha (alpha);
        row.targetBox.setAlpha (alpha);
        row.amountKnob.setAlpha (alpha);
        row.routeToggleButton.setAlpha (active ? 1.0f : 0.58f);

        drawRouteRow (g, row, i);
    }
}

void MatrixPage::resized()
{
    // The rows' rectangles are stored as well as applied, because drawRouteRow and the timer's
    // repaints use rowArea.
    const auto layout = computeMatrixPageLayout (getLocalBounds());
    leftModuleArea = layout.leftModule;
    rightModuleArea = layout.rightModule;

    for (int i = 0; i < numMatrixRoutes; ++i)
    {
        const auto& place = layout.rows[(size_t) i];
        auto& row = getRow (i);
        row.rowArea = place.row;
        row.routeToggleButton.setBounds (place.toggleButton);
        row.sourceBox.setBounds (place.sourceBox);
        row.targetBox.setBounds (place.targetBox);
        row.amountKnob.setBounds (place.amountKnob);
    }
}

} // namespace corvessa
