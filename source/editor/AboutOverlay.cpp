/*
 * Lays out and paints a centred panel with a Close button over the whole editor, dimming
 * everything behind it. The panel's size follows the editor's size, clamped, and is worked out
 * again from the current bounds on each call. `resized`, `paint` and `mouseUp` all use that same
 * layout, so the button, the drawing and the hit test always agree. `show` sizes the overlay to
 * the editor; `hide` hands the front back to the editor's about button.
 */
#include "editor/AboutOverlay.h"

#include "editor/ControlDrawing.h"
#include "editor/HalvaneLookAndFeel.h"
#include "editor/MainPage.h"
#include "editor/PluginEditor.h"

#include <cmath>

namespace corvessa
{

namespace
{
// Halves away from zero.
int roundAway (float value) noexcept { return (int) std::lround (value); }
} // namespace

AboutPanelLayout getAboutPanelLayout (juce::Rectangle<int> overlay, int editorWidth, int editorHeight) noexcept
{
    // The smaller of the width and height ratios to the design size, so the panel fits both ways.
    // For example, an editor at 1.5x design width and 1.2x design height gives 1.2.
    const float scale = juce::jlimit (0.85f, 1.35f,
                                      juce::jmin ((float) editorWidth / (float) editorDesignWidth,
                                                  (float) editorHeight / (float) editorDesignHeight));

    // 500 x 410 at the scale, but never more than the overlay less 24 pixels a side; the jmax
    // gives zero, not a negative size, on a tiny overlay. For example, scale 1.2 asks 600, and an
    // overlay 560 wide gives 512.
    const int pw = juce::jmin (roundAway (500.0f * scale), juce::jmax (overlay.getWidth() - 48, 0));
    const int ph = juce::jmin (roundAway (410.0f * scale), juce::jmax (overlay.getHeight() - 48, 0));
    // Integer halving: when the spare width is odd, the panel sits one pixel left of true centre.
    const int px = overlay.getX() + overlay.getWidth() / 2 - pw / 2;
    const int py = overlay.getY() + overlay.getHeight() / 2 - ph / 2;

    // Capped at the panel height so that the button's strip stays inside a panel squeezed small.
    const int footer = juce::jmin (roundAway (46.0f * scale), ph);
    const int bw = roundAway (86.0f * scale), bh = roundAway (25.0f * scale);

    // The button is centred across the panel and centred in the footer strip. At scale 1 this
    // gives 86 x 25 in a 46-pixel strip, at y = py + ph - 46 + 10.
    return {scale, {px, py, pw, ph}, {px + (pw - bw) / 2, py + ph - footer + (footer - bh) / 2, bw, bh}};
}

//==============================================================================
AboutOverlay::AboutOverlay (CorvessaAudioProcessorEditor& owner) : editor (owner)
{
    closeButton.setButtonText ("Close");
    // The destructor sets this back to null before the button goes.
    closeButton.setLookAndFeel (&halvaneButtonLookAndFeel);
    closeButton.onClick = [this] { hide(); };
    addAndMakeVisible (closeButton);
    // Takes clicks for itself and its children, so nothing reaches the editor beneath while the
    // overlay is shown.
    setInterceptsMouseClicks (true, true);
}

AboutOverlay::~AboutOverlay() { closeButton.setLookAndFeel (nullptr); }

AboutPanelLayout AboutOverlay::getLayout() const noexcept
{
    return getAboutPanelLayout (getLocalBounds(), editor.getWidth(), editor.getHeight());
}

void AboutOverlay::show()
{
    // Changing the bounds triggers `resized`, which places the Close button for the new size.
    setBounds (editor.getLocalBounds());
    setVisible (true);
    toFront (true);
}

void AboutOverlay::hide()
{
    setVisible (false);
    // Without focus, so the button does not take keyboard focus back.
    editor.aboutButton.toFront (false);
}

void AboutOverlay::resized() { closeButton.setBounds (getLayout().closeButton); }

void AboutOverlay::mouseUp (const juce::MouseEvent& event)
{
    const auto panel = getLayout().panel.toFloat();
    const auto p = event.position;

    // Half-open test: a click exactly on the right or bottom edge counts as outside and hides the
    // overlay.
    if (p.x >= panel.getX() && p.x < panel.getRight() && p.y >= panel.getY() && p.y < panel.getBottom())
        return;

    hide();
}

void AboutOverlay::paint (juce::Graphics& g)
{
    const auto panel = getLayout().panel;
    const auto area = panel.toFloat();

    g.fillAll (juce::Colours::black.withAlpha (0.68f));

    g.setColour (juce::Colours::black.withAlpha (0.42f));
    // A drop shadow: the same rounded shape shifted 8 pixels down and drawn before the panel.
    g.fillRoundedRectangle (area.translated (0.0f, 8.0f), 18.0f);

    g.setGradientFill (diagonalGradient (area, juce::Colour (12, 34, 42).withAlpha (0.96f),
                                         juce::Colour (6, 12, 20).withAlpha (0.98f),
                                         {{0.48, juce::Colour (9, 24, 32).withAlpha (0.98f)}}));
    g.fillRoundedRectangle (area, 18.0f);

    g.setColour (juce::Colour (84, 220, 236).withAlpha (0.3f));
    g.drawRoundedRectangle (area, 18.0f, 1.5f);

    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // Inset 3 pixels with radius 15, so that it runs parallel to the 18-radius outer edge.
    g.drawRoundedRectangle (juce::Rectangle<int> (panel.getX() + 3, panel.getY() + 3,
                                                  juce::jmax (panel.getWidth() - 6, 0),
                                                  juce::jmax (panel.getHeight() - 6, 0))
                                .toFloat(),
                            15.0f, 1.0f);

    // Rows cut from the top of the text area; a row gets what is left when
    // the panel is too small for it.
    auto text = juce::Rectangle<int> (panel.getX() + 24, panel.getY() + 22, juce::jmax (panel.getWidth() - 48, 0),
                                      juce::jmax (panel.getHeight() - 44, 0));

    // Each call consumes `height` pixels from `text`, so the order of the calls sets the vertical
    // order of the rows; a line too wide for its row is shortened with an ellipsis.
    auto row = [&] (int height, const juce::String& line, juce::Colour colour, float fontHeight)
    {
        const auto rowArea = text.removeFromTop (height);
        g.setColour (colour);
        g.setFont (plainFont (fontHeight));
        g.drawText (line, rowArea, juce::Justification::centred, true);
    };

    const juce::Colour body (198, 232, 238);
    row (32, "Corvessa", juce::Colour (224, 250, 255), 24.0f);
    row (22, "by Osmerin Audio", juce::Colour (168, 214, 222), 14.0f);
    // Spacing between groups, taken from the same shrinking area as the rows.
    text.removeFromTop (10);
    row (19, "Version 1.0.2", body, 13.0f);
    text.removeFromTop (10);
    row (19, "Corvessa Deep Evolving Synth", body, 13.0f);
}

} // namespace corvessa
