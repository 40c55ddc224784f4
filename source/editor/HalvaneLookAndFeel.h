#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvessa
{

// The faces a styled button can wear, chosen by its component identifier.
enum class ButtonFace
{
    plain,          // any other identifier, the empty one included
    tab,            // "tab-button": page tabs and performance segments
    modeSwitch,     // "mode-switch": the two-halves engine switch
    effectToggle,   // "effect-toggle": on/off toggles with an indicator lamp
    primaryAction,  // "primary-action"
    secondaryAction // "secondary-action"
};

// Whole, case-sensitive match of the style keys.
ButtonFace getButtonFace (const juce::String& componentId) noexcept;

// Draws every styled button of the editor and the pages. Everything it does
// not override keeps the framework's version-4 drawing.
class HalvaneButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};

// Draws the popup lists of every combo box; the boxes themselves keep the
// framework's drawing with their owners' colours.
class HalvaneComboLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
};

// One instance of each serves every editor of the module and outlives them all.
// A component never owns them: whoever sets one on a child resets the child's
// look-and-feel to none in its own destructor.
extern HalvaneButtonLookAndFeel halvaneButtonLookAndFeel;
extern HalvaneComboLookAndFeel halvaneComboLookAndFeel;

} // namespace corvessa
