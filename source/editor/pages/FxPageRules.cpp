/*
 * Holds the Fx page's fixed tables for knobs, toggles and modules, the mapping from a restriction
 * and a performance mode to an enabled flag and an alpha, and the geometry of every widget on the
 * page. Each table is a function-local static built on first use and returned by reference.
 * computeFxPageLayout walks the modules in table order and hands out knob rectangles one after
 * another. For that reason the per-module knob counts in getFxModuleSpecs (4, 5, 6, 4, 5 and 8,
 * totalling 32) must match how the knob table groups its rows.
 */
#include "editor/pages/FxPageRules.h"

namespace corvessa
{

namespace
{
using Style = PageKnob::ValueStyle;
constexpr auto full = FxRestriction::fullModesOnly;

// Mode number 3 is Ultra Saver, the one mode in which the reverb's type knob is blocked and its
// other controls are dimmed.
constexpr int performanceUltraSaver = 3;

// Non-negative size: narrow bounds shrink widgets to nothing, never below.
juce::Rectangle<int> area (int x, int y, int w, int h) { return {x, y, juce::jmax (w, 0), juce::jmax (h, 0)}; }
} // namespace

const std::array<FxKnobSpec, numFxKnobs>& getFxKnobSpecs()
{
    // Rows are grouped by effect in module order: chorus 4, ensemble 5, dimension 6, delay 4,
    // reverb 5, sparkle and glow 8. Reverb is the only group with restrictions other than full.
    static const std::array<FxKnobSpec, numFxKnobs> specs{{
        {"Amount", {72, 178, 255}, Style::percent, "chorusAmount", full},
        {"Rate", {82, 188, 252}, Style::rate, "chorusRate", full},
        {"Depth", {92, 198, 248}, Style::percent, "chorusDepth", full},
        {"Mix", {102, 208, 244}, Style::percent, "chorusMix", full},

        {"Amount", {88, 218, 196}, Style::percent, "ensembleAmount", full},
        {"Rate", {94, 224, 202}, Style::rate, "ensembleRate", full},
        {"Depth", {100, 230, 208}, Style::percent, "ensembleDepth", full},
        {"Spread", {106, 236, 214}, Style::percent, "ensembleSpread", full},
        {"Mix", {112, 242, 220}, Style::percent, "ensembleMix", full},

        {"Amount", {70, 214, 255}, Style::percent, "dimensionAmount", full},
        {"Rate", {82, 222, 255}, Style::rate, "dimensionRate", full},
        {"Depth", {94, 230, 255}, Style::percent, "dimensionDepth", full},
        {"Spread", {106, 238, 250}, Style::percent, "dimensionSpread", full},
        {"Tone", {118, 244, 236}, Style::percent, "dimensionTone", full},
        {"Mix", {130, 250, 226}, Style::percent, "dimensionMix", full},

        {"Type", {102, 190, 246}, Style::delayType, "delayType", full},
        {"Time", {112, 202, 246}, Style::time, "delayTime", full},
        {"Feedback", {122, 212, 242}, Style::percent, "delayFeedback", full},
        {"Mix", {132, 222, 238}, Style::percent, "delayMix", full},

        {"Type", {58, 210, 235}, Style::reverbType, "reverbType", FxRestriction::reverbType},
        {"Amount", {72, 222, 238}, Style::percent, "reverbAmount", FxRestriction::reverbSetting},
        {"Size", {86, 228, 232}, Style::percent, "reverbSize", FxRestriction::reverbSetting},
        {"Damp", {102, 220, 220}, Style::percent, "reverbDamp", FxRestriction::reverbSetting},
        {"Mix", {116, 232, 226}, Style::percent, "reverbMix", FxRestriction::reverbSetting},

        {"Sparkle", {148, 236, 132}, Style::percent, "sparkleAmount", full},
        {"Color", {118, 244, 184}, Style::percent, "sparkleColor", full},
        {"Motion", {94, 232, 214}, Style::percent, "sparkleMotion", full},
        {"S Mix", {112, 242, 198}, Style::percent, "sparkleMix", full},
        {"Glow", {180, 235, 255}, Style::percent, "glowAmount", full},
        {"Warmth", {220, 226, 170}, Style::percent, "glowWarmth", full},
        {"Bloom", {168, 226, 255}, Style::percent, "glowBloom", full},
        {"G Mix", {198, 238, 240}, Style::percent, "glowMix", full},
    }};
    return specs;
}

const std::array<FxToggleSpec, numFxEffects>& getFxToggleSpecs()
{
    // Row i is the header toggle of module i. Only the reverb toggle uses reverbSwitch, which
    // keeps it usable in the saver modes.
    static const std::array<FxToggleSpec, numFxEffects> specs{{
        {"CHORUS", "chorus", full},
        {"ENSEMBLE", "ensemble", full},
        {"DIMENSION", "dimension", full},
        {"DELAY", "delayEnabled", full},
        {"REVERB", "reverb", FxRestriction::reverbSwitch},
        {"SPARKLE/GLOW", "sparkleGlowEnabled", full},
    }};
    return specs;
}

const std::array<FxModuleSpec, numFxEffects>& getFxModuleSpecs()
{
    // The columns are title, subtitle, colour, knobs in the top row, knobs in the bottom row, and
    // the largest toggle width. Each module's two row counts must add up to the size of its group
    // in the knob table.
    static const std::array<FxModuleSpec, numFxEffects> specs{{
        {"CHORUS", "CLASSIC MODULATION", {72, 178, 255}, 2, 2, 112},
        {"ENSEMBLE", "RICH MULTI-VOICE WIDTH", {88, 218, 196}, 3, 2, 112},
        {"DIMENSION", "MICRO-DELAY WIDTH ENGINE", {70, 214, 255}, 3, 3, 112},
        {"DELAY", "ECHO AND FEEDBACK SPACE", {102, 190, 246}, 2, 2, 112},
        {"REVERB", "AMBIENT TAIL DESIGN", {58, 210, 235}, 3, 2, 112},
        {"SPARKLE & GLOW", "EXCITER AND BLOOM ENGINE", {148, 236, 132}, 4, 4, 132},
    }};
    return specs;
}

FxControlState getFxControlState (FxRestriction restriction, int performanceMode) noexcept
{
    // Only modes 0 and 1 count as full. Any other value, including out-of-range ones such as 4,
    // blocks the fullModesOnly controls. Only exactly 3 triggers the Ultra Saver cases.
    const bool fullMode = performanceMode == 0 || performanceMode == 1;
    const bool ultraSaver = performanceMode == performanceUltraSaver;

    switch (restriction)
    {
        case FxRestriction::fullModesOnly:
            return {fullMode, fullMode ? 1.0f : 0.3f};
        case FxRestriction::reverbType:
            // The reverb type is blocked and faded to 0.3 only in Ultra Saver; in every other mode
            // it stays fully usable.
            return {!ultraSaver, ultraSaver ? 0.3f : 1.0f};
        case FxRestriction::reverbSwitch:
        // Both reverb cases fall through to the shared result after the switch.
        case FxRestriction::reverbSetting:
            break;
    }

    // The reverb switch and its settings are never disabled; in Ultra Saver they are only dimmed,
    // to 0.68.
    return {true, ultraSaver ? 0.68f : 1.0f};
}

//==============================================================================
namespace
{
// `count` widgets side by side, 4 apart; the last one takes what is left.
template <typename Output> void splitRow (juce::Rectangle<int> row, int count, Output& out, size_t& next)
{
    // Each widget's width is the row width less the 4-unit gaps, divided by count, so count must
    // be positive. For a 100-wide row with count 3: each is 30, the widgets start at 0, 34 and 68,
    // and the last one takes 100 - 68 = 32.
    const int each = (row.getWidth() - 4 * (count - 1)) / count;
    int x = row.getX();

    for (int i = 0; i < count; ++i)
    {
        // In a row too narrow for its gaps, each comes out negative; the jmax turns those widths
        // into 0 instead.
        const int w = juce::jmax (i == count - 1 ? row.getRight() - x : each, 0);
        // Writing at next and then advancing it lets two calls fill one module's two rows back to
        // back in the shared knob array.
        out[next++] = area (x, row.getY(), w, row.getHeight());
        x += w + 4;
    }
}
} // namespace

FxPageLayout computeFxPageLayout (juce::Rectangle<int> bounds) noexcept
{
    // The content area is the bounds less an 18-unit margin on every side. Its width and height
    // are floored at 0.
    const int cx = bounds.getX() + 18, cy = bounds.getY() + 18;
    const int cw = juce::jmax (bounds.getWidth() - 36, 0), ch = juce::jmax (bounds.getHeight() - 36, 0);

    // The top row gets half of what remains after a 10-unit gap. For ch = 600: top 295, gap 10,
    // bottom 295. For ch = 5: (5 - 10) / 2 truncates to -2, which is floored to 0; the gap shrinks
    // to 5 and the bottom row gets 0.
    const int topHeight = juce::jmax (juce::jmin (ch, (ch - 10) / 2), 0);
    const int rowGap = juce::jmin (ch - topHeight, 10);
    const int rowY[] = {cy, cy + topHeight + rowGap};
    const int rowHeight[] = {topHeight, ch - topHeight - rowGap};

    // Three columns 10 apart; the gaps shrink when there is no room, and the third column takes
    // the rounding remainder. For cw = 900: columns of 293 wide at offsets 0 and 303, and a last
    // column of 294 at offset 606.
    const int columnWidth = juce::jmax ((cw - 20) / 3, 0);
    const int firstGap = juce::jmin (cw - columnWidth, 10);
    const int secondGap = juce::jmin (cw - 2 * columnWidth - firstGap, 10);
    const int columnX[] = {cx, cx + columnWidth + firstGap, cx + 2 * columnWidth + firstGap + secondGap};
    const int columnW[] = {columnWidth, columnWidth, cw - 2 * columnWidth - firstGap - secondGap};

    FxPageLayout layout;
    size_t nextKnob = 0;

    for (size_t m = 0; m < (size_t) numFxEffects; ++m)
    {
        const auto& spec = getFxModuleSpecs()[m];
        // Module m goes in column m % 3 of row m / 3, so modules 0 to 2 fill the top row and 3 to
        // 5 the bottom row.
        const auto module = area (columnX[m % 3], rowY[m / 3], columnW[m % 3], rowHeight[m / 3]);
        const int x = module.getX(), y = module.getY(), w = module.getWidth(), h = module.getHeight();
        layout.modules[m] = module;

        // The toggle is right-aligned 12 units in from the module's edge and 34 units down. Its
        // width is the spec width capped at the module width less 24, and its height is at most
        // 26.
        const int toggleWidth = juce::jmax (juce::jmin (w - 24, spec.toggleWidth), 0);
        layout.toggles[m] = area (x + w - 12 - toggleWidth, y + 34, toggleWidth, juce::jmin (h - 68, 26));

        // The knob area sits 12 units in from each side and starts 64 units below the module top.
        // It leaves 34 units at the bottom (64 + 34 = 98).
        const auto knobArea = area (x + 12, y + 64, w - 24, h - 98);
        // The knob area splits into two rows with a 4-unit gap; the second row takes the odd unit
        // when the height is odd.
        const int firstRow = juce::jmax ((knobArea.getHeight() - 4) / 2, 0);
        const int secondRow = juce::jmax (knobArea.getHeight() - firstRow - 4, 0);
        splitRow (area (knobArea.getX(), knobArea.getY(), knobArea.getWidth(), firstRow), spec.knobsInTopRow,
                  layout.knobs, nextKnob);
        splitRow (area (knobArea.getX(), knobArea.getY() + firstRow + 4, knobArea.getWidth(), secondRow),
                  spec.knobsInBottomRow, layout.knobs, nextKnob);
    }

    return layout;
}

FxModuleHeader computeFxModuleHeader (juce::Rectangle<int> module) noexcept
{
    // The header is inset 14 units on each side and 8 from the top, and is at most 20 tall.
    const int headerWidth = juce::jmax (module.getWidth() - 28, 0);
    const int headerHeight = juce::jmin (juce::jmax (module.getHeight() - 16, 0), 20);
    // For a 400-wide module, the header is 372 wide and the subtitle takes its right 186 units.
    const int subtitleWidth = juce::jmin (headerWidth / 2, 250);
    const int x = module.getX() + 14, y = module.getY() + 8;

    return {{x, y, headerWidth, headerHeight}, {x + headerWidth - subtitleWidth, y, subtitleWidth, headerHeight}};
}

} // namespace corvessa
