#pragma once

#include "editor/PageKnob.h"
#include "editor/pages/PageFrame.h"

#include <array>

namespace corvessa
{

// The "Lfo" tab: the three LFOs, each with its knobs, its shape box and a
// preview of one shaped cycle with a marker at the LFO's live phase, and the
// three random generators. The 30 Hz timer polls the knobs' modulation and
// repaints the page so that the markers move.
class LfoPage : public PageFrame
{
public:
    static constexpr int numLfos = 3;
    static constexpr int numKnobs = 30;

    explicit LfoPage (CorvessaAudioProcessor& processor);
    ~LfoPage() override;

    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // One preview panel: the shaped cycle scaled by depth, the marker at
    // `livePhase` and the caption "label / SHAPE / AMP n%".
    static void drawWaveformDisplay (juce::Graphics& g, juce::Rectangle<int> area, int shape, float phase, float smooth,
                                     float bend, float bias, float depth, float livePhase, const juce::String& label,
                                     juce::Colour colour);

    // The "CURVE SHAPING" caption over a knob group.
    static void drawTargetLabel (juce::Graphics& g, juce::Rectangle<int> area);

    // Knobs in the page's table order: per LFO Rate, Depth, Phase, Smooth,
    // Bend, Bias (0..17), then per random generator Rate, Depth, Smooth, Bias.
    PageKnob& getKnob (int index) { return knobs[(size_t) index]; }
    static juce::String getKnobParameterId (int index);
    juce::ComboBox& getShapeBox (int lfo) { return shapeBoxes[(size_t) lfo]; }

    juce::Rectangle<int> getLfoModuleArea (int lfo) const { return lfoModules[(size_t) lfo]; }
    juce::Rectangle<int> getRandomModuleArea() const { return randomModule; }
    juce::Rectangle<int> getCurveShapingArea (int lfo) const { return curveShapingAreas[(size_t) lfo]; }
    juce::Rectangle<int> getDisplayArea (int lfo) const { return displayAreas[(size_t) lfo]; }
    juce::Rectangle<int> getRandomColumnArea (int generator) const { return randomColumns[(size_t) generator]; }

private:
    std::array<PageKnob, numKnobs> knobs;
    std::array<juce::ComboBox, numLfos> shapeBoxes;
    PageAttachments attachments; // after the widgets it binds

    std::array<juce::Rectangle<int>, numLfos> lfoModules;
    juce::Rectangle<int> randomModule;
    std::array<juce::Rectangle<int>, 2> curveShapingAreas;
    std::array<juce::Rectangle<int>, numLfos> displayAreas;
    std::array<juce::Rectangle<int>, 3> randomColumns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPage)
};

} // namespace corvessa
