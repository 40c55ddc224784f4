#pragma once

// The editor window under test: a processor with its editor, the editor's
// widgets reached by name, the message loop run by hand, and a listener that
// records what a host sees of a parameter.
#include "EditorPageSupport.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace juce
{
// The framework's own step of its message loop on this platform: handles one
// pending message (or X event) and says whether there was one.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

struct EditorTestAccess
{
    using Editor = CorvessaAudioProcessorEditor;
    using Page = Editor::Page;

    static juce::TextButton& tab (Editor& e, int index) { return e.tabButtons[(size_t) index]; }
    static juce::TextButton& performanceButton (Editor& e, int mode) { return e.performanceButtons[(size_t) mode]; }
    static juce::TextButton& effectToggle (Editor& e, int index) { return e.effectToggles[(size_t) index]; }
    static Editor::SmallMacroKnob& knob (Editor& e, int index) { return e.smallKnobs[(size_t) index]; }
    static Editor::MacroOrb& fluxOrb (Editor& e) { return e.fluxOrb; }
    static Editor::MacroOrb& tideOrb (Editor& e) { return e.tideOrb; }
    static corvessa::VisionCore& visionCore (Editor& e) { return e.visionCore; }
    static juce::TextButton& inspireButton (Editor& e) { return e.inspireButton; }
    static juce::TextButton& evolveButton (Editor& e) { return e.evolveButton; }
    static juce::TextButton& aboutButton (Editor& e) { return e.aboutButton; }
    static juce::ComboBox& categoryBox (Editor& e) { return e.presetBar.getCategoryBox(); }
    static juce::ComboBox& presetBox (Editor& e) { return e.presetBar.getPresetBox(); }
    static juce::TextButton& favouriteButton (Editor& e) { return e.presetBar.getFavouriteButton(); }
    static corvessa::PresetsPage& presetsPage (Editor& e) { return e.presetsPage; }
    static juce::Slider& outputSlider (Editor& e) { return e.outputSlider; }
    static Editor::AboutOverlay& aboutOverlay (Editor& e) { return *e.aboutOverlay; }
    static std::vector<juce::Component*> mainPageWidgets (Editor& e) { return e.getMainPageWidgets(); }

    // The page components in tab order (engine .. presets).
    static std::vector<juce::Component*> pages (Editor& e)
    {
        return {&e.enginePage, &e.morphPage, &e.envPage, &e.lfoPage, &e.fxPage, &e.matrixPage, &e.presetsPage};
    }
};

namespace corvessa::test
{

// Handles every message already waiting (clicks, timer ticks, repaints).
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Runs the message loop for about `milliseconds`.
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// A click as the button receives it: posted, then delivered by the loop.
inline void click (juce::Button& button)
{
    button.triggerClick();
    dispatchPendingMessages();
}

// What a host sees of one parameter: gestures and value changes, and whether
// any change came outside a gesture.
class ParameterActivity : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterActivity (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterActivity() override { parameter.removeListener (this); }

    int gestureBegins = 0, gestureEnds = 0, changes = 0, changesOutsideGesture = 0;

private:
    void parameterValueChanged (int, float) override
    {
        ++changes;
        changesOutsideGesture += openGestures == 0 ? 1 : 0;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++gestureBegins;
            ++openGestures;
        }
        else
        {
            ++gestureEnds;
            --openGestures;
        }
    }

    juce::AudioProcessorParameter& parameter;
    int openGestures = 0;
};

// A processor with its editor open at the design size.
class EditorWindowTest : public EditorTest
{
protected:
    using Page = CorvessaAudioProcessorEditor::Page;
    using Access = EditorTestAccess;

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.apvts.getParameter (id); }
    float raw (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // Sets a parameter's real value the way host automation does.
    void automate (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    CorvessaAudioProcessor processor;
    std::unique_ptr<CorvessaAudioProcessorEditor> editor = std::make_unique<CorvessaAudioProcessorEditor> (processor);
};

} // namespace corvessa::test
