/*
 * Drives the modulation matrix in three steps. First, beginModulationCall builds a ModulationCall
 * once from the patch and the macro frame: the live routes, the step sizes, the follower
 * coefficients and the effective LFO and random-source settings. Then, for each sample,
 * stepModulationSources advances the shared sources (three LFOs, the organic drift and three
 * random sources), re-reading the route-driven settings every 8, 16 or 32 samples. Finally,
 * stepVoiceModulation applies the voice routes for each voice. The call carries route sums, a
 * lookahead buffer and the last voice settings, so the sources must be stepped before that
 * sample's voices.
 */
#include "Modulation.h"

#include "engine/EngineRate.h"
#include "engine/PadEngine.h"
#include "engine/dsp/FastMath.h"
#include "engine/voice/Noise.h"

#include <algorithm>
#include <cmath>

namespace corvessa
{

namespace
{
// Where each LFO's and RND's settings sit in the target table, per source.
constexpr int lfoRateTargets[3] = {matrixTarget::lfo1Rate, matrixTarget::lfo2Rate, matrixTarget::lfo3Rate};
constexpr int lfoDepthTargets[3] = {matrixTarget::lfo1Depth, matrixTarget::lfo2Depth, matrixTarget::lfo3Depth};
constexpr int lfoPhaseTargets[3] = {matrixTarget::lfo1Phase, matrixTarget::lfo2Phase, matrixTarget::lfo3Phase};
constexpr int lfoSmoothTargets[3] = {matrixTarget::lfo1Smooth, matrixTarget::lfo2Smooth, matrixTarget::lfo3Smooth};
constexpr int lfoBendTargets[3] = {matrixTarget::lfo1Bend, matrixTarget::lfo2Bend, matrixTarget::lfo3Bend};
constexpr int lfoBiasTargets[3] = {matrixTarget::lfo1Bias, matrixTarget::lfo2Bias, matrixTarget::lfo3Bias};
constexpr int randomRateTargets[3] = {matrixTarget::rnd1Rate, matrixTarget::rnd2Rate, matrixTarget::rnd3Rate};
constexpr int randomDepthTargets[3] = {matrixTarget::rnd1Depth, matrixTarget::rnd2Depth, matrixTarget::rnd3Depth};
constexpr int randomSmoothTargets[3] = {matrixTarget::rnd1Smooth, matrixTarget::rnd2Smooth, matrixTarget::rnd3Smooth};
constexpr int randomBiasTargets[3] = {matrixTarget::rnd1Bias, matrixTarget::rnd2Bias, matrixTarget::rnd3Bias};

// A route whose amount is at or below this counts as off for anyLiveRoute.
constexpr float negligibleRouteAmount = 0.0001f;

struct LfoPatchSettings
{
    LfoSettings settings;
    float depth;
    int shape;
};

// Any k above 1 gives LFO 3; the callers here pass only 0..2.
LfoPatchSettings lfoFromPatch (const PresetData& p, size_t k) noexcept
{
    switch (k)
    {
        case 0:
            return {{p.lfo1Rate, p.lfo1Phase, p.lfo1Smooth, p.lfo1Bend, p.lfo1Bias}, p.lfo1Depth, p.lfo1Shape};
        case 1:
            return {{p.lfo2Rate, p.lfo2Phase, p.lfo2Smooth, p.lfo2Bend, p.lfo2Bias}, p.lfo2Depth, p.lfo2Shape};
        default:
            return {{p.lfo3Rate, p.lfo3Phase, p.lfo3Smooth, p.lfo3Bend, p.lfo3Bias}, p.lfo3Depth, p.lfo3Shape};
    }
}

// Sources 17..25: the frame's macro as a centred value.
float macroSourceValue (int source, const MacroFrame& f) noexcept
{
    const float macros[] = {f.flux, f.tide, f.hue, f.sway, f.dive, f.span, f.aura, f.mist, f.heat};
    // Assumes the sources macroFlux..macroHeat are consecutive and in this array's order, and both
    // callers check the range first. A macro at 0.75 gives 0.5.
    return 2.0f * macros[source - matrixSource::macroFlux] - 1.0f;
}

// Source values for the routes to LFO and RND settings: only the global
// sources exist there, read before this sample's step.
float parameterSourceValue (int source, const ModulationCall& call, const ModulationSourceState& state,
                            const PresetData& patch, const MacroFrame& frame) noexcept
{
    using namespace matrixSource;

    switch (source)
    {
        case lfo1:
        case lfo2:
        case lfo3:
        {
            const auto k = (size_t) (source - lfo1);
            // Reads the LFO's shape at the stored phase, not state.lfoOutputs, and applies no
            // depth.
            return lfoShapeAt (lfoFromPatch (patch, k).shape, state.lfoPhases[k]);
        }
        case rnd1:
        case rnd2:
        case rnd3:
        {
            const auto k = (size_t) (source - rnd1);
            // Uses the patch's bias (call.randomBias), not the route-moved effective bias, so a
            // route to a bias does not feed back into this value.
            return randomSourceOutput (state.randomValues[k], call.randomBias[k]);
        }
        case organicDrift:
            return (float) std::sin (state.driftPhase);
        case macroSparkle:
            return 2.0f * frame.sparkle - 1.0f;
        case macroGlow:
            return 2.0f * frame.glow - 1.0f;
        // Per-voice sources (envelopes, followers, velocity, keys, slow drift) have no value in
        // these routes and give 0.
        default:
            return source >= macroFlux && source <= macroHeat ? macroSourceValue (source, frame) : 0.0f;
    }
}

// The effective LFO and RND settings for the held parameter sums: LFO rates
// move by up to 1.5 octaves and RND rates by 16 semitones' worth, the rest
// linearly; a zero sum leaves the patch value exactly.
void updateSourceSettings (ModulationCall& call, const PresetData& patch) noexcept
{
    const auto& m = call.parameterSums;

    for (size_t k = 0; k < 3; ++k)
    {
        auto lfo = lfoFromPatch (patch, k);
        auto& s = lfo.settings;
        const auto rateSum = m[lfoRateTargets[k]];
        // Example: a rate of 1 with a summed route of 1 becomes 1 × 2^1.5 ≈ 2.83. The result is
        // held to 0.001..20 either way.
        s.rate = juce::jlimit (0.001f, 20.0f, rateSum != 0.0f ? s.rate * std::exp2 (1.5f * rateSum) : s.rate);
        s.phase += 0.5f * m[lfoPhaseTargets[k]];
        s.smooth += 0.45f * m[lfoSmoothTargets[k]];
        s.bend += 0.45f * m[lfoBendTargets[k]];
        s.bias += 0.35f * m[lfoBiasTargets[k]];
        // lfoDepth is not clamped here: lfo1Scale and lfo2Scale clamp it further down, and the
        // third LFO has its own scaling.
        call.lfoDepth[k] = lfo.depth + 0.35f * m[lfoDepthTargets[k]];
        call.lfoSteps[k] = prepareLfoStep (lfo.shape, s, call.sampleRate);
    }

    for (size_t k = 0; k < 3; ++k)
    {
        const auto rateSum = m[randomRateTargets[k]];
        // Example: a sum of 1 multiplies the rate by 2^(16/12) ≈ 2.52, so 0.2 becomes about 0.5.
        // The result is held to 0.001..1.
        const auto rate = juce::jlimit (0.001f, 1.0f,
                                        rateSum != 0.0f ? call.randomRate[k] * std::exp2 (16.0f * rateSum / 12.0f)
                                                        : call.randomRate[k]);
        call.effectiveRandomDepth[k] =
            juce::jlimit (0.0f, 1.0f, call.randomDepth[k] + 0.35f * m[randomDepthTargets[k]]);
        const auto smooth = call.randomSmooth[k] + 0.55f * m[randomSmoothTargets[k]];
        call.effectiveRandomBias[k] = juce::jlimit (0.0f, 1.0f, call.randomBias[k] + 0.5f * m[randomBiasTargets[k]]);
        // The glide step is rescaled through stepForRate with the call's rateRatio. The smooth
        // value passed in here is not clamped.
        call.randomGlide[k] = stepForRate (randomGlideStep ((int) k, rate, smooth), call.rateRatio);
    }

    call.lfo1Scale = juce::jlimit (0.0f, 1.0f, call.lfoDepth[0]);
    call.lfo2Scale = juce::jlimit (0.0f, 1.0f, call.lfoDepth[1]);
    const auto d3 = call.lfoDepth[2];
    // A negative third-LFO depth fixes the scale at 0.55. Otherwise a depth of 0.5 gives 0.55 +
    // 0.225 = 0.775, plus 0.12 per unit of internalMotion3.
    call.lfo3MotionScale = 0.12f * patch.internalMotion3 + (d3 < 0.0f ? 0.55f : 0.55f + 0.45f * juce::jmin (1.0f, d3));
}

// The next SourceLookahead::length samples of the LFOs' bent shapes and of
// the organic drift, from copies of the accumulators stepped as the samples
// will step them: the sines of all of them in one kernel call, the bends'
// powers in another. The shapes without a sine (triangle, saw, stepped) are
// worked out on the spot.
void lookAhead (ModulationCall& call, const ModulationSourceState& state) noexcept
{
    using namespace modulationDetail;
    constexpr int length = SourceLookahead::length;
    auto& ahead = call.ahead;

    // There is room for at most 3 × length LFO sine angles plus 2 × length drift angles (the drift
    // and its slow angle per sample), so 5 × length always fits.
    alignas (64) double angles[5 * length];
    alignas (64) float sines[5 * length];
    int numAngles = 0;
    for (size_t k = 0; k < 3; ++k)
    {
        const auto& step = call.lfoSteps[k];
        auto accumulator = state.lfoPhases[k];
        for (int j = 0; j < length; ++j)
        {
            // The angle is taken before the accumulator steps, and the accumulator is a copy, so
            // state.lfoPhases moves only when the samples are actually run.
            const auto angle = wrapAngle (step.phaseOffset + accumulator);
            // Shape 0 needs a sine and is queued for the kernel; any other shape is worked out
            // here and stored straight into bentLfo.
            if (step.shape == 0)
                angles[numAngles++] = angle;
            else
                ahead.bentLfo[k][(size_t) j] = lfoStepShape (step.shape, angle);
            advanceAngle (accumulator, step.increment);
        }
    }
    // The drift angles start at this index. The sines come back in the same order, so drift sample
    // j is found at driftAngles + 2j.
    const auto driftAngles = numAngles;
    auto driftAngle = state.driftPhase;
    for (int j = 0; j < length; ++j)
    {
        // The drift steps before its angle is taken, matching stepModulationSources, which
        // advances state.driftPhase before reading ahead.drift[j].
        advanceOrganicDrift (driftAngle, call.driftIncrement);
        angles[numAngles++] = driftAngle;
        angles[numAngles++] = slowOrganicDriftAngle (driftAngle);
    }
    call.sineKernels->sinesOf (angles, sines, numAngles);

    alignas (64) float bases[3 * length], exponents[3 * length], powers[3 * length];
    int numPowers = 0, sine = 0;
    for (size_t k = 0; k < 3; ++k)
    {
        const auto& step = call.lfoSteps[k];
        for (size_t j = 0; j < (size_t) length; ++j)
        {
            auto& u = ahead.bentLfo[k][j];
            // Sines are consumed in the order they were queued (LFO k, then sample j), and every
            // value is mapped from -1..1 to 0..1.
            u = juce::jlimit (0.0f, 1.0f, 0.5f * (step.shape == 0 ? sines[sine++] : u) + 0.5f);
            if (step.bendDirection != 0)
            {
                // A downward bend raises the distance from the top to the power. With exponent 2,
                // a value of 0.5 becomes 0.25 upwards and 1 - 0.25 = 0.75 downwards.
                bases[numPowers] = step.bendDirection > 0 ? u : 1.0f - u;
                exponents[numPowers++] = step.bendExponent;
            }
        }
    }
    if (numPowers > 0)
        call.powerKernels->powersOf (bases, exponents, powers, numPowers);

    int power = 0;
    for (size_t k = 0; k < 3; ++k)
    {
        const auto direction = call.lfoSteps[k].bendDirection;
        if (direction != 0)
            for (auto& u : ahead.bentLfo[k])
            {
                // The powers are read back in the same k, j order they were queued, which is why
                // this loop walks only the LFOs with a bend.
                u = direction > 0 ? powers[power] : 1.0f - powers[power];
                ++power;
            }
    }

    for (size_t j = 0; j < (size_t) length; ++j)
        ahead.drift[j] = organicDriftOf (sines[driftAngles + 2 * (int) j], sines[driftAngles + 2 * (int) j + 1]);
    // next = 0 points at the first of the fresh samples; stepModulationSources refills the buffer
    // once next reaches length.
    ahead.next = 0;
}

// One of a voice's random walks: a new target from the voice's draws once the
// value has come close, then a step of the glide towards it.
CORVESSA_FAST_INLINE void stepRandomWalk (float& value, float& target, juce::uint32& seed, float step) noexcept
{
    // A new target is drawn only once the value is within 0.02 of the old one, so the seed
    // advances irregularly and the walk's speed comes from step alone.
    if (std::abs (target - value) < 0.02f)
        target = nextBipolar (seed);
    value += (target - value) * step;
}

// Whether some route with a non-negligible amount matches (source, target),
// on the stored indices.
template <typename Matches> bool anyLiveRoute (const PresetData& p, Matches&& matches) noexcept
{
    // The stored source, target and amount are read as they are, without clampMatrixSource or
    // clampMatrixTarget.
    for (size_t r = 0; r < (size_t) numMatrixRoutes; ++r)
        if (std::abs (p.matrixAmount[r]) > negligibleRouteAmount && matches (p.matrixSource[r], p.matrixTarget[r]))
            return true;

    return false;
}
} // namespace

ModulationCall beginModulationCall (const PresetData& p, const MacroFrame& frame, double sampleRate,
                                    int performanceMode, bool anyLayerEnabled,
                                    const MatrixRouteAmounts* heardRouteAmounts) noexcept
{
    ModulationCall call;
    call.routes = collectMatrixRoutes (p, heardRouteAmounts);
    // From performance mode 2 up, unless EngineMath::reference is set, the voice routes are
    // replaced by saverVoiceRoutes' selection of them.
    if (performanceMode >= 2 && !EngineMath::reference)
        call.routes.voice = saverVoiceRoutes (call.routes.voice);
    // The mask sets how often the route-driven LFO and RND settings are re-read: every 8 samples
    // for mode 0 or below, every 16 for mode 1, and every 32 for mode 2 and up.
    call.parameterSumMask = performanceMode <= 0 ? 7 : (performanceMode == 1 ? 15 : 31);
    call.sampleRate = sampleRate;
    call.rateRatio = tuningSamplesPerSample (sampleRate);

    const float rates[] = {p.rnd1Rate, p.rnd2Rate, p.rnd3Rate};
    const float depths[] = {p.rnd1Depth, p.rnd2Depth, p.rnd3Depth};
    const float smooths[] = {p.rnd1Smooth, p.rnd2Smooth, p.rnd3Smooth};
    const float biases[] = {p.rnd1Bias, p.rnd2Bias, p.rnd3Bias};
    for (size_t k = 0; k < 3; ++k)
    {
        call.randomRate[k] = juce::jlimit (0.001f, 1.0f, rates[k]);
        call.randomDepth[k] = juce::jlimit (0.0f, 1.0f, depths[k]);
        call.randomSmooth[k] = juce::jlimit (0.0f, 1.0f, smooths[k]);
        call.randomBias[k] = juce::jlimit (0.0f, 1.0f, biases[k]);
    }

    // Followers: brightness rises over about 2 to 3.4 s (tide and the
    // brightness rate shorten it), aura over up to 3.7 s; both fall slower.
    const auto brightnessTime = ((1.2 * frame.tideBase + 2.2) * (1.0 - p.env2Rate) + 0.18);
    const auto auraTime = (3.4 * (1.0 - p.env3Rate) + 0.3);
    // Example at 48 kHz, with tideBase 0.5 and env2Rate 0: 2.8 + 0.18 = 2.98 s, a coefficient of 1
    // / (48000 × 2.98) ≈ 7.0e-6. An env2Rate of 1 shortens the time to 0.18 s. The clamp keeps the
    // coefficient within 1e-6..1.
    call.brightnessCoefficient = (float) juce::jlimit (0.000001, 1.0, 1.0 / (sampleRate * brightnessTime));
    // An env3Rate of 1 shortens the aura time to 0.3 s.
    call.auraCoefficient = (float) juce::jlimit (0.000001, 1.0, 1.0 / (sampleRate * auraTime));
    // Falling uses 0.22 and 0.16 of the rising coefficients, so the followers fall about 4.5 and 6
    // times slower than they rise.
    call.brightnessFall = 0.22f * call.brightnessCoefficient;
    call.auraFall = 0.16f * call.auraCoefficient;

    call.tideShaped = shapedTide (frame.tide);
    call.swayShaped = shapedSway (frame.sway);
    // The walks, slow drift, random sources and morph-envelope smoothing step
    // per sample: each step is scaled to take as long at any rate as at 48 kHz.
    const auto ratio = tuningSamplesPerSample (sampleRate);
    // With shaped sway at 0 the walk step is 0.00055 per 48 kHz sample; each unit of shaped sway
    // adds 0.0014.
    call.walkStep = stepForRate (0.0014f * call.swayShaped + 0.00055f, ratio);

    // The slow drift is stepped per voice only when its amount, an enabled layer or a live route
    // can use it; otherwise stepVoiceModulation leaves slowDrift still.
    call.slowDriftOn =
        p.slowDriftAmount > 0.0005f || anyLayerEnabled ||
        anyLiveRoute (p, [] (int source, int target)
                      { return source == matrixSource::slowOrganicDrift || target == matrixTarget::slowDriftAmount; });
    // A negative amount keeps only the 0.00004 floor. An amount of 1 gives 0.00036, and amounts
    // above 1 are capped there.
    call.slowDriftStep = stepForRate (
        p.slowDriftAmount < 0.0f ? 0.00004f : 0.00032f * juce::jmin (1.0f, p.slowDriftAmount) + 0.00004f, ratio);
    call.morphEnvelopeRise = stepForRate (0.0036f, ratio);
    call.morphEnvelopeFall = stepForRate (0.0018f, ratio);
    // A route still gliding out is listed though the patch's amount is 0.
    const auto reachesNoiseFilter = [] (int target)
    { return target == matrixTarget::noiseColor || target == matrixTarget::noiseFilterCutoff; };
    // The flag is set when either the patch's live routes or the call's voice routes reach the
    // noise filter's colour or cutoff.
    call.noiseFilterModulated =
        anyLiveRoute (p, [&] (int, int target) { return reachesNoiseFilter (target); }) ||
        std::any_of (call.routes.voice.begin(), call.routes.voice.end(),
                     [&] (const MatrixRoute& route) { return reachesNoiseFilter (route.target); });

    call.drift = organicDriftFor (frame);
    call.driftIncrement = organicDriftIncrement (call.drift.rate, sampleRate);
    // This call must come after the random fields, sampleRate and rateRatio set above, because it
    // reads them.
    updateSourceSettings (call, p);

    call.pitchDriftScale = 0.045f + 0.055f * frame.engineSway;
    call.pitchMotionScale = 0.005f + 0.007f * frame.fluxBase + 0.004f * call.swayShaped;
    call.cutoffDriftScale = 0.18f + 0.24f * frame.engineSway;
    call.positionBase = 0.62f * frame.fluxBase;
    call.positionMotionScale = 0.14f + 0.08f * call.swayShaped;

    // These are the settings with every route sum at 0. Voices get them back unchanged when there
    // are no voice routes, and lastVoice starts from them.
    call.unmodulated = applyVoiceRouteSums (MatrixTargetSums{}, p, frame);
    call.voiceReach = voiceRouteReach (call.routes.voice);
    // The voice routes are split into a shared list, evaluated once per sample, and an own list,
    // evaluated per voice (see stepVoiceModulation).
    call.splitRoutes = splitVoiceRoutes (call.routes.voice);
    call.lastVoice = call.unmodulated;
    return call;
}

void setHeardRouteAmounts (ModulationCall& call, const MatrixRouteAmounts& heard) noexcept
{
    // The call holds four lists of route entries, so each one must be updated, with route.index
    // picking that route's heard amount. The reaches computed at the start of the call stay as
    // they were.
    for (auto* list :
         {&call.routes.voice, &call.routes.sourceParameter, &call.splitRoutes.shared, &call.splitRoutes.own})
        for (int k = 0; k < list->size; ++k)
        {
            auto& route = list->entries[(size_t) k];
            route.amount = heard[(size_t) route.index];
        }
}

SharedModulation stepModulationSources (ModulationCall& call, ModulationSourceState& state, const PresetData& patch,
                                        const MacroFrame& frame, int sampleIndex) noexcept
{
    call.sampleIndex = sampleIndex;
    // Source-parameter routes are re-evaluated only on the samples the mask lets through. Setting
    // next to length then discards the lookahead samples computed from the old LFO steps.
    if (!call.routes.sourceParameter.empty() && (sampleIndex & call.parameterSumMask) == 0)
    {
        evaluateRouteSums (call.routes.sourceParameter, call.parameterSums,
                           [&] (int source) { return parameterSourceValue (source, call, state, patch, frame); });
        updateSourceSettings (call, patch);
        call.ahead.next = SourceLookahead::length;
    }

    SharedModulation out;
    out.lfoDepth = call.lfoDepth;
    out.randomDepth = call.effectiveRandomDepth;

    // The lookahead path needs both kernels, which PadEngine::beginModulationCall sets, and it is
    // skipped when EngineMath::reference is set; each sample is then worked out directly.
    if (call.sineKernels != nullptr && call.powerKernels != nullptr && !EngineMath::reference)
    {
        auto& ahead = call.ahead;
        if (ahead.next >= SourceLookahead::length)
            lookAhead (call, state);
        const auto j = (size_t) ahead.next++;
        // Both paths step LFO 1, LFO 2, the drift and LFO 3 in the same order.
        out.lfo[0] = runLfoStepFrom (state.lfoPhases[0], state.lfoOutputs[0], call.lfoSteps[0], ahead.bentLfo[0][j]);
        out.lfo[1] = runLfoStepFrom (state.lfoPhases[1], state.lfoOutputs[1], call.lfoSteps[1], ahead.bentLfo[1][j]);
        advanceOrganicDrift (state.driftPhase, call.driftIncrement);
        out.drift = ahead.drift[j];
        out.lfo[2] = runLfoStepFrom (state.lfoPhases[2], state.lfoOutputs[2], call.lfoSteps[2], ahead.bentLfo[2][j]);
    }
    else
    {
        out.lfo[0] = runLfoStep (state.lfoPhases[0], state.lfoOutputs[0], call.lfoSteps[0]);
        out.lfo[1] = runLfoStep (state.lfoPhases[1], state.lfoOutputs[1], call.lfoSteps[1]);
        out.drift = stepOrganicDriftBy (state.driftPhase, call.driftIncrement);
        out.lfo[2] = runLfoStep (state.lfoPhases[2], state.lfoOutputs[2], call.lfoSteps[2]);
    }

    // The random sources glide with the route-moved bias and the glide step from
    // updateSourceSettings.
    for (size_t k = 0; k < 3; ++k)
        out.random[k] = stepRandomSourceBy (state.randomValues[k], state.randomTargets[k], state.randomStates[k],
                                            call.randomGlide[k], call.effectiveRandomBias[k]);

    // Shared derived values: the depth-scaled sources and the small wobbles
    // of pitch, cutoff and resonance that keep a held chord alive.
    out.dLfo1 = call.lfo1Scale * out.lfo[0];
    out.dLfo2 = call.lfo2Scale * out.lfo[1];
    out.lfo3Motion = call.lfo3MotionScale * out.lfo[2];
    for (size_t k = 0; k < 3; ++k)
        out.dRandom[k] = out.randomDepth[k] * out.random[k];

    out.driftScaled = out.drift * call.drift.depth;
    // The pitch wobble is held to ±0.24 whatever the depths; the cutoff and resonance wobbles
    // below are not clamped.
    out.pitchWobble =
        juce::jlimit (-0.24f, 0.24f, out.driftScaled * call.pitchDriftScale + out.lfo3Motion * call.pitchMotionScale);
    out.cutoffWobble = out.driftScaled * call.cutoffDriftScale;
    out.resonanceWobble = 0.03f * out.driftScaled;
    out.positionMotion = call.positionBase + call.positionMotionScale * out.lfo3Motion + 0.11f * out.dLfo1;
    // The all-pass coefficient sits at 0.42, moves 0.1 per unit of lfo3Motion and is held inside
    // ±0.98.
    out.allpassCoefficient = juce::jlimit (-0.98f, 0.98f, 0.42f + 0.1f * out.lfo3Motion);
    return out;
}

float voiceSourceValue (int source, const PadVoice& voice, const SharedModulation& shared, const PresetData& patch,
                        const MacroFrame& frame) noexcept
{
    using namespace matrixSource;

    switch (source)
    {
        case lfo1:
        case lfo2:
        case lfo3:
            return shared.lfo[(size_t) (source - lfo1)];
        case rnd1:
        case rnd2:
        case rnd3:
            return shared.random[(size_t) (source - rnd1)];
        case ampEnvelope:
            return voice.envelopeLevels[EnvelopeSlot::amp];
        case filterEnvelope:
            return voice.envelopeLevels[EnvelopeSlot::filter];
        case morphEnvelope:
            return juce::jlimit (0.0f, 1.0f, voice.smoothedMorphEnvelope);
        case brightnessEnvelope:
            return voice.brightnessFollower;
        case auraEnvelope:
            return voice.auraFollower;
        case velocity:
            return voice.velocity;
        case keyTrack:
            // Key tracking is centred on note 60 and reaches ±1 four octaves away: note 84 gives
            // 0.5 and note 12 gives -1.
            return juce::jlimit (-1.0f, 1.0f, (float) (voice.note - 60) / 48.0f);
        case noteNumber:
            // Note 0 gives -1 and note 127 gives 1, so note 64 lands just above 0 (about 0.008).
            return juce::jlimit (-1.0f, 1.0f, 2.0f * (float) voice.note / 127.0f - 1.0f);
        case organicDrift:
            return shared.drift;
        case slowOrganicDrift:
            return voice.slowDrift;
        // The voice routes follow the patch's own sparkle knob, not the
        // frame's shaped value.
        case macroSparkle:
            return 2.0f * patch.sparkleAmount - 1.0f;
        case macroGlow:
            return 2.0f * frame.glow - 1.0f;
        default:
            return source >= macroFlux && source <= macroHeat ? macroSourceValue (source, frame) : 0.0f;
    }
}

const VoiceModulation& stepVoiceModulation (PadVoice& voice, ModulationCall& call, const SharedModulation& shared,
                                            const PresetData& patch, const MacroFrame& frame) noexcept
{
    // The slow drift walks towards a random target the same way stepRandomWalk does, but draws a
    // new target within 0.015 of the old one.
    if (call.slowDriftOn)
    {
        if (std::abs (voice.slowDriftTarget - voice.slowDrift) < 0.015f)
            voice.slowDriftTarget = nextBipolar (voice.noiseSeed);
        voice.slowDrift += (voice.slowDriftTarget - voice.slowDrift) * call.slowDriftStep;
    }

    // The followers rise while the key is held and fall several times slower.
    const auto held = voice.gate ? 1.0f : 0.0f;
    // With the gate on, the follower rises towards 1 with the rising coefficient. With the gate
    // off, its target is 0 and the smaller fall coefficient applies.
    voice.brightnessFollower +=
        (held - voice.brightnessFollower) * (voice.gate ? call.brightnessCoefficient : call.brightnessFall);
    voice.auraFollower += (held - voice.auraFollower) * (voice.gate ? call.auraCoefficient : call.auraFall);

    // Each call steps all three envelopes once, so this must be called exactly once per voice per
    // sample, whether or not there are routes.
    voice.envelopeLevels[EnvelopeSlot::amp] = voice.ampEnvelope.getNextSample();
    voice.envelopeLevels[EnvelopeSlot::filter] = voice.filterEnvelope.getNextSample();
    voice.envelopeLevels[EnvelopeSlot::morph] = voice.morphEnvelope.getNextSample();

    const auto e = voice.envelopeLevels[EnvelopeSlot::morph];
    // The envelope rises at 0.0036 and falls at 0.0018 per 48 kHz sample, so the smoothed morph
    // envelope falls half as fast as it rises.
    voice.smoothedMorphEnvelope += (e - voice.smoothedMorphEnvelope) *
                                   (e >= voice.smoothedMorphEnvelope ? call.morphEnvelopeRise : call.morphEnvelopeFall);

    auto& walks = voice.randomWalks;
    // Both walks draw from the voice's noiseSeed, first then second; swapping them, or adding a
    // draw between them, changes every later value.
    stepRandomWalk (walks[RandomWalkSlot::firstValue], walks[RandomWalkSlot::firstTarget], voice.noiseSeed,
                    call.walkStep);
    stepRandomWalk (walks[RandomWalkSlot::secondValue], walks[RandomWalkSlot::secondTarget], voice.noiseSeed,
                    call.walkStep);

    // Envelopes, followers and walks are already stepped above, so this early return still keeps
    // the voice's state moving.
    if (call.routes.voice.empty())
        return call.unmodulated;

    const auto valueOf = [&] (int source) { return voiceSourceValue (source, voice, shared, patch, frame); };
    // When EngineMath::reference is set, or sampleIndex is negative, each voice evaluates all its
    // voice routes on its own with the full reach.
    if (EngineMath::reference || call.sampleIndex < 0)
    {
        evaluateRouteSums (call.routes.voice, call.voiceSums, valueOf);
        applyReachedVoiceRouteSums (call.voiceSums, patch, frame, call.voiceReach, call.lastVoice);
        return call.lastVoice;
    }

    // The shared routes' sums and settings stay in voiceSums and lastVoice
    // for the sample's other voices: their own routes touch neither.
    auto& split = call.splitRoutes;
    // sharedRoutesSample records the sample whose shared routes were already applied, so only the
    // sample's first voice evaluates them and the later voices reuse voiceSums and lastVoice.
    if (call.sharedRoutesSample != call.sampleIndex && !split.shared.empty())
    {
        evaluateRouteSums (split.shared, call.voiceSums, valueOf);
        applyReachedVoiceRouteSums (call.voiceSums, patch, frame, split.sharedReach, call.lastVoice);
        call.sharedRoutesSample = call.sampleIndex;
    }
    if (!split.own.empty())
    {
        // Own routes are evaluated for every voice, on top of the shared results left in voiceSums
        // and lastVoice.
        evaluateRouteSums (split.own, call.voiceSums, valueOf);
        applyReachedVoiceRouteSums (call.voiceSums, patch, frame, split.ownReach, call.lastVoice);
    }
    return call.lastVoice;
}

} // namespace corvessa

//==============================================================================
corvessa::ModulationCall corvessa::PadEngine::beginModulationCall (const corvessa::MacroFrame& frame,
                                                                   int performanceMode, bool anyLayerEnabled,
                                                                   const corvessa::MatrixRouteAmounts* heard) const
{
    auto call =
        corvessa::beginModulationCall (currentPad, frame, currentSampleRate, performanceMode, anyLayerEnabled, heard);
    // These pointers put stepModulationSources on its lookahead path, so the engine's kernel
    // objects must outlive the call.
    call.sineKernels = &tailKernels;
    call.powerKernels = &sourceKernels;
    return call;
}

corvessa::SharedModulation corvessa::PadEngine::stepModulationSources (corvessa::ModulationCall& call,
                                                                       const corvessa::MacroFrame& frame,
                                                                       int sampleIndex)
{
    corvessa::ModulationSourceState state{lfoPhases,          lfoOutputs,          driftPhase,
                                          randomSourceValues, randomSourceTargets, randomSourceStates};
    const auto shared = corvessa::stepModulationSources (call, state, currentPad, frame, sampleIndex);

    // The editor's view of the random sources, refreshed every 32 samples.
    if ((sampleIndex & 31) == 0)
        for (size_t k = 0; k < 3; ++k)
            randomSourceTelemetry[k].store (shared.random[k], std::memory_order_relaxed);

    return shared;
}

std::array<float, 5> corvessa::PadEngine::getVoiceDisplayLevels (const PadVoice& voice)
{
    return corvessa::voiceDisplayLevels (voice);
}
