/*
 * Estimates, for display, how far the modulation matrix is moving each parameter right now.
 * ModulationEstimateParameters::resolve must run first: it caches the raw parameter pointers and
 * maps each parameter id to the first target number that names it. estimateMatrixModulation reads
 * every route's raw values, keeps the routes readEstimateRoute accepts and whose target names the
 * asked id, and sums amount × source value × the target's visual scale. The source values come
 * from the engine's LFO, RND and envelope snapshots, the wall clock and the macros.
 * estimateModulationLed adds the cutoff's movement that needs no route.
 */
#include "ModulationEstimate.h"

#include "ModulationSources.h"
#include "engine/EffectMath.h"
#include "engine/PadEngine.h"
#include "processor/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace corvessa
{

namespace
{
// The rule list is ordered and the first match wins. "whole" rules need an exact match, the others
// a case-insensitive substring. For example, "filterCutoff" gives 0.32, and an id holding both
// "coarse" and "rate" gives 0.20. Anything unmatched gives 0.26.
float scaleForParameterId (const juce::String& id)
{
    struct Rule
    {
        const char* text;
        bool whole; // the identifier must be exactly this, else contain it
        float scale;
    };

    // The first rule that matches decides.
    static const Rule rules[] = {
        {"coarse", false, 0.20f},     {"fine", false, 0.16f},    {"cutoff", false, 0.32f}, {"resonance", true, 0.24f},
        {"filterDrive", true, 0.22f}, {"rate", false, 0.22f},    {"time", false, 0.22f},   {"attack", false, 0.22f},
        {"decay", false, 0.22f},      {"release", false, 0.22f}, {"mix", false, 0.34f},    {"amount", false, 0.32f},
        {"depth", false, 0.30f},      {"spread", false, 0.28f},
    };

    for (const auto& rule : rules)
        if (rule.whole ? id == rule.text : id.containsIgnoreCase (rule.text))
            return rule.scale;

    return 0.26f;
}

using TargetScaleTable = std::array<float, numMatrixTargets>;

// The table is indexed by target number, including target 0, from each target's parameter id.
TargetScaleTable makeTargetScaleTable()
{
    TargetScaleTable table{};
    for (int t = 0; t < numMatrixTargets; ++t)
        table[(size_t) t] = scaleForParameterId (getMatrixTargetDefinitionTable()[t].parameterId);
    return table;
}

// A relaxed load. A null pointer reads as the fallback, so a missing parameter counts as 0 unless
// told otherwise.
float raw (const std::atomic<float>* parameter, float fallback = 0.0f) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : fallback;
}
} // namespace

// The table is built once, on the first call. The target is clamped first, so any int indexes
// inside the table.
float matrixTargetVisualScale (int target) noexcept
{
    static const auto table = makeTargetScaleTable();
    return table[(size_t) clampMatrixTarget (target)];
}

// Phase is taken as 0..1 of a cycle and turned into radians. The raw shape is rounded half-even to
// a shape index, and the shaped value is held to -1..1.
float estimateLfoValue (float rawShape, float phase) noexcept
{
    const auto angle = (double) juce::jlimit (0.0f, 1.0f, phase) * juce::MathConstants<double>::twoPi;
    return juce::jlimit (-1.0f, 1.0f, lfoShapeAt (roundHalfEven (rawShape), angle));
}

// Over the active telemetry rows only, each level and the two note values keep their maximum. Key
// track is (note - 60) / 48 held to -1..1, so note 84 gives 0.5 and note 108 gives 1. Note number
// is note / 127.
EstimateVoiceMaxima gatherVoiceMaxima (const EnvelopeTelemetryWords& telemetry) noexcept
{
    EstimateVoiceMaxima maxima;

    for (int v = 0; v < numTelemetryVoices; ++v)
    {
        const auto row = telemetry.load (v);
        if (!row.active)
            continue;

        maxima.anyActive = true;
        for (size_t k = 0; k < maxima.levels.size(); ++k)
            maxima.levels[k] = juce::jmax (maxima.levels[k], row.levels[k]);

        maxima.keyTrack = juce::jmax (maxima.keyTrack, juce::jlimit (-1.0f, 1.0f, (float) (row.note - 60) / 48.0f));
        maxima.noteNumber = juce::jmax (maxima.noteNumber, juce::jlimit (0.0f, 1.0f, (float) row.note / 127.0f));
    }

    return maxima;
}

float estimateSourceValue (int source, const EstimateSourceInputs& in) noexcept
{
    const auto& voices = in.voices;

    switch (source)
    {
        case 1:
        case 2:
        case 3:
            return in.lfo[(size_t) (source - 1)];
        case 4:
        case 5:
        case 6:
            return in.random[(size_t) (source - 4)];
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
            return voices.levels[(size_t) (source - 7)];
        case 12: // the editor has no velocities: the loudest envelope stands in
            return voices.anyActive ? voices.levels[0] : 0.0f;
        case 13:
            return voices.anyActive ? voices.keyTrack : 0.0f;
        case 14:
            // The 0..1 note number is mapped to -1..1: note 127 gives 1 and note 0 gives -1.
            return voices.anyActive ? 2.0f * voices.noteNumber - 1.0f : 0.0f;
        case 15:
            // in.seconds is wall-clock time, so this sine repeats about every 20 s (2π / 0.31).
            return (float) std::sin (0.31 * in.seconds);
        case 16:
            // This one repeats about every 37 s (2π / 0.17), starts 0.9 rad in, and is scaled by
            // the slow drift amount held to 0..1.
            return clamp01 (in.slowDriftAmount) * (float) std::sin (0.17 * in.seconds + 0.9);
        default:
            break;
    }

    if (source >= 17 && source <= 27)
        return 2.0f * in.macros[(size_t) (source - 17)] - 1.0f;

    return 0.0f;
}

// Targets ≤ 0 or reserved, sources ≤ 0, and amounts within ±0.0005 after clamping to -1..1 are
// rejected. On false, route is left as it was. On true, source and target are clamped into their
// ranges.
bool readEstimateRoute (float rawSource, float rawTarget, float rawAmount, EstimateRoute& route) noexcept
{
    const auto target = roundHalfEven (rawTarget);
    if (target <= 0 || target == reservedGainTarget || target == reservedOutputTarget)
        return false;

    const auto source = roundHalfEven (rawSource);
    if (source <= 0)
        return false;

    const auto amount = juce::jlimit (-1.0f, 1.0f, rawAmount);
    if (std::abs (amount) <= 0.0005f)
        return false;

    route = {clampMatrixSource (source), clampMatrixTarget (target), amount};
    return true;
}

ModulationEstimateParameters ModulationEstimateParameters::resolve (juce::AudioProcessorValueTreeState& parameters)
{
    ModulationEstimateParameters p;

    for (int r = 0; r < numMatrixRoutes; ++r)
    {
        const auto& ids = getMatrixRouteParameterIds (r);
        p.routes[(size_t) r] = {parameters.getRawParameterValue (ids.source),
                                parameters.getRawParameterValue (ids.target),
                                parameters.getRawParameterValue (ids.amount)};
    }

    p.lfoShapes = {parameters.getRawParameterValue ("lfo1Shape"), parameters.getRawParameterValue ("lfo2Shape"),
                   parameters.getRawParameterValue ("lfo3Shape")};
    p.slowDriftAmount = parameters.getRawParameterValue ("slowDriftAmount");
    p.filterEnvAmount = parameters.getRawParameterValue ("filterEnvAmount");
    p.lfo3Depth = parameters.getRawParameterValue ("lfo3Depth");
    p.internalMotion1 = parameters.getRawParameterValue ("internalMotion1");

    // Every parameter the tree holds gets an entry with target 0. That lets estimateModulationLed
    // tell unknown ids, which give 0, from known ids that no route can reach.
    for (const auto& spec : getParameterSpecs())
        if (parameters.getParameter (spec.id) != nullptr)
            p.targetOfParameter.emplace (spec.id, 0);

    // Reserved targets never act, so they mark nothing as reachable.
    for (int t = 1; t < numMatrixTargets; ++t)
    {
        if (t == reservedGainTarget || t == reservedOutputTarget)
            continue;

        const auto found = p.targetOfParameter.find (getMatrixTargetDefinitionTable()[t].parameterId);
        // Only a 0 entry is replaced, so the lowest target number naming an id keeps it. The loop
        // starts at 1, so target 0 never claims one.
        if (found != p.targetOfParameter.end() && found->second == 0)
            found->second = t;
    }

    return p;
}

float estimateMatrixModulation (const ModulationEstimateParameters& p, const MacroParameterPointers& macroParameters,
                                const PadEngine& engine, const juce::String& parameterId)
{

    const auto found = p.targetOfParameter.find (parameterId);
    // Ids that are unknown or that no target reaches return 0 without reading any route.
    if (found == p.targetOfParameter.end() || found->second == 0)
        return 0.0f;

    bool gathered = false;
    EstimateSourceInputs inputs;
    float sum = 0.0f;

    for (const auto& routeParameters : p.routes)
    {
        // A null amount pointer is not checked here: raw reads it as 0, and readEstimateRoute then
        // drops the route.
        if (routeParameters.source == nullptr || routeParameters.target == nullptr)
            continue;

        EstimateRoute route;
        if (!readEstimateRoute (raw (routeParameters.source), raw (routeParameters.target),
                                raw (routeParameters.amount), route))
            continue;

        // The comparison is by parameter id, not target number, so every target naming this id
        // adds to the sum.
        if (parameterId != getMatrixTargetDefinitionTable()[route.target].parameterId)
            continue;

        // The live values are read once, on the first route that shows.
        if (!gathered)
        {
            gathered = true;
            const auto lfoPhases = engine.getLfoPhaseSnapshot().phases;
            const auto randomValues = engine.getRandomSourceSnapshot();
            for (size_t k = 0; k < 3; ++k)
            {
                inputs.lfo[k] = estimateLfoValue (raw (p.lfoShapes[k]), lfoPhases[k]);
                inputs.random[k] = randomValues[k];
            }

            inputs.voices = gatherVoiceMaxima (engine.getEnvelopeTelemetry());
            inputs.seconds = juce::Time::getMillisecondCounterHiRes() * 0.001;
            inputs.slowDriftAmount = raw (p.slowDriftAmount);

            const auto& m = macroParameters;
            // This order fixes which macro each of the sources 17..27 reads.
            const std::atomic<float>* macros[] = {m.halvane, m.drift, m.tone,   m.motion,        m.depth,     m.width,
                                                  m.space,   m.air,   m.warmth, m.sparkleAmount, m.glowAmount};
            for (size_t k = 0; k < inputs.macros.size(); ++k)
                inputs.macros[k] = raw (macros[k]);
        }

        sum += route.amount * estimateSourceValue (route.source, inputs) * matrixTargetVisualScale (route.target);
    }

    return juce::jlimit (-maxModulationEstimate, maxModulationEstimate, sum);
}

float estimateModulationLed (const ModulationEstimateParameters& p, const MacroParameterPointers& macroParameters,
                             const PadEngine& engine, const juce::String& parameterId)
{

    // Known ids pass even when no route reaches them, so "cutoff" still shows its extra movement.
    if (p.targetOfParameter.find (parameterId) == p.targetOfParameter.end())
        return 0.0f;

    // The cutoff also moves by the filter envelope and by the core motion's
    // LFO 3 without any route, and its ring shows that too.
    float extra = 0.0f;
    if (parameterId == "cutoff")
    {
        // levels[1] is the highest second envelope level among the active voices, the same value
        // source 8 reads.
        const auto filterLevel = gatherVoiceMaxima (engine.getEnvelopeTelemetry()).levels[1];
        const auto lfo3 = estimateLfoValue (raw (p.lfoShapes[2]), engine.getLfoPhaseSnapshot().phases[2]);
        // For example, a filter level of 0.5 with filterEnvAmount 1 gives 0.12. LFO 3 at 1 with
        // depth and motion both at 1 adds 0.1. The route estimate is added before the final clamp.
        extra = 0.24f * filterLevel * clamp01 (raw (p.filterEnvAmount)) +
                0.1f * lfo3 * clamp01 (raw (p.lfo3Depth)) * clamp01 (raw (p.internalMotion1));
    }

    return juce::jlimit (-maxModulationEstimate, maxModulationEstimate,
                         estimateMatrixModulation (p, macroParameters, engine, parameterId) + extra);
}

} // namespace corvessa
