// The Fx page's pure rules: what each performance mode allows per control
// group, the module header split, the tables that drive the layout, and the
// layout at sizes too small for it.

#include "editor/pages/FxPageRules.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvessa;

// Modes 0 and 1 leave every group enabled at full alpha. In modes 2 and 3 the full-modes-only
// group is disabled and faded to 0.3. In mode 3 the reverb type is disabled too, while the reverb
// switch and settings stay usable but dimmed to 0.68.
TEST (FxRestrictions, EnabledAndAlphaPerModeAndGroup)
{
    struct Case
    {
        FxRestriction group;
        int mode;
        bool enabled;
        float alpha;
    };
    const Case cases[] = {
        {FxRestriction::fullModesOnly, 0, true, 1.0f},  {FxRestriction::fullModesOnly, 1, true, 1.0f},
        {FxRestriction::fullModesOnly, 2, false, 0.3f}, {FxRestriction::fullModesOnly, 3, false, 0.3f},
        {FxRestriction::reverbSwitch, 0, true, 1.0f},   {FxRestriction::reverbSwitch, 1, true, 1.0f},
        {FxRestriction::reverbSwitch, 2, true, 1.0f},   {FxRestriction::reverbSwitch, 3, true, 0.68f},
        {FxRestriction::reverbType, 0, true, 1.0f},     {FxRestriction::reverbType, 1, true, 1.0f},
        {FxRestriction::reverbType, 2, true, 1.0f},     {FxRestriction::reverbType, 3, false, 0.3f},
        {FxRestriction::reverbSetting, 0, true, 1.0f},  {FxRestriction::reverbSetting, 1, true, 1.0f},
        {FxRestriction::reverbSetting, 2, true, 1.0f},  {FxRestriction::reverbSetting, 3, true, 0.68f},
    };

    for (const auto& c : cases)
    {
        // The table rows have no names, so the trace tags each failure with the group's enum
        // number and the mode.
        SCOPED_TRACE (::testing::Message() << "group " << (int) c.group << ", mode " << c.mode);
        const auto state = getFxControlState (c.group, c.mode);
        EXPECT_EQ (state.enabled, c.enabled);
        EXPECT_FLOAT_EQ (state.alpha, c.alpha);
    }
}

TEST (FxRestrictions, OnlyTheReverbEscapesTheSaverModes)
{
    int reverbKnobs = 0;

    for (const auto& knob : getFxKnobSpecs())
    {
        // A knob counts as reverb only by its parameter id starting with "reverb". Any knob whose
        // id lacks that prefix must stay full-modes-only.
        const bool reverb = juce::String (knob.parameterId).startsWith ("reverb");
        EXPECT_EQ (knob.restriction != FxRestriction::fullModesOnly, reverb) << knob.parameterId;
        reverbKnobs += reverb ? 1 : 0;
    }

    EXPECT_EQ (reverbKnobs, 5);
    // This pins the knob table's order: the reverb type knob must sit at index 19, so reordering
    // the table breaks this line.
    EXPECT_EQ (getFxKnobSpecs()[19].restriction, FxRestriction::reverbType);

    // Among the toggles, only the one whose id is exactly "reverb" may carry another restriction.
    for (const auto& toggle : getFxToggleSpecs())
        EXPECT_EQ (toggle.restriction != FxRestriction::fullModesOnly, juce::String (toggle.parameterId) == "reverb")
            << toggle.parameterId;
}

//==============================================================================
TEST (FxPageLayout, ModuleRowsHoldEveryKnobOnce)
{
    // This checks counts only. The row sizes summed over all modules must equal the number of
    // knobs, so that no knob is left without a slot.
    int knobs = 0;
    for (const auto& module : getFxModuleSpecs())
        knobs += module.knobsInTopRow + module.knobsInBottomRow;

    EXPECT_EQ (knobs, numFxKnobs);
}

TEST (FxPageLayout, ModulesAtTheEditorSize)
{
    const auto layout = computeFxPageLayout ({0, 0, 1180, 720});
    // At 1180 by 720 the page has an 18 px margin and 10 px gaps. The width left is 1180 - 36 - 20
    // = 1124, which splits as 374, 374, 376, so the third column takes the 2 px remainder. The
    // height splits as (684 - 10) / 2 = 337 per row.
    const juce::Rectangle<int> modules[] = {{18, 18, 374, 337},  {402, 18, 374, 337},  {786, 18, 376, 337},
                                            {18, 365, 374, 337}, {402, 365, 374, 337}, {786, 365, 376, 337}};

    for (size_t m = 0; m < 6; ++m)
        EXPECT_EQ (layout.modules[m], modules[m]) << m;
}

TEST (FxPageLayout, MovesWithItsBoundsAndNeverGoesNegative)
{
    const auto home = computeFxPageLayout ({0, 0, 1180, 720});
    // Every rectangle must depend on the bounds' origin only by a plain shift.
    const auto moved = computeFxPageLayout ({60, 30, 1180, 720});

    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (moved.modules[i], home.modules[i].translated (60, 30));
        EXPECT_EQ (moved.toggles[i], home.toggles[i].translated (60, 30));
    }
    for (size_t i = 0; i < (size_t) numFxKnobs; ++i)
        EXPECT_EQ (moved.knobs[i], home.knobs[i].translated (60, 30));

    // These sizes cannot fit the margins. Only widths and heights are checked here, not positions.
    for (const auto& bounds : {juce::Rectangle<int> (0, 0, 0, 0), juce::Rectangle<int> (0, 0, 40, 30),
                               juce::Rectangle<int> (0, 0, 200, 150)})
    {
        SCOPED_TRACE (bounds.toString());
        const auto layout = computeFxPageLayout (bounds);
        const auto nonNegative = [] (juce::Rectangle<int> r) { return r.getWidth() >= 0 && r.getHeight() >= 0; };

        for (const auto& r : layout.modules)
            EXPECT_TRUE (nonNegative (r));
        for (const auto& r : layout.toggles)
            EXPECT_TRUE (nonNegative (r));
        for (const auto& r : layout.knobs)
            EXPECT_TRUE (nonNegative (r));
    }
}

TEST (FxModuleHeader, SubtitleTakesTheRightHalfUpTo250)
{
    struct Case
    {
        juce::Rectangle<int> module;
        juce::Rectangle<int> title, subtitle;
    };
    // Title: the module inset by 14 px on each side and 8 px from the top, at most 20 high.
    // Subtitle: the title's right half, capped at 250 and right-aligned. For example, 672 / 2 =
    // 336 is capped to 250 and starts at 686 - 250 = 436. At 29 by 30 the title is 1 px wide and
    // 30 - 16 = 14 high. At 10 wide everything collapses to zero.
    const Case cases[] = {
        {{18, 18, 374, 337}, {32, 26, 346, 20}, {205, 26, 173, 20}},
        {{0, 0, 700, 100}, {14, 8, 672, 20}, {436, 8, 250, 20}},
        {{0, 0, 29, 30}, {14, 8, 1, 14}, {15, 8, 0, 14}},
        {{0, 0, 10, 10}, {14, 8, 0, 0}, {14, 8, 0, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.module.toString());
        const auto header = computeFxModuleHeader (c.module);
        EXPECT_EQ (header.title, c.title);
        EXPECT_EQ (header.subtitle, c.subtitle);
    }
}

} // namespace
