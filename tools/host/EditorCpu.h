#pragma once

#include "HostSession.h"

#include <vector>

namespace corvessa::host
{

// How much processor time the module's editor takes while a chord sounds:
// the editor opened in a real window on the X display, every page shown in
// turn (main first), and the process's CPU time over a few seconds on each,
// with the time of the thread that renders the audio taken out.
struct EditorCpuSettings
{
    juce::Point<int> size{1180, 772}; // the editor may settle on another size
    double secondsPerPage = 4.0;
    double settleSeconds = 1.0; // after a page is shown, before it is measured
    std::vector<int> keys{48, 55, 60, 64, 67};
    juce::StringArray pages; // the pages to measure, by name; empty: every page
    double sampleRate = 48000.0;
    int blockSize = 512;
};

// One page's share of a core (1.0 is one core busy all the time).
struct EditorCpuRow
{
    juce::String page;
    double editor = 0.0;        // the whole process but the audio thread
    double messageThread = 0.0; // painting, timers and events
    double audio = 0.0;         // the thread that renders the chord
};

// Measures every page; `settledSize` is the size the editor took. It ends the
// message loop when done: it is the last thing a process runs. False, with
// a reason, when there is no display, the window does not fit the screen, the
// module has no editor or its audio cannot be prepared.
bool measureEditorCpu (HostSession& session, const EditorCpuSettings& settings, std::vector<EditorCpuRow>& rows,
                       juce::Point<int>& settledSize, juce::String& error);

} // namespace corvessa::host
