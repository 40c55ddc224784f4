#include "PluginProcessor.h"

juce::StringArray CorvessaAudioProcessor::getMatrixSourceNames()
{
    juce::StringArray names;
    for (int i = 0; i < corvessa::numMatrixSources; ++i)
        names.add (corvessa::getMatrixSourceNameTable()[i]);
    return names;
}

juce::StringArray CorvessaAudioProcessor::getMatrixTargetNames()
{
    juce::StringArray names;
    for (int i = 0; i < corvessa::numMatrixTargets; ++i)
        names.add (corvessa::getMatrixTargetDefinitionTable()[i].displayName);
    return names;
}

bool CorvessaAudioProcessor::isMatrixTargetVisible (int index)
{
    const auto t = corvessa::clampMatrixTarget (index);
    return t != corvessa::reservedGainTarget && t != corvessa::reservedOutputTarget;
}

juce::String CorvessaAudioProcessor::getMatrixSourceName (int index)
{
    return corvessa::getMatrixSourceNameTable()[corvessa::clampMatrixSource (index)];
}

juce::String CorvessaAudioProcessor::getMatrixTargetName (int index)
{
    return corvessa::getMatrixTargetDefinitionTable()[corvessa::clampMatrixTarget (index)].displayName;
}

juce::String CorvessaAudioProcessor::getMatrixTargetParameterID (int index)
{
    return corvessa::getMatrixTargetDefinitionTable()[corvessa::clampMatrixTarget (index)].parameterId;
}
