#pragma once

#include "editor/ControlDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvessa
{

// The labelled rotary knob of the sub-pages: a caption above, a drawn knob with
// its value arc and live modulation arc, and a formatted readout below. Pages
// bind `getSlider()` to a parameter with a slider attachment and feed the
// modulation amount from their timers.
class PageKnob : public juce::Component
{
public:
    // How the readout is written; the numeric values are part of the pages' tables.
    // The fixed underlying type lets any number stand in a table: styles this
    // build does not know read as decimals.
    enum ValueStyle : int
    {
        percent = 0,
        semitones = 1,
        cents = 2,
        frequency = 3,
        time = 4,
        integer = 5,
        rate = 6,
        reverbType = 7,
        delayType = 8,
        bipolarPercent = 9,
        decimal = 10
    };

    PageKnob (const juce::String& name, juce::Colour accent, ValueStyle style);
    ~PageKnob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The knob draws its arcs and pointer fainter while disabled.
    void enablementChanged() override;

    juce::Slider& getSlider() noexcept { return slider; }
    const juce::Slider& getSlider() const noexcept { return slider; }

    // Compact: a square knob centred in the area between the labels.
    void setCompactLayout (bool compact);

    // Stores the amount (limited to -1..1) and repaints when it moved by the
    // modulation threshold; smaller moves are ignored.
    void setModulationAmount (float amount);
    float getModulationAmount() const noexcept { return modulationAmount; }

    juce::String formatValue (double value) const;
    static juce::String formatValue (ValueStyle style, double value);

    // The value readout, as shown below the knob.
    juce::String getValueText() const { return valueLabel.getText(); }

    // Sets the readout from the slider's value. An attachment that finds the
    // slider already at the parameter's value sends no change, so the one that
    // binds the knob calls this.
    void refreshValueText();

private:
    juce::String name;
    juce::Colour accent;
    ValueStyle valueStyle;
    ValueCarrierSlider slider;
    juce::Label nameLabel;
    juce::Label valueLabel;
    bool compactLayout = false;
    float modulationAmount = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageKnob)
};

} // namespace corvessa
