/*
 * Reseeds the engine's xorshift states from the millisecond counter; a full reseed also zeroes the
 * pink filter and the random-source values.
 */
#include "Noise.h"

#include "engine/PadEngine.h"

namespace
{
juce::uint32 readMillisecondCounter() { return juce::Time::getMillisecondCounter(); }
} // namespace

void corvessa::PadEngine::reseedNoiseGenerators()
{
    const auto seeds = corvessa::makeGeneratorSeeds (readMillisecondCounter);
    noiseState = seeds.noise;
    pingState = seeds.ping;
    randomSourceStates = seeds.randomSources;

    pinkState.fill (0.0f);
    randomSourceValues.fill (0.0f);
    randomSourceTargets.fill (0.0f);
}

void corvessa::PadEngine::reseedRandomSources()
{
    // Only the three source states change; their values and targets stay as they are.
    for (size_t k = 0; k < randomSourceStates.size(); ++k)
        randomSourceStates[k] =
            corvessa::seedXorshiftState (readMillisecondCounter(), corvessa::randomSourceSeedConstants[k]);
}
