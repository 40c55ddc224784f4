/*
 * Turns the matrix source and target tables into display lists, and looks up single names and
 * parameter ids. Each single lookup passes its index through the clamp functions first.
 */
#include "MatrixTables.h"

namespace corvessa
{

juce::StringArray getMatrixSourceNames()
{
    juce::StringArray names;
    for (int i = 0; i < numMatrixSources; ++i)
        names.add (getMatrixSourceNameTable()[i]);
    return names;
}

juce::StringArray getMatrixTargetNames()
{
    juce::StringArray names;
    for (int i = 0; i < numMatrixTargets; ++i)
        names.add (getMatrixTargetDefinitionTable()[i].displayName);
    return names;
}

bool isMatrixTargetVisible (int index)
{
    // The reserved gain and output targets are reported as hidden, and every other target as
    // visible.
    const auto t = clampMatrixTarget (index);
    return t != reservedGainTarget && t != reservedOutputTarget;
}

juce::String getMatrixSourceName (int index) { return getMatrixSourceNameTable()[clampMatrixSource (index)]; }

juce::String getMatrixTargetName (int index)
{
    return getMatrixTargetDefinitionTable()[clampMatrixTarget (index)].displayName;
}

juce::String getMatrixTargetParameterID (int index)
{
    return getMatrixTargetDefinitionTable()[clampMatrixTarget (index)].parameterId;
}

} // namespace corvessa
