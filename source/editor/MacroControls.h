#pragma once

#include "editor/ControlDrawing.h"
#include "editor/ControlMaths.h"
#include "editor/PointerGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace corvessa
{

// A large macro control of the main page, turned by pointing: the value follows
// the angle of the mouse around the orb's centre. Its slider only carries the
// value for the parameter attachment; it draws nothing and takes no mouse events.
class MacroOrb : public juce::Component
{
public:
    MacroOrb (const juce::String& name, juce::Colour accent);
    ~MacroOrb() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getSlider() noexcept { return slider; }

    // The parameter the slider is attached to: pointing at the orb writes it
    // inside the host's change gesture.
    void setGestureParameter (juce::RangedAudioParameter* parameter) noexcept { gestureParameter = parameter; }

    void setModulationAmount (float amount);
    float getModulationAmount() const noexcept { return modulationAmount; }

    // Where the orb is drawn, from the slider's bounds.
    struct Geometry
    {
        juce::Point<float> centre;
        float coreRadius;       // k
        float tickInnerRadius;  // k + 36
        float tickOuterRadius;  // k + 48
        float tickMiddleRadius; // k + 42
    };
    Geometry getGeometry() const noexcept;

    // The square around everything the orb draws.
    juce::Rectangle<int> getDrawnArea() const;

private:
    juce::Point<float> getPointerOffset (juce::Point<float> position) const;
    void setValueFromPointer (std::optional<double> value);
    void drawName (juce::Graphics& g, juce::Point<float> centre, float innerDiameter) const;

    juce::String name;
    juce::Colour accent;
    ValueCarrierSlider slider;
    float modulationAmount = 0.0f;
    juce::RangedAudioParameter* gestureParameter = nullptr;
    PointerGesture gesture;
    PointedDrag pointing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroOrb)
};

// A small rotary macro knob of the main page: a full-circle scale from the
// bottom, dragged through its slider, with a caption above.
class SmallMacroKnob : public juce::Component
{
public:
    SmallMacroKnob (const juce::String& name, juce::Colour accent);
    ~SmallMacroKnob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getSlider() noexcept { return slider; }

    void setModulationAmount (float amount);
    float getModulationAmount() const noexcept { return modulationAmount; }

private:
    juce::String name;
    juce::Colour accent;
    ValueCarrierSlider slider;
    juce::Label nameLabel;
    float modulationAmount = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallMacroKnob)
};

} // namespace corvessa
