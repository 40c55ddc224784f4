#pragma once

// The layers' per-voice steps, defined here so that the voice chain's begin
// pass takes them in line: each runs once per voice and sample, and a call
// with the voice's values passed by reference costs about as much as the
// step itself. MorphLayers.cpp builds its one-by-one renderers on the same
// steps.

#include "MorphLayers.h"
#include "Oscillators.h"
#include "PartialFade.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/LayerKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace corvessa
{
namespace layerSteps
{
constexpr int maxHarmonicPartials = 10;

inline float clamp01 (float value) noexcept { return std::clamp (value, 0.0f, 1.0f); }
// The fractional part with the sign of x, as std::fmod (x, 1.0) gives it (exact).
inline double wrapUnit (double x) noexcept { return x - std::trunc (x); }
// One step of the voice's xorshift state and its value in -1..1.
inline float drawVoiceNoise (std::uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float> (state & 0xFFFFFFu) / 8388607.5f - 1.0f;
}
// Radians per sample of a frequency in Hz, for the voice's sample rate.
inline double radiansPerSample (double hertz, const MorphLayerVoice& voice) noexcept
{
    return hertz * (voice.radiansPerHz > 0.0 ? voice.radiansPerHz : twoPi / voice.sampleRate);
}

// The first angles and the steps of the harmonic read's two sine series: the
// partials' (start, step) and their motions' (start, step).
inline void harmonicSeriesAngles (float x, double phase, double auraMotion, float randomPhaseOffset, float variationC,
                                  double (&angles)[4]) noexcept
{
    const double partialStep = 0.04 * x + phase, motionStep = 0.73 + 0.05 * auraMotion;
    angles[0] = partialStep + (0.18 * x + 0.6 * variationC);
    angles[1] = partialStep;
    angles[2] = motionStep + (0.25 * auraMotion + 1.2 * randomPhaseOffset);
    angles[3] = motionStep;
}

inline void harmonicSeriesAngles (const HarmonicStep& step, double (&angles)[4]) noexcept
{
    harmonicSeriesAngles (step.x, step.phase, step.auraMotion, step.randomPhaseOffset, step.variationC, angles);
}

// How far either side of the harmonic phase the blend's two sines are read.
inline double harmonicBlendShift (float x, const MorphLayerSettings& s, const MorphLayerVoice& voice) noexcept
{
    return 0.18 * x + 0.12 * voice.slowDrift * s.slowDriftAmount;
}

// Whether lane k keeps the settings `s` already (by their generation); if
// not, the lane takes their generation and the caller writes them.
template <size_t lanes>
inline bool keepsSettings (std::array<unsigned, lanes>& generation, size_t k, const MorphLayerSettings& s) noexcept
{
    if (s.generation != 0 && generation[k] == s.generation)
        return true;
    generation[k] = s.generation;
    return false;
}

CORVESSA_FAST_INLINE CoreStep makeCoreStep (const MorphLayerSettings& s, const MorphLayerVoice& voice,
                                            double& wavetablePhase, double auraMotion) noexcept
{
    CoreStep step;
    if (s.frame.classic)
        return step;
    const float amount = s.coreAmount;
    if (amount <= morphLayerThreshold)
        return step;

    const float x = voice.driftScaled;
    const double drift = 1.0 + 0.02 * x + s.slowDriftScale * voice.slowDrift;
    step.silent = false;
    step.phase = advancePhase (wavetablePhase, radiansPerSample (s.corePitch * voice.currentFrequency, voice) * drift);
    step.sweepAngle = s.coreSweepRate * auraMotion + 1.5 * voice.randomPhaseOffset;
    step.position = s.corePosition;
    step.x = x;
    step.thicken = s.coreThicken;
    if (step.thicken > morphLayerThreshold)
        step.offset = radiansPerSample (s.coreSpread * voice.currentFrequency, voice);
    step.amount = amount;
    step.level = s.coreLevel;
    return step;
}

CORVESSA_FAST_INLINE HarmonicStep makeHarmonicStep (const MorphLayerSettings& s, const MorphLayerVoice& voice,
                                                    double& harmonicPhase, double auraMotion) noexcept
{
    HarmonicStep step;
    if (s.frame.classic)
        return step;
    const float amount = s.harmonicAmount;
    if (amount <= morphLayerThreshold)
        return step;

    const float x = voice.driftScaled;
    const double base = s.harmonicPitch * voice.currentFrequency;
    const double drift = 1.0 + 0.018 * x + s.slowDriftScale * voice.slowDrift;
    const double increment = radiansPerSample (base, voice) * drift;
    step.phase = advancePhase (harmonicPhase, increment);

    // Fewer partials for high notes, but always at least two.
    int partials = static_cast<int> (0.48 * voice.sampleRate / std::max (base, 30.0));
    if (partials < 3)
        partials = 2;
    partials = std::min (partials, maxHarmonicPartials);
    step.partials = partials;

    // The partials that reach half the sample rate fade out (the weights'
    // total stays, so the layer only loses what would alias).
    const double cycles = increment * (1.0 / twoPi);
    float fundamentalKeep = 1.0f;
    step.weights = s.harmonicWeights;
    if (!partialsClearOfFade (partials * cycles))
    {
        fundamentalKeep = partialKeep (cycles);
        for (int i = 1; i <= partials; ++i)
            step.weights[static_cast<size_t> (i)] =
                s.harmonicWeights[static_cast<size_t> (i)] * partialKeep (i * cycles);
    }

    step.total = s.harmonicTotals[static_cast<size_t> (partials)];
    if (step.total <= 0.0001f)
        return step;

    step.silent = false;
    step.x = x;
    step.auraMotion = auraMotion;
    step.randomPhaseOffset = voice.randomPhaseOffset;
    step.variationC = voice.variationC;
    step.motionDepth = s.harmonicMotionDepth;
    step.blend = s.harmonicBlend;
    step.shift = harmonicBlendShift (x, s, voice);
    step.depth = 0.14f * fundamentalKeep;
    step.amount = amount;
    step.level = s.harmonicLevel;
    step.follow = s.harmonicFollower * voice.auraFollower + 0.2f;
    return step;
}

// The grain clock moves on; at its half grain B takes a new start and bank
// position from the voice's noise, and at its wrap grain A takes over grain B's.
CORVESSA_FAST_INLINE void moveGrains (const MorphLayerSettings& s, const MorphLayerVoice& voice, double& grainClock,
                                      float& grainStartA, float& grainStartB, float& grainPositionA,
                                      float& grainPositionB, std::uint32_t& noiseSeed) noexcept
{
    const auto& frame = s.frame;
    const double before = grainClock;
    grainClock += s.sampleRate == voice.sampleRate ? s.granularStep : s.granularRate / voice.sampleRate;

    // Each grain changes its start and bank position only where its own window
    // is silent, so a new grain never steps the output: grain B (window zero at
    // the clock's half) takes new ones there, and at the clock's wrap (window A
    // zero) grain A takes over the ones grain B has been playing.
    if (before < 0.5 && grainClock >= 0.5)
    {
        const float startDraw = drawVoiceNoise (noiseSeed);
        const float positionDraw = drawVoiceNoise (noiseSeed);
        grainStartB = 0.5f * startDraw + 0.5f;
        grainPositionB = clamp01 (0.58f * frame.flux + 0.16f * frame.hue + 0.12f * frame.mist + 0.22f * positionDraw);
    }
    if (grainClock >= 1.0)
    {
        grainClock -= std::floor (grainClock);
        grainStartA = grainStartB;
        grainPositionA = grainPositionB;
    }
}

CORVESSA_FAST_INLINE GranularStep makeGranularStep (const MorphLayerSettings& s, const MorphLayerVoice& voice,
                                                    double& grainClock, float& grainStartA, float& grainStartB,
                                                    float& grainPositionA, float& grainPositionB,
                                                    std::uint32_t& noiseSeed) noexcept
{
    GranularStep step;
    const auto& frame = s.frame;
    if (frame.classic)
        return step;
    const float amount = s.granularAmount;
    if (amount <= morphLayerThreshold)
        return step;

    moveGrains (s, voice, grainClock, grainStartA, grainStartB, grainPositionA, grainPositionB, noiseSeed);

    const double t = grainClock;
    const double size = s.granularSize;
    const double offset = 0.08 * voice.driftScaled + 0.1 * voice.slowDrift * s.slowDriftAmount;

    step.silent = false;
    step.clock = t;
    step.startA = grainStartA;
    step.startB = grainStartB;
    step.offset = offset;
    step.size = size;
    step.tB = wrapUnit (t + 0.5);
    step.uA = wrapUnit (t * size + grainStartA + offset + 1.0);
    step.uB = wrapUnit (step.tB * size + grainStartB - offset + 1.0);
    step.positionA = grainPositionA;
    step.positionB = grainPositionB;
    step.smear = s.granularSmear;
    step.smearStep = s.granularSmearStep;
    step.amount = amount;
    step.level = s.granularLevel;
    step.follow = s.granularFollower * voice.brightnessFollower + 0.16f;
    return step;
}

// The texture's filters and phase move on; returns where its swell's sine is read.
CORVESSA_FAST_INLINE double stepTexture (const MorphLayerSettings& s, const MorphLayerVoice& voice, float& slowLowPass,
                                         float& bandLowPass, double& texturePhase, std::uint32_t& noiseSeed) noexcept
{
    // A very slow low-pass and a faster band of what it leaves behind.
    const float noise = drawVoiceNoise (noiseSeed) * s.noiseGain;
    slowLowPass += (noise - slowLowPass) * s.textureSlow;
    bandLowPass += (noise - slowLowPass - bandLowPass) * s.textureBand;

    const double phase =
        advancePhase (texturePhase, radiansPerSample (s.textureRate + 0.08 * voice.driftScaled, voice));
    return 2.4 * voice.randomPhaseOffset + phase;
}

// The air's filters move on; returns where its motion's sine is read.
CORVESSA_FAST_INLINE double stepAir (const MorphLayerSettings& s, const MorphLayerVoice& voice, float& firstLowPass,
                                     float& secondLowPass, double textureMotion, std::uint32_t& noiseSeed) noexcept
{
    const float noise = drawVoiceNoise (noiseSeed) * s.noiseGain;
    firstLowPass += (noise - firstLowPass) * s.airFirst;
    secondLowPass += (s.airMix * firstLowPass - secondLowPass) * s.airSecond;
    return 1.3 * voice.driftScaled + s.airMotionRate * textureMotion + 3.1 * voice.randomPhaseOffset;
}

CORVESSA_FAST_INLINE GlowStep makeGlowStep (const MorphLayerSettings& s, const MorphLayerVoice& voice,
                                            double& glowPhase, double auraMotion) noexcept
{
    GlowStep step;
    const auto& frame = s.frame;
    const float amount = s.glowAmount;
    if (amount <= morphLayerThreshold)
        return step;

    step.silent = false;
    const double increment = radiansPerSample (voice.currentFrequency, voice);
    step.p = static_cast<float> (advancePhase (glowPhase, increment));
    step.wanderAngle = s.glowWanderRate * auraMotion + 1.7 * voice.randomPhaseOffset;
    step.wanderDepth = s.glowWanderDepth;
    step.drift = std::clamp (s.glowDriftScale * voice.slowDrift + 0.85f * voice.driftScaled, -1.0f, 1.0f);
    step.tilt = clamp01 (s.glowTilt + 0.08f * step.drift);

    // Mostly the second and third partials: a glow an octave and a twelfth above the note.
    step.w1 = s.glowFundamental;
    step.w2 = 0.24f - 0.06f * step.tilt + 0.04f * frame.flux;
    step.third = s.glowThird;
    step.w5 = s.glowFifth + 0.06f * step.tilt;
    step.w7 = s.glowSeventh;

    // High notes lose the partials that reach half the sample rate (the
    // seventh from about 3.4 kHz at 48 kHz).
    const double cycles = increment * (1.0 / twoPi);
    if (!partialsClearOfFade (7.0 * cycles))
    {
        step.w1 *= partialKeep (cycles);
        step.w2 *= partialKeep (2.0 * cycles);
        step.thirdKeep = partialKeep (3.0 * cycles);
        step.w5 *= partialKeep (5.0 * cycles);
        step.w7 *= partialKeep (7.0 * cycles);
    }
    step.amount = amount;
    step.follow = s.glowFollower * voice.auraFollower + 0.1f;
    step.glow = frame.glow;
    return step;
}

// The air texture's filters move on; returns where its motion's sine is read.
CORVESSA_FAST_INLINE double stepAirTexture (const MorphLayerSettings& s, const MorphLayerVoice& voice,
                                            float& firstLowPass, float& secondLowPass, double textureMotion,
                                            std::uint32_t& noiseSeed) noexcept
{
    const float noise = drawVoiceNoise (noiseSeed) * s.noiseGain;
    firstLowPass += (noise - firstLowPass) * s.airTextureFirst;
    secondLowPass += (firstLowPass - secondLowPass) * s.airTextureSecond;
    return 5.0 * voice.driftScaled + 0.47 * textureMotion + 2.1 * voice.randomPhaseOffset;
}

} // namespace layerSteps

// The steps written into lane `lane` of the lanes the layer kernels read
// (LayerKernels.h), for the reads of many voices at once; a silent step reads
// 0 there. The lanes' per-sample summaries (the most partials, whether some
// voice thickens or smears) grow with each step until the reader clears them.

// The core's settings into lane k, unless it keeps them already; a silent
// core takes zero amount and thickening.
CORVESSA_FAST_INLINE void putCoreSettings (CoreLanes& lanes, size_t k, const MorphLayerSettings& s,
                                           const MorphLayerVoice& voice) noexcept
{
    if (layerSteps::keepsSettings (lanes.generation, k, s))
        return;
    const auto on = !s.frame.classic && s.coreAmount > morphLayerThreshold;
    lanes.sweepRate[k] = s.coreSweepRate;
    lanes.spread[k] = s.coreSpread;
    lanes.radiansPerHz[k] = layerSteps::radiansPerSample (1.0, voice);
    lanes.position[k] = s.corePosition;
    lanes.thicken[k] = on ? s.coreThicken : 0.0f;
    lanes.amount[k] = on ? s.coreAmount : 0.0f;
    lanes.level[k] = s.coreLevel;
}

// The core of one voice into lane `lane`: its phase (the voice's wavetable
// phase, which the engines move on too) moves on here, the rest of its step
// is worked out in the lanes from what putLayerVoice gives of the voice.
CORVESSA_FAST_INLINE void stepMorphWavetableCoreInto (CoreLanes& lanes, int lane, const MorphLayerSettings& s,
                                                      const MorphLayerVoice& voice, double& wavetablePhase) noexcept
{
    const auto k = static_cast<size_t> (lane);
    putCoreSettings (lanes, k, s, voice);
    if (s.frame.classic || s.coreAmount <= morphLayerThreshold)
        return;
    const double drift = 1.0 + 0.02 * voice.driftScaled + s.slowDriftScale * voice.slowDrift;
    lanes.phase[k] = advancePhase (wavetablePhase,
                                   layerSteps::radiansPerSample (s.corePitch * voice.currentFrequency, voice) * drift);
}

// The harmonic layer's settings into lane `lane`, unless it keeps them
// already; a silent layer takes zero amount and radians per Hz (its phase
// stands still). Its phase moves on in the lanes (stepHarmonic), which count
// its partials, fade those at the top and total their weights (each a chain
// of a division and branches, cheaper for all voices at once), from what
// putLayerVoice gives of the voice.
CORVESSA_FAST_INLINE void putHarmonicSettings (HarmonicLanes& lanes, int lane, const MorphLayerSettings& s,
                                               const MorphLayerVoice& voice) noexcept
{
    const auto k = static_cast<size_t> (lane);
    if (layerSteps::keepsSettings (lanes.generation, k, s))
        return;

    const auto on = !s.frame.classic && s.harmonicAmount > morphLayerThreshold;
    for (size_t i = 0; i < HarmonicLanes::maxPartials; ++i)
        lanes.weights[i][k] = s.harmonicWeights[i + 1];
    lanes.motionDepth[k] = s.harmonicMotionDepth;
    lanes.blend[k] = s.harmonicBlend;
    lanes.level[k] = s.harmonicLevel;
    lanes.amount[k] = on ? s.harmonicAmount : 0.0f;
    lanes.follower[k] = s.harmonicFollower;
    lanes.pitchFactor[k] = s.harmonicPitch;
    lanes.slowDriftScale[k] = s.slowDriftScale;
    lanes.slowDriftAmount[k] = s.slowDriftAmount;
    lanes.radiansPerHz[k] = on ? layerSteps::radiansPerSample (1.0, voice) : 0.0;
    lanes.partialsLimit[k] = 0.48 * voice.sampleRate;
}

// What the core, harmonic, granular and glow layers read of one voice this sample, into
// lane `lane` (after the aura's step has moved the motion angle on).
CORVESSA_FAST_INLINE void putLayerVoice (LayerVoiceLanes& lanes, int lane, const MorphLayerVoice& voice,
                                         double auraMotion) noexcept
{
    const auto k = static_cast<size_t> (lane);
    lanes.frequency[k] = voice.currentFrequency;
    lanes.auraMotion[k] = auraMotion;
    lanes.drift[k] = voice.driftScaled;
    lanes.slowDrift[k] = voice.slowDrift;
    lanes.randomPhaseOffset[k] = voice.randomPhaseOffset;
    lanes.variationC[k] = voice.variationC;
    lanes.auraFollower[k] = voice.auraFollower;
    lanes.brightness[k] = voice.brightnessFollower;
}

// The granular layer's settings into lane k, unless it keeps them already;
// a silent layer takes zero amount and smear.
CORVESSA_FAST_INLINE void putGranularSettings (GranularLanes& lanes, size_t k, const MorphLayerSettings& s) noexcept
{
    if (layerSteps::keepsSettings (lanes.generation, k, s))
        return;
    const auto on = !s.frame.classic && s.granularAmount > morphLayerThreshold;
    lanes.size[k] = s.granularSize;
    lanes.smearStep[k] = s.granularSmearStep;
    lanes.slowDriftAmount[k] = s.slowDriftAmount;
    lanes.smear[k] = on ? s.granularSmear : 0.0f;
    lanes.amount[k] = on ? s.granularAmount : 0.0f;
    lanes.level[k] = s.granularLevel;
    lanes.follower[k] = s.granularFollower;
}

// The granular layer of one voice into lane `lane`: its clock moves on here
// (the grains' new starts take the voice's draws, in its own order), and
// where the grains read is worked out in the lanes (three wraps cost more one
// by one) with what putLayerVoice gives of the voice.
CORVESSA_FAST_INLINE void stepMorphGranularLayerInto (GranularLanes& lanes, int lane, const MorphLayerSettings& s,
                                                      const MorphLayerVoice& voice, double& grainClock,
                                                      float& grainStartA, float& grainStartB, float& grainPositionA,
                                                      float& grainPositionB, std::uint32_t& noiseSeed) noexcept
{
    const auto k = static_cast<size_t> (lane);
    putGranularSettings (lanes, k, s);
    if (s.frame.classic || s.granularAmount <= morphLayerThreshold)
        return;
    layerSteps::moveGrains (s, voice, grainClock, grainStartA, grainStartB, grainPositionA, grainPositionB, noiseSeed);
    lanes.clock[k] = grainClock;
    lanes.startA[k] = grainStartA;
    lanes.startB[k] = grainStartB;
    lanes.positionA[k] = grainPositionA;
    lanes.positionB[k] = grainPositionB;
}

// The glow's settings into lane `lane`, unless it keeps them already; a
// silent glow takes zero amount and radians per Hz (its phase stands still).
// Its phase moves on in the lanes (stepGlow), from what putLayerVoice gives
// of the voice.
CORVESSA_FAST_INLINE void putGlowSettings (GlowLanes& lanes, int lane, const MorphLayerSettings& s,
                                           const MorphLayerVoice& voice) noexcept
{
    const auto k = static_cast<size_t> (lane);
    if (layerSteps::keepsSettings (lanes.generation, k, s))
        return;

    const auto on = s.glowAmount > morphLayerThreshold;
    lanes.radiansPerHz[k] = on ? layerSteps::radiansPerSample (1.0, voice) : 0.0;
    lanes.wanderRate[k] = s.glowWanderRate;
    lanes.wanderDepth[k] = s.glowWanderDepth;
    lanes.driftScale[k] = s.glowDriftScale;
    lanes.tiltBase[k] = s.glowTilt;
    lanes.flux[k] = s.frame.flux;
    lanes.glow[k] = s.frame.glow;
    lanes.fundamental[k] = s.glowFundamental;
    lanes.third[k] = s.glowThird;
    lanes.fifth[k] = s.glowFifth;
    lanes.seventh[k] = s.glowSeventh;
    lanes.follower[k] = s.glowFollower;
    lanes.amount[k] = on ? s.glowAmount : 0.0f;
}

// The aura's step into lane `lane` of the aura kernels' lanes (AuraKernels.h):
// the slow motion angle moves on now, the wave voices' phases when the lanes
// are read (the reader writes them back); a silent step takes a silent lane
// and moves nothing. The settings go in only when the lane's differ.
CORVESSA_FAST_INLINE void stepHiddenWavetableAuraInto (AuraLanes& lanes, int lane, const MorphLayerSettings& s,
                                                       const MorphLayerVoice& voice, double& auraPhaseA,
                                                       double& auraPhaseB, double& auraMotion) noexcept
{
    const auto k = static_cast<size_t> (lane);
    const float amount = layerSteps::clamp01 (s.auraAmountBase + 0.08f * voice.variationC);
    if (amount <= morphLayerThreshold)
    {
        lanes.amount[k] = 0.0f;
        return;
    }

    // The slow motion moves on here: the core, harmonic and glow layers read it next.
    const float rate = std::clamp ((1.0f + 0.2f * voice.variationD) * s.auraRateScale * s.auraRate, 0.004f, 0.45f);
    const double motionPhase = advanceSlowMotionAngle (auraMotion, layerSteps::radiansPerSample (rate, voice));

    constexpr double pi = 3.141592653589793238462643383279502884;
    lanes.amount[k] = amount;
    lanes.motionAngle[k] = 0.9 * voice.slowDrift + motionPhase;
    lanes.frequency[k] = voice.currentFrequency;
    lanes.phaseA[k] = auraPhaseA;
    lanes.phaseB[k] = auraPhaseB;
    lanes.phaseAAt[k] = &auraPhaseA;
    lanes.phaseBAt[k] = &auraPhaseB;
    lanes.offsetB[k] = voice.variationC * pi;
    lanes.drift[k] = voice.driftScaled;
    lanes.follow[k] = s.auraFollower * voice.auraFollower + 0.16f;
    if (!layerSteps::keepsSettings (lanes.generation, k, s))
        putAuraSettings (lanes, lane, s, voice);
}

// The texture, air and air-texture layers of one voice into lane `lane` of
// the noise lanes (NoiseLayerLanes), where their filters and the texture's
// phase move on with the other voices'. The voice's draws are taken here, in
// its own order: the air texture's with the hidden layers, then the
// granular layer's, then the texture's and the air's.

// The settings of the three layers into lane k, unless it keeps them already;
// a silent layer takes zero coefficients and amount.
CORVESSA_FAST_INLINE void putNoiseLayerSettings (NoiseLayerLanes& lanes, size_t k, const MorphLayerSettings& s,
                                                 const MorphLayerVoice& voice) noexcept
{
    if (layerSteps::keepsSettings (lanes.generation, k, s))
        return;

    const auto textureOn = !s.frame.classic && s.textureAmount > morphLayerThreshold;
    lanes.textureAmount[k] = textureOn ? s.textureAmount : 0.0f;
    lanes.textureSlowStep[k] = textureOn ? s.textureSlow : 0.0f;
    lanes.textureBandStep[k] = textureOn ? s.textureBand : 0.0f;
    lanes.textureLevel[k] = s.textureLevel * 0.2f;
    lanes.textureRate[k] = s.textureRate;
    lanes.textureRadiansPerHz[k] = textureOn ? layerSteps::radiansPerSample (1.0, voice) : 0.0;

    const auto airOn = !s.frame.classic && s.airAmount > morphLayerThreshold;
    lanes.airAmount[k] = airOn ? s.airAmount : 0.0f;
    lanes.airFirstStep[k] = airOn ? s.airFirst : 0.0f;
    lanes.airMix[k] = s.airMix;
    lanes.airSecondStep[k] = airOn ? s.airSecond : 0.0f;
    lanes.airLevel[k] = s.airLevel * 0.24f;
    lanes.airFollower[k] = s.airFollower;
    lanes.airMotionRate[k] = s.airMotionRate;

    const auto airTextureOn = s.airTextureAmount > morphLayerThreshold;
    lanes.airTextureAmount[k] = airTextureOn ? s.airTextureAmount : 0.0f;
    lanes.airTextureFirstStep[k] = airTextureOn ? s.airTextureFirst : 0.0f;
    lanes.airTextureSecondStep[k] = airTextureOn ? s.airTextureSecond : 0.0f;
    lanes.airTextureLevel[k] = s.airTextureLevel;
    lanes.airTextureFollower[k] = s.airTextureFollower;
}

// What the three layers read of the voice this sample.
CORVESSA_FAST_INLINE void putNoiseLayerVoice (NoiseLayerLanes& lanes, int lane, const MorphLayerSettings& s,
                                              const MorphLayerVoice& voice, double textureMotion,
                                              float slowTextureNoise) noexcept
{
    const auto k = static_cast<size_t> (lane);
    putNoiseLayerSettings (lanes, k, s, voice);
    lanes.drift[k] = voice.driftScaled;
    lanes.randomPhaseOffset[k] = voice.randomPhaseOffset;
    lanes.textureMotion[k] = textureMotion;
    lanes.slowNoise[k] = slowTextureNoise;
    lanes.brightness[k] = voice.brightnessFollower;
}

CORVESSA_FAST_INLINE void drawMorphTextureInto (NoiseLayerLanes& lanes, int lane, const MorphLayerSettings& s,
                                                std::uint32_t& noiseSeed) noexcept
{
    if (!s.frame.classic && s.textureAmount > morphLayerThreshold)
        lanes.textureNoise[static_cast<size_t> (lane)] = layerSteps::drawVoiceNoise (noiseSeed) * s.noiseGain;
}

CORVESSA_FAST_INLINE void drawMorphAirInto (NoiseLayerLanes& lanes, int lane, const MorphLayerSettings& s,
                                            std::uint32_t& noiseSeed) noexcept
{
    if (!s.frame.classic && s.airAmount > morphLayerThreshold)
        lanes.airNoise[static_cast<size_t> (lane)] = layerSteps::drawVoiceNoise (noiseSeed) * s.noiseGain;
}

CORVESSA_FAST_INLINE void drawAirTextureInto (NoiseLayerLanes& lanes, int lane, const MorphLayerSettings& s,
                                              std::uint32_t& noiseSeed) noexcept
{
    if (s.airTextureAmount > morphLayerThreshold)
        lanes.airTextureNoise[static_cast<size_t> (lane)] = layerSteps::drawVoiceNoise (noiseSeed) * s.noiseGain;
}

} // namespace corvessa
