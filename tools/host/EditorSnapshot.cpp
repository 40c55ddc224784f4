#include "EditorSnapshot.h"

#include "X11Display.h"

#include <algorithm>

namespace corvessa::host
{

namespace
{
// The editor's design: 1180 x 772 units scaled by s = min(W / 1180, H / 772)
// and centred in the window.
constexpr float designWidth = 1180.0f, designHeight = 772.0f;

juce::Point<int> designToWindow (juce::Point<int> windowSize, juce::Point<float> design)
{
    const float s = std::min ((float) windowSize.x / designWidth, (float) windowSize.y / designHeight);
    const float left = (float) windowSize.x / 2.0f - designWidth * s / 2.0f;
    const float top = (float) windowSize.y / 2.0f - designHeight * s / 2.0f;
    return {juce::roundToInt (left + design.x * s), juce::roundToInt (top + design.y * s)};
}

// Runs the message loop: the module's painting and timers run on it too.
void runMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// A neutral spot for the pointer between pictures (above the tab strip), so
// that no control is pictured with its hover highlight.
juce::Point<int> restingPointer() { return {1, 1}; }

bool isUniform (const std::vector<std::uint32_t>& pixels)
{
    return std::all_of (pixels.begin(), pixels.end(), [&] (std::uint32_t p) { return p == pixels.front(); });
}

bool writePng (const std::vector<std::uint32_t>& pixels, int width, int height, const juce::File& file,
               juce::String& error)
{
    juce::Image image (juce::Image::ARGB, width, height, false);

    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                data.setPixelColour (x, y, juce::Colour (pixels[(size_t) y * (size_t) width + (size_t) x]));
    }

    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}

class SnapshotWindow
{
public:
    SnapshotWindow (juce::AudioProcessorEditor& editorToShow, x11::Connection& x) : editor (editorToShow), display (x)
    {
        editor.addToDesktop (0);
        editor.setTopLeftPosition (0, 0);
        display.keepContents (nativeWindow());
        editor.setVisible (true);
        runMessages (600);
    }

    ~SnapshotWindow()
    {
        if (editor.isOnDesktop())
            editor.removeFromDesktop();
    }

    juce::Point<int> resize (juce::Point<int> size)
    {
        editor.setSize (size.x, size.y);
        runMessages (400);
        return {editor.getWidth(), editor.getHeight()};
    }

    void click (juce::Point<int> position)
    {
        const auto window = nativeWindow();
        display.click (window, position.x, position.y);
        display.moveMouse (window, restingPointer().x, restingPointer().y);
        display.sync();
        runMessages (400);
    }

    bool capture (std::vector<std::uint32_t>& pixels)
    {
        display.sync();
        runMessages (100);
        return display.capture (nativeWindow(), editor.getWidth(), editor.getHeight(), pixels);
    }

    // After a click that shows another page: the module paints on its own
    // timers, which a busy machine can hold back past the click's wait, so
    // this waits (up to a few seconds) until the window differs from
    // `before`, then a little longer for the page to finish painting.
    void waitForChangeFrom (const std::vector<std::uint32_t>& before)
    {
        std::vector<std::uint32_t> now;

        for (int attempt = 0; attempt < 50; ++attempt)
        {
            if (!capture (now) || now != before)
                break;
        }

        runMessages (300);
    }

private:
    unsigned long nativeWindow() const
    {
        auto* peer = editor.getPeer();
        return peer != nullptr ? (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())
                               : 0ul;
    }

    juce::AudioProcessorEditor& editor;
    x11::Connection& display;
};
} // namespace

const juce::StringArray& getEditorPageNames()
{
    static const juce::StringArray names{"main", "engine", "morph", "env", "lfo", "fx", "matrix", "presets"};
    return names;
}

juce::Point<int> getEditorTabCentre (juce::Point<int> windowSize, int index)
{
    // Tab i: (41 + 138 i, 15, 132, 30) in design units.
    return designToWindow (windowSize, {107.0f + 138.0f * (float) index, 30.0f});
}

juce::Point<int> getEditorAboutButtonCentre (juce::Point<int> windowSize)
{
    // (1074, 9, 76, 25) below the 52-unit tab strip.
    return designToWindow (windowSize, {1112.0f, 52.0f + 21.5f});
}

bool snapshotEditor (HostSession& session, const EditorSnapshotSettings& settings,
                     std::vector<EditorSnapshot>& snapshots, juce::String& error)
{
    if (!session.isLoaded())
    {
        error = "no module loaded";
        return false;
    }

    x11::Connection display;

    if (!display.isOpen())
    {
        error = "cannot open the X display (is DISPLAY set? run under xvfb-run -a)";
        return false;
    }

    x11::ignoreErrors();

    for (const auto size : settings.sizes)
    {
        if (size.x > display.getScreenWidth() || size.y > display.getScreenHeight())
        {
            error = "a " + juce::String (size.x) + "x" + juce::String (size.y) + " window does not fit the " +
                    juce::String (display.getScreenWidth()) + "x" + juce::String (display.getScreenHeight()) +
                    " X screen (give the server a larger one, e.g. xvfb-run -a -s \"-screen 0 2560x1600x24\")";
            return false;
        }
    }

    if (!settings.outputFolder.createDirectory())
    {
        error = "cannot create " + settings.outputFolder.getFullPathName();
        return false;
    }

    auto* editor = session.openEditor();

    if (editor == nullptr)
    {
        error = "the module has no editor";
        return false;
    }

    bool ok = true;

    {
        SnapshotWindow window (*editor, display);
        std::vector<std::uint32_t> pixels;

        auto picture = [&] (const juce::String& page, juce::Point<int> size)
        {
            EditorSnapshot shot;
            shot.page = page;
            shot.width = size.x;
            shot.height = size.y;
            shot.file = settings.outputFolder.getChildFile (page + "-" + juce::String (size.x) + "x" +
                                                            juce::String (size.y) + ".png");

            if (!window.capture (pixels))
            {
                error = "cannot read the editor window's pixels";
                return false;
            }

            shot.blank = isUniform (pixels);

            if (!writePng (pixels, size.x, size.y, shot.file, error))
                return false;

            snapshots.push_back (shot);
            return true;
        };

        for (const auto requested : settings.sizes)
        {
            const auto size = window.resize (requested);
            const auto& pages = getEditorPageNames();

            // Each click shows a page other than the one pictured last (the
            // first at a size follows a resize, which repaints everything).
            for (int i = 0; ok && i < pages.size(); ++i)
            {
                window.click (getEditorTabCentre (size, i));
                if (i > 0)
                    window.waitForChangeFrom (pixels);
                ok = picture (pages[i], size);
            }

            if (ok && settings.includeAbout)
            {
                window.click (getEditorTabCentre (size, 0));
                window.waitForChangeFrom (pixels);
                std::vector<std::uint32_t> mainPage;

                if (!window.capture (mainPage))
                {
                    error = "cannot read the editor window's pixels";
                    ok = false;
                    break;
                }

                window.click (getEditorAboutButtonCentre (size));
                window.waitForChangeFrom (mainPage);
                ok = picture ("about", size);
                window.click ({2, 2}); // outside the panel: closes it
            }

            if (!ok)
                break;
        }
    }

    session.closeEditor();
    return ok;
}

} // namespace corvessa::host
