/*
 * Paints a placeholder page: the shared veil over its whole area and one empty framed module,
 * inset 24 units, titled with the page's name.
 */
#include "editor/pages/PageShell.h"

namespace corvessa
{

PageShell::PageShell (CorvessaAudioProcessor& owner, const juce::String& pageTitle)
    : PageFrame (owner), title (pageTitle)
{
    setOpaque (false);
}

void PageShell::paint (juce::Graphics& g)
{
    paintPageBackground (g, getLocalBounds());
    drawModule (g, getLocalBounds().reduced (24), title, juce::Colour (84, 224, 236));
}

} // namespace corvessa
