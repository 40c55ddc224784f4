#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace corvessa::host
{

struct BusSummary
{
    juce::String name;
    int numChannels = 0;
    bool enabled = false;
    bool acceptsMono = false;
    bool acceptsStereo = false;
};

struct ParameterSummary
{
    int index = 0;   // position in the host-side parameter list
    juce::String id; // the host-side identifier (the module's numeric parameter id)
    juce::String name;
    juce::String label;
    float defaultValue = 0; // normalised
    juce::String defaultText;
    bool automatable = false;
    bool bypass = false;
};

//==============================================================================
// One plug-in instance loaded from a VST3 module, driven the way a host drives
// it. Every call belongs on the message thread: the caller keeps a
// juce::ScopedJuceInitialiser_GUI alive for the session's whole life.
class HostSession
{
public:
    HostSession();
    ~HostSession();

    // Loads the module (a .vst3 bundle folder) and creates one instance of its
    // first plug-in class. False, with a reason, when that fails.
    bool load (const juce::File& module, juce::String& error);
    void unload();

    bool isLoaded() const noexcept { return instance != nullptr; }
    juce::AudioPluginInstance* getInstance() const noexcept { return instance.get(); }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    //==============================================================================
    // Buses, as the instance reports them before playback.
    std::vector<BusSummary> getBuses (bool isInput) const;

    //==============================================================================
    // Parameters, through the host-side parameter objects.
    std::vector<ParameterSummary> getParameters() const;
    std::vector<ParameterSummary> getAutomatableParameters() const; // bypass excluded
    juce::AudioProcessorParameter* getBypassParameter() const;

    // Finds a parameter by "#index", by its host-side id, by the module's own
    // string identifier (e.g. "cutoff") or by its name.
    juce::AudioProcessorParameter* findParameter (const juce::String& key) const;

    // The host-side id under which the framework's VST3 client publishes a
    // parameter with the string identifier `identifier`.
    static juce::String hostIdForIdentifier (const juce::String& identifier);

    // Sets a parameter from text as a host's text entry does: the module
    // converts the text to a value.
    bool setParameterFromText (const juce::String& key, const juce::String& text, juce::String& error);
    bool setParameterNormalised (const juce::String& key, float value, juce::String& error);

    //==============================================================================
    // Audio. `numChannels` is the main output's channel count (1 or 2).
    bool prepare (double sampleRate, int blockSize, int numChannels, juce::String& error);
    void release();
    bool isPrepared() const noexcept { return prepared; }
    int getNumOutputChannels() const;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    //==============================================================================
    // State, as a host stores it with its project.
    juce::MemoryBlock getState();
    bool setState (const juce::MemoryBlock& state, juce::String& error);

    //==============================================================================
    // The instance's editor, created on first use and owned by the session,
    // which closes it before the instance goes. Null when there is none.
    juce::AudioProcessorEditor* openEditor();
    void closeEditor();

private:
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (HostSession)
};

//==============================================================================
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int numChannels = 2;
    double lengthSeconds = 4.0;
    juce::MidiMessageSequence midi; // time stamps in seconds
    bool bypassed = false;
    // Written into every block before it is processed: a host's output buffers
    // may hold anything, and the instance must not let it through.
    float stalePrefill = 0.0f;
};

// Prepares the session and renders `lengthSeconds` of output block by block,
// each MIDI event at its own sample. False, with a reason, when the session
// cannot be prepared.
bool render (HostSession& session, const RenderSettings& settings, juce::AudioBuffer<float>& output,
             juce::String& error);

} // namespace corvessa::host
