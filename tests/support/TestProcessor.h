#pragma once

#include "TemporaryFolder.h"
#include "processor/PluginProcessor.h"

#include <cstdlib>
#include <memory>

namespace corvessa::test
{

// Points HOME at a fresh temporary folder (a random name: test processes run
// side by side and must never share one) for as long as it lives, so a
// processor never reads or writes the real user's presets and favourites.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome() : folder (freshTemporaryFolder ("corvessa-home"))
    {
        if (const auto* old = std::getenv ("HOME"))
            previous = old;

        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        if (previous.isNotEmpty())
            setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
    juce::String previous;
};

inline void setParameter (CorvessaAudioProcessor& p, const juce::String& id, float value)
{
    if (auto* parameter = p.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A processor with the message manager it needs and a temporary HOME.
struct ProcessorHarness
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScopedTemporaryHome home;
    std::unique_ptr<CorvessaAudioProcessor> processor = std::make_unique<CorvessaAudioProcessor>();

    void prepare (double sampleRate, int block, int channels = 2)
    {
        processor->setPlayConfigDetails (0, channels, sampleRate, block);
        processor->prepareToPlay (sampleRate, block);
    }
};

} // namespace corvessa::test
