/*
 * Tests enforcePresetNoiseAmountLimit, which caps four amounts in a PresetData and clears matrix
 * routes whose target is one of four indices. The first test sets one member at a time on a
 * default record and checks the result. The second varies the target of route index 2. The third
 * runs the limit on the default patch and expects only route index 7 to change.
 */
#include "processor/NoiseLimit.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvessa;

TEST (PresetNoiseLimit, CapsTheFourNoiseAmounts)
{
    struct Case
    {
        float PresetData::*field;
        float value;
        float expected;
    };

    // Values above 0.05 drop to 0.05, values within range stay, negative values and NaN become 0,
    // and positive infinity becomes 0.05. air is capped like the two noise mixes even at 1.0.
    const Case cases[] = {
        {&PresetData::whiteNoiseMix, 0.3f, 0.05f},
        {&PresetData::whiteNoiseMix, 0.04f, 0.04f},
        {&PresetData::pinkNoiseMix, 0.0501f, 0.05f},
        {&PresetData::air, 1.0f, 0.05f},
        {&PresetData::airTextureAmount, -0.2f, 0.0f},
        {&PresetData::airTextureAmount, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {&PresetData::pinkNoiseMix, std::numeric_limits<float>::infinity(), 0.05f},
    };

    for (const auto& c : cases)
    {
        // Each case starts from the default patch, so only the member under test differs.
        PresetData preset;
        preset.*c.field = c.value;
        enforcePresetNoiseAmountLimit (preset);
        EXPECT_EQ (preset.*c.field, c.expected) << c.value;
    }

    // Nothing else is capped.
    PresetData loud;
    // gain 2.0 and reverbMix 1.0 lie above the 0.05 cap, so finding them unchanged shows the limit
    // touches nothing besides the four amounts.
    loud.gain = 2.0f;
    loud.reverbMix = 1.0f;
    enforcePresetNoiseAmountLimit (loud);
    EXPECT_EQ (loud.gain, 2.0f);
    EXPECT_EQ (loud.reverbMix, 1.0f);
}

TEST (PresetNoiseLimit, ClearsRoutesToNoiseTargetsOnly)
{
    struct Case
    {
        int target;
        bool cleared;
    };

    // Targets outside the route range, such as -1 and 500, are kept as they are rather than
    // cleared.
    const Case cases[] = {
        {15, true},  {16, true},  {51, true},   {57, true},               // the mask
        {14, false}, {17, false}, {50, false},  {52, false}, {56, false}, // neighbours, "Mist" among them
        {58, false}, {0, false},  {122, false}, {-1, false}, {500, false},
    };

    for (const auto& c : cases)
    {
        PresetData preset;
        // Route index 2 gets a non-default source and a negative amount, so a clear shows in all
        // three arrays; a cleared route has source 0, target 0 and amount 0.
        preset.matrixSource[2] = 9;
        preset.matrixTarget[2] = c.target;
        preset.matrixAmount[2] = -0.7f;
        enforcePresetNoiseAmountLimit (preset);

        EXPECT_EQ (preset.matrixSource[2], c.cleared ? 0 : 9) << c.target;
        EXPECT_EQ (preset.matrixTarget[2], c.cleared ? 0 : c.target) << c.target;
        EXPECT_EQ (preset.matrixAmount[2], c.cleared ? 0.0f : -0.7f) << c.target;
    }
}

TEST (PresetNoiseLimit, DefaultPatchLosesRouteEightOnly)
{
    // original stays unlimited and serves as the reference for the limited copy.
    const PresetData original;
    auto limited = original;
    enforcePresetNoiseAmountLimit (limited);

    for (size_t r = 0; r < (size_t) numMatrixRoutes; ++r)
    {
        // The test expects route index 7, the eighth route, to be the only default route that the
        // limit clears.
        const bool cleared = r == 7;
        EXPECT_EQ (limited.matrixSource[r], cleared ? 0 : original.matrixSource[r]) << r;
        EXPECT_EQ (limited.matrixTarget[r], cleared ? 0 : original.matrixTarget[r]) << r;
        EXPECT_EQ (limited.matrixAmount[r], cleared ? 0.0f : original.matrixAmount[r]) << r;
    }

    // The default noise amounts come through unchanged, so they already lie within the cap.
    EXPECT_EQ (limited.whiteNoiseMix, original.whiteNoiseMix);
    EXPECT_EQ (limited.air, original.air);
}
