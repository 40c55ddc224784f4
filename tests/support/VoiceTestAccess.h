#pragma once

#include "engine/PadEngine.h"
#include "processor/PluginProcessor.h"

// Unit tests reach the voices, the running patch and the allocation state
// through the processor's engine and its public getters.
struct VoiceTestAccess
{
    using P = CorvessaAudioProcessor;
    static corvessa::PadEngine& engine (P& p) { return p.getEngine(); }
    static const corvessa::PadEngine& engine (const P& p) { return p.getEngine(); }
    static auto& voices (P& p) { return engine (p).getVoices(); }
    static const corvessa::PresetData& patch (const P& p) { return p.getRunningPatch(); }
    static void start (P& p, int key, float velocity) { engine (p).startPadVoice (key, velocity); }
    static void panic (P& p) { p.panicPadVoices(); }
    static void updatePhaseDelta (P& p, corvessa::PadVoice& v) { engine (p).updateVoicePhaseDelta (v); }
    static void setEffectiveUnison (P& p, int count) { engine (p).setEffectiveUnisonCount (count); }
    static float shapedOscillator (P& p, corvessa::PadVoice& v, float brightness, float warmth, float flux)
    {
        return engine (p).renderTambrelOscillator (v, false, 0.0f, 0.0f, brightness, warmth, flux, 0.0f);
    }

    // The telemetry the editor reads.
    static auto& envelopeTelemetry (P& p) { return engine (p).getEnvelopeTelemetry(); }
    static auto& lfoPhaseTelemetry (P& p) { return engine (p).getLfoPhaseTelemetry(); }
    static auto& randomSourceTelemetry (P& p) { return engine (p).getRandomSourceTelemetry(); }

    // The voice renderer on its own, without the callback's MIDI and effects.
    static void render (P& p, juce::AudioBuffer<float>& buffer) { engine (p).renderPadVoices (buffer); }
    static corvessa::SparklePing& pings (P& p) { return engine (p).getSparklePings(); }
    static corvessa::MacroFrame frame (P& p) { return engine (p).buildMacroFrame(); }

    // Puts every engine generator (noise, pings, random sources, pink filter)
    // into one known state, so that two processors render alike.
    static void seedGenerators (P& p, juce::uint32 seed)
    {
        engine (p).setGeneratorSeeds ({seed, seed ^ 0x5555u, {seed ^ 0x1111u, seed ^ 0x2222u, seed ^ 0x3333u}});
    }

    // The same, with the random sources also back at rest (their values and
    // targets 0), so that runs at different sample rates draw alike.
    static void restGenerators (P& p, juce::uint32 seed)
    {
        seedGenerators (p, seed);
        engine (p).restRandomSources();
    }
};
