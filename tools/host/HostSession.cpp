/*
 * Owns one hosted VST3 instance and its editor and takes them through load, prepare, processing
 * and release. load builds the instance from the first type found in the module. prepare sets the
 * first output bus to mono or stereo and readies the instance, and the `prepared` flag gates
 * processBlock, processBlockBypassed and release, so none of them reaches an unprepared instance.
 * Parameters can be listed, looked up and set, and state is read and written as the host's XML
 * blob. render drives the session block by block into one buffer, with MIDI events at their sample
 * offsets, and releases it at the end.
 */
#include "HostSession.h"

#include <cmath>

namespace corvessa::host
{

HostSession::HostSession() = default;

HostSession::~HostSession() { unload(); }

bool HostSession::load (const juce::File& module, juce::String& error)
{
    // Called first so that a failed load leaves no earlier instance behind.
    unload();

    if (!module.exists())
    {
        error = "module not found: " + module.getFullPathName();
        return false;
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, module.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in could be loaded from " + module.getFullPathName();
        return false;
    }

    description = *types.getFirst();

    juce::String creationError;
    // The sample rate and block size given here are only for creation; prepare sets the real ones
    // before any processing.
    instance = format.createInstanceFromDescription (description, 44100.0, 512, creationError);

    if (instance == nullptr)
    {
        error = "cannot create an instance of " + description.name + " from " + module.getFullPathName() +
                (creationError.isNotEmpty() ? ": " + creationError : juce::String());
        return false;
    }

    return true;
}

void HostSession::unload()
{
    // The editor is closed before the instance it belongs to, and releaseResources runs while the
    // instance still exists.
    closeEditor();
    release();
    instance.reset();
}

juce::AudioProcessorEditor* HostSession::openEditor()
{
    // Repeated calls return the same editor. The result is null when nothing is loaded or the
    // instance has no editor.
    if (editor == nullptr && instance != nullptr && instance->hasEditor())
        editor.reset (instance->createEditorIfNeeded());

    return editor.get();
}

void HostSession::closeEditor() { editor.reset(); }

//==============================================================================
std::vector<BusSummary> HostSession::getBuses (bool isInput) const
{
    std::vector<BusSummary> buses;

    if (instance == nullptr)
        return buses;

    const auto current = instance->getBusesLayout();

    // Tries one bus with another channel set on a copy of the current layout; the instance is only
    // asked, and its layout stays as it is.
    auto accepts = [&] (int busIndex, const juce::AudioChannelSet& set)
    {
        auto layout = current;
        (isInput ? layout.inputBuses : layout.outputBuses).getReference (busIndex) = set;
        return instance->checkBusesLayoutSupported (layout);
    };

    for (int i = 0; i < instance->getBusCount (isInput); ++i)
    {
        const auto* bus = instance->getBus (isInput, i);
        BusSummary summary;
        summary.name = bus->getName();
        summary.numChannels = bus->getNumberOfChannels();
        summary.enabled = bus->isEnabled();

        // Asking a running instance about other layouts is not allowed.
        if (!prepared)
        {
            summary.acceptsMono = accepts (i, juce::AudioChannelSet::mono());
            summary.acceptsStereo = accepts (i, juce::AudioChannelSet::stereo());
        }

        buses.push_back (summary);
    }

    return buses;
}

//==============================================================================
std::vector<ParameterSummary> HostSession::getParameters() const
{
    std::vector<ParameterSummary> result;

    if (instance == nullptr)
        return result;

    // The bypass parameter is recognised by comparing pointers.
    const auto* bypass = getBypassParameter();
    const auto& parameters = instance->getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        ParameterSummary summary;
        summary.index = i;

        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            summary.id = withId->getParameterID();

        summary.name = parameter->getName (1024);
        summary.label = parameter->getLabel();
        summary.defaultValue = parameter->getDefaultValue();
        summary.defaultText = parameter->getText (summary.defaultValue, 1024);
        summary.automatable = parameter->isAutomatable();
        // automatable and bypass are what getAutomatableParameters filters on.
        summary.bypass = parameter == bypass;
        result.push_back (summary);
    }

    return result;
}

std::vector<ParameterSummary> HostSession::getAutomatableParameters() const
{
    auto all = getParameters();
    std::vector<ParameterSummary> result;

    for (auto& summary : all)
        if (summary.automatable && !summary.bypass)
            result.push_back (summary);

    return result;
}

juce::AudioProcessorParameter* HostSession::getBypassParameter() const
{
    return instance != nullptr ? instance->getBypassParameter() : nullptr;
}

// The mask clears the top bit, so the result is a decimal number from 0 to 2147483647.
juce::String HostSession::hostIdForIdentifier (const juce::String& identifier)
{
    // The framework's VST3 client numbers a parameter with a string identifier
    // by the identifier's hash, kept positive for hosts that need it so.
    return juce::String ((juce::uint32) identifier.hashCode() & 0x7fffffffu);
}

// Lookup order, first match wins: "#n" is an index, and otherwise the key is tried as a parameter
// ID, then as a hashed ID, then as a name. "#3" gives parameter 3. "#", "#3a", "#-1", or "#99"
// with ten parameters, all give null, with no fallback to a name.
juce::AudioProcessorParameter* HostSession::findParameter (const juce::String& key) const
{
    if (instance == nullptr || key.isEmpty())
        return nullptr;

    const auto& parameters = instance->getParameters();

    if (key.startsWithChar ('#'))
    {
        const auto indexText = key.substring (1);

        if (indexText.isEmpty() || !indexText.containsOnly ("0123456789"))
            return nullptr;

        const auto index = indexText.getIntValue();
        return juce::isPositiveAndBelow (index, parameters.size()) ? parameters[index] : nullptr;
    }

    auto hostId = [] (juce::AudioProcessorParameter* p)
    {
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        return withId != nullptr ? withId->getParameterID() : juce::String();
    };

    for (auto* p : parameters)
        if (hostId (p) == key)
            return p;

    const auto hashedId = hostIdForIdentifier (key);

    for (auto* p : parameters)
        if (hostId (p) == hashedId)
            return p;

    for (auto* p : parameters)
        if (p->getName (1024) == key)
            return p;

    return nullptr;
}

bool HostSession::setParameterFromText (const juce::String& key, const juce::String& text, juce::String& error)
{
    auto* parameter = findParameter (key);

    if (parameter == nullptr)
    {
        error = "no parameter " + key.quoted();
        return false;
    }

    // getValueForText turns the text into a normalised value using the parameter's own parser.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    return true;
}

bool HostSession::setParameterNormalised (const juce::String& key, float value, juce::String& error)
{
    auto* parameter = findParameter (key);

    if (parameter == nullptr)
    {
        error = "no parameter " + key.quoted();
        return false;
    }

    // `value` is passed on as given; nothing here clamps it.
    parameter->setValueNotifyingHost (value);
    return true;
}

//==============================================================================
bool HostSession::prepare (double sampleRate, int blockSize, int numChannels, juce::String& error)
{
    if (instance == nullptr)
    {
        error = "no plug-in loaded";
        return false;
    }

    // Runs before the checks, so a failed prepare leaves the session unprepared even if it was
    // prepared before.
    release();

    if (numChannels != 1 && numChannels != 2)
    {
        error = "only mono or stereo output can be requested, not " + juce::String (numChannels) + " channels";
        return false;
    }

    if (instance->getBusCount (false) < 1)
    {
        error = description.name + " has no output bus";
        return false;
    }

    auto layout = instance->getBusesLayout();
    // Only the first output bus is changed; any others keep their layout.
    layout.outputBuses.getReference (0) =
        numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    if (!instance->setBusesLayout (layout))
    {
        error = description.name + " refuses a " +
                (numChannels == 1 ? juce::String ("mono") : juce::String ("stereo")) + " output";
        return false;
    }

    instance->prepareToPlay (sampleRate, blockSize);
    // Set only after every check has passed, so the processing calls stay no-ops after a failure.
    prepared = true;
    return true;
}

void HostSession::release()
{
    if (instance != nullptr && prepared)
        instance->releaseResources();

    prepared = false;
}

int HostSession::getNumOutputChannels() const
{
    return instance != nullptr ? instance->getTotalNumOutputChannels() : 0;
}

void HostSession::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (instance != nullptr && prepared)
        instance->processBlock (buffer, midi);
}

void HostSession::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (instance != nullptr && prepared)
        instance->processBlockBypassed (buffer, midi);
}

//==============================================================================
juce::MemoryBlock HostSession::getState()
{
    juce::MemoryBlock state;

    if (instance != nullptr)
        instance->getStateInformation (state);

    return state;
}

bool HostSession::setState (const juce::MemoryBlock& state, juce::String& error)
{
    if (instance == nullptr)
    {
        error = "no plug-in loaded";
        return false;
    }

    // The hosting layer stores the module's component and controller state in
    // one XML document; anything else is not a state this host wrote.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    // Rejects data that does not parse or lacks the root tag or IComponent child, before anything
    // is passed to setStateInformation.
    if (xml == nullptr || !xml->hasTagName ("VST3PluginState") || xml->getChildByName ("IComponent") == nullptr)
    {
        error = "not a saved plug-in state";
        return false;
    }

    instance->setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

//==============================================================================
bool render (HostSession& session, const RenderSettings& settings, juce::AudioBuffer<float>& output,
             juce::String& error)
{
    // Written as !(x > 0) so that NaN fails too.
    if (!(settings.sampleRate > 0.0) || settings.blockSize < 1 || !(settings.lengthSeconds >= 0.0))
    {
        error = "a render needs a positive sample rate and block size and a length of at least 0";
        return false;
    }

    // The whole render is held in memory: 2^27 samples a channel is 46 minutes at 48 kHz.
    constexpr double maxRenderSamples = 134217728.0;
    const auto requestedSamples = std::round (settings.lengthSeconds * settings.sampleRate);

    // Checked before prepare, so a render that is too long leaves the session as it was. Below the
    // limit, the rounded count always fits the int cast that follows.
    if (requestedSamples > maxRenderSamples)
    {
        error = "a render of " + juce::String (settings.lengthSeconds) + " s at " + juce::String (settings.sampleRate) +
                " Hz is too long for one file";
        return false;
    }

    if (!session.prepare (settings.sampleRate, settings.blockSize, settings.numChannels, error))
        return false;

    const auto totalSamples = (int) requestedSamples;
    const auto numChannels = session.getNumOutputChannels();
    output.setSize (numChannels, totalSamples);
    output.clear();

    // Allocated once at the full block size. With avoidReallocating, the shorter last block reuses
    // that memory: 1000 samples at 512 give blocks of 512 and 488.
    juce::AudioBuffer<float> block (numChannels, settings.blockSize);
    juce::MidiBuffer midi;
    int nextEvent = 0;
    const auto numEvents = settings.midi.getNumEvents();

    auto sampleOf = [&] (int eventIndex)
    { return (juce::int64) std::llround (settings.midi.getEventTime (eventIndex) * settings.sampleRate); };

    for (int start = 0; start < totalSamples; start += settings.blockSize)
    {
        const auto length = juce::jmin (settings.blockSize, totalSamples - start);
        block.setSize (numChannels, length, false, false, true);

        // Any sample the instance leaves unwritten keeps stalePrefill in the output.
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), settings.stalePrefill, length);

        midi.clear();

        // Expects the sequence sorted by time. Example at 48 kHz with 512-sample blocks: an event
        // at 0.02 s falls on sample 960, so it goes into the block starting at 512 at offset 448.
        // Events before a block's start are clamped to offset 0, and events at or past the end of
        // the render are never sent.
        while (nextEvent < numEvents && sampleOf (nextEvent) < start + length)
        {
            const auto& message = settings.midi.getEventPointer (nextEvent)->message;
            midi.addEvent (message, (int) juce::jmax ((juce::int64) 0, sampleOf (nextEvent) - start));
            ++nextEvent;
        }

        if (settings.bypassed)
            session.processBlockBypassed (block, midi);
        else
            session.processBlock (block, midi);

        for (int ch = 0; ch < numChannels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }

    // The session is left unprepared after every successful render.
    session.release();
    return true;
}

} // namespace corvessa::host
