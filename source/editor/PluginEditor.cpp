/*
 * Builds the plugin window: a tab strip over either the main page's widgets or one of seven
 * sub-pages. All of these are laid out in fixed design coordinates and scaled to the window by
 * affine transforms. The constructor's setup steps run in order, ending with the parameter
 * attachments. A 20 Hz timer then polls the processor for the performance mode, host state
 * restores and modulation amounts. Painting draws a cached background picture that includes the
 * main page's backdrop, and paints the output knob on top only when its area needs repainting. The
 * destructor stops the timer, ends held gestures and drops the attachments while their widgets
 * still exist.
 */
#include "editor/PluginEditor.h"

#include "editor/ControlDrawing.h"
#include "editor/HalvaneLookAndFeel.h"
#include "editor/PointerGesture.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <utility>

using namespace corvessa;

namespace
{
// Accent shared by the tab strip's outline and the main backdrop's outer stroke.
const juce::Colour accentCyan (84, 224, 236);

// Tab i opens the page whose Page value is i, so this order must match the Page enumeration.
const char* const tabTexts[CorvessaAudioProcessorEditor::numPages] = {"Main", "Engine", "Morph",  "Env",
                                                                      "Lfo",  "Fx",     "Matrix", "Presets"};

// Builds every knob with its spec's name and colour in one initialiser, so the array can be filled
// in the editor's member initialiser list.
template <size_t... I> std::array<SmallMacroKnob, numSmallMacroKnobs> makeSmallKnobs (std::index_sequence<I...>)
{
    return {{SmallMacroKnob (smallMacroKnobSpecs[I].name, smallMacroKnobSpecs[I].getColour())...}};
}

void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, const juce::ColourGradient& gradient)
{
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (area, corner);
}

void outlineRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRoundedRectangle (area, corner, thickness);
}
} // namespace

//==============================================================================
CorvessaAudioProcessorEditor::CorvessaAudioProcessorEditor (CorvessaAudioProcessor& owner)
    : AudioProcessorEditor (owner), audioProcessor (owner), fluxOrb ("FLUX", juce::Colour (70, 220, 205)),
      tideOrb ("TIDE", juce::Colour (80, 180, 255)), visionCore (owner.apvts), enginePage (owner), morphPage (owner),
      envPage (owner), lfoPage (owner), fxPage (owner), matrixPage (owner), presetsPage (owner),
      smallKnobs (makeSmallKnobs (std::make_index_sequence<numSmallMacroKnobs>{})), presetBar (owner)
{
    // setUpWindow sizes the editor before aboutOverlay exists, which is why resized checks the
    // overlay for null.
    setUpWindow();
    setUpLabels();
    setUpTabs();
    setUpButtonLooks();
    setUpButtonActions();

    // The Presets page loads, saves and generates through the bar, and the
    // bar tells the page when its lists change.
    presetsPage.connectPresetBar (presetBar);

    setUpOutputSlider();
    addChildren();
    // Shows the main page's widgets and hides every sub-page before the first paint.
    setActivePage (Page::main);
    // Attachments come after the widgets are set up and added; each one sets its control to its
    // parameter's current value.
    attachControls();

    // Storing the current count means the timer only reacts to restores that happen after the
    // window opened.
    seenHostStateRestores = audioProcessor.getHostStateRestoreCount();
    // Brings the bar and the restriction state in line with the processor at once, instead of
    // waiting for the first timer tick.
    presetBar.refresh();
    updatePerformanceRestrictedGui();
    fxPage.updatePerformanceModeRestrictions();
    startTimerHz (20);
}

void CorvessaAudioProcessorEditor::setUpWindow()
{
    // The background fills every pixel, so nothing behind the editor is painted.
    setOpaque (true);
    // With the aspect ratio locked below, both axis scales in getGuiScale normally match;
    // getGuiContentBounds centres the design when they do not.
    setSize (editorDesignWidth, editorDesignHeight);
    setResizable (true, true);
    setResizeLimits (editorMinimumWidth, editorMinimumHeight, editorMaximumWidth, editorMaximumHeight);

    // getConstrainer can return null, hence the check.
    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio ((double) editorDesignWidth / (double) editorDesignHeight);
}

void CorvessaAudioProcessorEditor::setUpLabels()
{
    auto setUpLabel = [] (juce::Label& label, const juce::String& text, juce::Justification justification,
                          juce::Colour colour, float height)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (justification);
        label.setColour (juce::Label::textColourId, colour);
        label.setFont (plainFont (height));
    };

    setUpLabel (titleLabel, "Corvessa", juce::Justification::centred, juce::Colours::white.withAlpha (0.92f), 21.0f);
    setUpLabel (subtitleLabel, "Corvessa Deep Evolving Synth", juce::Justification::centred,
                juce::Colours::white.withAlpha (0.52f), 11.0f);
    setUpLabel (performanceLabel, "Performance mode:", juce::Justification::centredLeft,
                juce::Colour (202, 240, 246).withAlpha (0.92f), 15.2f);
    performanceLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setInterceptsMouseClicks (false, false); // it lies over the lower edge of the effect knobs
}

void CorvessaAudioProcessorEditor::setUpTabs()
{
    for (int i = 0; i < numPages; ++i)
    {
        auto& tab = tabButtons[(size_t) i];
        tab.setButtonText (tabTexts[i]);
        tab.setComponentID ("tab-button");
        // Tabs do not toggle on click; setActivePage sets every tab's state, so exactly one is
        // lit.
        tab.setClickingTogglesState (false);
        // i is captured by value, so each tab opens the page with its own index.
        tab.onClick = [this, i] { setActivePage (static_cast<Page> (i)); };
    }
}

void CorvessaAudioProcessorEditor::setUpButtonLooks()
{
    inspireButton.setButtonText ("INSPIRE");
    modeSwitchButton.setButtonText ("SOFT"); // its face draws two fixed labels instead
    evolveButton.setButtonText ("EVOLVE");

    // Button i is labelled with mode i's name, so a button's index equals its mode number.
    for (size_t i = 0; i < performanceButtons.size(); ++i)
        performanceButtons[i].setButtonText (getPerformanceModeName ((int) i));

    for (size_t i = 0; i < effectToggles.size(); ++i)
        effectToggles[i].setButtonText (effectToggleSpecs[i].text);

    aboutButton.setButtonText ("ABOUT");

    for (auto& tab : tabButtons)
        styleButton (tab);

    for (auto* button : {&inspireButton, &modeSwitchButton, &evolveButton})
        styleButton (*button);

    for (auto& button : performanceButtons)
        styleButton (button);

    for (auto& button : effectToggles)
        styleButton (button);

    styleButton (aboutButton);
}

void CorvessaAudioProcessorEditor::setUpButtonActions()
{
    // Main page and header: faces, toggling, handlers.
    aboutButton.onClick = [this] { showAboutOverlay(); };

    for (int i = 0; i < (int) performanceButtons.size(); ++i)
    {
        auto& button = performanceButtons[(size_t) i];
        button.setComponentID ("tab-button");
        button.setClickingTogglesState (false);
        button.onClick = [this, i]
        {
            // The parameter is written first; the segment buttons, restrictions and Fx page that
            // follow read the mode back from the processor.
            writePerformanceMode (audioProcessor.apvts, i);
            updatePerformanceSegmentButtons();
            updatePerformanceRestrictedGui();
            fxPage.updatePerformanceModeRestrictions();
            enginePage.repaint(); // its performance button shows the mode
        };
    }

    updatePerformanceSegmentButtons();

    modeSwitchButton.setComponentID ("mode-switch");
    // The mode switch toggles, and its state follows "tambrelMode" through the attachment made in
    // attachControls.
    modeSwitchButton.setClickingTogglesState (true);

    inspireButton.setComponentID ("primary-action");
    inspireButton.onClick = [this]
    {
        // The category box's current text is passed to the random generator, and the result
        // installs as an unlisted patch.
        installGeneratedPatch (audioProcessor.createRandomPadPreset (presetBar.getCategoryBox().getText()),
                               "Inspired Sound");
    };

    evolveButton.setComponentID ("secondary-action");
    evolveButton.onClick = [this] { installGeneratedPatch (audioProcessor.evolveCurrentPadPreset(), "Evolved Drift"); };

    for (auto& toggle : effectToggles)
    {
        toggle.setComponentID ("effect-toggle");
        toggle.setClickingTogglesState (true);
    }
}

void CorvessaAudioProcessorEditor::setUpOutputSlider()
{
    // The output slider only takes the mouse; paint draws the knob and readout.
    configureValueCarrier (outputSlider, 0.0, 1.0, 0.001, 36.0 / 39.0);
    // The knob is drawn in the editor's own paint, so any value change repaints the editor; paint
    // then skips the knob when the dirty region misses it.
    outputSlider.onValueChange = [this] { repaint(); };
}

void CorvessaAudioProcessorEditor::addChildren()
{
    // Children, bottom to top.
    for (auto& tab : tabButtons)
        addAndMakeVisible (tab);

    // Pages are added after the tabs and before the main widgets, so each group stacks above the
    // one before.
    for (auto* page : std::initializer_list<juce::Component*>{&enginePage, &morphPage, &envPage, &lfoPage, &fxPage,
                                                              &matrixPage, &presetsPage})
        addAndMakeVisible (page);

    for (auto* widget : getMainPageWidgets())
        addAndMakeVisible (widget);

    // Created last so it lies above every other child; it stays hidden until ABOUT calls show.
    aboutOverlay = std::make_unique<AboutOverlay> (*this);
    addAndMakeVisible (*aboutOverlay);
    aboutOverlay->setVisible (false);
}

void CorvessaAudioProcessorEditor::attachControls()
{
    auto& tree = audioProcessor.apvts;
    fluxAttachment = std::make_unique<SliderAttachment> (tree, "halvane", fluxOrb.getSlider());
    tideAttachment = std::make_unique<SliderAttachment> (tree, "drift", tideOrb.getSlider());
    visionCoreAttachment = std::make_unique<SliderAttachment> (tree, "morphMode", visionCore.getSlider());
    fluxOrb.setGestureParameter (tree.getParameter ("halvane"));
    tideOrb.setGestureParameter (tree.getParameter ("drift"));
    outputAttachment = std::make_unique<SliderAttachment> (tree, "output", outputSlider);

    // Knob i binds the parameter of spec i; resized, the destructor and timerCallback pair knobs
    // and specs by the same index.
    for (size_t i = 0; i < smallKnobs.size(); ++i)
        knobAttachments.push_back (
            std::make_unique<SliderAttachment> (tree, smallMacroKnobSpecs[i].parameterId, smallKnobs[i].getSlider()));

    for (size_t i = 0; i < effectToggles.size(); ++i)
        buttonAttachments.push_back (
            std::make_unique<ButtonAttachment> (tree, effectToggleSpecs[i].parameterId, effectToggles[i]));

    // The mode switch's attachment shares the button list with the effect toggles, so clearing
    // that list drops it too.
    buttonAttachments.push_back (std::make_unique<ButtonAttachment> (tree, "tambrelMode", modeSwitchButton));
}

CorvessaAudioProcessorEditor::~CorvessaAudioProcessorEditor()
{
    // The timer stops first, so no tick runs against members that are being torn down.
    stopTimer();
    fileChooser.reset();
    aboutOverlay.reset();

    // A knob still held when the host closes the window lets go of its gesture.
    endGestureOfHeldSlider (outputSlider, audioProcessor.apvts.getParameter ("output"));

    for (size_t i = 0; i < smallKnobs.size(); ++i)
        endGestureOfHeldSlider (smallKnobs[i].getSlider(),
                                audioProcessor.apvts.getParameter (smallMacroKnobSpecs[i].parameterId));

    // Every attachment goes while the widget it binds still exists.
    outputAttachment.reset();
    visionCoreAttachment.reset();
    tideAttachment.reset();
    fluxAttachment.reset();
    knobAttachments.clear();
    buttonAttachments.clear();

    // Each styled widget is detached from halvaneButtonLookAndFeel, the look set in styleButton,
    // while both still exist.
    for (auto* component : getStyledWidgets())
        component->setLookAndFeel (nullptr);
}

void CorvessaAudioProcessorEditor::styleButton (juce::Button& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black.withAlpha (0.2f));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.78f));
    // Any button passed here must also be listed in getStyledWidgets, so that the destructor
    // clears the look again.
    button.setLookAndFeel (&halvaneButtonLookAndFeel);
}

// This list drives the main page's visibility, transforms and stacking order, so a new main-page
// widget must be added here.
std::vector<juce::Component*> CorvessaAudioProcessorEditor::getMainPageWidgets()
{
    std::vector<juce::Component*> widgets{&fluxOrb, &tideOrb, &visionCore};

    for (auto& knob : smallKnobs)
        widgets.push_back (&knob);

    for (auto* widget :
         std::initializer_list<juce::Component*>{&titleLabel, &subtitleLabel, &outputSlider, &aboutButton, &presetBar,
                                                 &inspireButton, &modeSwitchButton, &evolveButton, &performanceLabel})
        widgets.push_back (widget);

    for (auto& button : performanceButtons)
        widgets.push_back (&button);

    for (auto& toggle : effectToggles)
        widgets.push_back (&toggle);

    return widgets;
}

// Lists the same buttons that setUpButtonLooks passes to styleButton.
std::vector<juce::Component*> CorvessaAudioProcessorEditor::getStyledWidgets()
{
    std::vector<juce::Component*> widgets;

    for (auto& tab : tabButtons)
        widgets.push_back (&tab);

    for (auto* widget : std::initializer_list<juce::Component*>{&inspireButton, &modeSwitchButton, &evolveButton})
        widgets.push_back (widget);

    for (auto& button : performanceButtons)
        widgets.push_back (&button);

    for (auto& toggle : effectToggles)
        widgets.push_back (&toggle);

    widgets.push_back (&aboutButton);

    return widgets;
}

//==============================================================================
float CorvessaAudioProcessorEditor::getGuiScale() const
{
    // The smaller axis ratio wins, so the whole design always fits: a window twice the design's
    // width at equal height gives 1.0.
    return juce::jmin ((float) getWidth() / (float) editorDesignWidth,
                       (float) getHeight() / (float) editorDesignHeight);
}

// Centres the scaled design in the window; when the window keeps the design's aspect ratio, both
// offsets are zero.
juce::Rectangle<float> CorvessaAudioProcessorEditor::getGuiContentBounds() const
{
    const auto s = getGuiScale();
    const auto bounds = getLocalBounds().toFloat();
    const float width = (float) editorDesignWidth * s, height = (float) editorDesignHeight * s;
    return {bounds.getX() + bounds.getWidth() / 2.0f - width / 2.0f,
            bounds.getY() + bounds.getHeight() / 2.0f - height / 2.0f, width, height};
}

juce::AffineTransform CorvessaAudioProcessorEditor::getGuiTransform() const
{
    const auto s = getGuiScale();
    const auto origin = getGuiContentBounds().getPosition();
    // Scale by s, then move to the content origin; components keep their design-space bounds, and
    // this maps them to pixels.
    return juce::AffineTransform (s, 0.0f, origin.x, 0.0f, s, origin.y);
}

juce::AffineTransform CorvessaAudioProcessorEditor::getMainGuiTransform() const
{
    const auto s = getGuiScale();
    const auto origin = getGuiContentBounds().getPosition();
    // The same mapping shifted down by the scaled tab strip height, so pages and main widgets use
    // coordinates that start below the strip.
    return juce::AffineTransform (s, 0.0f, origin.x, 0.0f, s, origin.y + (float) editorTabStripHeight * s);
}

//==============================================================================
void CorvessaAudioProcessorEditor::resized()
{
    // The cached background depends on the window size, so it is drawn again on the next paint.
    backgroundPicture.invalidate();
    const auto design = getGuiTransform();
    const auto main = getMainGuiTransform();

    for (int i = 0; i < numPages; ++i)
    {
        tabButtons[(size_t) i].setBounds (getTabButtonBounds (i));
        tabButtons[(size_t) i].setTransform (design);
    }

    // Bounds in main-page design coordinates; the transform set at the end of this method places
    // them on screen.
    fluxOrb.setBounds (18, 55, 450, 390);
    tideOrb.setBounds (712, 55, 450, 390);
    visionCore.setBounds (450, 30, 280, 320);

    for (size_t i = 0; i < smallKnobs.size(); ++i)
        smallKnobs[i].setBounds (smallMacroKnobSpecs[i].bounds);

    titleLabel.setBounds (244, 572, 692, 44);
    subtitleLabel.setBounds (244, 616, 692, 18);
    performanceLabel.setBounds (742, 8, 330, 22);
    aboutButton.setBounds (1074, 9, 76, 25);

    for (size_t i = 0; i < performanceButtons.size(); ++i)
        performanceButtons[i].setBounds (performanceButtonBounds[i]);

    modeSwitchButton.setBounds (42, 534, 184, 25);
    inspireButton.setBounds (42, 568, 184, 25);
    evolveButton.setBounds (42, 601, 184, 25);

    for (size_t i = 0; i < effectToggles.size(); ++i)
        effectToggles[i].setBounds (effectToggleSpecs[i].bounds);

    // The preset bar and the output knob hang below the subtitle.
    const int b = subtitleLabel.getBottom();
    outputSlider.setBounds (784, b + 8, 52, 52);
    // The preset bar places itself from the same bottom edge that paintMainPage uses for its
    // panel.
    presetBar.placeBelow (b);

    for (auto* page : std::initializer_list<juce::Component*>{&enginePage, &morphPage, &envPage, &lfoPage, &fxPage,
                                                              &matrixPage, &presetsPage})
    {
        // Every page gets the full design width and main height and the same transform;
        // setActivePage's visibility choice decides which one shows.
        page->setBounds (0, 0, editorDesignWidth, editorMainHeight);
        page->setTransform (main);
    }

    for (auto* widget : getMainPageWidgets())
        widget->setTransform (main);

    // resized can run from setSize in setUpWindow before the overlay exists.
    if (aboutOverlay != nullptr)
        aboutOverlay->setBounds (getLocalBounds());
}

//==============================================================================
void CorvessaAudioProcessorEditor::setActivePage (Page page)
{
    // The main page's backdrop belongs to the editor's own background.
    if ((page == Page::main) != (activePage == Page::main))
        backgroundPicture.invalidate();

    activePage = page;

    for (int i = 0; i < numPages; ++i)
        tabButtons[(size_t) i].setToggleState (i == static_cast<int> (page), juce::dontSendNotification);

    setMainPageVisible (page == Page::main);

    enginePage.setVisible (page == Page::engine);
    morphPage.setVisible (page == Page::morph);
    envPage.setVisible (page == Page::env);
    lfoPage.setVisible (page == Page::lfo);
    fxPage.setVisible (page == Page::fx);
    matrixPage.setVisible (page == Page::matrix);
    presetsPage.setVisible (page == Page::presets);

    if (page == Page::presets)
    {
        // The Presets page pulls the processor's state every time it opens.
        presetsPage.syncFromProcessor();
    }
    else if (page == Page::main)
    {
        repaint();
        // Returning to main leaves here, so an open about overlay stays up; every other page hides
        // it.
        return;
    }

    if (aboutOverlay != nullptr)
        aboutOverlay->setVisible (false);

    // Raises the button without taking keyboard focus.
    aboutButton.toFront (false);
    repaint();
}

void CorvessaAudioProcessorEditor::setMainPageVisible (bool shouldBeVisible)
{
    for (auto* widget : getMainPageWidgets())
        widget->setVisible (shouldBeVisible);
}

void CorvessaAudioProcessorEditor::showAboutOverlay()
{
    if (aboutOverlay != nullptr)
        aboutOverlay->show();
}

//==============================================================================
void CorvessaAudioProcessorEditor::timerCallback()
{
    // Polling also catches mode changes that come from outside the header buttons, such as host
    // automation.
    updatePerformanceSegmentButtons();
    updatePerformanceRestrictedGui();

    // The host restored a state (a project reopened with the window up, the
    // host's own preset menu): the bar and the Presets page show what now runs.
    if (const auto restores = audioProcessor.getHostStateRestoreCount(); restores != seenHostStateRestores)
    {
        seenHostStateRestores = restores;
        presetBar.refresh();
    }

    // Main-page controls get no modulation amounts while another page shows.
    if (activePage != Page::main)
        return;

    // The controls repaint themselves only when their amount moved.
    fluxOrb.setModulationAmount (audioProcessor.getModulationLedAmountForParameter ("halvane"));
    tideOrb.setModulationAmount (audioProcessor.getModulationLedAmountForParameter ("drift"));

    for (size_t i = 0; i < smallKnobs.size(); ++i)
        smallKnobs[i].setModulationAmount (
            audioProcessor.getModulationLedAmountForParameter (smallMacroKnobSpecs[i].parameterId));
}

void CorvessaAudioProcessorEditor::updatePerformanceSegmentButtons()
{
    const int mode = audioProcessor.getPerformanceMode();

    for (int i = 0; i < (int) performanceButtons.size(); ++i)
    {
        auto& button = performanceButtons[(size_t) i];
        button.setToggleState (i == mode, juce::dontSendNotification);
        // The alpha depends only on whether the segment is the current mode.
        button.setAlpha (getPerformanceSegmentAlpha (i == mode));
    }
}

void CorvessaAudioProcessorEditor::updatePerformanceRestrictedGui()
{
    const auto restriction = getPerformanceRestriction (audioProcessor.getPerformanceMode());

    // Enabling and fading repaint a widget when they change anything; an
    // unchanged widget is left alone.
    auto apply = [] (juce::Component& widget, bool enabled, float alpha)
    {
        widget.setEnabled (enabled);
        widget.setAlpha (alpha);
    };

    // The chorus, ensemble and dimension toggles with their knobs, plus the sparkle and glow
    // knobs, all follow effectsEnabled and effectsAlpha.
    for (auto* widget : std::initializer_list<juce::Component*>{
             &effectToggles[chorusToggle], &smallKnobs[chorusKnob], &effectToggles[ensembleToggle],
             &smallKnobs[ensembleKnob], &effectToggles[dimensionToggle], &smallKnobs[dimensionKnob],
             &smallKnobs[sparkleKnob], &smallKnobs[glowKnob]})
        apply (*widget, restriction.effectsEnabled, restriction.effectsAlpha);

    // Reverb stays enabled in every mode; only its fade follows the restriction.
    apply (effectToggles[reverbToggle], true, restriction.reverbAlpha);
    apply (smallKnobs[reverbKnob], true, restriction.reverbAlpha);
}

void CorvessaAudioProcessorEditor::installGeneratedPatch (const corvessa::PresetData& patch,
                                                          const juce::String& presetBoxText)
{
    // The new patch plays at once but stands in no preset list until saved.
    audioProcessor.applyPresetData (patch);
    presetBar.showUnlistedPatch (presetBoxText);
    presetBar.updateFavouriteButton();
    presetsPage.syncFromProcessor();
}

//==============================================================================
void CorvessaAudioProcessorEditor::paint (juce::Graphics& g)
{
    {
        // The Morph page covers its flow drawing with one opaque picture that
        // holds this background already: a tick there need not copy it twice.
        const juce::Graphics::ScopedSaveState state (g);

        // Leaves the Morph page's opaque area out of the clip, scaled for physical pixels, so the
        // background is not drawn under it.
        if (activePage == Page::morph)
            g.excludeClipRegion (
                morphPage.getOpaqueAreaInParent (g.getInternalContext().getPhysicalPixelScaleFactor()));

        // paintBackground is the renderer for the picture, which resized and setActivePage
        // invalidate.
        backgroundPicture.draw (
            g, getLocalBounds(), [this] (juce::Graphics& target) { paintBackground (target); }, true);
    }

    // Most repaints (the dial, a knob's ring) lie far from the output knob:
    // its paths and text are laid out only when some of it will show.
    if (activePage == Page::main &&
        g.clipRegionIntersects (
            getOutputKnobDrawingArea().transformedBy (getMainGuiTransform()).getSmallestIntegerContainer()))
    {
        const juce::Graphics::ScopedSaveState state (g);
        // The knob's geometry comes from outputSlider's design-space bounds, so it draws through
        // the same transform as the main widgets.
        g.addTransform (getMainGuiTransform());
        paintOutputKnob (g);
    }
}

juce::Rectangle<float> CorvessaAudioProcessorEditor::getOutputKnobDrawingArea() const
{
    // The knob with its shadow inside the slider; the readout box 10 to its
    // right and 88 wide, its caption row reaching 7 above the slider. Two
    // units spare for antialiased edges.
    const auto area = outputSlider.getBounds().toFloat();
    // With the slider at (784, 642, 52, 52), the area spans x 782 to 936 and y 633 to 696.
    return area.getUnion ({area.getRight(), area.getY() - 7.0f, 10.0f + 88.0f, area.getHeight() + 7.0f})
        .expanded (2.0f);
}

void CorvessaAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    // A solid fill, then a gradient over the same bounds; the editor is opaque, so every pixel has
    // to be painted.
    g.fillAll (juce::Colour (4, 10, 16));
    juce::ColourGradient background (juce::Colour (6, 16, 28), 0.0f, 0.0f, juce::Colour (8, 24, 28), bounds.getRight(),
                                     bounds.getBottom(), false);
    background.addColour (0.5, juce::Colour (6, 14, 22));
    g.setGradientFill (background);
    g.fillRect (bounds);

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (getGuiTransform());

        // The tab strip's panel in design coordinates, behind the tab buttons.
        const juce::Rectangle<float> strip (24.0f, 8.0f, 1132.0f, 44.0f);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRoundedRectangle (strip.translated (0.0f, 2.0f), 12.0f);
        fillRounded (g, strip, 12.0f,
                     diagonalGradient (strip, juce::Colour (11, 30, 38).withAlpha (0.82f),
                                       juce::Colour (4, 10, 17).withAlpha (0.94f),
                                       {{0.5, juce::Colour (7, 20, 29).withAlpha (0.92f)}}));
        outlineRounded (g, strip, 12.0f, 1.0f, accentCyan.withAlpha (0.12f));
        outlineRounded (g, {27.0f, 11.0f, 1126.0f, 38.0f}, 9.0f, 1.0f, juce::Colours::white.withAlpha (0.06f));
    }

    // The main page's backdrop is drawn into the cached background, which is why switching to or
    // from main invalidates it.
    if (activePage == Page::main)
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (getMainGuiTransform());
        paintMainPage (g);
    }
}

void CorvessaAudioProcessorEditor::paintMainPage (juce::Graphics& g)
{
    const auto backdrop = createMainBackdropPath();

    g.setColour (juce::Colours::black.withAlpha (0.34f));
    // The same path, shifted 7 units down and filled dark, gives the backdrop its shadow.
    g.fillPath (backdrop, juce::AffineTransform::translation (0.0f, 7.0f));

    juce::ColourGradient raised (juce::Colours::white.withAlpha (0.13f), 0.0f, 10.0f,
                                 juce::Colours::black.withAlpha (0.3f), 0.0f, 430.0f, false);
    raised.addColour (0.43, juce::Colour (20, 46, 56).withAlpha (0.52f));
    g.setGradientFill (raised);
    g.fillPath (backdrop);

    // Three strokes of the same outline: a wide dark edge first, then two thin light ones over it.
    for (const auto& [colour, width] : {std::pair<juce::Colour, float>{juce::Colours::black.withAlpha (0.34f), 6.0f},
                                        {juce::Colours::white.withAlpha (0.18f), 1.3f},
                                        {accentCyan.withAlpha (0.13f), 2.8f}})
    {
        g.setColour (colour);
        g.strokePath (backdrop, juce::PathStrokeType (width));
    }

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawLine (24.0f, 608.0f, 1156.0f, 608.0f, 1.0f);

    // Preset bar panel with the slots of its widgets.
    const int y0 = subtitleLabel.getBottom() + 11, y1 = y0 + 8;
    const juce::Rectangle<float> panel (177.0f, (float) y0, 570.0f, 46.0f);
    fillRounded (g, panel, 12.0f,
                 diagonalGradient (panel, juce::Colours::white.withAlpha (0.055f),
                                   juce::Colours::black.withAlpha (0.58f),
                                   {{0.45, juce::Colour (14, 18, 28).withAlpha (0.94f)}}));
    outlineRounded (g, {179.0f, (float) y0 + 2.0f, 566.0f, 42.0f}, 10.0f, 1.0f, juce::Colours::black.withAlpha (0.36f));
    outlineRounded (g, panel, 12.0f, 1.1f, juce::Colours::white.withAlpha (0.15f));

    // Slot outlines sit behind the bar's widgets; the second and third are captioned CATEGORY and
    // PRESET below.
    for (const auto& [x, width] :
         {std::pair<int, int>{185, 70}, {268, 108}, {386, 200}, {595, 26}, {629, 48}, {685, 48}})
        outlineRounded (g, juce::Rectangle<int> (x, y1, width, 30).toFloat(), 7.0f, 1.0f,
                        juce::Colours::white.withAlpha (0.1f));

    g.setFont (plainFont (10.0f));
    g.setColour (juce::Colours::white.withAlpha (0.46f));
    g.drawFittedText ("CATEGORY", {268, y1, 108, 11}, juce::Justification::centredLeft, 1);
    g.drawFittedText ("PRESET", {386, y1, 200, 11}, juce::Justification::centredLeft, 1);
}

void CorvessaAudioProcessorEditor::paintOutputKnob (juce::Graphics& g)
{
    const auto area = outputSlider.getBounds().toFloat();

    // A slider with no area paints nothing.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const auto v = (float) outputSlider.getValue();
    const auto c = area.getCentre();
    const float r = 0.42f * area.getWidth();

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (c.x - r, c.y - r + 3.0f, 2.0f * r, 2.0f * r);

    juce::ColourGradient body (juce::Colours::white.withAlpha (0.22f), c.x - r, c.y - r,
                               juce::Colour (7, 10, 18).withAlpha (0.98f), c.x + r, c.y + r, false);
    body.addColour (0.48, juce::Colour (28, 32, 43).withAlpha (0.92f));
    g.setGradientFill (body);
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    const float rimSide = juce::jmax (2.0f * r - 6.0f, 0.0f);
    g.setColour (juce::Colours::white.withAlpha (0.13f));
    g.drawEllipse (c.x - r + 3.0f, c.y - r + 3.0f, rimSide, rimSide, 1.0f);

    // The same 132 to 408 degree sweep as the page knobs: v = 0 points at 132°, and v = 0.5 points
    // at 270°, straight up on screen.
    const auto angle = juce::degreesToRadians (132.0f + 276.0f * v);
    const juce::Point<float> direction (std::cos (angle), std::sin (angle));
    g.setColour (juce::Colours::white.withAlpha (0.88f));
    g.drawLine ({c + direction * (0.18f * r), c + direction * (0.78f * r)}, 2.0f);

    // Readout: a level bar in a box, the caption and the dB value above it.
    const float bx = area.getRight() + 10.0f, by = area.getY() + 11.0f;
    const juce::Rectangle<float> box (bx, by, 88.0f, 22.0f);
    g.setColour (juce::Colours::black.withAlpha (0.34f));
    g.fillRoundedRectangle (box, 6.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (72, 180, 248), bx + 5.0f, by + 11.0f,
                                             juce::Colour (72, 232, 182), bx + 88.0f, by + 11.0f, false));
    // The bar's width is 78 times v, so full scale leaves 5 units free at each end of the 88-wide
    // box.
    g.fillRoundedRectangle (bx + 5.0f, by + 7.0f, 78.0f * v, 8.0f, 2.0f);
    outlineRounded (g, box, 6.0f, 1.0f, juce::Colours::white.withAlpha (0.12f));

    // The caption row sits 18 units above the box, which is 7 above the slider's top, matching
    // getOutputKnobDrawingArea.
    const int textX = juce::roundToInt (bx), textY = juce::roundToInt (by - 18.0f);
    g.setFont (plainFont (11.0f));
    g.setColour (juce::Colours::white.withAlpha (0.78f));
    g.drawText ("OUTPUT", juce::Rectangle<int> (textX, textY, 70, 14), juce::Justification::centredLeft, false);
    g.setColour (juce::Colours::white.withAlpha (0.54f));
    // The level text is right-aligned in the last 58 units of the caption row, beside "OUTPUT".
    g.drawText (formatOutputLevel (v), juce::Rectangle<int> (textX + 30, textY, 58, 14),
                juce::Justification::centredRight, false);
}
