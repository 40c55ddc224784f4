// Real-time factor of the engine on fixed scenarios: seconds of audio rendered
// per second of CPU, at 48 kHz in 256-sample blocks, default patch, effects as
// the patch has them.
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int warmupBlocks = 200;   // let attacks reach their sustain
constexpr int measuredBlocks = 375; // two seconds of audio per iteration

const char* const modeNames[] = {"Full", "Optimal", "CpuSaver", "UltraSaver"};

// The default patch, or the same with the unison copies heard: through the
// first engine ("Osc") or with the classic engine.
enum class Patch
{
    standard,
    oscillators,
    classic
};

struct Scenario
{
    const char* name;
    int notes; // 0 = as many as the mode holds
    Patch patch;
    bool bypassed = false; // the measured blocks run as the host's bypass (struck while active)
};

const Scenario scenarios[] = {{"OneNote", 1, Patch::standard},         {"Chord8", 8, Patch::standard},
                              {"ModeLimit", 0, Patch::standard},       {"Chord8Osc", 8, Patch::oscillators},
                              {"ModeLimitOsc", 0, Patch::oscillators}, {"Chord8Classic", 8, Patch::classic},
                              {"ModeLimitClassic", 0, Patch::classic}, {"Chord8Bypassed", 8, Patch::standard, true}};
constexpr int numScenarios = (int) std::size (scenarios);
const int heldLimit[] = {16, 8, 5, 3};

void setParameter (CorvessaAudioProcessor& p, const char* id, float value)
{
    if (auto* param = p.apvts.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Sets up the scenario's patch in `processor`, plays its notes and lets them
// reach their sustain.
void startScenario (CorvessaAudioProcessor& processor, int mode, const Scenario& scenario, float unison,
                    juce::AudioBuffer<float>& buffer)
{
    setParameter (processor, "performanceMode", (float) mode);
    setParameter (processor, "unisonVoices", unison);
    if (scenario.patch == Patch::oscillators)
        setParameter (processor, "engine1Mode", 0.0f);
    if (scenario.patch == Patch::classic)
        setParameter (processor, "tambrelMode", 1.0f);
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi, empty;

    // In Full mode at its limit, 16 more notes are played and released first so
    // that 32 voices sound: 16 held and 16 release tails.
    const auto notes = scenario.notes > 0 ? scenario.notes : heldLimit[mode];
    if (scenario.notes == 0 && mode == 0)
    {
        for (int i = 0; i < 16; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 30 + i, 0.8f), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
        for (int i = 0; i < 16; ++i)
            midi.addEvent (juce::MidiMessage::noteOff (1, 30 + i), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
    }

    for (int i = 0; i < notes; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (i * 7) % 40, 0.8f), 0);

    processor.processBlock (buffer, midi);
    for (int b = 0; b < warmupBlocks; ++b)
        processor.processBlock (buffer, empty);
}

std::string levelName (const CorvessaAudioProcessor& processor)
{
    return corvessa::getSimdLevelName (processor.getSimdLevel());
}

void renderScenario (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto& scenario = scenarios[state.range (1)];

    juce::ScopedJuceInitialiser_GUI juce;
    CorvessaAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer empty;
    startScenario (processor, mode, scenario, 16.0f, buffer);

    for (auto _ : state)
    {
        for (int b = 0; b < measuredBlocks; ++b)
        {
            if (scenario.bypassed)
                processor.processBlockBypassed (buffer, empty);
            else
                processor.processBlock (buffer, empty);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    const auto audioSeconds = (double) measuredBlocks * blockSize / sampleRate;
    state.counters["realtime_x"] =
        benchmark::Counter (audioSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    // Seconds of CPU per second of audio: the inverse of the real-time factor.
    state.counters["cpu_share"] = benchmark::Counter (audioSeconds * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (std::string (modeNames[mode]) + "/" + scenario.name + " " + levelName (processor));
}

// CPU seconds this thread has used.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// What one more unison copy costs: Full mode, the 8-note chord through the
// first engine ("Osc"), rendered with 16 copies and with 1 copy in turn; the
// difference per copy of a voice (both its oscillators) and per second of
// audio, in microseconds of CPU. The two renders alternate in short stretches
// and the figure is the median of the stretches' differences: neighbours on a
// shared machine slow whole stretches, and a difference of two long totals
// took their whole noise.
void unisonCopyCost (benchmark::State& state)
{
    const auto& scenario = scenarios[3]; // Chord8Osc
    juce::ScopedJuceInitialiser_GUI juce;
    CorvessaAudioProcessor sixteen, one;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer empty;
    startScenario (sixteen, 0, scenario, 16.0f, buffer);
    startScenario (one, 0, scenario, 1.0f, buffer);

    constexpr int stretchBlocks = 25;
    const auto copySeconds = (double) stretchBlocks * blockSize / sampleRate * 15.0 * scenario.notes;
    const auto render = [&buffer, &empty] (CorvessaAudioProcessor& p)
    {
        const auto start = threadCpuSeconds();
        for (int b = 0; b < stretchBlocks; ++b)
        {
            p.processBlock (buffer, empty);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        return threadCpuSeconds() - start;
    };

    std::vector<double> perCopy;
    for (auto _ : state)
        for (int s = 0; s < measuredBlocks / stretchBlocks; ++s)
        {
            const auto cpuSixteen = render (sixteen);
            perCopy.push_back (1.0e6 * (cpuSixteen - render (one)) / copySeconds);
        }

    std::nth_element (perCopy.begin(), perCopy.begin() + (std::ptrdiff_t) (perCopy.size() / 2), perCopy.end());
    state.counters["copy_us"] = perCopy.empty() ? 0.0 : perCopy[perCopy.size() / 2];
    state.SetLabel ("Full/UnisonCopyOsc " + levelName (sixteen));
}
BENCHMARK (unisonCopyCost)->Unit (benchmark::kMillisecond)->Name ("Engine/Full/UnisonCopyOsc")->MinTime (0.5);

void registerScenarios()
{
    for (int mode = 0; mode < 4; ++mode)
        for (int s = 0; s < numScenarios; ++s)
            benchmark::RegisterBenchmark ((std::string ("Engine/") + modeNames[mode] + "/" + scenarios[s].name).c_str(),
                                          renderScenario)
                ->Args ({mode, s})
                ->Unit (benchmark::kMillisecond)
                ->MinTime (0.5);
}

void factoryGeneration (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        CorvessaAudioProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (factoryGeneration)->Unit (benchmark::kMillisecond)->Name ("Startup/ConstructProcessor");
} // namespace

int main (int argc, char** argv)
{
    registerScenarios();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
