// Feeds arbitrary bytes to the host state restore, once as the blob itself
// and once as the text inside a well-formed envelope, then saves and plays a
// block: nothing may crash, and no parameter or output sample may be
// anything but finite.
#include "processor/HostState.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
struct Instance
{
    juce::ScopedJuceInitialiser_GUI gui;
    CorvessaAudioProcessor processor;
    juce::AudioBuffer<float> buffer{2, 64};
    juce::MidiBuffer midi;

    Instance() { processor.prepareToPlay (48000.0, buffer.getNumSamples()); }
};

// Built once and kept to the end of the run: constructing a processor per
// input would leave no time for the inputs.
Instance& instance()
{
    static auto* shared = new Instance();
    return *shared;
}

void check (bool condition)
{
    if (!condition)
        __builtin_trap();
}

void restoreAndCheck (Instance& in, const void* data, int size)
{
    auto& p = in.processor;
    p.setStateInformation (data, size);

    for (auto* parameter : p.getParameters())
        check (std::isfinite (parameter->getValue()));

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    check (corvessa::readStateBlobXml (saved.getData(), (int) saved.getSize()) != nullptr);

    in.processor.processBlock (in.buffer, in.midi);

    for (int ch = 0; ch < in.buffer.getNumChannels(); ++ch)
        for (int i = 0; i < in.buffer.getNumSamples(); ++i)
            check (std::isfinite (in.buffer.getSample (ch, i)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& in = instance();
    restoreAndCheck (in, data, (int) size);

    juce::MemoryOutputStream wrapped;
    wrapped.writeInt ((int) corvessa::stateBlobMagic);
    wrapped.writeInt ((int) size);
    wrapped.write (data, size);
    wrapped.writeByte (0);
    restoreAndCheck (in, wrapped.getData(), (int) wrapped.getDataSize());
    return 0;
}
