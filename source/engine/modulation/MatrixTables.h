#pragma once

#include <juce_core/juce_core.h>

namespace corvessa
{

constexpr int numMatrixRoutes = 12;
constexpr int numMatrixSources = 28;
constexpr int numMatrixTargets = 123;

// Reserved targets: they name parameters but are never applied and never offered.
constexpr int reservedGainTarget = 23;
constexpr int reservedOutputTarget = 24;

struct MatrixTargetDefinition
{
    const char* displayName;
    const char* parameterId; // "None" for target 0
};

// The 28 source names; index = source number, part of the file formats.
const char* const* getMatrixSourceNameTable();

// The 123 targets; index = target number, part of the file formats.
const MatrixTargetDefinition* getMatrixTargetDefinitionTable();

// Parameter identifiers of route r (0..11): source, target, amount.
struct MatrixRouteParameterIds
{
    const char* source;
    const char* target;
    const char* amount;
};
const MatrixRouteParameterIds& getMatrixRouteParameterIds (int route);

inline int clampMatrixSource (int index) noexcept { return juce::jlimit (0, numMatrixSources - 1, index); }
inline int clampMatrixTarget (int index) noexcept { return juce::jlimit (0, numMatrixTargets - 1, index); }

} // namespace corvessa
