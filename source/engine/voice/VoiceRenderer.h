#pragma once

#include "FilterSection.h"
#include "VoiceChain.h"
#include "engine/dsp/FastMath.h"
#include "engine/modulation/MacroFrame.h"
#include "engine/modulation/Modulation.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

namespace corvessa
{

// Everything one render call works from: the mode, the frame, the
// modulation's per-call state and the per-call settings of the filter section
// and the voice chain. Built once at the start of the call.
struct VoiceRenderCall
{
    int mode = 1; // 0 Full, 1 Optimal, 2 CPU Saver, 3 Ultra Saver
    bool saver = false;
    int unisonCopies = 1;
    MacroFrame frame;
    ModulationCall modulation;
    FilterSectionCall filter;
    VoiceChainCall chain;

    // Voices begun side by side leave their filter sections waiting, to run
    // together in lanes (Full and Optimal, fast path).
    bool filterLater = false;
    // So do their layers' reads (see readWaitingLayers).
    bool layersLater = false;
    // And their tails' sines (see takeWaitingTailSines).
    bool tailsLater = false;
    // And, with the filter sections, their engines' sines and mix (see mixWaitingEngines).
    bool enginesLater = false;

    // Per-sample values every voice shares, worked out by the first voice that needs them.
    int wavetablePitchSample = -1;
    float wavetablePitch = 1.0f;
};

// Unison copies a mode runs: 1 in Ultra Saver, else the patch's count held to
// 16 (Full), 5 (Optimal) or 3 (CPU Saver).
int unisonCopiesForMode (int performanceMode, int patchUnison) noexcept;

//==============================================================================
// Sparkle pings: now and then, while voices sound, a short bright ping in the
// upper register, placed somewhere in the stereo field. More sparkle makes
// them more frequent, louder and longer.
struct SparklePing
{
    double phase = 0.0;     // radians
    double increment = 0.0; // radians per sample
    float peak = 0.0f;      // decaying peak the level follows
    float level = 0.0f;
    float output = 0.0f; // last output, one-pole smoothed
    float pan = 0.0f;    // -1..1
    int countdown = 0;   // samples to the next decision
};

struct StereoSample
{
    float left = 0.0f, right = 0.0f;
};

// The pings' per-sample steps and decays for one call: set at 48 kHz (the
// decays from the frame's sparkle and aura) and scaled for the rate.
struct SparklePingSteps
{
    float fade = 0.9f;        // a ringing ping dies away by this while nothing sounds
    float rise = 0.035f;      // the level's step towards the peak
    float peakKeep = 0.994f;  // the peak's decay
    float levelKeep = 0.992f; // the level's decay while the ping rings
    float tone = 0.18f;       // the one-pole that rounds the ping's tone
    float leak = 0.998f;      // the output's leak
};

SparklePingSteps makeSparklePingSteps (const MacroFrame& frame, double sampleRate) noexcept;

// One sample of the pings, their amount and colour from the call's frame
// (sparkle, sway, tide, mist, span, aura). The savers never ping. sounding:
// some voice is audible in this sample; driftScaled bends the ping's pitch with
// the organic drift. Draws come from `draws` (the shared ping generator).
StereoSample stepSparklePing (SparklePing& ping, juce::uint32& draws, const MacroFrame& frame,
                              const SparklePingSteps& steps, double sampleRate, bool saver, bool sounding,
                              float driftScaled) noexcept;

//==============================================================================
// Master stage: gain, soft clip, a guard against anything not finite, and a
// slew limit (Full and Optimal) that keeps a sudden chord from clicking.
struct MasterStageSettings
{
    float stereoLevel = 1.13f; // engine loudness trim from dive, aura and drive
    float modeFactor = 1.0f;   // the savers are quieter: 0.22 CPU Saver, 0.16 Ultra Saver
    float slewLimit = 0.14f;   // largest step per sample at 48 kHz: 0.22 classic engine, 0.14 morph engine
    bool slew = true;          // Full and Optimal
    bool softClip = true;
};

// rateRatio: 48 kHz samples per sample; the slew limit keeps its slope in time.
MasterStageSettings makeMasterStageSettings (const MacroFrame& frame, int performanceMode, bool softClip,
                                             double rateRatio) noexcept;

// Gentle saturation whose ceiling sits just below 0.9804.
inline float softClipSample (float x) noexcept
{
    return (EngineMath::reference ? std::tanh (1.02f * x) : fast::tanh (1.02f * x)) * 0.980392158f;
}

// A setting that switches the voices' sound at once (a filter type, an engine
// mode, the unison count, the performance mode) would make the
// output jump, and a filter stage that comes in starts from rest and rises
// within a few samples. After such a switch the master stage fades from the
// last output before it to the new sound over a few milliseconds.
struct SwitchFade
{
    bool pending = false;        // a switch happened: the fade starts on the next sample
    std::array<float, 2> held{}; // left and right output just before the switch
    float gain = 1.0f;           // share of the new sound, 1 = no fade running
};

// One output pair: the sum scaled by stereo level x gain, clipped, made
// finite and slew-limited against `previous` (which becomes the result). With
// `fade`, a running switch fade is applied before the slew limit and its gain
// rises by `fadeStep`.
StereoSample processMasterSample (StereoSample in, float gain, const MasterStageSettings& settings,
                                  std::array<float, 2>& previous, SwitchFade* fade = nullptr,
                                  float fadeStep = 1.0f) noexcept;

// Adds the pair to sample `index` of the channels: one channel gets the sum at
// -3 dB, two get left and right, any further channel half the sum.
void addOutputSample (float* const* channels, int numChannels, int index, StereoSample s) noexcept;

//==============================================================================
// The voices one call runs. No voice starts within a call (notes start between
// calls), so the voices running at its start are all that can run in it; one
// that stops on the way is skipped from then on. Kept in voice order, as the
// shared noise draws are. With readLater a sample's voices are begun, then
// their waiting aura and glow reads taken, then finished: `begun` and `parts`
// hold them in between. The engine keeps one, made with it, and each call
// starts it with no voices; the rest is overwritten before it is read.
struct RunningVoices
{
    static constexpr size_t maxVoices = 32;

    // Each part's filter section waits in the slot of the same index.
    RunningVoices() noexcept
    {
        for (size_t k = 0; k < maxVoices; ++k)
        {
            parts[k].filter = &waitingFilters[k];
            parts[k].engines = &engineLanes;
        }
    }

    std::array<PadVoice*, maxVoices> voices{};
    size_t count = 0;
    bool readLater = false;
    bool inLanes = false; // every layer's read waits in `lanes`
    std::array<PadVoice*, maxVoices> begun{};
    std::array<VoiceSampleParts, maxVoices> parts;
    std::array<WaitingFilterSection, maxVoices> waitingFilters;
    FilterSectionGroup filters;
    LayerLaneSet lanes{};      // the layers read side by side, a lane per begun voice
    EngineLanes engineLanes{}; // the engines mixed side by side, a lane per begun voice
};

} // namespace corvessa
