#pragma once

#include "processor/PluginProcessor.h"

// Reaches the processor's running-patch members and their hand-over to the
// audio thread.
struct PatchTestAccess
{
    using P = CorvessaAudioProcessor;
    static const P::PresetData& runningPatch (const P& p) { return p.currentPad; }
    // The running patch to set up a case by hand, between two syncs.
    static P::PresetData& patch (P& p) { return p.currentPad; }
    static int presetIndex (const P& p) { return p.currentPresetIndex; }
    static bool presetIsFactory (const P& p) { return p.currentPresetIsFactory; }
    static juce::int64 pendingSeed (const P& p) { return p.pendingSeed; }
    static bool resetPending (const P& p) { return p.patchResetPending.load(); }
    static void sync (P& p) { p.syncParametersToCurrentPad(); }
    // What the effects chain hears of the patch and the parameters this block.
    static corvessa::EffectFrame effectFrame (const P& p) { return p.buildEffectFrame (p.getPerformanceMode()); }
};
