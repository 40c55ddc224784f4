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

//==============================================================================
namespace
{
// Everything one render call works from, built at its start: the mode, the
// frame, the unison copies the mode runs, and the call settings of the voice
// chain and the filter section.
VoiceRenderCall makeVoiceRenderCall (int performanceMode, const MacroFrame& frame, const PresetData& patch,
                                     double sampleRate)
{
    VoiceRenderCall call;
    call.mode = performanceMode;
    call.saver = call.mode >= performanceCpuSaver;
    call.frame = frame;
    call.unisonCopies = unisonCopiesForMode (call.mode, patch.unisonVoices);
    call.chain = makeVoiceChainCall (patch, call.frame, call.mode, sampleRate);
    call.filter = makeFilterSectionCall (patch, call.frame, call.mode, sampleRate);
    return call;
}

// The depth of each matrix route as the patch sets it, -1..1.
MatrixRouteAmounts getMatrixRouteTargets (const PresetData& patch) noexcept
{
    MatrixRouteAmounts targets{};
    for (size_t r = 0; r < targets.size(); ++r)
        targets[r] = juce::jlimit (-1.0f, 1.0f, patch.matrixAmount[r]);
    return targets;
}

// Where a setting's glide starts in this call: on its target when
// `startOnTarget` (nothing has been heard since a panic or prepare), else from
// where it stood. True while it has a way to go.
template <typename Value> bool beginGlide (Value& glided, const Value& target, bool startOnTarget) noexcept
{
    if (startOnTarget)
        glided = target;
    return glided != target;
}

// The per-sample steps of one call, each worked out once.
struct RenderCallSteps
{
    float settingGlide = 1.0f; // the glides of the gliding settings and of the savers' filter, 30 Hz one-poles
    float switchFade = 1.0f;   // the switch fade's rise
    float ramp = 0.0f;         // the engine's ramp, as at 48 kHz
    float patchGain = 0.0f;    // the patch gain's smoothing, as at 48 kHz
    SparklePingSteps ping;
};

RenderCallSteps makeRenderCallSteps (const MacroFrame& frame, double sampleRate, double rateRatio,
                                     double switchFadeSeconds) noexcept
{
    RenderCallSteps steps;
    steps.settingGlide = onePoleCoefficient (30.0, sampleRate);
    steps.switchFade = (float) juce::jmin (1.0, 1.0 / (switchFadeSeconds * sampleRate));
    steps.ramp = stepForRate (0.003f, rateRatio);
    steps.patchGain = stepForRate (0.0015f, rateRatio);
    steps.ping = makeSparklePingSteps (frame, sampleRate);
    return steps;
}

static_assert (PadEngine::numVoices == RunningVoices::maxVoices);

void gatherRunningVoices (RunningVoices& running, std::array<PadVoice, PadEngine::numVoices>& voices,
                          VoiceRenderCall& call, SimdLevel layerLevel) noexcept
{
    const auto& chain = call.chain;
    for (auto& voice : voices)
        if (voice.active)
            running.voices[running.count++] = &voice;

    // On the fast path with AVX2 or wider, every layer's reads of the voices
    // are taken side by side when two voices or more run the layers. In four
    // SSE2 lanes that costs more than it saves: there only the aura's and the
    // glow's reads wait, when three voices or more run. The filter sections of
    // Full and Optimal wait from two voices on, their tails' sines from three
    // on. One voice, and the reference path, run them voice by voice.
    const auto fast = !EngineMath::reference;
    running.inLanes = fast && layerLevel != SimdLevel::sse2 && chain.hiddenOn && running.count >= 2;
    call.layersLater = running.inLanes || (fast && (chain.auraOn || chain.glowOn) && running.count >= 3);
    call.filterLater = fast && !call.saver && running.count >= 2;
    call.tailsLater = fast && !call.saver && running.count >= 3;
    call.enginesLater = call.filterLater && chain.runEngines;
    running.readLater = call.layersLater || call.filterLater || call.tailsLater;
}

// One sample of the savers' filter glide on the running voices' first filter.
// True when it arrives: the caller then gives every voice the goal.
bool stepSaverFilterGlide (SaverFilterGlide& glide, const RunningVoices& running, float coefficient)
{
    if (glide.step (coefficient))
        return true;

    const auto cutoff = glide.cutoff();
    for (size_t v = 0; v < running.count; ++v)
        running.voices[v]->filterA.setCutoffAndResonance (cutoff, glide.resonance);
    return false;
}

// One sample of the engine mixes' glide, heard through the voice chain. True
// while it still moves.
bool stepEngineMixGlide (std::array<float, 3>& glided, const std::array<float, 3>& targets, float coefficient,
                         VoiceChainCall& chain) noexcept
{
    const auto gliding = glideSteps (glided, targets, coefficient, 1.0e-6f);
    chain.engineMixes = glided;
    return gliding;
}

// One sample of the matrix route depths' glide, heard through the call's routes.
bool stepRouteGlide (MatrixRouteAmounts& glided, const MatrixRouteAmounts& targets, float coefficient,
                     ModulationCall& modulation) noexcept
{
    const auto gliding = glideSteps (glided, targets, coefficient, 1.0e-6f);
    setHeardRouteAmounts (modulation, glided);
    return gliding;
}

// One sample of the filter drive's glide. The voices read the drive from the
// frame through their routes, or unrouted as it stands; the master stage's
// level follows it.
bool stepDriveGlide (float& glided, float target, float coefficient, VoiceRenderCall& call, MasterStageSettings& master,
                     bool softClip, double rateRatio) noexcept
{
    if (glideStep (glided, target, coefficient, 1.0e-6f))
        glided = target; // arrived
    call.frame.driveAmount = glided;
    call.modulation.unmodulated.drive = glided;
    call.modulation.lastVoice.drive = glided;
    master = makeMasterStageSettings (call.frame, call.mode, softClip, rateRatio);
    return glided != target;
}

// The running voices' sum for one sample. With readLater every voice runs its
// chain, then the aura and glow reads waiting in their parts are taken side by
// side, then each voice finishes; else each voice runs through at once. The
// sum keeps voice order either way. `sounding` is set when a voice is audible.
CORVESSA_FAST_INLINE float renderRunningVoices (PadEngine& engine, RunningVoices& running, VoiceRenderCall& call,
                                                const SharedModulation& shared, int sampleIndex, bool& sounding)
{
    float sum = 0.0f;
    if (running.readLater)
    {
        int numBegun = 0;
        for (size_t v = 0; v < running.count; ++v)
            if (running.voices[v]->active)
            {
                running.begun[(size_t) numBegun] = running.voices[v];
                running.parts[(size_t) numBegun].lanes = running.inLanes ? &running.lanes : nullptr;
                running.parts[(size_t) numBegun].auraLanes = call.layersLater ? &running.lanes.aura : nullptr;
                running.parts[(size_t) numBegun].lane = numBegun;
                engine.beginVoiceSample (*running.voices[v], call, shared, sampleIndex, sounding,
                                         running.parts[(size_t) numBegun]);
                ++numBegun;
            }

        if (call.layersLater)
            readWaitingLayers (running.parts.data(), numBegun, engine.getLayerKernels(), running.lanes);
        if (call.enginesLater)
            readWaitingOscillators (running.parts.data(), numBegun, engine.getUnisonCopyKernels(), running.engineLanes);
        if (call.enginesLater)
            stepWaitingEngineSines (running.begun.data(), running.parts.data(), numBegun, engine.getEngineKernels(),
                                    running.engineLanes, call.chain);
        if (call.enginesLater)
            mixWaitingEngines (running.parts.data(), numBegun, engine.getEngineKernels(), running.engineLanes,
                               call.chain.engineShares);
        if (call.filterLater)
            runWaitingFilterSections (engine.getFilterSectionKernels(), running.filters, running.begun.data(),
                                      running.parts.data(), numBegun, call.filter, shared,
                                      !call.saver && (sampleIndex & call.filter.updateMask) == 0);
        if (call.tailsLater)
            takeWaitingTailSines (running.parts.data(), numBegun, engine.getTailKernels());

        for (int v = 0; v < numBegun; ++v)
            sum += finishVoiceSample (*running.begun[(size_t) v], call.chain, call.frame, running.parts[(size_t) v]);
    }
    else
    {
        for (size_t v = 0; v < running.count; ++v)
            if (running.voices[v]->active)
                sum += engine.renderVoiceSample (*running.voices[v], call, shared, sampleIndex, sounding);
    }
    return sum;
}
} // namespace

} // namespace corvessa

//==============================================================================
void corvessa::PadEngine::renderPadVoices (juce::AudioBuffer<float>& buffer)
{
    using namespace corvessa;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    if (numSamples < 1 || numChannels < 1)
        return;

    const auto mode = getPerformanceMode();
    auto call = makeVoiceRenderCall (mode, buildMacroFrame(), currentPad, currentSampleRate);
    effectiveUnisonCount = call.unisonCopies;

    // A new depth of a matrix route glides in as the engine mixes below do.
    const auto routeTargets = getMatrixRouteTargets (currentPad);
    auto routesGliding = beginGlide (glidedRouteAmounts, routeTargets, routeAmountsFresh);
    routeAmountsFresh = false;

    call.modulation = beginModulationCall (call.frame, call.mode, call.chain.slowDriftLayerOn,
                                           routesGliding ? &glidedRouteAmounts : nullptr);

    // A new engine mix glides in over a few milliseconds: taken at once it would
    // change every voice's blend of engines in one sample. So does a new filter
    // drive (the drive and saturation stages, the layers' compression and the
    // stereo level follow it).
    const auto mixTargets = call.chain.engineMixes;
    auto mixesGliding = beginGlide (glidedEngineMixes, mixTargets, glidedEngineMixes[0] < 0.0f);
    const auto driveTarget = call.frame.driveAmount;
    auto driveGliding = beginGlide (glidedDriveAmount, driveTarget, glidedDriveAmount < 0.0f);

    auto master = makeMasterStageSettings (call.frame, call.mode, currentPad.softClipEnabled, rateRatio);
    const auto steps = makeRenderCallSteps (call.frame, currentSampleRate, rateRatio, switchFadeSeconds);

    // Taking the write pointers also marks the buffer as holding sound.
    auto* const* channels = buffer.getArrayOfWritePointers();

    // The engine keeps the running voices' record between calls: made anew for
    // every call, its side-by-side lanes and parts would be cleared each time.
    auto& running = *runningVoices;
    running.count = 0;
    gatherRunningVoices (running, voices, call, layerKernels.level);
    call.filter.pitchKernels = &pitchKernels;

    // Outside the savers the update block tunes filterA itself: a glide still
    // under way there ends at once, as the patch sync would have set it.
    if (saverFilterGlide.gliding && !call.saver)
    {
        saverFilterGlide.setAt (saverFilterGlide.goalCutoff, saverFilterGlide.goalResonance);
        setVoiceFilters (saverFilterGlide.goalCutoff, saverFilterGlide.goalResonance);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        engineRamp += (1.0f - engineRamp) * steps.ramp;

        if (saverFilterGlide.gliding && stepSaverFilterGlide (saverFilterGlide, running, steps.settingGlide))
            setVoiceFilters (saverFilterGlide.goalCutoff, saverFilterGlide.goalResonance);

        const auto shared = stepModulationSources (call.modulation, call.frame, i);

        if (mixesGliding)
            mixesGliding = stepEngineMixGlide (glidedEngineMixes, mixTargets, steps.settingGlide, call.chain);
        if (routesGliding)
            routesGliding = stepRouteGlide (glidedRouteAmounts, routeTargets, steps.settingGlide, call.modulation);
        if (driveGliding)
            driveGliding = stepDriveGlide (glidedDriveAmount, driveTarget, steps.settingGlide, call, master,
                                           currentPad.softClipEnabled, rateRatio);

        bool sounding = false;
        const auto sum = renderRunningVoices (*this, running, call, shared, i, sounding);
        const auto ping = stepSparklePing (sparklePings, pingState, call.frame, steps.ping, currentSampleRate,
                                           call.saver, sounding, shared.driftScaled);

        smoothedPatchGain += (currentPad.gain - smoothedPatchGain) * steps.patchGain;
        const auto gain = smoothedPatchGain * 2.05f * engineRamp * master.modeFactor;
        const auto out = processMasterSample ({sum + ping.left, sum + ping.right}, gain, master, slewState, &switchFade,
                                              steps.switchFade);
        addOutputSample (channels, numChannels, i, out);
    }

    storeFilterSections (running.filters);
    storeLayerLanes (running.lanes);
}
