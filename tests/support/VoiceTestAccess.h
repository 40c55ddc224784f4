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

    // The modulation state and the telemetry the editor reads.
    static auto& lfoPhases (P& p) { return p.lfoPhases; }
    static auto& envelopeTelemetry (P& p) { return p.envelopeTelemetry; }
    static auto& lfoPhaseTelemetry (P& p) { return p.lfoPhaseTelemetry; }
    static auto& randomSourceTelemetry (P& p) { return p.randomSourceTelemetry; }
};
