#pragma once

#include "HostSession.h"
#include "WavAndMidi.h"

#include <gtest/gtest.h>

namespace corvessa::e2e
{

inline juce::File builtModule() { return juce::File (CORVESSA_VST3_PATH); }
inline juce::File hostTool() { return juce::File (CORVESSA_HOST_PATH); }

// A session with the built module loaded, on the message thread that the
// test environment keeps alive.
class LoadedModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (session.load (builtModule(), error)) << error;
    }

    host::HostSession session;
};

struct ToolRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// Runs `command` (the program, then its arguments) and waits for it (at most
// a minute). A process killed by a signal exits with 128 + the signal number.
ToolRun runProcess (const juce::StringArray& command);

// runProcess on the host tool with `arguments`.
ToolRun runHostTool (const juce::StringArray& arguments);

// A folder of its own for one test's files, removed afterwards.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

} // namespace corvessa::e2e
