#include "EditorCpu.h"

#include "EditorSnapshot.h"
#include "EditorWindow.h"
#include "X11Display.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace corvessa::host
{

namespace
{
double readClock (clockid_t clock)
{
    timespec now{};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// Renders blocks on a thread of its own at the pace of a sound card, with the
// chord's notes starting in the first block and held from then on.
class PacedAudio
{
public:
    PacedAudio (HostSession& sessionToRun, const EditorCpuSettings& settings)
        : session (sessionToRun), keys (settings.keys), blockSize (settings.blockSize),
          blockDuration (std::chrono::duration<double> ((double) settings.blockSize / settings.sampleRate))
    {
        thread = std::thread ([this] { run(); });
    }

    ~PacedAudio()
    {
        running = false;
        thread.join();
    }

    // The CPU time the audio thread has used so far, in seconds.
    double getCpuSeconds()
    {
        clockid_t clock;

        if (pthread_getcpuclockid (thread.native_handle(), &clock) != 0)
            return 0.0;

        return readClock (clock);
    }

private:
    void run()
    {
        juce::AudioBuffer<float> block (session.getNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        for (const int key : keys)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();

        while (running)
        {
            block.clear();
            session.processBlock (block, midi);
            midi.clear();

            next += std::chrono::duration_cast<Clock::duration> (blockDuration);
            const auto now = Clock::now();

            // A late block is not made up for: a stalled machine restarts the pace.
            if (now > next + std::chrono::seconds (1))
                next = now;

            std::this_thread::sleep_until (next);
        }
    }

    HostSession& session;
    std::vector<int> keys;
    int blockSize;
    std::chrono::duration<double> blockDuration;
    std::atomic<bool> running{true};
    std::thread thread;
};

struct CpuClocks
{
    double wall, process, messageThread, audio;
};

CpuClocks readClocks (PacedAudio& audio)
{
    return {readClock (CLOCK_MONOTONIC), readClock (CLOCK_PROCESS_CPUTIME_ID), readClock (CLOCK_THREAD_CPUTIME_ID),
            audio.getCpuSeconds()};
}
} // namespace

bool measureEditorCpu (HostSession& session, const EditorCpuSettings& settings, std::vector<EditorCpuRow>& rows,
                       juce::Point<int>& settledSize, juce::String& error)
{
    x11::Connection display;

    if (!prepareDisplay (session, display, {settings.size}, error))
        return false;

    if (!session.prepare (settings.sampleRate, settings.blockSize, 2, error))
        return false;

    auto* editor = session.openEditor();

    if (editor == nullptr)
    {
        error = "the module has no editor";
        return false;
    }

    {
        EditorWindow window (*editor, display);
        settledSize = window.resize (settings.size);
        PacedAudio audio (session, settings);
        const auto& pages = getEditorPageNames();
        CpuClocks before{};

        // The pages are visited from timer callbacks inside the framework's
        // blocking message loop, which sleeps until an event comes, as a
        // host's loop does (the loop that runs for a set time polls instead,
        // and its polling would be counted as the editor's). The loop is
        // stopped after the last page, for good: nothing in this process
        // runs the message loop after this measurement.
        std::function<void (int)> visit = [&] (int i)
        {
            if (i >= pages.size())
            {
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }

            if (!settings.pages.isEmpty() && !settings.pages.contains (pages[i]))
            {
                visit (i + 1);
                return;
            }

            window.click (getEditorTabCentre (settledSize, i));

            juce::Timer::callAfterDelay (
                juce::roundToInt (1000.0 * settings.settleSeconds),
                [&, i]
                {
                    before = readClocks (audio);

                    juce::Timer::callAfterDelay (
                        juce::roundToInt (1000.0 * settings.secondsPerPage),
                        [&, i]
                        {
                            const auto after = readClocks (audio);
                            const double wall = juce::jmax (after.wall - before.wall, 1.0e-9);
                            const double audioTime = after.audio - before.audio;
                            rows.push_back ({pages[i], (after.process - before.process - audioTime) / wall,
                                             (after.messageThread - before.messageThread) / wall, audioTime / wall});
                            visit (i + 1);
                        });
                });
        };

        visit (0);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    session.closeEditor();
    return true;
}

} // namespace corvessa::host
