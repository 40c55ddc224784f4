/*
 * Turns a PresetData record into text and draws the Presets page's framed modules and its two
 * read-only panels from it. The describe* functions build the rows, bars and lines as plain
 * values, with every choice index and amount limited before it is shown, and the draw* functions
 * lay them out. Each panel first draws its frame with drawPresetsModule, then fills panelContent,
 * the area below the 52-pixel header margin. The two panels use the same row drawer and the same
 * formatters.
 */
#include "editor/pages/PresetsPanels.h"

#include "editor/ControlDrawing.h"

#include <cmath>

namespace corvessa
{

namespace
{
template <size_t size> juce::String nameFromTable (const std::array<const char*, size>& table, int value)
{
    // An out-of-range index shows the nearest end: -3 gives the first name, 99 the last.
    return table[(size_t) juce::jlimit (0, (int) size - 1, value)];
}

const std::array<const char*, 8> morphModeNames{"Still", "Drift",  "Flow",    "Bloom",
                                                "Orbit", "Ripple", "Shimmer", "Nexus"};
const std::array<const char*, 5> engineModeNames{"Osc", "Wavetable", "Modal", "Utility", "Hybrid"};
const std::array<const char*, 6> reverbTypeNames{"Room", "Chamber", "Hall", "Plate", "Cathedral", "Cloud"};
const std::array<const char*, 6> delayTypeNames{"Stereo", "Tape", "Ping Pong", "Diffuse", "Dub", "Cloud"};
const std::array<const char*, 5> waveNames{"Morph", "Saw", "Triangle", "Square", "Hybrid"};

// An amount as a bar's fill, 0..1; a value that is no number fills nothing.
float barFraction (float value) { return std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value); }

const juce::Colour summaryAccent{84, 224, 236};
const juce::Colour snapshotAccent{104, 232, 174};

// A row's caption box at the left and its value in the rest, both one line.
void drawPanelRow (juce::Graphics& g, juce::Rectangle<int> row, const PanelRow& text, int labelWidth, float valueAlpha)
{
    const auto label = row.removeFromLeft (labelWidth);
    g.setFont (plainFont (11.0f));
    g.setColour (juce::Colours::white.withAlpha (0.42f));
    g.drawFittedText (text.label, label, juce::Justification::centredLeft, 1);
    g.setFont (plainFont (12.2f));
    g.setColour (juce::Colours::white.withAlpha (valueAlpha));
    g.drawFittedText (text.value, row, juce::Justification::centredLeft, 1);
}

// Content of a panel: its module less 18 at the sides and 52 at top and bottom.
juce::Rectangle<int> panelContent (juce::Rectangle<int> bounds) { return bounds.reduced (18, 52); }
} // namespace

// Each look-up clamps to its own table, so an engine mode of 7 reads "Hybrid" and a morph mode of
// 7 reads "Nexus".
juce::String getMorphModeName (int value) { return nameFromTable (morphModeNames, value); }
juce::String getEngineModeName (int value) { return nameFromTable (engineModeNames, value); }
juce::String getReverbTypeName (int value) { return nameFromTable (reverbTypeNames, value); }
juce::String getDelayTypeName (int value) { return nameFromTable (delayTypeNames, value); }
juce::String getWaveName (int value) { return nameFromTable (waveNames, value); }

juce::String formatPercent (float amount)
{
    // NaN fails every comparison, so it is caught explicitly here rather than by jmin.
    if (std::isnan (amount) || amount < 0.0f)
        return "0%";

    // Example: 0.125 gives 12.5, which lround takes to 13, so "13%"; 1.4 is capped and shows
    // "100%".
    return juce::String (std::lround (juce::jmin (amount, 1.0f) * 100.0f)) + "%";
}

juce::String formatDb (float gain)
{
    // Written so that a value that is no number takes the floor too.
    const float floored = gain > 0.0001f ? gain : 0.0001f;
    // Example: 0.5 gives -6.02 and so "-6.0 dB"; 1.0 gives "0.0 dB"; zero, negative and NaN gains
    // all show "-80.0 dB".
    return juce::String (juce::jmax (20.0f * std::log10 (floored), -100.0f), 1) + " dB";
}

//==============================================================================
juce::String describePresetOrigin (const PresetData& patch, bool isFactory)
{
    // Two spaces each side of the bar, matching the separators of the panels' rows.
    return juce::String (isFactory ? "Factory" : "User / Unsaved") + "  |  " + patch.category +
           "  |  Morph: " + getMorphModeName (patch.morphMode);
}

// Row order here is the drawing order; five rows of 23 follow the name header in
// drawCurrentPresetSummary.
std::vector<PanelRow> describeCurrentPreset (const PresetData& p)
{
    return {
        {"Macros",
         "Flux " + formatPercent (p.halvane) + "  Tide " + formatPercent (p.drift) + "  Hue " + formatPercent (p.tone)},
        {"Motion", "Sway " + formatPercent (p.motion) + "  Dive " + formatPercent (p.depth) + "  Span " +
                       formatPercent (p.width)},
        {"Atmosphere",
         "Aura " + formatPercent (p.space) + "  Mist " + formatPercent (p.air) + "  Heat " + formatPercent (p.warmth)},
        {"Voice", juce::String (p.unisonVoices) + " voices  |  Spread " + juce::String (p.unisonSpread, 1) +
                      " ct  |  Glide " + juce::String (p.glideTime, 2) + " s"},
        {"Gain", formatDb (p.gain) + "  |  Seed " + juce::String (p.seed)},
    };
}

std::array<PanelBar, 6> describeEngineLevels (const PresetData& p)
{
    // Only the cutoff is rescaled: 9000 Hz becomes 0.5 and anything from 18000 Hz up a full bar;
    // the other values go through raw and are limited when drawn.
    return {{
        {"OSC MIX", p.oscMix, {84, 224, 236}},
        {"CUTOFF", barFraction (p.cutoff / 18000.0f), {104, 232, 174}},
        {"REVERB", p.reverbMix, {120, 210, 255}},
        {"DELAY", p.delayMix, {100, 190, 255}},
        {"SPARKLE", p.sparkleMix, {148, 236, 132}},
        {"GLOW", p.glowMix, {180, 235, 255}},
    }};
}

// The cutoff row prints the stored value in Hz, while its bar above shows the 18000-based
// fraction.
std::vector<PanelRow> describeEngine (const PresetData& p)
{
    return {
        {"Oscillators", getWaveName (p.waveType) + " / " + getWaveName (p.osc2WaveType) + "  |  Coarse " +
                            juce::String (p.osc1Coarse) + " / " + juce::String (p.osc2Coarse)},
        {"Engines", getEngineModeName (p.engine1Mode) + "  |  " + getEngineModeName (p.engine2Mode) + "  |  " +
                        getEngineModeName (p.engine3Mode)},
        {"Filters", "Cutoff " + juce::String (p.cutoff) + " Hz  |  Res " + formatPercent (p.resonance) + "  |  Drive " +
                        formatPercent (p.filterDrive)},
        {"Effects", "Reverb " + getReverbTypeName (p.reverbType) + "  |  Delay " + getDelayTypeName (p.delayType)},
    };
}

//==============================================================================
void drawPresetsModule (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title,
                        const juce::String& subtitle, juce::Colour accent)
{
    const auto r = bounds.toFloat();

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    // The shadow is the body shape moved 4 down, drawn first so the body covers all but its lower
    // edge.
    g.fillRoundedRectangle (r.translated (0.0f, 4.0f), 15.0f);

    // The gradient runs from the accent tint through two fixed dark stops to near-black, so every
    // module shares its body and differs only by accent.
    g.setGradientFill (diagonalGradient (
        r, accent.withAlpha (0.11f), juce::Colour (4, 9, 15).withAlpha (0.98f),
        {{0.38, juce::Colour (9, 26, 34).withAlpha (0.94f)}, {0.78, juce::Colour (5, 12, 20).withAlpha (0.98f)}}));
    g.fillRoundedRectangle (r, 15.0f);

    // The outer line is inset 0.7 so its 1.2 stroke stays inside the bounds; the inner white line
    // at 3.0 uses a smaller radius to follow the curve.
    g.setColour (accent.withAlpha (0.34f));
    g.drawRoundedRectangle (r.reduced (0.7f), 15.0f, 1.2f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (r.reduced (3.0f), 12.0f, 1.0f);

    // Header block 16 in from the sides and 8 from the top, at most 34 tall, so it stays within
    // the 52 top margin that panelContent skips.
    juce::Rectangle<int> header (bounds.getX() + 16, bounds.getY() + 8, juce::jmax (bounds.getWidth() - 32, 0),
                                 juce::jmin (juce::jmax (bounds.getHeight() - 16, 0), 34));

    g.setFont (plainFont (14.2f));
    g.setColour (juce::Colours::white.withAlpha (0.86f));
    // Title takes the top 18; the subtitle gets the rest, up to 16.
    g.drawFittedText (title, header.removeFromTop (18), juce::Justification::centredLeft, 1);
    g.setFont (plainFont (10.5f));
    g.setColour (accent.withAlpha (0.64f));
    g.drawFittedText (subtitle, header, juce::Justification::centredLeft, 1);
}

void drawCurrentPresetSummary (juce::Graphics& g, juce::Rectangle<int> bounds, const PresetData& patch, bool isFactory)
{
    drawPresetsModule (g, bounds, "Current preset", "active sound overview", summaryAccent);

    auto content = panelContent (bounds);
    // The name gets 25 of these 46 and the origin line the remaining 21.
    auto header = content.removeFromTop (46);

    g.setFont (plainFont (22.0f));
    g.setColour (juce::Colour (224, 250, 255));
    g.drawFittedText (patch.name, header.removeFromTop (25), juce::Justification::centredLeft, 1);
    g.setFont (plainFont (12.0f));
    g.setColour (juce::Colours::white.withAlpha (0.56f));
    g.drawFittedText (describePresetOrigin (patch, isFactory), header, juce::Justification::centredLeft, 1);

    content.removeFromTop (8);

    // removeFromTop and getWidth may be evaluated in either order here; both give the same width,
    // since taking from the top does not change it.
    for (const auto& row : describeCurrentPreset (patch))
        drawPanelRow (g, content.removeFromTop (23), row, juce::jmin (content.getWidth(), 98), 0.82f);
}

// Fills in order: six bars of 24, a 12 gap, four rows of 23, a 10 gap, then a note of up to three
// lines in whatever height remains.
void drawEngineSnapshot (juce::Graphics& g, juce::Rectangle<int> bounds, const PresetData& patch)
{
    drawPresetsModule (g, bounds, "Engine snapshot", "oscillator, fx and factory design notes", snapshotAccent);

    auto content = panelContent (bounds);

    for (const auto& bar : describeEngineLevels (patch))
    {
        auto row = content.removeFromTop (24);
        // Taken before the label and percentage are cut off, because the track is placed from the
        // row's full extent.
        const auto rowX = row.getX(), rowY = row.getY(), rowWidth = row.getWidth(), rowHeight = row.getHeight();
        const auto label = row.removeFromLeft (juce::jmin (rowWidth, 90));
        // The percentage keeps a fixed 44 on the right, so the track is what lies between it and
        // the label.
        const auto percentage = row.removeFromRight (44);

        g.setFont (plainFont (11.0f));
        g.setColour (juce::Colours::white.withAlpha (0.46f));
        g.drawFittedText (bar.label, label, juce::Justification::centredLeft, 1);
        g.setColour (juce::Colours::white.withAlpha (0.66f));
        g.drawFittedText (formatPercent (bar.value), percentage, juce::Justification::centredRight, 1);

        // Inset 7 above and below, so a 24 row gives a 10-high track.
        const juce::Rectangle<float> track ((float) (rowX + label.getWidth()), (float) (rowY + 7),
                                            (float) juce::jmax (rowWidth - label.getWidth() - percentage.getWidth(), 0),
                                            (float) juce::jmax (rowHeight - 14, 0));
        g.setColour (juce::Colours::black.withAlpha (0.38f));
        g.fillRoundedRectangle (track, 4.0f);

        // Example: value 0.5 on a 300-wide row leaves a 166 track, and the fill is half of its 162
        // inner width, 81.
        const auto levelWidth = barFraction (bar.value) * juce::jmax (track.getWidth() - 4.0f, 0.0f);
        g.setColour (bar.colour.withAlpha (0.74f));
        g.fillRoundedRectangle (
            {track.getX() + 2.0f, track.getY() + 2.0f, levelWidth, juce::jmax (track.getHeight() - 4.0f, 0.0f)}, 3.0f);
    }

    content.removeFromTop (12);

    // Label width 84 here against 98 in the summary, for its longer values.
    for (const auto& row : describeEngine (patch))
        drawPanelRow (g, content.removeFromTop (23), row, juce::jmin (content.getWidth(), 84), 0.8f);

    content.removeFromTop (10);
    g.setFont (plainFont (11.0f));
    g.setColour (juce::Colours::white.withAlpha (0.46f));
    // Up to three lines, starting at the top of what the bars and rows leave; text that does not
    // fit is squeezed or cut by drawFittedText.
    g.drawFittedText ("Factory Idea creates an unsaved factory-candidate sound from the current category. Save it as "
                      "User first, then later we can hard-code the best ones into the built-in factory list.",
                      content, juce::Justification::topLeft, 3);
}

} // namespace corvessa
