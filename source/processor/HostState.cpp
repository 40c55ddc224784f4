/*
 * Saves and restores the per-instance state a host keeps. Saving writes the parameter tree plus
 * the preset index, the factory flag, the state version and a copy of the running patch. Restoring
 * unwraps the blob, drops non-finite numbers and migrates states up to version 1. It then rebuilds
 * the running patch from the stored patch or the preset list, pushes the patch-bound parameters,
 * and leaves the seed and a reset flag for takePendingPatch. Both sides hold the callback lock.
 */
#include "HostState.h"

#include "NoiseLimit.h"
#include "NumberText.h"
#include "PluginProcessor.h"
#include "PresetFields.h"
#include "SafeXml.h"

#include <cmath>
#include <limits>

namespace corvessa
{

namespace
{
const juce::Identifier idAttribute ("id");
const juce::Identifier valueAttribute ("value");
const juce::Identifier presetIndexAttribute ("factoryPresetIndex");
const juce::Identifier presetIsFactoryAttribute ("currentPresetIsFactory");
const juce::Identifier stateVersionAttribute ("presetStateVersion");

bool isFiniteAsFloat (double d)
{
    // Example: 1e39 is finite as a double but above the largest float (about 3.4e38), so it counts
    // as not finite.
    return std::isfinite (d) && std::abs (d) <= (double) std::numeric_limits<float>::max();
}

void dropPropertyUnlessFinite (juce::ValueTree& tree, const juce::Identifier& key)
{
    if (const auto* value = tree.getPropertyPointer (key))
        if (!isFiniteAsFloat (readNumber (*value)))
            tree.removeProperty (key, nullptr);
}

// A parameter's stored value: dropped unless finite, and otherwise handed to
// the framework as the number read here, since the framework's own text
// reader is not safe for every text.
void keepParameterValueIfFinite (juce::ValueTree& child)
{
    if (const auto* value = child.getPropertyPointer (valueAttribute))
    {
        const auto number = readNumber (*value);

        if (!isFiniteAsFloat (number))
            child.removeProperty (valueAttribute, nullptr);
        else if (value->isString())
            child.setProperty (valueAttribute, number, nullptr);
    }
}

// The old value of a child, or what an old state meant when it had none.
double storedValue (const juce::ValueTree& child, double whenMissing)
{
    const auto* value = child.getPropertyPointer (valueAttribute);
    return value != nullptr ? readNumber (*value) : whenMissing;
}

// Example: the old default of 2/3 becomes 0.5, anything above 1 becomes 0.75, and anything
// negative becomes 0.
double migratedGain (double v) { return v < 0.0 ? 0.0 : 0.75 * juce::jmin (v, 1.0); }

double migratedGlideTime (double v) { return v < 0.0 ? 0.0 : 0.2 * juce::jmin (v, 1.0); }

// The old output scale ran from -24 to +9 dB over 0..1, today's from -36 to
// +3 dB: the same dB lands at (33 v + 12) / 39, capped at +3 dB.
double migratedOutput (double v)
{
    // Example: the old default 24/33 (0 dB) becomes 36/39, still 0 dB. An old 1 (+9 dB) would give
    // 45/39 and is capped at 1. A negative value lands at 12/39, the old floor of -24 dB.
    return v < 0.0 ? 12.0 / 39.0 : juce::jlimit (0.0, 1.0, (33.0 * juce::jmin (v, 1.0) + 12.0) / 39.0);
}

juce::ValueTree findChildWithId (const juce::ValueTree& state, const juce::String& id)
{
    // Returns an invalid tree when no child carries the id, and storedValue then reads that as
    // missing.
    for (const auto& child : state)
        if (child.getProperty (idAttribute).toString() == id)
            return child;

    return {};
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateBlobXml (const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8;

    // At least one byte of text must follow the eight header bytes.
    if (data == nullptr || sizeInBytes <= headerBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlobMagic)
        return nullptr;

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);

    // Example: a 20-byte blob accepts a length from 1 to 12, since the length counts from the end
    // of the header.
    if (length == 0 || length > (juce::uint32) (sizeInBytes - headerBytes))
        return nullptr;

    return parseXmlSafely (bytes + headerBytes, (size_t) length);
}

void dropNonFiniteStateValues (juce::ValueTree& state)
{
    for (auto child : state)
    {
        // The framework reads a parameter from any child carrying its id.
        keepParameterValueIfFinite (child);

        if (child.hasType (presetXmlTag))
            for (const auto& field : getPresetFields())
                if (field.mirrorsParameter())
                    dropPropertyUnlessFinite (child, field.key);
    }
}

void migrateLegacyStateValues (juce::ValueTree& state)
{
    for (auto child : state)
    {
        const auto id = child.getProperty (idAttribute).toString();

        if (id == "gain")
            child.setProperty (valueAttribute, migratedGain (storedValue (child, 2.0 / 3.0)), nullptr);
        else if (id == "glideTime")
            child.setProperty (valueAttribute, migratedGlideTime (storedValue (child, 0.0)), nullptr);
        else if (id == "output")
            child.setProperty (valueAttribute, migratedOutput (storedValue (child, 24.0 / 33.0)), nullptr);
    }
}

} // namespace corvessa

//==============================================================================
void CorvessaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // While the callback lock is held, no block runs as the tree, the index and the patch copy are
    // taken together.
    const juce::ScopedLock lock (getCallbackLock());

    auto state = apvts.copyState();
    state.setProperty (corvessa::presetIndexAttribute, currentPresetIndex, nullptr);
    state.setProperty (corvessa::presetIsFactoryAttribute, currentPresetIsFactory, nullptr);
    state.setProperty (corvessa::stateVersionAttribute, corvessa::currentStateVersion, nullptr);
    state.appendChild (presetDataToValueTree (captureCurrentPresetData()), nullptr);

    // When the tree cannot become XML, destData is left as it was.
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void CorvessaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    using namespace corvessa;

    const juce::ScopedLock lock (getCallbackLock());

    const auto xml = readStateBlobXml (data, sizeInBytes);

    // The root's name must match exactly (the framework's tag test ignores case,
    // and a restored state would take on the stranger's spelling for good).
    if (xml == nullptr || xml->getTagName() != apvts.state.getType().toString())
        return;

    auto state = juce::ValueTree::fromXml (*xml);

    if (!state.isValid())
        return;

    // This runs before anything reads a value, so a non-finite cpuSaver value below counts as
    // missing and gives the optimal mode.
    dropNonFiniteStateValues (state);

    // Both are looked up before replaceState and before the migration, and the migration changes
    // neither id.
    const bool hasPerformanceMode = findChildWithId (state, "performanceMode").isValid();
    const auto cpuSaverChild = findChildWithId (state, "cpuSaver");
    const auto cpuSaverValue = storedValue (cpuSaverChild, 0.0);

    // A state with no version attribute reads as 0 and is migrated as well.
    if ((int) state.getProperty (stateVersionAttribute, 0) <= 1)
        migrateLegacyStateValues (state);

    const int index = state.getProperty (presetIndexAttribute, -1);
    const bool factoryFlag = state.getProperty (presetIsFactoryAttribute, false);
    const auto patchChild = state.getChildWithName (presetXmlTag);

    panicPadVoices();

    const auto isListIndex = [this] (int i) { return presetLibrary.isPresetIndex (i); };

    if (patchChild.isValid())
    {
        currentPad = valueTreeToPresetData (patchChild);

        // The parameter state keeps no patch child: the next save appends its own.
        for (int i = state.getNumChildren(); --i >= 0;)
            if (state.getChild (i).hasType (presetXmlTag))
                state.removeChild (i, nullptr);
    }
    else
    {
        // The list must exist before an index is checked against it or read from it.
        ensureFactoryPresetsBuilt();

        if (isListIndex (index))
            currentPad = getPresetData (index);
        else
        {
            currentPad = PresetData();
            currentPad.name = "Restored Session";
            currentPad.category = "User";
        }
    }

    apvts.replaceState (state);

    // States from before the performance modes only know the saver switch.
    if (!hasPerformanceMode && cpuSaverChild.isValid() && apvts.getParameter ("performanceMode") != nullptr)
        setFloatParameter ("performanceMode",
                           (float) (cpuSaverValue >= 0.5 ? performanceCpuSaver : performanceOptimal));

    syncParametersToCurrentPad();

    // enforcePresetNoiseAmountLimit runs on the patch first, so the four parameters set next carry
    // its result.
    enforcePresetNoiseAmountLimit (currentPad);
    setFloatParameter ("whiteNoiseMix", currentPad.whiteNoiseMix);
    setFloatParameter ("pinkNoiseMix", currentPad.pinkNoiseMix);
    setFloatParameter ("air", currentPad.air);
    setFloatParameter ("airTextureAmount", currentPad.airTextureAmount);

    // Each route's source, target and amount parameters are set from the patch, replacing what the
    // restored tree held for them.
    for (int r = 0; r < numMatrixRoutes; ++r)
    {
        const auto& ids = getMatrixRouteParameterIds (r);
        setFloatParameter (ids.source, (float) currentPad.matrixSource[(size_t) r]);
        setFloatParameter (ids.target, (float) currentPad.matrixTarget[(size_t) r]);
        setFloatParameter (ids.amount, currentPad.matrixAmount[(size_t) r]);
    }

    ensureFactoryPresetsBuilt();
    const bool valid = isListIndex (index);
    currentPresetIndex = valid ? index : -1;
    // Example: index 3 with the factory flag set counts as factory only while 3 is below the
    // factory preset count; a flag on a user index is ignored.
    currentPresetIsFactory = valid && factoryFlag && index < presetLibrary.getFactoryPresetCount();

    currentPresetName = currentPad.name;
    currentPresetCategory = currentPad.category;
    pendingSeed = currentPad.seed;
    // takePendingPatch picks up the seed and the flag at the start of the next non-bypassed block,
    // where it reseeds the engine and cuts off the sound.
    patchResetPending.store (true);
    hostStateRestores.fetch_add (1, std::memory_order_release);
}
