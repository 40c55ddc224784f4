/*
 * Pictures the module's editor page by page. For each requested size it resizes the window, clicks
 * each tab at a spot mapped from the fixed design layout, waits until the pixels change, reads
 * them back and writes them as a PNG, noting whether the picture is a single colour. The About
 * panel, when asked for, is opened over the main page and closed by a click outside it. The first
 * failure stops all further pictures, and the editor is closed before returning either way.
 */
#include "EditorSnapshot.h"

#include "EditorWindow.h"
#include "X11Display.h"

#include <algorithm>

namespace corvessa::host
{

namespace
{
// The editor's design: 1180 x 772 units scaled by s = min(W / 1180, H / 772)
// and centred in the window.
constexpr float designWidth = 1180.0f, designHeight = 772.0f;

// Example: a 1180 x 900 window gives s = min(1, 1.166) = 1, left = 590 - 590 = 0 and top = 450 -
// 386 = 64, so design point (107, 30) lands at window pixel (107, 94).
juce::Point<int> designToWindow (juce::Point<int> windowSize, juce::Point<float> design)
{
    const float s = std::min ((float) windowSize.x / designWidth, (float) windowSize.y / designHeight);
    const float left = (float) windowSize.x / 2.0f - designWidth * s / 2.0f;
    const float top = (float) windowSize.y / 2.0f - designHeight * s / 2.0f;
    return {juce::roundToInt (left + design.x * s), juce::roundToInt (top + design.y * s)};
}

// Compares every pixel with the first; an empty picture counts as uniform, because all_of never
// calls the lambda then.
bool isUniform (const std::vector<std::uint32_t>& pixels)
{
    return std::all_of (pixels.begin(), pixels.end(), [&] (std::uint32_t p) { return p == pixels.front(); });
}

// `pixels` holds width x height packed ARGB values, row after row; the BitmapData scope ends
// before encoding so the image is no longer locked when it is written.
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

    // FileOutputStream appends to an existing file, so a picture left from an earlier run is
    // deleted first to avoid writing a second PNG after it.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}

} // namespace

// Static so the returned reference stays valid; the order is the tab index that getEditorTabCentre
// expects.
const juce::StringArray& getEditorPageNames()
{
    static const juce::StringArray names{"main", "engine", "morph", "env", "lfo", "fx", "matrix", "presets"};
    return names;
}

// The centre of tab i is 41 + 132 / 2 + 138 i = 107 + 138 i across and 15 + 30 / 2 = 30 down; tab
// 2, for example, sits at design x 383.
juce::Point<int> getEditorTabCentre (juce::Point<int> windowSize, int index)
{
    // Tab i: (41 + 138 i, 15, 132, 30) in design units.
    return designToWindow (windowSize, {107.0f + 138.0f * (float) index, 30.0f});
}

// Centre of the button: x = 1074 + 76 / 2 = 1112, y = 52 + 9 + 25 / 2 = 73.5.
juce::Point<int> getEditorAboutButtonCentre (juce::Point<int> windowSize)
{
    // (1074, 9, 76, 25) below the 52-unit tab strip.
    return designToWindow (windowSize, {1112.0f, 52.0f + 21.5f});
}

bool snapshotEditor (HostSession& session, const EditorSnapshotSettings& settings,
                     std::vector<EditorSnapshot>& snapshots, juce::String& error)
{
    x11::Connection display;

    if (!prepareDisplay (session, display, settings.sizes, error))
        return false;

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
        EditorWindow window (*editor, display);
        std::vector<std::uint32_t> pixels;

        // Captures into the shared `pixels`, so after each picture it holds the page just
        // pictured, which the next click's waitForChangeFrom compares against. The PNG is written
        // at `size`, the size the editor settled on, which is the size capture reads. A snapshot
        // is recorded only once its file is written.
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

            // The main tab is clicked again and the wait is against the last page pictured. The
            // main page is then kept in its own buffer, so that the wait after the About click
            // compares against the main page rather than an older picture.
            if (ok && settings.includeAbout)
            {
                window.click (getEditorTabCentre (size, 0));
                window.waitForChangeFrom (pixels);
                std::vector<std::uint32_t> mainPage;

                if (!window.capture (mainPage))
                {
                    error = "cannot read the editor window's pixels";
                    ok = false;
                    // Leaves the loop over sizes at once; the editor is still closed below.
                    break;
                }

                window.click (getEditorAboutButtonCentre (size));
                window.waitForChangeFrom (mainPage);
                ok = picture ("about", size);
                // No wait follows this click: the next size begins with a resize, which repaints
                // the whole window.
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
