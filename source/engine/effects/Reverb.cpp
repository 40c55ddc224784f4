#include "Reverb.h"

#include "engine/EffectMath.h"

#include <algorithm>
#include <cmath>

namespace corvessa
{

namespace
{
// Room, Chamber, Hall, Plate, Cathedral, Cloud. The big spaces wait longest
// before the tail starts; Cathedral and Cloud let the pre-delay drift slowly so
// that the tail never settles into one fixed pattern.
constexpr std::array<ReverbType, numReverbTypes> reverbTypes{{
    {0.18f, 0.62f, 0.42f, 0.88f, 0.72f, 3.5f, 110.0f, 9000.0f, 0.92f, 0.0f, 0.0f},
    {0.38f, 0.78f, 0.32f, 0.78f, 0.90f, 11.0f, 90.0f, 11500.0f, 0.96f, 0.0f, 0.0f},
    {0.62f, 0.98f, 0.25f, 0.72f, 1.0f, 26.0f, 70.0f, 10500.0f, 1.0f, 0.0f, 0.0f},
    {0.52f, 0.90f, 0.08f, 0.52f, 0.94f, 7.0f, 180.0f, 15000.0f, 0.98f, 0.0f, 0.0f},
    {0.82f, 0.995f, 0.38f, 0.84f, 1.0f, 44.0f, 55.0f, 8200.0f, 1.02f, 0.45f, 0.035f},
    {0.74f, 0.995f, 0.16f, 0.62f, 1.0f, 58.0f, 105.0f, 13500.0f, 1.04f, 4.5f, 0.07f},
}};

// The pre-delay in samples for a wander of `delayMs`, held inside the line.
inline double preDelaySamples (double delayMs, double sampleRate, int length) noexcept
{
    return juce::jlimit (1.0, (double) (length - 2), delayMs * 0.001 * sampleRate);
}

// On a change of type the pre-delay cross-fades between the two types' taps
// over this time: sweeping the read position instead would bend the pitch of
// everything entering the reverb, and jumping it clicks.
constexpr double preDelayFadeSeconds = 0.05;

// The wet level and the tail's shaping glide to the new type's with a one-pole
// at this rate (about 16 ms to come most of the way), arriving once this share
// of the change is left: the last step is then far below a sample's change.
constexpr double typeGlideHz = 10.0;
constexpr double typeGlideArrived = 1.0e-5;

// The tail's shaping of each type: Cloud widens the sides, Plate saturates softly.
constexpr float cloudSideGain = 1.16f;

inline float sideGainOf (int type) noexcept { return type == ReverbTypeIndex::cloud ? cloudSideGain : 1.0f; }
inline float plateShareOf (int type) noexcept { return type == ReverbTypeIndex::plate ? 1.0f : 0.0f; }

// Starts the glide of the wet level and the shaping when the type or the wet
// level differs from the one the glide heads for. The new offsets carry on from
// where the settings stand at this moment, also when an earlier glide has not
// yet arrived. A reverb starting again after its reset fades its wet part in
// from nothing; one starting with the engine begins on its settings.
void followSettingChange (PreReverbState& state, int type, float wet) noexcept
{
    if (state.glideType < 0)
    {
        state.glideType = type;
        state.wetTarget = wet;
        state.sideGainOffset = state.plateShareOffset = 0.0f;
        state.wetOffset = state.startsFromSilence ? -wet : 0.0f;
        state.glideRemaining = state.startsFromSilence && wet != 0.0f ? 1.0 : 0.0;
        state.lastWet = state.startsFromSilence ? 0.0f : wet;
        state.startsFromSilence = false;
        return;
    }

    const auto typeChanged = state.glideType != type;
    if (!typeChanged && state.wetTarget == wet)
        return;

    const auto r = (float) state.glideRemaining;
    if (typeChanged)
    {
        state.sideGainOffset = sideGainOf (state.glideType) + state.sideGainOffset * r - sideGainOf (type);
        state.plateShareOffset = plateShareOf (state.glideType) + state.plateShareOffset * r - plateShareOf (type);
    }
    else
    {
        state.sideGainOffset *= r;
        state.plateShareOffset *= r;
    }
    state.wetOffset = state.lastWet - wet;
    state.wetTarget = wet;
    state.glideRemaining = 1.0;
    state.glideType = type;
}

// Starts a cross-fade of the pre-delay when the type differs from the one its
// tap reads for and no fade is running; a change during a fade waits for it.
void followPreDelayType (PreReverbState& state, int type) noexcept
{
    if (state.fadeToType < 0)
    {
        state.fadeFromType = state.fadeToType = type;
        state.fadeProgress = 1.0;
    }
    else if (state.fadeProgress >= 1.0 && state.fadeToType != type)
    {
        state.fadeFromType = state.fadeToType;
        state.fadeToType = type;
        state.fadeProgress = 0.0;
    }
}

// The pre-delay in ms of a type at a wander phase whose sine is `wander`.
inline double preDelayMsOf (const ReverbType& type, double wander) noexcept
{
    return wander * (double) type.modulationDepthMs + (double) type.preDelayMs;
}

// Runs the wet copy through the type's pre-delay and band limit. Without a
// wander depth the pre-delay holds still and is worked out once; during a
// cross-fade two taps are read, each with its own type's pre-delay and wander.
template <bool Wanders, bool Fades, typename Math>
void runPreStage (PreReverbState& state, const ReverbType& type, double sampleRate, float* left, float* right,
                  int numSamples) noexcept
{
    const auto length = (int) juce::jmin (state.bufferL.size(), state.bufferR.size());
    const auto rate = juce::jmax (sampleRate, 1.0);
    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto highPass = onePoleCoefficient (type.highPassHz, sampleRate);
    const auto lowPass = onePoleCoefficient (type.lowPassHz, sampleRate);
    const auto modulationIncrement = twoPi * type.modulationRateHz / rate;
    auto* lineL = state.bufferL.data();
    auto* lineR = state.bufferR.data();
    auto w = juce::jlimit (0, length - 1, state.writeIndex);
    auto hpL = state.highPass[0], hpR = state.highPass[1];
    auto lpL = state.lowPass[0], lpR = state.lowPass[1];
    const auto steadyDelay = preDelaySamples ((double) type.preDelayMs, sampleRate, length);
    const auto& fadeFrom = getReverbType (state.fadeFromType);
    const auto& fadeTo = getReverbType (state.fadeToType);
    const auto fadeIncrement = 1.0 / juce::jmax (1.0, preDelayFadeSeconds * rate);

    // The sample `delay` behind the one just written, interpolated between its neighbours.
    const auto read = [&] (double delay, float& vL, float& vR)
    {
        auto position = (double) w - delay;
        while (position < 0.0)
            position += length;

        // position lies in [0, length]: truncation is its floor, and its whole
        // part wraps at most once.
        auto i = (int) position;
        const auto whole = (double) i;
        if (i >= length)
            i -= length;
        const auto j = i + 1 < length ? i + 1 : 0;
        const auto fraction = (float) (position - whole);
        vL = lineL[i] + (lineL[j] - lineL[i]) * fraction;
        vR = lineR[i] + (lineR[j] - lineR[i]) * fraction;
    };

    for (int n = 0; n < numSamples; ++n)
    {
        auto delay = steadyDelay;
        auto wander = 0.0;
        if constexpr (Fades)
            wander = (double) Math::sin (state.modulationPhase);
        else if constexpr (Wanders)
            delay = preDelaySamples (Math::sin (state.modulationPhase) * type.modulationDepthMs + type.preDelayMs,
                                     sampleRate, length);

        state.modulationPhase += modulationIncrement;
        if (state.modulationPhase >= twoPi)
            state.modulationPhase -= twoPi;

        lineL[w] = left[n];
        lineR[w] = right[n];

        float vL, vR;
        if constexpr (Fades)
        {
            float fromL, fromR;
            read (preDelaySamples (preDelayMsOf (fadeFrom, wander), sampleRate, length), fromL, fromR);
            read (preDelaySamples (preDelayMsOf (fadeTo, wander), sampleRate, length), vL, vR);
            state.fadeProgress = juce::jmin (1.0, state.fadeProgress + fadeIncrement);
            const auto x = (float) state.fadeProgress;
            vL = fromL + (vL - fromL) * x;
            vR = fromR + (vR - fromR) * x;
        }
        else
        {
            read (delay, vL, vR);
        }

        if (++w >= length)
            w = 0;

        hpL += (vL - hpL) * highPass;
        lpL += ((vL - hpL) - lpL) * lowPass;
        left[n] = lpL;

        hpR += (vR - hpR) * highPass;
        lpR += ((vR - hpR) - lpR) * lowPass;
        right[n] = lpR;
    }

    state.writeIndex = w;
    state.highPass = {hpL, hpR};
    state.lowPass = {lpL, lpR};
}

void processPreStage (PreReverbState& state, int typeIndex, double sampleRate, float* left, float* right,
                      int numSamples) noexcept
{
    followPreDelayType (state, typeIndex);
    const auto& type = getReverbType (typeIndex);
    withEffectArithmetic (
        [&] (auto math)
        {
            using Math = decltype (math);
            if (state.fadeProgress < 1.0)
                runPreStage<true, true, Math> (state, type, sampleRate, left, right, numSamples);
            else if (type.modulationDepthMs != 0.0f)
                runPreStage<true, false, Math> (state, type, sampleRate, left, right, numSamples);
            else
                runPreStage<false, false, Math> (state, type, sampleRate, left, right, numSamples);
        });
}
} // namespace

const ReverbType& getReverbType (int typeIndex) noexcept
{
    return reverbTypes[(size_t) juce::jlimit (0, numReverbTypes - 1, typeIndex)];
}

juce::Reverb::Parameters makeReverbParameters (int typeIndex, float size, float damp) noexcept
{
    const auto& type = getReverbType (typeIndex);

    juce::Reverb::Parameters p;
    p.roomSize = juce::jlimit (0.18f, 0.995f, type.sizeMin + (type.sizeMax - type.sizeMin) * clamp01 (size));
    p.damping = juce::jlimit (0.05f, 0.9f, type.dampMin + (type.dampMax - type.dampMin) * clamp01 (damp));
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = type.width;
    p.freezeMode = 0.0f;
    return p;
}

void clearPreReverbState (PreReverbState& state) noexcept
{
    std::fill (state.bufferL.begin(), state.bufferL.end(), 0.0f);
    std::fill (state.bufferR.begin(), state.bufferR.end(), 0.0f);
    state.writeIndex = 0;
    state.modulationPhase = 0.0;
    state.highPass.fill (0.0f);
    state.lowPass.fill (0.0f);
    state.fadeToType = -1;
    state.fadeProgress = 1.0;
    state.glideType = -1;
    state.glideRemaining = 0.0;
    state.startsFromSilence = false;
}

void processFullReverb (juce::Reverb& reverb, PreReverbState& state, const FullReverbBlock& block, float* left,
                        float* right, float* wetLeft, float* wetRight, int numSamples) noexcept
{
    const auto type = juce::jlimit (0, numReverbTypes - 1, block.typeIndex);
    const auto wet = block.wet;
    const auto dry = 1.0f - wet;
    followSettingChange (state, type, wet);

    std::copy (left, left + numSamples, wetLeft);
    std::copy (right, right + numSamples, wetRight);

    const auto preStage = block.preStage && state.bufferL.size() > 2 && state.bufferR.size() > 2;

    // A pre-delay that rested (CPU Saver runs the reverb without it) still holds
    // what came in before, in its lines and its band limit; resuming from them
    // would feed that old audio into the tail once more. It starts again empty.
    if (preStage && !state.preStageRan)
    {
        std::fill (state.bufferL.begin(), state.bufferL.end(), 0.0f);
        std::fill (state.bufferR.begin(), state.bufferR.end(), 0.0f);
        state.highPass.fill (0.0f);
        state.lowPass.fill (0.0f);
    }
    state.preStageRan = preStage;

    if (preStage)
        processPreStage (state, type, block.sampleRate, wetLeft, wetRight, numSamples);

    reverb.processStereo (wetLeft, wetRight, numSamples);

    if (state.glideRemaining > 0.0)
    {
        // Gliding from the type before: the wet level and the shaping carry their
        // dying offsets.
        const auto glideKeep = 1.0 - (double) onePoleCoefficient (typeGlideHz, block.sampleRate);
        const auto sideGain = sideGainOf (type), plateShare = plateShareOf (type);
        auto remaining = state.glideRemaining;
        auto blend = wet;

        withEffectArithmetic (
            [&] (auto math)
            {
                using Math = decltype (math);
                for (int n = 0; n < numSamples; ++n)
                {
                    remaining *= glideKeep;
                    const auto r = (float) remaining;
                    blend = juce::jlimit (0.0f, 1.0f, wet + state.wetOffset * r);
                    const auto side = sideGain + state.sideGainOffset * r;
                    const auto plate = plateShare + state.plateShareOffset * r;

                    const auto wl = wetLeft[n], wr = wetRight[n];
                    const auto mid = 0.5f * (wl + wr);
                    const auto spread = 0.5f * (wl - wr) * side;
                    const auto sl = mid + spread, sr = mid - spread;
                    const auto pl = sl + plate * (0.94f * Math::tanh (1.1f * sl) - sl);
                    const auto pr = sr + plate * (0.94f * Math::tanh (1.1f * sr) - sr);

                    left[n] = left[n] * (1.0f - blend) + pl * blend;
                    right[n] = right[n] * (1.0f - blend) + pr * blend;
                }
            });

        state.glideRemaining = remaining < typeGlideArrived ? 0.0 : remaining;
        state.lastWet = state.glideRemaining > 0.0 ? blend : wet;
        return;
    }

    state.lastWet = wet;

    if (type == ReverbTypeIndex::cloud)
    {
        // Cloud spreads a little wider than the framework reverb allows.
        for (int n = 0; n < numSamples; ++n)
        {
            const auto wl = wetLeft[n], wr = wetRight[n];
            const auto mid = 0.5f * (wl + wr);
            const auto side = 0.5f * (wl - wr) * cloudSideGain;
            left[n] = left[n] * dry + (mid + side) * wet;
            right[n] = right[n] * dry + (mid - side) * wet;
        }
    }
    else if (type == ReverbTypeIndex::plate)
    {
        // Plate: a touch of metal-like compression on the tail.
        withEffectArithmetic (
            [&] (auto math)
            {
                using Math = decltype (math);
                for (int n = 0; n < numSamples; ++n)
                {
                    left[n] = left[n] * dry + 0.94f * Math::tanh (1.1f * wetLeft[n]) * wet;
                    right[n] = right[n] * dry + 0.94f * Math::tanh (1.1f * wetRight[n]) * wet;
                }
            });
    }
    else
    {
        for (int n = 0; n < numSamples; ++n)
        {
            left[n] = left[n] * dry + wetLeft[n] * wet;
            right[n] = right[n] * dry + wetRight[n] * wet;
        }
    }
}

ReverbSubstitute makeReverbSubstitute (float reverbMix, float reverbWet, float reverbSize, float reverbDamp,
                                       double sampleRate) noexcept
{
    const auto size = clamp01 (reverbSize);

    ReverbSubstitute s;
    s.level = juce::jlimit (0.0f, 0.28f, juce::jlimit (0.25f, 1.0f, reverbMix) * reverbWet);
    s.coefficient = onePoleCoefficient (900.0 + 4200.0 * clamp01 (reverbDamp), sampleRate);
    s.outputGain = 0.16f + 0.22f * size;
    s.crossFeedback = 0.68f + 0.18f * size;
    return s;
}

void processReverbSubstitute (std::array<float, 2>& state, const ReverbSubstitute& settings, float* left, float* right,
                              int numSamples) noexcept
{
    const auto c = settings.coefficient;
    const auto g = settings.level * settings.outputGain;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto xl = left[n];
        const auto xr = right[n];
        const auto sl = state[0];
        const auto sr = state[1];

        state[0] = sl + c * (xr + settings.crossFeedback * sr - sl);
        state[1] = sr + c * (xl + settings.crossFeedback * sl - sr);

        left[n] = xl + g * (state[0] - 0.18f * xl);
        right[n] = xr + g * (state[1] - 0.18f * xr);
    }
}

void ReverbStage::setRoom (const PresetData& patch)
{
    parameters = makeReverbParameters (patch.reverbType, patch.reverbSize, patch.reverbDamp);
    reverb.setParameters (parameters);
}

void ReverbStage::prepare (double newSampleRate, int maxBlock)
{
    sampleRate = newSampleRate;
    const auto block = juce::jmax (1, maxBlock);

    // At least four blocks long, resized (and so zero-filled) only when the length changes.
    const auto preDelayLength = (size_t) juce::jmax ((int) (1.2 * sampleRate), 4 * block);
    resizeZeroed (state.bufferL, preDelayLength);
    resizeZeroed (state.bufferR, preDelayLength);
    scratch.setSize (2, block, false, false, true);

    reverb.setParameters (parameters);
    reverb.setSampleRate (sampleRate);
}

void ReverbStage::reset() noexcept
{
    clearPreReverbState (state);
    state.fullReverbRan = false;
    reverb.reset();
}

void ReverbStage::release() noexcept
{
    state.bufferL.clear();
    state.bufferR.clear();
}

void ReverbStage::process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch) noexcept
{
    namespace E = EffectTarget;

    const auto stereo = buffer.getNumChannels() >= 2;
    const auto active = frame.isReverbActive();
    const auto substitute = active && frame.rules.reverbSubstitute && stereo;
    const auto fullWanted = active && !frame.rules.reverbSubstitute;
    // Switched off, or left for the substitute, while its wet part is heard, the
    // full reverb runs on with that part fading out; switched off, it is reset
    // once that part has gone.
    const auto fadingOut = !fullWanted && stereo && isSounding();
    const auto full = fullWanted || fadingOut;

    // Switched off, dropped by a mode or left for Ultra Saver's substitute (once
    // its wet part has faded): the next time it sounds it starts from silence
    // rather than from the tail it held when it stopped. The substitute shares
    // the pre-stage's low-pass states and sounds on from them.
    if (!full && state.fullReverbRan)
    {
        const auto substituteState = state.lowPass;
        clearPreReverbState (state);
        reverb.reset();
        state.startsFromSilence = true;
        if (substitute)
            state.lowPass = substituteState;
    }
    state.fullReverbRan = full;

    const auto n = buffer.getNumSamples();
    const auto& m = frame.modulation;

    if (full)
    {
        const auto typeIndex = juce::jlimit (0, numReverbTypes - 1, patch.reverbType);
        const auto mix = modulateSetting (patch.reverbMix, m[E::reverbMix]);
        const auto wet =
            fullWanted ? juce::jlimit (0.0f, 0.76f, frame.reverbWet * mix * getReverbType (typeIndex).wetScale) : 0.0f;

        parameters = makeReverbParameters (typeIndex, modulateSetting (patch.reverbSize, m[E::reverbSize]),
                                           modulateSetting (patch.reverbDamp, m[E::reverbDamp]));
        reverb.setParameters (parameters);

        const auto chunk = getStretchLength();
        // A wet part still heard fades to a wet level of nothing before the stage rests.
        if (!stereo || chunk <= 0 || (wet <= 0.001f && state.lastWet <= 0.001f))
        {
            // Nothing of the reverb is heard: any change from here glides in from silence.
            state.lastWet = state.wetTarget = state.wetOffset = 0.0f;
            state.sideGainOffset = state.plateShareOffset = 0.0f;
            state.glideRemaining = 0.0;
            state.preStageRan = false;
            if (state.glideType < 0)
                state.glideType = typeIndex;
            state.startsFromSilence = false;
        }
        else
        {
            const FullReverbBlock block{typeIndex, wet, frame.rules.reverbPreStage, sampleRate};

            for (int start = 0; start < n; start += chunk)
            {
                const auto length = juce::jmin (chunk, n - start);
                processFullReverb (reverb, state, block, buffer.getWritePointer (0, start),
                                   buffer.getWritePointer (1, start), scratch.getWritePointer (0),
                                   scratch.getWritePointer (1), length);
            }
        }
    }

    if (substitute)
    {
        const auto settings =
            makeReverbSubstitute (patch.reverbMix, frame.reverbWet, patch.reverbSize, patch.reverbDamp, sampleRate);
        processReverbSubstitute (state.lowPass, settings, buffer.getWritePointer (0), buffer.getWritePointer (1), n);
    }
}

} // namespace corvessa
