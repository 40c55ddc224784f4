#pragma once

#include "SignalMeasures.h"
#include "engine/PadEngine.h"
#include "engine/voice/MorphBank.h"
#include "presets/FactoryPresets.h"
#include "processor/NoiseLimit.h"
#include "processor/ParameterTable.h"
#include "processor/PresetFields.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

namespace corvessa::test
{

// The patch a new processor starts with: the first factory preset as it is
// installed (noise amounts limited).
inline PresetData firstFactoryPatch()
{
    auto patch = makeFactoryPreset (0, 0);
    enforcePresetNoiseAmountLimit (patch);
    return patch;
}

// Puts every engine generator (noise, pings, random sources, pink filter)
// into one known state, so that two engines render alike.
inline void seedGenerators (PadEngine& engine, juce::uint32 seed)
{
    engine.setGeneratorSeeds ({seed, seed ^ 0x5555u, {seed ^ 0x1111u, seed ^ 0x2222u, seed ^ 0x3333u}});
}

// The same, with the random sources also back at rest (their values and
// targets 0), so that runs at different sample rates draw alike.
inline void restGenerators (PadEngine& engine, juce::uint32 seed)
{
    seedGenerators (engine, seed);
    engine.restRandomSources();
}

// How many voices play `key`: those still held (gated) and those releasing.
inline std::pair<int, int> countKeyVoices (const PadEngine& engine, int key)
{
    int gated = 0, releasing = 0;
    for (const auto& v : engine.getVoices())
    {
        if (!v.active || v.note != key)
            continue;
        gated += v.gate ? 1 : 0;
        releasing += v.releasing ? 1 : 0;
    }
    return {gated, releasing};
}

// A sound engine on its own: a patch record it reads, a performance mode and
// a classic switch the test sets, and no processor, parameter tree or user
// folder. The other macro parameters are left null, so the engine reads them
// from the patch.
struct EngineHarness
{
    PresetData patch;
    std::atomic<float> performanceMode{(float) performanceOptimal};
    std::atomic<float> classicSwitch{0.0f};
    PadEngine engine{PadEngine::Inputs{patch, classicSwitchOnly (classicSwitch), &performanceMode, nullptr}};

    explicit EngineHarness (double sampleRate = 48000.0, int block = 512)
    {
        ensureMorphBankBuilt();
        prepare (sampleRate, block);
    }

    // Starts the engine from rest on the patch as it now stands.
    void prepare (double sampleRate, int block)
    {
        engine.prepare (sampleRate, block, 1);
        engine.syncTambrelEngineFromPad();
    }

    void setPerformanceMode (int mode) { performanceMode.store ((float) mode); }
    void setClassic (bool classic) { classicSwitch.store (classic ? 1.0f : 0.0f); }

    // A setting by its parameter identifier, handed to the patch the way the
    // processor's block sync hands a parameter's value to the running patch;
    // the performance mode and the classic switch, which the patch does not
    // hold, go to their own inputs.
    void set (const juce::String& id, float value)
    {
        if (id == "performanceMode")
            performanceMode.store (value);
        else if (id == "tambrelMode")
            classicSwitch.store (value);
        else if (const auto* field = findPresetField (id); field != nullptr && field->mirrorsParameter())
        {
            const auto& spec = *findParameterSpec (id);
            storePresetFieldParameterValue (patch, *field, value, {spec.defaultValue, spec.minimum, spec.maximum});
        }
        else
            ADD_FAILURE() << "no setting " << id;
    }

    // One host block of the engine, as the plug-in's callback runs it without
    // the effects and the output level: the classic switch (a panic and the
    // mute), the switched settings and filters, the voices rendered up to each
    // MIDI event in turn, the mute and fade-in, the cut tail, the telemetry.
    void renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
    {
        const juce::ScopedNoDenormals noDenormals;
        if (engine.followClassicSwitch (classicSwitch.load() >= 0.5f))
        {
            engine.panicPadVoices();
            engine.beginClassicSwitchMute();
        }
        engine.followVoiceSwitches();
        engine.followVoiceFilters();

        buffer.clear();
        const auto n = buffer.getNumSamples();
        int renderedUpTo = 0;
        const auto renderUpTo = [&] (int end)
        {
            if (buffer.getNumChannels() > 0 && end > renderedUpTo)
            {
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), renderedUpTo,
                                               end - renderedUpTo);
                engine.renderPadVoices (view);
                renderedUpTo = end;
            }
        };
        for (const auto metadata : midi)
        {
            renderUpTo (juce::jlimit (0, n, metadata.samplePosition));
            engine.handleNoteEvent (metadata.getMessage(), true);
        }
        renderUpTo (n);

        engine.applyMuteAndFade (buffer);
        engine.addCutTail (buffer); // also notes the last output, where a mute starts from
        engine.publishBlockTelemetry();
    }

    // `length` samples in blocks of `block` with the events at their
    // positions; every output channel end to end.
    std::vector<std::vector<float>> render (int length, int block, const std::vector<TimedMidi>& events,
                                            int channels = 2)
    {
        return renderInBlocks (length, block, events, channels,
                               [this] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
                               { renderBlock (buffer, midi); });
    }

private:
    static MacroParameterPointers classicSwitchOnly (std::atomic<float>& classic)
    {
        MacroParameterPointers pointers;
        pointers.tambrelMode = &classic;
        return pointers;
    }
};

} // namespace corvessa::test
