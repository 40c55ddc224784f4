#pragma once

#include "editor/pages/MorphPageFlow.h"
#include "editor/pages/PageFrame.h"

#include <array>
#include <optional>
#include <utility>

namespace corvessa
{

// The "Morph" tab: the morph architecture (morph mode, the infinite and
// breathe switches, the aura character), the three hidden sound layers (aura,
// harmonic glow, air texture) and the internal motion, with a line describing
// the selected morph mode and "MORPH FLOW", an animated drawing of the
// current settings that the 30 Hz timer moves on while the page is shown.
class MorphPage : public PageFrame
{
public:
    explicit MorphPage (CorvessaAudioProcessor& processor);
    ~MorphPage() override;

    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;

    // The modules and captions behind the controls and the flow drawing.
    void paintModules (juce::Graphics& g);
    void resized() override;
    void timerCallback() override;

    // The status line (only when the morph mode changed) and the toggle texts.
    void updateArchitectureStatus();

    // The framed modules, in the order their areas are kept.
    enum Module
    {
        architecture,
        auraLayer,
        harmonicGlow,
        airTexture,
        internalMotion,
        numModules
    };
    juce::Rectangle<int> getModuleArea (Module module) const noexcept { return moduleAreas[(size_t) module]; }

    static constexpr int numKnobs = 11;

    // The control bound to `parameterId` (knob, combo box or toggle), or
    // nullptr when the page has none.
    juce::Component* findControl (const juce::String& parameterId);

    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    float getFlowPhase() const noexcept { return flowPhase; }
    juce::Rectangle<int> getFlowDisplayArea() const noexcept { return flowArea; }

    // What a tick repaints: the flow drawing with its shadow.
    juce::Rectangle<int> getFlowRepaintArea() const;

    // Where, in the parent's coordinates, this page's paint covers every
    // pixel with a picture that already holds what the parent paints there,
    // when the parent is drawn at `parentPixelScale` screen pixels a unit:
    // the parent need not paint there first. Empty when there is no such area.
    juce::Rectangle<int> getOpaqueAreaInParent (float parentPixelScale) const;

    // The flow drawing over `area`, from the current parameters and phase.
    void drawFlowDisplay (juce::Graphics& g, juce::Rectangle<int> area) const;

    // How many times the still picture under the flow drawing was made anew:
    // the animation alone leaves it as it is.
    int getFlowBackdropRenderCount() const noexcept { return flowBackdrop.getRenderCount(); }

private:
    FlowSettings readFlowSettings() const;

    // Notes the aura amount and morph motion the panel shows; true (and the
    // panel's picture out of date) when they changed.
    bool updateFlowPanelSettings (const FlowSettings& s) const;

    // The panel's picture, made anew when the aura amount or the morph
    // motion it shows changed.
    void drawFlowPanelPicture (juce::Graphics& g, juce::Rectangle<int> area, const FlowSettings& s) const;

    // What moves: rings, waves, the centre orb, particles, and the caption
    // the waves pass under.
    void drawFlowAnimation (juce::Graphics& g, juce::Rectangle<int> area, const FlowSettings& s) const;

    // What the editor paints behind this page, drawn in the page's coordinates.
    void paintBeneath (juce::Graphics& g);

    // The flow display's panel: shadow, gradient body and outlines.
    static void drawFlowPanel (juce::Graphics& g, juce::Rectangle<float> r, const FlowSettings& s);

    float flowPhase = 0.0f;
    int lastModeIndex = -1;

    juce::OwnedArray<PageKnob> knobs;
    juce::ComboBox morphModeBox, auraCharacterBox;
    juce::TextButton infiniteButton, breatheButton;
    juce::Label statusLabel;

    PageAttachments attachments; // after the widgets it binds, so destroyed before them

    std::array<juce::Rectangle<int>, numModules> moduleAreas;
    juce::Rectangle<int> flowArea;

    // The flow panel's picture and the aura amount and morph motion it shows.
    mutable CachedDrawing flowPanel;
    mutable std::optional<std::pair<float, float>> flowPanelSettings;
    mutable CachedDrawing flowCaption;
    mutable juce::Path wavePath, waveStroke;

    // Everything still under the flow drawing (the editor's background, this
    // page's still layer, the panel) flattened into one picture, so that a
    // tick copies one picture instead of blending three.
    CachedDrawing flowBackdrop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorphPage)
};

} // namespace corvessa
