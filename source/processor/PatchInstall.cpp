#include "NoiseLimit.h"
#include "PluginProcessor.h"

#include <cmath>
#include <vector>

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

// The order in which an installation sets the parameters, and so the order in
// which a host hears of them: the macros and effect amounts a user sees first,
// then the voice, the first two LFOs with the routes after them, the hidden
// layers and engines, and the switches last.
// clang-format off
constexpr const char* installedBeforeRoutes[] = {
    "halvane", "drift", "tone", "motion", "depth", "width", "space", "air", "warmth", "morphMode",
    "chorusAmount", "ensembleAmount", "ensembleRate", "ensembleDepth", "ensembleSpread", "ensembleMix",
    "dimensionAmount", "dimensionRate", "dimensionDepth", "dimensionSpread", "dimensionTone", "dimensionMix",
    "reverbAmount", "sparkleAmount", "glowAmount", "sparkleColor", "sparkleMotion", "sparkleMix", "glowWarmth",
    "glowBloom", "glowMix", "waveType", "osc2WaveType", "osc1Coarse", "osc2Coarse", "pulseWidth", "pwmEnabled",
    "osc1Fine", "osc2Fine", "oscMix", "gain", "whiteNoiseMix", "pinkNoiseMix", "noiseColor", "noiseFilterCutoff",
    "unisonVoices", "unisonSpread", "unisonPhaseWidth", "unisonRandomPhaseEnabled", "glideTime", "attack", "decay",
    "sustain", "release", "velocityToAmp", "velocityToFilter", "cutoff", "resonance", "filterEnvAmount",
    "filterDrive", "filterKeyTrack", "filterMode", "filterModel", "filterSlope", "delayType", "delayTime",
    "delayFeedback", "delayMix", "chorusRate", "chorusDepth", "chorusMix", "reverbType", "reverbSize", "reverbDamp",
    "reverbMix", "lfo1Rate", "lfo1Depth", "lfo1Phase", "lfo1Smooth", "lfo1Bend", "lfo1Bias", "lfo1Shape",
    "lfo1Target", "lfo2Rate", "lfo2Depth", "lfo2Phase", "lfo2Smooth", "lfo2Bend", "lfo2Bias", "lfo2Shape",
    "lfo2Target",
};

constexpr const char* installedAfterRoutes[] = {
    "lfo3Rate", "lfo3Depth", "lfo3Phase", "lfo3Smooth", "lfo3Bend", "lfo3Bias", "lfo3Shape", "env2Attack",
    "env2Decay", "env2Sustain", "env2Release", "env3Attack", "env3Decay", "env3Sustain", "env3Release", "env2Amount",
    "env2Rate", "env3Amount", "env3Rate", "auraCharacter", "auraAmount", "auraMorph", "auraRate",
    "harmonicGlowAmount", "harmonicTilt", "airTextureAmount", "airTextureColor", "internalMotion1",
    "internalMotion2", "internalMotion3", "slowDriftAmount", "voiceVariation", "engine1Mode", "engine2Mode",
    "engine3Mode", "engine1Mix", "engine2Mix", "engine3Mix", "rnd1Rate", "rnd2Rate", "rnd3Rate", "rnd1Depth",
    "rnd2Depth", "rnd3Depth", "rnd1Smooth", "rnd2Smooth", "rnd3Smooth", "rnd1Bias", "rnd2Bias", "rnd3Bias",
    "filter1Mode", "filter2Mode", "filter3Mode", "infinite", "breathe", "chorus", "ensemble", "dimension",
    "reverb", "sparkleGlowEnabled", "delayEnabled", "filterBypass", "softClipEnabled",
};
// clang-format on

// The field table's indices of the installed fields, in installation order; the
// routes go each as source, target and amount.
const std::vector<size_t>& getInstallOrder()
{
    static const std::vector<size_t> order = []
    {
        const auto& fields = corvessa::getPresetFields();
        std::vector<size_t> result;
        const auto add = [&] (const juce::String& key)
        {
            if (const auto* field = corvessa::findPresetField (key))
                result.push_back ((size_t) (field - fields.data()));
        };

        for (const auto* key : installedBeforeRoutes)
            add (key);
        for (int route = 1; route <= corvessa::numMatrixRoutes; ++route)
            for (const auto* part : {"Source", "Target", "Amount"})
                add ("matrix" + juce::String (route) + part);
        for (const auto* key : installedAfterRoutes)
            add (key);
        return result;
    }();
    return order;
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
    // field and stay as they are; the legacy LFO 2 switch is never installed.
    const auto& fields = corvessa::getPresetFields();

    for (const auto i : getInstallOrder())
    {
        const auto& field = fields[i];
        auto* parameter = patchParameterBindings[i].parameter;

        if (parameter == nullptr || field.rule == corvessa::PresetFieldRule::legacyAlwaysOn)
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
