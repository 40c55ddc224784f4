// The Engine page: every control where the layout puts it and bound to its
// parameter, the performance button stepping the mode through the shared
// writer, the classic path disabling and fading the morph-only controls, and
// the timer following the parameters only while the page is shown.
#include "EditorPageSupport.h"

#include "editor/pages/EnginePage.h"
#include "processor/PluginProcessor.h"

#include <map>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace enginePageTest
{

namespace
{
using namespace corvessa;
using namespace corvessa::test;

using EnginePageTest = PageTest<EnginePage>;

// A press and release over the button, as a mouse click delivers them.
void click (juce::Button& button)
{
    // The press and release both land on the button's centre, in its own coordinates, so the
    // release falls inside the button and the pair counts as a click rather than a cancelled
    // press.
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    juce::Component& target = button; // the mouse callbacks are public on the component
    target.mouseDown (mouseAt (button, centre));
    target.mouseUp (mouseAt (button, centre));
}

// All 23 knob ids on the page. The binding, start-up text, classic-path and timer tests walk this
// list, so a knob missing here goes untested by all of them.
const juce::StringArray knobIds{"osc1Coarse",   "osc1Fine",       "osc2Coarse",       "osc2Fine",   "oscMix",
                                "pulseWidth",   "whiteNoiseMix",  "pinkNoiseMix",     "noiseColor", "noiseFilterCutoff",
                                "unisonVoices", "unisonSpread",   "unisonPhaseWidth", "glideTime",  "voiceVariation",
                                "engine1Mix",   "engine2Mix",     "engine3Mix",       "cutoff",     "resonance",
                                "filterDrive",  "filterKeyTrack", "filterEnvAmount"};

//==============================================================================
TEST_F (EnginePageTest, ModulesAndControlsSitWhereTheLayoutPutsThem)
{
    // The page is built with the processor's default parameters, so these bounds are those of the
    // morph path.
    makePage();

    // Expected module rectangles in page units. Neighbours in a row sit 10 apart: 18 + 190 = 208,
    // and the next module starts at 218. Rows sit 12 apart: 18 + 160 = 178, and row two starts at
    // 190.
    const std::map<EnginePage::Module, juce::Rectangle<int>> modules{
        {EnginePage::architecture, {18, 18, 190, 160}},     {EnginePage::oscillator1, {218, 18, 190, 160}},
        {EnginePage::oscillator2, {418, 18, 190, 160}},     {EnginePage::oscillatorMix, {618, 18, 210, 160}},
        {EnginePage::noise, {838, 18, 324, 160}},           {EnginePage::engine1, {18, 190, 210, 184}},
        {EnginePage::engine2, {238, 190, 210, 184}},        {EnginePage::engine3, {458, 190, 210, 184}},
        {EnginePage::voiceAndUnison, {678, 190, 484, 184}}, {EnginePage::filterChain, {18, 386, 1144, 316}},
    };
    // Streaming the module prints its enum value, so a failure names the module that moved.
    for (const auto& [module, bounds] : modules)
        EXPECT_EQ (page->getModuleArea (module), bounds) << module;

    // One rectangle for each knob, combo box and toggle, keyed by the parameter id that
    // findControl looks up.
    const std::map<juce::String, juce::Rectangle<int>> controls{
        {"tambrelMode", {40, 62, 146, 26}},        {"waveType", {236, 73, 154, 24}},
        {"osc1Coarse", {248, 99, 63, 69}},         {"osc1Fine", {315, 99, 63, 69}},
        {"osc2WaveType", {436, 73, 154, 24}},      {"osc2Coarse", {448, 99, 63, 69}},
        {"osc2Fine", {515, 99, 63, 69}},           {"oscMix", {648, 58, 73, 88}},
        {"pulseWidth", {725, 58, 73, 88}},         {"pwmEnabled", {652, 148, 142, 18}},
        {"whiteNoiseMix", {848, 58, 73, 110}},     {"pinkNoiseMix", {925, 58, 73, 110}},
        {"noiseColor", {1002, 58, 73, 110}},       {"noiseFilterCutoff", {1079, 58, 73, 110}},
        {"engine1Mode", {46, 245, 154, 24}},       {"engine1Mix", {87, 276, 73, 88}},
        {"engine2Mode", {266, 245, 154, 24}},      {"engine2Mix", {307, 276, 73, 88}},
        {"engine3Mode", {486, 245, 154, 24}},      {"engine3Mix", {527, 276, 73, 88}},
        {"unisonVoices", {730, 230, 73, 104}},     {"unisonSpread", {807, 230, 73, 104}},
        {"unisonPhaseWidth", {884, 230, 73, 104}}, {"glideTime", {961, 230, 73, 104}},
        {"voiceVariation", {1038, 230, 73, 104}},  {"unisonRandomPhaseEnabled", {730, 336, 380, 26}},
        {"filter1Mode", {28, 441, 153, 24}},       {"filter2Mode", {189, 441, 153, 24}},
        {"filter3Mode", {350, 441, 153, 24}},      {"filterModel", {511, 441, 153, 24}},
        {"filterMode", {672, 441, 153, 24}},       {"filterSlope", {833, 441, 153, 24}},
        {"filterBypass", {994, 441, 153, 24}},     {"cutoff", {252, 502, 132, 172}},
        {"resonance", {388, 502, 132, 172}},       {"filterDrive", {524, 502, 132, 172}},
        {"filterKeyTrack", {660, 502, 132, 172}},  {"filterEnvAmount", {796, 502, 132, 172}},
    };
    // The map holds 23 knobs, 11 boxes and 4 toggles. Comparing its size to the page's own counts
    // fails as soon as a control is added to or dropped from the page without this map changing.
    EXPECT_EQ (controls.size(), (size_t) (EnginePage::numKnobs + EnginePage::numComboBoxes + 4));

    for (const auto& [id, bounds] : controls)
    {
        const auto* widget = page->findControl (id);
        // ASSERT rather than EXPECT ends the test here, before a missing id would be dereferenced
        // on the next line.
        ASSERT_NE (widget, nullptr) << id;
        EXPECT_EQ (widget->getBounds(), bounds) << id;
        EXPECT_TRUE (widget->isVisible()) << id;
    }

    // The status label and performance button are found through their own getters, not by id. They
    // stack under the mode toggle: the toggle ends at 62 + 26 = 88, the label starts at 92 and the
    // button at 121.
    EXPECT_EQ (page->getStatusLabel().getBounds(), juce::Rectangle<int> (28, 92, 170, 26));
    EXPECT_EQ (page->getPerformanceButton().getBounds(), juce::Rectangle<int> (40, 121, 146, 26));
}

TEST_F (EnginePageTest, ComboBoxesListTheChoicesAndFollowTheirParameters)
{
    struct Case
    {
        const char* id;
        juce::StringArray items;
    };
    // Expected item texts, in order, for every choice parameter's combo box.
    const Case cases[] = {
        {"waveType", {"Morph", "Square", "Tri", "Saw", "Pulse"}},
        {"osc2WaveType", {"Morph", "Square", "Tri", "Saw", "Pulse"}},
        {"engine1Mode", {"Osc", "Wavetable", "Modal", "Utility WT", "Hybrid"}},
        {"engine2Mode", {"Osc", "Modal", "Modal Utility", "Modal WT", "Sub Modal"}},
        {"engine3Mode", {"Utility", "Utility WT", "Bright Utility WT", "Utility Modal", "Hybrid"}},
        {"filter1Mode", {"Off", "SVF", "Ladder", "Ripple"}},
        {"filter2Mode", {"Off", "LP12", "BP", "HP"}},
        {"filter3Mode", {"Off", "Clip", "Ladder Tone", "Allpass"}},
        {"filterModel", {"SVF", "Ladder"}},
        {"filterMode", {"LP", "BP", "HP"}},
        {"filterSlope", {"12 dB", "24 dB"}},
    };

    // Every choice is written before the page exists, so the check at the selected id shows the
    // boxes read their parameters when built. Choice index 1 maps to item id 2.
    for (const auto& c : cases)
        set (c.id, 1.0f); // the second choice everywhere

    makePage();

    for (const auto& c : cases)
    {
        auto& box = control<juce::ComboBox> (c.id);
        // A wrong item count stops the test, so the item loop never indexes past the expected
        // list.
        ASSERT_EQ (box.getNumItems(), c.items.size()) << c.id;
        for (int i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ (box.getItemText (i), c.items[i]) << c.id;
            // Item ids are the choice index plus one, because a combo box reserves id 0 for no
            // selection.
            EXPECT_EQ (box.getItemId (i), i + 1) << c.id;
        }
        EXPECT_EQ (box.getSelectedId(), 2) << c.id;

        // The last item writes the last choice.
        box.setSelectedId (c.items.size(), juce::sendNotificationSync);
        // raw reads the choice index, not the normalised value. For the filter slope's two items,
        // id 2 must store 1.
        EXPECT_EQ (raw (c.id), (float) (c.items.size() - 1)) << c.id;
    }
}

TEST_F (EnginePageTest, KnobsAndTogglesAreBoundToTheirParameters)
{
    makePage();

    for (const auto& id : knobIds)
    {
        auto& slider = control<PageKnob> (id.toRawUTF8()).getSlider();
        auto* parameter = processor->apvts.getParameter (id);
        // 0.25 is a normalised value. The slider must show it converted into the parameter's own
        // range.
        parameter->setValueNotifyingHost (0.25f);
        EXPECT_NEAR (slider.getValue(), parameter->convertFrom0to1 (0.25f), 1.0e-4) << id;

        // Driving the slider to its maximum, with a synchronous notification, must write
        // normalised 1 back to the parameter.
        slider.setValue (slider.getMaximum(), juce::sendNotificationSync);
        EXPECT_NEAR (parameter->getValue(), 1.0f, 1.0e-6f) << id;
    }

    struct Toggle
    {
        const char* id;
        const char* text;
        const char* face;
    };
    // Each toggle's text and component id, which the page uses to tell the mode switch apart from
    // the effect toggles.
    for (const auto& t :
         {Toggle{"tambrelMode", "CORVESSA / CLASSIC", "mode-switch"}, Toggle{"pwmEnabled", "PWM", "effect-toggle"},
          Toggle{"unisonRandomPhaseEnabled", "RANDOM PHASE", "effect-toggle"},
          Toggle{"filterBypass", "BYPASS", "effect-toggle"}})
    {
        auto& button = control<juce::TextButton> (t.id);
        EXPECT_EQ (button.getButtonText(), t.text);
        EXPECT_EQ (button.getComponentID(), t.face);

        // A toggle counts as on from 0.5 upwards. One click must flip that state whatever it
        // started as.
        const bool before = raw (t.id) >= 0.5f;
        click (button);
        EXPECT_EQ (raw (t.id) >= 0.5f, !before) << t.id;
    }

    // The performance button is a plain action button with its own component id, not one of the
    // toggles above.
    EXPECT_EQ (page->getPerformanceButton().getComponentID(), "secondary-action");
}

// A knob reads its parameter's value from the moment it is bound, also where
// the parameter already holds the value the knob's placeholder snapped to in
// the parameter's range (the binding then moves nothing and sends no change).
TEST_F (EnginePageTest, KnobsReadTheirParameterFromTheStart)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Each value is written before the page is built. The expected text shows the knob took it at
    // binding time.
    const Case cases[] = {{"unisonVoices", 1.0f, "1"},
                          {"cutoff", 20.0f, "20 Hz"},
                          {"noiseFilterCutoff", 20.0f, "20 Hz"},
                          {"osc1Coarse", 1.0f, "+1 st"}};

    for (const auto& c : cases)
        set (c.id, c.value);
    makePage();

    for (const auto& c : cases)
        EXPECT_EQ (control<PageKnob> (c.id).getValueText(), juce::String (c.text)) << c.id;

    // For every knob, the shown text must equal its own formatter applied to its slider. Text left
    // over from before binding would fail here.
    for (const auto& id : knobIds)
    {
        auto& knob = control<PageKnob> (id.toRawUTF8());
        EXPECT_EQ (knob.getValueText(), knob.formatValue (knob.getSlider().getValue())) << id;
    }
}

//==============================================================================
// What the host sees of a click: gestures and value changes, by parameter.
class HostLog : public juce::AudioProcessorListener
{
public:
    // The log registers itself on construction and unregisters on destruction. A log scoped to a
    // test body therefore never outlives its registration.
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    // Counts are kept by parameter id, so tests can ask about one parameter without knowing its
    // index.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[idOf (index)]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++gestureBegins[idOf (index)];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++gestureEnds[idOf (index)];
    }

    // Reading an id that was never logged through operator[] yields 0, which the zero-count
    // expectations rely on.
    std::map<juce::String, int> changes, gestureBegins, gestureEnds;

private:
    juce::String idOf (int index)
    {
        // The index is a position in the processor's parameter list. Parameters without an id are
        // counted under "?".
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return p != nullptr ? p->paramID : "?";
    }

    juce::AudioProcessor& processor;
};

// One step of the performance button: the starting choice, the cpuSaver flag, the text and toggle
// shown, the choice after a click and the text it then shows.
struct CycleCase
{
    int mode;
    bool legacy;
    const char* shown;
    bool shownOn;
    int next;
    const char* shownAfter;
};

// gtest prints parameter values through this, so a failing case names its mode and flag.
void PrintTo (const CycleCase& c, std::ostream* os) { *os << "mode " << c.mode << ", flag " << c.legacy; }

class EnginePerformanceButton : public EnginePageTest, public ::testing::WithParamInterface<CycleCase>
{
};

TEST_P (EnginePerformanceButton, ShowsTheModeAndStepsToTheNext)
{
    const auto& c = GetParam();
    // Both parameters are written before makePage, so the shown text and toggle come from
    // construction.
    set ("performanceMode", (float) c.mode);
    set ("cpuSaver", c.legacy ? 1.0f : 0.0f);

    makePage();
    auto& button = page->getPerformanceButton();
    EXPECT_EQ (button.getButtonText(), c.shown);
    EXPECT_EQ (button.getToggleState(), c.shownOn);

    // The log starts after the page is built, so only the click's own host traffic is counted.
    HostLog log (*processor);
    click (button);

    EXPECT_EQ (raw ("performanceMode"), (float) c.next);
    // cpuSaver follows the new choice: on for modes 2 and 3 and off otherwise. For example, 1 to 2
    // writes 1, and 3 to 0 writes 0.
    EXPECT_EQ (raw ("cpuSaver"), c.next >= 2 ? 1.0f : 0.0f);
    // The mode gets exactly one gesture and one change, so the click is a single host edit.
    EXPECT_EQ (log.gestureBegins["performanceMode"], 1);
    EXPECT_EQ (log.gestureEnds["performanceMode"], 1);
    EXPECT_EQ (log.changes["performanceMode"], 1);
    // cpuSaver gets no gesture of its own, yet it is written once on every click. Going from 0 to
    // 1 keeps it at 0 and still logs one change.
    EXPECT_EQ (log.gestureBegins["cpuSaver"], 0);
    EXPECT_EQ (log.changes["cpuSaver"], 1);

    // The click steps the mode; it never toggles the button by itself.
    EXPECT_EQ (button.getButtonText(), c.shownAfter);
    // The toggle shows on exactly for modes 2 and 3, matching the text shown after the step.
    EXPECT_EQ (button.getToggleState(), c.next >= 2);
}

// The cases walk the full cycle 0, 1, 2, 3 and back to 0, then pair two modes with the opposite
// flag.
INSTANTIATE_TEST_SUITE_P (Modes, EnginePerformanceButton,
                          ::testing::Values (CycleCase{0, false, "FULL", false, 1, "OPTIMAL"},
                                             CycleCase{1, false, "OPTIMAL", false, 2, "CPU SAVER"},
                                             CycleCase{2, true, "CPU SAVER", true, 3, "ULTRA SAVER"},
                                             CycleCase{3, true, "ULTRA SAVER", true, 0, "FULL"},
                                             // The flag is only a fallback: the choice decides.
                                             CycleCase{3, false, "ULTRA SAVER", true, 0, "FULL"},
                                             CycleCase{1, true, "OPTIMAL", false, 2, "CPU SAVER"}));

//==============================================================================
TEST_F (EnginePageTest, ClassicPathDisablesAndFadesOnlyTheMorphControls)
{
    // Controls that only the three-engine morph path uses: engine modes and mixes and the three
    // filter stage modes.
    const juce::StringArray morphOnly{"engine1Mode", "engine2Mode", "engine3Mode", "engine1Mix", "engine2Mix",
                                      "engine3Mix",  "filter1Mode", "filter2Mode", "filter3Mode"};
    // Boxes and toggles that must stay usable on both paths.
    const juce::StringArray alwaysOn{"waveType",    "osc2WaveType", "filterModel", "filterMode",
                                     "filterSlope", "tambrelMode",  "pwmEnabled",  "unisonRandomPhaseEnabled",
                                     "filterBypass"};

    makePage();
    // The morph-path picture is taken first, as the reference for both the fading checks and the
    // return to the morph path.
    const auto morphImage = snapshot (*page);
    EXPECT_EQ (page->getStatusText(), "CORVESSA THREE-ENGINE MORPH PATH");

    set ("tambrelMode", 1.0f);
    // The page is not shown, so the mode change is applied by calling the update directly rather
    // than by a timer tick.
    page->updateModeDependentVisibility();
    EXPECT_TRUE (page->isClassicModeShown());
    EXPECT_EQ (page->getStatusText(), "CLASSIC DUAL OSCILLATOR PATH");
    const auto classicImage = snapshot (*page);
    saveForReview (morphImage, "engine-page-morph");
    saveForReview (classicImage, "engine-page-classic");

    for (const auto& id : morphOnly)
        EXPECT_FALSE (page->findControl (id)->isEnabled()) << id;
    for (const auto& id : alwaysOn)
        EXPECT_TRUE (page->findControl (id)->isEnabled()) << id;
    // Among the knobs, only the three engine mixes may be disabled.
    for (const auto& id : knobIds)
        EXPECT_EQ (page->findControl (id)->isEnabled(), !morphOnly.contains (id)) << id;
    EXPECT_TRUE (page->getPerformanceButton().isEnabled());

    // The engine modules fade; the oscillator, noise and voice modules and the
    // filter chain's knobs look exactly as before.
    const auto sum = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        // The sum of brightness over every pixel in the area, used to compare how light two
        // pictures are.
        double total = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                total += brightness (image.getPixelAt (x, y));
        return total;
    };

    for (auto module : {EnginePage::engine1, EnginePage::engine2, EnginePage::engine3})
    {
        // The top 40 units of each engine module, where its title sits.
        const auto header = page->getModuleArea (module).withHeight (40);
        // A header must lose more than a fifth of its brightness on the classic path.
        EXPECT_LT (sum (classicImage, header), 0.8 * sum (morphImage, header)) << module;
    }

    for (auto module : {EnginePage::oscillator1, EnginePage::oscillator2, EnginePage::oscillatorMix, EnginePage::noise,
                        EnginePage::voiceAndUnison})
    {
        const auto area = page->getModuleArea (module);
        EXPECT_TRUE (samePixels (morphImage.getClippedImage (area), classicImage.getClippedImage (area))) << module;
    }

    // Trimming 100 units from the chain's top at 386 leaves y 486 onward. This drops the mode
    // boxes (441 to 465) and keeps the knobs starting at 502.
    const auto filterKnobs = page->getModuleArea (EnginePage::filterChain).withTrimmedTop (100);
    EXPECT_TRUE (samePixels (morphImage.getClippedImage (filterKnobs), classicImage.getClippedImage (filterKnobs)));

    // Back on the morph path everything is enabled and drawn as at first.
    set ("tambrelMode", 0.0f);
    page->updateModeDependentVisibility();
    for (const auto& id : morphOnly)
        EXPECT_TRUE (page->findControl (id)->isEnabled()) << id;
    // The whole page must match the first picture pixel for pixel, so nothing stays faded.
    EXPECT_TRUE (samePixels (snapshot (*page), morphImage));
}

// The classic path's notice in each engine module, measured in the page's own
// painting (the controls draw over it) at the editor's smallest, design and
// largest scales: the whole line is there, inside its module, and its letters
// touch no control and not the mode box's caption.
TEST_F (EnginePageTest, ClassicNoticeLiesClearOfTheEngineControls)
{
    // The classic path is set before the page is built. The update is still called because the
    // page is never shown.
    set ("tambrelMode", 1.0f);
    makePage();
    page->updateModeDependentVisibility();
    ASSERT_TRUE (page->isClassicModeShown());

    // The notice's yellow-green against the faded module, whose titles,
    // captions and frame are blue-green or grey.
    const auto isNotice = [] (juce::Colour c) { return c.getGreen() > c.getBlue() + 8 && c.getRed() >= c.getBlue(); };
    // Bright, nearly grey pixels: the captions' ink.
    const auto isCaption = [] (juce::Colour c) { return brightness (c) > 55 && saturation (c) < 30; };

    // Where the matching pixels of `area` (in page units) lie, in page units.
    const auto inkWithin = [] (const juce::Image& image, float scale, juce::Rectangle<int> area, auto matches)
    {
        // The page-unit area is scaled to image pixels and rounded outward so no edge pixel is
        // missed.
        const auto pixels =
            area.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
        juce::Rectangle<int> ink;

        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                if (matches (image.getPixelAt (x, y)))
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({x, y, 1, 1});

        // The box is scaled back to page units so it can be compared with control bounds.
        return ink.toFloat().transformedBy (juce::AffineTransform::scale (1.0f / scale));
    };

    const std::pair<EnginePage::Module, const char*> engines[] = {{EnginePage::engine1, "engine1Mode"},
                                                                  {EnginePage::engine2, "engine2Mode"},
                                                                  {EnginePage::engine3, "engine3Mode"}};

    // At 885/1180 = 0.75 the image is 885 by 540, at 1 it is 1180 by 720, and at 2 it is 2360 by
    // 1440.
    for (const float scale : {885.0f / 1180.0f, 1.0f, 2.0f})
    {
        SCOPED_TRACE (scale);
        const auto image = drawing (
            juce::roundToInt (1180.0f * scale), juce::roundToInt (720.0f * scale),
            [&] (juce::Graphics& g)
            {
                // The scale makes the page paint in its own units at the image's size.
                g.addTransform (juce::AffineTransform::scale (scale));
                // Only the page's own paint runs, without the children, so the notice is not
                // hidden by controls drawn over it.
                page->paint (g);
            },
            juce::Colours::black);
        saveForReview (image, "engine-page-classic-backdrop-" + juce::String (image.getWidth()));

        for (const auto& [module, modeBoxId] : engines)
        {
            SCOPED_TRACE (modeBoxId);
            // Shrinking by 10 keeps the search off the module's frame.
            const auto inside = page->getModuleArea (module).reduced (10);
            const auto notice = inkWithin (image, scale, inside, isNotice);
            ASSERT_FALSE (notice.isEmpty());
            // Wider than 90 page units, so the line is not cut short.
            EXPECT_GT (notice.getWidth(), 90.0f) << notice.toString(); // the whole line
            EXPECT_TRUE (inside.toFloat().contains (notice)) << notice.toString();

            // No visible child's bounds may overlap the notice's ink.
            for (auto* control : page->getChildren())
            {
                if (control->isVisible())
                {
                    EXPECT_FALSE (notice.intersects (control->getBounds().toFloat()))
                        << notice.toString() << " over " << control->getBounds().toString();
                }
            }

            const auto& modeBox = *page->findControl (modeBoxId);
            // The band 17 units above the mode box and 15 tall holds its caption. For engine1Mode
            // at y 245 the band runs from 228 to 243.
            const auto caption =
                inkWithin (image, scale, modeBox.getBounds().withY (modeBox.getY() - 17).withHeight (15), isCaption);
            ASSERT_FALSE (caption.isEmpty());
            EXPECT_FALSE (notice.intersects (caption)) << notice.toString() << " over " << caption.toString();
        }
    }
}

TEST_F (EnginePageTest, TimerFollowsTheParametersOnlyWhileShown)
{
    makePage();
    // X errors are tolerated before the page gets a desktop window below.
    tolerateXErrors();

    // Hidden: a tick changes nothing.
    set ("tambrelMode", 1.0f);
    set ("performanceMode", 3.0f);
    // The page is not shown yet, so the tick must leave the earlier path and the default text in
    // place.
    page->timerCallback();
    EXPECT_FALSE (page->isClassicModeShown());
    EXPECT_EQ (page->getPerformanceButton().getButtonText(), "OPTIMAL");

    // A temporary window is enough to make the page count as showing.
    page->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    page->setVisible (true);
    ASSERT_TRUE (page->isShowing());

    // Every knob takes the processor's live modulation amount on the tick.
    for (const auto& id : knobIds)
        control<PageKnob> (id.toRawUTF8()).setModulationAmount (-0.77f);

    page->timerCallback();
    EXPECT_TRUE (page->isClassicModeShown());
    EXPECT_FALSE (page->findControl ("engine2Mix")->isEnabled());
    EXPECT_EQ (page->getPerformanceButton().getButtonText(), "ULTRA SAVER");
    EXPECT_TRUE (page->getPerformanceButton().getToggleState());

    for (const auto& id : knobIds)
        EXPECT_NEAR (control<PageKnob> (id.toRawUTF8()).getModulationAmount(),
                     juce::jlimit (-1.0f, 1.0f, processor->getModulationLedAmountForParameter (id)), 0.0005f)
            << id;

    // The window is removed before the fixture destroys the page.
    page->removeFromDesktop();
}

} // namespace
} // namespace enginePageTest
