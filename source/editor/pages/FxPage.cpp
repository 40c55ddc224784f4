/*
 * Builds the Fx page's knobs and toggles from the spec tables, binds each one to its parameter,
 * and runs a 30 Hz timer that, while the page is showing, reapplies the performance-mode
 * restrictions and refreshes the knobs' modulation indicators. The knob, toggle and module-area
 * arrays match the spec tables index for index, so knob i always uses row i of getFxKnobSpecs().
 * resized() takes every rectangle from computeFxPageLayout() and keeps the module areas for
 * painting. paint() passes paintModules to drawStillLayer, and paintModules draws the background
 * and one panel per stored module area.
 */
#include "editor/pages/FxPage.h"

#include "editor/ControlDrawing.h"
#include "processor/PluginProcessor.h"

namespace corvessa
{

FxPage::FxPage (CorvessaAudioProcessor& owner) : PageFrame (owner), attachments (owner.apvts)
{
    const auto& knobSpecs = getFxKnobSpecs();
    const auto& toggleSpecs = getFxToggleSpecs();

    // Knob i takes label, colour and value style from spec row i; the array length is numFxKnobs,
    // the same as the table's, so every row is used exactly once.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i] = std::make_unique<PageKnob> (knobSpecs[i].label, knobSpecs[i].colour.toColour(), knobSpecs[i].style);

    setOpaque (false);

    for (size_t i = 0; i < toggles.size(); ++i)
        configureToggleButton (toggles[i], toggleSpecs[i].text);

    for (auto& knob : knobs)
    {
        knob->setCompactLayout (true);
        addAndMakeVisible (*knob);
    }

    for (auto& toggle : toggles)
        addAndMakeVisible (toggle);

    // Binding starts only after every widget exists, is configured and has been added; each widget
    // uses the parameter ID from its own spec row.
    for (size_t i = 0; i < knobs.size(); ++i)
        attachments.attach (*knobs[i], knobSpecs[i].parameterId);

    for (size_t i = 0; i < toggles.size(); ++i)
        attachments.attach (toggles[i], toggleSpecs[i].parameterId);

    // The restrictions wait for the first tick while shown, or for the editor.
    startTimerHz (30);
}

// closePage runs in the destructor body, before any member is destroyed, so the widgets bound by
// the attachments still exist at that point.
FxPage::~FxPage() { closePage (attachments); }

//==============================================================================
void FxPage::timerCallback()
{
    // A hidden page does no work on a tick, so while it is hidden the editor's call is the only
    // thing that updates the restrictions.
    if (!isShowing())
        return;

    updatePerformanceModeRestrictions();

    const auto& knobSpecs = getFxKnobSpecs();

    for (size_t i = 0; i < knobs.size(); ++i)
        updateModulationIndicator (*knobs[i], knobSpecs[i].parameterId);
}

void FxPage::updatePerformanceModeRestrictions()
{
    // The raw mode number goes straight to getFxControlState, which decides what each mode means.
    const int mode = processor.getPerformanceMode();

    // Blocked controls keep their values and attachments; only input stops.
    // Enabling and fading repaint a control when they change it, so a tick
    // in a steady mode repaints nothing.
    const auto restrict = [mode] (juce::Component& control, FxRestriction restriction)
    {
        // The state depends only on the control's restriction and the mode captured by the lambda,
        // so the same mode always gives a control the same result.
        const auto state = getFxControlState (restriction, mode);
        control.setEnabled (state.enabled);
        control.setAlpha (state.alpha);
    };

    const auto& knobSpecs = getFxKnobSpecs();
    const auto& toggleSpecs = getFxToggleSpecs();

    // Toggles and knobs each use their own spec's restriction. In mode 2, for example, the chorus
    // toggle becomes disabled at alpha 0.3, while the reverb toggle stays enabled at alpha 1.0.
    for (size_t i = 0; i < toggles.size(); ++i)
        restrict(toggles[i], toggleSpecs[i].restriction);

    for (size_t i = 0; i < knobs.size(); ++i)
        restrict(*knobs[i], knobSpecs[i].restriction);
}

//==============================================================================
void FxPage::drawModule (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                         const juce::String& subtitle, juce::Colour colour)
{
    // An empty area draws nothing. Module areas still at their default empty rectangle before the
    // first resized() call are skipped here.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    // The half-unit inset and the one-unit shrink put 1-unit strokes on pixel centres. A 100-wide
    // area becomes a rectangle 99 wide starting at x + 0.5. The jmax keeps a 0-wide area from
    // going negative.
    const juce::Rectangle<float> r ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                    (float) juce::jmax (area.getWidth() - 1, 0),
                                    (float) juce::jmax (area.getHeight() - 1, 0));

    // A soft shadow: the same rounded shape, offset 3 units down, drawn before the body covers all
    // of it except the lower edge.
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRoundedRectangle (r.translated (0.0f, 3.0f), 12.0f);

    g.setGradientFill (diagonalGradient (
        r, colour.withAlpha (0.1f), juce::Colour (5, 12, 20).withAlpha (0.94f),
        {{0.42, juce::Colour (12, 28, 36).withAlpha (0.9f)}, {0.78, juce::Colour (7, 17, 25).withAlpha (0.94f)}}));
    g.fillRoundedRectangle (r, 12.0f);

    // A coloured outline half a unit inside the body, then a faint white inner ring 2 units in,
    // drawn with a smaller corner radius so it follows the curve.
    g.setColour (colour.withAlpha (0.26f));
    g.drawRoundedRectangle ({r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                             juce::jmax (r.getHeight() - 1.0f, 0.0f)},
                            12.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle ({r.getX() + 2.0f, r.getY() + 2.0f, juce::jmax (r.getWidth() - 4.0f, 0.0f),
                             juce::jmax (r.getHeight() - 4.0f, 0.0f)},
                            10.5f, 1.0f);

    // The title may run across the whole header and the subtitle sits in its right part, so a long
    // title can run under the subtitle.
    const auto header = computeFxModuleHeader (area);

    g.setFont (plainFont (12.6f));
    g.setColour (colour.brighter (0.12f).withAlpha (0.92f));
    g.drawFittedText (title, header.title, juce::Justification::centredLeft, 1);

    g.setFont (plainFont (10.0f));
    g.setColour (juce::Colours::white.withAlpha (0.58f));
    g.drawFittedText (subtitle, header.subtitle, juce::Justification::centredRight, 1);
}

void FxPage::paint (juce::Graphics& g)
{
    drawStillLayer (g, [this] (juce::Graphics& target) { paintModules (target); });
}

void FxPage::paintModules (juce::Graphics& g)
{
    paintPageBackground (g, getLocalBounds());

    const auto& moduleSpecs = getFxModuleSpecs();

    // The loop is driven by moduleAreas, which resized() fills. Before that, each area is empty
    // and drawModule skips it.
    for (size_t m = 0; m < moduleAreas.size(); ++m)
        drawModule (g, moduleAreas[m], moduleSpecs[m].title, moduleSpecs[m].subtitle, moduleSpecs[m].colour.toColour());
}

void FxPage::resized()
{
    // Module, toggle and knob rectangles all come from this one pure computation, so painting and
    // widget bounds cannot disagree.
    const auto layout = computeFxPageLayout (getLocalBounds());
    moduleAreas = layout.modules;

    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i].setBounds (layout.toggles[i]);

    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds (layout.knobs[i]);
}

} // namespace corvessa
