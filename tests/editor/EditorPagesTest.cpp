// Page switching through the tab strip and the About panel over the editor.
#include "EditorWindowSupport.h"

namespace
{
using namespace corvessa::test;

class EditorPages : public EditorWindowTest
{
protected:
    // What is on screen: -1 for the main page, else the index of the one page
    // shown; -2 when the state is mixed (two pages, or main widgets beside one).
    int shownPage()
    {
        const auto widgets = Access::mainPageWidgets (*editor);
        const auto visibleWidgets =
            std::count_if (widgets.begin(), widgets.end(), [] (juce::Component* w) { return w->isVisible(); });
        const auto pages = Access::pages (*editor);
        int shown = -1, visiblePages = 0;

        for (int i = 0; i < (int) pages.size(); ++i)
            if (pages[(size_t) i]->isVisible())
            {
                ++visiblePages;
                shown = i + 1;
            }

        if (visiblePages == 0 && visibleWidgets == (long) widgets.size())
            return -1;

        return visiblePages == 1 && visibleWidgets == 0 ? shown : -2;
    }

    std::vector<int> toggledTabs()
    {
        std::vector<int> on;

        for (int i = 0; i < CorvessaAudioProcessorEditor::numPages; ++i)
            if (Access::tab (*editor, i).getToggleState())
                on.push_back (i);

        return on;
    }
};

TEST_F (EditorPages, OpensOnTheMainPage)
{
    EXPECT_EQ (editor->getActivePage(), Page::main);
    EXPECT_EQ (shownPage(), -1);
    EXPECT_EQ (toggledTabs(), std::vector<int>{0});
    EXPECT_FALSE (Access::aboutOverlay (*editor).isVisible());

    const char* const texts[] = {"Main", "Engine", "Morph", "Env", "Lfo", "Fx", "Matrix", "Presets"};

    for (int i = 0; i < CorvessaAudioProcessorEditor::numPages; ++i)
    {
        EXPECT_EQ (Access::tab (*editor, i).getButtonText(), texts[i]);
        EXPECT_EQ (Access::tab (*editor, i).getComponentID(), "tab-button");
    }
}

TEST_F (EditorPages, EachTabShowsExactlyItsPageAndMarksOnlyItself)
{
    // Every tab from every other page, each clicked twice: a tab never
    // toggles itself off.
    for (const int from : {0, 3, 7})
        for (int to = 0; to < CorvessaAudioProcessorEditor::numPages; ++to)
        {
            SCOPED_TRACE (juce::String (from) + " -> " + juce::String (to));
            click (Access::tab (*editor, from));

            for (int times = 0; times < 2; ++times)
            {
                click (Access::tab (*editor, to));
                EXPECT_EQ (static_cast<int> (editor->getActivePage()), to);
                EXPECT_EQ (shownPage(), to == 0 ? -1 : to);
                EXPECT_EQ (toggledTabs(), std::vector<int>{to});
            }
        }
}

TEST_F (EditorPages, TimerLeavesModulationRingsAloneOffTheMainPage)
{
    // The stored amount stands in for a reading the timer would replace: off
    // the main page it stays; back on main the next tick catches up.
    auto& knob = Access::knob (*editor, corvessa::hueKnob);
    knob.setModulationAmount (0.5f);

    editor->setActivePage (Page::lfo);
    editor->timerCallback();
    EXPECT_EQ (knob.getModulationAmount(), 0.5f);

    editor->setActivePage (Page::main);
    editor->timerCallback();
    EXPECT_EQ (knob.getModulationAmount(), processor.getModulationLedAmountForParameter ("tone"));
}

//==============================================================================
class AboutPanel : public EditorWindowTest
{
protected:
    corvessa::AboutOverlay& overlay() { return Access::aboutOverlay (*editor); }

    void releaseMouseAt (juce::Point<float> p) { overlay().mouseUp (mouseAt (overlay(), p)); }
};

TEST (AboutPanelLayout, FollowsTheEditorScaleWithinLimits)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> panel, close;
    };

    // Panel (500, 410) x s' with s' = editor scale limited to 0.85..1.35,
    // halves rounded up; Close (86, 25) x s' centred in a 46 s' footer.
    for (const auto& c : {Case{1180, 772, {340, 181, 500, 410}, {547, 555, 86, 25}},
                          Case{885, 579, {230, 115, 425, 349}, {406, 434, 73, 21}},
                          Case{2360, 1544, {843, 495, 675, 554}, {1122, 1001, 116, 34}},
                          Case{1500, 772, {500, 181, 500, 410}, {707, 555, 86, 25}}})
    {
        const auto layout = corvessa::getAboutPanelLayout ({0, 0, c.width, c.height}, c.width, c.height);
        EXPECT_EQ (layout.panel, c.panel) << c.width << "x" << c.height << " " << layout.panel.toString();
        EXPECT_EQ (layout.closeButton, c.close) << c.width << "x" << c.height << " " << layout.closeButton.toString();
    }

    // Never closer than 24 pixels to the overlay's edges; nothing left under 48.
    const auto narrow = corvessa::getAboutPanelLayout ({0, 0, 40, 300}, 1180, 772);
    EXPECT_EQ (narrow.panel.getWidth(), 0);
    EXPECT_EQ (narrow.panel.getHeight(), 252);
}

TEST_F (AboutPanel, OpensFromAboutAndClosesOutsideThePanelOrWithClose)
{
    overlay().setSize (1, 1); // the ABOUT button gives it the editor's bounds
    click (Access::aboutButton (*editor));
    ASSERT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getBounds(), editor->getLocalBounds());
    EXPECT_EQ (editor->getIndexOfChildComponent (&overlay()), editor->getNumChildComponents() - 2)
        << "only the framework's corner resizer lies above it";

    // Panel (340, 181, 500, 410) at the design size.
    releaseMouseAt ({341.0f, 182.0f});
    releaseMouseAt ({839.5f, 590.5f});
    EXPECT_TRUE (overlay().isVisible());

    releaseMouseAt ({840.0f, 300.0f});
    EXPECT_FALSE (overlay().isVisible());

    // Closing brings the ABOUT button back above everything it shares the page with.
    click (Access::aboutButton (*editor));
    auto* close = dynamic_cast<juce::Button*> (overlay().getChildComponent (0));
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getButtonText(), "Close");
    click (*close);
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_GT (editor->getIndexOfChildComponent (&Access::aboutButton (*editor)),
               editor->getIndexOfChildComponent (&Access::effectToggle (*editor, corvessa::reverbToggle)));
}

TEST_F (AboutPanel, AnotherPageHidesItAndMainLeavesItAsItWas)
{
    click (Access::aboutButton (*editor));
    editor->setActivePage (Page::main);
    EXPECT_TRUE (overlay().isVisible());

    editor->setActivePage (Page::fx);
    EXPECT_FALSE (overlay().isVisible());

    editor->setActivePage (Page::main);
    EXPECT_FALSE (overlay().isVisible());
}

TEST_F (AboutPanel, DrawsTheProductPanel)
{
    click (Access::aboutButton (*editor));
    const auto image = snapshot (*editor);
    saveForReview (image, "editor-about");

    // Outside the panel the editor is dimmed to 0.32 of itself; inside, the
    // panel body is lighter than that dimmed background.
    const auto dimmed = image.getPixelAt (10, 400), panel = image.getPixelAt (360, 560);
    EXPECT_LT (brightness (dimmed), 30) << describe (dimmed);
    EXPECT_GT (panel.getGreen(), dimmed.getGreen()) << describe (panel) << describe (dimmed);
}

} // namespace
