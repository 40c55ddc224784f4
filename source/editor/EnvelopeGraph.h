#pragma once

#include "editor/EnvelopeGraphMaths.h"
#include "editor/PointerGesture.h"

#include <juce_audio_processors/juce_audio_processors.h>

class CorvessaAudioProcessor;

namespace corvessa
{

// One ADSR envelope drawn from its four parameters (attack, decay and release
// in seconds, sustain 0..1). Its corners and segments can be dragged to change
// those parameters, each drag one change gesture, and every sounding voice
// rides on the curve as a coloured dot at the point its envelope has reached.
class EnvelopeGraph : public juce::Component
{
public:
    // Which envelope level of each voice the dots follow.
    enum Source : int
    {
        amp = 0,
        filter = 1,
        morph = 2
    };

    using DragTarget = EnvelopeDragTarget;
    using GraphGeometry = EnvelopeGraphGeometry;

    EnvelopeGraph (CorvessaAudioProcessor& processor, const juce::String& title, juce::Colour colour, Source source,
                   const char* attackParameterId, const char* decayParameterId, const char* sustainParameterId,
                   const char* releaseParameterId);
    ~EnvelopeGraph() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    static float timeWeight (float seconds) noexcept { return envelopeTimeWeight (seconds); }
    static float secondsFromTimeWeight (float weight) noexcept { return secondsFromEnvelopeTimeWeight (weight); }

    // The curve laid out for the current bounds and parameter values.
    GraphGeometry createGeometry() const;

    DragTarget findDragTarget (juce::Point<float> position, const GraphGeometry& geometry) const;

    // The tree's parameter behind a target, or nullptr (no target, no
    // identifier, or an identifier the tree does not know).
    juce::RangedAudioParameter* getParameterForTarget (DragTarget target) const;

    // The parameter's raw value, or `fallback` when the tree has no such parameter.
    float getParameterValue (const char* parameterId, float fallback) const;

    DragTarget getHoverTarget() const noexcept { return hoverTarget; }
    DragTarget getDragTarget() const noexcept { return dragTarget; }
    const juce::String& getTitle() const noexcept { return title; }

private:
    void updateCursorForTarget (DragTarget target);
    void updateDraggedParameter (juce::Point<float> position);
    void paintHandles (juce::Graphics& g, const GraphGeometry& geometry) const;
    void paintVoices (juce::Graphics& g, const GraphGeometry& geometry) const;

    CorvessaAudioProcessor& processor;
    juce::String title;
    juce::Colour colour;
    Source source;
    const char* attackParameterId;
    const char* decayParameterId;
    const char* sustainParameterId;
    const char* releaseParameterId;
    DragTarget hoverTarget = DragTarget::none;
    DragTarget dragTarget = DragTarget::none;
    juce::RangedAudioParameter* draggedParameter = nullptr;
    PointerGesture gesture; // held while draggedParameter is set
    GraphGeometry dragStartGeometry;
    juce::Point<float> dragStartPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeGraph)
};

} // namespace corvessa
