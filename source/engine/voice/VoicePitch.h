#pragma once

#include "PadVoice.h"
#include "engine/dsp/PitchKernels.h"

namespace corvessa
{

// Glide: every sample the present pitch moves a fixed share of the way to the
// note's pitch. The share is 1 / (glide time x sample rate), so the pitch
// covers about two thirds of the way in the glide time; glide times of 0.1 ms
// or less jump at once, and times above 2 s count as 2 s.
double glideCoefficient (float glideTime, double sampleRate) noexcept;

// One glide step of `voice` towards its target frequency. Returns true when
// the frequency moved (the caller then refreshes the oscillator increments).
// Within a millionth of the target (a small fraction of a cent) it lands on
// the target exactly, so a finished glide stops costing work.
bool stepGlide (PadVoice& voice, double sampleRate) noexcept;

// Every copy's increment scaled by `ratio` (the glide's step of the frequency),
// so that between two runs of the update block a gliding voice keeps the
// pitch offsets, hue shift and spread that the last run gave it.
void scaleVoiceIncrements (PadVoice& voice, double ratio) noexcept;

// The pitch part of the update block: the oscillator increments of copies
// 0..copies-1 from the present frequency. osc1Semitones is the oscillator-1
// pitch (coarse, fine, route offset, detune and wobble), osc2Ratio the frequency
// ratio of oscillator 2 to oscillator 1 (with the hue shift) and spreadCents the
// unison spread; copy j of n sits at (2j / (n - 1) - 1) spread / 1200 semitones
// around the pitch. Copies from `copies` on keep their increments.
// pitchPower: 2^(osc1Semitones / 12) when the caller has it already (0: worked
// out here).
// kernels: the level to take the copies at (null: the baseline).
void updateVoiceIncrements (PadVoice& voice, int copies, float osc1Semitones, double osc2Ratio, float spreadCents,
                            double sampleRate, double pitchPower = 0.0, const PitchKernels* kernels = nullptr) noexcept;

// The pitch part of the update block while the oscillator pair rests (no
// engine mode reads it): the steps an unspread copy of each oscillator takes
// per sample from now on, in place of every copy's increment. A new spread or
// copy count first moves the copies on by what they have summed so far.
// pitchPower as for updateVoiceIncrements.
void setRestingOscillatorSteps (PadVoice& voice, int copies, float osc1Semitones, double osc2Ratio, float spreadCents,
                                double sampleRate, double pitchPower = 0.0) noexcept;

// Moves resting copies on by their summed steps, each copy at its place in the
// spread: copy j of n takes 2^((2j / (n - 1) - 1) spread / 14400) of them.
void moveRestingCopiesOn (PadVoice& voice) noexcept;

} // namespace corvessa
