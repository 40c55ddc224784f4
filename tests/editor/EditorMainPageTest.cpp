// The main page's actions: the performance-mode segments (what a host sees of
// the writes, how the page follows the mode), how its controls take the mouse
// and the INSPIRE and EVOLVE buttons.
#include "EditorWindowSupport.h"

#include <functional>
#include <typeinfo>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace editorMainPageTest
{

namespace
{
using namespace corvessa::test;

// A component keeps its alpha in eight bits.
constexpr float alphaStep = 1.0f / 255.0f;

class PerformanceMode : public EditorWindowTest
{
protected:
    // Segment i is on and opaque exactly when i is `mode`; the rest are faded.
    void expectSegmentsShow (int mode)
    {
        for (int i = 0; i < 4; ++i)
        {
            auto& segment = Access::performanceButton (*editor, i);
            EXPECT_EQ (segment.getToggleState(), i == mode) << "segment " << i;
            EXPECT_NEAR (segment.getAlpha(), i == mode ? 1.0f : 0.72f, alphaStep) << "segment " << i;
        }
    }
};

TEST_F (PerformanceMode, SegmentClicksWriteTheModeAndShowIt)
{
    struct Case
    {
        int from, clicked;
    };

    // The last case clicks the segment already active: it is written again.
    for (const auto& c : {Case{1, 0}, Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{3, 3}})
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.clicked));
        automate ("performanceMode", (float) c.from);
        editor->timerCallback();
        ParameterActivity choice (parameter ("performanceMode"));

        click (Access::performanceButton (*editor, c.clicked));

        EXPECT_EQ (raw ("performanceMode"), (float) c.clicked);
        EXPECT_EQ (raw ("cpuSaver"), c.clicked >= 2 ? 1.0f : 0.0f);
        EXPECT_EQ (choice.gestureBegins, 1);
        EXPECT_EQ (choice.gestureEnds, 1);
        EXPECT_EQ (choice.changes, 1);
        EXPECT_EQ (choice.changesOutsideGesture, 0);
        expectSegmentsShow (c.clicked);
    }
}

TEST_F (PerformanceMode, PageFollowsHostChangesWithinATimerTick)
{
    using namespace corvessa;

    struct Case
    {
        int mode;
        bool effectsEnabled;
        float effectsAlpha, reverbAlpha;
        Page page; // where the editor is when the host changes the mode
    };

    // Switch the effects on first: the saver modes grey them out without
    // touching their parameters.
    for (const auto* id : {"chorus", "ensemble", "dimension"})
        automate (id, 1.0f);

    for (const auto& c : {Case{3, false, 0.3f, 0.68f, Page::main}, Case{0, true, 1.0f, 1.0f, Page::main},
                          Case{2, false, 0.3f, 1.0f, Page::env}, Case{1, true, 1.0f, 1.0f, Page::presets}})
    {
        SCOPED_TRACE (c.mode);
        editor->setActivePage (c.page);
        automate ("performanceMode", (float) c.mode);
        runMessageLoop (120); // the 20 Hz timer ticks at least once

        expectSegmentsShow (c.mode);

        for (juce::Component* restricted : {(juce::Component*) &Access::effectToggle (*editor, chorusToggle),
                                            (juce::Component*) &Access::effectToggle (*editor, ensembleToggle),
                                            (juce::Component*) &Access::effectToggle (*editor, dimensionToggle),
                                            (juce::Component*) &Access::knob (*editor, chorusKnob),
                                            (juce::Component*) &Access::knob (*editor, ensembleKnob),
                                            (juce::Component*) &Access::knob (*editor, dimensionKnob),
                                            (juce::Component*) &Access::knob (*editor, sparkleKnob),
                                            (juce::Component*) &Access::knob (*editor, glowKnob)})
        {
            EXPECT_EQ (restricted->isEnabled(), c.effectsEnabled) << restricted->getName();
            EXPECT_NEAR (restricted->getAlpha(), c.effectsAlpha, alphaStep);
        }

        for (juce::Component* reverb : {(juce::Component*) &Access::effectToggle (*editor, reverbToggle),
                                        (juce::Component*) &Access::knob (*editor, reverbKnob)})
        {
            EXPECT_TRUE (reverb->isEnabled());
            EXPECT_NEAR (reverb->getAlpha(), c.reverbAlpha, alphaStep);
        }

        for (juce::Component* free :
             {(juce::Component*) &Access::effectToggle (*editor, infiniteToggle),
              (juce::Component*) &Access::knob (*editor, hueKnob), (juce::Component*) &Access::fluxOrb (*editor)})
        {
            EXPECT_TRUE (free->isEnabled());
            EXPECT_NEAR (free->getAlpha(), 1.0f, alphaStep);
        }

        EXPECT_TRUE (Access::effectToggle (*editor, chorusToggle).getToggleState());
        EXPECT_EQ (raw ("chorus"), 1.0f);
    }
}

//==============================================================================
// The orbs and the mode dial write their parameters themselves (their sliders
// take no clicks): a press, drag and release is one change gesture with every
// write inside it, as for the framework's own sliders.
class PointedControls : public EditorWindowTest
{
};

TEST_F (PointedControls, PressDragAndReleaseIsOneGesture)
{
    using Point = juce::Point<float>;

    struct Case
    {
        const char* id;
        juce::Component* control;
        Point centre;
        float radius;
    };

    auto& flux = Access::fluxOrb (*editor);
    auto& tide = Access::tideOrb (*editor);
    auto& dial = Access::visionCore (*editor);
    const Case cases[] = {
        {"halvane", &flux, flux.getGeometry().centre, flux.getGeometry().coreRadius},
        {"drift", &tide, tide.getGeometry().centre, tide.getGeometry().coreRadius},
        {"morphMode", &dial, dial.getDialCentre(), 0.8f * dial.getCoreRadius()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        automate (c.id, parameter (c.id).convertFrom0to1 (0.0f));
        ParameterActivity activity (parameter (c.id));

        // Pressed at three o'clock, dragged to nine: two different values.
        c.control->mouseDown (mouseAt (*c.control, c.centre + Point (c.radius, 0.0f)));
        c.control->mouseDrag (mouseAt (*c.control, c.centre + Point (-c.radius, 0.0f)));
        EXPECT_EQ (activity.gestureBegins, 1);
        EXPECT_EQ (activity.gestureEnds, 0);
        c.control->mouseUp (mouseAt (*c.control, c.centre + Point (-c.radius, 0.0f)));

        EXPECT_EQ (activity.gestureBegins, 1);
        EXPECT_EQ (activity.gestureEnds, 1);
        EXPECT_EQ (activity.changes, 2);
        EXPECT_EQ (activity.changesOutsideGesture, 0);
    }
}

// A host may close the window while a control is still held: the gesture it
// began must end with it, or the host keeps the parameter touched and ignores
// its automation from then on.
TEST_F (PointedControls, ClosingTheWindowMidDragEndsTheGesture)
{
    struct Case
    {
        const char* id;
        std::function<void (CorvessaAudioProcessorEditor&)> press;
    };

    // The framework sliders are pressed on their face; the orbs and the dial
    // three-quarters out from their centre.
    auto pressSlider = [] (juce::Slider& slider)
    { slider.mouseDown (mouseAt (slider, slider.getLocalBounds().toFloat().getCentre())); };

    const Case cases[] = {
        {"tone", [&] (auto& e) { pressSlider (Access::knob (e, corvessa::hueKnob).getSlider()); }},
        {"glowAmount", [&] (auto& e) { pressSlider (Access::knob (e, corvessa::glowKnob).getSlider()); }},
        {"output", [&] (auto& e) { pressSlider (Access::outputSlider (e)); }},
        {"halvane",
         [] (auto& e)
         {
             auto& orb = Access::fluxOrb (e);
             const auto g = orb.getGeometry();
             orb.mouseDown (mouseAt (orb, g.centre + juce::Point<float> (0.0f, -0.75f * g.coreRadius)));
         }},
        {"morphMode",
         [] (auto& e)
         {
             auto& dial = Access::visionCore (e);
             dial.mouseDown (
                 mouseAt (dial, dial.getDialCentre() + juce::Point<float> (0.0f, -0.75f * dial.getCoreRadius())));
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ParameterActivity activity (parameter (c.id));
        c.press (*editor);
        ASSERT_EQ (activity.gestureBegins, 1);

        editor.reset();
        EXPECT_EQ (activity.gestureEnds, 1);

        editor = std::make_unique<CorvessaAudioProcessorEditor> (processor);
    }
}

//==============================================================================
// A press anywhere on the face a control draws reaches that control: no caption
// or neighbouring widget lies over it and swallows the click.
TEST_F (PointedControls, EveryFaceTakesClicksAllOver)
{
    using Point = juce::Point<float>;

    struct Face
    {
        juce::String name;
        juce::Component* target; // what must receive the press
        Point centre;            // in target's coordinates
        float radius;
    };

    std::vector<Face> faces;
    auto& flux = Access::fluxOrb (*editor);
    auto& tide = Access::tideOrb (*editor);
    auto& dial = Access::visionCore (*editor);
    faces.push_back ({"FLUX", &flux, flux.getGeometry().centre, flux.getGeometry().tickOuterRadius});
    faces.push_back ({"TIDE", &tide, tide.getGeometry().centre, tide.getGeometry().tickOuterRadius});
    faces.push_back ({"dial", &dial, dial.getDialCentre(), dial.getCoreRadius()});

    for (int i = 0; i < corvessa::numSmallMacroKnobs; ++i)
    {
        // The knob's body: 1.12 times the slider's side less 8, around its centre.
        auto& slider = Access::knob (*editor, i).getSlider();
        const auto area = slider.getLocalBounds().toFloat();
        faces.push_back ({corvessa::smallMacroKnobSpecs[(size_t) i].name, &slider, area.getCentre(),
                          0.56f * (area.getWidth() - 8.0f)});
    }

    editor->setVisible (true);

    for (const auto& face : faces)
    {
        int missed = 0;
        juce::String firstMiss;

        for (int degrees = 0; degrees < 360; degrees += 5)
            for (const float reach : {0.3f, 0.65f, 0.95f})
            {
                const auto inEditor =
                    editor->getLocalPoint (face.target, onCircle (face.centre, reach * face.radius, (float) degrees));
                auto* hit = editor->getComponentAt (inEditor.roundToInt());

                if (hit != face.target && (missed++ == 0))
                    firstMiss << degrees << " degrees at " << reach << " went to "
                              << (hit == nullptr ? juce::String ("nothing") : juce::String (typeid (*hit).name()));
            }

        EXPECT_EQ (missed, 0) << face.name << ": " << firstMiss;
    }
}

//==============================================================================
class GeneratedPatches : public EditorWindowTest
{
protected:
    // The number after `marker` in the current preset's name, or -1 when the
    // name is not "<something><marker><number>".
    int generatedNumber (const juce::String& marker)
    {
        const auto name = processor.getCurrentPresetName();
        const auto number = name.fromLastOccurrenceOf (marker, false, false);

        if (!name.contains (marker) || name.upToLastOccurrenceOf (marker, false, false).isEmpty() || number.isEmpty() ||
            !number.containsOnly ("0123456789"))
            return -1;

        return number.getIntValue();
    }

    std::vector<float> patchParameterValues()
    {
        std::vector<float> values;

        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());

        return values;
    }

    // The editor's bound controls show the installed patch.
    void expectControlsShowTheParameters()
    {
        EXPECT_NEAR (Access::fluxOrb (*editor).getSlider().getValue(), raw ("halvane"), 0.001);
        EXPECT_NEAR (Access::knob (*editor, corvessa::spanKnob).getSlider().getValue(), raw ("width"), 0.001);
    }
};

TEST_F (GeneratedPatches, InspireThenEvolveInstallNewNumberedPatches)
{
    const auto before = patchParameterValues();
    const auto category = Access::categoryBox (*editor).getText();

    click (Access::inspireButton (*editor));
    const int inspired = generatedNumber (" Inspired ");
    EXPECT_GE (inspired, 1) << processor.getCurrentPresetName();
    EXPECT_FALSE (processor.isCurrentPresetFactory());
    EXPECT_EQ (Access::presetBox (*editor).getText(), "Inspired Sound");
    EXPECT_EQ (Access::categoryBox (*editor).getText(), category);
    EXPECT_NE (patchParameterValues(), before);
    expectControlsShowTheParameters();

    const auto afterInspire = patchParameterValues();
    click (Access::evolveButton (*editor));
    EXPECT_EQ (generatedNumber (" Evolved "), inspired + 1) << processor.getCurrentPresetName();
    EXPECT_EQ (Access::presetBox (*editor).getText(), "Evolved Drift");
    EXPECT_NE (patchParameterValues(), afterInspire);
    expectControlsShowTheParameters();
}

// The main page's INSPIRE draws from the bar's category box (the Presets
// page's box says something else), and the patch it installs is no preset the
// star could mark until it is saved.
TEST_F (GeneratedPatches, InspireFollowsTheBarsCategory)
{
    Access::presetsPage (*editor).getCategoryBox().setText ("Leads", juce::sendNotificationSync);

    for (const auto* category : {"Drones", "Textures"})
    {
        SCOPED_TRACE (category);
        Access::categoryBox (*editor).setText (category, juce::sendNotificationSync);
        ASSERT_TRUE (Access::favouriteButton (*editor).isEnabled()); // the category's first preset

        click (Access::inspireButton (*editor));
        EXPECT_TRUE (processor.getCurrentPresetName().startsWith (juce::String (category) + " Inspired "))
            << processor.getCurrentPresetName();
        EXPECT_EQ (processor.getCurrentPresetCategory(), category);
        EXPECT_FALSE (Access::favouriteButton (*editor).isEnabled());
    }
}

//==============================================================================
// A host restores a state while the window is up (a project reopened, the
// host's own preset menu): within a timer tick the preset bar shows the
// restored preset, so its star and its steppers start from what runs.
class HostRestore : public EditorWindowTest
{
};

TEST_F (HostRestore, ThePresetBarShowsTheRestoredPreset)
{
    processor.loadFactoryPreset (3);
    const auto restoredName = processor.getCurrentPresetName();
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    auto& presetBox = Access::presetBox (*editor);
    presetBox.setSelectedId (9, juce::sendNotificationSync); // the bar loads its ninth entry
    const auto shownBefore = presetBox.getText();            // the name behind a star
    ASSERT_TRUE (shownBefore.endsWith (" " + processor.getCurrentPresetName())) << shownBefore;
    ASSERT_FALSE (shownBefore.endsWith (" " + restoredName)) << shownBefore;

    processor.setStateInformation (state.getData(), (int) state.getSize());
    editor->timerCallback();
    EXPECT_TRUE (presetBox.getText().endsWith (" " + restoredName)) << presetBox.getText();
    EXPECT_EQ (processor.getCurrentPresetIndex(), 3);

    // Nothing restored since: a tick leaves the bar as the user set it.
    presetBox.setSelectedId (9, juce::sendNotificationSync);
    editor->timerCallback();
    EXPECT_EQ (presetBox.getText(), shownBefore);
}
} // namespace
} // namespace editorMainPageTest
