#pragma once

#include "editor/AboutOverlay.h"
#include "editor/CachedDrawing.h"
#include "editor/MacroControls.h"
#include "editor/MainPage.h"
#include "editor/PageKnob.h"
#include "editor/PresetBar.h"
#include "editor/VisionCore.h"
#include "editor/pages/EnginePage.h"
#include "editor/pages/EnvPage.h"
#include "editor/pages/FxPage.h"
#include "editor/pages/LfoPage.h"
#include "editor/pages/MatrixPage.h"
#include "editor/pages/MorphPage.h"
#include "editor/pages/PresetsPage.h"
#include "processor/PresetData.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class CorvessaAudioProcessor;

//==============================================================================
// The plug-in's window: a fixed design of 1180 x 772 units, scaled uniformly
// and centred in whatever size the host gives it. A strip of eight page tabs
// sits on top; below it the main space shows either the main macro page (orbs,
// morph-mode dial, small knobs, effect toggles, performance modes, preset bar)
// or one of the seven pages. The editor never listens to the processor: the
// attachments follow the parameters and a 20 Hz timer polls the rest.
class CorvessaAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    using PageKnob = corvessa::PageKnob;
    using MacroOrb = corvessa::MacroOrb;
    using SmallMacroKnob = corvessa::SmallMacroKnob;
    using VisionCore = corvessa::VisionCore;
    using AboutOverlay = corvessa::AboutOverlay;
    using EnginePage = corvessa::EnginePage;
    using MorphPage = corvessa::MorphPage;
    using EnvPage = corvessa::EnvPage;
    using LfoPage = corvessa::LfoPage;
    using FxPage = corvessa::FxPage;
    using MatrixPage = corvessa::MatrixPage;
    using PresetsPage = corvessa::PresetsPage;

    // The tabs, in strip order.
    enum class Page
    {
        main = 0,
        engine,
        morph,
        env,
        lfo,
        fx,
        matrix,
        presets
    };
    static constexpr int numPages = 8;

    explicit CorvessaAudioProcessorEditor (CorvessaAudioProcessor& processor);
    ~CorvessaAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    //==============================================================================
    // Pages
    void setActivePage (Page page);
    Page getActivePage() const noexcept { return activePage; }

    // Shows or hides every main-page and header widget (not the tabs, not the pages).
    void setMainPageVisible (bool shouldBeVisible);

    //==============================================================================
    // Scaling, recomputed from the current size on every call: the scale, the
    // design rectangle centred in the window, the design transform (tabs and
    // their strip) and the main transform (everything below the strip).
    float getGuiScale() const;
    juce::Rectangle<float> getGuiContentBounds() const;
    juce::AffineTransform getGuiTransform() const;
    juce::AffineTransform getMainGuiTransform() const;

    //==============================================================================
    // Performance mode: the segment buttons show the mode, and the saver modes
    // grey out the effects they switch off.
    void updatePerformanceSegmentButtons();
    void updatePerformanceRestrictedGui();

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    friend class corvessa::AboutOverlay; // hides itself behind the ABOUT button
    friend struct EditorTestAccess;      // editor tests reach the widgets through this

    // Construction, stage by stage, in this order.
    void setUpWindow();
    void setUpLabels();
    void setUpTabs();
    void setUpButtonLooks();   // texts and the common styling of every text button
    void setUpButtonActions(); // faces, toggling and handlers of the header and main-page buttons
    void setUpOutputSlider();
    void addChildren(); // bottom to top, the About overlay last and hidden
    void attachControls();

    void styleButton (juce::Button& button);
    void showAboutOverlay();
    void installGeneratedPatch (const corvessa::PresetData& patch, const juce::String& presetBoxText);

    // The main page's and header's widgets, bottom to top: shown and hidden
    // together, all in main space.
    std::vector<juce::Component*> getMainPageWidgets();

    // The buttons and boxes that wear a module-wide look-and-feel.
    std::vector<juce::Component*> getStyledWidgets();
    void paintBackground (juce::Graphics& g);
    void paintMainPage (juce::Graphics& g);
    void paintOutputKnob (juce::Graphics& g);

    // Where paintOutputKnob draws, in main space.
    juce::Rectangle<float> getOutputKnobDrawingArea() const;

    // The processor, as the pages and preset actions need it (the base class
    // keeps its own reference as a plain audio processor).
    CorvessaAudioProcessor& audioProcessor;

    MacroOrb fluxOrb;
    MacroOrb tideOrb;
    VisionCore visionCore;

    EnginePage enginePage;
    MorphPage morphPage;
    EnvPage envPage;
    LfoPage lfoPage;
    FxPage fxPage;
    MatrixPage matrixPage;
    PresetsPage presetsPage;

    std::array<SmallMacroKnob, corvessa::numSmallMacroKnobs> smallKnobs;

    juce::Label titleLabel;
    juce::Label subtitleLabel;

    Page activePage = Page::main;
    int seenHostStateRestores = 0; // the processor's restore count the preset bar last showed

    std::array<juce::TextButton, numPages> tabButtons;

    corvessa::ValueCarrierSlider outputSlider;

    juce::TextButton aboutButton;

    // Preset bar: stepping, category and preset boxes, favourite star, save and
    // load; the Presets page works through it too.
    corvessa::PresetBar presetBar;

    juce::TextButton inspireButton;
    juce::TextButton modeSwitchButton;
    juce::TextButton evolveButton;

    juce::Label performanceLabel;
    std::array<juce::TextButton, corvessa::numPerformanceModes> performanceButtons;
    std::array<juce::TextButton, corvessa::numEffectToggles> effectToggles;

    std::unique_ptr<SliderAttachment> fluxAttachment;
    std::unique_ptr<SliderAttachment> tideAttachment;
    std::unique_ptr<SliderAttachment> visionCoreAttachment;
    std::unique_ptr<SliderAttachment> outputAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> knobAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;

    std::unique_ptr<AboutOverlay> aboutOverlay;

    // The save or load dialog in flight, if any.
    std::shared_ptr<juce::FileChooser> fileChooser;

    // Everything the editor paints but the output knob: drawn again only on a
    // resize or when the main page comes or goes.
    corvessa::CachedDrawing backgroundPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvessaAudioProcessorEditor)
};
