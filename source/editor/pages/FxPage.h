#pragma once

#include "editor/pages/FxPageRules.h"
#include "editor/pages/PageFrame.h"

#include <array>
#include <memory>

namespace corvessa
{

// The "Fx" tab: six framed modules (chorus, ensemble, dimension, delay,
// reverb, sparkle and glow), each with an on/off toggle in its header and a
// grid of knobs showing live modulation. In the saver performance modes the
// effects that the engine does not run are greyed out.
class FxPage : public PageFrame
{
public:
    explicit FxPage (CorvessaAudioProcessor& processor);
    ~FxPage() override;

    void paint (juce::Graphics& g) override;

    // The module panels behind the controls.
    void paintModules (juce::Graphics& g);
    void resized() override;
    void timerCallback() override;

    // Enables, disables and dims every control for the current performance
    // mode. The timer calls it while the page is showing; the editor calls it
    // when the mode changes.
    void updatePerformanceModeRestrictions();

    // This page's own module panel: a brighter title across the whole header,
    // a subtitle at its right end, and no underline.
    static void drawModule (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                            const juce::String& subtitle, juce::Colour colour);

    // Knob i is row i of getFxKnobSpecs(); toggle i belongs to module i.
    PageKnob& getKnob (int index) noexcept { return *knobs[(size_t) index]; }
    juce::TextButton& getToggle (int index) noexcept { return toggles[(size_t) index]; }

private:
    std::array<std::unique_ptr<PageKnob>, numFxKnobs> knobs;
    std::array<juce::TextButton, numFxEffects> toggles;
    PageAttachments attachments; // after the widgets it binds
    std::array<juce::Rectangle<int>, numFxEffects> moduleAreas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPage)
};

} // namespace corvessa
