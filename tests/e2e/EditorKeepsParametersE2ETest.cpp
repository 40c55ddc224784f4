// Opening the editor inside a host must never change the sound: every control
// takes its value from its parameter, never the reverse.
#include "E2eSupport.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace corvessa::e2e
{
namespace
{
std::vector<float> parameterValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

class EditorInHost : public LoadedModule
{
};

TEST_F (EditorInHost, OpeningTheEditorLeavesEveryParameterAsItWas)
{
    auto& instance = *session.getInstance();
    instance.prepareToPlay (48000.0, 512);
    const auto before = parameterValues (instance);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // Messages the editor posted while it was built are delivered here.
    for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);

    const auto after = parameterValues (instance);
    ASSERT_EQ (before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (before[i], after[i]) << instance.getParameters()[(int) i]->getName (64);

    editor.reset();
    instance.releaseResources();
}
} // namespace
} // namespace corvessa::e2e
