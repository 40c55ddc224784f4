#pragma once

#include "editor/CachedDrawing.h"
#include "editor/EnvelopeGraphMaths.h"
#include "editor/EnvelopeGraphTelemetry.h"
#include "editor/PointerGesture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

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

    // Takes the voices' envelope telemetry, which the dots show from then on,
    // and repaints when the picture changed since the last repaint it asked
    // for: a dot moved, faded, came or went, or the curve took new values.
    void refreshVoices();

    DragTarget getHoverTarget() const noexcept { return hoverTarget; }
    DragTarget getDragTarget() const noexcept { return dragTarget; }
    const juce::String& getTitle() const noexcept { return title; }

private:
    // One sounding voice's dot as it is drawn.
    struct VoiceDot
    {
        int index = 0;
        juce::Point<float> point;
        float strength = 0.0f;
        int note = 0;

        bool operator== (const VoiceDot& other) const noexcept
        {
            return index == other.index && point == other.point && strength == other.strength && note == other.note;
        }
    };

    // Everything the telemetry and the parameters change in the picture.
    struct Picture
    {
        juce::Rectangle<float> bounds;
        float attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
        std::vector<VoiceDot> dots;

        bool operator== (const Picture& other) const noexcept;
        bool operator!= (const Picture& other) const noexcept { return !(*this == other); }
    };

    // What the still part of the drawing (panel, grid, curve and handles)
    // follows: the voices' dots move over it.
    struct CurveLook
    {
        juce::Rectangle<float> bounds;
        float attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
        DragTarget hover = DragTarget::none, drag = DragTarget::none;

        bool operator== (const CurveLook& other) const noexcept;
        bool operator!= (const CurveLook& other) const noexcept { return !(*this == other); }
    };

    std::vector<VoiceDot> getVoiceDots (const GraphGeometry& geometry) const;
    Picture getPicture() const;

    // The pixels a dot covers, with its glow.
    static juce::Rectangle<int> getDotArea (const VoiceDot& dot);

    void updateCursorForTarget (DragTarget target);
    void updateDraggedParameter (juce::Point<float> position);
    void paintCurve (juce::Graphics& g, const GraphGeometry& geometry) const;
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
    EnvelopeGraphVoices voices{}; // as of the last refreshVoices
    std::optional<Picture> requestedPicture;
    std::optional<CurveLook> curveLook; // what curvePicture shows
    CachedDrawing curvePicture;
    CachedDrawing titlePicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeGraph)
};

} // namespace corvessa
