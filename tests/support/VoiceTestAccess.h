#pragma once

#include "EngineHarness.h"
#include "engine/PadEngine.h"
#include "processor/PluginProcessor.h"

// Processor tests reach the voices, the running patch and the telemetry
// through the processor's engine and its public getters.
struct VoiceTestAccess
{
    using P = CorvessaAudioProcessor;
    static corvessa::PadEngine& engine (P& p) { return p.getEngine(); }
    static const corvessa::PadEngine& engine (const P& p) { return p.getEngine(); }
    static auto& voices (P& p) { return engine (p).getVoices(); }
    static const corvessa::PresetData& patch (const P& p) { return p.getRunningPatch(); }
    static void panic (P& p) { p.panicPadVoices(); }

    // The telemetry the editor reads.
    static auto& envelopeTelemetry (P& p) { return engine (p).getEnvelopeTelemetry(); }
    static auto& lfoPhaseTelemetry (P& p) { return engine (p).getLfoPhaseTelemetry(); }
    static auto& randomSourceTelemetry (P& p) { return engine (p).getRandomSourceTelemetry(); }

    // Every engine generator in one known state, so that two processors
    // render alike.
    static void seedGenerators (P& p, juce::uint32 seed) { corvessa::test::seedGenerators (engine (p), seed); }
};
