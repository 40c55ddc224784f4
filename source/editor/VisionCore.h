#pragma once

#include "editor/CachedDrawing.h"
#include "editor/ControlDrawing.h"
#include "editor/ControlMaths.h"
#include "editor/PointerGesture.h"
#include "editor/RadialGradientFill.h"
#include "editor/VisionPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace corvessa
{

// The morph-mode dial, the main page's animated centrepiece: a swirling core
// coloured by the sound's macro and effect settings, ringed by the eight morph
// modes. Pointing at a mark selects its mode; the slider carries the selection
// for the `morphMode` attachment. A 30 Hz timer turns the swirl while shown.
class VisionCore : public juce::Component, public juce::Timer
{
public:
    // `parameters` is the plug-in's parameter tree: the dial reads the palette's
    // settings from it and selects the morph mode in it.
    explicit VisionCore (juce::AudioProcessorValueTreeState& parameters);
    ~VisionCore() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    static juce::String getModeName (int index);
    static juce::Colour getModeColour (int index);

    juce::Slider& getSlider() noexcept { return slider; }

    // The selected mode from the slider, 0..7.
    int getSelectedMode() const;
    juce::String getModeLabelText() const { return modeLabel.getText(); }
    juce::Label& getModeLabel() noexcept { return modeLabel; }

    // Where the mode label's text lies, in the label's coordinates: all that
    // its picture shows.
    juce::Rectangle<int> getModeNameArea() const;
    float getAnimationPhase() const noexcept { return animationPhase; }

    void updateModeLabel();

    // A press at `position`: selects the mode pointed at. Drags from there
    // follow the pointer and stop at the first and last mode.
    void updateValueFromMouse (juce::Point<float> position);

    // What a tick repaints: the halo's square, where everything that moves lies.
    juce::Rectangle<int> getAnimatedArea() const;

    // Where the marks, their names and the needle lie: all that the marks'
    // picture covers.
    juce::RectangleList<int> getModeMarkAreas() const;

    // The mode marks, their names and the needle: the part of the drawing
    // that changes only with the selected mode.
    void paintModeMarks (juce::Graphics& g) const;

    // How many times the marks' picture was made anew: only a new mode or
    // size makes it again, never the animation.
    int getModeMarksRenderCount() const noexcept { return modeMarks.getRenderCount(); }

    // Centre and core radius from the component's size.
    juce::Point<float> getDialCentre() const noexcept;
    float getCoreRadius() const noexcept;

private:
    void selectModeAt (std::optional<double> scalePosition);

    // A rounded stroke along the arc from `fromDegrees` to `toDegrees`, by the
    // framework's convention (clockwise from 12 o'clock).
    void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromDegrees, float toDegrees,
                    float thickness, juce::Colour colour);

    juce::AudioProcessorValueTreeState& parameters;
    VisionPaletteReader paletteSettings;
    float animationPhase = 0.0f;
    ValueCarrierSlider slider;
    juce::Label captionLabel;
    juce::Label modeLabel;
    PointerGesture gesture; // while a pointer presses the dial
    PointedDrag pointing;
    CachedDrawing modeMarks;
    // The mark areas for the size and mode they were worked out for.
    mutable juce::RectangleList<int> markAreas;
    mutable juce::Rectangle<int> markAreasSize;
    mutable int markAreasMode = -1;
    // The body's and the heart's gradients cover most of the dial and change on
    // every tick: their colours are worked out four pixels at a time.
    RadialGradientFill bodyFill, heartFill;
    juce::Path arcPath, arcStroke; // the swirl's arcs, one after the other

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisionCore)
};

} // namespace corvessa
