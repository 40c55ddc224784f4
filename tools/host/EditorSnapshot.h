#pragma once

#include "HostSession.h"

#include <vector>

namespace corvessa::host
{

// The module's editor in a real window on the X display, pictured page by
// page. The host cannot reach the components inside the module, so it works
// the editor the way a person does: it clicks the page tabs where the editor's
// layout puts them (a fixed 1180 x 772 design, scaled uniformly and centred,
// with eight tabs along the top) and reads the window's pixels back.
struct EditorSnapshotSettings
{
    juce::File outputFolder;
    // The window sizes to picture, in order; the editor may adjust each one to
    // its own limits and aspect ratio.
    std::vector<juce::Point<int>> sizes;
    // Also picture the About panel over the main page.
    bool includeAbout = true;
};

struct EditorSnapshot
{
    juce::String page; // "main", "engine", ... "presets", "about"
    int width = 0;     // the window size the picture was taken at
    int height = 0;
    juce::File file;    // the PNG written
    bool blank = false; // every pixel of the picture has the same colour
};

// Opens the session's editor on the display named by $DISPLAY, pictures every
// page at every size and writes one PNG per picture into the output folder,
// named "<page>-<width>x<height>.png". False, with a reason, when there is no
// display, the module has no editor or a file cannot be written.
bool snapshotEditor (HostSession& session, const EditorSnapshotSettings& settings,
                     std::vector<EditorSnapshot>& snapshots, juce::String& error);

// The page names in tab order.
const juce::StringArray& getEditorPageNames();

// Where tab `index` of the editor's strip lies (its centre) in a window of
// `windowSize`, and where the About button sits on the main page.
juce::Point<int> getEditorTabCentre (juce::Point<int> windowSize, int index);
juce::Point<int> getEditorAboutButtonCentre (juce::Point<int> windowSize);

} // namespace corvessa::host
