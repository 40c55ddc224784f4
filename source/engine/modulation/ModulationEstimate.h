#pragma once

#include "MacroFrame.h"
#include "MatrixTables.h"
#include "engine/Telemetry.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <unordered_map>

// The editor's picture of how much each parameter is being modulated right
// now. It runs on the message thread from what the audio thread publishes
// (LFO phases, random-source values, the voices' envelope rows), the raw
// parameter values and the clock; it never touches the engine's own state, so
// it is an estimate for the knob rings, not the value the voices hear.
namespace corvessa
{

// Bounds of an estimate: a ring never quite reaches the end of its travel.
constexpr float maxModulationEstimate = 0.85f;

// How far a target's modulation swings its knob ring per unit of route
// amount: pitch and filter settings are sensitive, so they show a shorter arc
// than mixes. `target` is held to the target table.
float matrixTargetVisualScale (int target) noexcept;

// The LFO value the editor shows: the bare shape (raw shape index, rounded and
// held to 0..3) at a published phase (fraction of a cycle, held to 0..1).
float estimateLfoValue (float rawShape, float phase) noexcept;

// Maxima over the published rows of sounding voices, each starting from 0.
struct EstimateVoiceMaxima
{
    bool anyActive = false;
    std::array<float, numDisplayLevels> levels{}; // amp, filter, morph, brightness, aura
    float keyTrack = 0.0f;                        // clamp((note - 60) / 48, -1, 1)
    float noteNumber = 0.0f;                      // clamp(note / 127, 0, 1)
};

EstimateVoiceMaxima gatherVoiceMaxima (const EnvelopeTelemetryWords& telemetry) noexcept;

// The live source values an estimate is made from.
struct EstimateSourceInputs
{
    std::array<float, 3> lfo{};    // estimateLfoValue of LFO 1..3
    std::array<float, 3> random{}; // published RND 1..3
    EstimateVoiceMaxima voices;
    double seconds = 0.0;           // clock time, drives the drift sources
    float slowDriftAmount = 0.0f;   // raw
    std::array<float, 11> macros{}; // raw Flux .. Heat, Sparkle, Glow
};

// Value of matrix source 1..27 for the estimate; 0 for anything else.
float estimateSourceValue (int source, const EstimateSourceInputs& inputs) noexcept;

// A route as the estimate reads it from raw parameter values. False when the
// route shows nothing: no source, no or a reserved target, a near-zero amount.
struct EstimateRoute
{
    int source = 0, target = 0;
    float amount = 0.0f;
};

bool readEstimateRoute (float rawSource, float rawTarget, float rawAmount, EstimateRoute& route) noexcept;

//==============================================================================
// The parameters the estimate reads, resolved once when the processor is
// built, with every parameter identifier mapped to the matrix target that
// names it (0 for parameters no route can reach), so a query costs one look-up
// by identifier.
struct ModulationEstimateParameters
{
    struct Route
    {
        std::atomic<float>* source = nullptr;
        std::atomic<float>* target = nullptr;
        std::atomic<float>* amount = nullptr;
    };

    std::array<Route, numMatrixRoutes> routes{};
    std::array<std::atomic<float>*, 3> lfoShapes{};
    std::atomic<float>* slowDriftAmount = nullptr;
    std::atomic<float>* filterEnvAmount = nullptr;
    std::atomic<float>* lfo3Depth = nullptr;
    std::atomic<float>* internalMotion1 = nullptr;

    std::unordered_map<juce::String, int> targetOfParameter;

    static ModulationEstimateParameters resolve (juce::AudioProcessorValueTreeState& parameters);
};

class PadEngine;

// How strongly a parameter is being modulated right now, -0.85..0.85, for the
// knobs' live modulation arcs: from the matrix routes alone, and (the LED
// amount) with the cutoff's own envelope and motion added. Both read the
// parameters and what the engine last published, never the engine's running state.
float estimateMatrixModulation (const ModulationEstimateParameters& p, const MacroParameterPointers& macroParameters,
                                const PadEngine& engine, const juce::String& parameterId);
float estimateModulationLed (const ModulationEstimateParameters& p, const MacroParameterPointers& macroParameters,
                             const PadEngine& engine, const juce::String& parameterId);

} // namespace corvessa
