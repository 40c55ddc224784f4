/*
 * Paints the editor's buttons and popup menus through two look-and-feel objects, with one shared
 * instance of each. A button's component ID picks its face, and both drawButtonBackground and
 * drawButtonText branch on that face, so the text layout matches the shape painted beneath it.
 * Each face is built from fills and rings layered back to front. Toggle, hover and press states
 * change only colours, opacities and a few sizes. Popup rows mark items whose text begins with a
 * star as favourites.
 */
#include "editor/HalvaneLookAndFeel.h"

#include "editor/ControlDrawing.h"

namespace corvessa
{

// One shared instance of each look and feel, at namespace scope, for components to use.
HalvaneButtonLookAndFeel halvaneButtonLookAndFeel;
HalvaneComboLookAndFeel halvaneComboLookAndFeel;

ButtonFace getButtonFace (const juce::String& componentId) noexcept
{
    // The matches are exact and case-sensitive; any other ID, including an empty one, gives the
    // plain face.
    if (componentId == "tab-button")
        return ButtonFace::tab;
    if (componentId == "mode-switch")
        return ButtonFace::modeSwitch;
    if (componentId == "effect-toggle")
        return ButtonFace::effectToggle;
    if (componentId == "primary-action")
        return ButtonFace::primaryAction;
    if (componentId == "secondary-action")
        return ButtonFace::secondaryAction;
    return ButtonFace::plain;
}

namespace
{
const juce::Colour black (0xff000000);
const juce::Colour white (0xffffffff);

// Solid and gradient overloads of the same rounded fill, so the face painters can layer either
// kind through one name.
void fill (juce::Graphics& g, juce::Rectangle<float> area, float radius, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRoundedRectangle (area, radius);
}

void fill (juce::Graphics& g, juce::Rectangle<float> area, float radius, const juce::ColourGradient& gradient)
{
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (area, radius);
}

void ring (juce::Graphics& g, juce::Rectangle<float> area, float radius, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRoundedRectangle (area, radius, thickness);
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (squareAround (centre, diameter / 2.0f));
}

// Layers go back to front: a shadow shifted 2 down that shows only below the body, glow rings when
// on, the gradient body, its border, and last a 2-high underline inset 10 from each side on the
// selected tab.
void drawTabFace (juce::Graphics& g, juce::Rectangle<float> b, bool on, bool over, bool down)
{
    const juce::Colour accent (84, 224, 236);
    fill (g, b.translated (0.0f, 2.0f), 9.0f, black.withAlpha (0.34f));

    if (on)
    {
        ring (g, b.reduced (0.4f), 9.0f, 2.4f, accent.withAlpha (down ? 0.2f : 0.3f));
        ring (g, b.reduced (2.2f), 7.5f, 1.4f, accent.withAlpha (0.12f));
    }

    // The body's top-left colour carries the state: the accent when on (dimmer while pressed),
    // else faint white that brightens on hover.
    const auto start = on ? accent.withAlpha (down ? 0.18f : 0.26f) : white.withAlpha (over ? 0.08f : 0.04f);
    fill (g, b, 9.0f,
          diagonalGradient (b, start, black.withAlpha (0.62f),
                            {{0.42, juce::Colour (12, 30, 38).withAlpha (on ? 0.96f : 0.88f)},
                             {0.78, juce::Colour (6, 15, 23).withAlpha (0.96f)}}));

    ring (g, b.reduced (0.5f), 9.0f, 1.0f, on ? accent.withAlpha (0.58f) : white.withAlpha (over ? 0.24f : 0.12f));

    if (on)
        fill (g, {b.getX() + 10.0f, b.getBottom() - 3.0f, juce::jmax (b.getWidth() - 20.0f, 0.0f), 2.0f}, 1.0f,
              accent.withAlpha (0.92f));
}

// The toggle state picks the side: off lights the left well in blue and on lights the right well
// in green, matching the two labels that drawButtonText writes over them.
void drawModeSwitchFace (juce::Graphics& g, juce::Rectangle<float> b, bool on, bool down)
{
    const juce::Colour leftColour (62, 202, 245), rightColour (106, 232, 168);
    const auto active = on ? rightColour : leftColour;

    // The glow rings go down before the shadow and body, which cover their inner parts and leave
    // only a halo at the edge.
    ring (g, b.reduced (0.2f), 11.0f, 3.2f, active.withAlpha (down ? 0.18f : 0.24f));
    ring (g, b.reduced (2.0f), 10.0f, 2.0f, active.withAlpha (down ? 0.1f : 0.14f));
    fill (g, b.translated (0.0f, 2.0f), 11.0f, black.withAlpha (0.36f));
    fill (g, b, 11.0f,
          diagonalGradient (b, active.withAlpha (down ? 0.12f : 0.18f), black.withAlpha (0.62f),
                            {{0.35, juce::Colour (12, 34, 40).withAlpha (0.96f)},
                             {0.72, juce::Colour (8, 22, 30).withAlpha (0.96f)}}));

    // Two wells with a one-unit gap between them; the pill sits in the active one.
    const float wellsWidth = juce::jmax (b.getWidth() - 16.0f, 0.0f);
    const float half = wellsWidth / 2.0f;
    const float height = juce::jmax (b.getHeight() - 10.0f, 0.0f);
    const float top = b.getY() + 5.0f;
    // Each well gives up at most one unit on the side facing the other. Example: width 120 gives
    // wells 104 wide in halves of 52, a left well 51 wide at x + 8 and a right well 51 wide at x +
    // 61.
    const float leftGap = juce::jmin (half, 1.0f), rightGap = juce::jmin (wellsWidth - half, 1.0f);
    const juce::Rectangle<float> leftWell (b.getX() + 8.0f, top, half - leftGap, height);
    const juce::Rectangle<float> rightWell (b.getX() + 8.0f + half + rightGap, top, (wellsWidth - half) - rightGap,
                                            height);

    fill (g, leftWell, 8.5f,
          diagonalGradient (leftWell, leftColour.withAlpha (0.22f), juce::Colour (10, 24, 34).withAlpha (0.88f),
                            {{0.58, juce::Colour (8, 20, 30).withAlpha (0.92f)}}));
    fill (g, rightWell, 8.5f,
          diagonalGradient (rightWell, rightColour.withAlpha (0.18f), juce::Colour (12, 30, 24).withAlpha (0.88f),
                            {{0.58, juce::Colour (10, 24, 22).withAlpha (0.92f)}}));

    // The pill fills the active well less one unit on each side, over a glow 1.5 wider and 1
    // taller.
    const auto& well = on ? rightWell : leftWell;
    const juce::Rectangle<float> pill (well.getX() + 1.0f, top, juce::jmax (well.getWidth() - 2.0f, 0.0f), height);
    fill (g, pill.expanded (1.5f, 1.0f), 9.0f, active.withAlpha (on ? 0.3f : 0.26f));
    fill (g, pill, 8.0f,
          diagonalGradient (pill, active.withAlpha (on ? 0.5f : 0.42f), juce::Colour (18, 22, 32).withAlpha (0.92f),
                            {{0.65, active.withAlpha (on ? 0.18f : 0.14f)}}));

    // The borders come last, so they stay on top of the wells and the pill.
    ring (g, b.reduced (0.5f), 11.0f, 1.0f, white.withAlpha (0.16f));
    ring (g, b.reduced (2.0f), 9.0f, 1.0f, black.withAlpha (0.34f));
    ring (g, pill.reduced (0.5f), 8.0f, 1.0f, active.withAlpha (0.72f));
}

void drawActionFace (juce::Graphics& g, juce::Rectangle<float> b, ButtonFace face, bool on, bool over, bool down)
{
    // Plain and effect-toggle faces are neither primary nor secondary, so they take the white
    // branch below.
    const bool primary = face == ButtonFace::primaryAction;
    const bool secondary = face == ButtonFace::secondaryAction;
    const auto accent = primary ? juce::Colour (56, 218, 238) : juce::Colour (92, 232, 182);

    fill (g, b.translated (0.0f, 2.0f), 9.0f, black.withAlpha (0.34f));

    if (primary || secondary)
    {
        // o scales the whole glow: primary is stronger than secondary, and pressing dims both.
        const float o = primary ? (down ? 0.24f : 0.3f) : (down ? 0.16f : 0.2f);
        ring (g, b.reduced (1.0f), 9.0f, primary ? 3.0f : 2.2f, accent.withAlpha (o));
        ring (g, b.reduced (2.6f), 8.0f, primary ? 2.0f : 1.5f, accent.withAlpha (0.55f * o));
        fill (g, b.reduced (primary ? 4.0f : 4.8f), 6.6f, accent.withAlpha (0.28f * o));

        const float startAlpha = primary ? (down ? 0.24f : 0.34f) : (down ? 0.16f : 0.22f);
        fill (g, b, 9.0f,
              diagonalGradient (b, accent.withAlpha (startAlpha), black.withAlpha (0.58f),
                                {{0.18, accent.withAlpha (primary ? 0.18f : 0.1f)},
                                 {0.42, juce::Colour (18, 22, 31).withAlpha (0.92f)}}));
        ring (g, b.reduced (0.5f), 9.0f, 1.1f,
              accent.withAlpha (primary ? (over ? 0.78f : 0.54f) : (over ? 0.48f : 0.34f)));
    }
    else
    {
        fill (g, b, 9.0f,
              diagonalGradient (b, white.withAlpha (down ? 0.055f : 0.085f), black.withAlpha (0.58f),
                                {{0.42, juce::Colour (18, 22, 31).withAlpha (0.92f)}}));
        ring (g, b.reduced (0.5f), 9.0f, 1.1f, white.withAlpha (over ? 0.3f : 0.18f));
    }

    ring (g, b.reduced (2.0f), 7.0f, 1.0f, black.withAlpha (0.34f));

    if (face == ButtonFace::effectToggle)
    {
        // The effect toggle gets a lamp 16 in from the right edge and centred vertically: a dark
        // socket, a halo that grows from 12 to 18 when on, a core, and a small rim.
        const juce::Point<float> lamp (b.getRight() - 16.0f, b.getCentreY());
        const auto lampColour = on ? juce::Colour (64, 236, 214) : juce::Colour (30, 74, 70);
        fillDisc (g, lamp, 14.0f, black.withAlpha (0.48f));
        fillDisc (g, lamp, on ? 18.0f : 12.0f, lampColour.withAlpha (on ? 0.42f : 0.16f));
        fillDisc (g, lamp, 8.0f, lampColour.withAlpha (on ? 0.96f : 0.5f));
        g.setColour (white.withAlpha (on ? 0.55f : 0.16f));
        g.drawEllipse (squareAround (lamp, 3.3f), 1.0f);
    }
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float fontHeight,
               juce::Colour colour)
{
    g.setFont (plainFont (fontHeight));
    g.setColour (colour);
    // One centred line; drawFittedText shrinks or shortens the text to fit the area.
    g.drawFittedText (text, area, juce::Justification::centred, 1);
}
} // namespace

void HalvaneButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                     bool over, bool down)
{
    const auto b = button.getLocalBounds().toFloat().reduced (0.8f);
    const bool on = button.getToggleState();
    const auto face = getButtonFace (button.getComponentID());

    if (face == ButtonFace::tab)
        drawTabFace (g, b, on, over, down);
    else if (face == ButtonFace::modeSwitch)
        drawModeSwitchFace (g, b, on, down);
    else
        drawActionFace (g, b, face, on, over, down);
}

void HalvaneButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool over, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    const bool on = button.getToggleState();
    const auto face = getButtonFace (button.getComponentID());

    if (face == ButtonFace::tab)
    {
        // Tab text is inset 10 on each side and is drawn slightly larger when the tab is on.
        drawText (g, button.getButtonText(), {10, 0, juce::jmax (w - 20, 0), h}, on ? 13.4f : 12.8f,
                  on ? juce::Colour (184, 244, 250).withAlpha (0.96f) : white.withAlpha (over ? 0.78f : 0.52f));
        return;
    }

    if (face == ButtonFace::modeSwitch)
    {
        // The switch names its two engines; the button's own text is not shown.
        const int wells = juce::jmax (w - 16, 0);
        // The labels use the same split as the wells in drawModeSwitchFace: 8 in from the left,
        // width − 16 shared in halves, with the right label taking any odd unit. The toggle state
        // brightens one label and dims the other.
        const int textHeight = juce::jmax (h - 4, 0);
        drawText (g, "CORVESSA", {8, 2, wells / 2, textHeight}, 10.8f,
                  juce::Colour (156, 238, 232).withAlpha (on ? 0.52f : 0.92f));
        drawText (g, "CLASSIC", {8 + wells / 2, 2, wells - wells / 2, textHeight}, 10.8f,
                  juce::Colour (176, 226, 150).withAlpha (on ? 0.92f : 0.52f));
        return;
    }

    // Example: a 100-wide effect toggle has margin 18, room 64 and 18 kept for the lamp, which
    // leaves 46 for text. A 30-wide button has margin 4, room 22 and a 16-high font.
    const int margin = w >= 61 ? 18 : 4;
    const int room = juce::jmax (w - 2 * margin, 0);
    // The jmin keeps the text width from going negative when the room is under 18.
    const int lampRoom = face == ButtonFace::effectToggle ? juce::jmin (18, room) : 0;

    juce::Colour colour = white.withAlpha (over ? 0.92f : 0.76f);

    // Primary and secondary actions get tinted text; the other faces stay white and brighten on
    // hover.
    if (face == ButtonFace::primaryAction)
        colour = juce::Colour (206, 245, 255).withAlpha (over ? 0.98f : 0.9f);
    else if (face == ButtonFace::secondaryAction)
        colour = juce::Colour (208, 252, 234).withAlpha (over ? 0.92f : 0.82f);

    // Narrow icon buttons get the larger glyph.
    drawText (g, button.getButtonText(), {margin, 0, room - lampRoom, h}, w >= 37 ? 13.0f : 16.0f, colour);
}

//==============================================================================
void HalvaneComboLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // A vertical gradient from top to bottom with a middle stop at 0.45, then a 1-unit border
    // around the whole menu.
    juce::ColourGradient gradient (juce::Colour (10, 24, 36).withAlpha (0.98f), 0.0f, 0.0f,
                                   juce::Colour (5, 12, 20).withAlpha (0.98f), 0.0f, (float) height, false);
    gradient.addColour (0.45, juce::Colour (8, 20, 30).withAlpha (0.98f));
    g.setGradientFill (gradient);
    g.fillRect (0, 0, width, height);

    g.setColour (white.withAlpha (0.1f));
    g.drawRect (0, 0, width, height, 1);
}

void HalvaneComboLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                 bool isActive, bool isHighlighted, bool, bool,
                                                 const juce::String& text, const juce::String&, const juce::Drawable*,
                                                 const juce::Colour* textColour)
{
    const float x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(),
                h = (float) area.getHeight();

    if (isSeparator)
    {
        // A separator is a thin line at mid-height, 10 in from each side.
        g.setColour (white.withAlpha (0.1f));
        g.drawLine (x + 10.0f, y + h / 2.0f, x + 10.0f + juce::jmax (w - 20.0f, 0.0f), y + h / 2.0f, 1.0f);
        return;
    }

    // Favourites are listed with a leading black star.
    const bool favourite = text.startsWithChar ((juce::juce_wchar) 0x2605);
    const juce::Colour favouriteColour (84, 236, 192), normalColour (182, 226, 236);
    // The row is inset 4 left and right and 1 top and bottom. The highlight and the favourite tint
    // fill only this row, which leaves gaps between items.
    const juce::Rectangle<float> row (x + 4.0f, y + 1.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));

    if (isHighlighted)
        fill (
            g, row, 7.0f,
            diagonalGradient (row, white.withAlpha (favourite ? 0.16f : 0.1f), black.withAlpha (0.08f),
                              {{0.45, (favourite ? favouriteColour : juce::Colour (94, 210, 244)).withAlpha (0.14f)}}));
    else if (favourite)
        fill (g, row, 7.0f, favouriteColour.withAlpha (0.08f));

    // A colour passed by the caller wins over the favourite and normal colours. An inactive item
    // is dimmed to 0.35 even when highlighted. Otherwise a highlight brightens the colour, and
    // favourites get near-full opacity.
    const auto base = textColour != nullptr ? *textColour : (favourite ? favouriteColour : normalColour);
    juce::Colour colour = base.withAlpha (0.82f);

    if (!isActive)
        colour = base.withAlpha (0.35f);
    else if (isHighlighted)
        colour = base.brighter (0.18f);
    else if (favourite)
        colour = base.withAlpha (0.96f);

    g.setFont (getPopupMenuFont());
    g.setColour (colour);
    // The text is inset 12 on each side and drawn left-aligned on one line.
    g.drawFittedText (
        text, {area.getX() + 12, area.getY(), juce::jmax (area.getWidth() - 24, 0), juce::jmax (area.getHeight(), 0)},
        juce::Justification::centredLeft, 1);
}

// drawPopupMenuItem draws item text in this same font.
juce::Font HalvaneComboLookAndFeel::getPopupMenuFont() { return plainFont (13.0f); }

} // namespace corvessa
