#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace corvessa
{

// The host's change gesture of a control that writes its parameter itself
// while a pointer presses it, so that the host records a drag as one touch
// and lets go of its automation meanwhile. The pointer that pressed first owns
// the drag: others (further fingers on a touch screen) are ignored until it is
// lifted. A press from the pointer that holds the gesture (its release was
// lost, say to another window) goes on with it, or moves it to the parameter
// now pressed. A control removed mid-drag still closes the gesture.
class PointerGesture
{
public:
    PointerGesture() = default;
    ~PointerGesture() { end(); }

    // Begins the gesture for this pointer; false when another pointer holds one.
    bool begin (const juce::MouseEvent& event, juce::RangedAudioParameter* parameter)
    {
        if (isHeld())
        {
            if (!isFrom (event))
                return false;
            if (parameter == heldParameter)
                return true;
            end();
        }

        held = true;
        sourceIndex = event.source.getIndex();
        heldParameter = parameter;
        if (heldParameter != nullptr)
            heldParameter->beginChangeGesture();
        return true;
    }

    bool isHeld() const noexcept { return held; }

    // Whether this event comes from the pointer that holds the gesture.
    bool isFrom (const juce::MouseEvent& event) const noexcept
    {
        return held && event.source.getIndex() == sourceIndex;
    }

    void end()
    {
        if (!held)
            return;

        held = false;
        if (auto* parameter = std::exchange (heldParameter, nullptr))
            parameter->endChangeGesture();
    }

private:
    bool held = false;
    int sourceIndex = -1;
    juce::RangedAudioParameter* heldParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PointerGesture)
};

// Ends the gesture a slider's parameter attachment began while the slider is
// still held. Called just before the attachment goes (the window closed
// mid-drag): the slider's own drag end would then reach nobody, and the host
// would keep the parameter touched.
inline void endGestureOfHeldSlider (const juce::Slider& slider, juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr && slider.getThumbBeingDragged() >= 0)
        parameter->endChangeGesture();
}

} // namespace corvessa
