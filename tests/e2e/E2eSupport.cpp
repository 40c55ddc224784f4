#include "E2eSupport.h"
#include "../support/TemporaryFolder.h"

namespace corvessa::e2e
{
namespace
{
// The framework's message thread is the test runner's main thread, for the
// whole run: hosting a VST3 module needs it.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

[[maybe_unused]] auto* const juceEnvironment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
} // namespace

ToolRun runProcess (const juce::StringArray& command)
{
    // The framework reports a child killed by a signal (a crash, an abort) as
    // exit code 0. A shell that waits for the command and exits with its
    // status reports 128 + the signal number instead.
    juce::StringArray wrapped{"/bin/sh", "-c", "\"$0\" \"$@\"; exit $?"};
    wrapped.addArray (command);

    ToolRun run;
    juce::ChildProcess process;

    if (!process.start (wrapped, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = "could not start " + command[0];
        return run;
    }

    run.output = process.readAllProcessOutput();

    if (process.waitForProcessToFinish (60000))
        run.exitCode = (int) process.getExitCode();

    return run;
}

ToolRun runHostTool (const juce::StringArray& arguments)
{
    juce::StringArray command{hostTool().getFullPathName()};
    command.addArray (arguments);
    return runProcess (command);
}

ScratchFolder::ScratchFolder() : folder (corvessa::test::freshTemporaryFolder ("corvessa-e2e"))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder() { folder.deleteRecursively(); }

} // namespace corvessa::e2e
