#pragma once

#include "processor/PluginProcessor.h"

// Unit tests reach the voices, the running patch and the allocation members
// through this friend of the processor.
struct VoiceTestAccess
{
    using P = CorvessaAudioProcessor;
    static auto& voices (P& p) { return p.voices; }
    static auto& patch (P& p) { return p.currentPad; }
    static double& lastNoteFrequency (P& p) { return p.lastNoteFrequency; }
    static void start (P& p, int key, float velocity) { p.startPadVoice (key, velocity); }
    static void panic (P& p) { p.panicPadVoices(); }
    static void updatePhaseDelta (P& p, P::PadVoice& v) { p.updateVoicePhaseDelta (v); }
    static int& effectiveUnison (P& p) { return p.effectiveUnisonCount; }
    static float shapedOscillator (P& p, P::PadVoice& v, float brightness, float warmth, float flux)
    {
        return p.renderTambrelOscillator (v, false, 0.0f, 0.0f, brightness, warmth, flux, 0.0f);
    }

    // The modulation state and the telemetry the editor reads.
    static auto& lfoPhases (P& p) { return p.lfoPhases; }
    static auto& envelopeTelemetry (P& p) { return p.envelopeTelemetry; }
    static auto& lfoPhaseTelemetry (P& p) { return p.lfoPhaseTelemetry; }
    static auto& randomSourceTelemetry (P& p) { return p.randomSourceTelemetry; }

    // The voice renderer on its own, without the callback's MIDI and effects.
    static void render (P& p, juce::AudioBuffer<float>& buffer) { p.renderPadVoices (buffer); }
    static corvessa::SparklePing& pings (P& p) { return p.sparklePings; }
    static corvessa::MacroFrame frame (P& p) { return p.buildMacroFrame(); }

    // Puts every engine generator (noise, pings, random sources, pink filter)
    // into one known state, so that two processors render alike.
    static void seedGenerators (P& p, juce::uint32 seed)
    {
        p.noiseState = seed;
        p.pingState = seed ^ 0x5555u;
        p.randomSourceStates = {seed ^ 0x1111u, seed ^ 0x2222u, seed ^ 0x3333u};
        p.pinkState.fill (0.0f);
    }

    // The same, with the random sources also back at rest (their values and
    // targets 0), so that runs at different sample rates draw alike.
    static void restGenerators (P& p, juce::uint32 seed)
    {
        seedGenerators (p, seed);
        p.randomSourceValues.fill (0.0f);
        p.randomSourceTargets.fill (0.0f);
    }

    static float randomSourceValue (const P& p, size_t k) { return p.randomSourceValues[k]; }
    static float randomSourceTarget (const P& p, size_t k) { return p.randomSourceTargets[k]; }
    static float patchGain (const P& p) { return p.smoothedPatchGain; }
};
