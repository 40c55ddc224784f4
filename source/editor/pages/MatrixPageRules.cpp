/*
 * Holds the Matrix page's rules as plain functions with no widgets. Some decide when a route is
 * active, what its button writes and which target may be stored. The rest turn a bounds rectangle
 * into every widget's rectangle using integer arithmetic. jmin and jmax keep every size at zero or
 * above, so a page too small for its content squeezes widgets to nothing rather than giving them
 * negative sizes. computeMatrixPageLayout calls computeMatrixRowLayout once for each of the twelve
 * rows.
 */
#include "editor/pages/MatrixPageRules.h"

#include "processor/MatrixTables.h"
#include "processor/ParameterTable.h"

#include <cmath>

namespace corvessa
{

bool isMatrixRouteActive (int source, int target, float amount) noexcept
{
    // Every test is strict: a source or target of 0 or below is off, and a depth of exactly
    // ±0.0005 still counts as off.
    return source > 0 && target > 0 && std::abs (amount) > matrixRouteActiveThreshold;
}

float toggledMatrixRouteAmount (float amount) noexcept
{
    return std::abs (amount) > matrixRouteActiveThreshold ? 0.0f : matrixRouteSwitchOnAmount;
}

int storableMatrixTarget (int target) noexcept
{
    // The hidden test runs on the unclamped index before clampMatrixTarget limits it.
    if (!isMatrixTargetVisible (target))
        return 0;

    return clampMatrixTarget (target);
}

// Example of halves going to even: 2.5 rounds to 2 and 3.5 to 4, before the result is limited to
// the table.
int matrixTargetFromRawValue (float rawValue) noexcept { return clampMatrixTarget (roundHalfEven (rawValue)); }

bool isMatrixParameterChange (float currentNormalised, float newNormalised) noexcept
{
    // The tolerance is in normalised 0..1 units.
    return std::abs (currentNormalised - newNormalised) > 0.000001f;
}

//==============================================================================
MatrixRowLayout computeMatrixRowLayout (juce::Rectangle<int> row) noexcept
{
    const int rx = row.getX(), ry = row.getY();
    // The row keeps 12 units free on each side. The button column takes up to 48, then a gap of up
    // to 10, and the knob column up to 78 at the right with a gap of up to 10 before it. What is
    // left is split between the source and target boxes with a 12-unit gap.
    const int inner = juce::jmax (row.getWidth() - 24, 0);
    const int buttonColumn = juce::jmin (inner, 48);
    const int innerHeight = juce::jmax (row.getHeight() - 16, 0);

    const int buttonGap = juce::jmin (inner - buttonColumn, 10);
    int boxes = inner - buttonColumn - buttonGap;
    const int knobColumn = juce::jmin (boxes, 78);
    boxes -= knobColumn + juce::jmin (boxes - knobColumn, 10);
    // Example: a row 400 wide has an inner width of 376. The boxes then get 318 - 78 - 10 = 230
    // units, so the source box is 109 wide, the gap 12 and the target box 109. A very small
    // remainder gives (boxes - 12) / 2 below zero, which is clamped to 0.
    const int sourceWidth = juce::jmax (juce::jmin (boxes, (boxes - 12) / 2), 0);
    const int boxGap = juce::jmin (boxes - sourceWidth, 12);
    const int boxesLeft = rx + buttonColumn + buttonGap + 12;

    MatrixRowLayout layout;
    layout.row = row;
    layout.toggleButton = {rx + 13, ry + 8, juce::jmax (buttonColumn - 2, 0), juce::jmin (innerHeight, 24)};
    layout.sourceBox = {boxesLeft, ry + 26, sourceWidth, 28};
    layout.targetBox = {boxesLeft + sourceWidth + boxGap, ry + 26, boxes - sourceWidth - boxGap, 28};
    // The 74 × 58 knob is centred in the knob column and in the inner height. In the 400-wide
    // example it starts 312 units from the row's left.
    layout.amountKnob = {rx + inner - knobColumn + (knobColumn - 74) / 2 + 12, ry + (innerHeight - 58) / 2 + 8, 74, 58};
    return layout;
}

MatrixPageLayout computeMatrixPageLayout (juce::Rectangle<int> bounds) noexcept
{
    const int x = bounds.getX(), y = bounds.getY();
    const int free = juce::jmax (bounds.getWidth() - 36, 0);
    // Margins of 18 on every side, then the left module takes the floor of half of what is left
    // after a 10-unit gap, and the right module takes the rest. Example: a width of 1000 leaves
    // 964, giving modules of 477 and 477.
    const int leftWidth = juce::jmax (juce::jmin (free, (free - 10) / 2), 0);
    const int gap = juce::jmin (free - leftWidth, 10);
    const int height = juce::jmax (bounds.getHeight() - 36, 0);

    MatrixPageLayout layout;
    layout.leftModule = {x + 18, y + 18, leftWidth, height};
    layout.rightModule = {x + 18 + leftWidth + gap, y + 18, free - leftWidth - gap, height};

    for (int column = 0; column < 2; ++column)
    {
        const auto module = column == 0 ? layout.leftModule : layout.rightModule;
        const int content = juce::jmax (module.getHeight() - 24, 0);
        const int top = juce::jmin (content, 52);
        // Up to 52 units of header, then six equal rows from what remains after 30 more. Example:
        // a module 600 tall has a content height of 576 and rows 82 tall.
        const int rowHeight = juce::jmax ((content - top - 30) / matrixRoutesPerModule, 0);
        const int rowWidth = juce::jmax (module.getWidth() - 28, 0);

        int rowY = module.getY() + top + 12;
        int remaining = content - top;

        for (int i = 0; i < matrixRoutesPerModule; ++i)
        {
            // Each row and the up-to-6 gap below it are taken from what remains, so on a short
            // module the last rows shrink to zero height instead of running past the module.
            const int h = juce::jmin (remaining, rowHeight);
            // Column 1 fills elements 6..11, so the right module holds routes 7 - 12.
            layout.rows[(size_t) (column * matrixRoutesPerModule + i)] =
                computeMatrixRowLayout ({module.getX() + 14, rowY, rowWidth, h});
            remaining -= h;

            const int gapBelow = juce::jmin (remaining, 6);
            rowY += h + gapBelow;
            remaining -= gapBelow;
        }
    }

    return layout;
}

MatrixColumnCaptions computeMatrixColumnCaptions (juce::Rectangle<int> module) noexcept
{
    const int x = module.getX() + 14;
    const int inner = juce::jmax (module.getWidth() - 28, 0);
    const int content = juce::jmax (module.getHeight() - 24, 0);
    // The captions sit up to 32 units below the module's inner top and are at most 16 tall. Their
    // width is split into slot (up to 58), depth (up to 78 at the right) and the rest into source
    // and target, in the same way as the row's boxes.
    const int top = module.getY() + 12 + juce::jmin (content, 32);
    const int height = juce::jmax (juce::jmin (content - 32, 16), 0);

    const int slot = juce::jmin (inner, 58);
    const int depth = juce::jmin (inner - slot, 78);
    const int rest = inner - slot - depth - juce::jmin (inner - slot - depth, 10);
    const int source = juce::jmax (juce::jmin (rest, (rest - 12) / 2), 0);
    const int gap = juce::jmin (rest - source, 12);

    return {{x, top, slot, height},
            {x + slot, top, source, height},
            {x + slot + source + gap, top, rest - source - gap, height},
            {x + inner - depth, top, depth, height}};
}

} // namespace corvessa
