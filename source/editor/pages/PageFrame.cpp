/*
 * Gives editor pages their shared base and the parameter bindings they hold. PageAttachments owns
 * the slider, button and combo box attachments to the processor's parameter tree. It also keeps
 * each slider with its parameter, so a drag still in progress can be ended when the bindings go.
 * PageFrame styles widgets with the shared look-and-feels and remembers them, so closePage can
 * detach them after stopping the timer and clearing the attachments. It also draws the page's
 * still layer through a cache and the rounded module frames and captions that pages paint behind
 * their controls.
 */
#include "editor/pages/PageFrame.h"

#include "editor/ControlDrawing.h"
#include "editor/HalvaneLookAndFeel.h"
#include "editor/PointerGesture.h"
#include "editor/RawParameter.h"
#include "processor/PluginProcessor.h"

namespace corvessa
{

//==============================================================================
PageAttachments::PageAttachments (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree) {}

// Clearing here ends a held gesture even when closePage was never called.
PageAttachments::~PageAttachments() { clear(); }

void PageAttachments::attach (PageKnob& knob, const juce::String& parameterId)
{
    // The knob's text is refreshed after the attachment has loaded the parameter's value into the
    // slider.
    attach (knob.getSlider(), parameterId);
    knob.refreshValueText();
}

void PageAttachments::attach (juce::Slider& slider, const juce::String& parameterId)
{
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (tree, parameterId, slider));
    // The slider and its parameter are kept so clear can end a drag still in progress.
    attachedSliders.emplace_back (&slider, tree.getParameter (parameterId));
}

void PageAttachments::attach (juce::Button& button, const juce::String& parameterId)
{
    buttonAttachments.push_back (std::make_unique<ButtonAttachment> (tree, parameterId, button));
}

void PageAttachments::attach (juce::ComboBox& box, const juce::String& parameterId)
{
    comboAttachments.push_back (std::make_unique<ComboBoxAttachment> (tree, parameterId, box));
}

void PageAttachments::clear()
{
    // Combo and button bindings go first; held slider gestures are ended while their attachments
    // still exist, and only then are the slider lists emptied.
    comboAttachments.clear();
    buttonAttachments.clear();

    // A page closed while a knob is held (the host shutting the window mid-drag).
    for (const auto& [slider, parameter] : attachedSliders)
        endGestureOfHeldSlider (*slider, parameter);

    attachedSliders.clear();
    sliderAttachments.clear();
}

bool PageAttachments::isEmpty() const noexcept
{
    // attachedSliders is not checked because it grows and empties together with sliderAttachments.
    return sliderAttachments.empty() && buttonAttachments.empty() && comboAttachments.empty();
}

//==============================================================================
PageFrame::PageFrame (CorvessaAudioProcessor& owner) : processor (owner) {}

PageFrame::~PageFrame() { stopTimer(); }

void PageFrame::closePage (PageAttachments& attachments)
{
    // The timer stops first so no tick reads controls or parameters while their bindings are being
    // torn down.
    stopTimer();
    attachments.clear();

    // Each styled widget goes back to the default look-and-feel before the list is dropped, so
    // none keeps a pointer to the shared look-and-feels.
    for (auto& widget : styledWidgets)
        if (widget != nullptr)
            widget->setLookAndFeel (nullptr);

    styledWidgets.clear();
}

void PageFrame::configureComboBox (juce::ComboBox& box, const juce::StringArray& items)
{
    // Clearing without notification keeps the refill from firing change callbacks; item IDs start
    // at 1 because a JUCE combo box reserves 0 for no selection.
    box.clear (juce::dontSendNotification);
    box.addItemList (items, 1);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::white.withAlpha (0.1f));
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (0.78f));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white.withAlpha (0.62f));
    box.setJustificationType (juce::Justification::centred);
    box.setLookAndFeel (&halvaneComboLookAndFeel);
    // Remembered so closePage can detach the look-and-feel.
    styledWidgets.emplace_back (&box);
}

void PageFrame::styleButton (juce::Button& button, const juce::String& componentId)
{
    button.setComponentID (componentId);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black.withAlpha (0.2f));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.78f));
    button.setLookAndFeel (&halvaneButtonLookAndFeel);
    styledWidgets.emplace_back (&button);
}

void PageFrame::configureToggleButton (juce::Button& button, const juce::String& text, const juce::String& componentId)
{
    button.setButtonText (text);
    styleButton (button, componentId);
    // Clicking flips the toggle state, which is what a ButtonAttachment forwards to its parameter.
    button.setClickingTogglesState (true);
}

void PageFrame::updateModulationIndicator (PageKnob& knob, const juce::String& parameterId)
{
    // The amount comes from the processor for this parameter ID, so each knob shows the modulation
    // of its own parameter.
    knob.setModulationAmount (processor.getModulationLedAmountForParameter (parameterId));
}

void PageFrame::drawStillLayer (juce::Graphics& g, const CachedDrawing::DrawFunction& paintStill)
{
    // The cached still layer always covers the page's whole local bounds, whatever area is being
    // painted.
    stillLayer.draw (g, getLocalBounds(), paintStill);
}

float PageFrame::readRawParameter (const juce::String& parameterId, float fallback) const
{
    return corvessa::readRawParameter (processor.apvts, parameterId, fallback);
}

//==============================================================================
void PageFrame::paintPageBackground (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (juce::Colours::black.withAlpha (0.08f));
    g.fillRect (bounds);
}

namespace
{
void drawModuleFrame (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                      const juce::String* subtitle, juce::Colour colour, float alpha)
{
    // An empty or inverted area draws nothing.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    const float a = juce::jlimit (0.0f, 1.0f, alpha);
    // A half-pixel inset with one pixel less width and height puts thin strokes on pixel centres;
    // area (0, 0, 100, 60) gives r = (0.5, 0.5, 99, 59).
    const juce::Rectangle<float> r ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                    (float) juce::jmax (area.getWidth() - 1, 0),
                                    (float) juce::jmax (area.getHeight() - 1, 0));

    // The shadow is 3 px lower and is drawn before the body, so only its lower edge shows.
    g.setColour (juce::Colours::black.withAlpha (0.3f * a));
    g.fillRoundedRectangle (r.translated (0.0f, 3.0f), 12.0f);

    // Every alpha in the frame is scaled by a, so alpha 0 draws a fully transparent frame.
    g.setGradientFill (diagonalGradient (r, colour.withAlpha (0.1f * a), juce::Colour (5, 12, 20).withAlpha (0.94f * a),
                                         {{0.42, juce::Colour (12, 28, 36).withAlpha (0.9f * a)},
                                          {0.78, juce::Colour (7, 17, 25).withAlpha (0.94f * a)}}));
    g.fillRoundedRectangle (r, 12.0f);

    g.setColour (colour.withAlpha (0.28f * a));
    g.drawRoundedRectangle ({r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                             juce::jmax (r.getHeight() - 1.0f, 0.0f)},
                            12.0f, 1.2f);

    g.setColour (juce::Colours::white.withAlpha (0.06f * a));
    // The inner line is inset 2 px with radius 10, so it runs parallel to the 12 px outer corner.
    g.drawRoundedRectangle ({r.getX() + 2.0f, r.getY() + 2.0f, juce::jmax (r.getWidth() - 4.0f, 0.0f),
                             juce::jmax (r.getHeight() - 4.0f, 0.0f)},
                            10.0f, 1.0f);

    const int titleWidth = juce::jmax (area.getWidth() - 24, 0);
    // The header is 24 px tall, or the whole area if shorter, and inset 12 px on each side; a 300
    // px wide area gives titleWidth 276.
    const juce::Rectangle<int> header (area.getX() + 12, area.getY(), titleWidth, juce::jmin (area.getHeight(), 24));

    g.setFont (plainFont (11.6f));
    g.setColour (colour.brighter (0.18f).withAlpha (0.86f * a));

    if (subtitle == nullptr)
    {
        g.drawFittedText (title, header, juce::Justification::centredLeft, 1);
    }
    else
    {
        // The title takes the left half and the subtitle the rest, right-aligned; 276 px gives 138
        // px to each.
        const int titlePart = titleWidth / 2;
        g.drawFittedText (title, header.withWidth (titlePart), juce::Justification::centredLeft, 1);
        g.setFont (plainFont (10.2f));
        g.setColour (juce::Colours::white.withAlpha (0.66f * a));
        g.drawFittedText (*subtitle, header.withTrimmedLeft (titlePart), juce::Justification::centredRight, 1);
    }

    g.setColour (colour.withAlpha (0.18f * a));
    // The separator sits at 25 px, just below the 24 px header.
    g.fillRect (juce::Rectangle<float> (r.getX() + 12.0f, r.getY() + 25.0f, r.getWidth() - 24.0f, 1.0f));
}
} // namespace

void PageFrame::drawModule (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                            juce::Colour colour, float alpha)
{
    // Only this overload takes an alpha; the subtitle overload always draws at full alpha.
    drawModuleFrame (g, area, title, nullptr, colour, alpha);
}

void PageFrame::drawModule (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                            const juce::String& subtitle, juce::Colour colour)
{
    drawModuleFrame (g, area, title, &subtitle, colour, 1.0f);
}

void PageFrame::drawComboLabel (juce::Graphics& g, const juce::Component& combo, const juce::String& caption,
                                float alpha)
{
    g.setFont (plainFont (11.2f));
    g.setColour (juce::Colours::white.withAlpha (0.94f * juce::jlimit (0.0f, 1.0f, alpha)));
    // The caption is 15 px tall, ends 2 px above the combo box and is as wide as it.
    g.drawFittedText (caption, {combo.getX(), combo.getY() - 17, combo.getWidth(), 15}, juce::Justification::centred,
                      1);
}

} // namespace corvessa
