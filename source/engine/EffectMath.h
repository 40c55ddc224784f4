#pragma once

#include "engine/dsp/EffectVectorMath.h"
#include "engine/dsp/FastMath.h"
#include "engine/modulation/MatrixTables.h"
#include "engine/modulation/ModulationSources.h"
#include "processor/PresetData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

namespace corvessa
{

inline float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

// The per-sample arithmetic of the effect stages: the library's tanh and sin
// when Reference is true, the engine's fast forms (four at a time where a
// stage gathers its values) otherwise. A stage picks one for a whole block
// with withEffectArithmetic, so the choice costs nothing per sample.
template <bool Reference> struct EffectArithmetic
{
    static float tanh (float x) noexcept
    {
        if constexpr (Reference)
            return std::tanh (x);
        else
            return fast::tanh (x);
    }

    // values[i] = tanh (values[i]) for i < count.
    static void tanhInPlace (float* values, int count) noexcept
    {
        if constexpr (Reference)
        {
            for (int i = 0; i < count; ++i)
                values[i] = std::tanh (values[i]);
        }
        else
        {
            vec::tanhInPlace (values, count);
        }
    }

    // out[i] = sin (x[i]) for i < count.
    static void sinOf (const double* x, double* out, int count) noexcept
    {
        if constexpr (Reference)
        {
            for (int i = 0; i < count; ++i)
                out[i] = std::sin (x[i]);
        }
        else
        {
            vec::sinOf (x, out, count);
        }
    }

    static double sin (double x) noexcept
    {
        if constexpr (Reference)
            return std::sin (x);
        else
            return (double) fast::sin (x);
    }
};

// Calls body (EffectArithmetic<...>{}) with the arithmetic EngineMath asks for.
template <typename Body> inline decltype (auto) withEffectArithmetic (Body&& body)
{
    if (EngineMath::reference)
        return body (EffectArithmetic<true>{});
    return body (EffectArithmetic<false>{});
}

// Coefficient of a one-pole smoother whose corner sits at `frequency`: a step is
// y += (x - y) c. Corners below 1 Hz act as 1 Hz and corners above 0.45 of the
// sample rate are held there, so the smoother never overshoots.
inline float onePoleCoefficient (double frequency, double sampleRate) noexcept
{
    const auto rate = juce::jmax (sampleRate, 1.0);
    const auto corner = frequency < 1.0 ? 1.0 : juce::jmin (frequency, 0.45 * rate);
    return (float) juce::jlimit (0.000001, 1.0, 1.0 - std::exp (-juce::MathConstants<double>::twoPi * corner / rate));
}

// One sample of a glide towards `target` with such a coefficient; true once the
// value is within `near` of it, or so close that the step no longer moves it
// (float rounding stops a slow glide short of a small `near`); the caller then
// sets it on the target.
inline bool glideStep (float& value, float target, float coefficient, float near) noexcept
{
    const auto before = value;
    value += (target - value) * coefficient;
    return std::abs (target - value) < near || value == before;
}

// One sample of glides of several values at once; each one that arrives is set
// on its target. True while any of them still glides.
template <size_t N>
inline bool glideSteps (std::array<float, N>& values, const std::array<float, N>& targets, float coefficient,
                        float near) noexcept
{
    for (size_t k = 0; k < N; ++k)
        if (glideStep (values[k], targets[k], coefficient, near))
            values[k] = targets[k];
    return values != targets;
}

//==============================================================================
// How a matrix modulation value m (-1..1) moves an effect setting. Amounts move
// furthest, other 0..1 settings a little less; rates move by up to an octave and
// the delay time by up to 16 semitones either way, as musical ratios.
inline float modulateAmount (float value, float m) noexcept { return clamp01 (value + 0.4f * m); }
inline float modulateSetting (float value, float m) noexcept { return clamp01 (value + 0.35f * m); }

inline float semitonesToRatio (float semitones) noexcept { return std::pow (2.0f, semitones / 12.0f); }

inline float modulateRate (float rate, float m, float minimum, float maximum) noexcept
{
    return juce::jlimit (minimum, maximum, semitonesToRatio (12.0f * m) * rate);
}

constexpr float minDelayTime = 0.02f, maxDelayTime = 1.2f;

inline float modulateDelayTime (float seconds, float m) noexcept
{
    return juce::jlimit (minDelayTime, maxDelayTime, semitonesToRatio (16.0f * m) * seconds);
}

//==============================================================================
// Matrix targets 75..104 act on the effects; the chain sums their routes once per block.
constexpr int firstEffectTarget = 75;
constexpr int lastEffectTarget = 104;

namespace EffectTarget
{
enum
{
    chorusAmount = 75,
    chorusRate,
    chorusDepth,
    chorusMix,
    ensembleAmount,
    ensembleRate,
    ensembleDepth,
    ensembleSpread,
    ensembleMix,
    dimensionAmount,
    dimensionRate,
    dimensionDepth,
    dimensionSpread,
    dimensionTone,
    dimensionMix,
    delayTime,
    delayFeedback,
    delayMix,
    reverbAmount,
    reverbSize,
    reverbDamp,
    reverbMix,
    sparkleAmount,
    sparkleColor,
    sparkleMotion,
    sparkleMix,
    glowAmount,
    glowWarmth,
    glowBloom,
    glowMix
};
}

// The block's modulation value of every effect target, each clamped to -1..1.
struct EffectModulation
{
    std::array<float, lastEffectTarget - firstEffectTarget + 1> values{};

    float operator[] (int target) const noexcept
    {
        return target >= firstEffectTarget && target <= lastEffectTarget ? values[(size_t) (target - firstEffectTarget)]
                                                                         : 0.0f;
    }
};

// A route of the patch that reaches an effect target.
struct EffectRoute
{
    int source = 0, target = 0;
    float amount = 0.0f;
};

// Reads route r (0-based) of the patch into `route` when it reaches an effect
// target with an audible amount; false (and `route` untouched) otherwise.
inline bool getEffectRoute (const PresetData& pad, int r, EffectRoute& route) noexcept
{
    const auto amount = juce::jlimit (-1.0f, 1.0f, pad.matrixAmount[(size_t) r]);
    const auto source = pad.matrixSource[(size_t) r];
    const auto target = pad.matrixTarget[(size_t) r];

    if (std::abs (amount) <= 0.0001f || source <= 0 || target <= 0)
        return false;

    const auto clampedTarget = clampMatrixTarget (target);
    if (clampedTarget < firstEffectTarget || clampedTarget > lastEffectTarget)
        return false;

    route = {clampMatrixSource (source), clampedTarget, amount};
    return true;
}

// Sources 7..14 are read from the sounding voices.
inline bool isVoiceSource (int source) noexcept { return source >= 7 && source <= 14; }

inline bool effectRoutesNeedVoices (const PresetData& pad) noexcept
{
    EffectRoute route;
    for (int r = 0; r < numMatrixRoutes; ++r)
        if (getEffectRoute (pad, r, route) && isVoiceSource (route.source))
            return true;
    return false;
}

// Running maxima over the active voices, each starting from 0.
struct EffectVoiceSources
{
    bool anyActive = false;
    float velocity = 0.0f;
    float keyTrack = 0.0f;         // max of clamp((note - 60) / 48, -1, 1)
    float noteNumber = 0.0f;       // max of clamp(note / 127, -1, 1)
    std::array<float, 5> levels{}; // amp, filter, morph, brightness, aura
};

// A random source's value with its bias: bias 0.5 is neutral, 0 and 1 shift it
// by -0.625 and +0.625, a negative bias by -0.625.
inline float randomSourceWithBias (float value, float bias) noexcept
{
    const auto offset = bias < 0.0f ? -0.625f : (juce::jmin (bias, 1.0f) - 0.5f) * 1.25f;
    return juce::jlimit (-1.0f, 1.0f, value + offset);
}

// The modulation sources the effects chain uses this block, indexed by source number.
inline std::array<float, numMatrixSources> computeEffectSourceValues (const PresetData& pad,
                                                                      const std::array<double, 3>& lfoPhases,
                                                                      const std::array<float, 3>& randomValues,
                                                                      double driftPhase,
                                                                      const EffectVoiceSources& voices) noexcept
{
    std::array<float, numMatrixSources> s{};

    s[1] = lfoShapeAt (pad.lfo1Shape, lfoPhases[0]);
    s[2] = lfoShapeAt (pad.lfo2Shape, lfoPhases[1]);
    s[3] = lfoShapeAt (pad.lfo3Shape, lfoPhases[2]);
    s[4] = randomSourceWithBias (randomValues[0], pad.rnd1Bias);
    s[5] = randomSourceWithBias (randomValues[1], pad.rnd2Bias);
    s[6] = randomSourceWithBias (randomValues[2], pad.rnd3Bias);

    for (size_t k = 0; k < voices.levels.size(); ++k)
        s[7 + k] = voices.levels[k];

    s[12] = voices.velocity;
    s[13] = juce::jmax (0.0f, voices.keyTrack);
    s[14] = voices.anyActive ? 2.0f * voices.noteNumber - 1.0f : 0.0f;
    s[15] = (float) std::sin (driftPhase);
    s[16] = juce::jlimit (-1.0f, 1.0f, pad.slowDriftAmount * randomValues[2]);

    const float macros[] = {pad.halvane, pad.drift, pad.tone,   pad.motion,        pad.depth,     pad.width,
                            pad.space,   pad.air,   pad.warmth, pad.sparkleAmount, pad.glowAmount};
    for (size_t k = 0; k < std::size (macros); ++k)
        s[17 + k] = 2.0f * macros[k] - 1.0f;

    return s;
}

inline EffectModulation sumEffectRoutes (const PresetData& pad,
                                         const std::array<float, numMatrixSources>& sources) noexcept
{
    EffectModulation modulation;
    EffectRoute route;

    for (int r = 0; r < numMatrixRoutes; ++r)
        if (getEffectRoute (pad, r, route))
            modulation.values[(size_t) (route.target - firstEffectTarget)] +=
                sources[(size_t) route.source] * route.amount;

    for (auto& m : modulation.values)
        m = juce::jlimit (-1.0f, 1.0f, m);

    return modulation;
}

//==============================================================================
// What each performance mode keeps of the chain. Full and Optimal run all of it;
// the saver modes keep only a quieter reverb, Ultra Saver a cheap substitute.
struct EffectModeRules
{
    bool richEffects; // saturation, chorus, wideners, sparkle and glow, delay
    float reverbWetFactor;
    bool reverbPreStage;   // pre-delay and band limit before the reverb
    bool reverbSubstitute; // the substitute takes the reverb's place
};

inline EffectModeRules getEffectModeRules (int performanceMode) noexcept
{
    switch (juce::jlimit (0, 3, performanceMode))
    {
        case 2:
            return {false, 0.35f, false, false};
        case 3:
            return {false, 0.22f, false, true};
        default:
            return {true, 1.0f, true, false};
    }
}

// The amounts and switches read raw from the parameters every block.
struct EffectRawSettings
{
    float chorusAmount = 0.0f, ensembleAmount = 0.0f, dimensionAmount = 0.0f, reverbAmount = 0.0f;
    bool chorus = false, ensemble = false, dimension = false, reverb = false;
};

// Everything the stages need from one block: the mode, the modulation values and
// the settings derived from them.
struct EffectFrame
{
    int mode = 1;
    EffectModeRules rules = getEffectModeRules (1);
    EffectModulation modulation;
    float chorusAmount = 0.0f, ensembleAmount = 0.0f, dimensionAmount = 0.0f;
    float chorusBlend = 0.0f;
    float ensembleMix = 0.0f, dimensionMix = 0.0f, sparkleMix = 0.0f, glowMix = 0.0f; // mix targets
    bool sparkleGlowOn = false, delayOn = false;
    float delayWet = 0.0f;
    float reverbWet = 0.0f;

    bool isReverbActive() const noexcept { return reverbWet > 0.01f; }
};

inline EffectFrame deriveEffectFrame (int mode, const EffectRawSettings& raw, const PresetData& pad,
                                      const EffectModulation& m) noexcept
{
    EffectFrame f;
    f.mode = juce::jlimit (0, 3, mode);
    f.rules = getEffectModeRules (f.mode);
    f.modulation = m;

    const auto rich = f.rules.richEffects;
    namespace E = EffectTarget;

    f.chorusAmount = rich && raw.chorus ? modulateAmount (raw.chorusAmount, m[E::chorusAmount]) : 0.0f;
    f.ensembleAmount = rich && raw.ensemble ? modulateAmount (raw.ensembleAmount, m[E::ensembleAmount]) : 0.0f;
    f.dimensionAmount = rich && raw.dimension ? modulateAmount (raw.dimensionAmount, m[E::dimensionAmount]) : 0.0f;
    f.reverbWet = raw.reverb ? f.rules.reverbWetFactor * modulateAmount (raw.reverbAmount, m[E::reverbAmount]) : 0.0f;

    f.chorusBlend = juce::jlimit (0.0f, 0.78f, modulateSetting (pad.chorusMix, m[E::chorusMix]) * f.chorusAmount);

    f.sparkleGlowOn = rich && pad.sparkleGlowEnabled;
    f.delayOn = rich && pad.delayEnabled;
    f.delayWet = juce::jmin (modulateSetting (pad.delayMix, m[E::delayMix]), 0.7f);

    if (f.ensembleAmount > 0.01f)
        f.ensembleMix = juce::jlimit (
            0.0f, 0.72f, (0.3f + 0.7f * f.ensembleAmount) * modulateSetting (pad.ensembleMix, m[E::ensembleMix]));

    if (f.dimensionAmount > 0.01f)
        f.dimensionMix = juce::jlimit (
            0.0f, 0.62f, (0.28f + 0.72f * f.dimensionAmount) * modulateSetting (pad.dimensionMix, m[E::dimensionMix]));

    if (f.sparkleGlowOn)
    {
        const auto sparkle = modulateAmount (pad.sparkleAmount, m[E::sparkleAmount]);
        const auto glow = modulateAmount (pad.glowAmount, m[E::glowAmount]);
        f.sparkleMix =
            juce::jlimit (0.0f, 0.42f, (0.2f + 0.8f * sparkle) * modulateSetting (pad.sparkleMix, m[E::sparkleMix]));
        f.glowMix = juce::jlimit (0.0f, 0.48f, (0.2f + 0.8f * glow) * modulateSetting (pad.glowMix, m[E::glowMix]));
    }

    return f;
}

// The three-band saturation colours the signal whenever any of the richer
// effects is audible.
inline bool isSaturationWanted (const EffectFrame& f) noexcept
{
    return f.rules.richEffects && (f.chorusBlend > 0.001f || f.ensembleMix > 0.0001f || f.dimensionMix > 0.0001f ||
                                   f.sparkleMix > 0.0001f || f.glowMix > 0.0001f);
}

} // namespace corvessa
