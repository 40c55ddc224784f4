#pragma once

#include "editor/pages/PageFrame.h"

namespace corvessa
{

// A page not built yet: the page veil and one framed, empty module with the
// page's name, so that the editor can switch to it. Each page class replaces
// its shell with the real page (a PageFrame of its own) when it is built.
class PageShell : public PageFrame
{
public:
    PageShell (CorvessaAudioProcessor& owner, const juce::String& pageTitle);

    void paint (juce::Graphics& g) override;
    void timerCallback() override {}

private:
    juce::String title;
};

} // namespace corvessa
