#include "VoiceRenderer.h"

#include "MorphBank.h"
#include "Noise.h"
#include "Oscillators.h"
#include "engine/EffectMath.h"
#include "engine/EngineRate.h"
#include "engine/PadEngine.h"

#include <cmath>

namespace corvessa
{

int unisonCopiesForMode (int performanceMode, int patchUnison) noexcept
{
    constexpr int limits[4] = {16, 5, 3, 1};
    return juce::jmin (juce::jmax (patchUnison, 1), limits[juce::jlimit (0, 3, performanceMode)]);
}

//==============================================================================
SparklePingSteps makeSparklePingSteps (const MacroFrame& frame, double sampleRate) noexcept
{
    const auto ratio = tuningSamplesPerSample (sampleRate);
    const auto s = frame.sparkle;

    SparklePingSteps steps;
    steps.fade = decayForRate (0.9f, ratio);
    steps.rise = stepForRate (0.035f, ratio);
    // More sparkle and more aura let a ping ring longer.
    steps.peakKeep = decayForRate (juce::jlimit (0.987f, 0.9996f, 0.002f * s + 0.994f + 0.003f * frame.aura), ratio);
    steps.levelKeep = decayForRate (juce::jlimit (0.986f, 0.9995f, 0.002f * s + 0.992f + 0.003f * frame.aura), ratio);
    steps.tone = stepForRate (0.18f, ratio);
    steps.leak = decayForRate (0.998f, ratio);
    return steps;
}

StereoSample stepSparklePing (SparklePing& ping, juce::uint32& draws, const MacroFrame& frame,
                              const SparklePingSteps& steps, double sampleRate, bool saver, bool sounding,
                              float driftScaled) noexcept
{
    const auto sr = sampleRate;
    const auto s = frame.sparkle;

    // Nothing sounds (or a saver mode runs): a ringing ping dies away fast and
    // the next decision waits at least 0.1 s.
    if (saver || !sounding)
    {
        ping.level = 0.0f;
        ping.output *= steps.fade;
        ping.countdown = juce::jmax (ping.countdown, (int) (0.1 * sr));
        return {};
    }

    if (s <= 0.001f)
        return {};

    if (ping.countdown > 0)
        --ping.countdown;

    if (ping.countdown == 0)
    {
        const auto r1 = std::abs (nextBipolar (draws));
        const auto s3 = s * s * s;
        const auto rate = 0.1f + 10.0f * s3 + 1.8f * s3 * frame.sway + 1.2f * s3 * frame.tide;
        const auto longest = 3.6f - 1.2f * s;
        const auto seconds = longest + (0.62f - longest) * r1;
        const auto countdown = (int) (seconds * sr / rate);
        ping.countdown = countdown < 65 ? 64 : countdown;

        if (r1 > 0.76f - 0.42f * s3)
        {
            const auto r2 = nextBipolar (draws);
            const auto r3 = nextBipolar (draws);
            const auto r4 = nextBipolar (draws);
            const auto r5 = nextBipolar (draws);
            ping.increment = (1900.0 + std::abs (r2) * (4200.0 + 2800.0 * frame.mist)) * twoPi / sr;
            ping.phase = std::abs (r3) * twoPi;
            ping.peak = juce::jlimit (0.0f, 0.11f, (0.04f + 0.08f * std::abs (r4)) * s);
            ping.pan = r5 * (0.3f + 0.68f * frame.span);
        }
    }

    ping.level += (ping.peak - ping.level) * steps.rise;
    ping.peak *= steps.peakKeep;

    if (ping.level <= 0.00001f && ping.output <= 0.00001f)
        return {};

    const auto step = (1.0 + 0.01 * driftScaled) * ping.increment;
    advancePhase (ping.phase, step);
    const auto p = ping.phase;
    const auto n = 0.06f * nextBipolar (draws);
    // A high ping at a low sample rate loses the partials that reach half
    // the sample rate (its second partial is 2.013 times the ping).
    const auto cycles = step * (1.0 / twoPi);
    float firstKeep = 1.0f, secondKeep = 1.0f;
    AdditiveKeep overtoneKeep;
    if (!partialsClearOfFade (2.013 * cycles))
    {
        firstKeep = partialKeep (cycles);
        secondKeep = partialKeep (2.013 * cycles);
        overtoneKeep = additiveKeepAt (0.503 * cycles);
    }
    const auto tone =
        0.72f * firstKeep * std::sin ((float) p) + 0.18f * secondKeep * std::sin ((float) (2.013 * p + 0.7));
    const auto overtones = additiveShapeFast (0.503 * p + 1.1, overtoneKeep);
    const auto y = ping.output + ((0.1f * overtones + tone + n) * ping.level * 0.42f - ping.output) * steps.tone;

    ping.level *= steps.levelKeep;
    ping.output = steps.leak * y;
    return {y * std::sqrt ((1.0f - ping.pan) * 0.5f), y * std::sqrt ((1.0f + ping.pan) * 0.5f)};
}

//==============================================================================
MasterStageSettings makeMasterStageSettings (const MacroFrame& frame, int performanceMode, bool softClip,
                                             double rateRatio) noexcept
{
    constexpr float modeFactors[4] = {1.0f, 1.0f, 0.22f, 0.16f};

    MasterStageSettings m;
    const auto drive = 1.0f - 0.14f * frame.driveAmount;
    m.stereoLevel = frame.classic ? (1.13f + 0.035f * frame.engineDive + 0.025f * frame.engineAura) * drive
                                  : (1.13f + 0.035f * frame.diveBipolar + 0.025f * frame.aura) * drive;
    m.modeFactor = modeFactors[juce::jlimit (0, 3, performanceMode)];
    // A limit per sample: scaled by the rate it allows the same slope in time.
    m.slewLimit = (frame.classic ? 0.22f : 0.14f) * (float) rateRatio;
    m.slew = performanceMode <= 1;
    m.softClip = softClip;
    return m;
}

StereoSample processMasterSample (StereoSample in, float gain, const MasterStageSettings& settings,
                                  std::array<float, 2>& previous, SwitchFade* fade, float fadeStep) noexcept
{
    if (fade != nullptr && fade->pending)
    {
        fade->held = previous;
        fade->gain = 0.0f;
        fade->pending = false;
    }

    const auto fading = fade != nullptr && fade->gain < 1.0f;

    float sides[2] = {in.left * settings.stereoLevel * gain, in.right * settings.stereoLevel * gain};

    for (size_t side = 0; side < 2; ++side)
    {
        auto x = sides[side];

        if (settings.softClip)
            x = softClipSample (x);

        if (!std::isfinite (x))
            x = 0.0f;

        if (fading)
            x = fade->held[side] + (x - fade->held[side]) * fade->gain;

        if (settings.slew)
            x = previous[side] + juce::jlimit (-settings.slewLimit, settings.slewLimit, x - previous[side]);

        previous[side] = x;
        sides[side] = x;
    }

    if (fading)
        fade->gain = juce::jmin (1.0f, fade->gain + fadeStep);

    return {sides[0], sides[1]};
}

void addOutputSample (float* const* channels, int numChannels, int index, StereoSample s) noexcept
{
    if (numChannels == 1)
    {
        channels[0][index] += (s.left + s.right) * 0.7071f;
        return;
    }

    channels[0][index] += s.left;
    channels[1][index] += s.right;
    for (int c = 2; c < numChannels; ++c)
        channels[c][index] += (s.left + s.right) * 0.5f;
}

} // namespace corvessa

//==============================================================================
void corvessa::PadEngine::renderPadVoices (juce::AudioBuffer<float>& buffer)
{
    using namespace corvessa;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    if (numSamples < 1 || numChannels < 1)
        return;

    VoiceRenderCall call;
    call.mode = getPerformanceMode();
    call.saver = call.mode >= performanceCpuSaver;
    call.frame = buildMacroFrame();
    const auto& frame = call.frame;

    effectiveUnisonCount = unisonCopiesForMode (call.mode, currentPad.unisonVoices);
    call.unisonCopies = effectiveUnisonCount;

    call.chain = makeVoiceChainCall (currentPad, frame, call.mode, currentSampleRate);
    call.filter = makeFilterSectionCall (currentPad, frame, call.mode, currentSampleRate);

    // A new depth of a matrix route glides in as the engine mixes below do.
    MatrixRouteAmounts routeTargets{};
    for (size_t r = 0; r < routeTargets.size(); ++r)
        routeTargets[r] = juce::jlimit (-1.0f, 1.0f, currentPad.matrixAmount[r]);
    if (routeAmountsFresh)
        glidedRouteAmounts = routeTargets;
    routeAmountsFresh = false;
    auto routesGliding = glidedRouteAmounts != routeTargets;

    call.modulation = beginModulationCall (frame, call.mode, call.chain.slowDriftLayerOn,
                                           routesGliding ? &glidedRouteAmounts : nullptr);

    // A new engine mix glides in over a few milliseconds: taken at once it would
    // change every voice's blend of engines in one sample.
    const auto mixTargets = call.chain.engineMixes;
    if (glidedEngineMixes[0] < 0.0f)
        glidedEngineMixes = mixTargets;
    auto mixesGliding = glidedEngineMixes != mixTargets;
    // The glides of these settings and of the savers' filter, 30 Hz one-poles.
    const auto settingGlide = onePoleCoefficient (30.0, currentSampleRate);

    // So does a new filter drive (the drive and saturation stages, the layers'
    // compression and the stereo level follow it).
    const auto driveTarget = frame.driveAmount;
    if (glidedDriveAmount < 0.0f)
        glidedDriveAmount = driveTarget;
    auto driveGliding = glidedDriveAmount != driveTarget;

    auto master = makeMasterStageSettings (frame, call.mode, currentPad.softClipEnabled, rateRatio);
    const auto switchFadeStep = (float) juce::jmin (1.0, 1.0 / (switchFadeSeconds * currentSampleRate));
    // The engine's ramp and the patch gain's smoothing, per sample as at 48 kHz.
    const auto rampStep = stepForRate (0.003f, rateRatio);
    const auto patchGainStep = stepForRate (0.0015f, rateRatio);
    const auto pingSteps = makeSparklePingSteps (frame, currentSampleRate);

    // Taking the write pointers also marks the buffer as holding sound.
    auto* const* channels = buffer.getArrayOfWritePointers();

    // No voice starts within a call (notes start between calls), so the voices
    // running now are all that can run in it; one that stops on the way is
    // skipped from then on. Kept in voice order, as the shared noise draws are.
    std::array<PadVoice*, numVoices> running{};
    size_t numRunning = 0;
    for (auto& voice : voices)
        if (voice.active)
            running[numRunning++] = &voice;

    // The aura's and glow's reads of the voices are taken side by side on the
    // fast path when three voices or more run (fewer, and the reference path,
    // read them voice by voice).
    const auto readLater = !EngineMath::reference && (call.chain.auraOn || call.chain.glowOn) && numRunning >= 3;
    std::array<PadVoice*, numVoices> begun{};
    std::array<VoiceSampleParts, numVoices> voiceParts;

    // Outside the savers the update block tunes filterA itself: a glide still
    // under way there ends at once, as the patch sync would have set it.
    if (saverFilterGlide.gliding && !call.saver)
    {
        saverFilterGlide.setAt (saverFilterGlide.goalCutoff, saverFilterGlide.goalResonance);
        setVoiceFilters (saverFilterGlide.goalCutoff, saverFilterGlide.goalResonance);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        engineRamp += (1.0f - engineRamp) * rampStep;

        if (saverFilterGlide.gliding)
        {
            if (saverFilterGlide.step (settingGlide))
            {
                setVoiceFilters (saverFilterGlide.goalCutoff, saverFilterGlide.goalResonance);
            }
            else
            {
                const auto cutoff = saverFilterGlide.cutoff();
                for (size_t v = 0; v < numRunning; ++v)
                    running[v]->filterA.setCutoffAndResonance (cutoff, saverFilterGlide.resonance);
            }
        }

        const auto shared = stepModulationSources (call.modulation, frame, i);

        if (mixesGliding)
        {
            mixesGliding = glideSteps (glidedEngineMixes, mixTargets, settingGlide, 1.0e-6f);
            call.chain.engineMixes = glidedEngineMixes;
        }

        if (routesGliding)
        {
            routesGliding = glideSteps (glidedRouteAmounts, routeTargets, settingGlide, 1.0e-6f);
            setHeardRouteAmounts (call.modulation, glidedRouteAmounts);
        }

        if (driveGliding)
        {
            if (glideStep (glidedDriveAmount, driveTarget, settingGlide, 1.0e-6f))
                glidedDriveAmount = driveTarget; // arrived
            // The voices read the drive from the frame through their routes, or
            // unrouted as it stands.
            call.frame.driveAmount = glidedDriveAmount;
            call.modulation.unmodulated.drive = glidedDriveAmount;
            call.modulation.lastVoice.drive = glidedDriveAmount;
            master = makeMasterStageSettings (frame, call.mode, currentPad.softClipEnabled, rateRatio);
            driveGliding = glidedDriveAmount != driveTarget;
        }

        // With readLater every voice runs its chain, then the aura and glow
        // reads waiting in their parts are taken side by side, then each voice
        // finishes; else each voice runs through at once. The sum keeps voice
        // order either way.
        bool sounding = false;
        float sum = 0.0f;
        if (readLater)
        {
            int numBegun = 0;
            for (size_t v = 0; v < numRunning; ++v)
                if (running[v]->active)
                {
                    begun[(size_t) numBegun] = running[v];
                    beginVoiceSample (*running[v], call, shared, i, sounding, voiceParts[(size_t) numBegun]);
                    ++numBegun;
                }

            readWaitingLayers (voiceParts.data(), numBegun);

            for (int v = 0; v < numBegun; ++v)
                sum += finishVoiceSample (*begun[(size_t) v], call.chain, call.frame, voiceParts[(size_t) v]);
        }
        else
        {
            for (size_t v = 0; v < numRunning; ++v)
                if (running[v]->active)
                    sum += renderVoiceSample (*running[v], call, shared, i, sounding);
        }

        const auto ping = stepSparklePing (sparklePings, pingState, frame, pingSteps, currentSampleRate, call.saver,
                                           sounding, shared.driftScaled);

        smoothedPatchGain += (currentPad.gain - smoothedPatchGain) * patchGainStep;
        const auto gain = smoothedPatchGain * 2.05f * engineRamp * master.modeFactor;
        const auto out = processMasterSample ({sum + ping.left, sum + ping.right}, gain, master, slewState, &switchFade,
                                              switchFadeStep);
        addOutputSample (channels, numChannels, i, out);
    }
}
