#pragma once

// The matrix tables live with the engine that runs the routes.
#include "engine/modulation/MatrixTables.h"

#include <juce_core/juce_core.h>

namespace corvessa
{

// The tables as the editor and the host parameters show them. Out-of-range
// indices clamp to the first or last entry.
juce::StringArray getMatrixSourceNames();
juce::StringArray getMatrixTargetNames();
juce::String getMatrixSourceName (int index);
juce::String getMatrixTargetName (int index);
juce::String getMatrixTargetParameterID (int index);

// Every target but the two reserved ones may be chosen for a route.
bool isMatrixTargetVisible (int index);

} // namespace corvessa
