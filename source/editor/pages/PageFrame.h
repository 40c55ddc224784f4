#pragma once

#include "editor/CachedDrawing.h"
#include "editor/PageKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

class CorvessaAudioProcessor;

namespace corvessa
{

// One knob of a page's knob table: caption, accent colour, readout and the
// parameter it is bound to.
struct PageKnobSpec
{
    const char* label;
    juce::uint8 red, green, blue;
    PageKnob::ValueStyle style;
    const char* parameterId;
};

// Owns a page's parameter attachments, in three lists (sliders, buttons, combo
// boxes). A page declares it after the widgets it binds, so that it is
// destroyed before them; `clear` empties the lists in reverse order.
class PageAttachments
{
public:
    explicit PageAttachments (juce::AudioProcessorValueTreeState& tree);
    ~PageAttachments();

    void attach (PageKnob& knob, const juce::String& parameterId);
    void attach (juce::Slider& slider, const juce::String& parameterId);
    void attach (juce::Button& button, const juce::String& parameterId);
    void attach (juce::ComboBox& box, const juce::String& parameterId);

    // Destroys the combo-box, then the button, then the slider attachments; a
    // slider still held first ends the gesture its attachment began.
    void clear();

    bool isEmpty() const noexcept;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    juce::AudioProcessorValueTreeState& tree;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::pair<juce::Slider*, juce::RangedAudioParameter*>> attachedSliders;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<ComboBoxAttachment>> comboAttachments;

    JUCE_DECLARE_NON_COPYABLE (PageAttachments)
};

// What every sub-page shares: the processor, the framed modules painted behind
// the controls, the combo and toggle styling, the raw parameter reads and the
// live modulation indicators. A page derives from it, implements
// `timerCallback` (returning at once unless `isShowing()`), and begins its
// destructor with `closePage (attachments)`.
//
// Construction order of a page: its widgets, setOpaque (false), configure
// (combos, toggles, labels), addAndMakeVisible in declaration order, then the
// attachments (knobs, toggles, combos), the first status update and the timer.
class PageFrame : public juce::Component, public juce::Timer
{
public:
    explicit PageFrame (CorvessaAudioProcessor& processor);
    ~PageFrame() override;

    // A framed module: shadow, gradient body, outline, title and underline. Every
    // alpha is scaled by `alpha` (limited to 0..1); an empty area draws nothing.
    static void drawModule (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                            juce::Colour colour, float alpha = 1.0f);

    // The same module with the header shared between the title (left half) and
    // a subtitle (right half).
    static void drawModule (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                            const juce::String& subtitle, juce::Colour colour);

    // The caption in a 15-unit strip ending 2 units above `combo`; `alpha`
    // (limited to 0..1) scales its 0.94.
    static void drawComboLabel (juce::Graphics& g, const juce::Component& combo, const juce::String& caption,
                                float alpha = 1.0f);

    // The faint veil every page paints first.
    static void paintPageBackground (juce::Graphics& g, juce::Rectangle<int> bounds);

protected:
    // Fills the box with `items` (ids 1..n) and gives it the pages' colours and
    // popup look-and-feel.
    void configureComboBox (juce::ComboBox& box, const juce::StringArray& items);

    // A button with the pages' colours and the face named by `componentId`.
    void styleButton (juce::Button& button, const juce::String& componentId);

    // A toggling button: text, face, click-to-toggle.
    void configureToggleButton (juce::Button& button, const juce::String& text,
                                const juce::String& componentId = "effect-toggle");

    // Polls the processor's modulation amount for `parameterId` and hands it to
    // the knob, which repaints only when it moved by the threshold.
    void updateModulationIndicator (PageKnob& knob, const juce::String& parameterId);

    // The parameter's raw value, or `fallback` when there is no such parameter.
    float readRawParameter (const juce::String& parameterId, float fallback) const;

    // Paints the page's still drawing (the veil, modules, captions) from its
    // cached picture, rendering it with `paintStill` when the picture is out
    // of date: after `invalidateStillLayer` or a change of size or scale.
    void drawStillLayer (juce::Graphics& g, const CachedDrawing::DrawFunction& paintStill);
    void invalidateStillLayer() noexcept { stillLayer.invalidate(); }

    // First step of every page destructor: stops the timer, destroys the
    // attachments while their widgets still exist, and releases the
    // look-and-feels set by `configureComboBox` and `styleButton`.
    void closePage (PageAttachments& attachments);

    CorvessaAudioProcessor& processor;

private:
    std::vector<juce::Component::SafePointer<juce::Component>> styledWidgets;
    CachedDrawing stillLayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageFrame)
};

} // namespace corvessa
