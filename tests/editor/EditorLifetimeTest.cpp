// Opening and closing the editor while audio renders on another thread, as a
// host does: the processor creates the editor, the host shows it, works it and
// deletes it. The framework's leak detector is compiled out of this build (it
// changes the layout of every class that declares one, so the test binary
// cannot switch it on alone), so the test counts the live heap blocks itself.
#include "EditorWindowSupport.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
std::atomic<long long> liveBlocks{0};

void* allocate (std::size_t size)
{
    if (auto* block = std::malloc (size == 0 ? 1 : size))
    {
        liveBlocks.fetch_add (1, std::memory_order_relaxed);
        return block;
    }

    return nullptr;
}

void release (void* block) noexcept
{
    if (block != nullptr)
    {
        liveBlocks.fetch_sub (1, std::memory_order_relaxed);
        std::free (block);
    }
}
} // namespace

// Every plain allocation of this test binary (the library included) passes here.
void* operator new (std::size_t size)
{
    if (auto* block = allocate (size))
        return block;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (auto* block = allocate (size))
        return block;

    throw std::bad_alloc();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void operator delete (void* block) noexcept { release (block); }
void operator delete[] (void* block) noexcept { release (block); }
void operator delete (void* block, std::size_t) noexcept { release (block); }
void operator delete[] (void* block, std::size_t) noexcept { release (block); }
void operator delete (void* block, const std::nothrow_t&) noexcept { release (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { release (block); }

namespace
{
using namespace corvessa::test;

// Blocks of audio, rendered back to back under the callback lock as a host's
// audio thread does, with a chord held.
class AudioThread
{
public:
    explicit AudioThread (CorvessaAudioProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop.store (true);
        thread.join();
        processor.releaseResources();
    }

    int getBlocks() const { return blocks.load(); }
    bool allFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (!stop.load())
        {
            midi.clear();

            if (blocks.load() % 400 == 0)
                for (const int key : {48, 55, 60, 64})
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (!std::isfinite (buffer.getSample (ch, i)))
                        finite.store (false);

            blocks.fetch_add (1);
        }
    }

    CorvessaAudioProcessor& processor;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread thread;
};

class EditorLifetime : public EditorTest
{
protected:
    EditorLifetime() { tolerateXErrors(); }

    // One visit of the editor: created by the processor, shown on the desktop
    // every other time, worked a little, then deleted by its host.
    void openWorkAndClose (int visit)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<CorvessaAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        auto& window = static_cast<CorvessaAudioProcessorEditor&> (*editor);

        if (visit % 2 == 0)
        {
            window.addToDesktop (0);
            window.setVisible (true);
        }

        window.setSize (visit % 3 == 0 ? 885 : 1180, visit % 3 == 0 ? 579 : 772);
        window.setActivePage (static_cast<CorvessaAudioProcessorEditor::Page> (visit % 8));

        if (visit % 5 == 0)
            click (EditorTestAccess::inspireButton (window));

        if (visit % 7 == 0)
            click (EditorTestAccess::aboutButton (window));

        runMessageLoop (60); // timer ticks and repaints
        editor.reset();
        dispatchPendingMessages();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    CorvessaAudioProcessor processor;
};

TEST_F (EditorLifetime, FiftyVisitsWhileAudioRendersLeaveNothingBehind)
{
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    AudioThread audio (processor);

    // First visits fill the framework's caches (fonts, glyphs, images).
    for (int visit = 0; visit < 8; ++visit)
        openWorkAndClose (visit);

    // A window on the desktop leaves the framework's window-system caches to
    // grow and shrink on their own schedule; the visits kept off the desktop
    // must give back every block they took.
    long long offDesktopGrowth = 0;
    juce::String growthByVisit;

    for (int visit = 8; visit < 58; ++visit)
    {
        dispatchPendingMessages();
        const auto before = liveBlocks.load();
        openWorkAndClose (visit);
        const auto growth = liveBlocks.load() - before;
        growthByVisit << " " << growth;

        if (visit % 2 != 0)
            offDesktopGrowth += growth;
    }

    // One editor holds thousands of blocks; a leak of even one small object
    // per visit adds 25.
    EXPECT_LT (std::abs (offDesktopGrowth), 5) << "live heap blocks after each visit:" << growthByVisit;
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows);
    EXPECT_GT (audio.getBlocks(), 50);
    EXPECT_TRUE (audio.allFinite());
}

} // namespace
