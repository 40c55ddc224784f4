/*
 * Implements the processor's noise sampling and reseeding on the shared generator helpers, using
 * noiseState, pinkState and the random-source arrays.
 */
#include "Noise.h"

#include "processor/PluginProcessor.h"

namespace
{
juce::uint32 readMillisecondCounter() { return juce::Time::getMillisecondCounter(); }
} // namespace

float CorvessaAudioProcessor::getNextWhiteNoiseSample() noexcept { return corvessa::nextBipolar (noiseState); }

float CorvessaAudioProcessor::getNextPinkNoiseSample() noexcept
{
    return corvessa::nextPinkNoise (noiseState, pinkState);
}

void CorvessaAudioProcessor::reseedNoiseGenerators()
{
    const auto seeds = corvessa::makeGeneratorSeeds (readMillisecondCounter);
    noiseState = seeds.noise;
    pingState = seeds.ping;
    randomSourceStates = seeds.randomSources;

    // A full reseed also zeroes the pink filter and the sources' values and targets, so each
    // source restarts at 0 and draws a fresh target.
    pinkState.fill (0.0f);
    randomSourceValues.fill (0.0f);
    randomSourceTargets.fill (0.0f);
}

void CorvessaAudioProcessor::reseedRandomSources()
{
    // Only the generator states change here; values and targets keep gliding from where they are.
    for (size_t k = 0; k < randomSourceStates.size(); ++k)
        randomSourceStates[k] =
            corvessa::seedXorshiftState (readMillisecondCounter(), corvessa::randomSourceSeedConstants[k]);
}
