/*
 * Works the editor's native window through the X connection: shows it at the top-left corner,
 * resizes it, clicks it and reads its pixels. After each step it runs the message loop for a fixed
 * time, so the editor's own painting and timers can catch up. Every step reaches the window
 * through the editor's peer, which exists only while the constructor's addToDesktop is in effect.
 */
#include "EditorWindow.h"

namespace corvessa::host
{

namespace
{
// A neutral spot for the pointer between pictures (above the tab strip).
juce::Point<int> restingPointer() { return {1, 1}; }
} // namespace

void runMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

bool prepareDisplay (const HostSession& session, x11::Connection& display, const std::vector<juce::Point<int>>& sizes,
                     juce::String& error)
{
    if (!session.isLoaded())
    {
        error = "no module loaded";
        return false;
    }

    if (!display.isOpen())
    {
        error = "cannot open the X display (is DISPLAY set? run under xvfb-run -a)";
        return false;
    }

    x11::ignoreErrors();

    for (const auto size : sizes)
    {
        if (size.x > display.getScreenWidth() || size.y > display.getScreenHeight())
        {
            error = "a " + juce::String (size.x) + "x" + juce::String (size.y) + " window does not fit the " +
                    juce::String (display.getScreenWidth()) + "x" + juce::String (display.getScreenHeight()) +
                    " X screen (give the server a larger one, e.g. xvfb-run -a -s \"-screen 0 2560x1600x24\")";
            return false;
        }
    }

    return true;
}

EditorWindow::EditorWindow (juce::AudioProcessorEditor& editorToShow, x11::Connection& x)
    : editor (editorToShow), display (x)
{
    // addToDesktop creates the peer that nativeWindow reads; before it, nativeWindow would return
    // 0.
    editor.addToDesktop (0);
    editor.setTopLeftPosition (0, 0);
    // Done before the window is made visible, so its contents are kept from the first paint on.
    display.keepContents (nativeWindow());
    editor.setVisible (true);
    runMessages (600);
}

EditorWindow::~EditorWindow()
{
    if (editor.isOnDesktop())
        editor.removeFromDesktop();
}

juce::Point<int> EditorWindow::resize (juce::Point<int> size)
{
    editor.setSize (size.x, size.y);
    runMessages (400);
    return {editor.getWidth(), editor.getHeight()};
}

void EditorWindow::click (juce::Point<int> position)
{
    const auto window = nativeWindow();
    display.click (window, position.x, position.y);
    // The pointer moves away straight after the click, before the message loop runs and the page
    // repaints.
    display.moveMouse (window, restingPointer().x, restingPointer().y);
    display.sync();
    runMessages (400);
}

bool EditorWindow::capture (std::vector<std::uint32_t>& pixels)
{
    display.sync();
    runMessages (100);
    return display.capture (nativeWindow(), editor.getWidth(), editor.getHeight(), pixels);
}

void EditorWindow::waitForChangeFrom (const std::vector<std::uint32_t>& before)
{
    std::vector<std::uint32_t> now;

    // Each capture first runs the message loop for 100 ms, so 50 attempts wait about five seconds
    // at most. A failed capture also ends the wait.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (!capture (now) || now != before)
            break;
    }

    runMessages (300);
}

unsigned long EditorWindow::nativeWindow() const
{
    auto* peer = editor.getPeer();
    // 0 when the editor has no peer, that is, when it is not on the desktop.
    return peer != nullptr ? (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0ul;
}

} // namespace corvessa::host
