#include "engine/effects/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace reverbTest
{

using namespace corvessa;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

const char* const typeNames[] = {"Room", "Chamber", "Hall", "Plate", "Cathedral", "Cloud"};

struct Stereo
{
    std::vector<float> left, right;
};

// An impulse of `seconds` through the full reverb of one type, as the chain
// runs it: in stretches of one scratch block, with fresh state.
Stereo renderImpulse (int type, float size, float damp, bool preStage, float wet = 1.0f, double seconds = 3.0)
{
    juce::Reverb reverb;
    reverb.setParameters (makeReverbParameters (type, size, damp));
    reverb.setSampleRate (sampleRate);

    PreReverbState state;
    state.bufferL.assign ((size_t) (1.2 * sampleRate), 0.0f);
    state.bufferR.assign ((size_t) (1.2 * sampleRate), 0.0f);

    const auto length = (int) (seconds * sampleRate);
    Stereo out{std::vector<float> ((size_t) length), std::vector<float> ((size_t) length)};
    out.left[0] = out.right[0] = 1.0f;

    std::vector<float> wetL (blockSize), wetR (blockSize);
    const FullReverbBlock block{type, wet, preStage, sampleRate};

    for (int start = 0; start < length; start += blockSize)
        processFullReverb (reverb, state, block, out.left.data() + start, out.right.data() + start, wetL.data(),
                           wetR.data(), juce::jmin (blockSize, length - start));

    return out;
}

int firstNonZeroAfterStart (const std::vector<float>& x)
{
    for (size_t n = 1; n < x.size(); ++n)
        if (x[n] != 0.0f)
            return (int) n;
    return -1;
}

// Seconds for the tail's remaining energy to fall from -5 dB to -25 dB
// (backward-integrated energy, both channels).
double decayTime (const Stereo& s)
{
    std::vector<double> remaining (s.left.size() + 1, 0.0);
    for (size_t n = s.left.size(); n-- > 1;)
        remaining[n] = remaining[n + 1] + (double) s.left[n] * s.left[n] + (double) s.right[n] * s.right[n];

    const auto total = remaining[1];
    int from = -1, to = -1;
    for (size_t n = 1; n < s.left.size(); ++n)
    {
        const auto db = 10.0 * std::log10 (remaining[n] / total + 1.0e-30);
        if (from < 0 && db <= -5.0)
            from = (int) n;
        if (to < 0 && db <= -25.0)
            to = (int) n;
    }
    return (to - from) / sampleRate;
}

// Share of the tail's energy in its sample-to-sample changes: higher is brighter.
double brightness (const Stereo& s)
{
    double change = 0.0, level = 0.0;
    for (size_t n = (size_t) (0.1 * sampleRate); n < (size_t) (0.6 * sampleRate); ++n)
    {
        const auto d = s.left[n] - s.left[n - 1];
        change += (double) d * d;
        level += (double) s.left[n] * s.left[n];
    }
    return change / level;
}
} // namespace

TEST (Reverb, TypeTableMapsSizeAndDampIntoEachRoomsRange)
{
    struct Case
    {
        int type;
        float size, damp;
        float roomSize, damping, width;
    };

    const Case cases[] = {
        {2, 1.0f, 0.0f, 0.98f, 0.25f, 1.0f},   // Hall at its biggest, undamped
        {4, 1.0f, 1.0f, 0.995f, 0.84f, 1.0f},  // Cathedral reaches the top of the range
        {0, 0.0f, 0.0f, 0.18f, 0.42f, 0.72f},  // Room never below 0.18
        {3, 0.5f, 1.0f, 0.71f, 0.52f, 0.94f},  // Plate stays bright at full damp
        {1, 0.5f, 0.5f, 0.58f, 0.55f, 0.90f},  // Chamber half way
        {9, 2.0f, -1.0f, 0.995f, 0.16f, 1.0f}, // out of range: Cloud, size 1, damp 0
        {-3, 0.0f, 0.0f, 0.18f, 0.42f, 0.72f}, // below the table: Room
    };

    for (const auto& c : cases)
    {
        const auto p = makeReverbParameters (c.type, c.size, c.damp);
        EXPECT_NEAR (p.roomSize, c.roomSize, 1.0e-6f) << c.type;
        EXPECT_NEAR (p.damping, c.damping, 1.0e-6f) << c.type;
        EXPECT_EQ (p.width, c.width) << c.type;
        EXPECT_EQ (p.wetLevel, 1.0f);
        EXPECT_EQ (p.dryLevel, 0.0f);
        EXPECT_EQ (p.freezeMode, 0.0f);
    }
}

TEST (Reverb, EveryTypeDecaysLongerWhenBiggerAndDarkerWhenDamped)
{
    for (int type = 0; type < numReverbTypes; ++type)
    {
        const auto small = renderImpulse (type, 0.0f, 0.5f, true);
        const auto large = renderImpulse (type, 1.0f, 0.5f, true);
        const auto bright = renderImpulse (type, 0.5f, 0.0f, true);
        const auto dark = renderImpulse (type, 0.5f, 1.0f, true);

        EXPECT_GT (decayTime (large), 1.3 * decayTime (small)) << typeNames[type];
        EXPECT_LT (brightness (dark), 0.8 * brightness (bright)) << typeNames[type];

        for (const auto* tail : {&small, &large, &bright, &dark})
            for (size_t n = 0; n < tail->left.size(); ++n)
            {
                ASSERT_TRUE (std::isfinite (tail->left[n]) && std::isfinite (tail->right[n]))
                    << typeNames[type] << " " << n;
                ASSERT_LT (std::abs (tail->left[n]) + std::abs (tail->right[n]), 4.0f) << typeNames[type] << " " << n;
            }
    }
}

TEST (Reverb, PreStageDelaysTheTailByTheTypesPreDelay)
{
    for (int type = 0; type < numReverbTypes; ++type)
    {
        const auto direct = renderImpulse (type, 0.5f, 0.5f, false, 1.0f, 0.3);
        const auto delayed = renderImpulse (type, 0.5f, 0.5f, true, 1.0f, 0.3);

        const auto& t = getReverbType (type);
        const auto shiftMs =
            1000.0 * (firstNonZeroAfterStart (delayed.left) - firstNonZeroAfterStart (direct.left)) / sampleRate;
        EXPECT_NEAR (shiftMs, t.preDelayMs, 0.05 + t.modulationDepthMs) << typeNames[type];
    }
}

// CPU Saver runs the reverb without its pre-delay. Coming back, the pre-delay
// must not hand the tail what it held from before the rest.
TEST (Reverb, APreDelayThatRestedStartsFromEmptyLines)
{
    for (int type = 0; type < numReverbTypes; ++type)
    {
        juce::Reverb reverb;
        reverb.setParameters (makeReverbParameters (type, 0.5f, 0.5f));
        reverb.setSampleRate (sampleRate);

        PreReverbState state;
        state.bufferL.assign ((size_t) (1.2 * sampleRate), 0.0f);
        state.bufferR.assign ((size_t) (1.2 * sampleRate), 0.0f);

        std::vector<float> left (blockSize), right (blockSize), wetL (blockSize), wetR (blockSize);
        const auto run = [&] (bool preStage, float input)
        {
            std::fill (left.begin(), left.end(), input);
            std::fill (right.begin(), right.end(), input);
            processFullReverb (reverb, state, FullReverbBlock{type, 1.0f, preStage, sampleRate}, left.data(),
                               right.data(), wetL.data(), wetR.data(), blockSize);
        };

        // A loud block fills the pre-delay, then a rest without it; the room's own
        // tail is cleared so that only what the pre-delay hands on can sound.
        run (true, 0.5f);
        run (false, 0.0f);
        reverb.reset();

        double energy = 0.0;
        for (int b = 0; b < 8; ++b)
        {
            run (true, 0.0f);
            for (int n = 0; n < blockSize; ++n)
                energy += (double) left[(size_t) n] * left[(size_t) n] + (double) right[(size_t) n] * right[(size_t) n];
        }
        EXPECT_EQ (energy, 0.0) << typeNames[type];
    }
}

TEST (Reverb, WetBlendKeepsTheDryPartAndScalesTheTail)
{
    const auto full = renderImpulse (2, 0.5f, 0.5f, true, 1.0f, 0.5);
    const auto part = renderImpulse (2, 0.5f, 0.5f, true, 0.3f, 0.5);

    // The reverb's own output starts silent, so the impulse itself is the dry share.
    EXPECT_NEAR (part.left[0], 0.7f, 1.0e-6f);
    for (size_t n = 1; n < full.left.size(); n += 97)
        EXPECT_NEAR (part.left[n], 0.3f * full.left[n], 1.0e-6f) << n;
}

// The framework reverb's tail, shaped by the type before it is blended in:
// Cloud widens the sides by 1.16 around the mid, Plate rounds each side off as
// 0.94 tanh(1.1 w), every other type passes it as it is. Fully wet, without
// the pre-stage, the output is that shaping of the framework's own output.
TEST (Reverb, EachTypeShapesItsTailAsItsCharacterSays)
{
    const auto cloudSides = [] (float l, float r)
    {
        const auto mid = (l + r) / 2.0f, side = (l - r) / 2.0f * 1.16f;
        return std::make_pair (mid + side, mid - side);
    };
    const auto plateSides = [] (float l, float r)
    { return std::make_pair (0.94f * std::tanh (1.1f * l), 0.94f * std::tanh (1.1f * r)); };
    const auto unchanged = [] (float l, float r) { return std::make_pair (l, r); };

    struct Case
    {
        int type;
        std::function<std::pair<float, float> (float, float)> shape;
    };
    const Case cases[] = {
        {0, unchanged}, {1, unchanged}, {2, unchanged}, {3, plateSides}, {4, unchanged}, {5, cloudSides},
    };

    // Loud, and unlike on the two sides, so that both the side gain and the
    // saturation show.
    const auto length = (int) (0.4 * sampleRate);
    std::vector<float> inL ((size_t) length), inR ((size_t) length);
    juce::Random noise (77);
    for (int n = 0; n < (int) (0.05 * sampleRate); ++n)
    {
        inL[(size_t) n] = 0.9f * (noise.nextFloat() * 2.0f - 1.0f);
        inR[(size_t) n] = 0.3f * (noise.nextFloat() * 2.0f - 1.0f);
    }

    for (const auto& c : cases)
    {
        juce::Reverb framework;
        framework.setParameters (makeReverbParameters (c.type, 0.7f, 0.3f));
        framework.setSampleRate (sampleRate);
        auto tailL = inL, tailR = inR;
        for (int start = 0; start < length; start += blockSize)
            framework.processStereo (tailL.data() + start, tailR.data() + start,
                                     juce::jmin (blockSize, length - start));

        juce::Reverb reverb;
        reverb.setParameters (makeReverbParameters (c.type, 0.7f, 0.3f));
        reverb.setSampleRate (sampleRate);
        PreReverbState state;
        auto outL = inL, outR = inR;
        std::vector<float> wetL (blockSize), wetR (blockSize);
        const FullReverbBlock block{c.type, 1.0f, false, sampleRate};
        for (int start = 0; start < length; start += blockSize)
            processFullReverb (reverb, state, block, outL.data() + start, outR.data() + start, wetL.data(), wetR.data(),
                               juce::jmin (blockSize, length - start));

        auto loudest = 0.0f;
        for (size_t n = 0; n < (size_t) length; ++n)
        {
            const auto [l, r] = c.shape (tailL[n], tailR[n]);
            loudest = juce::jmax (loudest, std::abs (l));
            ASSERT_NEAR (outL[n], l, 2.0e-5f) << typeNames[c.type] << " " << n;
            ASSERT_NEAR (outR[n], r, 2.0e-5f) << typeNames[c.type] << " " << n;
        }
        EXPECT_GT (loudest, 0.5f) << typeNames[c.type] << ": too quiet to show the shaping";
    }
}

TEST (Reverb, SubstituteSettings)
{
    struct Case
    {
        float mix, wet, size, damp;
        float level, outputGain, crossFeedback;
    };

    const Case cases[] = {
        {0.1f, 0.22f, 0.0f, 0.0f, 0.055f, 0.16f, 0.68f}, // a low mix still counts as 0.25
        {1.0f, 0.76f, 1.0f, 1.0f, 0.28f, 0.38f, 0.86f},  // level capped
        {0.5f, 0.2f, 0.5f, 0.5f, 0.1f, 0.27f, 0.77f},
    };

    for (const auto& c : cases)
    {
        const auto s = makeReverbSubstitute (c.mix, c.wet, c.size, c.damp, sampleRate);
        EXPECT_NEAR (s.level, c.level, 1.0e-6f);
        EXPECT_NEAR (s.outputGain, c.outputGain, 1.0e-6f);
        EXPECT_NEAR (s.crossFeedback, c.crossFeedback, 1.0e-6f);
    }

    EXPECT_NEAR (makeReverbSubstitute (1.0f, 1.0f, 0.5f, 0.0f, sampleRate).coefficient, 0.12034744f, 1.0e-6f);
    EXPECT_NEAR (makeReverbSubstitute (1.0f, 1.0f, 0.5f, 1.0f, sampleRate).coefficient, 0.51646272f, 1.0e-6f);
}

TEST (Reverb, SubstituteCrossesSidesAndDiesAwayQuickly)
{
    const auto settings = makeReverbSubstitute (1.0f, 1.0f, 0.5f, 0.0f, sampleRate);
    std::array<float, 2> state{};

    std::vector<float> left (4410, 0.0f), right (4410, 0.0f);
    left[0] = 1.0f; // left side only

    processReverbSubstitute (state, settings, left.data(), right.data(), (int) left.size());

    // Worked from the states before each sample: the right side answers the left
    // at once, the left side hears it back one sample later.
    EXPECT_NEAR (left[0], 0.986392f, 1.0e-6f);
    EXPECT_NEAR (right[0], 0.0090982667f, 1.0e-7f);
    EXPECT_NEAR (left[1], 0.00084311392f, 1.0e-8f);
    EXPECT_NEAR (right[1], 0.0080033136f, 1.0e-7f);

    double late = 0.0;
    for (size_t n = (size_t) (0.05 * sampleRate); n < left.size(); ++n)
        late += (double) left[n] * left[n] + (double) right[n] * right[n];
    EXPECT_LT (late, 1.0e-12) << "the substitute leaves no long tail";
}

TEST (Reverb, TypeChangesWhileTheTailRingsDoNotClick)
{
    // A steady tone rings through the reverb; the type changes part way. Each
    // type sets its own pre-delay (and wander), its wet trim and, for Cloud and
    // Plate, its own shaping of the tail: all of it must move over, not jump.
    // Moving the room makes the tone's level swell and sag for a while, so each
    // step is weighed against the level around it (a period either side): for a
    // tone that is at most its angular step, and a click stands far above it.
    struct Case
    {
        const char* name;
        int from, to;
        int then = -1; // a second change, 20 ms after the first, while that one still moves
    };

    const Case cases[] = {
        {"Room to Cloud: pre-delay 3.5 to 58 ms, wider sides", ReverbTypeIndex::room, ReverbTypeIndex::cloud},
        {"Room to Cloud, then straight on to Hall", ReverbTypeIndex::room, ReverbTypeIndex::cloud,
         ReverbTypeIndex::hall},
        {"Cloud to Hall: the wander stops, the sides narrow", ReverbTypeIndex::cloud, ReverbTypeIndex::hall},
        {"Hall to Plate: the soft saturation comes in", ReverbTypeIndex::hall, ReverbTypeIndex::plate},
        {"Plate to Room: the soft saturation goes", ReverbTypeIndex::plate, ReverbTypeIndex::room},
        {"Chamber to Cathedral: 11 to 44 ms, the wander starts", ReverbTypeIndex::chamber, ReverbTypeIndex::cathedral},
    };

    constexpr double toneHz = 210.0;
    constexpr float baseWet = 0.7f, size = 0.5f, damp = 0.3f;
    const auto length = (int) (4.0 * sampleRate);
    const auto change = (int) (2.0 * sampleRate) + 57;
    const auto period = (int) (sampleRate / toneHz);
    const auto halfSecond = (int) (0.5 * sampleRate);
    const auto secondChange = change + (int) (0.02 * sampleRate);

    // The largest step in [from, to), each against the loudest sample within a period of it.
    const auto largestRelativeStep = [=] (const std::vector<float>& x, int from, int to)
    {
        auto largest = 0.0f;
        for (auto n = from; n < to; ++n)
        {
            auto level = 1.0e-9f;
            for (auto k = n - period; k <= n + period; ++k)
                level = juce::jmax (level, std::abs (x[(size_t) k]));
            largest = juce::jmax (largest, std::abs (x[(size_t) n] - x[(size_t) n - 1]) / level);
        }
        return largest;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Reverb reverb;
        reverb.setSampleRate (sampleRate);
        PreReverbState state;
        state.bufferL.assign ((size_t) (1.2 * sampleRate), 0.0f);
        state.bufferR.assign ((size_t) (1.2 * sampleRate), 0.0f);

        Stereo out{std::vector<float> ((size_t) length), std::vector<float> ((size_t) length)};
        for (int n = 0; n < length; ++n)
        {
            const auto phase = juce::MathConstants<double>::twoPi * toneHz * n / sampleRate;
            out.left[(size_t) n] = 0.5f * (float) std::sin (phase);
            out.right[(size_t) n] = 0.5f * (float) std::sin (phase + 0.7);
        }

        // Blocks as the chain runs them, the last before the change ending on it;
        // the wet level carries each type's trim, as in the chain.
        std::vector<float> wetL (blockSize), wetR (blockSize);
        for (int start = 0; start < length;)
        {
            const auto type = start < change ? c.from : (c.then >= 0 && start >= secondChange ? c.then : c.to);
            const auto end =
                juce::jmin (start < change ? juce::jmin (start + blockSize, change) : start + blockSize, length);
            reverb.setParameters (makeReverbParameters (type, size, damp));
            const FullReverbBlock block{type, baseWet * getReverbType (type).wetScale, true, sampleRate};
            processFullReverb (reverb, state, block, out.left.data() + start, out.right.data() + start, wetL.data(),
                               wetR.data(), end - start);
            start = end;
        }

        for (const auto* side : {&out.left, &out.right})
        {
            const auto before = largestRelativeStep (*side, change - halfSecond, change);
            const auto after = largestRelativeStep (*side, length - halfSecond - period, length - period);
            const auto around = largestRelativeStep (*side, change, change + halfSecond);
            // Plate's saturation puts harmonics on the tone, the more the louder
            // the tail: a swelling tail lifts the figure by up to about a tenth.
            EXPECT_LE (around, 1.25f * juce::jmax (before, after)) << "steady before " << before << ", after " << after;
        }
    }
}
} // namespace reverbTest
