// The effect frame each block's chain hears: the routes read the modulation
// sources and the sounding voices, and the performance mode sets what the
// reverb keeps.
#include "processor/EffectFrame.h"
#include "EngineHarness.h"
#include "engine/EffectMath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace effectFrameTest
{

using namespace corvessa::test;

namespace
{
// An engine on the first factory preset, with every effect switched off by its
// raw parameter and no routes.
class EffectFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pad = firstFactoryPatch();
        chorusAmount = pad.chorusAmount;
        ensembleAmount = pad.ensembleAmount;
        dimensionAmount = pad.dimensionAmount;
        reverbAmount = pad.reverbAmount;
        pad.matrixSource.fill (0);
        pad.matrixTarget.fill (0);
        pad.matrixAmount.fill (0.0f);
        h.prepare (48000.0, 512);
    }

    corvessa::EffectFrame frame (int mode = 0) const
    {
        return corvessa::buildEffectFrame (mode, parameters, pad, h.engine);
    }

    EngineHarness h;
    corvessa::PresetData& pad = h.patch;

    // The raw switches and amounts: switches off, amounts as the patch has them.
    std::atomic<float> chorus{0.0f}, ensemble{0.0f}, dimension{0.0f}, reverb{0.0f};
    std::atomic<float> chorusAmount{0.0f}, ensembleAmount{0.0f}, dimensionAmount{0.0f}, reverbAmount{0.0f};
    const corvessa::EffectParameterPointers parameters{&chorusAmount, &ensembleAmount, &dimensionAmount, &reverbAmount,
                                                       &chorus,       &ensemble,       &dimension,       &reverb};
};
} // namespace

TEST_F (EffectFrame, RoutesReadTheSoundingVoices)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> voices; // note, velocity
        int source;
        float expected;
    };

    const Case cases[] = {
        {"key track below middle C stays at 0", {{48, 0.7f}}, 13, 0.0f},
        {"key track at the top", {{108, 0.7f}}, 13, 1.0f},
        {"key track takes the highest voice", {{48, 0.3f}, {72, 0.9f}}, 13, 0.25f},
        {"velocity takes the loudest voice", {{48, 0.3f}, {72, 0.9f}}, 12, 0.9f},
        {"note number at 127", {{127, 0.5f}}, 14, 1.0f},
        {"note number at 0", {{0, 0.5f}}, 14, -1.0f},
        {"note number with no voice", {}, 14, 0.0f},
        {"velocity with no voice", {}, 12, 0.0f},
    };

    pad.matrixSource[3] = 0;
    pad.matrixTarget[3] = 94; // Reverb Size
    pad.matrixAmount[3] = 1.0f;

    for (const auto& c : cases)
    {
        for (auto& voice : h.engine.getVoices())
            voice.reset();

        for (size_t v = 0; v < c.voices.size(); ++v)
        {
            auto& voice = h.engine.getVoices()[v * 5]; // anywhere in the array
            voice.active = true;
            voice.note = c.voices[v].first;
            voice.velocity = c.voices[v].second;
        }

        pad.matrixSource[3] = c.source;
        EXPECT_NEAR (frame().modulation[94], c.expected, 1.0e-6f) << c.name;
    }
}

TEST_F (EffectFrame, RouteToReverbAmountOpensTheReverbInEveryMode)
{
    reverb = 1.0f;
    reverbAmount = 0.0f;
    pad.reverbMix = 1.0f;
    pad.halvane = 1.0f; // Macro Flux at +1
    pad.matrixSource[0] = 17;
    pad.matrixTarget[0] = 93;
    pad.matrixAmount[0] = 1.0f;

    const float expected[] = {0.4f, 0.4f, 0.35f * 0.4f, 0.22f * 0.4f};
    for (int mode = 0; mode < 4; ++mode)
    {
        EXPECT_NEAR (frame (mode).reverbWet, expected[mode], 1.0e-6f) << "mode " << mode;
    }
}
} // namespace effectFrameTest
