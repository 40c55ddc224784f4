/*
 * Handles note-on, note-off and panic for the voice pool, and works out the voices' phase
 * increments. On a note-on it frees released voices that have faded below the mode's quiet tail,
 * then picks a voice within the mode's limits. It sums the modulation routes whose targets a
 * note-on reads and applies those sums. The order matters: the envelope records are stored before
 * PadVoice::start builds the envelopes from them. Velocity amounts and glide come after start has
 * set its own values. updateVoicePhaseDelta runs last, because start zeroes the increments.
 */
#include "engine/PadEngine.h"

#include "engine/EffectMath.h"
#include "engine/modulation/ModulationSources.h"
#include "engine/voice/Noise.h"
#include "engine/voice/Oscillators.h"

#include <cmath>

namespace
{
// These are limits for one performance mode. held is the number of held voices at which stealing
// begins, total caps the active voices, unison caps the copies given fixed start phases, and
// quietTail is the level below which a released voice is freed.
struct ModeLimits
{
    int held;
    int total;
    int unison;
    float quietTail;
};

// This table is indexed directly by getPerformanceMode(), one row per mode 0..3.
constexpr ModeLimits modeLimits[4] = {
    {16, 32, 16, 0.00045f},
    {8, 12, 5, 0.00045f},
    {5, 7, 3, 0.0035f},
    {3, 4, 1, 0.0035f},
};

// These are release-time ceilings in seconds, used only by the two saver modes.
struct ReleaseCaps
{
    float amp, filter, morph;
};

// Note-on route targets: what a route to them changes before the voice starts.
enum NoteOnTarget
{
    // The values are matrix target indices. isNoteOnTarget hard-codes the same three ranges
    // (20..22, 25..34, 37..40), so the two must change together.
    unisonPhaseWidthTarget = 20,
    glideTimeTarget = 21,
    voiceVariationTarget = 22,
    ampAttackTarget = 25,
    ampDecayTarget = 26,
    ampSustainTarget = 27,
    ampReleaseTarget = 28,
    velocityToAmpTarget = 29,
    filterAttackTarget = 30,
    filterDecayTarget = 31,
    filterSustainTarget = 32,
    filterReleaseTarget = 33,
    velocityToFilterTarget = 34,
    morphAttackTarget = 37,
    morphDecayTarget = 38,
    morphSustainTarget = 39,
    morphReleaseTarget = 40
};

bool isNoteOnTarget (int target) noexcept
{
    return (target >= 20 && target <= 22) || (target >= 25 && target <= 34) || (target >= 37 && target <= 40);
}

float timeScaled (float time, float m, float lo, float hi) noexcept
{
    return juce::jlimit (lo, hi, time * std::pow (2.0f, 1.35f * m));
}

// A full route moves the level by 0.35. For example, a sustain of 0.8 with m = 1 gives 1.15, which
// is held to 1.
float offsetClamped (float value, float m) noexcept { return juce::jlimit (0.0f, 1.0f, value + 0.35f * m); }
} // namespace

namespace
{
using corvessa::PadVoice;
using corvessa::PresetData;
using Voices = std::array<PadVoice, corvessa::PadEngine::numVoices>;

// Frees the released voices that have faded below the mode's quiet tail.
void dropQuietTails (Voices& voices, const ModeLimits& limits)
{
    // A voice counts as released once note-off arrives or its gate drops. Freeing it here lets
    // chooseVoiceForNote count it as free.
    for (auto& voice : voices)
        if (voice.active && (voice.releasing || !voice.gate) && std::abs (voice.level) < limits.quietTail)
            voice.reset();
}

// The voice a new note takes within the mode's limits, or -1 for none: the
// quietest released voice once the held ones fill their share (else the
// quietest held one), a free voice while the total allows, else the quietest
// released voice.
int chooseVoiceForNote (const Voices& voices, const ModeLimits& limits)
{
    // Ties keep the lower index, because only a strictly quieter level replaces a candidate.
    int freeVoice = -1, releasingCandidate = -1, heldCandidate = -1;
    int total = 0, held = 0;

    for (int i = 0; i < (int) voices.size(); ++i)
    {
        const auto& voice = voices[(size_t) i];

        if (!voice.active)
        {
            if (freeVoice < 0)
                freeVoice = i;
            continue;
        }

        ++total;
        const auto level = std::abs (voice.level);

        if (voice.releasing || !voice.gate)
        {
            if (releasingCandidate < 0 || level < std::abs (voices[(size_t) releasingCandidate].level))
                releasingCandidate = i;
        }
        else
        {
            ++held;
            if (heldCandidate < 0 || level < std::abs (voices[(size_t) heldCandidate].level))
                heldCandidate = i;
        }
    }

    // With limits {8, 12}, eight held voices make the new note steal the quietest released voice,
    // or the quietest held one if none is releasing, even when free voices exist. Below that, a
    // free voice is used while fewer than 12 are active; otherwise the note gets the quietest
    // released voice or none.
    if (held >= limits.held)
        return releasingCandidate >= 0 ? releasingCandidate : heldCandidate;
    if (total < limits.total && freeVoice >= 0)
        return freeVoice;
    return releasingCandidate;
}

// Source values as the note-on routes see them.
std::array<float, corvessa::numMatrixSources>
noteOnSourceValues (const PresetData& patch, const corvessa::MacroFrame& frame, const std::array<double, 3>& lfoPhases,
                    const std::array<float, 3>& randomSourceValues, double driftPhase, int key, float velocity)
{
    // Slots not written here stay 0. Slot 0 is never read, since routes from source 0 are skipped.
    std::array<float, corvessa::numMatrixSources> source{};
    const int lfoShapes[3] = {patch.lfo1Shape, patch.lfo2Shape, patch.lfo3Shape};
    const float rndBiases[3] = {patch.rnd1Bias, patch.rnd2Bias, patch.rnd3Bias};

    for (size_t k = 0; k < 3; ++k)
    {
        source[1 + k] = corvessa::lfoShapeAt (lfoShapes[k], lfoPhases[k]);
        source[4 + k] = corvessa::randomSourceWithBias (randomSourceValues[k], rndBiases[k]);
    }

    source[12] = velocity;
    // Key 60 gives 0, key 108 gives 1, and key 0 gives -1.25, which is held to -1.
    source[13] = juce::jlimit (-1.0f, 1.0f, (float) (key - 60) / 48.0f);
    // This maps the key across the whole MIDI range, from -1 at key 0 to 1 at key 127.
    source[14] = juce::jlimit (-1.0f, 1.0f, (float) key / 127.0f * 2.0f - 1.0f);
    source[15] = (float) std::sin (driftPhase);

    const float macros[11] = {frame.flux, frame.tide, frame.hue,  frame.sway,    frame.dive, frame.span,
                              frame.aura, frame.mist, frame.heat, frame.sparkle, frame.glow};
    // The macros at 0..1 become bipolar values in slots 17..27.
    for (size_t i = 0; i < 11; ++i)
        source[17 + i] = 2.0f * macros[i] - 1.0f;

    return source;
}

// The routes' sums on the targets a note-on reads.
std::array<float, corvessa::numMatrixTargets>
sumNoteOnRoutes (const PresetData& patch, const std::array<float, corvessa::numMatrixSources>& source)
{
    std::array<float, corvessa::numMatrixTargets> sums{};

    for (int r = 0; r < corvessa::numMatrixRoutes; ++r)
    {
        const auto amount = juce::jlimit (-1.0f, 1.0f, patch.matrixAmount[(size_t) r]);
        const auto src = patch.matrixSource[(size_t) r];
        // A target index past the table is pulled down to the last target rather than skipped.
        const auto target = juce::jmin (patch.matrixTarget[(size_t) r], corvessa::numMatrixTargets - 1);

        if (std::abs (amount) <= 0.0001f || src <= 0 || target <= 0)
            continue;

        // Routes sharing a target add together; the caller clamps the sum, not each route.
        if (isNoteOnTarget (target))
            sums[(size_t) target] += amount * source[(size_t) corvessa::clampMatrixSource (src)];
    }

    return sums;
}

// The three envelopes' settings as the routes move them, their releases capped
// in the saver modes.
template <typename RouteSum> void setNoteEnvelopes (PadVoice& voice, const PresetData& patch, RouteSum&& m, int mode)
{
    juce::ADSR::Parameters amp{timeScaled (patch.attack, m (ampAttackTarget), 0.001f, 12.0f),
                               timeScaled (patch.decay, m (ampDecayTarget), 0.001f, 24.0f),
                               offsetClamped (patch.sustain, m (ampSustainTarget)),
                               timeScaled (patch.release, m (ampReleaseTarget), 0.001f, 30.0f)};
    juce::ADSR::Parameters filter{timeScaled (patch.env2Attack, m (filterAttackTarget), 0.001f, 24.0f),
                                  timeScaled (patch.env2Decay, m (filterDecayTarget), 0.001f, 24.0f),
                                  offsetClamped (patch.env2Sustain, m (filterSustainTarget)),
                                  timeScaled (patch.env2Release, m (filterReleaseTarget), 0.001f, 30.0f)};
    juce::ADSR::Parameters morph{timeScaled (patch.env3Attack, m (morphAttackTarget), 0.02f, 24.0f),
                                 timeScaled (patch.env3Decay, m (morphDecayTarget), 0.03f, 24.0f),
                                 offsetClamped (patch.env3Sustain, m (morphSustainTarget)),
                                 timeScaled (patch.env3Release, m (morphReleaseTarget), 0.08f, 30.0f)};

    // In the saver modes a patch release of 4 s, for example, is cut to 1.1 s in CPU Saver and to
    // 0.55 s in Ultra Saver.
    if (mode == corvessa::performanceCpuSaver || mode == corvessa::performanceUltraSaver)
    {
        const auto caps =
            mode == corvessa::performanceCpuSaver ? ReleaseCaps{1.1f, 0.8f, 1.0f} : ReleaseCaps{0.55f, 0.42f, 0.5f};
        amp.release = juce::jmin (amp.release, caps.amp);
        filter.release = juce::jmin (filter.release, caps.filter);
        morph.release = juce::jmin (morph.release, caps.morph);
    }

    // The records are stored before PadVoice::start, which builds the envelopes from them.
    voice.ampParameters = amp;
    voice.filterParameters = filter;
    voice.morphParameters = morph;
}

// Without random start phases the copies start spread evenly across the
// phase width (oscillator 2 a little wider).
void setFixedStartPhases (PadVoice& voice, int copies, double width)
{
    for (int j = 0; j < copies; ++j)
    {
        // For 5 copies at width 0.5, the phases run from -π/2 to π/2 in steps of π/4. Negative
        // phases are wrapped when the phases advance.
        const auto phase = copies == 1 ? 0.0 : ((double) j / (double) (copies - 1) - 0.5) * corvessa::twoPi * width;
        voice.oscPhases1[(size_t) j] = phase;
        voice.oscPhases2[(size_t) j] = 1.37 * phase;
    }
}
} // namespace

void corvessa::PadEngine::startPadVoice (int key, float velocity)
{
    key = juce::jlimit (0, numMidiKeys - 1, key);
    velocity = juce::jlimit (0.0f, 1.0f, velocity);

    const auto mode = getPerformanceMode();
    const auto& limits = modeLimits[mode];

    // Tails are freed before the choice so that their voices count as free.
    dropQuietTails (voices, limits);

    const auto chosen = chooseVoiceForNote (voices, limits);
    // When no voice qualifies, the note is dropped.
    if (chosen < 0)
        return;

    auto& voice = voices[(size_t) chosen];
    // These are read before start, which sets active and clears lastOutput.
    const auto wasActive = voice.active;
    const auto previousOutput = voice.lastOutput;

    const auto frame = buildMacroFrame();
    const auto source =
        noteOnSourceValues (currentPad, frame, lfoPhases, randomSourceValues, driftPhase, key, velocity);
    const auto sums = sumNoteOnRoutes (currentPad, source);

    // Each target's summed routes are held to -1..1 before use.
    auto m = [&sums] (int target) { return juce::jlimit (-1.0f, 1.0f, sums[(size_t) target]); };

    setNoteEnvelopes (voice, currentPad, m, mode);

    // start reads its glide and variation from this modulated copy, not from the patch itself.
    auto patch = currentPad;
    patch.unisonPhaseWidth = offsetClamped (currentPad.unisonPhaseWidth, m (unisonPhaseWidthTarget));
    patch.voiceVariation = offsetClamped (currentPad.voiceVariation, m (voiceVariationTarget));
    // A full route adds 0.6 s of glide.
    patch.glideTime = juce::jlimit (0.0f, 2.0f, currentPad.glideTime + 0.6f * m (glideTimeTarget));

    const auto glideFrom = lastNoteFrequency;
    voice.start (key, velocity, currentSampleRate, engineRandom, patch);

    voice.velocityToAmp = offsetClamped (currentPad.velocityToAmp, m (velocityToAmpTarget));
    voice.velocityToFilter = offsetClamped (currentPad.velocityToFilter, m (velocityToFilterTarget));
    voice.glideTime = patch.glideTime;

    // The glide starts from the previous note, while targetFrequency keeps this note's pitch.
    if (voice.glideTime > 0.0001f && glideFrom > 0.0)
        voice.currentFrequency = glideFrom;

    lastNoteFrequency = voice.targetFrequency;

    // What the stolen voice was playing goes on from its last sample and dies
    // away within a millisecond: carried in full, as a loud voice's output
    // cut short to a small carry would still jump.
    if (wasActive)
        voice.stealCarry = juce::jlimit (-1.0f, 1.0f, previousOutput);

    // These replace start's defaults, so the pulse width, cutoff and resonance begin at the
    // patch's values instead of sweeping from 0.5, 2000 Hz and 0.7.
    voice.pulseWidth = currentPad.pulseWidth;
    voice.smoothedCutoff = currentPad.cutoff;
    voice.smoothedResonance = currentPad.resonance;

    // With random start phases enabled, the random phases start drew are kept.
    if (!currentPad.unisonRandomPhaseEnabled)
        setFixedStartPhases (voice, juce::jlimit (1, limits.unison, currentPad.unisonVoices),
                             (double) patch.unisonPhaseWidth);

    // This must follow start, which zeroes the increments. It uses currentFrequency, so a gliding
    // note begins at its glide origin.
    updateVoicePhaseDelta (voice);
}

void corvessa::PadEngine::releasePadVoice (int key)
{
    // Every active voice on the key is released, including ones already releasing; release() keeps
    // their release clock.
    for (auto& voice : voices)
        if (voice.active && voice.note == key)
            voice.release();
}

void corvessa::PadEngine::panicPadVoices()
{
    resetNoteState();

    for (auto& voice : voices)
        voice.reset();

    lfoPhases.fill (0.0);
    lfoOutputs.fill (0.0f);
    driftPhase = 0.0;
    sparklePings = {};
    slewState.fill (0.0f);
    switchFade = {};

    reseedNoiseGenerators();

    smoothedPatchGain = currentPad.gain;
    glidedEngineMixes.fill (-1.0f);
    glidedDriveAmount = -1.0f;
    routeAmountsFresh = true;
    // This falls back to the patch's copy count, held to 1..16.
    effectiveUnisonCount = juce::jlimit (1, 16, currentPad.unisonVoices);
    engineRamp = 1.0f;
}

void corvessa::PadEngine::updateVoicePhaseDelta (PadVoice& voice)
{
    // When effectiveUnisonCount is below 1, the patch's count is used instead.
    const auto n = juce::jlimit (1, PadVoice::maxUnison,
                                 effectiveUnisonCount >= 1 ? effectiveUnisonCount : currentPad.unisonVoices);

    // Oscillator 2's pitch is set relative to oscillator 1's coarse tuning. For example, coarse 7
    // against 0 with no fine tuning gives 2^(7/12) ≈ 1.498.
    const auto ratio2 =
        std::pow (2.0, ((double) currentPad.osc2Fine / 100.0 + currentPad.osc2Coarse - currentPad.osc1Coarse) / 12.0);
    const float base = (float) currentPad.osc1Coarse + currentPad.osc1Fine / 100.0f + voice.detuneCents / 100.0f;
    const auto spread = (double) currentPad.unisonSpread;
    const auto f = voice.currentFrequency;
    const auto k = corvessa::twoPi / currentSampleRate;

    for (int j = 0; j < PadVoice::maxUnison; ++j)
    {
        double increment = 0.0;

        if (j < n)
        {
            if (n == 1)
            {
                // For example, 440 Hz with base 0 at 48 kHz gives 2π × 440 / 48000 ≈ 0.0576
                // radians per sample.
                increment = f * std::pow (2.0, (double) base / 12.0) * k;
            }
            else
            {
                // x runs from -1 to 1 across the copies. With 3 copies and a spread of 20 cents,
                // they sit at base -0.2, +0 and +0.2 semitones.
                const auto x = 2.0 * j / (double) (n - 1) - 1.0;
                const auto semitones = (float) (x * spread / 100.0) + base;
                increment = f * std::pow (2.0, (double) semitones / 12.0) * k;
            }
        }

        // Copies past n get a zero step, so they stand still.
        voice.phaseIncrements1[(size_t) j] = increment;
        voice.phaseIncrements2[(size_t) j] = increment * ratio2;
    }
}
