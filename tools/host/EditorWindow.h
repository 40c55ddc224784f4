#pragma once

#include "HostSession.h"
#include "X11Display.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

namespace corvessa::host
{

// Runs the message loop: the module's painting and timers run on it too.
void runMessages (int milliseconds);

// Readies `display` for windows of `sizes`: false, with a reason, when the
// session has no module, the X display cannot be opened or a window of one
// of the sizes would not fit its screen.
bool prepareDisplay (const HostSession& session, x11::Connection& display, const std::vector<juce::Point<int>>& sizes,
                     juce::String& error);

// The module's editor shown in a real window on the X display, worked the way
// a person works it: resized, clicked, and its pixels read back.
class EditorWindow
{
public:
    EditorWindow (juce::AudioProcessorEditor& editorToShow, x11::Connection& x);
    ~EditorWindow();

    // Resizes the window; the editor may adjust the size to its limits and
    // aspect ratio. Returns the size it settled on.
    juce::Point<int> resize (juce::Point<int> size);

    // A click at `position`, after which the pointer rests above the tab strip,
    // so that no control stays under it with its hover highlight.
    void click (juce::Point<int> position);

    bool capture (std::vector<std::uint32_t>& pixels);

    // After a click that shows another page: the module paints on its own
    // timers, which a busy machine can hold back past the click's wait, so
    // this waits (up to a few seconds) until the window differs from
    // `before`, then a little longer for the page to finish painting.
    void waitForChangeFrom (const std::vector<std::uint32_t>& before);

private:
    unsigned long nativeWindow() const;

    juce::AudioProcessorEditor& editor;
    x11::Connection& display;
};

} // namespace corvessa::host
