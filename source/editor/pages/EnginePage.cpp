/*
 * Builds the Engine tab from two tables, knobSpecs and comboSpecs, whose order is the order of the
 * knobs and combo boxes. The constructor creates the widgets from those tables, binds each one to
 * its parameter and starts a 15 Hz timer. Each tick re-reads tambrelMode and the performance mode,
 * disables the morph-path-only controls in classic mode and redraws the cached module layer only
 * when that mode flips. resized() cuts the page into three rows of modules and places every
 * control inside its module's content area.
 */
#include "editor/pages/EnginePage.h"

#include "editor/ControlDrawing.h"
#include "editor/PerformanceModeWriter.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"

namespace corvessa
{

namespace
{
using KnobSpec = PageKnobSpec;

// In member order, which is also the order of the attachments and of the
// modulation updates.
constexpr KnobSpec knobSpecs[EnginePage::numKnobs] = {
    {"Coarse", 76, 190, 248, PageKnob::semitones, "osc1Coarse"},
    {"Fine", 94, 214, 248, PageKnob::cents, "osc1Fine"},
    {"Coarse", 70, 224, 204, PageKnob::semitones, "osc2Coarse"},
    {"Fine", 94, 232, 214, PageKnob::cents, "osc2Fine"},
    {"Osc Mix", 84, 224, 236, PageKnob::percent, "oscMix"},
    {"Pulse Width", 118, 232, 214, PageKnob::percent, "pulseWidth"},
    {"White", 170, 226, 242, PageKnob::percent, "whiteNoiseMix"},
    {"Pink", 198, 168, 236, PageKnob::percent, "pinkNoiseMix"},
    {"Color", 124, 210, 246, PageKnob::percent, "noiseColor"},
    {"Cutoff", 104, 224, 214, PageKnob::frequency, "noiseFilterCutoff"},
    {"Voices", 90, 224, 196, PageKnob::integer, "unisonVoices"},
    {"Spread", 76, 204, 246, PageKnob::cents, "unisonSpread"},
    {"Phase Width", 120, 226, 214, PageKnob::percent, "unisonPhaseWidth"},
    {"Glide", 104, 210, 242, PageKnob::time, "glideTime"},
    {"Variation", 112, 226, 184, PageKnob::percent, "voiceVariation"},
    {"Mix", 84, 200, 248, PageKnob::percent, "engine1Mix"},
    {"Mix", 76, 226, 204, PageKnob::percent, "engine2Mix"},
    {"Mix", 148, 218, 196, PageKnob::percent, "engine3Mix"},
    {"Cutoff", 82, 214, 246, PageKnob::frequency, "cutoff"},
    {"Resonance", 94, 226, 208, PageKnob::decimal, "resonance"},
    {"Drive", 150, 220, 184, PageKnob::decimal, "filterDrive"},
    {"Key Track", 118, 214, 242, PageKnob::percent, "filterKeyTrack"},
    {"Env Amount", 100, 230, 194, PageKnob::percent, "filterEnvAmount"},
};

// Knob indices by row.
constexpr int firstOscillator1Knob = 0, firstOscillator2Knob = 2, firstMixKnob = 4, firstNoiseKnob = 6,
              firstVoiceKnob = 10, firstEngineMixKnob = 15, firstFilterKnob = 18;

// One row of comboSpecs: the parameter the box is bound to, the caption drawn above it, and
// whether it belongs only to the morph path.
struct ComboSpec
{
    const char* parameterId;
    const char* caption;
    bool morphPathOnly; // disabled, and its caption faded, on the classic path
};

// Indices 0 and 1 are the oscillator waveforms, 2 to 4 the engine modes and 5 to 10 the filter
// chain. resized() places the boxes by index, so this order must stay in step with
// firstEngineModeBox and firstFilterBox.
constexpr ComboSpec comboSpecs[EnginePage::numComboBoxes] = {
    {"waveType", "Waveform", false},  {"osc2WaveType", "Waveform", false}, {"engine1Mode", "Mode", true},
    {"engine2Mode", "Mode", true},    {"engine3Mode", "Mode", true},       {"filter1Mode", "Stage 1", true},
    {"filter2Mode", "Stage 2", true}, {"filter3Mode", "Stage 3", true},    {"filterModel", "Model", false},
    {"filterMode", "Mode", false},    {"filterSlope", "Slope", false},
};

// Must match comboSpecs: boxes 2, 3 and 4 go one per engine module, and boxes 5 to 10 fill the
// first six of the filter chain's seven slots.
constexpr int firstEngineModeBox = 2, firstFilterBox = 5;

// Only knobs 15, 16 and 17, the three engine mixes, are morph-path only. Like the morph-only combo
// boxes, they are disabled while the classic path is selected.
bool isMorphPathOnlyKnob (int index) { return index >= firstEngineMixKnob && index < firstEngineMixKnob + 3; }

// A choice parameter's own texts, in its order.
juce::StringArray choiceItems (const char* parameterId)
{
    // An id without a spec gives an empty list, so its box is configured with no items.
    if (const auto* spec = findParameterSpec (parameterId))
        return getChoiceTexts (*spec);

    return {};
}

// The controls of a module lie below its title strip, 10 in from its frame.
juce::Rectangle<int> contentOf (juce::Rectangle<int> module) { return module.reduced (10).withTrimmedTop (30); }

// A combo box with a caption above it: 24 high, 15 below the top of its
// 44-unit strip, centred in the module.
constexpr int captionStrip = 44, captionedComboWidth = 154;

// Example: content starting at x 100 and 170 wide has its centre at 185, so the box spans x 108 to
// 262 and sits 15 below the content's top.
juce::Rectangle<int> captionedCombo (juce::Rectangle<int> content)
{
    return {content.getCentreX() - captionedComboWidth / 2, content.getY() + 15, captionedComboWidth, 24};
}

// The opacity of the engine modules, and of the captions of the morph-only boxes, while the
// classic path is shown.
constexpr float classicModuleAlpha = 0.38f;
} // namespace

//==============================================================================
EnginePage::EnginePage (CorvessaAudioProcessor& owner) : PageFrame (owner), attachments (owner.apvts)
{
    // Knobs are created in table order, so knobs[i] matches knobSpecs[i]. findControl, the
    // attachments and the timer's modulation pass all rely on that.
    for (const auto& spec : knobSpecs)
        knobs.add (new PageKnob (spec.label, juce::Colour (spec.red, spec.green, spec.blue), spec.style));

    // Because the page is not opaque, JUCE also paints whatever lies behind it.
    setOpaque (false);

    // Each box is filled with its parameter's own choice texts, in the parameter's order, before
    // any attachment further down binds it.
    for (int i = 0; i < numComboBoxes; ++i)
        configureComboBox (comboBoxes[(size_t) i], choiceItems (comboSpecs[i].parameterId));

    // Bound to tambrelMode below. Its on state, a raw value of 0.5 or more, selects the classic
    // path.
    configureToggleButton (pathSwitch, "CORVESSA / CLASSIC", "mode-switch");

    // Shows the saver modes as "on", but a click steps the mode instead of toggling.
    configureToggleButton (performanceButton, getPerformanceModeName (readPerformanceMode (processor.apvts)),
                           "secondary-action");
    // The lit state is set only by updateModeDependentVisibility, which lights the button for
    // modes 2 and up.
    performanceButton.setClickingTogglesState (false);
    performanceButton.onClick = [this] { cyclePerformanceMode(); };

    configureToggleButton (pwmButton, "PWM", "effect-toggle");
    configureToggleButton (randomPhaseButton, "RANDOM PHASE", "effect-toggle");
    configureToggleButton (bypassButton, "BYPASS", "effect-toggle");

    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.6f));
    statusLabel.setFont (plainFont (11.0f));
    // The label lets mouse clicks pass through to the page beneath it.
    statusLabel.setInterceptsMouseClicks (false, false);

    for (auto* knob : knobs)
        addAndMakeVisible (knob);
    for (auto& box : comboBoxes)
        addAndMakeVisible (box);
    for (auto* button : {&pathSwitch, &performanceButton, &pwmButton, &randomPhaseButton, &bypassButton})
        addAndMakeVisible (button);
    addAndMakeVisible (statusLabel);

    // Same index pairing as the constructor loop above: knob i is bound to
    // knobSpecs[i].parameterId.
    for (int i = 0; i < numKnobs; ++i)
        attachments.attach (*knobs[i], knobSpecs[i].parameterId);

    attachments.attach (pathSwitch, "tambrelMode");
    attachments.attach (pwmButton, "pwmEnabled");
    attachments.attach (randomPhaseButton, "unisonRandomPhaseEnabled");
    attachments.attach (bypassButton, "filterBypass");

    for (int i = 0; i < numComboBoxes; ++i)
        attachments.attach (comboBoxes[(size_t) i], comboSpecs[i].parameterId);

    // Syncs once before the first timer tick, so the status text, the performance button and the
    // enabled states match the stored parameters from the first frame.
    updateModeDependentVisibility();
    startTimerHz (15);
}

EnginePage::~EnginePage() { closePage (attachments); }

// A linear search: knob table first, then the combo table, then the four toggles. The first match
// wins; an unknown id returns nullptr.
juce::Component* EnginePage::findControl (const juce::String& parameterId)
{
    for (int i = 0; i < numKnobs; ++i)
        if (parameterId == knobSpecs[i].parameterId)
            return knobs[i];

    for (int i = 0; i < numComboBoxes; ++i)
        if (parameterId == comboSpecs[i].parameterId)
            return &comboBoxes[(size_t) i];

    if (parameterId == "tambrelMode")
        return &pathSwitch;
    if (parameterId == "pwmEnabled")
        return &pwmButton;
    if (parameterId == "unisonRandomPhaseEnabled")
        return &randomPhaseButton;
    if (parameterId == "filterBypass")
        return &bypassButton;

    return nullptr;
}

//==============================================================================
void EnginePage::updateModeDependentVisibility()
{
    // Uses the same 0.5 threshold as the toggle's on state.
    const bool classic = readRawParameter ("tambrelMode", 0.0f) >= 0.5f;
    const int mode = readPerformanceMode (processor.apvts);

    // The previous state is kept so that the costly redraw below runs only when the path actually
    // changes, not on every 15 Hz tick.
    const bool wasClassic = classicModeShown;
    classicModeShown = classic;

    statusLabel.setText (classic ? "CLASSIC DUAL OSCILLATOR PATH" : "CORVESSA THREE-ENGINE MORPH PATH",
                         juce::dontSendNotification);

    performanceButton.setButtonText (getPerformanceModeName (mode));
    performanceButton.setToggleState (mode >= 2, juce::dontSendNotification);

    // Boxes without morphPathOnly are never touched here, so they stay enabled on both paths.
    for (int i = 0; i < numComboBoxes; ++i)
        if (comboSpecs[i].morphPathOnly)
            comboBoxes[(size_t) i].setEnabled (!classic);

    for (int i = 0; i < numKnobs; ++i)
        if (isMorphPathOnlyKnob (i))
            knobs[i]->setEnabled (!classic);

    // The engine modules dim in classic mode.
    if (classic != wasClassic)
    {
        // The modules are drawn through the still layer, so it is invalidated before the repaint;
        // otherwise the engine modules would keep their previous alpha.
        invalidateStillLayer();
        repaint();
    }
}

void EnginePage::cyclePerformanceMode()
{
    // Reads the stored mode, writes the next one back and sets the label at once. The full update
    // that follows also sets the lit state.
    const int next = nextPerformanceMode (readPerformanceMode (processor.apvts));
    writePerformanceMode (processor.apvts, next);
    performanceButton.setButtonText (getPerformanceModeName (next));
    updateModeDependentVisibility();
}

void EnginePage::timerCallback()
{
    // While the tab is hidden, neither the mode checks nor the modulation indicators are updated.
    if (!isShowing())
        return;

    updateModeDependentVisibility();

    for (int i = 0; i < numKnobs; ++i)
        updateModulationIndicator (*knobs[i], knobSpecs[i].parameterId);
}

//==============================================================================
void EnginePage::paint (juce::Graphics& g)
{
    drawStillLayer (g, [this] (juce::Graphics& target) { paintModules (target); });
}

void EnginePage::paintModules (juce::Graphics& g)
{
    paintPageBackground (g, getLocalBounds());

    // Only the three engine modules take this alpha; every other module is drawn at full opacity.
    const float engineAlpha = classicModeShown ? classicModuleAlpha : 1.0f;

    struct ModuleLook
    {
        Module module;
        const char* title;
        juce::Colour colour;
        float alpha;
    };

    const ModuleLook looks[] = {
        {architecture, "ARCHITECTURE", juce::Colour (84, 224, 236), 1.0f},
        {oscillator1, "OSCILLATOR 1", juce::Colour (76, 190, 248), 1.0f},
        {oscillator2, "OSCILLATOR 2", juce::Colour (70, 224, 204), 1.0f},
        {oscillatorMix, "OSCILLATOR MIX & PULSE", juce::Colour (104, 226, 218), 1.0f},
        {noise, "NOISE", juce::Colour (164, 202, 242), 1.0f},
        {voiceAndUnison, "VOICE & UNISON", juce::Colour (100, 226, 190), 1.0f},
        {engine1, "ENGINE 1", juce::Colour (84, 200, 248), engineAlpha},
        {engine2, "ENGINE 2", juce::Colour (76, 226, 204), engineAlpha},
        {engine3, "ENGINE 3", juce::Colour (148, 218, 196), engineAlpha},
        {filterChain, "FILTER CHAIN", juce::Colour (92, 218, 226), 1.0f},
    };

    for (const auto& look : looks)
        drawModule (g, moduleAreas[(size_t) look.module], look.title, look.colour, look.alpha);

    // The captions of the morph-only boxes fade with the engines, including the three filter stage
    // boxes, even though their filter chain module stays fully opaque.
    for (int i = 0; i < numComboBoxes; ++i)
        drawComboLabel (g, comboBoxes[(size_t) i], comboSpecs[i].caption,
                        comboSpecs[i].morphPathOnly ? engineAlpha : 1.0f);

    if (classicModeShown)
        for (auto module : {engine1, engine2, engine3})
            drawClassicNotice (g, moduleAreas[(size_t) module]);
}

void EnginePage::drawClassicNotice (juce::Graphics& g, juce::Rectangle<int> engineArea)
{
    // The one free line of the module: between the title's underline (26
    // below the module's top) and the caption of the mode box (from 38). In
    // the middle of the module the line would run through the "Mix" knob and
    // its caption, which are drawn over it.
    g.setColour (juce::Colour (176, 226, 150).withAlpha (0.54f));
    g.setFont (plainFont (10.4f));
    // withY replaces the top that reduced(10) gave, so only its 10-unit side insets remain; the
    // text box spans 28 to 40 below the module's top.
    g.drawFittedText ("CORVESSA PATH ONLY", engineArea.reduced (10).withY (engineArea.getY() + 28).withHeight (12),
                      juce::Justification::centred, 1);
}

//==============================================================================
void EnginePage::resized()
{
    auto content = getLocalBounds().reduced (18);

    // The top row is 160 high. The four fixed modules and their gaps take 190 + 190 + 190 + 210 +
    // 4 × 10 = 830, and the noise module takes the rest of the width.
    auto topRow = content.removeFromTop (160);
    moduleAreas[architecture] = topRow.removeFromLeft (190);
    topRow.removeFromLeft (10);
    moduleAreas[oscillator1] = topRow.removeFromLeft (190);
    topRow.removeFromLeft (10);
    moduleAreas[oscillator2] = topRow.removeFromLeft (190);
    topRow.removeFromLeft (10);
    moduleAreas[oscillatorMix] = topRow.removeFromLeft (210);
    topRow.removeFromLeft (10);
    moduleAreas[noise] = topRow;

    content.removeFromTop (12);
    // Three 210-wide engine modules, each followed by a 10 gap, take 660; voice and unison gets
    // the remainder.
    auto middleRow = content.removeFromTop (184);
    for (auto module : {engine1, engine2, engine3})
    {
        moduleAreas[module] = middleRow.removeFromLeft (210);
        middleRow.removeFromLeft (10);
    }
    moduleAreas[voiceAndUnison] = middleRow;

    content.removeFromTop (12);
    moduleAreas[filterChain] = content;

    // A row of `count` knobs from `first`, `width` x `height`, 4 apart, centred
    // in `area`, from `top`. Returns the row's extent.
    const auto placeKnobRow = [this] (int first, int count, juce::Rectangle<int> area, int top, int width, int height)
    {
        constexpr int gap = 4;
        // Example: two 63-wide knobs span 2 × 63 + 4 = 130, so a centre of 200 gives a left edge
        // of 135.
        const int span = count * width + (count - 1) * gap;
        const int left = area.getCentreX() - span / 2;

        for (int i = 0; i < count; ++i)
            knobs[first + i]->setBounds (left + i * (width + gap), top, width, height);

        return juce::Rectangle<int> (left, top, span, height);
    };

    // Architecture: the path switch, the status line and the performance button.
    const auto arch = contentOf (moduleAreas[architecture]);
    pathSwitch.setBounds (arch.getX() + 12, arch.getY() + 4, arch.getWidth() - 24, 26);
    statusLabel.setBounds (arch.getX(), arch.getY() + 34, arch.getWidth(), 26);
    performanceButton.setBounds (arch.getX() + 12, arch.getY() + 63, arch.getWidth() - 24, 26);

    // Oscillators: the waveform box, then the two tuning knobs, lifted 5 into
    // the strip's spare rows to give the knobs room.
    for (int osc = 0; osc < 2; ++osc)
    {
        const auto area = contentOf (moduleAreas[(size_t) (osc == 0 ? oscillator1 : oscillator2)]);
        comboBoxes[(size_t) osc].setBounds (captionedCombo (area));
        const int first = osc == 0 ? firstOscillator1Knob : firstOscillator2Knob;
        // The row starts 44 + 2 − 5 = 41 below the content top and is 69 high, so it reaches 5
        // higher than an unlifted row.
        placeKnobRow (first, 2, area, area.getY() + captionStrip + 2 - 5, 63, 64 + 5);
    }

    const auto mix = contentOf (moduleAreas[oscillatorMix]);
    placeKnobRow (firstMixKnob, 2, mix, mix.getY(), 73, 88);
    // An 18-high strip starting 2 below the bottom of the 88-high knobs.
    pwmButton.setBounds (mix.getX() + 24, mix.getY() + 90, mix.getWidth() - 48, 18);

    const auto noiseArea = contentOf (moduleAreas[noise]);
    placeKnobRow (firstNoiseKnob, 4, noiseArea, noiseArea.getY(), 73, noiseArea.getHeight());

    for (int engine = 0; engine < 3; ++engine)
    {
        // The Module enum lists engine1 to engine3 consecutively, so engine1 + engine picks the
        // right area.
        const auto area = contentOf (moduleAreas[(size_t) (engine1 + engine)]);
        comboBoxes[(size_t) (firstEngineModeBox + engine)].setBounds (captionedCombo (area));
        placeKnobRow (firstEngineMixKnob + engine, 1, area, area.getY() + captionStrip + 2, 73, 88);
    }

    const auto voice = contentOf (moduleAreas[voiceAndUnison]);
    const auto voiceRow = placeKnobRow (firstVoiceKnob, 5, voice, voice.getY(), 73, 104);
    // Takes the knob row's extent: five 73-wide knobs with four 4 gaps span 381, and the button is
    // one less.
    randomPhaseButton.setBounds (voiceRow.getX(), voiceRow.getBottom() + 2, voiceRow.getWidth() - 1, 26);

    // Filter chain: six boxes and the bypass button share the top row, 8 apart.
    const auto filter = contentOf (moduleAreas[filterChain]);
    constexpr int slots = 7, slotGap = 8;
    // Integer division drops the remainder. Example: a width of 1004 gives (1004 − 48) / 7 = 136,
    // and the row ends 4 short of the right edge.
    const int slotWidth = (filter.getWidth() - (slots - 1) * slotGap) / slots;

    for (int slot = 0; slot < slots; ++slot)
    {
        const juce::Rectangle<int> bounds (filter.getX() + slot * (slotWidth + slotGap), filter.getY() + 15, slotWidth,
                                           24);

        // Slots 0 to 5 take boxes 5 to 10 in table order; the last slot takes the bypass button.
        if (slot < slots - 1)
            comboBoxes[(size_t) (firstFilterBox + slot)].setBounds (bounds);
        else
            bypassButton.setBounds (bounds);
    }

    // The five filter knobs, each 132 × 172, sit 76 below the content top, under the slot row.
    placeKnobRow (firstFilterKnob, 5, filter, filter.getY() + 76, 132, 172);
}

} // namespace corvessa
