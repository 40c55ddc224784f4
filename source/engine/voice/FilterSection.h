#pragma once

#include "Filters.h"
#include "PadVoice.h"
#include "engine/dsp/FilterKernels.h"
#include "engine/dsp/PitchKernels.h"
#include "engine/modulation/MacroFrame.h"
#include "engine/modulation/Modulation.h"

#include <array>
#include <cmath>

namespace corvessa
{

// Everything the filter section of a voice needs that is fixed for one render
// call: which engine and which stages run, the resonance ceiling of the filter
// model and the cutoff colour of the macros.
struct FilterSectionCall
{
    double sampleRate = 44100.0;
    bool saver = false;   // CPU Saver or Ultra Saver: one state-variable filter, no update block
    bool classic = false; // classic engine: ripple, then ladder or state-variable filter
    bool ladderModel = false;
    bool slope24 = false;           // classic state-variable filter: a second filter in a row
    bool bypass = false;            // filters off (the drive still shapes the signal)
    bool saverFilterOn = true;      // the savers' one filter runs: not bypassed, and low-pass
    int filter1Mode = 0;            // morph engine: 0 Off, 1 SVF, 2 Ladder, 3 Ripple
    int filter2Mode = 0;            // 0 Off, 1 LP12, 2 BP, 3 HP
    int filter3Mode = 0;            // 0 Off, 1 Clip, 2 Ladder Tone, 3 Allpass
    bool updateSetsFilterB = false; // the update block also tunes filterB

    int updateMask = 0;             // the update block runs on samples with (i & mask) == 0
    float resonanceCeiling = 2.35f; // 2.35 state-variable model, 1.65 ladder model
    float smoothing = 0.0065f;      // share of the way to the cutoff and resonance goals per update
    float cutoffColour = 1.0f;      // C: hue and mist open the filter, heat closes it
    double osc2HueShift = 1.0;      // oscillator 2 moves up to two semitones either way with hue

    float patchCutoff = 3200.0f;
    float patchResonance = 0.16f;
    int osc1Coarse = 0, osc2Coarse = 0;
    float osc1Fine = 0.0f, osc2Fine = 0.0f;
    float osc1Base = 0.0f, osc2Base = 0.0f;     // coarse + fine in semitones, worked out once per call
    const PitchKernels* pitchKernels = nullptr; // the copies' increments at the engine's level (null: the baseline)
    float fluxBase = 0.0f;
    bool breathe = false;

    // The same section for voices side by side (Full and Optimal): its stages
    // in order, and the cutoff and resonance factors of each ladder set's stage.
    FilterLanePlan lanePlan;
    float ladderCutoffScale[2] = {1.0f, 1.0f}, ladderResonanceScale[2] = {1.0f, 1.0f};
};

FilterSectionCall makeFilterSectionCall (const PresetData& patch, const MacroFrame& frame, int performanceMode,
                                         double sampleRate) noexcept;

// The update block's goals for the voice's cutoff (Hz, before the 20..20000
// range) and resonance (before the model's ceiling).
struct FilterTargets
{
    float cutoff = 0.0f;
    float resonance = 0.0f;
};

// The goals before their two powers: cutoff = front x (beforeKey x
// 2^keyExponent x brightness), resonance = 0.01 + resonanceScale x
// resonanceBase^0.78. The powers of several voices can so be taken side by side.
struct FilterTargetParts
{
    float front = 1.0f, beforeKey = 0.0f, keyExponent = 0.0f, brightness = 1.0f;
    float resonanceBase = 0.0f, resonanceScale = 0.0f;
};

FilterTargetParts computeFilterTargetParts (const PadVoice& voice, const FilterSectionCall& call,
                                            const VoiceModulation& vm, const SharedModulation& shared,
                                            double driftPhase) noexcept;

// The update block's last step: the smoothed cutoff and resonance moved
// towards the goals of `parts` and given to the voice's filters.
void finishFilterTargets (PadVoice& voice, const FilterSectionCall& call, const FilterTargetParts& parts) noexcept;

// driftPhase is the organic drift's angle of this sample (the breathe sway).
FilterTargets computeFilterTargets (const PadVoice& voice, const FilterSectionCall& call, const VoiceModulation& vm,
                                    const SharedModulation& shared, double driftPhase) noexcept;

// The update block of Full and Optimal: oscillator increments from the route
// pitch offsets, wobble and unison spread, then the smoothed cutoff and
// resonance moved 0.65 % of the way to their goals and given to the voice's
// state-variable filters (held below 0.49 of the sample rate).
// copies = the unison copies the oscillators run; without oscillatorsRun (no
// engine mode reads the pair) only the resting copies' steps are set. With
// targetsLater the filter goals' parts are left there and the smoothing waits
// (finishFilterTargets, or the side-by-side pass).
void runVoiceUpdateBlock (PadVoice& voice, const FilterSectionCall& call, const VoiceModulation& vm,
                          const SharedModulation& shared, double driftPhase, int copies, bool oscillatorsRun = true,
                          FilterTargetParts* targetsLater = nullptr) noexcept;

// Full and Optimal: the voice's signal x through drive, filters and
// post-saturation. updateDue tells whether this is an update-block sample
// (FILT2 is retuned then).
float processDrivenFilterSection (PadVoice& voice, float x, const FilterSectionCall& call, const VoiceModulation& vm,
                                  const SharedModulation& shared, bool updateDue) noexcept;

// A voice's filter section waiting for the side-by-side pass: its input and
// what it takes from the voice's modulation of this sample.
struct WaitingFilterSection
{
    float input = 0.0f;
    float drive = 0.0f; // 0..1
    // FILT2's cutoff, when retuned this sample, is this share of the smoothed
    // cutoff: the filter envelope's opening times the cutoff motion.
    float filter2Opening = 0.0f, filter2Motion = 1.0f;
    // The update block's filter goals, when it ran this sample and left them waiting.
    bool targetsWaiting = false;
    FilterTargetParts targets;
};

// Fills in what the section takes from the voice's modulation of this sample
// (the targets are left as they are).
void recordWaitingFilterSection (WaitingFilterSection& waiting, const PadVoice& voice, float x,
                                 const FilterSectionCall& call, const VoiceModulation& vm,
                                 const SharedModulation& shared, bool updateDue) noexcept;

// The rows a group of voices' filter sections run in. While the same voices
// wait in the same order, sample after sample, their filters' memory stays in
// the rows (owners[c] is the voice of column c); storeFilterSections puts it
// back into the voices.
struct FilterSectionGroup
{
    FilterLanes lanes;
    int dirty = filterLanesMax; // columns from here on hold zeros
    std::array<PadVoice*, filterLanesMax> owners{};
    int numOwners = 0;

    // Which of the voices' filters the loaded rows hold.
    struct Use
    {
        bool states = false, ladder = false;
        bool filter[2] = {false, false}, ladderSet[2] = {false, false};
        Use() = default;
        explicit Use (const FilterLanePlan& plan) noexcept;
    } use;
};

struct VoiceSampleParts;

// Full and Optimal: the filter sections waiting in parts[k] (those with
// filterWaiting set, of voices[k]) run side by side on `kernels`, each
// output going to its parts' x. Before the voices' filters are read or
// changed elsewhere, storeFilterSections must put their memory back.
void runWaitingFilterSections (const FilterKernels& kernels, FilterSectionGroup& group, PadVoice* const* voices,
                               VoiceSampleParts* parts, int count, const FilterSectionCall& call,
                               const SharedModulation& shared, bool updateDue) noexcept;

// The memory the rows hold back into the voices that still run (a voice
// freed meanwhile keeps its reset state); the rows are then empty.
void storeFilterSections (FilterSectionGroup& group) noexcept;

// The savers have no update block to smooth the voice filter, so a new cutoff
// or resonance of the patch reaches their filterA over a few milliseconds
// instead of in one sample: the cutoff glides in octaves, the resonance
// linearly, and both then stand exactly on the patch's values.
struct SaverFilterGlide
{
    float octaves = 0.0f, resonance = 0.0f; // heard now: log2 of the cutoff in Hz, and the resonance
    float goalOctaves = 0.0f, goalResonance = 0.0f;
    float goalCutoff = 0.0f; // the patch's cutoff in Hz, exactly as the filters will be given it
    bool gliding = false;

    // Stands on (cutoff, resonance) at once.
    void setAt (float cutoff, float q) noexcept;

    // Starts a glide to (cutoff, resonance) from what is heard now (after a
    // first setAt).
    void glideTo (float cutoff, float q) noexcept;

    bool hasGoal() const noexcept { return goalCutoff > 0.0f; }

    // One sample of the glide; true on the sample it arrives, which leaves
    // the heard values on the goal's exactly.
    bool step (float coefficient) noexcept;

    float cutoff() const noexcept { return gliding ? std::exp2 (octaves) : goalCutoff; }
};

// The voice's filter section in any mode. The savers run only filterA (or
// nothing when bypassed or not low-pass); that short path is inline at the caller.
inline float processFilterSection (PadVoice& voice, float x, const FilterSectionCall& call, const VoiceModulation& vm,
                                   const SharedModulation& shared, bool updateDue) noexcept
{
    if (call.saver)
        return call.saverFilterOn ? processStateVariable (voice.filterA, x) : x;

    return processDrivenFilterSection (voice, x, call, vm, shared, updateDue);
}

} // namespace corvessa
