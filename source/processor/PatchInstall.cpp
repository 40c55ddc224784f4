#include "NoiseLimit.h"
#include "PluginProcessor.h"

#include <cmath>

namespace
{
// Sets a parameter from a value in its own units, with host notification. A
// non-finite value gives the parameter's default; others snap to the
// parameter's legal values (its own snapping rule, or the nearest step from
// the range start, clamped to the range).
void setParameterFromRealValue (juce::RangedAudioParameter& parameter, float value)
{
    const auto& range = parameter.getNormalisableRange();
    const auto real = std::isfinite (value) ? value : range.convertFrom0to1 (parameter.getDefaultValue());
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (range.snapToLegalValue (real)));
}
} // namespace

CorvessaAudioProcessor::PatchParameterBindings
CorvessaAudioProcessor::bindPatchParameters (juce::AudioProcessorValueTreeState& state)
{
    PatchParameterBindings bindings{};
    const auto& fields = corvessa::getPresetFields();

    for (size_t i = 0; i < fields.size(); ++i)
    {
        if (!fields[i].mirrorsParameter())
            continue;

        if (auto* parameter = state.getParameter (fields[i].key))
        {
            const auto& range = parameter->getNormalisableRange();
            bindings[i].parameter = parameter;
            bindings[i].value = state.getRawParameterValue (fields[i].key);
            bindings[i].bounds = {range.convertFrom0to1 (parameter->getDefaultValue()), range.start, range.end};
        }
    }

    return bindings;
}

//==============================================================================
void CorvessaAudioProcessor::readPatchParameters (PresetData& patch) const noexcept
{
    const auto& fields = corvessa::getPresetFields();

    for (size_t i = 0; i < fields.size(); ++i)
    {
        const auto& field = fields[i];
        const auto& binding = patchParameterBindings[i];

        if (!field.mirrorsParameter())
            continue;

        // A missing parameter leaves its field alone; the legacy fields take
        // their fixed values whatever the parameters hold.
        if (binding.value != nullptr)
            corvessa::storePresetFieldParameterValue (patch, field, binding.value->load (std::memory_order_relaxed),
                                                      binding.bounds);
        else if (field.rule == corvessa::PresetFieldRule::legacyZero ||
                 field.rule == corvessa::PresetFieldRule::legacyAlwaysOn)
            corvessa::storePresetFieldParameterValue (patch, field, 0.0f, binding.bounds);
    }
}

void CorvessaAudioProcessor::syncParametersToCurrentPad()
{
    // Runs first in every block under the callback lock the wrapper holds (or
    // while no block can run). The noise limit is not applied here: a route
    // to a noise target sounds until the patch is captured or reinstalled.
    readPatchParameters (currentPad);
}

//==============================================================================
void CorvessaAudioProcessor::applyPresetData (const PresetData& preset)
{
    // Held for the whole installation: the audio thread sees either the old
    // patch or the new one with every parameter set.
    const juce::ScopedLock lock (getCallbackLock());

    auto patch = preset;
    corvessa::enforcePresetNoiseAmountLimit (patch);

    currentPad = patch;
    currentPresetIndex = -1;
    currentPresetIsFactory = false;
    currentPresetName = patch.name;
    currentPresetCategory = patch.category;

    // The output level, the classic switch and the performance mode have no
    // field and stay as they are; the legacy LFO 2 switch is not in the
    // install order and is never installed.
    const auto& fields = corvessa::getPresetFields();

    for (const auto i : corvessa::getPresetFieldInstallOrder())
    {
        const auto& field = fields[(size_t) i];
        auto* parameter = patchParameterBindings[(size_t) i].parameter;

        if (parameter == nullptr)
            continue;

        if (field.kind == corvessa::PresetFieldKind::boolean)
            parameter->setValueNotifyingHost (field.booleanIn (patch) ? 1.0f : 0.0f);
        else
            setParameterFromRealValue (*parameter, corvessa::getPresetFieldParameterValue (patch, field));
    }

    pendingSeed = patch.seed;
    patchResetPending.store (true);
}

CorvessaAudioProcessor::PresetData CorvessaAudioProcessor::captureCurrentPresetData() const
{
    const juce::ScopedLock lock (getCallbackLock());

    // Every field is taken from the parameters, not only from the running
    // patch: without audio running nothing else brings the running patch up
    // to date, and a save or an evolve would lose the latest edits.
    auto result = currentPad;
    readPatchParameters (result);

    result.name = currentPresetName;
    result.category = currentPresetCategory;
    result.seed = pendingSeed;

    corvessa::enforcePresetNoiseAmountLimit (result);
    return result;
}

//==============================================================================
float CorvessaAudioProcessor::getFloatParameter (const juce::String& id, float fallback) const
{
    if (auto* value = apvts.getRawParameterValue (id))
        return value->load();

    return fallback;
}

bool CorvessaAudioProcessor::getBoolParameter (const juce::String& id, bool fallback) const
{
    if (auto* value = apvts.getRawParameterValue (id))
        return value->load() >= 0.5f;

    return fallback;
}

void CorvessaAudioProcessor::setFloatParameter (const juce::String& id, float value)
{
    if (auto* parameter = apvts.getParameter (id))
        setParameterFromRealValue (*parameter, value);
}

void CorvessaAudioProcessor::setBoolParameter (const juce::String& id, bool value)
{
    if (auto* parameter = apvts.getParameter (id))
        parameter->setValueNotifyingHost (value ? 1.0f : 0.0f);
}
