#pragma once

#include "editor/pages/PageFrame.h"

#include <array>

namespace corvessa
{

// The "Engine" tab: the voice's sound sources and filter (two oscillators,
// pulse width, noise, unison and voice settings, the three morph engines, the
// filter chain), the switch between the three-engine morph path and the
// classic dual-oscillator path, and a button that steps through the four
// performance modes. In classic mode the controls that only the morph path
// uses are disabled and their modules drawn faded.
class EnginePage : public PageFrame
{
public:
    explicit EnginePage (CorvessaAudioProcessor& processor);
    ~EnginePage() override;

    void paint (juce::Graphics& g) override;

    // The modules, captions and notices behind the controls.
    void paintModules (juce::Graphics& g);
    void resized() override;
    void timerCallback() override;

    // Follows the classic switch and the performance mode: status text, the
    // performance button and which controls take input.
    void updateModeDependentVisibility();

    // The framed modules, in the order their areas are kept.
    enum Module
    {
        architecture,
        oscillator1,
        oscillator2,
        oscillatorMix,
        noise,
        engine1,
        engine2,
        engine3,
        voiceAndUnison,
        filterChain,
        numModules
    };
    juce::Rectangle<int> getModuleArea (Module module) const noexcept { return moduleAreas[(size_t) module]; }

    static constexpr int numKnobs = 23;
    static constexpr int numComboBoxes = 11;

    // The control bound to `parameterId` (knob, combo box or toggle), or
    // nullptr when the page has none.
    juce::Component* findControl (const juce::String& parameterId);

    juce::TextButton& getPerformanceButton() noexcept { return performanceButton; }
    juce::String getStatusText() const { return statusLabel.getText(); }
    const juce::Label& getStatusLabel() const noexcept { return statusLabel; }
    bool isClassicModeShown() const noexcept { return classicModeShown; }

private:
    void cyclePerformanceMode();
    void drawClassicNotice (juce::Graphics& g, juce::Rectangle<int> engineArea);

    bool classicModeShown = false;

    juce::OwnedArray<PageKnob> knobs;
    std::array<juce::ComboBox, numComboBoxes> comboBoxes;
    juce::TextButton pathSwitch, performanceButton, pwmButton, randomPhaseButton, bypassButton;
    juce::Label statusLabel;

    PageAttachments attachments; // after the widgets it binds, so destroyed before them

    std::array<juce::Rectangle<int>, numModules> moduleAreas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnginePage)
};

} // namespace corvessa
