// The Matrix page's pure rules: when a route counts as active, what the route
// button writes, which targets may be stored, and the page layout, both at the
// editor's size and at sizes too small for it.

#include "editor/pages/MatrixPageRules.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvessa;

// A route is active only when the source and the target are both above 0 and the depth's magnitude
// exceeds 0.0005. Negative indices count as none, 0.0005 itself is off, and 0.0006 and -0.0006 are
// on, so the sign of the depth never matters.
TEST (MatrixRouteRules, ActiveNeedsSourceTargetAndADepthBeyondTheThreshold)
{
    struct Case
    {
        int source, target;
        float amount;
        bool active;
    };
    const Case cases[] = {
        {1, 10, 0.5f, true},     {27, 122, -1.0f, true}, {0, 10, 0.5f, false},  {3, 0, 0.5f, false},
        {-1, 10, 0.5f, false},   {3, -1, 0.5f, false},   {3, 5, 0.0f, false},   {3, 5, 0.0004f, false},
        {3, 5, -0.0004f, false}, {3, 5, 0.0005f, false}, {3, 5, 0.0006f, true}, {3, 5, -0.0006f, true},
    };

    for (const auto& c : cases)
        EXPECT_EQ (isMatrixRouteActive (c.source, c.target, c.amount), c.active)
            << c.source << " " << c.target << " " << c.amount;
}

// The button silences any active depth of either sign to 0, including full depth and a barely
// active 0.0006. Any depth at or under the 0.0005 threshold, including 0 and small negatives,
// counts as off and switches on to 0.24, so the button's decision follows the same threshold as
// isMatrixRouteActive.
TEST (MatrixRouteRules, ButtonSilencesADepthAndSwitchesOnToTwentyFourPercent)
{
    struct Case
    {
        float amount, after;
    };
    const Case cases[] = {
        {-0.6f, 0.0f}, {0.6f, 0.0f},     {1.0f, 0.0f},      {-1.0f, 0.0f},    {0.0006f, 0.0f},
        {0.0f, 0.24f}, {0.0004f, 0.24f}, {-0.0004f, 0.24f}, {0.0005f, 0.24f},
    };

    for (const auto& c : cases)
        EXPECT_EQ (toggledMatrixRouteAmount (c.amount), c.after) << c.amount;

    // Off and on again: the old depth is not remembered.
    EXPECT_EQ (toggledMatrixRouteAmount (toggledMatrixRouteAmount (-0.6f)), 0.24f);
}

// Targets 23 and 24 are stored as 0 (Off). Every other index is held to 0..122, so 500 becomes 122
// and -3 becomes 0.
TEST (MatrixRouteRules, ReservedTargetsAreStoredAsOffAndIndicesClamped)
{
    const std::pair<int, int> cases[] = {{0, 0},   {1, 1},     {22, 22},   {23, 0}, {24, 0},
                                         {25, 25}, {122, 122}, {500, 122}, {-3, 0}};

    for (const auto& [target, stored] : cases)
        EXPECT_EQ (storableMatrixTarget (target), stored) << target;
}

TEST (MatrixRouteRules, RawTargetValuesRoundHalvesToEvenWithinTheTable)
{
    const std::pair<float, int> cases[] = {{0.0f, 0},   {0.49f, 0},  {0.5f, 0},  {1.5f, 2},     {22.5f, 22},
                                           {23.5f, 24}, {24.4f, 24}, {-1.0f, 0}, {121.6f, 122}, {200.0f, 122}};

    for (const auto& [raw, target] : cases)
        EXPECT_EQ (matrixTargetFromRawValue (raw), target) << raw;
}

//==============================================================================
TEST (MatrixPageLayout, ModulesRowsAndCaptionsAtTheEditorSize)
{
    // At 1180 x 720 the page keeps an 18-pixel margin and splits into two modules 567 wide with a
    // 10-pixel gap: 18 + 567 + 10 + 567 + 18 = 1180, and the height is 720 - 36 = 684.
    const auto layout = computeMatrixPageLayout ({0, 0, 1180, 720});
    EXPECT_EQ (layout.leftModule, juce::Rectangle<int> (18, 18, 567, 684));
    EXPECT_EQ (layout.rightModule, juce::Rectangle<int> (595, 18, 567, 684));

    // Each module holds six rows 96 high, spaced 102 apart from y 82. Rows sit 14 pixels inside
    // their module (18 + 14 = 32, 595 + 14 = 609) and are 567 - 28 = 539 wide. Routes 1 to 6 fill
    // the left module and routes 7 to 12 the right.
    const int rowY[] = {82, 184, 286, 388, 490, 592};
    for (int route = 0; route < 12; ++route)
        EXPECT_EQ (layout.rows[(size_t) route].row,
                   juce::Rectangle<int> (route < 6 ? 32 : 609, rowY[route % 6], 539, 96))
            << route + 1;

    // The first row's controls are checked against that row at (32, 82); for example, the toggle
    // sits 13 pixels right and 8 down from the row's corner.
    const auto& first = layout.rows[0];
    EXPECT_EQ (first.toggleButton, juce::Rectangle<int> (45, 90, 46, 24));
    EXPECT_EQ (first.sourceBox, juce::Rectangle<int> (102, 108, 178, 28));
    EXPECT_EQ (first.targetBox, juce::Rectangle<int> (292, 108, 179, 28));
    EXPECT_EQ (first.amountKnob, juce::Rectangle<int> (483, 101, 74, 58));

    // The four captions share one line at y 62, above the first row, and span from the row's left
    // edge to past the amount knob.
    const auto left = computeMatrixColumnCaptions (layout.leftModule);
    EXPECT_EQ (left.slot, juce::Rectangle<int> (32, 62, 58, 16));
    EXPECT_EQ (left.source, juce::Rectangle<int> (90, 62, 190, 16));
    EXPECT_EQ (left.target, juce::Rectangle<int> (292, 62, 191, 16));
    EXPECT_EQ (left.depth, juce::Rectangle<int> (493, 62, 78, 16));

    const auto right = computeMatrixColumnCaptions (layout.rightModule);
    // The right captions are the left ones moved by the distance between the modules, 595 - 18 =
    // 577, so the captions depend only on the module rectangle they are given.
    EXPECT_EQ (right.slot, left.slot.translated (577, 0));
    EXPECT_EQ (right.source, left.source.translated (577, 0));
    EXPECT_EQ (right.target, left.target.translated (577, 0));
    EXPECT_EQ (right.depth, left.depth.translated (577, 0));
}

// Layout is relative to the bounds' origin: moving the bounds by (100, 40) moves modules, rows,
// target boxes and knobs by exactly that amount.
TEST (MatrixPageLayout, MovesWithItsBounds)
{
    const auto home = computeMatrixPageLayout ({0, 0, 1180, 720});
    const auto moved = computeMatrixPageLayout ({100, 40, 1180, 720});
    EXPECT_EQ (moved.leftModule, home.leftModule.translated (100, 40));
    EXPECT_EQ (moved.rightModule, home.rightModule.translated (100, 40));

    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ (moved.rows[i].row, home.rows[i].row.translated (100, 40));
        EXPECT_EQ (moved.rows[i].targetBox, home.rows[i].targetBox.translated (100, 40));
        EXPECT_EQ (moved.rows[i].amountKnob, home.rows[i].amountKnob.translated (100, 40));
    }
}

// Bounds far below the editor's size, down to zero, must still give non-negative widths and
// heights for the modules, each row with its toggle and boxes, and the captions. Positions are not
// checked here.
TEST (MatrixPageLayout, TinyBoundsGiveNoNegativeSizes)
{
    const auto nonNegative = [] (juce::Rectangle<int> r) { return r.getWidth() >= 0 && r.getHeight() >= 0; };

    for (const auto& bounds : {juce::Rectangle<int> (0, 0, 0, 0), juce::Rectangle<int> (0, 0, 30, 20),
                               juce::Rectangle<int> (0, 0, 120, 90), juce::Rectangle<int> (0, 0, 300, 200)})
    {
        // Names the bounds in any failure, since all four cases run the same checks.
        SCOPED_TRACE (bounds.toString());
        const auto layout = computeMatrixPageLayout (bounds);
        EXPECT_TRUE (nonNegative (layout.leftModule) && nonNegative (layout.rightModule));

        for (const auto& row : layout.rows)
        {
            EXPECT_TRUE (nonNegative (row.row));
            EXPECT_TRUE (nonNegative (row.toggleButton));
            EXPECT_TRUE (nonNegative (row.sourceBox));
            EXPECT_TRUE (nonNegative (row.targetBox));
        }

        for (const auto& module : {layout.leftModule, layout.rightModule})
        {
            const auto captions = computeMatrixColumnCaptions (module);
            EXPECT_TRUE (nonNegative (captions.slot) && nonNegative (captions.source) &&
                         nonNegative (captions.target) && nonNegative (captions.depth));
        }
    }
}

} // namespace
