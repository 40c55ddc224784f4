#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CorvessaAudioProcessorEditor;

namespace corvessa
{

// Where the product panel and its Close button sit inside an overlay of
// `overlayBounds` over an editor of `editorWidth` x `editorHeight`: the panel
// follows the editor's scale within 0.85..1.35 and keeps 24 pixels off every
// edge of the overlay.
struct AboutPanelLayout
{
    float scale; // the editor's scale, limited to 0.85..1.35
    juce::Rectangle<int> panel;
    juce::Rectangle<int> closeButton;
};

AboutPanelLayout getAboutPanelLayout (juce::Rectangle<int> overlayBounds, int editorWidth, int editorHeight) noexcept;

// The product panel over the whole editor, in window pixels (no design
// transform). It takes every click while shown; a click outside the panel, its
// Close button or a switch to another page hides it.
class AboutOverlay : public juce::Component
{
public:
    explicit AboutOverlay (CorvessaAudioProcessorEditor& editor);
    ~AboutOverlay() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Covers the editor and comes to the front with the focus.
    void show();

    // Hides, then brings the editor's ABOUT button back to the front.
    void hide();

private:
    AboutPanelLayout getLayout() const noexcept;

    CorvessaAudioProcessorEditor& editor;
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};

} // namespace corvessa
