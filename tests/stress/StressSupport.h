#pragma once

#include "TestProcessor.h"

#include <cmath>
#include <vector>

namespace corvessa::test
{

constexpr int numRoutes = 12;

// Measured: the storm's loudest output stays near 1 (0 dBFS), eight keys at
// full velocity into the full reverb reach about +11 dBFS; a fault that feeds
// back or divides by nothing runs far past this.
constexpr float outputBound = 8.0f;

// One block's automation as a hostile host sends it: every parameter but the
// performance mode and the classic engine switch jumps to a random value (a fifth of the time to one of its
// ends), and every route runs at full depth, +1 or -1, from a random source to
// a random target.
class AutomationStorm
{
public:
    explicit AutomationStorm (juce::AudioProcessor& p, juce::int64 seed = 1) : random (seed)
    {
        for (auto* parameter : p.getParameters())
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            // The mode stays as the test sets it; flipping the classic engine
            // switch silences every voice at once, so a storm of it would
            // leave nothing to stress.
            if (withId == nullptr || withId->paramID == "performanceMode" || withId->paramID == "tambrelMode")
                continue;

            const auto id = withId->paramID;
            if (id.startsWith ("matrix") && id.endsWith ("Amount"))
                amounts.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));
            else
                others.push_back (parameter);
        }
    }

    void nextBlock()
    {
        for (auto* parameter : others)
            parameter->setValueNotifyingHost (randomValue());

        for (auto* amount : amounts)
            amount->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
    }

    // Every route back to zero depth: routes may stretch the release up to
    // the envelope's longest.
    void clearRoutes()
    {
        for (auto* amount : amounts)
            amount->setValueNotifyingHost (amount->convertTo0to1 (0.0f));
    }

    // The automation returns every parameter it moves to its default.
    void restoreDefaults()
    {
        for (auto* parameter : others)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        clearRoutes();
    }

    size_t routeCount() const noexcept { return amounts.size(); }

private:
    float randomValue()
    {
        const auto roll = random.nextInt (10);
        return roll == 0 ? 0.0f : roll == 1 ? 1.0f : random.nextFloat();
    }

    juce::Random random;
    std::vector<juce::AudioProcessorParameter*> others;
    std::vector<juce::RangedAudioParameter*> amounts;
};

// What came out of a render: the largest magnitude, and whether anything was
// not finite or subnormal.
struct OutputCheck
{
    float peak = 0.0f;
    long nonFinite = 0;
    long subnormal = 0;

    void add (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* x = buffer.getReadPointer (c);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (!std::isfinite (x[i]))
                    ++nonFinite;
                else if (std::fpclassify (x[i]) == FP_SUBNORMAL)
                    ++subnormal;
                else
                    peak = std::max (peak, std::abs (x[i]));
            }
        }
    }
};

} // namespace corvessa::test
