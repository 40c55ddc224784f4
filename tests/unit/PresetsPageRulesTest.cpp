// The Presets page's rules apart from its widgets: the panel texts (number
// formats and name tables, which must survive any stored value), the
// browser's source and search filter, and the page and row layout.
#include "editor/pages/PresetsPageRules.h"
#include "editor/pages/PresetsPanels.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace corvessa;

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

TEST (PresetsPanelText, NumbersAreLimitedRoundedAndFloored)
{
    struct Case
    {
        float value;
        const char* percent;
    };

    // The value is clamped to 0..1 and rounded to a whole percent, so 0.126 gives 12.6 and rounds
    // to 13%, and NaN shows 0%.
    const Case percents[] = {
        {-0.2f, "0%"}, {0.0f, "0%"}, {0.5f, "50%"}, {0.126f, "13%"}, {1.0f, "100%"}, {1.7f, "100%"}, {notANumber, "0%"},
    };

    for (const auto& c : percents)
        EXPECT_EQ (formatPercent (c.value), juce::String (c.percent)) << c.value;

    struct DbCase
    {
        float gain;
        const char* text;
    };

    // The decibel text is 20·log10 of the gain with one decimal: 0.5 gives -6.0 and 2.0 gives 6.0.
    // Zero, negative and NaN gains all end at the -80.0 floor.
    const DbCase decibels[] = {
        {0.0f, "-80.0 dB"}, // the 0.0001 floor comes before the -100 limit
        {-3.0f, "-80.0 dB"}, {1.0f, "0.0 dB"}, {0.5f, "-6.0 dB"}, {2.0f, "6.0 dB"}, {notANumber, "-80.0 dB"},
    };

    for (const auto& c : decibels)
        EXPECT_EQ (formatDb (c.gain), juce::String (c.text)) << c.gain;
}

TEST (PresetsPanelText, NameTablesLimitAnyStoredValue)
{
    struct Case
    {
        juce::String (*name) (int);
        int value;
        const char* expected;
    };

    // Each name table clamps its index: anything below zero gives the first name and anything past
    // the end gives the last, so even int minimum and maximum give a name.
    const Case cases[] = {
        {getMorphModeName, 0, "Still"},
        {getMorphModeName, 7, "Nexus"},
        {getMorphModeName, 99, "Nexus"},
        {getMorphModeName, -3, "Still"},
        {getEngineModeName, 1, "Wavetable"},
        {getEngineModeName, 0, "Osc"},
        {getEngineModeName, 42, "Hybrid"},
        {getEngineModeName, std::numeric_limits<int>::min(), "Osc"},
        {getWaveName, 1, "Saw"},
        {getWaveName, 3, "Square"},
        {getWaveName, 4, "Hybrid"},
        {getWaveName, 17, "Hybrid"},
        {getReverbTypeName, 5, "Cloud"},
        {getReverbTypeName, -1, "Room"},
        {getDelayTypeName, 2, "Ping Pong"},
        {getDelayTypeName, std::numeric_limits<int>::max(), "Cloud"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.name (c.value), juce::String (c.expected)) << c.value;
}

TEST (PresetsPanelText, RowsDescribeTheRecordEvenWithOutOfRangeValues)
{
    PresetData patch;
    patch.name = "Glass Harbour";
    patch.category = "Drones";
    // Several values lie outside their ranges (morphMode 12, drift -1, tone 3, osc2WaveType -4,
    // engine2Mode 9, reverbType 6, delayType -2); the texts must clamp them rather than fail.
    patch.morphMode = 12;
    patch.halvane = 0.35f;
    patch.drift = -1.0f;
    patch.tone = 3.0f;
    patch.unisonVoices = 6;
    patch.unisonSpread = 14.3f;
    patch.glideTime = 0.126f;
    patch.gain = 0.0f;
    patch.seed = 998047744;
    patch.waveType = 1;
    patch.osc2WaveType = -4;
    patch.osc1Coarse = -12;
    patch.osc2Coarse = 7;
    patch.engine1Mode = 1;
    patch.engine2Mode = 9;
    patch.engine3Mode = 0;
    patch.cutoff = 20000.0f;
    patch.resonance = 0.16f;
    patch.filterDrive = 0.24f;
    patch.reverbType = 6;
    patch.delayType = -2;
    patch.oscMix = -0.2f;

    // The flag chooses between the factory label and the user/unsaved label, and morphMode 12
    // shows as the last morph name.
    EXPECT_EQ (describePresetOrigin (patch, false), "User / Unsaved  |  Drones  |  Morph: Nexus");
    EXPECT_EQ (describePresetOrigin (patch, true), "Factory  |  Drones  |  Morph: Nexus");

    const auto summary = describeCurrentPreset (patch);
    ASSERT_EQ (summary.size(), 5u);
    EXPECT_EQ (summary[0].label, "Macros");
    // The macro percentages are clamped: halvane 0.35 shows 35%, drift -1 shows 0% and tone 3
    // shows 100%.
    EXPECT_EQ (summary[0].value, "Flux 35%  Tide 0%  Hue 100%");
    // Spread keeps one decimal (14.3 ct) and glide two (0.126 gives 0.13 s).
    EXPECT_EQ (summary[3].value, "6 voices  |  Spread 14.3 ct  |  Glide 0.13 s");
    // A gain of 0 shows the -80.0 dB floor of formatDb.
    EXPECT_EQ (summary[4].value, "-80.0 dB  |  Seed 998047744");

    const auto engine = describeEngine (patch);
    ASSERT_EQ (engine.size(), 4u);
    // Wave and coarse values are shown per oscillator, separated by a slash; osc2WaveType -4
    // clamps to the first wave name.
    EXPECT_EQ (engine[0].value, "Saw / Morph  |  Coarse -12 / 7");
    // engine2Mode 9 lies past the end of the table and shows the last engine name.
    EXPECT_EQ (engine[1].value, "Wavetable  |  Hybrid  |  Osc");
    // Cutoff is printed as whole hertz, resonance and drive as percents.
    EXPECT_EQ (engine[2].value, "Cutoff 20000 Hz  |  Res 16%  |  Drive 24%");
    // reverbType 6 clamps to the last reverb name and delayType -2 to the first delay name.
    EXPECT_EQ (engine[3].value, "Reverb Cloud  |  Delay Stereo");

    const auto levels = describeEngineLevels (patch);
    EXPECT_EQ (levels[0].label, "OSC MIX");
    // oscMix -0.2 clamps to 0%.
    EXPECT_EQ (formatPercent (levels[0].value), "0%");
    EXPECT_EQ (levels[1].label, "CUTOFF");
    EXPECT_FLOAT_EQ (levels[1].value, 1.0f); // 20000 Hz fills the bar
    EXPECT_EQ (formatPercent (levels[1].value), "100%");
}

// The engine snapshot's CUTOFF bar runs from 0 Hz to 18 kHz: full from there
// to the parameter's 20 kHz top, empty for anything that is no frequency.
TEST (PresetsPanelText, CutoffBarFillsUpTo18kHz)
{
    struct Case
    {
        float cutoff, level;
        const char* percent;
    };
    // The bar is cutoff / 18000 clamped to 0..1: 4500 gives 0.25. 20 Hz gives about 0.0011, which
    // rounds to 0%. Negative and NaN cutoffs give 0.
    const Case cases[] = {
        {4500.0f, 0.25f, "25%"},  {9000.0f, 0.5f, "50%"},          {13500.0f, 0.75f, "75%"}, {18000.0f, 1.0f, "100%"},
        {20000.0f, 1.0f, "100%"}, {20.0f, 20.0f / 18000.0f, "0%"}, {-500.0f, 0.0f, "0%"},    {notANumber, 0.0f, "0%"},
    };

    for (const auto& c : cases)
    {
        PresetData patch;
        patch.cutoff = c.cutoff;
        const auto bar = describeEngineLevels (patch)[1];
        ASSERT_EQ (bar.label, "CUTOFF");
        EXPECT_FLOAT_EQ (bar.value, c.level) << c.cutoff;
        EXPECT_EQ (formatPercent (bar.value), c.percent) << c.cutoff;
    }
}

//==============================================================================
TEST (PresetsPageFilter, SourceAndSearchSelectRows)
{
    struct Case
    {
        PresetSource source;
        bool isFactory, isFavourite;
        const char *name, *category, *search;
        bool expected;
    };

    // Search text is trimmed and lowercased before matching.
    const auto amber = normalisePresetSearch ("  AMBER ");
    ASSERT_EQ (amber, "amber");

    // factory keeps factory rows, user keeps non-factory rows whatever their favourite flag, and
    // favourites keeps favourite rows only. The search is then matched case-insensitively against
    // the name and category joined together, so "pad pads" matches across the two.
    const Case cases[] = {
        {PresetSource::all, true, false, "Solar Motion", "Motion", "", true},
        {PresetSource::factory, false, false, "Night", "User", "", false},
        {PresetSource::factory, true, false, "Solar Motion", "Motion", "", true},
        {PresetSource::user, true, true, "Solar Motion", "Motion", "", false},
        {PresetSource::user, false, false, "Night", "User", "", true},
        {PresetSource::favourites, false, false, "Night", "User", "", false},
        {PresetSource::favourites, true, true, "Solar Motion", "Motion", "", true},
        {PresetSource::all, true, false, "Amber Morph Pad", "Pads", "amber", true},
        {PresetSource::all, false, false, "Night", "Amber Lights", "amber", true}, // found by its category
        {PresetSource::all, true, false, "Solar Motion", "Motion", "amber", false},
        {PresetSource::all, true, false, "Amber Morph Pad", "Pads", "pad pads", true}, // name and category joined
    };

    for (const auto& c : cases)
        EXPECT_EQ (presetRowPasses (c.source, c.isFactory, c.isFavourite, c.name, c.category, c.search), c.expected)
            << c.name << " / " << c.search;

    // Empty source text maps to all.
    EXPECT_EQ (presetSourceFromText ("Favourites"), PresetSource::favourites);
    EXPECT_EQ (presetSourceFromText (""), PresetSource::all);
    // The list filter is "Favourites" for the favourites source, "All Presets" when no category is
    // given, and otherwise the category itself.
    EXPECT_EQ (presetListFilter (PresetSource::favourites, "Drones"), "Favourites");
    EXPECT_EQ (presetListFilter (PresetSource::user, ""), "All Presets");
    EXPECT_EQ (presetListFilter (PresetSource::factory, "Drones"), "Drones");
}

//==============================================================================
TEST (PresetsPageLayout, ModulesAndControlsAtTheDesignSize)
{
    // At 1180 x 720 there are 22-pixel side margins and 20-pixel top and bottom margins, a
    // 640-wide left column, a 14-pixel gap (662 to 676) and 14 pixels between the stacked modules:
    // 20 + 470 + 14 = 504.
    const auto layout = layOutPresetsPage ({0, 0, 1180, 720});

    using R = juce::Rectangle<int>;
    EXPECT_EQ (layout.browser, R (22, 20, 640, 470));
    EXPECT_EQ (layout.actions, R (22, 504, 640, 196));
    EXPECT_EQ (layout.summary, R (676, 20, 482, 286));
    EXPECT_EQ (layout.snapshot, R (676, 320, 482, 380));

    // The filter row sits 18 pixels inside the browser (22 + 18 = 40) with 10-pixel gaps: 40 + 132
    // + 10 = 182 and 182 + 178 + 10 = 370, and 370 + 274 = 644 stops 18 short of the browser's
    // right edge at 662.
    EXPECT_EQ (layout.sourceBox, R (40, 94, 132, 34));
    EXPECT_EQ (layout.categoryBox, R (182, 94, 178, 34));
    EXPECT_EQ (layout.searchBox, R (370, 94, 274, 34));
    EXPECT_EQ (layout.presetList, R (40, 138, 604, 282));

    // Two rows of buttons at y 556 and y 600, each 32 high, with 10 pixels between neighbours.
    const R buttons[] = {{40, 556, 130, 32},  {180, 556, 130, 32}, {320, 556, 160, 32}, {40, 600, 142, 32},
                         {192, 600, 126, 32}, {328, 600, 144, 32}, {482, 600, 132, 32}};

    for (size_t i = 0; i < layout.buttons.size(); ++i)
        EXPECT_EQ (layout.buttons[i], buttons[i]) << i;

    // Each caption sits directly above its box: 70 + 24 = 94.
    const auto captions = presetFilterCaptionBounds (layout.browser);
    EXPECT_EQ (captions[0], R (40, 70, 132, 24));
    EXPECT_EQ (captions[1], R (182, 70, 178, 24));
    EXPECT_EQ (captions[2], R (370, 70, 274, 24));
    // The count line spans 456 to 478 and ends 12 pixels above the browser's bottom at 490.
    EXPECT_EQ (presetCountLineBounds (layout.browser), R (40, 456, 604, 22));
}

TEST (PresetsPageLayout, SmallPagesGiveEveryPieceWhatIsLeft)
{
    // Sizes down to zero must never give a rectangle of negative width or height.
    for (const auto size :
         {juce::Point<int> (300, 150), juce::Point<int> (40, 30), juce::Point<int> (0, 0), juce::Point<int> (700, 300)})
    {
        const juce::Rectangle<int> page (0, 0, size.x, size.y);
        const auto layout = layOutPresetsPage (page);

        std::vector<juce::Rectangle<int>> all = {layout.browser,   layout.actions,   layout.summary,
                                                 layout.snapshot,  layout.sourceBox, layout.categoryBox,
                                                 layout.searchBox, layout.presetList};
        all.insert (all.end(), layout.buttons.begin(), layout.buttons.end());

        for (const auto& r : all)
        {
            EXPECT_GE (r.getWidth(), 0) << size.toString() << " " << r.toString();
            EXPECT_GE (r.getHeight(), 0) << size.toString() << " " << r.toString();
        }
    }

    // 700 x 300: the left column takes its 640 of 656, the right one the rest.
    const auto narrow = layOutPresetsPage ({0, 0, 700, 300});
    // A height of 300 minus the 20-pixel margins leaves 260, all of it for the browser, so the
    // actions module gets none. The right column still starts at 676 and keeps 700 - 22 - 676 = 2
    // pixels.
    EXPECT_EQ (narrow.browser, juce::Rectangle<int> (22, 20, 640, 260));
    EXPECT_EQ (narrow.actions.getHeight(), 0);
    EXPECT_EQ (narrow.summary, juce::Rectangle<int> (676, 20, 2, 260));
}

TEST (PresetsPageLayout, RowColumns)
{
    struct Case
    {
        int width;
        PresetRowColumns expected;
    };

    const Case cases[] = {
        // inner 584: badge 74, star 28, category 126, gap 6, name 330
        {600, {18, 74, 92, 330, 428, 126, 554, 28}},
        // inner 84: the badge takes all 64 units of text room
        {100, {18, 64, 82, 0, 82, 0, 82, 0}},
        // narrower than 36: inner width 20 and empty columns
        {30, {18, 0, 18, 0, 18, 0, 18, 0}},
        {0, {18, 0, 18, 0, 18, 0, 18, 0}},
    };

    for (const auto& c : cases)
    {
        // All eight values are compared as one vector, so a failure prints the whole row for that
        // width at once.
        const auto columns = layOutPresetRow (c.width);
        const auto& e = c.expected;
        EXPECT_EQ (std::vector<int> ({columns.badgeX, columns.badgeWidth, columns.nameX, columns.nameWidth,
                                      columns.categoryX, columns.categoryWidth, columns.starX, columns.starWidth}),
                   std::vector<int> ({e.badgeX, e.badgeWidth, e.nameX, e.nameWidth, e.categoryX, e.categoryWidth,
                                      e.starX, e.starWidth}))
            << c.width;
    }
}

} // namespace
