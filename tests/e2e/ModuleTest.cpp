// The built module as a host sees it: identity, buses, parameters and the
// parameter texts, all through the framework's VST3 hosting.

#include "E2eSupport.h"

namespace corvessa::e2e
{
namespace
{
using ModuleTest = LoadedModule;

TEST_F (ModuleTest, LoadsAsTheCorvessaInstrumentOfOsmerinAudio)
{
    // Identity as the host's plug-in description reports it, plus the instance's own name.
    const auto& d = session.getDescription();
    EXPECT_EQ (d.name, "Corvessa");
    EXPECT_EQ (d.manufacturerName, "Osmerin Audio");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_EQ (d.version, "1.0.2");
    EXPECT_EQ (session.getInstance()->getName(), "Corvessa");
}

TEST_F (ModuleTest, HasNoInputAndOneOutputThatIsMonoOrStereo)
{
    // true asks for the input buses, false for the outputs.
    EXPECT_TRUE (session.getBuses (true).empty());

    const auto outputs = session.getBuses (false);
    ASSERT_EQ (outputs.size(), 1u);
    EXPECT_EQ (outputs[0].name, "Output");
    EXPECT_EQ (outputs[0].numChannels, 2);
    EXPECT_TRUE (outputs[0].enabled);
    EXPECT_TRUE (outputs[0].acceptsMono);
    EXPECT_TRUE (outputs[0].acceptsStereo);

    auto layout = session.getInstance()->getBusesLayout();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    // A 5.1 output layout is refused.
    EXPECT_FALSE (session.getInstance()->checkBusesLayoutSupported (layout));
}

TEST_F (ModuleTest, ExposesItsParametersPlusTheHostBypassAndNothingElseAutomatable)
{
    EXPECT_EQ (session.getAutomatableParameters().size(), 195u);

    // The client adds a bypass parameter of its own after the plug-in's.
    auto* bypass = session.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_TRUE (bypass->isAutomatable());
    // Two steps: on and off.
    EXPECT_EQ (bypass->getNumSteps(), 2);
    // Index 195 puts the bypass right after the parameters at 0 to 194.
    EXPECT_EQ (session.getInstance()->getParameters().indexOf (bypass), 195);

    // Everything else is the client's MIDI-controller mapping (how VST3 hosts
    // deliver the sustain pedal and all-notes-off): hidden from automation.
    int midiMappingParameters = 0;

    for (const auto& p : session.getParameters())
    {
        if (p.automatable)
            continue;

        EXPECT_TRUE (p.name.startsWith ("MIDI CC ")) << p.name;
        ++midiMappingParameters;
    }

    // The mapping parameters must come in whole blocks of 16 and number at least 16 × 128 = 2048.
    EXPECT_EQ (midiMappingParameters % 16, 0);
    EXPECT_GE (midiMappingParameters, 16 * 128);
}

TEST_F (ModuleTest, PublishesParametersUnderTheirIdentifiersInLayoutOrder)
{
    struct Case
    {
        const char* identifier;
        int index;
        const char* name;
    };

    // Each parameter is found by its identifier, and its index and display name must match.
    // findParameter must return that same object for "#index" and for the display name.
    const Case cases[] = {
        {"halvane", 0, "Flux"},
        {"output", 10, "Output"},
        {"cutoff", 36, "Cutoff"},
        {"lfo1Rate", 50, "LFO1 Rate"},
        {"performanceMode", 110, "Performance Mode"},
        {"matrix12Amount", 158, "Matrix 12 Amount"},
        {"sparkleGlowEnabled", 194, "Sparkle & Glow Enabled"},
    };

    const auto& parameters = session.getInstance()->getParameters();

    for (const auto& c : cases)
    {
        auto* p = session.findParameter (c.identifier);
        ASSERT_NE (p, nullptr) << c.identifier;
        EXPECT_EQ (parameters.indexOf (p), c.index) << c.identifier;
        EXPECT_EQ (p->getName (128), c.name) << c.identifier;
        EXPECT_EQ (session.findParameter ("#" + juce::String (c.index)), p);
        EXPECT_EQ (session.findParameter (c.name), p);
    }

    // An unknown name, an index past the end and a negative index all yield nullptr.
    EXPECT_EQ (session.findParameter ("noSuchParameter"), nullptr);
    EXPECT_EQ (session.findParameter ("#9999"), nullptr);
    EXPECT_EQ (session.findParameter ("#-1"), nullptr);
}

TEST_F (ModuleTest, OutputLevelDefaultsToExactlyZeroDecibels)
{
    auto* output = session.findParameter ("output");
    ASSERT_NE (output, nullptr);

    // The comparison is exact, so the default must be exactly 36/39. The texts below fit one dB
    // per 1/39 of the range: 33/39 is -3 dB, 36/39 is 0 dB and 1 is +3 dB, while 0 reads -inf.
    EXPECT_EQ (output->getDefaultValue(), 36.0f / 39.0f);
    EXPECT_EQ (output->getText (output->getDefaultValue(), 128), "0.0");
    EXPECT_EQ (output->getLabel(), "dB");
    EXPECT_EQ (output->getText (0.0f, 128), "-inf");
    EXPECT_EQ (output->getText (1.0f, 128), "3.0");
    EXPECT_EQ (output->getText (33.0f / 39.0f, 128), "-3.0");
}

// Text typed into a host reaches the plug-in's own text parsing; a text that
// is not a finite number must never turn into a value.
TEST_F (ModuleTest, HostTextEntryParsesNumbersAndRefusesNonFiniteText)
{
    struct Case
    {
        const char* identifier;
        const char* text;
        const char* expectedText; // what the value then reads
    };

    // Every text must give a finite value within 0 to 1. Numbers past the range clamp to its edge
    // ("10" gives 3.0). For output, "nan" and "INF" read -inf while "1e999" reads 3.0. For cutoff
    // every non-finite text reads 3200, and choices take spellings such as "pingpong".
    const Case cases[] = {
        {"output", "-6", "-6.0"},         {"output", "10", "3.0"},
        {"output", "-inf", "-inf"},       {"output", "nan", "-inf"},
        {"output", "INF", "-inf"},        {"output", "1e999", "3.0"},
        {"output", "-1e999", "-inf"},     {"cutoff", "500", "500"},
        {"cutoff", "nan", "3200"},        {"cutoff", "inf", "3200"},
        {"cutoff", "-inf", "3200"},       {"cutoff", "1e999", "3200"},
        {"lfo1Rate", "nan", "0.0800000"}, {"reverbType", "Plate", "Plate"},
        {"filterSlope", "12", "12 dB"},   {"delayType", "pingpong", "Ping Pong"},
        {"reverbType", "nan", "Hall"},    {"chorus", "nan", "On"},
        {"chorus", "off", "Off"},         {"matrix1Target", "inf", "Filter Cutoff"},
    };

    for (const auto& c : cases)
    {
        auto* p = session.findParameter (c.identifier);
        ASSERT_NE (p, nullptr) << c.identifier;

        const auto value = p->getValueForText (c.text);
        EXPECT_TRUE (std::isfinite (value)) << c.identifier << " " << c.text;
        EXPECT_GE (value, 0.0f);
        EXPECT_LE (value, 1.0f);
        EXPECT_EQ (p->getText (value, 128), c.expectedText) << c.identifier << " " << c.text;
    }
}

TEST_F (ModuleTest, SetsParametersFromTextThroughTheSession)
{
    juce::String error;
    // Setting from text, then reading back the parameter's current text, checks both directions
    // through the session.
    ASSERT_TRUE (session.setParameterFromText ("reverbType", "Cloud", error)) << error;
    EXPECT_EQ (session.findParameter ("reverbType")->getCurrentValueAsText(), "Cloud");

    // A normalised 0 reads -inf, as getText (0) showed above.
    ASSERT_TRUE (session.setParameterNormalised ("output", 0.0f, error)) << error;
    EXPECT_EQ (session.findParameter ("output")->getCurrentValueAsText(), "-inf");

    EXPECT_FALSE (session.setParameterFromText ("noSuchParameter", "1", error));
    // The error must name the identifier that was not found.
    EXPECT_TRUE (error.contains ("noSuchParameter"));
}

TEST_F (ModuleTest, StateRoundTripsAndForeignBlobsAreRefused)
{
    const auto state = session.getState();
    EXPECT_GT (state.getSize(), 0u);

    juce::String error;
    // An instance accepts the state it just saved.
    EXPECT_TRUE (session.setState (state, error)) << error;

    const char garbage[] = "not a state at all";
    // sizeof counts the terminating null, so this block is 19 bytes; it is refused, as is an empty
    // block below.
    EXPECT_FALSE (session.setState (juce::MemoryBlock (garbage, sizeof (garbage)), error));
    EXPECT_FALSE (session.setState (juce::MemoryBlock(), error));
}

} // namespace
} // namespace corvessa::e2e
