/*
 * Builds the Env tab: three stacked modules, each with an envelope graph on the left and knob rows
 * on the right. The knobSpecs table, in index order, sets each knob's look, its parameter and its
 * module; the knobs are built in place by makeKnobs. resized() splits the page into thirds, and
 * layoutModule sizes each graph and places the knob rows beside it. A 20 Hz timer updates the
 * knobs' modulation indicators and lets each graph refresh its voices while the page is showing.
 */
#include "editor/pages/EnvPage.h"

#include "processor/PluginProcessor.h"

#include <utility>

namespace corvessa
{

namespace
{
using KnobSpec = PageKnobSpec;

// Knobs 0..4 sit in the amp module, 5..12 in the filter module, 13..18 in
// the morph module.
constexpr int firstFilterKnob = 5;
constexpr int firstMorphKnob = 13;

// The order sets each knob's module and row: five amp knobs in one row, eight filter knobs as 4 +
// 4, and six morph knobs as 4 + 2, matching the counts passed in resized().
const std::array<KnobSpec, EnvPage::numKnobs> knobSpecs{{
    {"Attack", 78, 214, 244, PageKnob::time, "attack"},
    {"Decay", 92, 226, 230, PageKnob::time, "decay"},
    {"Sustain", 106, 232, 210, PageKnob::percent, "sustain"},
    {"Release", 118, 222, 196, PageKnob::time, "release"},
    {"Velocity", 152, 232, 184, PageKnob::percent, "velocityToAmp"},
    {"Attack", 78, 224, 202, PageKnob::time, "env2Attack"},
    {"Decay", 92, 232, 194, PageKnob::time, "env2Decay"},
    {"Sustain", 108, 232, 184, PageKnob::percent, "env2Sustain"},
    {"Release", 126, 224, 178, PageKnob::time, "env2Release"},
    {"Env Amount", 86, 214, 242, PageKnob::percent, "filterEnvAmount"},
    {"Velocity", 118, 222, 214, PageKnob::percent, "velocityToFilter"},
    {"Brightness", 166, 232, 170, PageKnob::percent, "env2Amount"},
    {"Rise Speed", 194, 232, 154, PageKnob::percent, "env2Rate"},
    {"Attack", 112, 206, 248, PageKnob::time, "env3Attack"},
    {"Decay", 124, 218, 242, PageKnob::time, "env3Decay"},
    {"Sustain", 136, 228, 226, PageKnob::percent, "env3Sustain"},
    {"Release", 148, 230, 210, PageKnob::time, "env3Release"},
    {"Aura Amount", 166, 232, 186, PageKnob::percent, "env3Amount"},
    {"Aura Speed", 184, 232, 166, PageKnob::percent, "env3Rate"},
}};

// Expands the index pack into a single braced initialiser, so each array element is constructed
// directly from its table row.
template <size_t... index> std::array<PageKnob, EnvPage::numKnobs> makeKnobs (std::index_sequence<index...>)
{
    return {{PageKnob (knobSpecs[index].label,
                       juce::Colour (knobSpecs[index].red, knobSpecs[index].green, knobSpecs[index].blue),
                       knobSpecs[index].style)...}};
}

struct ModuleStyle
{
    const char* title;
    const char* subtitle;
    juce::Colour colour;
};

// Indexed like moduleAreas and graphs: 0 amp, 1 filter, 2 morph.
const ModuleStyle moduleStyles[EnvPage::numGraphs] = {
    {"AMP ENVELOPE", "OUTPUT LEVEL AND VELOCITY RESPONSE", juce::Colour (78, 214, 244)},
    {"FILTER / BRIGHTNESS ENVELOPE", "CUTOFF SHAPE AND BRIGHTNESS LAYER", juce::Colour (86, 230, 196)},
    {"MORPH / AURA ENVELOPE", "MORPH MODULATION AND AURA LAYER", juce::Colour (132, 214, 246)},
};

// One row of `count` knobs, `gap` apart, each at most `maxWidth` wide,
// centred on `centreX`.
void placeKnobRow (PageKnob* row, int count, int centreX, int top, int height, int availableWidth, int maxWidth)
{
    constexpr int gap = 6;
    // Example: four knobs in 300 give (300 − 18) / 4 = 70, under the 106 cap, and the row starts
    // 149 left of centreX. layoutModule never passes a count of 0.
    const int width = juce::jmin ((availableWidth - gap * (count - 1)) / count, maxWidth);
    const int left = centreX - (count * width + gap * (count - 1)) / 2;

    for (int k = 0; k < count; ++k)
        row[k].setBounds (left + k * (width + gap), top, width, height);
}

// A module holds its graph on the left and one or two knob rows to its right.
void layoutModule (juce::Rectangle<int> module, EnvelopeGraph& graph, PageKnob* knobs, int firstRowCount,
                   int secondRowCount)
{
    const int x = module.getX(), y = module.getY(), w = module.getWidth(), h = module.getHeight();
    // The clamps keep a very small module from producing negative sizes.
    const int inner = juce::jmax (h - 20, 0);
    const int innerHeight = inner - juce::jmin (inner, 30); // less the module's title strip
    const int innerTop = y + 10 + 30;
    const int graphColumn = juce::jmin (w - 20, 510);

    // Example: a module 900 × 220 gives an inner height of 170 and a graph column of 510, so the
    // graph is 502 × 166.
    graph.setBounds (x + 14, y + 42, juce::jmax (graphColumn - 8, 0), juce::jmax (innerHeight - 4, 0));

    // For the 900-wide example, the knob column is 900 − 20 − 510 − 12 − 4 = 354 wide, centred at
    // x + 711.
    const int knobWidth = juce::jmax (w - 20 - graphColumn - 12 - 4, 0);
    const int centreX = x + 12 + graphColumn + 12 + knobWidth / 2;

    if (secondRowCount == 0)
    {
        placeKnobRow (knobs, firstRowCount, centreX, innerTop, innerHeight, knobWidth, 106);
        return;
    }

    // The first row gets the floor of half the height; the second takes the rest, including any
    // odd unit.
    const int firstRowHeight = innerHeight / 2;
    placeKnobRow (knobs, firstRowCount, centreX, innerTop, firstRowHeight, knobWidth, 108);
    placeKnobRow (knobs + firstRowCount, secondRowCount, centreX, innerTop + firstRowHeight,
                  innerHeight - firstRowHeight, knobWidth, 108);
}
} // namespace

EnvPage::EnvPage (CorvessaAudioProcessor& owner)
    : PageFrame (owner), ampGraph (owner, "OUTPUT LEVEL ADSR", juce::Colour (78, 214, 244), EnvelopeGraph::amp,
                                   "attack", "decay", "sustain", "release"),
      filterGraph (owner, "FILTER CUTOFF ADSR", juce::Colour (86, 230, 196), EnvelopeGraph::filter, "env2Attack",
                   "env2Decay", "env2Sustain", "env2Release"),
      morphGraph (owner, "MORPH MODULATION ADSR", juce::Colour (132, 214, 246), EnvelopeGraph::morph, "env3Attack",
                  "env3Decay", "env3Sustain", "env3Release"),
      knobs (makeKnobs (std::make_index_sequence<numKnobs>{})), attachments (owner.apvts)
{
    setOpaque (false);

    for (auto* graph : graphs)
        addAndMakeVisible (*graph);

    for (int k = 0; k < numKnobs; ++k)
    {
        addAndMakeVisible (knobs[(size_t) k]);

        // Knobs 5 and up, those in the two-row filter and morph modules, use the compact layout.
        if (k >= firstFilterKnob)
            knobs[(size_t) k].setCompactLayout (true);
    }

    for (int k = 0; k < numKnobs; ++k)
        attachments.attach (knobs[(size_t) k], knobSpecs[(size_t) k].parameterId);

    startTimerHz (20);
}

EnvPage::~EnvPage() { closePage (attachments); }

// Expects an index from 0 to 18; there is no range check.
juce::String EnvPage::getKnobParameterId (int index) { return knobSpecs[(size_t) index].parameterId; }

void EnvPage::timerCallback()
{
    if (!isShowing())
        return;

    // Modulation indicators are refreshed in table order, so knob k follows
    // knobSpecs[k].parameterId.
    for (int k = 0; k < numKnobs; ++k)
        updateModulationIndicator (knobs[(size_t) k], knobSpecs[(size_t) k].parameterId);

    // The graphs repaint when their voices' dots or their curves changed.
    if (isShowing())
        for (auto* graph : graphs)
            graph->refreshVoices();
}

void EnvPage::paint (juce::Graphics& g)
{
    drawStillLayer (g, [this] (juce::Graphics& target) { paintModules (target); });
}

void EnvPage::paintModules (juce::Graphics& g)
{
    paintPageBackground (g, getLocalBounds());

    for (int m = 0; m < numGraphs; ++m)
        drawModule (g, moduleAreas[(size_t) m], moduleStyles[m].title, moduleStyles[m].subtitle,
                    moduleStyles[m].colour);
}

void EnvPage::resized()
{
    // Three modules stacked 10 apart in the page less an 18-unit margin; the
    // last takes what the integer thirds leave.
    auto content = getLocalBounds().reduced (18);
    // Example: a content height of 600 gives (600 − 20) / 3 = 193 for the first two modules, and
    // the last gets 194.
    const int moduleHeight = (content.getHeight() - 20) / 3;
    moduleAreas[0] = content.removeFromTop (moduleHeight);
    content.removeFromTop (10);
    moduleAreas[1] = content.removeFromTop (moduleHeight);
    content.removeFromTop (10);
    moduleAreas[2] = content;

    // The amp module has a single row of five knobs, so its second row count is 0.
    layoutModule (moduleAreas[0], ampGraph, &knobs[0], 5, 0);
    layoutModule (moduleAreas[1], filterGraph, &knobs[firstFilterKnob], 4, 4);
    layoutModule (moduleAreas[2], morphGraph, &knobs[firstMorphKnob], 4, 2);
}

} // namespace corvessa
