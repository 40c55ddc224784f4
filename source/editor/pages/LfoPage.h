#pragma once

#include "editor/LfoPreview.h"
#include "editor/PageKnob.h"
#include "editor/pages/PageFrame.h"

#include <array>
#include <optional>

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

    // The modules and captions behind the controls and previews.
    void paintModules (juce::Graphics& g);
    void resized() override;

    // One preview panel: the shaped cycle scaled by depth, the marker at
    // `livePhase` and the caption "label / SHAPE / AMP n%".
    static void drawWaveformDisplay (juce::Graphics& g, juce::Rectangle<int> area, int shape, float phase, float smooth,
                                     float bend, float bias, float depth, float livePhase, const juce::String& label,
                                     juce::Colour colour);

    // The preview's panel, grid, curve and caption: everything but the marker.
    static void drawWaveformPanel (juce::Graphics& g, juce::Rectangle<int> area, int shape, float phase, float smooth,
                                   float bend, float bias, float depth, const juce::String& label, juce::Colour colour);

    // The live marker at `livePhase` on the unsmoothed shape.
    static void drawLiveMarker (juce::Graphics& g, juce::Rectangle<int> area, const LfoPreviewShaping& shaping,
                                float depth, float livePhase, juce::Colour colour);

    // What a tick repaints when only the marker moved: its halo at `marker`.
    static juce::Rectangle<int> getMarkerRepaintArea (juce::Point<float> marker);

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

    // What a tick repaints for preview `lfo`: its panel with the shadow.
    juce::Rectangle<int> getPreviewRepaintArea (int lfo) const;

private:
    // Everything a preview draws that can change: the knobs' shaping, the
    // depth and where the live marker sits.
    struct PreviewState
    {
        LfoPreviewShaping shaping;
        float depth = 0.0f;
        juce::Point<float> marker;
    };

    // Same curve, depth and caption (the marker may differ).
    static bool isSameShape (const PreviewState& a, const PreviewState& b) noexcept;

    PreviewState getPreviewState (int lfo) const;

    // A preview's picture without its marker, and the state it was drawn for.
    struct PreviewPanel
    {
        CachedDrawing picture;
        std::optional<PreviewState> shaping;
    };

    std::array<PageKnob, numKnobs> knobs;
    std::array<juce::ComboBox, numLfos> shapeBoxes;
    PageAttachments attachments; // after the widgets it binds

    std::array<juce::Rectangle<int>, numLfos> lfoModules;
    juce::Rectangle<int> randomModule;
    std::array<juce::Rectangle<int>, 2> curveShapingAreas;
    std::array<juce::Rectangle<int>, numLfos> displayAreas;
    std::array<juce::Rectangle<int>, 3> randomColumns;

    // The LFO phases of the last tick, which the previews' markers show, and
    // the state each preview was last repainted for.
    std::array<float, numLfos> livePhases{};
    std::array<std::optional<PreviewState>, numLfos> requestedPreviews;
    std::array<PreviewPanel, numLfos> previewPanels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPage)
};

} // namespace corvessa
